// The host's side that the program sets up around a play and takes down
// after it: here, the launcher's ProgID in the machine's registry.
#include <gtest/gtest.h>

#include <objbase.h>

#include "tests/platform/support/test_registrations.h"
#include "tests/support/hresult.h"
#include "tests/velmora-host/host_run.h"
#include "velmora-host/program.h"

namespace velmora_test {
namespace {

const OLECHAR kLauncherProgId[] = OLESTR("Kestrix.Tarvik.TarvikObj");
const char kPostLoad[] = R"({"settings": {"RUN_OPT": 1}, "events": ["PostLoad"]})";

TEST(LauncherProgId, IsMappedForThePlayAndRemovedAfter) {
  CLSID found = {};
  // A mapping already present would make the last check meaningless, since the play could not then
  // be seen adding or removing it.
  if (SUCCEEDED(CLSIDFromProgID(kLauncherProgId, &found))) GTEST_SKIP() << "the machine maps the ProgID already";
  const ScenarioFile file(kPostLoad);
  const HostRun run = RunHost({"--json", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  // During the play the launcher list names one entry; after the play, the ProgID must no longer
  // resolve.
  EXPECT_EQ(nlohmann::json::array({"Windows Applications"}), nlohmann::json::parse(run.out)["launchers"]);
  EXPECT_FALSE(SUCCEEDED(CLSIDFromProgID(kLauncherProgId, &found))) << "the mapping was left behind";
}

TEST(LauncherProgId, AnotherClassBehindItIsLeftAlone) {
  // {5D0F1A2B-7C3E-4F60-9A81-B2C3D4E5F607}: some other installation's class.
  const CLSID other = {0x5d0f1a2b, 0x7c3e, 0x4f60, {0x9a, 0x81, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07}};
  // Maps the launcher's ProgID to a class that is not the launcher before the host runs.
  TestProgId installed(kLauncherProgId, other);
  ASSERT_TRUE(installed.IsValid());
  const ScenarioFile file(kPostLoad);
  const HostRun run = RunHost({file.Path()});
  // The host refuses to load, writes nothing to its output, and names the foreign mapping on its
  // error stream.
  EXPECT_EQ(kExitCannotLoad, run.exitCode);
  EXPECT_EQ("", run.out) << "something was played";
  EXPECT_NE(std::string::npos, run.err.find("maps Kestrix.Tarvik.TarvikObj to another class")) << run.err;
  CLSID found = {};
  // The foreign mapping must still resolve to the same class after the refused run.
  ASSERT_HR(S_OK, CLSIDFromProgID(kLauncherProgId, &found));
  EXPECT_TRUE(IsEqualGUID(other, found)) << "the installed mapping was replaced";
}

TEST(LauncherProgId, NotOfferedWhenTheScenarioSaysSo) {
  const ScenarioFile file(R"({"host": {"launcher": false}, "settings": {"RUN_OPT": 1}, "events": ["PostLoad"]})");
  const HostRun run = RunHost({"--json", file.Path()});
  ASSERT_EQ(kExitPlayed, run.exitCode) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(nlohmann::json::array(), report["launchers"]);
  // Events[0] is SetRack, so this is PostLoad, which answers CO_E_CLASSSTRING when the launcher is
  // not offered.
  EXPECT_EQ("CO_E_CLASSSTRING", report["events"][1]["hr_name"]);
}

}  // namespace
}  // namespace velmora_test
