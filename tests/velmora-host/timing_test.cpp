// Each event's time, and the repeated play that sums the times up: the
// time on every event line of both reports, --repeat's rounds and their
// summary, --quiet, the summary's arithmetic, and the host's side put back
// between rounds.
#include <gtest/gtest.h>

#include <regex>

#include "host/options_node.h"
#include "tests/velmora-host/host_run.h"
#include "velmora-host/event_times.h"
#include "velmora-host/program.h"
#include "velmora-host/report.h"
#include "host/scenario_host.h"
#include "host/tree_reset.h"
#include "host/variants.h"

namespace velmora_test {
namespace {

using nlohmann::json;

// --- the summary's arithmetic ---

struct SummaryCase {
  // Also the generated test's name, so each case needs a distinct name that is a valid identifier.
  const char* name;
  std::vector<double> times;
  TimeSummary expected;
};

// Lets gtest show a failing case by its name instead of its bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

std::vector<double> OneTo(int n) {
  std::vector<double> times;
  // For example, OneTo(3) gives 3, 2, 1, so a summary that skipped sorting would get the median
  // and p95 wrong.
  for (int i = n; i >= 1; --i) times.push_back(i);  // given in descending order: the summary sorts
  return times;
}

// Each expected row is {count, median, p95, max}. "Hundred" traces as follows: the median of
// 1..100 is (50 + 51) / 2 = 50.5, and the p95 rank is ceil(95) = 95. "Duplicates" sorts to 1, 2,
// 2, 2, with median 2 and rank ceil(3.8) = 4. "OneOutlier" has rank ceil(23.75) = 24, which is
// still a 1. An empty list gives all zeros.
const SummaryCase kSummaryCases[] = {
    {"None", {}, {0, 0, 0, 0}},
    {"One", {0.5}, {1, 0.5, 0.5, 0.5}},
    {"TwoMedianIsTheirMean", {3, 1}, {2, 2, 3, 3}},
    {"ThreeUnsorted", {0.3, 0.1, 0.2}, {3, 0.2, 0.3, 0.3}},
    {"Duplicates", {2, 2, 1, 2}, {4, 2, 2, 2}},
    // Nearest rank: ceil(0.95 n). 19 of 20 is exactly 95 %: the 19th.
    {"Twenty", OneTo(20), {20, 10.5, 19, 20}},
    // ceil(19.95) = 20: the 20th of 21.
    {"TwentyOne", OneTo(21), {21, 11, 20, 21}},
    {"Hundred", OneTo(100), {100, 50.5, 95, 100}},
    // One slow call among many leaves the median and p95 alone.
    {"OneOutlier", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 90}, {25, 1, 1, 90}},
};

class Summaries : public testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, GiveCountMedianP95AndMax) {
  const TimeSummary got = SummariseTimes(GetParam().times);
  const TimeSummary& want = GetParam().expected;
  EXPECT_EQ(want.count, got.count);
  // The times are compared as doubles to within a few ulps, not bit for bit.
  EXPECT_DOUBLE_EQ(want.median, got.median);
  EXPECT_DOUBLE_EQ(want.p95, got.p95);
  EXPECT_DOUBLE_EQ(want.max, got.max);
}

