// An add-in that cannot be had: the step that failed, its HRESULT by name
// and what it means, exit code 3, and nothing played.
#include <gtest/gtest.h>

#include <objbase.h>

#include "velmora-host/program.h"
#include "tests/velmora-host/host_run.h"
#ifdef _WIN32
#include "tests/module/dll_support.h"
#endif

namespace velmora_test {
namespace {

const char kScenario[] = R"({"events": ["StartRecord"]})";

// Where the DLL to load is looked for.
enum class DllPlace {
  BesideTests,   // the name in this test program's folder
  ByName,        // the name alone, as the system finds it
  ScenarioFile,  // the scenario file itself: no image at all
  NoDll,         // no --dll: the registered class
};

struct LoadFailure {
  const char* name;
  DllPlace place;
  const char* dll;
  std::vector<const char*> message;  // each must be in the message
  const char* addinClass = nullptr;  // --class, when given
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const LoadFailure& row, std::ostream* os) {
  *os << row.name << " (--dll " << row.dll << " --class " << (row.addinClass ? row.addinClass : "-") << ")";
}

#ifdef _WIN32
const LoadFailure kLoadFailures[] = {
    {"MissingDll", DllPlace::BesideTests, "absent\\velmora.dll", {"LoadLibrary(", "ERROR_MOD_NOT_FOUND", "was not found"}},
    {"NotAnImage", DllPlace::ScenarioFile, "", {"LoadLibrary(", "ERROR_BAD_EXE_FORMAT", "other bitness"}},
    {"NoClassObjectExport", DllPlace::ByName, "kernel32.dll",
     {"GetProcAddress(", "DllGetClassObject", "ERROR_PROC_NOT_FOUND"}},
    {"ClassNotInTheDll", DllPlace::BesideTests, "velmora.dll",
     {"DllGetClassObject({948CDB3A-BBF7-4F70-9243-84A01EB5A176})", "CLASS_E_CLASSNOTAVAILABLE"},
     "{948CDB3A-BBF7-4F70-9243-84A01EB5A176}"},
    {"MalformedClsid", DllPlace::BesideTests, "velmora.dll", {"CLSIDFromString(\"{not-a-clsid}\")", "CO_E_CLASSSTRING"},
     "{not-a-clsid}"},
    {"UnknownProgId", DllPlace::NoDll, "", {"CLSIDFromProgID(\"VelmoraTest.NoSuchAddin\")", "CO_E_CLASSSTRING"},
     "VelmoraTest.NoSuchAddin"},
};
#else
const LoadFailure kLoadFailures[] = {
    {"DllOnLinux", DllPlace::ByName, "velmora.dll", {"--dll: this Linux build has the add-in linked in"}},
    {"ClassOnLinux", DllPlace::NoDll, "", {"--class: this Linux build has the add-in linked in"}, "VelmoraTest.IdleAddin"},
};
#endif

class LoadFailures : public testing::TestWithParam<LoadFailure> {};

TEST_P(LoadFailures, NameTheStepAndTheMeaning) {
  const LoadFailure& row = GetParam();
  const ScenarioFile file(kScenario);
  std::string dll = row.dll;
  if (row.place == DllPlace::BesideTests) dll = TestProgramFolder() + "\\" + row.dll;
  if (row.place == DllPlace::ScenarioFile) dll = file.Path();
  std::vector<std::string> args;
  if (row.place != DllPlace::NoDll) args = {"--dll", dll};
  if (row.addinClass) args.insert(args.end(), {"--class", row.addinClass});
  args.push_back(file.Path());
  const HostRun run = RunHostAsGiven(args);
  EXPECT_EQ(kExitCannotLoad, run.exitCode);
  EXPECT_EQ("", run.out) << "something was played";
  EXPECT_EQ(0u, run.err.find("velmora-host: cannot load the add-in: ")) << run.err;
  for (const char* part : row.message) EXPECT_NE(std::string::npos, run.err.find(part)) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("nothing played")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Addin, LoadFailures, testing::ValuesIn(kLoadFailures),
                         [](const testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.name); });

#ifdef _WIN32
// The add-in's registration lives in the prefix, which outlasts the run: a
// registration test that failed before unregistering (or a registration by
// hand) leaves it there. The registration tests hold the registry's lock
// while this program runs, so whatever is found is left over.
class UnregisteredAddin : public testing::Test {
 protected:
  void SetUp() override {
    RemoveRegistration();
    CLSID clsid = {};
    ASSERT_FALSE(SUCCEEDED(CLSIDFromProgID(kProgId, &clsid))) << "Kestrix.VelmoraObj still resolves once its keys are removed";
  }
  void TearDown() override { RemoveRegistration(); }
};

TEST_F(UnregisteredAddin, ItsProgIdIsNamed) {
  const ScenarioFile file(kScenario);
  const HostRun run = RunHostAsGiven({file.Path()});
  EXPECT_EQ(kExitCannotLoad, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("CLSIDFromProgID(\"Kestrix.VelmoraObj\"): 0x800401F3 CO_E_CLASSSTRING"))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("register the DLL (regsvr32) or pass --dll PATH")) << run.err;
}
#endif

}  // namespace
}  // namespace velmora_test
