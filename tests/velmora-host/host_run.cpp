/*
 * Runs the host program's core in this process with captured output, finds this test program's
 * folder, and writes scenario files, with paths in the build's native form.
 */
#include "tests/velmora-host/host_run.h"

#include <fstream>
#include <sstream>

#include "host/host_text.h"
#include "velmora-host/program.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_test {

namespace {

std::string NativePath(const WideString& windowsPath) {
#ifdef _WIN32
  return HostUtf8(windowsPath);
#else
  return platform_testing::LinuxPathOf(windowsPath.c_str());
#endif
}

}  // namespace

std::string TestProgramFolder() {
  std::vector<WCHAR> buffer(4096, 0);
  // Passing 4095 of 4096 keeps the last character zero, and length counts only the characters
  // written.
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), 4095);
  WideString path(buffer.data(), length);
  // Cuts at the last slash of either kind; with no slash, npos keeps the whole path.
  path = path.substr(0, path.find_last_of(OLESTR("\\/")));
  return NativePath(path);
}

HostRun RunHost(std::vector<std::string> args) {
#ifdef _WIN32
  args.insert(args.begin(), {"--dll", TestProgramFolder() + "\\velmora.dll"});
#endif
  return RunHostAsGiven(args);
}

HostRun RunHostAsGiven(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  HostRun run;
  run.exitCode = RunHostProgram(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

ScenarioFile::ScenarioFile(const std::string& text, const char* name) {
#ifdef _WIN32
  m_path = NativePath(m_dir.Path()) + "\\" + name;
#else
  m_path = NativePath(m_dir.Path()) + "/" + name;
#endif
  // Binary keeps the text's bytes exactly as given.
  std::ofstream file(m_path, std::ios::binary);
  file << text;
}

}  // namespace velmora_test
