// The host program's examples as fault scenarios: each example's host is
// built as the program builds it, and its events are delivered as the
// program delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>

#include "host/host_text.h"
#include "tests/faults/fault_harness.h"
#include "tests/platform/support/target_session.h"
#include "tests/support/hresult.h"
#include "addin/run_event_table.h"
#include "host/scenario_host.h"
#include "velmora-host/scenario.h"

using ATL::CComBSTR;
using ATL::CComObject;
using ATL::CComPtr;
using ATL::CComVariant;

namespace velmora_faults {
namespace {

// The work an event hands on, as the run-event table states it.
EventContext ContextOf(RunEvent event) {
  const RunEventRow& row = RowOf(event);
  switch (row.work) {
    case RunEventWork::UpdateHookScope:
      return EventContext::Update;
    case RunEventWork::RegisterLauncher:
      return EventContext::PostLoad;
    case RunEventWork::LaunchApplications:
      return row.answer == RunEventAnswer::Ok ? EventContext::QuietLaunchPass : EventContext::ReportedLaunchPass;
    case RunEventWork::AccumulateBCApps:
      return EventContext::BCReplay;
    case RunEventWork::None:
    case RunEventWork::ClearBCApps:
      return EventContext::FlagOnly;
  }
  return EventContext::FlagOnly;
}

// An example's target lingers so that a person can watch it; played
// hundreds of times over, it would keep hundreds of processes alive. The
// harness lets each one end at once.
void EndLingering(std::vector<velmora_scenario::AppRow>& rows) {
  static const std::regex linger("--linger [0-9]+");
  for (velmora_scenario::AppRow& row : rows) row.app = Utf16(std::regex_replace(HostUtf8(row.app), linger, ""));
}

// The places of the scenario's events among its steps.
std::vector<size_t> EventSteps(const velmora_scenario::Scenario& scenario) {
  std::vector<size_t> events;
  for (size_t i = 0; i < scenario.steps.size(); ++i) {
    if (scenario.steps[i].kind == velmora_scenario::StepKind::Event) events.push_back(i);
  }
  return events;
}

class ExampleStage : public ScenarioStage {
 public:
  explicit ExampleStage(std::shared_ptr<const velmora_scenario::Scenario> scenario)
      : m_scenario(std::move(scenario)),
        m_events(EventSteps(*m_scenario)),
        m_host(*m_scenario, HostUtf8(velmora_test::TargetProgramFolder())) {}

  void Start() override {
    std::string error;
    ASSERT_TRUE(m_host.Start(&error)) << error;
    CComObject<CVelmoraObj>* object = nullptr;
    ASSERT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
    m_addin = object;
    ASSERT_HR(S_OK, m_addin->SetRack(m_host.Rack()));
    m_host.Log()->Clear();
  }
  void Stop() override {
    m_data.Release();
    m_addin.Release();
  }
  CHostCallLog& CallLog() const override { return *m_host.Log(); }
  const CVelmoraObj& AddIn() const override { return *m_addin; }
  CComPtr<CHostOptionsNode> HooksNode() const override { return m_host.Tree().Find(OLESTR("Hooks")); }
  CComPtr<CHostOptionsNode> AlwaysNode() const override {
    return m_host.Tree().Find(OLESTR("HooksMgr/DllInjector/ALWAYS"));
  }

  CComPtr<CHostOptionsNode> TreeRoot() const override { return &m_host.Tree(); }
  HRESULT SettlingUpdate() override { return Settle(RunEvent::UpdateDataObject); }
  HRESULT SettlingLaunchPass() override { return Settle(RunEvent::StartIteration); }
  HRESULT SettlingOutOfScopeUpdate() override { return Settle(RunEvent::UpdateDataObject, kNoScope); }
  HRESULT DeliverDuringEvent(RunEvent event) override {
    CComPtr<IUnknown> unknown;
    const HRESULT hr = m_addin.QueryInterface(unknown.Receive());
    if (FAILED(hr)) return hr;
    return DeliverRunEvent(unknown, event, m_data);
  }

