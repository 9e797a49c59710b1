// Scenarios and command lines the program refuses: one message that names
// the place, exit code 2, and nothing played (no report at all).
#include <gtest/gtest.h>

#include "velmora-host/program.h"
#include "tests/velmora-host/host_run.h"

namespace velmora_test {
namespace {

// One refused scenario: the name becomes the test's name, the text is written to a scenario file,
// and the message must follow the file's path at the very start of stderr.
struct BadScenario {
  // Returned as the test name by the generator below, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  const char* text;
  // Expected in the message after "<file>" (the file's path comes first).
  const char* message;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const BadScenario& c, std::ostream* os) { *os << c.name; }

const BadScenario kBadScenarios[] = {
    {"SyntaxError", "{\n  \"events\": [\"StartRecord\",]\n}\n", ":2:28: not valid JSON: syntax error while parsing value - unexpected ']'"},
    {"Truncated", "{\"events\": [", ":1:13: not valid JSON"},
    {"NotAnObject", "[\"StartRecord\"]", ": expected an object, found a list"},
    {"NoEvents", "{\"settings\": {\"RUN_OPT\": 1}}", ": events: missing"},
    {"UnknownTopKey", "{\"events\": [], \"event\": []}", ": event: unknown key (known here: description, events, expect, host, settings)"},
    {"UnknownEvent", "{\"events\": [\"StartRecord\", \"StartRecording\"]}",
     ": events[1]: unknown event \"StartRecording\" (known: StartRecord,"},
    {"UnknownEventInObject", "{\"events\": [{\"event\": \"Launch\"}]}", ": events[0].event: unknown event \"Launch\""},
    {"EventWithoutName", "{\"events\": [{\"settings\": {}}]}", ": events[0]: an event needs \"event\""},
    {"UnknownHostKey", "{\"host\": {\"run_mod\": 1}, \"events\": []}", ": host.run_mod: unknown key"},
    {"OptionAsText", "{\"settings\": {\"RUN_OPT\": \"2\"}, \"events\": []}",
     ": settings.RUN_OPT: expected an integer, found a string"},
    {"UnknownOption", "{\"settings\": {\"RUN_OPTS\": 2}, \"events\": []}", ": settings.RUN_OPTS: unknown key"},
    {"OptionTooLarge", "{\"settings\": {\"RUN_OPT\": 4294967296}, \"events\": []}",
     ": settings.RUN_OPT: does not fit in 32 bits"},
    {"LaunchFlagAsNumber",
     "{\"settings\": {\"applications\": [{\"application\": \"a.exe\", \"launch\": 1}]}, \"events\": []}",
     ": settings.applications[0].launch: expected true or false, found an integer"},
    {"ApplicationsNotAList", "{\"settings\": {\"applications\": {}}, \"events\": []}",
     ": settings.applications: expected a list, found an object"},
    {"EventSettingsRowKey",
     "{\"events\": [{\"event\": \"StartRecord\", \"settings\": {\"applications\": [{\"app\": \"a.exe\"}]}}]}",
     ": events[0].settings.applications[0].app: unknown key"},
    {"ComponentWithoutFile", "{\"events\": [{\"event\": \"StartBCReplay\", \"components\": [{\"children\": true}]}]}",
     ": events[0].components[0]: a component file needs \"file\""},
    {"TreeValueList", "{\"host\": {\"tree\": {\"Hooks\": {\"all\": {\"bbHook\": [1]}}}}, \"events\": []}",
     ": host.tree.Hooks.all.bbHook: expected an integer, a string, true or false, found a list"},
    {"LocatorNotText", "{\"host\": {\"locator\": {\"a.exe\": 1}}, \"events\": []}",
     ": host.locator.a.exe: expected a string, found an integer"},
    {"ExpectNodeNotObject", "{\"events\": [], \"expect\": {\"tree\": {\"Hooks/all\": 1}}}",
     ": expect.tree.Hooks/all: expected an object of values, found an integer"},
    {"ExpectLaunchedNotText", "{\"events\": [], \"expect\": {\"launched\": [1]}}",
     ": expect.launched[0]: expected a string, found an integer"},
};

class BadScenarios : public testing::TestWithParam<BadScenario> {};

// RunHost is given the path alone. The program must exit with kExitBadScenario, print nothing to
// stdout and say on stderr that nothing was played.
TEST_P(BadScenarios, AreRefusedNamingThePlace) {
  const BadScenario& row = GetParam();
  const ScenarioFile file(row.text);
  const HostRun run = RunHost({file.Path()});
  EXPECT_EQ(kExitBadScenario, run.exitCode);
  EXPECT_EQ("", run.out) << "something was played";
  // find returns 0 only when stderr begins with this text; a later match or none gives another
  // value and fails.
  EXPECT_EQ(0u, run.err.find("velmora-host: " + file.Path() + row.message)) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("nothing played")) << run.err;
}

// Each row's name is used as its test name, for example
// Scenario/BadScenarios.AreRefusedNamingThePlace/Truncated.
INSTANTIATE_TEST_SUITE_P(Scenario, BadScenarios, testing::ValuesIn(kBadScenarios),
                         [](const testing::TestParamInfo<BadScenario>& info) { return std::string(info.param.name); });

TEST(BadScenarioFile, MissingFileIsNamed) {
  const ScenarioFile file("{}");
  // The written file's path with ".absent" added, so the name is not one the test wrote.
  const std::string missing = file.Path() + ".absent";
  const HostRun run = RunHost({missing});
  EXPECT_EQ(kExitBadScenario, run.exitCode);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(0u, run.err.find("velmora-host: " + missing + ": cannot read the scenario file")) << run.err;
}

// Arguments go to RunHostProgram as they stand. Files such as a.json are never created, so each
// refusal must come before any scenario is read.
struct BadCommandLine {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const BadCommandLine& c, std::ostream* os) { *os << c.name; }

// RepeatZero's message includes the newline, so nothing may follow the range on that line.
// RepeatFarTooMany lies beyond the 64-bit range, so a count that overflows must be refused too,
// not wrapped.
const BadCommandLine kBadCommandLines[] = {
    {"Nothing", {}, "velmora-host: no scenario given\nusage: velmora-host"},
    {"UnknownOption", {"--jason", "a.json"}, "velmora-host: unknown option --jason\nusage:"},
    {"DllWithoutPath", {"a.json", "--dll"}, "velmora-host: --dll needs a path\nusage:"},
    {"TwoScenarios", {"a.json", "b.json"}, "velmora-host: one scenario at a time (got a.json and b.json)"},
    {"ClassWithoutName", {"a.json", "--class"}, "velmora-host: --class needs a ProgID or a {CLSID}\nusage:"},
    {"RepeatWithoutCount", {"a.json", "--repeat"}, "velmora-host: --repeat needs a number of rounds from 1 to 1000000\nusage:"},
    {"RepeatZero", {"--repeat", "0", "a.json"}, "velmora-host: --repeat needs a number of rounds from 1 to 1000000\n"},
    {"RepeatNegative", {"--repeat", "-3", "a.json"}, "velmora-host: --repeat needs a number of rounds"},
    {"RepeatNotANumber", {"--repeat", "3x", "a.json"}, "velmora-host: --repeat needs a number of rounds"},
    {"RepeatTooMany", {"--repeat", "1000001", "a.json"}, "velmora-host: --repeat needs a number of rounds"},
    {"RepeatFarTooMany", {"--repeat", "99999999999999999999", "a.json"}, "velmora-host: --repeat needs a number of rounds"},
};

class BadCommandLines : public testing::TestWithParam<BadCommandLine> {};

// Runs the program's entry in this process with string streams rather than in a child process.
// Nothing may reach stdout.
TEST_P(BadCommandLines, AreRefusedWithTheUsage) {
  std::ostringstream out, err;
  EXPECT_EQ(kExitBadScenario, RunHostProgram(GetParam().args, out, err));
  EXPECT_EQ("", out.str());
  EXPECT_EQ(0u, err.str().find(GetParam().message)) << err.str();
}

INSTANTIATE_TEST_SUITE_P(CommandLine, BadCommandLines, testing::ValuesIn(kBadCommandLines),
                         [](const testing::TestParamInfo<BadCommandLine>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmora_test
