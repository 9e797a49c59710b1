// The host program's examples as fault scenarios: each example's host is
// built as the program builds it, and its events are delivered as the
// program delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "host/host_text.h"
#include "tests/faults/fault_harness.h"
#include "tests/platform/support/target_session.h"
#include "tests/support/hresult.h"
#include "velmora-host/run_event.h"
#include "velmora-host/scenario.h"
#include "velmora-host/scenario_host.h"

using ATL::CComObject;
using ATL::CComPtr;

namespace velmora_faults {
namespace {

EventContext ContextOf(RunEvent event) {
  switch (event) {
    case RunEvent::UpdateDataObject:
      return EventContext::Update;
    case RunEvent::PostLoad:
      return EventContext::PostLoad;
    case RunEvent::StartRecord:
    case RunEvent::StartReplay:
      return EventContext::QuietLaunchPass;
    case RunEvent::StartIteration:
      return EventContext::ReportedLaunchPass;
    case RunEvent::StartBCReplay:
      return EventContext::BCReplay;
    default:
      return EventContext::FlagOnly;
  }
}

// An example's target lingers so that a person can watch it; played
// hundreds of times over, it would keep hundreds of processes alive. The
// harness lets each one end at once.
void EndLingering(ScenarioSettings& settings) {
  if (!settings.applications) return;
  static const std::regex linger("--linger [0-9]+");
  for (ScenarioAppRow& row : *settings.applications) row.application = std::regex_replace(row.application, linger, "");
}

class ExampleStage : public ScenarioStage {
 public:
  explicit ExampleStage(std::shared_ptr<const Scenario> scenario)
      : m_scenario(std::move(scenario)), m_host(*m_scenario, HostUtf8(velmora_test::TargetProgramFolder())) {}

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

  void Prepare(size_t step) {
    if (step > 0) AwaitLaunchedExits();
    m_data.Release();
    EXPECT_HR(S_OK, m_host.DataFor(m_scenario->events[step], m_data));
  }
  HRESULT Play(size_t step) {
    CComPtr<IUnknown> unknown;
    const HRESULT hr = m_addin.QueryInterface(unknown.Receive());
    if (FAILED(hr)) return hr;
    return DeliverRunEvent(unknown, m_scenario->events[step].event, m_data);
  }

 private:
  // An event with no settings of its own: the data object as the
  // scenario's last event left it.
  HRESULT Settle(RunEvent event) {
    ScenarioEvent settling;
    settling.event = event;
    m_data.Release();
    const HRESULT hr = m_host.DataFor(settling, m_data);
    if (FAILED(hr)) return hr;
    CComPtr<IUnknown> unknown;
    const HRESULT found = m_addin.QueryInterface(unknown.Receive());
    if (FAILED(found)) return found;
    return DeliverRunEvent(unknown, event, m_data);
  }

  std::shared_ptr<const Scenario> m_scenario;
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
    auto scenario = std::make_shared<Scenario>();
    std::string message;
    if (!LoadScenario(std::string(VELMORA_EXAMPLES_DIR) + "/" + file, scenario.get(), &message)) {
      // The host program's own tests name a broken example; here it is
      // only left out.
      continue;
    }
    EndLingering(scenario->settings);
    for (ScenarioEvent& event : scenario->events) EndLingering(event.settings);

    FaultScenario fault;
    fault.name = "example " + file;
    std::shared_ptr<const Scenario> shared = scenario;
    fault.stage = [shared]() -> std::unique_ptr<ScenarioStage> { return std::make_unique<ExampleStage>(shared); };
    for (size_t i = 0; i < scenario->events.size(); ++i) {
      fault.steps.push_back({RunEventName(scenario->events[i].event), ContextOf(scenario->events[i].event),
                             [i](ScenarioStage& stage) { return static_cast<ExampleStage&>(stage).Play(i); },
                             [i](ScenarioStage& stage) { static_cast<ExampleStage&>(stage).Prepare(i); }});
    }
    scenarios.push_back(std::move(fault));
  }
  return scenarios;
}

}  // namespace velmora_faults
