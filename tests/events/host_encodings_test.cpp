// Every value the add-in reads from the host, in every encoding an
// automation host produces, written whole or by its own field alone: the
// run options and the six lists of the data object, the option-tree values
// the configurator reads back, the test options' automation switch, the
// AddIn Manager's array, and the descriptor's lists. Each row states what
// the add-in must make of it.
//
// Where the integers count: each option of the data object ("RUN_OPT" and
// the three scope options, on an update and in the launch pass alike) is an
// integer of any width, each read by its own field, a boolean as its -1 or
// 0; the test options' automation switch counts only as VT_I4. Values read
// back from the option tree are converted (VariantChangeType), so any
// encoding that converts counts. Nothing here depends on what the rest of a
// VARIANT held: the "over stale bytes" writes make sure of it.
#include <functional>
#include <string>
#include <vector>

#include "tests/events/run_options.h"
#include "tests/events/scope_host.h"
#include "tests/platform/support/target_session.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;
using ATL::CComVariant;
using ATL::QueryTo;

namespace {

using velmora_test::kExplorerUnhooked;
using velmora_test::kHostChildrenHooked;
using velmora_test::kListedIgnored;
using velmora_test::kListedUsed;
using velmora_test::kModeAll;
using velmora_test::kModeChosen;
using velmora_test::TargetProgramPath;
using velmora_test::TargetSession;
using velmora_test::TargetStart;

// ---------------------------------------------------------------------------
// Integer encodings

enum class Kind {
  kInteger,  // an integer type: read by its own width where integers count
  kVtI4,     // VT_I4 itself, the one type every integer read takes
  kBoolean,  // -1 or 0: an option's value, but never a scope mode
  kOther,    // anything else: no integer, whatever its bits say
};

bool IsOptionValue(Kind kind) { return kind != Kind::kOther; }
bool IsScopeMode(Kind kind) { return kind == Kind::kInteger || kind == Kind::kVtI4; }

struct Encoding {
  const char* name;
  Kind kind;
  // The value v in this encoding. Whether the tree's read-back converts it
  // (VariantChangeType to VT_I4) is `converts`.
  std::function<CComVariant(LONG v)> make;
  bool converts;
};

CComVariant Typed(VARTYPE vt, LONG v) {
  CComVariant result;
  result.vt = vt;
  switch (vt) {
    case VT_I1:
      result.cVal = static_cast<CHAR>(v);
      break;
    case VT_UI1:
      result.bVal = static_cast<BYTE>(v);
      break;
    case VT_I2:
      result.iVal = static_cast<SHORT>(v);
      break;
    case VT_UI2:
      result.uiVal = static_cast<USHORT>(v);
      break;
    case VT_I4:
      result.lVal = v;
      break;
    case VT_UI4:
      result.ulVal = static_cast<ULONG>(v);
      break;
    case VT_INT:
      result.intVal = v;
      break;
    case VT_UINT:
      result.uintVal = static_cast<UINT>(v);
      break;
    case VT_I8:
      result.llVal = v;
      break;
    case VT_UI8:
      result.ullVal = static_cast<ULONGLONG>(v);
      break;
    case VT_ERROR:
      result.scode = v;
      break;
    case VT_BOOL:
      result.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_R4:
      result.fltVal = static_cast<float>(v);
      break;
    case VT_R8:
      result.dblVal = static_cast<double>(v);
      break;
    default:
      break;
  }
  return result;
}

// A by-reference VARIANT points at the host's own storage, which outlives
// the test case (one value per encoding at a time).
CComVariant ByRefI4(LONG v) {
  static LONG storage;
  storage = v;
  CComVariant result;
  result.vt = VT_BYREF | VT_I4;
  result.plVal = &storage;
  return result;
}

CComVariant ByRefI2(LONG v) {
  static SHORT storage;
  storage = static_cast<SHORT>(v);
  CComVariant result;
  result.vt = VT_BYREF | VT_I2;
  result.piVal = &storage;
  return result;
}

CComVariant Digits(LONG v) {
  const std::string text = std::to_string(v);
  const WideString wide(text.begin(), text.end());
  return HostBstr(wide.c_str());
}

// An object with no value of its own: its IDispatch answers no Invoke.
CComVariant Object(VARTYPE vt) {
  CComPtr<CHostDataObj> object = CHostDataObj::Create();
  if (vt == VT_DISPATCH) return HostDispatch(static_cast<IDataObj*>(object));
  return HostUnknown(static_cast<IDataObj*>(object));
}

const Encoding kEncodings[] = {
    {"VT_I1", Kind::kInteger, [](LONG v) { return Typed(VT_I1, v); }, true},
    {"VT_I2", Kind::kInteger, [](LONG v) { return Typed(VT_I2, v); }, true},
    {"VT_I4", Kind::kVtI4, [](LONG v) { return Typed(VT_I4, v); }, true},
    {"VT_I8", Kind::kInteger, [](LONG v) { return Typed(VT_I8, v); }, true},
    {"VT_UI1", Kind::kInteger, [](LONG v) { return Typed(VT_UI1, v); }, true},
    {"VT_UI2", Kind::kInteger, [](LONG v) { return Typed(VT_UI2, v); }, true},
    {"VT_UI4", Kind::kInteger, [](LONG v) { return Typed(VT_UI4, v); }, true},
    {"VT_UI8", Kind::kInteger, [](LONG v) { return Typed(VT_UI8, v); }, true},
    {"VT_INT", Kind::kInteger, [](LONG v) { return Typed(VT_INT, v); }, true},
    {"VT_UINT", Kind::kInteger, [](LONG v) { return Typed(VT_UINT, v); }, true},
    // An error code is automation's "missing": no option's value.
    {"VT_ERROR", Kind::kOther, [](LONG v) { return Typed(VT_ERROR, v); }, false},
    // A boolean is -1 or 0: never a scope mode, but it converts.
    {"VT_BOOL", Kind::kBoolean, [](LONG v) { return Typed(VT_BOOL, v); }, true},
    {"VT_R4", Kind::kOther, [](LONG v) { return Typed(VT_R4, v); }, true},
    {"VT_R8", Kind::kOther, [](LONG v) { return Typed(VT_R8, v); }, true},
    {"VT_BSTR digits", Kind::kOther, Digits, true},
    {"VT_EMPTY", Kind::kOther, [](LONG) { return CComVariant(); }, true},
    {"VT_NULL", Kind::kOther, [](LONG) { return HostNull(); }, false},
    {"VT_BYREF|VT_I4", Kind::kOther, ByRefI4, true},
    {"VT_BYREF|VT_I2", Kind::kOther, ByRefI2, true},
    {"VT_DISPATCH", Kind::kOther, [](LONG) { return Object(VT_DISPATCH); }, false},
    {"VT_UNKNOWN", Kind::kOther, [](LONG) { return Object(VT_UNKNOWN); }, false},
};

const HostVariantWrite kWrites[] = {HostVariantWrite::Whole, HostVariantWrite::OwnField,
                                    HostVariantWrite::OwnFieldOverStale};

class HostEncodingsTest : public ScopeHostTest {
 protected:
  void TestBody() override {}
};

// Each case on a fresh host and add-in object.
template <class Case>
void ForEachCase(const Case& run) {
  for (const HostVariantWrite write : kWrites) {
    for (const Encoding& encoding : kEncodings) {
      SCOPED_TRACE(std::string(encoding.name) + ", written " + HostVariantWriteName(write));
      HostEncodingsTest host;
      host.SetUp();
      if (testing::Test::HasFatalFailure()) return;
      host.data->AnswerItemsBy(write);
      host.hooks->AnswerValuesBy(write);
      host.root->AnswerValuesBy(write);
      run(host, encoding);
      host.TearDown();
    }
  }
}

const char kHostDefault[] = "add <host> hook 0 children 1";
const char kExplorerOff[] = "add explorer.exe hook 0 children 0";

using Calls = std::vector<std::string>;

TEST(HostEncodings, RunOptionOnAnUpdateIsAnIntegerOfAnyWidth) {
  ForEachCase([](HostEncodingsTest& t, const Encoding& encoding) {
    t.SetRunOptions(kModeAll);
    t.SetRows({});
    const bool integer = IsScopeMode(encoding.kind);
    t.data->SetItem(OLESTR("RUN_OPT"), encoding.make(1));
    t.log->Clear();
    EXPECT_HR(S_OK, t.Update());
    EXPECT_EQ(integer ? Calls({"all on", "commit"}) : Calls({"commit"}), t.ScopeCalls()) << "RUN_OPT 1";

    t.data->SetItem(OLESTR("RUN_OPT"), encoding.make(2));
    t.log->Clear();
    EXPECT_HR(S_OK, t.Update());
    EXPECT_EQ(integer ? Calls({kHostDefault, kExplorerOff, "all off", "commit"}) : Calls({"commit"}),
              t.ScopeCalls())
        << "RUN_OPT 2";
  });
}

// Above the range of a LONG an integer is no option's value, even where its
// low 32 bits would read as one: no mode on an update or in the launch pass,
// and Explorer, whose option would be 1, left out.
TEST(HostEncodings, ValuesBeyondThirtyTwoBitsAreNone) {
  for (const HostVariantWrite write : kWrites) {
    SCOPED_TRACE(HostVariantWriteName(write));
    for (const VARTYPE vt : {VT_I8, VT_UI8}) {
      HostEncodingsTest t;
      t.SetUp();
      ASSERT_FALSE(testing::Test::HasFatalFailure());
      t.data->AnswerItemsBy(write);
      t.SetRunOptions(kModeChosen);
      t.SetRows({});
      const auto wide = [vt](LONG low) {
        CComVariant value;
        value.vt = vt;
        value.llVal = (LONGLONG{1} << 32) + low;
        return value;
      };
      t.data->SetItem(OLESTR("RUN_OPT"), wide(2));
      t.log->Clear();
      EXPECT_HR(S_OK, t.Update());
      EXPECT_EQ(Calls({"commit"}), t.ScopeCalls());
      t.log->Clear();
      EXPECT_HR(S_OK, t.startup->StartIteration(t.data));
      EXPECT_EQ(1u, t.log->Calls({HostOperation::GetItemByName}).size()) << "the pass went past RUN_OPT";

      t.data->SetItem(OLESTR("RUN_OPT"), HostI4(kModeChosen));
      t.data->SetItem(OLESTR("EXPL_DSC_OPT"), wide(1));
      t.log->Clear();
      EXPECT_HR(S_OK, t.Update());
      EXPECT_EQ(Calls({kHostDefault, "all off", "commit"}), t.ScopeCalls());
      t.TearDown();
    }
  }
}

TEST(HostEncodings, TheThreeScopeOptionsAreIntegersOfAnyWidth) {
  const struct {
    const OLECHAR* key;
    LONG value;
    Calls whenSet;
    Calls otherwise;
  } options[] = {
      // The host's own executable: added only for an option's value, here 0.
      {OLESTR("OV_DSC_OPT"), 0, {"add <host> hook 0 children 0", kExplorerOff, "all off", "commit"},
       {kExplorerOff, "all off", "commit"}},
      // Explorer: hooked for 1 (true), left out for what is no value.
      {OLESTR("EXPL_DSC_OPT"), 1, {kHostDefault, "add explorer.exe hook 1 children 1", "all off", "commit"},
       {kHostDefault, "all off", "commit"}},
      // The user's list: read for a non-zero value only.
      {OLESTR("SPECAPP_DSC_OPT"), 1,
       {kHostDefault, kExplorerOff, "add tool.exe hook 1 children 0", "all off", "commit"},
       {kHostDefault, kExplorerOff, "all off", "commit"}},
  };
  for (const auto& option : options) {
    SCOPED_TRACE(HostUtf8(option.key));
    ForEachCase([&](HostEncodingsTest& t, const Encoding& encoding) {
      t.SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerUnhooked, kListedIgnored);
      t.SetRows({{.app = OLESTR("tool.exe -x"), .file = nullptr, .dir = nullptr, .args = nullptr,
                  .launch = 0, .children = 0}});
      t.data->SetItem(option.key, encoding.make(option.value));
      t.log->Clear();
      EXPECT_HR(S_OK, t.Update());
      EXPECT_EQ(IsOptionValue(encoding.kind) ? option.whenSet : option.otherwise, t.ScopeCalls());
    });
  }
}

