// A scenario: the host's side as it stands before the first event (the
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

using Json = nlohmann::ordered_json;

// One row of the user's application list.
struct ScenarioAppRow {
  std::string application;  // a command line
  std::string file;         // or a file the locator may resolve
  std::string folder;
  std::string arguments;
  bool launch = false;
  bool children = false;
};

// What an event changes in the data object before it is played: options
// (a null value removes the item) and, when given, the whole application list.
struct ScenarioSettings {
  std::vector<std::pair<std::string, std::optional<LONG>>> options;
  std::optional<std::vector<ScenarioAppRow>> applications;
};

// A business component's application file.
struct ScenarioComponentFile {
  std::string file;
  bool children = false;
};

struct ScenarioEvent {
  RunEvent event = RunEvent::StartRecord;
  ScenarioSettings settings;
  // Given: the event carries a data object of its own holding only these
  // files, as the host hands a component's data.
  std::optional<std::vector<ScenarioComponentFile>> components;
};

struct ScenarioExpect {
  // Node path below "TestOptions" -> value name -> the value (null: absent).
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, Json>>>> tree;
  std::optional<std::vector<std::string>> launched;   // image names, in order
  std::optional<std::vector<std::string>> launchers;  // names registered with the host
};

struct Scenario {
  std::string description;
  Json tree;  // the option tree below "TestOptions", as nested objects
  std::vector<std::string> addins;
  LONG runMode = 0;
  std::vector<std::pair<std::string, std::string>> locator;
  bool launcher = true;
  ScenarioSettings settings;
  std::vector<ScenarioEvent> events;
  std::optional<ScenarioExpect> expect;
};

// The tree a host starts with when the scenario gives none: the switches as
// the host ships them (hooks for the chosen processes only) and automation
// supported.
Json DefaultScenarioTree();

// Parses text (named `source` in messages). On failure: false and *error
// is "<source>: <place>: <what>" or "<source>:<line>:<column>: ...".
bool ParseScenario(const std::string& text, const std::string& source, Scenario* scenario, std::string* error);
// Reads and parses a file; a file that cannot be read is an error too.
bool LoadScenario(const std::string& path, Scenario* scenario, std::string* error);

// Replaces "${HOST_DIR}" in text with folder.
std::string ExpandHostDir(const std::string& text, const std::string& folder);

#endif  // VELMORA_TOOLS_HOST_SCENARIO_H
