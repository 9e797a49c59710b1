// The JSON report is for other programs: its shape and values are pinned
// here on a scenario whose every write is known (mode "all" writes only the
// switches); each event's time, which differs from run to run, is checked
// for its type and taken out before the comparison. The text report is for people; only what a reader relies on
// is checked: the order of debug lines among the writes, the verdict.
#include <gtest/gtest.h>

#include "velmora-host/program.h"
#include "tests/velmora-host/host_run.h"

namespace velmora_test {
namespace {

using nlohmann::json;

// Mode "all" after a business-process start, and an expect section with
// one difference of each kind.
const char kSwitchesScenario[] = R"({
  "description": "switches only",
  "host": {"tree": {
    "SupportAutomation": 1,
    "Hooks": {"all": {"bbHook": 1, "GetMessageHook": 0, "WndProcHook": 0}, "old.exe": {"bbHook": 1}},
    "HooksMgr": {"DllInjector": {"ALWAYS": {"DEFAULT": {"Enabled": 0}}}}
  }},
  "settings": {"RUN_OPT": 1},
  "events": ["StartBPTRun", "UpdateDataObject", "StopRecord"],
  "expect": {
    "tree": {
      "Hooks/all": {"GetMessageHook": 1, "WndProcHook": 0},
      "Hooks/old.exe": {"bbHook": null},
      "Hooks/new.exe": {"bbHook": 1},
      "HooksMgr/DllInjector/ALWAYS/DEFAULT": {"Enabled": true}
    },
    "launched": ["notepad.exe"],
    "launchers": []
  }
})";

json Event(const char* name, const char* hr, const char* hrName, json changes) {
  return {{"event", name}, {"hr", hr}, {"hr_name", hrName}, {"changes", changes}, {"launched", json::array()}};
}

json Set(const char* node, const char* name, json value, LONG flag) {
  return {{"op", "set value"}, {"node", node}, {"name", name}, {"value", value}, {"flag", flag}, {"level", 3}};
}

TEST(JsonReport, HasThePinnedShape) {
  const ScenarioFile file(kSwitchesScenario);
  const HostRun run = RunHost({"--json", file.Path()});
  EXPECT_EQ(kExitExpectationFailed, run.exitCode) << run.err;
  json report = json::parse(run.out);
  EXPECT_EQ(file.Path(), report["scenario"]);
  EXPECT_TRUE(report["addin"].is_string());
  report.erase("scenario");
  report.erase("addin");
  for (json& event : report["events"]) {
    ASSERT_TRUE(event["time_ms"].is_number()) << event.dump();
    EXPECT_GE(event["time_ms"].get<double>(), 0.0) << event.dump();
    event.erase("time_ms");
  }

  const json expected = {
      {"description", "switches only"},
      {"events",
       {Event("SetRack", "0x00000000", "S_OK", json::array()), Event("StartBPTRun", "0x00000000", "S_OK", json::array()),
        Event("UpdateDataObject", "0x00000000", "S_OK",
              {Set("TestOptions/Hooks/all", "GetMessageHook", 1, 1), Set("TestOptions/Hooks/all", "WndProcHook", 1, 1),
               Set("TestOptions/HooksMgr/DllInjector/ALWAYS/DEFAULT", "Enabled", 1, 1),
               Set("TestOptions/Hooks/all", "bbHook", 1, 0)}),
        Event("StopRecord", "0x80004001", "E_NOTIMPL", json::array())}},
      {"tree",
       {{"SupportAutomation", 1},
        {"Hooks", {{"all", {{"bbHook", 1}, {"GetMessageHook", 1}, {"WndProcHook", 1}}}, {"old.exe", {{"bbHook", 1}}}}},
        {"HooksMgr", {{"DllInjector", {{"ALWAYS", {{"DEFAULT", {{"Enabled", 1}}}}}}}}}}},
      {"launched", json::array()},
      {"launchers", json::array()},
      {"expect",
       {{"met", false},
        {"differences",
         {"TestOptions/Hooks/all: WndProcHook: expected 0, found 1",
          "TestOptions/Hooks/old.exe: bbHook: expected absent, found 1",
          "TestOptions/Hooks/new.exe: bbHook: expected 1, found no such node",
          "TestOptions/HooksMgr/DllInjector/ALWAYS/DEFAULT: Enabled: expected true, found 1",
          "launched: expected [notepad.exe], found []"}}}},
  };
  EXPECT_EQ(expected.dump(2), report.dump(2));
}

TEST(JsonReport, ExpectIsNullWithoutAnExpectSection) {
  const ScenarioFile file(R"({"settings": {"RUN_OPT": 1}, "events": ["UpdateDataObject"]})");
  const HostRun run = RunHost({"--json", file.Path()});
  EXPECT_EQ(kExitPlayed, run.exitCode) << run.err;
  EXPECT_TRUE(json::parse(run.out)["expect"].is_null());
}

// A listed file that the locator maps: the add-in writes a debug line as
// it builds the entry, before the entry's writes.
const char kTracedScenario[] = R"({
  "host": {"locator": {"bin\\tool.exe": "C:\\tools\\tool.exe"}},
  "settings": {"RUN_OPT": 2, "OV_DSC_OPT": 0, "SPECAPP_DSC_OPT": 1,
               "applications": [{"file": "bin\\tool.exe"}]},
  "events": ["UpdateDataObject"]
})";

TEST(TraceReport, JsonCarriesTheDebugLinesOfEachEvent) {
  const ScenarioFile file(kTracedScenario);
  const HostRun run = RunHost({"--json", "--trace", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const json report = json::parse(run.out);
  ASSERT_EQ(2u, report["events"].size());
  EXPECT_EQ(json::array(), report["events"][0]["trace"]);
  const json trace = report["events"][1]["trace"];
  EXPECT_NE(trace.end(), std::find(trace.begin(), trace.end(), "KexDbg: Located AUT file name: C:\\tools\\tool.exe"))
      << trace.dump(2);
}

TEST(TraceReport, TextShowsEachDebugLineBeforeTheWritesItLedTo) {
  const ScenarioFile file(kTracedScenario);
  const HostRun run = RunHost({"--trace", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const size_t debug = run.out.find("  debug  KexDbg: Located AUT file name: C:\\tools\\tool.exe\n");
  const size_t entry = run.out.find("  add node TestOptions/Hooks/tool.exe\n");
  ASSERT_NE(std::string::npos, debug) << run.out;
  ASSERT_NE(std::string::npos, entry) << run.out;
  EXPECT_LT(debug, entry) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("debug", entry)) << "a later line claims the debug output";
}

TEST(TraceReport, WithoutTraceNoDebugLines) {
  const ScenarioFile file(kTracedScenario);
  const HostRun run = RunHost({"--json", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  EXPECT_FALSE(json::parse(run.out)["events"][1].contains("trace"));
}

TEST(TextReport, SaysWhetherTheExpectationsHeld) {
  const ScenarioFile file(kSwitchesScenario);
  const HostRun run = RunHost({file.Path()});
  EXPECT_EQ(kExitExpectationFailed, run.exitCode);
  EXPECT_NE(std::string::npos, run.out.find("expect: NOT met, 5 difference(s):\n")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\n  launched: expected [notepad.exe], found []\n")) << run.out;
}

}  // namespace
}  // namespace velmora_test