// Whether the launch pass went on to read the user's list.
bool ReadTheList(const CHostCallLog& log) {
  for (const CHostCall& call : log.Calls({HostOperation::GetItemByName})) {
    if (call.entry && *call.entry == "FILES_LIST") return true;
  }
  return false;
}

// The launch pass reads its two options as the update does: "RUN_OPT" 2 and
// "SPECAPP_DSC_OPT" 1 (a boolean's -1 too) in any integer width.
TEST(HostEncodings, TheLaunchPassTakesItsOptionsInAnyWidth) {
  ForEachCase([](HostEncodingsTest& t, const Encoding& encoding) {
    // A row not marked for launching: the pass reads it and starts nothing.
    t.SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerUnhooked, kListedUsed);
    t.SetRows({{.app = nullptr, .file = OLESTR("app.exe"), .dir = nullptr, .args = nullptr,
                .launch = 0, .children = 0}});

    t.data->SetItem(OLESTR("RUN_OPT"), encoding.make(2));
    t.log->Clear();
    EXPECT_HR(S_OK, t.startup->StartIteration(t.data));
    EXPECT_EQ(IsScopeMode(encoding.kind), ReadTheList(*t.log)) << "RUN_OPT";
    t.data->SetItem(OLESTR("RUN_OPT"), HostI4(2));

    t.data->SetItem(OLESTR("SPECAPP_DSC_OPT"), encoding.make(1));
    t.log->Clear();
    EXPECT_HR(S_OK, t.startup->StartIteration(t.data));
    EXPECT_EQ(IsOptionValue(encoding.kind), ReadTheList(*t.log)) << "SPECAPP_DSC_OPT";
  });
}

