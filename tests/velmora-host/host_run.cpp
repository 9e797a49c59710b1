#include "tests/velmora-host/host_run.h"

#include <fstream>
#include <sstream>

#include "host/host_text.h"
#include "program.h"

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

HostRun RunHost(std::vector<std::string> args) {
#ifdef _WIN32
  std::vector<WCHAR> buffer(4096, 0);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), 4095);
  std::string folder = HostUtf8(WideString(buffer.data(), length));
  folder = folder.substr(0, folder.find_last_of('\\'));
  args.insert(args.begin(), {"--dll", folder + "\\velmora.dll"});
#endif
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
  std::ofstream file(m_path, std::ios::binary);
  file << text;
}

}  // namespace velmora_test
