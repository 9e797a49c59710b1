// A scenario file: the host's side as it stands before the first event (the
// option tree, the AddIn Manager's list, the run mode, the file locator's
// mapping, the launcher component), the run events to play with the data
// object each carries, and what should hold afterwards.
//
// It is read from a JSON file (format in examples/README.md). Reading
// checks the whole file before anything is played: a syntax error, an
// unknown key or event, or a value of the wrong type is one message naming
// the place ("events[2].settings.RUN_OPT: ...").
#ifndef VELMORA_TOOLS_HOST_SCENARIO_H
#define VELMORA_TOOLS_HOST_SCENARIO_H

#include <windows.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addin/run_event_table.h"
#include "host/scenario.h"

using Json = nlohmann::ordered_json;

struct ScenarioExpect {
  // Node path below "TestOptions" -> value name -> the value (null: absent).
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, Json>>>> tree;
  std::optional<std::vector<std::string>> launched;   // image names, in order
  std::optional<std::vector<std::string>> launchers;  // names registered with the host
};

// A scenario file: the host and its events (host/scenario.h; an event's
// settings become the host's changes before it, its component files a
// data object of its own), and what should hold afterwards.
struct ScenarioDocument {
  velmora_scenario::Scenario scenario;
  std::optional<ScenarioExpect> expect;
};

// Parses text (named `source` in messages). On failure: false and *error
// is "<source>: <place>: <what>" or "<source>:<line>:<column>: ...".
bool ParseScenario(const std::string& text, const std::string& source, ScenarioDocument* scenario,
                   std::string* error);
// Reads and parses a file; a file that cannot be read is an error too.
bool LoadScenario(const std::string& path, ScenarioDocument* scenario, std::string* error);

#endif  // VELMORA_TOOLS_HOST_SCENARIO_H