// The user's own entry for a listed process, saved when the update rewrites
// it and restored by the next update: its flags are read back converted,
// and one that does not convert keeps the value the add-in wrote (hooked).
TEST(HostEncodings, SavedEntriesAreReadBackByConversion) {
  ForEachCase([](HostEncodingsTest& t, const Encoding& encoding) {
    t.SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerUnhooked, kListedUsed);
    t.SetRows({{.app = nullptr, .file = OLESTR("notepad.exe"), .dir = nullptr, .args = nullptr,
                .launch = 0, .children = 1}});
    CComPtr<CHostOptionsNode> own = t.hooks->AddChild(OLESTR("notepad.exe"));
    own->PutValue(OLESTR("bbHook"), encoding.make(0));
    own->PutValue(OLESTR("ChildProc_bbHook"), encoding.make(0));
    EXPECT_HR(S_OK, t.Update());
    t.SetRows({});
    EXPECT_HR(S_OK, t.Update());
    const std::string restored = encoding.converts ? "0" : "1";
    const CComVariant hook = own->PeekValue(OLESTR("bbHook"));
    const CComVariant children = own->PeekValue(OLESTR("ChildProc_bbHook"));
    ASSERT_EQ(VT_I4, hook.vt);
    ASSERT_EQ(VT_I4, children.vt);
    EXPECT_EQ(restored, std::to_string(hook.lVal));
    EXPECT_EQ(restored, std::to_string(children.lVal));
  });
}