// Names each instance after its case's name rather than its index.
INSTANTIATE_TEST_SUITE_P(Times, Summaries, testing::ValuesIn(kSummaryCases),
                         [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

TEST(Summaries, GroupByKindInTheOrderKindsFirstCame) {
  // Update's times 3, 1, 2 sort to 1, 2, 3: count 3, median 2, max 3. Start's single 1 is its own
  // max.
  const auto kinds = SummariseByKind({{"SetRack", 9}, {"Update", 3}, {"Start", 1}, {"Update", 1}, {"Update", 2}});
  ASSERT_EQ(3u, kinds.size());
  EXPECT_EQ("SetRack", kinds[0].first);
  EXPECT_EQ("Update", kinds[1].first);
  EXPECT_EQ("Start", kinds[2].first);
  EXPECT_EQ(3u, kinds[1].second.count);
  EXPECT_DOUBLE_EQ(2, kinds[1].second.median);
  EXPECT_DOUBLE_EQ(3, kinds[1].second.max);
  EXPECT_DOUBLE_EQ(1, kinds[2].second.max);
}

// A value of 0.1 or more gets two decimals and anything smaller gets three, so zero is written as
// 0.000.
TEST(Summaries, MillisecondsAreWrittenToTwoDecimalsOrThreeBelowATenth) {
  EXPECT_EQ("0.84", MillisecondsText(0.84));
  EXPECT_EQ("12.30", MillisecondsText(12.3));
  EXPECT_EQ("0.10", MillisecondsText(0.1));
  EXPECT_EQ("0.004", MillisecondsText(0.004));
  EXPECT_EQ("0.000", MillisecondsText(0));
}

// --- the option tree put back between rounds ---

TEST(TreeReset, PutsTheScenarioTreeBackAndKeepsItsNodes) {
  // The tree the scenario describes. Each later tree is compared with it as parsed JSON, so key
  // order does not matter.
  const json content = json::parse(R"({
    "SupportAutomation": 1,
    "Hooks": {"all": {"bbHook": 1, "GetMessageHook": 0}, "kept.exe": {"bbHook": 1}},
    "Name": "text", "Flag": true
  })");
  // Builds by hand the model that ResetTree copies from, with one node under Hooks for all
  // processes and one for a single executable.
  ATL::CComPtr<CHostOptionsNode> model = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"));
  model->PutValue(OLESTR("SupportAutomation"), HostI4(1));
  model->AddChildPath(OLESTR("Hooks/all"))->PutValue(OLESTR("bbHook"), HostI4(1));
  model->AddChildPath(OLESTR("Hooks/all"))->PutValue(OLESTR("GetMessageHook"), HostI4(0));
  model->AddChildPath(OLESTR("Hooks/kept.exe"))->PutValue(OLESTR("bbHook"), HostI4(1));
  model->PutValue(OLESTR("Name"), HostBstr(OLESTR("text")));
  model->PutValue(OLESTR("Flag"), HostBool(true));
  // Checks the model against the content first, so a later mismatch points at ResetTree and not at
  // the model.
  ASSERT_EQ(content, json::parse(TreeJson(*model).dump())) << "keys compared in any order";

  ATL::CComPtr<CHostOptionsNode> root = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"));
  // Reset on an empty root must build the whole scenario tree.
  ResetTree(*root, *model);
  const Json built = TreeJson(*root);
  ASSERT_EQ(content, json::parse(built.dump())) << "keys compared in any order";
  // These pointers are held across the round so that node identity can be checked after the second
  // reset.
  const ATL::CComPtr<CHostOptionsNode> hooks = root->Child(OLESTR("Hooks"));
  const ATL::CComPtr<CHostOptionsNode> all = root->Find(OLESTR("Hooks/all"));

  // What a round leaves: a value changed, one added, a node added, a node
  // and a value removed, a node's name in another case.
  all->PutValue(OLESTR("GetMessageHook"), HostI4(1));
  all->PutValue(OLESTR("WndProcHook"), HostI4(1));
  hooks->AddChild(OLESTR("new.exe"))->PutValue(OLESTR("bbHook"), HostI4(1));
  ASSERT_TRUE(hooks->RemoveChild(OLESTR("kept.exe")));
  ASSERT_TRUE(root->EraseValue(OLESTR("Name")));
  // An added node whose name only differs in case from the existing Hooks node.
  root->AddChild(OLESTR("HOOKS2"));

  // A second reset must undo every change above: the value put back, the added value, node and
  // case-variant node removed, and the removed node and value restored.
  ResetTree(*root, *model);
  EXPECT_EQ(content, json::parse(TreeJson(*root).dump()));
  // The reset must reuse the nodes the scenario names, not rebuild them, so pointers held across
  // rounds stay valid.
  EXPECT_EQ(hooks.p, root->Child(OLESTR("Hooks")).p) << "a node the scenario names was replaced";
  EXPECT_EQ(all.p, root->Find(OLESTR("Hooks/all")).p) << "a node the scenario names was replaced";
}

// --- the reports ---

// Mode "all": every update writes the four switches.
const char kModeAll[] = R"({
  "settings": {"RUN_OPT": 1},
  "events": ["StartBPTRun", "UpdateDataObject", "EndBPTRun"],
  "expect": {"tree": {"Hooks/all": {"GetMessageHook": 1}}}
})";

TEST(EventTime, EveryTextEventLineEndsWithItsTime) {
  const ScenarioFile file(kModeAll);
  const HostRun run = RunHost({file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  // Matches "EVENT -> 0xXXXXXXXX NAME  (t ms)", where t has two or three decimals as
  // MillisecondsText writes it.
  const std::regex line(R"(\n(SetRack|StartBPTRun|UpdateDataObject|EndBPTRun) -> 0x[0-9A-F]{8} \w+  \(\d+\.\d{2,3} ms\)\n)");
  const auto lines = std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), line), std::sregex_iterator());
  // Four lines: SetRack plus the scenario's three events.
  EXPECT_EQ(4, lines) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\nUpdateDataObject -> 0x00000000 S_OK  (")) << run.out;
  // Without --repeat the text has no table of times.
  EXPECT_EQ(std::string::npos, run.out.find("times per event")) << "a summary without --repeat";
}