  // The event's settings (the host's changes since the event before it),
  // then its data object.
  void Prepare(size_t event) {
    if (event > 0) AwaitLaunchedExits();
    for (size_t i = event > 0 ? m_events[event - 1] + 1 : 0; i < m_events[event]; ++i) {
      EXPECT_HR(S_OK, m_host.Apply(m_scenario->steps[i]));
    }
    m_data.Release();
    EXPECT_HR(S_OK, m_host.DataFor(m_scenario->steps[m_events[event]], m_data));
  }
  HRESULT Play(size_t event) {
    CComPtr<IUnknown> unknown;
    const HRESULT hr = m_addin.QueryInterface(unknown.Receive());
    if (FAILED(hr)) return hr;
    return DeliverRunEvent(unknown, *RunEventNamed(m_scenario->steps[m_events[event]].event), m_data);
  }

 private:
  // "RUN_OPT" as no scope mode, for the update that takes every process
  // out of the scope.
  static constexpr LONG kNoScope = 0;

  // An event with no settings of its own: the data object as the
  // scenario's last event left it, with "RUN_OPT" replaced when runOpt is
  // given.
  HRESULT Settle(RunEvent event, std::optional<LONG> runOpt = std::nullopt) {
    velmora_scenario::Step settling;
    settling.event = RunEventName(event);
    m_data.Release();
    HRESULT hr = m_host.DataFor(settling, m_data);
    if (FAILED(hr)) return hr;
    if (runOpt) {
      CComVariant mode(static_cast<int>(*runOpt));
      hr = m_data->SetItemByName(CComBSTR(OLESTR("RUN_OPT")), mode.AsInput(), 0);
      if (FAILED(hr)) return hr;
    }
    CComPtr<IUnknown> unknown;
    const HRESULT found = m_addin.QueryInterface(unknown.Receive());
    if (FAILED(found)) return found;
    return DeliverRunEvent(unknown, event, m_data);
  }

  std::shared_ptr<const velmora_scenario::Scenario> m_scenario;
  std::vector<size_t> m_events;
  CScenarioHost m_host;
  CComPtr<CComObject<CVelmoraObj>> m_addin;
  CComPtr<IDataObj> m_data;
};

}  // namespace

std::vector<FaultScenario> ExampleScenarios() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(VELMORA_EXAMPLES_DIR, error)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());

  std::vector<FaultScenario> scenarios;
  for (const std::string& file : files) {
    ScenarioDocument document;
    std::string message;
    if (!LoadScenario(std::string(VELMORA_EXAMPLES_DIR) + "/" + file, &document, &message)) {
      // The host program's own tests name a broken example; here it is
      // only left out.
      continue;
    }
    auto scenario = std::make_shared<velmora_scenario::Scenario>(std::move(document.scenario));
    EndLingering(scenario->rows);
    for (velmora_scenario::Step& step : scenario->steps) EndLingering(step.rows);

    FaultScenario fault;
    fault.name = "example " + file;
    std::shared_ptr<const velmora_scenario::Scenario> shared = scenario;
    fault.stage = [shared]() -> std::unique_ptr<ScenarioStage> { return std::make_unique<ExampleStage>(shared); };
    const std::vector<size_t> events = EventSteps(*scenario);
    for (size_t i = 0; i < events.size(); ++i) {
      const RunEvent event = *RunEventNamed(scenario->steps[events[i]].event);
      fault.steps.push_back({RunEventName(event), ContextOf(event),
                             [i](ScenarioStage& stage) { return static_cast<ExampleStage&>(stage).Play(i); },
                             [i](ScenarioStage& stage) { static_cast<ExampleStage&>(stage).Prepare(i); }});
    }
    scenarios.push_back(std::move(fault));
  }
  return scenarios;
}

}  // namespace velmora_faults
