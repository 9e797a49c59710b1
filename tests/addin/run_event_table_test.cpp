// The run-event table against the add-in object it describes. The host
// program, the stress host and the fault campaigns predict the object from
// the table, so a row that drifts from the object's method would have them
// all expect the wrong thing together: here every event is played from every
// state the two flags can be in, on a fresh object over a host of its own,
// and compared with its row.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <atlcom.h>

#include <string>
#include <vector>

#include "addin/run_event_table.h"
#include "addin/velmora_obj.h"
#include "host/scenario_host.h"
#include "host/variants.h"
#include "tests/support/hresult.h"

using ATL::CComObject;
using ATL::CComPtr;
using ATL::IidOf;

namespace {

HRESULT Fire(const CComPtr<CComObject<CVelmoraObj>>& object, RunEvent event, IDataObj* data) {
  CComPtr<IUnknown> unknown;
  const HRESULT hr = object.QueryInterface(unknown.Receive());
  if (FAILED(hr)) return hr;
  return DeliverRunEvent(unknown, event, data);
}

// The four states, each reached the way a host reaches it, and each with
// the applications of a replayed business component gathered (so that
// clearing them shows): gathered inside a process run, kept through the
// component's recording that ends the run.
struct State {
  const char* name;
  RunFlags flags;
  std::vector<RunEvent> path;
};

const State kStates[] = {
    {"idle",
     {0, 0},
     {RunEvent::StartBPTRun, RunEvent::StartBCReplay, RunEvent::StopBCReplay, RunEvent::StartBCRecord,
      RunEvent::StopBCRecord}},
    {"process run", {1, 0}, {RunEvent::StartBPTRun, RunEvent::StartBCReplay, RunEvent::StopBCReplay}},
    {"component",
     {0, 1},
     {RunEvent::StartBPTRun, RunEvent::StartBCReplay, RunEvent::StopBCReplay, RunEvent::StartBCRecord}},
    {"component inside a process run", {1, 1}, {RunEvent::StartBPTRun, RunEvent::StartBCReplay}},
};

// A host whose data object gives every work something to read: the run
// options of a scope update and one listed application, not marked for
// launching (its file is also what a component's replay gathers). The
// classes the add-in would create are not registered: registering the
// launcher stops at its creation, the same way each time.
velmora_scenario::Scenario TableScenario() {
  velmora_scenario::Scenario scenario;
  scenario.items = {{OLESTR("RUN_OPT"), velmora_scenario::I4Value(2)},
                    {OLESTR("OV_DSC_OPT"), velmora_scenario::I4Value(1)}};
  velmora_scenario::AppRow row;
  row.app = OLESTR("C:\\apps\\tool.exe");
  row.file = OLESTR("C:\\apps\\tool.exe");
  scenario.rows = {row};
  return scenario;
}

// What one delivery did: its answer, every call the host's objects got
// (the data object's reads, the rack's lookups, the tree's writes), and the
// component applications held afterwards.
struct Observed {
  HRESULT hr = S_OK;
  std::vector<std::string> calls;
  ULONG componentRows = 0;
};

// A fresh object over a fresh host, brought into the state; its calls so
// far are forgotten.
class StatedObject {
 public:
  explicit StatedObject(const State& state) : host_(TableScenario()) {
    CComObject<CVelmoraObj>* object = nullptr;
    EXPECT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
    object_ = object;
    EXPECT_HR(S_OK, object_->SetRack(host_.Rack()));
    for (const RunEvent step : state.path) (void)Fire(object_, step, &host_.Data());
    EXPECT_EQ(state.flags.bptRun, object_->IsBPTRun());
    EXPECT_EQ(state.flags.bcActive, object_->IsBCActive());
    EXPECT_NE(0u, ComponentRows()) << "no component applications gathered on the way";
    host_.Log()->Clear();
  }
  ~StatedObject() { object_.Release(); }

  CComObject<CVelmoraObj>& Object() { return *object_; }

  Observed Deliver(RunEvent event) { return Observe(Fire(object_, event, &host_.Data())); }

  // The work itself, called as the object's method, with the same data object.
  Observed Work(RunEventWork work) {
    IDataObj* data = &host_.Data();
    switch (work) {
      case RunEventWork::None: return Observe(S_OK);
      case RunEventWork::LaunchApplications: return Observe(object_->LaunchApplications(data));
      case RunEventWork::UpdateHookScope: return Observe(object_->UpdateHookScope(data));
      case RunEventWork::RegisterLauncher: return Observe(object_->RegisterLauncher(data));
      case RunEventWork::ClearBCApps: return Observe(object_->ClearBCApps());
      case RunEventWork::AccumulateBCApps: return Observe(object_->AccumulateBCApps(data));
    }
    return Observe(E_UNEXPECTED);
  }

 private:
  ULONG ComponentRows() const { return object_->BCApps().IsValid() ? object_->BCApps().GetRowCount() : 0; }
  Observed Observe(HRESULT hr) { return Observed{hr, host_.Log()->QualifiedTexts(), ComponentRows()}; }

  CScenarioHost host_;
  CComPtr<CComObject<CVelmoraObj>> object_;
};

const RunEventWork kWorks[] = {RunEventWork::None,        RunEventWork::LaunchApplications,
                               RunEventWork::UpdateHookScope, RunEventWork::RegisterLauncher,
                               RunEventWork::ClearBCApps, RunEventWork::AccumulateBCApps};

std::string Shown(const Observed& observed) {
  std::string text = std::to_string(observed.componentRows) + " component rows; calls:";
  for (const std::string& call : observed.calls) text += "\n  " + call;
  return text;
}

// The works leave traces that tell each from the others in every state;
// without that the comparison below could not see a row's wrong work.
TEST(RunEventTable, EachWorkLeavesItsOwnTraceFromEveryState) {
  for (const State& state : kStates) {
    std::vector<Observed> traces;
    for (const RunEventWork work : kWorks) traces.push_back(StatedObject(state).Work(work));
    for (size_t a = 0; a < traces.size(); ++a) {
      for (size_t b = a + 1; b < traces.size(); ++b) {
        EXPECT_FALSE(traces[a].calls == traces[b].calls && traces[a].componentRows == traces[b].componentRows)
            << "works " << a << " and " << b << " look alike from " << state.name << ": " << Shown(traces[a]);
      }
    }
  }
}

// Each event, from each state, does the work its row names (or none, when
// its row's condition is not met) and nothing else, and answers as its row
// says; the flags end as the row says.
TEST(RunEventTable, EveryRowMatchesTheObjectFromEveryState) {
  size_t count = 0;
  const RunEventRow* rows = RunEventRows(&count);
  for (const State& state : kStates) {
    for (size_t r = 0; r < count; ++r) {
      const RunEventRow& row = rows[r];
      SCOPED_TRACE(std::string(row.name) + " from " + state.name);
      StatedObject delivered(state);
      const Observed did = delivered.Deliver(row.event);
      const Observed expected =
          StatedObject(state).Work(RunsWork(row.event, state.flags) ? row.work : RunEventWork::None);
      EXPECT_EQ(expected.calls, did.calls) << "the host's calls";
      EXPECT_EQ(expected.componentRows, did.componentRows);

      const std::optional<HRESULT> fixed = FixedAnswer(row.event, state.flags);
      EXPECT_HR(fixed ? *fixed : expected.hr, did.hr);
      const RunFlags after = FlagsAfter(row.event, state.flags);
      EXPECT_EQ(after.bptRun, delivered.Object().IsBPTRun());
      EXPECT_EQ(after.bcActive, delivered.Object().IsBCActive());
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