// The launcher is registered at load only when the test options say so
// with a non-zero VT_I4.
TEST(HostEncodings, AutomationIsAllowedOnlyByVtI4) {
  ForEachCase([](HostEncodingsTest& t, const Encoding& encoding) {
    t.RegisterLauncherClass();
    t.SetRunOptions(kModeAll);
    t.root->PutValue(OLESTR("SupportAutomation"), encoding.make(1));
    EXPECT_HR(S_OK, t.addin->PostLoad(t.data));
    EXPECT_EQ(encoding.kind == Kind::kVtI4 ? 1u : 0u, t.launchers->Launchers().size());
  });
}

// ---------------------------------------------------------------------------
// Lists

enum class Shape {
  kTable,            // 2-D VARIANT table, columns x rows, lower bounds 0
  kNoArray,          // VT_ARRAY|VT_VARIANT with no array: an empty dynamic array
  kNoRows,           // the table with 0 rows
  kLowerBoundsOne,   // the table with lower bounds 1, as one-based clients build it
  kOneDimension,     // the values alone, one dimension of VARIANT
  kThreeDimensions,  // columns x rows x 1
  kBstrCells,        // a table of BSTRs, handed over as VT_ARRAY|VT_VARIANT
  kBstrArray,        // a table of BSTRs as VT_ARRAY|VT_BSTR
};

const struct {
  Shape shape;
  const char* name;
} kShapes[] = {
    {Shape::kTable, "table"},
    {Shape::kNoArray, "no array"},
    {Shape::kNoRows, "no rows"},
    {Shape::kLowerBoundsOne, "lower bounds 1"},
    {Shape::kOneDimension, "one dimension"},
    {Shape::kThreeDimensions, "three dimensions"},
    {Shape::kBstrCells, "BSTR cells as VARIANTs"},
    {Shape::kBstrArray, "VT_ARRAY|VT_BSTR"},
};

// Puts each value at the index array its row gives.
void Fill(SAFEARRAY* psa, const std::vector<CComVariant>& values, const std::function<void(LONG, LONG*)>& index) {
  for (size_t r = 0; r < values.size(); ++r) {
    LONG indices[3] = {0, 0, 0};
    index(static_cast<LONG>(r), indices);
    if (psa->fFeatures & FADF_BSTR) {
      CComVariant text(values[r]);
      if (FAILED(text.ChangeType(VT_BSTR))) text = CComVariant(OLESTR(""));
      EXPECT_HR(S_OK, SafeArrayPutElement(psa, indices, text.bstrVal));
    } else {
      EXPECT_HR(S_OK, SafeArrayPutElement(psa, indices, values[r].AsInput()));
    }
  }
}

// The host's own first column, which the add-in never reads: a text per row
// that names a program, so that a reader taking it for the values hooks and
// launches something of the host's.
std::vector<CComVariant> HostColumn(size_t rows) {
  std::vector<CComVariant> column;
  for (size_t r = 0; r < rows; ++r) {
    const std::string text = "host-id-" + std::to_string(r) + ".exe";
    column.push_back(HostBstr(WideString(text.begin(), text.end()).c_str()));
  }
  return column;
}

