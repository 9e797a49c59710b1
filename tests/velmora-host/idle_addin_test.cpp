// The do-nothing add-in (idle_addin/idle_addin.h), played as the add-in is:
// from its DLL by class identifier, and registered, by ProgID. Every event
// answers S_OK and nothing on the host's side changes; the Windows builds
// only, where the host program loads add-ins.
#include <gtest/gtest.h>

#include <objbase.h>
#include <winreg.h>

#include <atlbase.h>
#include <scoped_library.h>

#include "addin/run_event_table.h"
#include "host/host_text.h"
#include "tests/support/hresult.h"
#include "tests/velmora-host/host_run.h"
#include "velmora-host/program.h"
#include "velmora-host/report.h"
#include "velmora-host/scenario.h"
#include "host/scenario_host.h"

namespace velmora_test {
namespace {

using nlohmann::json;

const char kIdleClsid[] = "{948CDB3A-BBF7-4F70-9243-84A01EB5A176}";
const OLECHAR kIdleProgId[] = OLESTR("VelmoraTest.IdleAddin");

// Every event the host has, from the run-event table, in every way it
// carries them (a component's replay with its own data object), and a list
// whose update would write entries for the add-in.
std::string EveryEvent() {
  json scenario = json::parse(R"({
    "settings": {"RUN_OPT": 2, "OV_DSC_OPT": 0, "applications": [{"application": "C:\\apps\\tool.exe", "launch": true}]},
    "events": [],
    "expect": {"launched": [], "launchers": []}
  })");
  size_t count = 0;
  const RunEventRow* rows = RunEventRows(&count);
  for (size_t r = 0; r < count; ++r) {
    if (rows[r].work == RunEventWork::AccumulateBCApps) {
      scenario["events"].push_back({{"event", rows[r].name}, {"components", {{{"file", "a.exe"}}}}});
    } else {
      scenario["events"].push_back(rows[r].name);
    }
  }
  return scenario.dump();
}

// The report's events: SetRack, then every event once.
constexpr size_t kEveryEventReported = kRunEventCount + 1;

// The option tree as the host ships it, which these scenarios leave as is.
json ShippedTree() {
  const velmora_scenario::Scenario shipped;
  CScenarioHost host(shipped);
  return json::parse(TreeJson(host.Tree()).dump());
}

// The report shows every event S_OK with no change and no launch, and
// the tree as the scenario built it.
void ExpectNothingDone(const json& report, size_t events) {
  ASSERT_EQ(events, report["events"].size());
  for (const json& event : report["events"]) {
    EXPECT_EQ("S_OK", event["hr_name"]) << event.dump();
    EXPECT_EQ(json::array(), event["changes"]) << event.dump();
    EXPECT_EQ(json::array(), event["launched"]) << event.dump();
  }
  EXPECT_EQ(ShippedTree(), json::parse(report["tree"].dump()));
  EXPECT_TRUE(report["expect"]["met"].get<bool>()) << report["expect"].dump(2);
}

// Everything a registration of the class writes. Each may be missing.
void RemoveIdleRegistration() {
  (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, kIdleProgId);
  (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, (OLESTR("CLSID\\") + Utf16(kIdleClsid)).c_str());
}

// The class's registration lives in the prefix, which outlasts the run: a
// run that failed between registering and unregistering left it there.
// Each test starts and ends without one.
class IdleAddin : public testing::Test {
 protected:
  void SetUp() override {
    RemoveIdleRegistration();
    CLSID found = {};
    ASSERT_FALSE(SUCCEEDED(CLSIDFromProgID(kIdleProgId, &found)))
        << "VelmoraTest.IdleAddin still resolves once its keys are removed";
  }
  void TearDown() override { RemoveIdleRegistration(); }
};

TEST_F(IdleAddin, AnswersEveryEventFromItsDllAndDoesNothing) {
  const ScenarioFile file(EveryEvent());
  const HostRun run =
      RunHostAsGiven({"--json", "--dll", TestProgramFolder() + "\\idle_addin.dll", "--class", kIdleClsid, file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  ExpectNothingDone(json::parse(run.out), kEveryEventReported);
}

TEST_F(IdleAddin, IsRegisteredAndCreatedByItsProgId) {
  CLSID found = {};
  const WideString path = Utf16(TestProgramFolder() + "\\idle_addin.dll");
  CScopedLibrary dll(LoadLibraryW(path.c_str()));
  ASSERT_TRUE(dll.IsValid());
  using Entry = HRESULT(STDAPICALLTYPE*)();
  const auto registerServer = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(dll.Get(), "DllRegisterServer")));
  const auto unregisterServer =
      reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(dll.Get(), "DllUnregisterServer")));
  ASSERT_TRUE(registerServer && unregisterServer);
  ASSERT_HR(S_OK, registerServer());
  ASSERT_HR(S_OK, CLSIDFromProgID(kIdleProgId, &found));
  CLSID idle = {};
  ASSERT_HR(S_OK, CLSIDFromString(Utf16(kIdleClsid).c_str(), &idle));
  EXPECT_TRUE(IsEqualGUID(idle, found));

  const ScenarioFile file(EveryEvent());
  const HostRun run = RunHostAsGiven({"--json", "--repeat", "2", "--class", "VelmoraTest.IdleAddin", file.Path()});
  EXPECT_HR(S_OK, unregisterServer());
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const json report = json::parse(run.out);
  EXPECT_EQ("VelmoraTest.IdleAddin (registered)", report["addin"]);
  ExpectNothingDone(report, 1 + 2 * kRunEventCount);
  EXPECT_FALSE(SUCCEEDED(CLSIDFromProgID(kIdleProgId, &found))) << "the registration was left behind";
}

}  // namespace
}  // namespace velmora_test
