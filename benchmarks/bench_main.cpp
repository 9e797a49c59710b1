// The benchmark program: one COM apartment on the main thread and the
// add-in's process-wide constants, as the DLL has them when the host calls.
#include <benchmark/benchmark.h>

#include <objbase.h>

#include "settings/shared_constants.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  if (FAILED(LoadSharedConstants())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeSharedConstants();
  CoUninitialize();
  return 0;
}