// The host's column and the values beside it, in a table whose dimensions
// start at the given lower bounds.
void FillTable(SAFEARRAY* psa, const std::vector<CComVariant>& values, LONG columnLbound, LONG rowLbound) {
  Fill(psa, HostColumn(values.size()), [&](LONG r, LONG* i) {
    i[0] = columnLbound;
    i[1] = rowLbound + r;
  });
  Fill(psa, values, [&](LONG r, LONG* i) {
    i[0] = columnLbound + 1;
    i[1] = rowLbound + r;
  });
}

// One list of the data object (the host's column, then the values) as a
// table of VARIANTs whose dimensions start at the given lower bounds.
CComVariant BoundedList(LONG columnLbound, LONG rowLbound, const std::vector<CComVariant>& values) {
  SAFEARRAYBOUND bounds[2] = {{2, columnLbound}, {static_cast<ULONG>(values.size()), rowLbound}};
  CComVariant item;
  item.vt = VT_ARRAY | VT_VARIANT;
  item.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  EXPECT_NE(nullptr, item.parray);
  if (item.parray) FillTable(item.parray, values, columnLbound, rowLbound);
  return item;
}

// One list of the data object (the host's column, then the values) in the
// given shape.
CComVariant ListIn(Shape shape, const std::vector<CComVariant>& values) {
  const ULONG rows = static_cast<ULONG>(values.size());
  CComVariant item;
  item.vt = VT_ARRAY | VT_VARIANT;
  SAFEARRAY* psa = nullptr;
  switch (shape) {
    case Shape::kTable:
    case Shape::kNoRows:
    case Shape::kBstrCells:
    case Shape::kBstrArray: {
      SAFEARRAYBOUND bounds[2] = {{2, 0}, {shape == Shape::kNoRows ? 0 : rows, 0}};
      psa = SafeArrayCreate(shape == Shape::kBstrCells || shape == Shape::kBstrArray ? VT_BSTR : VT_VARIANT, 2,
                            bounds);
      if (shape == Shape::kBstrArray) item.vt = VT_ARRAY | VT_BSTR;
      if (shape != Shape::kNoRows) FillTable(psa, values, 0, 0);
      break;
    }
    case Shape::kNoArray:
      break;
    case Shape::kLowerBoundsOne:
      return BoundedList(1, 1, values);
    case Shape::kOneDimension:
      psa = SafeArrayCreateVector(VT_VARIANT, 0, rows);
      Fill(psa, values, [](LONG r, LONG* i) { i[0] = r; });
      break;
    case Shape::kThreeDimensions: {
      SAFEARRAYBOUND bounds[3] = {{2, 0}, {rows, 0}, {1, 0}};
      psa = SafeArrayCreate(VT_VARIANT, 3, bounds);
      Fill(psa, values, [](LONG r, LONG* i) { i[0] = 1;
        i[1] = r;
        i[2] = 0; });
      break;
    }
  }
  item.parray = psa;
  return item;
}

// The user's two rows: a command (its file ignored) and a file whose
// children are hooked.
const struct {
  const OLECHAR* key;
  std::vector<CComVariant> (*values)();
} kLists[] = {
    {OLESTR("FILES_LIST"), [] { return std::vector<CComVariant>{OLESTR("app.exe"), OLESTR("two.exe")}; }},
    {OLESTR("DIRS_LIST"), [] { return std::vector<CComVariant>{OLESTR(""), OLESTR("")}; }},
    {OLESTR("ARGS_LIST"), [] { return std::vector<CComVariant>{OLESTR(""), OLESTR("")}; }},
    {OLESTR("APPS_LIST"), [] { return std::vector<CComVariant>{OLESTR("tool.exe -x"), OLESTR("")}; }},
    {OLESTR("LNCH_LIST"), [] { return std::vector<CComVariant>{HostI4(0), HostI4(0)}; }},
    {OLESTR("DESC_LIST"), [] { return std::vector<CComVariant>{HostI4(0), HostI4(1)}; }},
};

const char kCommandRow[] = "add tool.exe hook 1 children 0";
const char kFileRow[] = "add two.exe hook 1 children 1";

// What an update writes when one list has no cell the add-in can read:
// FILES_LIST decides the rows, APPS_LIST makes the first a command, and a
// flag without a cell is false.
Calls WithoutCells(const std::string& key) {
  if (key == "FILES_LIST") return {kHostDefault, kExplorerOff, "all off", "commit"};
  if (key == "APPS_LIST") return {kHostDefault, kExplorerOff, "add app.exe hook 1 children 0", kFileRow, "all off", "commit"};
  if (key == "DESC_LIST") return {kHostDefault, kExplorerOff, kCommandRow, "add two.exe hook 1 children 0", "all off", "commit"};
  return {kHostDefault, kExplorerOff, kCommandRow, kFileRow, "all off", "commit"};
}

