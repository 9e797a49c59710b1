// Running the host program's core in this process, and the scenario files
// the tests write for it.
#ifndef VELMORA_TESTS_VELMORA_HOST_HOST_RUN_H
#define VELMORA_TESTS_VELMORA_HOST_HOST_RUN_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora_test {

struct HostRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Plays with the given arguments; the Windows builds load the add-in from
// the DLL beside this test program (--dll), as an unregistered host would.
HostRun RunHost(std::vector<std::string> args);
// Plays with exactly these arguments.
HostRun RunHostAsGiven(const std::vector<std::string>& args);

// The folder of this test program, by the path a user would type.
std::string TestProgramFolder();

// A scenario file with this text in a folder of the test's own, by the
// path a user would type (a Linux path on Linux).
class ScenarioFile {
 public:
  explicit ScenarioFile(const std::string& text, const char* name = "scenario.json");
  const std::string& Path() const { return m_path; }

 private:
  TempDir m_dir;
  std::string m_path;
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_VELMORA_HOST_HOST_RUN_H
