// The run-event table against the add-in object it describes. The host
// program, the stress host and the fault campaigns predict the object from
// the table, so a row that drifts from the object's method would have them
// all expect the wrong thing together: here every event is played from every
// state the two flags can be in, on a fresh object, and compared with its row.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <atlcom.h>

#include <string>
#include <vector>

#include "addin/run_event_table.h"
#include "addin/velmora_obj.h"
#include "tests/support/hresult.h"

using ATL::CComObject;
using ATL::CComPtr;
using ATL::IidOf;

namespace {

CComPtr<CComObject<CVelmoraObj>> NewObject() {
  CComObject<CVelmoraObj>* object = nullptr;
  EXPECT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
  return CComPtr<CComObject<CVelmoraObj>>(object);
}

HRESULT Fire(const CComPtr<CComObject<CVelmoraObj>>& object, RunEvent event) {
  CComPtr<IUnknown> unknown;
  const HRESULT hr = object.QueryInterface(unknown.Receive());
  if (FAILED(hr)) return hr;
  return DeliverRunEvent(unknown, event, nullptr);
}

// The four states, each reached the way a host reaches it.
struct State {
  const char* name;
  RunFlags flags;
  std::vector<RunEvent> path;
};

const State kStates[] = {
    {"idle", {0, 0}, {}},
    {"process run", {1, 0}, {RunEvent::StartBPTRun}},
    {"component", {0, 1}, {RunEvent::StartBCRecord}},
    {"component inside a process run", {1, 1}, {RunEvent::StartBPTRun, RunEvent::StartBCReplay}},
};

// What the work answers for the null data object, called on an object of
// its own in the same state.
HRESULT WorkAnswer(RunEventWork work, const State& state) {
  CComPtr<CComObject<CVelmoraObj>> object = NewObject();
  for (const RunEvent step : state.path) (void)Fire(object, step);
  switch (work) {
    case RunEventWork::None: return S_OK;
    case RunEventWork::LaunchApplications: return object->LaunchApplications(nullptr);
    case RunEventWork::UpdateHookScope: return object->UpdateHookScope(nullptr);
    case RunEventWork::RegisterLauncher: return object->RegisterLauncher(nullptr);
    case RunEventWork::ClearBCApps: return object->ClearBCApps();
    case RunEventWork::AccumulateBCApps: return object->AccumulateBCApps(nullptr);
  }
  return E_UNEXPECTED;
}

TEST(RunEventTable, EveryRowMatchesTheObjectFromEveryState) {
  size_t count = 0;
  const RunEventRow* rows = RunEventRows(&count);
  for (const State& state : kStates) {
    for (size_t r = 0; r < count; ++r) {
      const RunEventRow& row = rows[r];
      SCOPED_TRACE(std::string(row.name) + " from " + state.name);
      CComPtr<CComObject<CVelmoraObj>> object = NewObject();
      for (const RunEvent step : state.path) (void)Fire(object, step);
      ASSERT_EQ(state.flags.bptRun, object->IsBPTRun());
      ASSERT_EQ(state.flags.bcActive, object->IsBCActive());

      const HRESULT hr = Fire(object, row.event);
      const std::optional<HRESULT> fixed = FixedAnswer(row.event, state.flags);
      if (fixed) {
        EXPECT_HR(*fixed, hr);
      } else {
        EXPECT_HR(WorkAnswer(row.work, state), hr);
      }
      const RunFlags after = FlagsAfter(row.event, state.flags);
      EXPECT_EQ(after.bptRun, object->IsBPTRun());
      EXPECT_EQ(after.bcActive, object->IsBCActive());
    }
  }
}

// An object that answers no interface and remembers which one it was asked
// for: the interface a host must ask for to deliver each event.
class AskedFor : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    asked = riid;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  IID asked = IID_NULL;
};

const IID& IidOfCarrier(RunEventInterface carrier) {
  switch (carrier) {
    case RunEventInterface::Startup: return IidOf<IStartupClient>();
    case RunEventInterface::Startup2: return IidOf<IStartupClient2>();
    case RunEventInterface::Startup3: return IidOf<IStartupClient3>();
    case RunEventInterface::Component: return IidOf<IBCStartupClnt>();
  }
  return IID_NULL;
}

TEST(RunEventTable, EachEventIsDeliveredThroughTheInterfaceOfItsRow) {
  size_t count = 0;
  const RunEventRow* rows = RunEventRows(&count);
  for (size_t r = 0; r < count; ++r) {
    SCOPED_TRACE(rows[r].name);
    AskedFor addin;
    EXPECT_HR(E_NOINTERFACE, DeliverRunEvent(&addin, rows[r].event, nullptr));
    EXPECT_TRUE(IsEqualIID(IidOfCarrier(rows[r].carrier), addin.asked));
  }
}

TEST(RunEventTable, NamesFindTheirEvents) {
  size_t count = 0;
  const RunEventRow* rows = RunEventRows(&count);
  for (size_t r = 0; r < count; ++r) {
    EXPECT_EQ(rows[r].event, RunEventNamed(rows[r].name)) << rows[r].name;
  }
  EXPECT_FALSE(RunEventNamed("startrecord"));
  EXPECT_FALSE(RunEventNamed(""));
  EXPECT_FALSE(RunEventNamed("StartRecord "));
}

}  // namespace