struct ListOutcome {
  HRESULT result;
  Calls calls;
};

ListOutcome Expected(const std::string& key, Shape shape) {
  switch (shape) {
    case Shape::kTable:
    case Shape::kLowerBoundsOne:
      // Each row from the column after the host's, wherever the array's
      // dimensions start.
      return {S_OK, WithoutCells("")};
    case Shape::kNoArray:
    case Shape::kNoRows:
    case Shape::kThreeDimensions:
      // No rows: a three-dimensional array is no table.
      return {S_OK, WithoutCells(key)};
    case Shape::kOneDimension:
      // The rows are counted, but the array has a single column: no row has
      // a value. FILES_LIST then names no file at all, and only the command
      // row is left.
      if (key == "FILES_LIST") return {S_OK, {kHostDefault, kExplorerOff, kCommandRow, "all off", "commit"}};
      return {S_OK, WithoutCells(key)};
    case Shape::kBstrCells:
    case Shape::kBstrArray:
      // Not a table of VARIANTs: the list does not load, the update stops
      // before the "all" switches and the commit.
      return {E_FAIL, {kHostDefault, kExplorerOff}};
  }
  return {E_UNEXPECTED, {}};
}

TEST(HostEncodings, EachListInEachShape) {
  for (const HostVariantWrite write : kWrites) {
    for (const auto& list : kLists) {
      for (const auto& shape : kShapes) {
        const std::string key = HostUtf8(list.key);
        SCOPED_TRACE(key + " as " + shape.name + ", written " + HostVariantWriteName(write));
        HostEncodingsTest t;
        t.SetUp();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        t.data->AnswerItemsBy(write);
        t.SetRunOptions(kModeChosen);
        for (const auto& other : kLists) t.data->SetItem(other.key, ListIn(Shape::kTable, other.values()));
        t.data->SetItem(list.key, ListIn(shape.shape, list.values()));
        t.log->Clear();
        const ListOutcome expected = Expected(key, shape.shape);
        EXPECT_HR(expected.result, t.Update());
        EXPECT_EQ(expected.calls, t.ScopeCalls());
        t.TearDown();
      }
    }
  }
}

// A list whose dimensions do not start at 0 is read from the same rows and
// the same value column as one that does. The host's column is filled: a
// reader counting from 0 would take the host's text for the user's
// applications, hook it and launch it.
TEST(HostEncodings, ListsAreReadFromTheirLowerBounds) {
  const struct {
    const char* name;
    LONG columnLbound;
    LONG rowLbound;
  } bounds[] = {
      {"from 0", 0, 0},
      {"from 1, as one-based clients build them", 1, 1},
      {"columns from -1, rows from 3", -1, 3},
  };
  const WideString target = TargetProgramPath();
  const std::string targetName = ProcessNameOf(target.c_str());
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.name);
    TargetSession session;
    ASSERT_TRUE(session.IsValid());
    HostEncodingsTest t;
    t.SetUp();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    t.SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerUnhooked, kListedUsed);
    // A command, and the target program marked for launching.
    const struct {
      const OLECHAR* key;
      std::vector<CComVariant> values;
    } lists[] = {
        {OLESTR("FILES_LIST"), {CComVariant(OLESTR("app.exe")), CComVariant(target.c_str())}},
        {OLESTR("DIRS_LIST"), {CComVariant(OLESTR("")), CComVariant(OLESTR(""))}},
        {OLESTR("ARGS_LIST"), {CComVariant(OLESTR("")), CComVariant(OLESTR(""))}},
        {OLESTR("APPS_LIST"), {CComVariant(OLESTR("tool.exe -x")), CComVariant(OLESTR(""))}},
        {OLESTR("LNCH_LIST"), {HostI4(0), HostI4(1)}},
        {OLESTR("DESC_LIST"), {HostI4(0), HostI4(1)}},
    };
    for (const auto& list : lists) t.data->SetItem(list.key, BoundedList(b.columnLbound, b.rowLbound, list.values));

    t.log->Clear();
    EXPECT_HR(S_OK, t.Update());
    EXPECT_EQ(Calls({kHostDefault, kExplorerOff, kCommandRow, "add " + targetName + " hook 1 children 1", "all off",
                     "commit"}),
              t.ScopeCalls());

    EXPECT_HR(S_OK, t.startup->StartIteration(t.data));
    TargetStart start;
    EXPECT_TRUE(session.AwaitStart(&start)) << "the row marked for launching started nothing";
    const std::vector<LaunchedAppTable::View> launched = t.addin->LaunchedApps().Entries();
    ASSERT_EQ(1u, launched.size());
    EXPECT_EQ(targetName, HostUtf8(launched[0].app->m_strProcessName));
    EXPECT_TRUE(session.Stop());
    t.TearDown();
  }
}