TEST(EventTime, JsonCarriesItOnEveryEvent) {
  const ScenarioFile file(kModeAll);
  const HostRun run = RunHost({"--json", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const json report = json::parse(run.out);
  ASSERT_EQ(4u, report["events"].size());
  for (const json& event : report["events"]) {
    // The time must be a JSON float even when it is a whole number of milliseconds.
    ASSERT_TRUE(event["time_ms"].is_number_float()) << event.dump();
    EXPECT_GE(event["time_ms"].get<double>(), 0.0);
    EXPECT_FALSE(event.contains("round")) << "rounds are numbered only with --repeat";
  }
  // The update writes four values through the host: it takes a measurable while.
  EXPECT_GT(report["events"][2]["time_ms"].get<double>(), 0.0) << report["events"][2].dump();
  // Without --repeat there is no "times" object.
  EXPECT_FALSE(report.contains("times"));
}

// The times in "times" are the summaries of the events' own times.
void ExpectSummariesOfTheEvents(const json& report) {
  // Recomputes the summary from the report's own per-event times with the same SummariseByKind.
  // Each row of "times" must then match in order, kind and figures.
  std::vector<std::pair<std::string, double>> timed;
  for (const json& event : report["events"]) timed.emplace_back(event["event"], event["time_ms"].get<double>());
  const auto kinds = SummariseByKind(timed);
  ASSERT_EQ(kinds.size(), report["times"]["events"].size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    const json& row = report["times"]["events"][i];
    EXPECT_EQ(kinds[i].first, row["event"]);
    EXPECT_EQ(kinds[i].second.count, row["count"].get<size_t>());
    EXPECT_DOUBLE_EQ(kinds[i].second.median, row["median_ms"].get<double>()) << row.dump();
    EXPECT_DOUBLE_EQ(kinds[i].second.p95, row["p95_ms"].get<double>()) << row.dump();
    EXPECT_DOUBLE_EQ(kinds[i].second.max, row["max_ms"].get<double>()) << row.dump();
  }
}

TEST(Repeat, PlaysTheEventsEachRoundAndSumsUpPerEvent) {
  const ScenarioFile file(kModeAll);
  const HostRun run = RunHost({"--json", "--repeat", "4", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const json report = json::parse(run.out);
  // The rack is handed over once; the scenario's three events, four times.
  ASSERT_EQ(1u + 3 * 4, report["events"].size());
  EXPECT_EQ("SetRack", report["events"][0]["event"]);
  for (size_t i = 1; i < report["events"].size(); ++i) {
    const json& event = report["events"][i];
    // Index i maps to round (i - 1) / 3 + 1. For example, i = 4 is round 2, and its kind is entry
    // (4 - 1) % 3 = 0, StartBPTRun.
    EXPECT_EQ(static_cast<int>((i - 1) / 3 + 1), event["round"].get<int>()) << event.dump();
    EXPECT_EQ(json::array({"StartBPTRun", "UpdateDataObject", "EndBPTRun"})[(i - 1) % 3], event["event"]);
    EXPECT_EQ("S_OK", event["hr_name"]);
  }
  EXPECT_EQ(4, report["times"]["rounds"].get<int>());
  const json kinds = report["times"]["events"];
  // The four kinds in first-seen order are SetRack, StartBPTRun, UpdateDataObject and EndBPTRun.
  // So row 0 counts SetRack once and row 2 counts the four updates.
  ASSERT_EQ(4u, kinds.size());
  EXPECT_EQ(1u, kinds[0]["count"].get<size_t>());
  EXPECT_EQ(4u, kinds[2]["count"].get<size_t>());
  ExpectSummariesOfTheEvents(report);
  // The expectation is still judged, on the tree after the last round.
  EXPECT_TRUE(report["expect"]["met"].get<bool>());
}

TEST(Repeat, EveryRoundWritesWhatTheFirstWrote) {
  // The add-in writes each switch whatever the tree holds; what a round
  // finds does not change what it writes, so every round's update must
  // show the first round's writes.
  const ScenarioFile file(kModeAll);
  const json report = json::parse(RunHost({"--json", "--repeat", "3", file.Path()}).out);
  // The updates sit at indices 2, 5 and 8, that is 1 + 3(r - 1) + 1 for rounds r = 1, 2, 3.
  const json first = report["events"][2]["changes"];
  // Guards against two empty change lists comparing equal.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, report["events"][5]["changes"]);
  EXPECT_EQ(first, report["events"][8]["changes"]);
}

TEST(Repeat, EachRoundStartsFromTheScenariosDataObject) {
  // The second update turns scope mode 2 on in the data object; the first
  // update of the next round must find mode "all" again, as the scenario
  // sets it, and write the switches on.
  const ScenarioFile file(R"({
    "settings": {"RUN_OPT": 1},
    "events": ["UpdateDataObject", {"event": "UpdateDataObject", "settings": {"RUN_OPT": 2}}]
  })");
  const HostRun run = RunHost({"--json", "--repeat", "2", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const json report = json::parse(run.out);
  // Five events: SetRack, then two updates in each of two rounds.
  ASSERT_EQ(5u, report["events"].size());
  // The write that turns GetMessageHook on under Hooks/all, as one entry of an event's change
  // list.
  const json on = {{"op", "set value"}, {"node", "TestOptions/Hooks/all"}, {"name", "GetMessageHook"},
                   {"value", 1},        {"flag", 1},                       {"level", 3}};
  // Indices 1 and 3 are the first update of rounds 1 and 2.
  for (const size_t first : {1u, 3u}) {
    const json changes = report["events"][first]["changes"];
    EXPECT_NE(changes.end(), std::find(changes.begin(), changes.end(), on)) << "event " << first << ": " << changes.dump(2);
  }
}

TEST(Repeat, TextEndsWithTheTableOfTimes) {
  const ScenarioFile file(kModeAll);
  const HostRun run = RunHost({"--repeat", "3", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  // Each round gets a "-- round N of M" header in the text report.
  EXPECT_NE(std::string::npos, run.out.find("\n-- round 3 of 3\n")) << run.out;
  const size_t table = run.out.find("\ntimes per event over 3 rounds, the add-in's call alone (ms):\n");
  ASSERT_NE(std::string::npos, table) << run.out;
  // The row holds the kind, its count of 3, then the median, p95 and max.
  const std::regex row(R"(\n  UpdateDataObject +3 +\d+\.\d{2,3} +\d+\.\d{2,3} +\d+\.\d{2,3}\n)");
  EXPECT_TRUE(std::regex_search(run.out.substr(table), row)) << run.out.substr(table);
  EXPECT_LT(table, run.out.find("\nexpect: met\n")) << "the verdict comes last";
}

TEST(Quiet, LeavesOutTheWritesAndTheTreeButNotTheEventsOrTheVerdict) {
  const ScenarioFile file(kModeAll);
  const HostRun loud = RunHost({file.Path()});
  // The loud run first shows that writes appear, so their absence under --quiet is meaningful.
  ASSERT_NE(std::string::npos, loud.out.find("\n  set TestOptions/Hooks/all")) << "nothing to leave out";
  // --trace is passed too, to show that --quiet also suppresses the debug lines.
  const HostRun run = RunHost({"--quiet", "--trace", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  EXPECT_EQ(std::string::npos, run.out.find("\n  set ")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("debug")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("option tree after the last event")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\nUpdateDataObject -> 0x00000000 S_OK  (")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\nexpect: met\n")) << run.out;
}

TEST(Quiet, JsonHasNoChangesNorTreeAndStillTheTimes) {
  const ScenarioFile file(kModeAll);
  // Five rounds give 1 + 3 * 5 = 16 events.
  const HostRun run = RunHost({"--json", "--quiet", "--repeat", "5", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const json report = json::parse(run.out);
  EXPECT_FALSE(report.contains("tree"));
  ASSERT_EQ(1u + 3 * 5, report["events"].size());
  for (const json& event : report["events"]) {
    EXPECT_FALSE(event.contains("changes")) << event.dump();
    EXPECT_TRUE(event["time_ms"].is_number()) << event.dump();
    // Launched processes are still listed under --quiet.
    EXPECT_TRUE(event["launched"].is_array()) << event.dump();
  }
  // The summary is still computed and matches the events' times even without the change lists.
  ExpectSummariesOfTheEvents(report);
  EXPECT_TRUE(report["expect"]["met"].get<bool>()) << "the verdict is still made on the tree";
}

}  // namespace
}  // namespace velmora_test
