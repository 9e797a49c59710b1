// What one play of a scenario did, and its two forms: text for people and
// one JSON document for programs (the JSON's shape is stable; the text's
// is not promised).
#ifndef VELMORA_TOOLS_HOST_REPORT_H
#define VELMORA_TOOLS_HOST_REPORT_H

#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "velmora-host/debug_trace.h"
#include "host/call_log.h"
#include "host/options_node.h"
#include "velmora-host/process_watch.h"
#include "velmora-host/scenario.h"

// One change the add-in made on the host's side.
struct HostChange {
  std::string op;    // "add node", "remove node", "set value", "register launcher"
  std::string node;  // the node changed ("TestOptions/Hooks/notepad.exe"); "" for a launcher
  std::string name;  // the value name, or the launcher's name
  std::optional<Json> value;
  std::optional<LONG> flag;
  std::optional<LONG> level;
  HRESULT hr = S_OK;
  size_t position = 0;  // the call's place in the host's call log
};

// The changes among calls [first, end) of the log.
std::vector<HostChange> ChangesIn(const CHostCallLog& log, size_t first, size_t end);

// A VARIANT as the scenario writes values: an integer for VT_I4, a string
// for VT_BSTR, true/false for VT_BOOL, else its description ("EMPTY").
Json ValueJson(const VARIANT& value);
// The option tree below node, as the scenario's "tree" writes it.
Json TreeJson(CHostOptionsNode& node);

struct EventReport {
  std::string name;  // the run event, or "SetRack" for the hand-over
  HRESULT hr = S_OK;
  double ms = 0;   // the add-in's call alone, in milliseconds
  int round = 1;   // with --repeat: the round it was played in, from 1
  std::vector<HostChange> changes;
  std::vector<WatchedProcess> launched;
  std::vector<TraceLine> trace;
};

struct ProcessReport {
  WatchedProcess process;
  bool running = false;
};

struct PlayReport {
  std::string scenario;
  std::string description;
  std::string addin;
  bool traced = false;
  // --quiet: no writes, debug lines nor option tree, in either form.
  bool quiet = false;
  // --repeat N: N; 0 when not asked, and then no time summary.
  int rounds = 0;
  std::vector<EventReport> events;
  Json tree;
  std::vector<ProcessReport> launched;
  std::vector<std::string> launchers;
  std::optional<std::vector<std::string>> differences;  // with an expect section
};

// The differences between expect and what the play left; none: empty.
std::vector<std::string> CheckExpect(const ScenarioExpect& expect, CHostOptionsNode& root,
                                     const std::vector<ProcessReport>& launched,
                                     const std::vector<std::string>& launchers);

void WriteText(const PlayReport& report, std::ostream& out);
Json ReportJson(const PlayReport& report);

#endif  // VELMORA_TOOLS_HOST_REPORT_H
