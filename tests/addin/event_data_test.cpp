// What the events do with a real data object: the unhandled ones never look
// at it, and UpdateDataObject ignores its two strings.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <atlcom.h>

#include "addin/run_event_table.h"
#include "addin/velmora_obj.h"
#include "host/data_obj.h"
#include "tests/host/live_objects.h"
#include "tests/support/hresult.h"

using ATL::CComBSTR;
using ATL::CComObject;
using ATL::CComPtr;

namespace {

// Each test gets a fresh add-in object, seen through IStartupClient3, and a host data object whose
// reference count and call log the tests read afterwards.
class EventDataTest : public HostObjectsTest {
 protected:
  void SetUp() override {
    CComObject<CVelmoraObj>* object = nullptr;
    ASSERT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
    // CreateInstance leaves the new object with no reference, so this assignment takes the one
    // that keeps it alive for the test.
    object_ = object;
    ASSERT_HR(S_OK, object_.QueryInterface(startup_.Receive()));
    data_ = CHostDataObj::Create();
  }

  CComPtr<CComObject<CVelmoraObj>> object_;
  CComPtr<IStartupClient3> startup_;
  CComPtr<CHostDataObj> data_;
};

TEST_F(EventDataTest, UnhandledEventsDoNotTouchTheDataObject) {
  // The count is taken before any delivery, so a reference an event kept on the data object shows
  // as a difference at the end.
  const ULONG refs = data_->RefCount();
  size_t count = 0;
  const RunEventRow* rows = RunEventRows(&count);
  for (size_t r = 0; r < count; ++r) {
    // Only NotHandled rows are played, since handled events may read the data object.
    if (rows[r].answer != RunEventAnswer::NotHandled) continue;
    EXPECT_HR(E_NOTIMPL, DeliverRunEvent(startup_, rows[r].event, data_)) << rows[r].name;
  }
  EXPECT_TRUE(data_->Log()->All().empty()) << data_->Log()->Dump();
  EXPECT_EQ(refs, data_->RefCount());
}

TEST_F(EventDataTest, UpdateDataObjectIgnoresProductAndVersion) {
  CComBSTR product(OLESTR("Product")), version(OLESTR("12.0")), empty(OLESTR(""));
  // The answer with two null strings is the baseline, whatever it is. Passing real or empty
  // strings must give that same answer, which shows they are ignored. Only a null data object is
  // refused, with E_INVALIDARG.
  const HRESULT expected = startup_->UpdateDataObject(data_, nullptr, nullptr);
  EXPECT_HR(expected, startup_->UpdateDataObject(data_, product, version));
  EXPECT_HR(expected, startup_->UpdateDataObject(data_, empty, nullptr));
  EXPECT_HR(E_INVALIDARG, startup_->UpdateDataObject(nullptr, product, version));
}

}  // namespace
