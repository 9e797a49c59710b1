// Every scenario in examples/ plays and meets its own expect section: the
// examples are the program's documentation, so they must stay true.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/velmora-host/host_run.h"

namespace velmora_test {
namespace {

// Only .json files directly in the folder are listed, sorted so that test order and names do not
// change. An unreadable folder sets the error code instead of throwing and gives an empty list.
std::vector<std::string> ExampleFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(VELMORA_EXAMPLES_DIR, error)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Examples : public testing::TestWithParam<std::string> {};

// Guards against the instantiation below quietly making no tests when the list is empty.
TEST(ExamplesFolder, HoldsTheExamples) {
  EXPECT_FALSE(ExampleFiles().empty()) << "no scenario found in " << VELMORA_EXAMPLES_DIR;
}

TEST_P(Examples, MeetTheirExpectations) {
  const std::string path = std::string(VELMORA_EXAMPLES_DIR) + "/" + GetParam();
  // The report is read as JSON. --end-launched is passed with every example.
  const HostRun run = RunHost({"--json", "--end-launched", path});
  ASSERT_EQ(0, run.exitCode) << run.err << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_TRUE(report["expect"].is_object()) << "an example without an expect section checks nothing";
  EXPECT_TRUE(report["expect"]["met"].get<bool>()) << report["expect"]["differences"].dump(2);
  for (const auto& event : report["events"]) {
    // Any SetRack event in an example must have answered S_OK.
    if (event["event"] == "SetRack") {
      EXPECT_EQ("S_OK", event["hr_name"]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenario, Examples, testing::ValuesIn(ExampleFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Drops the five characters of ".json" and turns every other
                           // non-alphanumeric character into '_'. For example, "two-step.run.json"
                           // becomes "two_step_run".
                           std::string name = info.param.substr(0, info.param.size() - 5);
                           std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace velmora_test
