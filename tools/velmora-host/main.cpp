// velmora-host's entry point: one COM apartment on the main thread, as the
// host gives its add-ins, and the arguments as UTF-8.
#include <windows.h>
#include <objbase.h>
#ifdef _WIN32
#include <shellapi.h>
#endif

#include <iostream>
#include <string>
#include <vector>

#include "host/host_text.h"
#include "velmora-host/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  // The command line as Windows holds it, in UTF-16, not the ANSI copy.
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; split && i < count; ++i) args.push_back(HostUtf8(split[i]));
  if (split) (void)LocalFree(split);  // returns the pointer on failure; nothing to do then
#else
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
#endif
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    std::cerr << "velmora-host: CoInitializeEx: " << HostHresultText(hr) << "\n";
    return 3;
  }
  const int code = RunHostProgram(args, std::cout, std::cerr);
  CoUninitialize();
  return code;
}
