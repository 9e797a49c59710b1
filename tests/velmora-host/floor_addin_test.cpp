// The floor add-in (floor_addin/floor_addin.h) on the scenarios the Wine
// benchmark plays (scripts/bench_wine_scenarios.py, here with a few rows):
// the add-in is played and recorded, the floor plays the recording and is
// recorded in turn, and the two recordings are the same text: the same
// host calls with the same arguments and answers, the same system calls,
// the same events' results. No time is looked at. The Windows builds only,
// where the add-in is a DLL whose imports can be recorded.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

#include "host/host_text.h"
#include "host/scenario_host.h"
#include "tests/support/temp_dir.h"
#include "tests/velmora-host/host_run.h"
#include "velmora-host/program.h"

namespace velmora_test {
namespace {

using nlohmann::json;

const char kFloorClsid[] = "{24C2E89B-5CD3-40D1-99F6-977218802988}";
const int kRounds = 3;

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// VELMORA_FLOOR_LIST for as long as this lives.
class FloorListVariable {
 public:
  explicit FloorListVariable(const std::string& path) {
    (void)SetEnvironmentVariableW(OLESTR("VELMORA_FLOOR_LIST"), Utf16(path).c_str());  // checked by the play
  }
  ~FloorListVariable() { (void)SetEnvironmentVariableW(OLESTR("VELMORA_FLOOR_LIST"), nullptr); }
  FloorListVariable(const FloorListVariable&) = delete;
  FloorListVariable& operator=(const FloorListVariable&) = delete;
};

// The events' names and results, and what each changed: what two plays of
// the same calls have in common (the processes they started differ by id).
json Played(const json& report) {
  json played = json::array();
  for (const json& event : report["events"]) {
    json launched = json::array();
    for (const json& process : event["launched"]) launched.push_back(process["image"]);
    played.push_back({event["event"], event["hr_name"], event["changes"], launched});
  }
  return played;
}

struct FloorCase {
  const char* name;
  // The scenario, given a folder of existing program files.
  std::string (*scenario)(const TempDir& files);
  // System calls its recording must hold: a recorder that lost one would
  // record the floor without it too, and the two would still agree.
  std::vector<const char*> systemCalls;
};

void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }

json Mode2(json applications) {
  return {{"RUN_OPT", 2}, {"OV_DSC_OPT", 0}, {"EXPL_DSC_OPT", 0}, {"SPECAPP_DSC_OPT", 1},
          {"applications", std::move(applications)}};
}

// Program files that exist (the shell finds them) and one that does not
// (the shell's association lookup follows).
std::vector<std::string> ProgramFiles(const TempDir& files) {
  std::vector<std::string> paths;
  for (const WCHAR* name : {OLESTR("prog0.exe"), OLESTR("prog1.exe")}) paths.push_back(HostUtf8(files.MakeFile(name)));
  paths.push_back(HostUtf8(files.PathOf(OLESTR("absent.exe"))));
  return paths;
}

const FloorCase kCases[] = {
    {"UpdateOfCommandRows",
     [](const TempDir&) {
       json rows = json::array();
       for (int i = 0; i < 3; ++i) rows.push_back({{"application", "tool" + std::to_string(i) + ".exe -x"}, {"children", true}});
       return json({{"settings", Mode2(rows)}, {"events", {"UpdateDataObject"}}}).dump();
     },
     {"CoCreateInstance", "GetModuleFileNameW", "FindExecutableW", "GetLongPathNameW", "OutputDebugStringW"}},
    {"UpdateOfFileRows",
     [](const TempDir& files) {
       json rows = json::array();
       for (const std::string& path : ProgramFiles(files)) rows.push_back({{"file", path}, {"children", true}});
       return json({{"settings", Mode2(rows)}, {"events", {"UpdateDataObject"}}}).dump();
     },
     {"FindExecutableW", "AssocQueryStringW", "GetLongPathNameW", "OutputDebugStringW"}},
    {"LaunchPassOverRunningProcesses",
     [](const TempDir& files) {
       json rows = json::array();
       for (const WCHAR* folder : {OLESTR("f0"), OLESTR("f1")}) {
         rows.push_back({{"application", "\"${HOST_DIR}\\velmora_target_program.exe\" --linger 60"},
                         {"folder", HostUtf8(files.MakeFolder(folder))},
                         {"launch", true}});
       }
       return json({{"settings", Mode2(rows)}, {"events", {"StartIteration"}}}).dump();
     },
     {"PathIsDirectoryW", "CreateProcessW", "CloseHandle", "GetExitCodeProcess"}},
    {"BusinessProcessRun",
     [](const TempDir& files) {
       json components = json::array();
       bool children = false;
       for (const std::string& path : ProgramFiles(files)) {
         components.push_back({{"file", path}, {"children", children}});
         children = !children;
       }
       return json({{"settings", Mode2(json::array())},
                    {"events",
                     {"StartBPTRun", {{"event", "StartBCReplay"}, {"components", components}}, "UpdateDataObject",
                      "StopBCReplay", "EndBPTRun"}}})
           .dump();
     },
     {"FindExecutableW", "AssocQueryStringW", "GetLongPathNameW"}},
};

class FloorAddin : public testing::TestWithParam<FloorCase> {};

TEST_P(FloorAddin, MakesTheCallsTheAddInMade) {
  const TempDir files;
  ASSERT_TRUE(files.IsValid());
  const ScenarioFile scenario(GetParam().scenario(files));
  const TempDir lists;
  const std::string addinList = HostUtf8(lists.PathOf(OLESTR("addin.floor")));
  const std::string floorList = HostUtf8(lists.PathOf(OLESTR("floor.floor")));
  const std::string rounds = std::to_string(kRounds);

  const HostRun addin = RunHostAsGiven({"--json", "--end-launched", "--repeat", rounds, "--record-floor", addinList,
                                        "--dll", TestProgramFolder() + "\\velmora.dll", scenario.Path()});
  ASSERT_EQ(kExitPlayed, addin.exitCode) << addin.err;
  const std::string recorded = ReadText(addinList);
  ASSERT_NE(std::string::npos, recorded.find("\nhost\t")) << recorded;
  for (const char* call : GetParam().systemCalls) {
    EXPECT_NE(std::string::npos, recorded.find("\nsys\t" + std::string(call) + "\t")) << call << "\n" << recorded;
  }

  const FloorListVariable variable(addinList);
  const HostRun floor =
      RunHostAsGiven({"--json", "--end-launched", "--repeat", rounds, "--record-floor", floorList, "--dll",
                      TestProgramFolder() + "\\floor_addin.dll", "--class", kFloorClsid, scenario.Path()});
  ASSERT_EQ(kExitPlayed, floor.exitCode) << floor.err;
  EXPECT_EQ(recorded, ReadText(floorList));
  const json addinReport = json::parse(addin.out);
  const json floorReport = json::parse(floor.out);
  EXPECT_EQ(Played(addinReport), Played(floorReport));
  EXPECT_EQ(addinReport["tree"], floorReport["tree"]);
}

INSTANTIATE_TEST_SUITE_P(BenchmarkScenarios, FloorAddin, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FloorCase>& info) { return std::string(info.param.name); });