// A business component's lists in each shape: no array, no rows and no
// table are each a component with nothing to add, the first two accepted
// (S_OK), the others refused; the accumulator keeps what it had.
TEST(HostEncodings, ComponentListsInEachShape) {
  for (const HostVariantWrite write : kWrites) {
    for (const OLECHAR* key : {OLESTR("FILES_LIST"), OLESTR("DESC_LIST")}) {
      for (const auto& shape : kShapes) {
        SCOPED_TRACE(HostUtf8(key) + " as " + shape.name + ", written " + HostVariantWriteName(write));
        HostEncodingsTest t;
        t.SetUp();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        t.data->AnswerItemsBy(write);
        ASSERT_HR(S_OK, t.startup->StartBPTRun(t.data));
        // One file gathered already, from a component as the host sends it.
        CComPtr<CHostDataObj> first = CHostDataObj::Create();
        first->SetItem(OLESTR("FILES_LIST"), ListIn(Shape::kTable, {CComVariant(OLESTR("first.exe"))}));
        first->SetItem(OLESTR("DESC_LIST"), ListIn(Shape::kTable, {HostI4(1)}));
        ASSERT_HR(S_OK, t.bc->StartBCReplay(first));

        CComPtr<CHostDataObj> component = CHostDataObj::Create();
        component->AnswerItemsBy(write);
        component->SetItem(OLESTR("FILES_LIST"), ListIn(Shape::kTable, {CComVariant(OLESTR("next.exe"))}));
        component->SetItem(OLESTR("DESC_LIST"), ListIn(Shape::kTable, {HostI4(1)}));
        const bool files = HostUtf8(key) == "FILES_LIST";
        component->SetItem(key, ListIn(shape.shape, {files ? CComVariant(OLESTR("next.exe")) : HostI4(1)}));
        const HRESULT hr = t.bc->StartBCReplay(component);

        // What the next update adds from the accumulator.
        t.SetRunOptions(kModeChosen);
        t.SetRows({});
        t.log->Clear();
        EXPECT_HR(S_OK, t.Update());
        Calls added;
        for (const std::string& call : t.ScopeCalls()) {
          if (call.rfind("add first.exe", 0) == 0 || call.rfind("add next.exe", 0) == 0) added.push_back(call);
        }

        const char kFirst[] = "add first.exe hook 1 children 1";
        HRESULT expectedResult = S_OK;
        Calls expectedAdded;
        switch (shape.shape) {
          case Shape::kTable:
          case Shape::kLowerBoundsOne:
            expectedAdded = {kFirst, "add next.exe hook 1 children 1"};
            break;
          case Shape::kBstrCells:
          case Shape::kBstrArray:
            // Not a list: refused, and what was gathered stays.
            expectedResult = E_FAIL;
            expectedAdded = {kFirst};
            break;
          default:
            // A FILES_LIST with no row, or none whose file can be read,
            // adds nothing; a file whose flag cannot be read is taken with
            // VT_EMPTY, no children.
            expectedAdded = files ? Calls{kFirst} : Calls{kFirst, "add next.exe hook 1 children 0"};
            break;
        }
        EXPECT_HR(expectedResult, hr);
        EXPECT_EQ(expectedAdded, added);
        t.TearDown();
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The AddIn Manager's array

TEST(HostEncodings, AddInArraysAndNames) {
  const struct {
    const char* name;
    HostAddInArray shape;
    bool read;  // whether the add-ins in it are looked at
  } shapes[] = {
      {"interfaces", HostAddInArray::Interfaces, true},
      {"lower bound 1", HostAddInArray::LowerBoundOne, true},
      {"lower bound -2", HostAddInArray::NegativeLowerBound, true},
      {"VARIANTs", HostAddInArray::Variants, false},
      {"BSTRs", HostAddInArray::Strings, false},
      {"two dimensions", HostAddInArray::TwoDimensional, false},
  };
  const struct {
    const char* name;
    WideString text;
    bool browser;
  } names[] = {
      {"Web", OLESTR("Web"), true},
      {"SIEBEL", OLESTR("SIEBEL"), true},
      {"Web with a blank", OLESTR("Web "), false},
      {"empty", OLESTR(""), false},
  };
  for (const auto& shape : shapes) {
    for (const auto& name : names) {
      SCOPED_TRACE(std::string(name.name) + " in " + shape.name);
      HostEncodingsTest t;
      t.SetUp();
      ASSERT_FALSE(testing::Test::HasFatalFailure());
      t.manager->AddAddIn(name.text.c_str());
      t.manager->AnswerGetAddIns(shape.shape);
      t.SetRunOptions(kModeAll);
      EXPECT_HR(S_OK, t.Update());
      EXPECT_EQ(shape.read && name.browser ? Calls({"add iexplore.exe hook 1 children 1", "all on", "commit"})
                                           : Calls({"all on", "commit"}),
                t.ScopeCalls());
      t.TearDown();
    }
  }
}

TEST(HostEncodings, AnAddInArrayWithNoElements) {
  HostEncodingsTest t;
  t.SetUp();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  t.SetRunOptions(kModeAll);
  EXPECT_HR(S_OK, t.Update());
  EXPECT_EQ(Calls({"all on", "commit"}), t.ScopeCalls());
  t.TearDown();
}

// ---------------------------------------------------------------------------
// The descriptor's lists: whatever array the host puts, it gets an equal
// copy back, of the same shape, bounds and cells.

std::string Describe(SAFEARRAY* psa) {
  if (!psa) return "none";
  std::string text = std::to_string(SafeArrayGetDim(psa)) + " dims";
  for (UINT d = 1; d <= SafeArrayGetDim(psa); ++d) {
    LONG lower = 0;
    LONG upper = 0;
    EXPECT_HR(S_OK, SafeArrayGetLBound(psa, d, &lower));
    EXPECT_HR(S_OK, SafeArrayGetUBound(psa, d, &upper));
    text += " [" + std::to_string(lower) + ".." + std::to_string(upper) + "]";
  }
  VARTYPE vt = VT_EMPTY;
  (void)SafeArrayGetVartype(psa, &vt);  // VT_EMPTY when the array does not say
  text += " of " + std::to_string(vt);
  if (vt == VT_VARIANT && SafeArrayGetDim(psa) == 1) {
    LONG lower = 0;
    LONG upper = -1;
    (void)SafeArrayGetLBound(psa, 1, &lower);
    (void)SafeArrayGetUBound(psa, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
      CComVariant cell;
      EXPECT_HR(S_OK, SafeArrayGetElement(psa, &i, cell.Receive()));
      text += " " + HostVariantText(cell);
    }
  }
  return text;
}

TEST(HostEncodings, DescriptorListsComeBackAsPut) {
  const auto vector = [](VARTYPE vt, LONG lower, ULONG count) { return SafeArrayCreateVector(vt, lower, count); };
  const struct {
    const char* name;
    std::function<SAFEARRAY*()> make;
  } arrays[] = {
      {"VARIANTs", [&] {
         SAFEARRAY* psa = vector(VT_VARIANT, 0, 2);
         Fill(psa, {HostI4(7), CComVariant(OLESTR("x"))}, [](LONG r, LONG* i) { i[0] = r; });
         return psa;
       }},
      {"no elements", [&] { return vector(VT_VARIANT, 0, 0); }},
      {"lower bound 1", [&] {
         SAFEARRAY* psa = vector(VT_VARIANT, 1, 1);
         Fill(psa, {HostI4(3)}, [](LONG, LONG* i) { i[0] = 1; });
         return psa;
       }},
      {"BSTRs", [&] {
         SAFEARRAY* psa = vector(VT_BSTR, 0, 1);
         Fill(psa, {CComVariant(OLESTR("text"))}, [](LONG, LONG* i) { i[0] = 0; });
         return psa;
       }},
      {"two dimensions", [] {
         SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
         return SafeArrayCreate(VT_VARIANT, 2, bounds);
       }},
      {"three dimensions", [] {
         SAFEARRAYBOUND bounds[3] = {{1, 0}, {2, 0}, {3, 0}};
         return SafeArrayCreate(VT_VARIANT, 3, bounds);
       }},
  };
  for (const auto& array : arrays) {
    SCOPED_TRACE(array.name);
    HostEncodingsTest t;
    t.SetUp();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    CComPtr<IAddinObject> addinObject;
    ASSERT_HR(S_OK, QueryTo(t.startup, addinObject));
    // Its table goes on to the extensions' members.
    IAddinObject4* descriptor = static_cast<IAddinObject4*>(addinObject.p);
    SAFEARRAY* put = array.make();
    ASSERT_NE(nullptr, put);
    EXPECT_HR(S_OK, descriptor->put_ExtList2(put));
    SAFEARRAY* got = nullptr;
    EXPECT_HR(S_OK, descriptor->get_ExtList2(&got));
    EXPECT_EQ(Describe(put), Describe(got));
    EXPECT_NE(put, got);
    EXPECT_HR(S_OK, SafeArrayDestroy(put));
    EXPECT_HR(S_OK, SafeArrayDestroy(got));
    addinObject.Release();
    t.TearDown();
  }
}

}  // namespace
