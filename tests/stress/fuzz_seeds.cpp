// Writes the fuzzer's seeds at build time: each of the host program's
// examples (examples/*.json), read as the program reads it, as the bytes
// the fuzzer reads (scenario.h), named seed-example-<name>. Each is checked
// to read back as written. An example holding what the bytes cannot say
// (a tree deeper than the vocabulary, a name past it) is left out, with a
// line saying so.
//
//   velmora_fuzz_seeds <seed folder> <example.json>...
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/stress/scenario.h"
#include "tests/stress/scenario_bytes.h"
#include "tests/stress/scenario_reader.h"
#include "velmora-host/scenario.h"

namespace {

using namespace velmora_stress;

// The examples' programs live beside the host program; in the fuzzer's
// little file system programs live in C:\apps.
const WideString kHostDir = OLESTR("C:\\apps");

WideString Expanded(const WideString& text) {
  static const WideString kToken = OLESTR("${HOST_DIR}");
  WideString out = text;
  for (size_t at = out.find(kToken); at != WideString::npos; at = out.find(kToken, at + kHostDir.size())) {
    out.replace(at, kToken.size(), kHostDir);
  }
  return out;
}

void ExpandRows(std::vector<AppRow>& rows) {
  for (AppRow& row : rows) {
    for (WideString* text : {&row.app, &row.file, &row.dir, &row.args}) *text = Expanded(*text);
  }
}

// The example's scenario as the fuzzer plays it.
Scenario AsFuzzed(Scenario scenario) {
  ExpandRows(scenario.rows);
  for (Step& step : scenario.steps) ExpandRows(step.rows);
  for (Mapping& mapping : scenario.locator) {
    mapping.path = Expanded(mapping.path);
    mapping.located = Expanded(mapping.located);
  }
  // The fuzzer refuses every process creation, and maps the launcher's
  // ProgID once for its whole run.
  scenario.processError = Words().processErrors[0];
  scenario.launcherProgId = false;
  scenario.description.clear();
  return scenario;
}

std::string SeedName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return "seed-example-" + name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velmora_fuzz_seeds <seed folder> <example.json>...\n");
    return 2;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string name = SeedName(argv[i]);
    ScenarioDocument document;
    std::string error;
    if (!LoadScenario(argv[i], &document, &error)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      status = 1;
      continue;
    }
    bool faithful = false;
    const std::vector<uint8_t> bytes = ScenarioBytes(AsFuzzed(document.scenario), &faithful);
    if (!faithful) {
      std::printf("%s: left out: the fuzzer's bytes cannot hold all of it\n", name.c_str());
      continue;
    }
    // Read back and written again, the bytes must not change: the writer
    // and the fuzzer's reader agree on every number and text.
    bool again = false;
    if (ScenarioBytes(ReadScenario(bytes.data(), bytes.size()), &again) != bytes || !again) {
      std::fprintf(stderr, "%s: does not read back as written\n", name.c_str());
      status = 1;
      continue;
    }
    const std::string path = std::string(argv[1]) + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), path.c_str());
      status = 1;
    }
  }
  return status;
}