// A list of another play: an event it holds no calls for next is answered
// E_UNEXPECTED, with nothing called, and the list waits for its own event.
TEST(FloorAddinList, OfAnotherPlayAnswersWhatItHoldsNoCallsFor) {
  const TempDir lists;
  const std::string list = HostUtf8(lists.PathOf(OLESTR("update.floor")));
  const ScenarioFile update(json({{"settings", Mode2(json::array())}, {"events", {"UpdateDataObject"}}}).dump());
  ASSERT_EQ(kExitPlayed, RunHostAsGiven({"--record-floor", list, "--dll", TestProgramFolder() + "\\velmora.dll",
                                         update.Path()})
                             .exitCode);
  const ScenarioFile launch(json({{"settings", Mode2(json::array())}, {"events", {"StartIteration", "UpdateDataObject"}}}).dump(),
                            "launch.json");
  const FloorListVariable variable(list);
  const HostRun run = RunHostAsGiven({"--json", "--repeat", "2", "--dll", TestProgramFolder() + "\\floor_addin.dll",
                                      "--class", kFloorClsid, launch.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const json report = json::parse(run.out);
  std::vector<std::string> answers;
  for (const json& event : report["events"]) answers.push_back(event["event"].get<std::string>() + " " + event["hr_name"].get<std::string>());
  EXPECT_EQ((std::vector<std::string>{"SetRack S_OK", "StartIteration E_UNEXPECTED", "UpdateDataObject S_OK",
                                      "StartIteration E_UNEXPECTED", "UpdateDataObject E_UNEXPECTED"}),
            answers);
  EXPECT_EQ(json::array(), report["events"][1]["changes"]);
  EXPECT_NE(json::array(), report["events"][2]["changes"]);
  EXPECT_EQ(json::array(), report["events"][4]["changes"]);
}

// A list that is no list, and a play the floor could not make again: the
// floor is not created, and the recording is refused with the call.
TEST(FloorAddinList, UnreadableListOrUnreplayableCallIsRefused) {
  const TempDir lists;
  const std::string list = HostUtf8(lists.MakeFile(OLESTR("empty.floor")));
  const ScenarioFile update(json({{"settings", Mode2(json::array())}, {"events", {"UpdateDataObject"}}}).dump());
  {
    const FloorListVariable variable(list);
    const HostRun run = RunHostAsGiven(
        {"--dll", TestProgramFolder() + "\\floor_addin.dll", "--class", kFloorClsid, update.Path()});
    EXPECT_EQ(kExitCannotLoad, run.exitCode) << run.out;
  }
  // The launcher's registration asks the test settings for the launchers,
  // an object the floor does not replay calls on.
  const ScenarioFile postLoad(json({{"settings", Mode2(json::array())}, {"events", {"PostLoad"}}}).dump(),
                              "postload.json");
  const HostRun run = RunHostAsGiven({"--record-floor", HostUtf8(lists.PathOf(OLESTR("postload.floor"))), "--dll",
                                      TestProgramFolder() + "\\velmora.dll", postLoad.Path()});
  EXPECT_EQ(kExitCannotLoad, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("the floor does not replay RackTestSettingsAutoObj")) << run.err;
}

}  // namespace
}  // namespace velmora_test
