// Reading one integer option: the preset default stands when the data object
// leaves the VARIANT alone, and an integer of any width counts, read from
// its own field.
#include <gtest/gtest.h>

#include <atlbase.h>

#include "host/data_obj.h"
#include "settings/option_read.h"
#include "settings/shared_constants.h"
#include "tests/host/live_objects.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;
using ATL::CComVariant;

namespace {

struct OptionCase {
  const char* name;
  CComVariant stored;  // VT_EMPTY: the item is absent
  HRESULT absentResult;
  HRESULT hr;
  bool isSet;
  LONG value;
};

CComVariant Typed(VARTYPE vt, LONGLONG value) {
  CComVariant v;
  v.vt = vt;
  v.llVal = value;  // the widest field: each type reads its own low bytes
  return v;
}

CComVariant Real(double value) {
  CComVariant v;
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

class OptionReadTest : public HostObjectsTest {};

TEST_F(OptionReadTest, AnIntegerOfAnyWidthCounts) {
  constexpr LONGLONG kAboveLong = LONGLONG{1} << 32;
  const OptionCase cases[] = {
      {.name = "absent, VARIANT left alone: the default stands",
       .stored = CComVariant(), .absentResult = S_OK, .hr = S_OK, .isSet = true, .value = 2},
      {.name = "absent, the read fails: the default still stands",
       .stored = CComVariant(), .absentResult = E_INVALIDARG, .hr = E_INVALIDARG, .isSet = true, .value = 2},
      {.name = "VT_I4 1", .stored = HostI4(1), .absentResult = S_OK, .hr = S_OK, .isSet = true, .value = 1},
      {.name = "VT_I4 0", .stored = HostI4(0), .absentResult = S_OK, .hr = S_OK, .isSet = true, .value = 0},
      {.name = "VT_I4 -7", .stored = HostI4(-7), .absentResult = S_OK, .hr = S_OK, .isSet = true, .value = -7},
      // Each width by its own field: the bytes above it are not the value's.
      {.name = "VT_I1 -2", .stored = Typed(VT_I1, 0x7EFE), .absentResult = S_OK, .hr = S_OK, .isSet = true,
       .value = -2},
      {.name = "VT_UI1 254", .stored = Typed(VT_UI1, 0x7EFE), .absentResult = S_OK, .hr = S_OK, .isSet = true,
       .value = 254},
      {.name = "VT_I2 -2", .stored = Typed(VT_I2, 0x7E00FFFE), .absentResult = S_OK, .hr = S_OK, .isSet = true,
       .value = -2},
      {.name = "VT_UI2 65534", .stored = Typed(VT_UI2, 0x7E00FFFE), .absentResult = S_OK, .hr = S_OK,
       .isSet = true, .value = 65534},
      {.name = "VT_UI4 2", .stored = Typed(VT_UI4, kAboveLong + 2), .absentResult = S_OK, .hr = S_OK,
       .isSet = true, .value = 2},
      {.name = "VT_INT 2", .stored = Typed(VT_INT, kAboveLong + 2), .absentResult = S_OK, .hr = S_OK,
       .isSet = true, .value = 2},
      {.name = "VT_UINT 2", .stored = Typed(VT_UINT, kAboveLong + 2), .absentResult = S_OK, .hr = S_OK,
       .isSet = true, .value = 2},
      {.name = "VT_I8 -3", .stored = Typed(VT_I8, -3), .absentResult = S_OK, .hr = S_OK, .isSet = true,
       .value = -3},
      {.name = "VT_UI8 2", .stored = Typed(VT_UI8, 2), .absentResult = S_OK, .hr = S_OK, .isSet = true,
       .value = 2},
      {.name = "VT_BOOL true is -1", .stored = HostBool(true), .absentResult = S_OK, .hr = S_OK, .isSet = true,
       .value = -1},
      {.name = "VT_BOOL false is 0", .stored = HostBool(false), .absentResult = S_OK, .hr = S_OK, .isSet = true,
       .value = 0},
      // Automation's "missing", even with a code that looks like a mode.
      {.name = "VT_ERROR is no value", .stored = Typed(VT_ERROR, 2), .absentResult = S_OK, .hr = S_OK,
       .isSet = false, .value = 0},
      // The widest values a LONG holds are values; one past either is none.
      {.name = "VT_I8 the largest LONG", .stored = Typed(VT_I8, 0x7FFFFFFF), .absentResult = S_OK, .hr = S_OK,
       .isSet = true, .value = 0x7FFFFFFF},
      {.name = "VT_I8 the smallest LONG", .stored = Typed(VT_I8, -LONGLONG{0x80000000}), .absentResult = S_OK,
       .hr = S_OK, .isSet = true, .value = -0x7FFFFFFF - 1},
      {.name = "VT_I8 one past the largest LONG", .stored = Typed(VT_I8, 0x80000000), .absentResult = S_OK,
       .hr = S_OK, .isSet = false, .value = 0},
      {.name = "VT_I8 one below the smallest LONG", .stored = Typed(VT_I8, -LONGLONG{0x80000001}),
       .absentResult = S_OK, .hr = S_OK, .isSet = false, .value = 0},
      // What no LONG holds is no value, whatever its low 32 bits say.
      {.name = "VT_UI4 above the largest LONG", .stored = Typed(VT_UI4, 0x80000002), .absentResult = S_OK,
       .hr = S_OK, .isSet = false, .value = 0},
      {.name = "VT_UINT above the largest LONG", .stored = Typed(VT_UINT, 0x80000002), .absentResult = S_OK,
       .hr = S_OK, .isSet = false, .value = 0},
      {.name = "VT_I8 above the largest LONG", .stored = Typed(VT_I8, kAboveLong + 2), .absentResult = S_OK,
       .hr = S_OK, .isSet = false, .value = 0},
      {.name = "VT_I8 below the smallest LONG", .stored = Typed(VT_I8, -kAboveLong + 2), .absentResult = S_OK,
       .hr = S_OK, .isSet = false, .value = 0},
      {.name = "VT_UI8 above the signed range", .stored = Typed(VT_UI8, -2), .absentResult = S_OK, .hr = S_OK,
       .isSet = false, .value = 0},
      // Nothing is converted.
      {.name = "the digit 2 as a string", .stored = HostBstr(OLESTR("2")), .absentResult = S_OK, .hr = S_OK,
       .isSet = false, .value = 0},
      {.name = "a real number", .stored = Real(2.0), .absentResult = S_OK, .hr = S_OK, .isSet = false,
       .value = 0},
      {.name = "VT_NULL", .stored = HostNull(), .absentResult = S_OK, .hr = S_OK, .isSet = false, .value = 0},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<CHostDataObj> data = CHostDataObj::Create();
    if (c.stored.vt != VT_EMPTY) data->SetItem(OLESTR("RUN_OPT"), c.stored);
    data->AnswerAbsentItems(c.absentResult);
    const COptionValue option = ReadOption(data, SharedConstants().bstrRunOpt, 2);
    EXPECT_HR(c.hr, option.hr);
    EXPECT_EQ(c.isSet, option.bIsSet);
    EXPECT_EQ(c.value, option.lValue);
    EXPECT_EQ(std::vector<std::string>{"GetItemByName(RUN_OPT)" + std::string(FAILED(c.hr) ? " -> 0x80070057" : "")},
              data->Log()->Texts());
  }
}

// The reading alone, as the update reads "RUN_OPT" into a VARIANT of its own:
// what is no value leaves the caller's LONG as it was.
TEST(OptionValueOf, LeavesTheValueAloneWhenThereIsNone) {
  LONG value = 42;
  EXPECT_FALSE(OptionValueOf(HostBstr(OLESTR("1")), value));
  EXPECT_FALSE(OptionValueOf(Typed(VT_I8, LONGLONG{1} << 32), value));
  EXPECT_EQ(42, value);
  EXPECT_TRUE(OptionValueOf(Typed(VT_I2, 0x10001), value));
  EXPECT_EQ(1, value);
}

TEST_F(OptionReadTest, ReleasesWhatTheDataObjectHandedOut) {
  // A BSTR handed back for an integer option is freed (ASan would report it),
  // and an object handed back is released.
  CComPtr<CHostDataObj> data = CHostDataObj::Create();
  CComPtr<CHostDataObj> inner = CHostDataObj::Create();
  data->SetItem(OLESTR("OV_DSC_OPT"), HostDispatch(inner));
  const ULONG before = inner->RefCount();
  const COptionValue option = ReadOption(data, SharedConstants().bstrOvDscOpt, 1);
  EXPECT_FALSE(option.bIsSet);
  EXPECT_EQ(before, inner->RefCount());
}

}  // namespace
