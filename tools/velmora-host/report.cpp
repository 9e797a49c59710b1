/*
 * Turns what a play recorded into a report. ChangesIn maps the host's call log to HostChange
 * records, ValueJson and TreeJson write values and the option tree the way the scenario writes
 * them, and CheckExpect compares the final state with the scenario's expect section. WriteText and
 * ReportJson both read one PlayReport. The text form merges runs of value sets on one node and
 * interleaves debug lines by log position, while the JSON form lists each change separately. Both
 * forms leave out changes, debug lines and the tree when quiet is set, and add per-event times
 * only when rounds is above zero.
 */
#include "velmora-host/report.h"

#include <algorithm>
#include <iomanip>

#include "host/host_text.h"
#include "velmora-host/event_times.h"
#include "velmora-host/hresult_text.h"
#include "host/scenario_host.h"

namespace {

// An absent or empty child leaves node as it is, with no trailing slash: ("A", "") gives "A", and
// ("A", "B") gives "A/B".
std::string Joined(const std::string& node, const std::optional<std::string>& child) {
  return child && !child->empty() ? node + "/" + *child : node;
}

std::string ValueText(const Json& value) { return value.dump(); }

std::string ValueText(const VARIANT& value) { return ValueJson(value).dump(); }

// Only ASCII capitals are changed, by adding 32; every other byte, UTF-8 included, passes through,
// so names compare without regard to ASCII case only.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// Comma-joined in square brackets: {"a", "b"} gives "[a, b]", and an empty list gives "[]".
std::string ListText(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return text + "]";
}

// Order and count both matter: the lists must be the same length and match position by position,
// ignoring ASCII case.
bool SameNames(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Whether the tree's value is the one the scenario wrote.
bool Matches(const Json& expected, const VARIANT& actual) {
  // The expected value's JSON type decides which VARIANT type it needs. A boolean needs VT_BOOL,
  // and any nonzero boolVal counts as true; a string needs VT_BSTR with equal UTF-8. Anything else
  // is read as an integer and needs VT_I4 with the same value.
  if (expected.is_boolean()) return actual.vt == VT_BOOL && (actual.boolVal != VARIANT_FALSE) == expected.get<bool>();
  if (expected.is_string()) return actual.vt == VT_BSTR && HostUtf8(HostBstrStr(actual.bstrVal)) == expected.get<std::string>();
  return actual.vt == VT_I4 && actual.lVal == expected.get<long long>();
}

// Flag, then level, joined by a comma inside parentheses with a leading space: flag 1 and level 2
// give " (flag 1, level 2)", and neither gives "".
std::string Details(const HostChange& change) {
  std::string details;
  if (change.flag) details += "flag " + std::to_string(static_cast<long long>(*change.flag));
  if (change.level) {
    details += (details.empty() ? "" : ", ") + std::string("level ") + std::to_string(static_cast<long long>(*change.level));
  }
  return details.empty() ? "" : " (" + details + ")";
}

// A change without a value prints its name with "?".
std::string Assignment(const HostChange& change) {
  return change.name + " = " + (change.value ? ValueText(*change.value) : "?");
}

// Whether next joins change's line: values set on one node alike, neither failing.
bool SameLine(const HostChange& change, const HostChange& next) {
  // Flag and level must be equal too, so the one Details suffix printed for a merged line holds
  // for every value in it. A failed set never merges, so its own HRESULT is always shown.
  return change.op == "set value" && next.op == "set value" && change.node == next.node && change.hr == S_OK &&
         next.hr == S_OK && change.flag == next.flag && change.level == next.level;
}

// Only the first change's op, node, details and hr are printed. For value sets every entry adds
// its assignment, so two sets on "TestOptions/A" print as "set TestOptions/A: x = 1, y = true". A
// launcher's name is written JSON-quoted.
std::string ChangeText(const std::vector<HostChange>& changes) {
  const HostChange& change = changes.front();
  std::string text = change.op == "set value" ? "set " : change.op + " ";
  if (change.op == "register launcher") {
    text += Json(change.name).dump();
  } else if (change.op == "set value") {
    text += change.node + ": ";
    for (size_t i = 0; i < changes.size(); ++i) text += (i ? ", " : "") + Assignment(changes[i]);
    text += Details(change);
  } else {
    text += change.node;
  }
  if (change.hr != S_OK) text += "  -> " + HresultWithName(change.hr);
  return text;
}

// Times from every round are grouped by event name, and SetRack is one group among them.
std::vector<std::pair<std::string, TimeSummary>> EventTimes(const PlayReport& report) {
  std::vector<std::pair<std::string, double>> timed;
  for (const EventReport& event : report.events) timed.emplace_back(event.name, event.ms);
  return SummariseByKind(timed);
}

// Fixed column widths: the name is left-aligned in 20 characters and each number right-aligned
// after it.
void WriteTimes(const PlayReport& report, std::ostream& out) {
  out << "\ntimes per event over " << report.rounds << " round" << (report.rounds == 1 ? "" : "s")
      << ", the add-in's call alone (ms):\n";
  out << "  " << std::left << std::setw(20) << "event" << std::right << std::setw(7) << "count" << std::setw(11)
      << "median" << std::setw(11) << "p95" << std::setw(11) << "max" << "\n";
  for (const auto& kind : EventTimes(report)) {
    const TimeSummary& times = kind.second;
    out << "  " << std::left << std::setw(20) << kind.first << std::right << std::setw(7) << times.count
        << std::setw(11) << MillisecondsText(times.median) << std::setw(11) << MillisecondsText(times.p95)
        << std::setw(11) << MillisecondsText(times.max) << "\n";
  }
}

void WriteChanges(const EventReport& event, std::ostream& out) {
  // Changes and debug lines in the order they happened; values set on
  // one node in a row share a line.
  size_t trace = 0;
  for (size_t i = 0; i < event.changes.size();) {
    // A debug line carries the log's size when it was captured, so a line at position 5 came
    // before call 5 and is printed ahead of the change at position 5.
    for (; trace < event.trace.size() && event.trace[trace].position <= event.changes[i].position; ++trace) {
      out << "  debug  " << event.trace[trace].text << "\n";
    }
    std::vector<HostChange> line = {event.changes[i]};
    for (++i; i < event.changes.size() && SameLine(line.back(), event.changes[i]); ++i) {
      // A debug line due before the next change ends the merge, so the order stays true even
      // inside a run of value sets.
      if (trace < event.trace.size() && event.trace[trace].position <= event.changes[i].position) break;
      line.push_back(event.changes[i]);
    }
    out << "  " << ChangeText(line) << "\n";
  }
  // Debug lines after the last change, or every debug line when the event made no change.
  for (; trace < event.trace.size(); ++trace) out << "  debug  " << event.trace[trace].text << "\n";
}

// One entry per change, with no merging. Empty node and name fields, absent optionals and S_OK are
// left out, so hr appears only for a failing call.
Json ChangesJson(const std::vector<HostChange>& changes) {
  Json items = Json::array();
  for (const HostChange& change : changes) {
    Json entry = Json::object();
    entry["op"] = change.op;
    if (!change.node.empty()) entry["node"] = change.node;
    if (!change.name.empty()) entry["name"] = change.name;
    if (change.value) entry["value"] = *change.value;
    if (change.flag) entry["flag"] = static_cast<long long>(*change.flag);
    if (change.level) entry["level"] = static_cast<long long>(*change.level);
    if (change.hr != S_OK) entry["hr"] = HostHresultText(change.hr);
    items.push_back(entry);
  }
  return items;
}

// A node's values are written before its children, and each level is indented two more spaces. A
// non-object item is a value; an object item is a child, written by recursion.
void WriteTree(const Json& node, int depth, std::ostream& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (const auto& item : node.items()) {
    if (!item.value().is_object()) out << indent << item.key() << " = " << ValueText(item.value()) << "\n";
  }
  for (const auto& item : node.items()) {
    if (!item.value().is_object()) continue;
    out << indent << item.key() << "\n";
    WriteTree(item.value(), depth + 1, out);
  }
}

}  // namespace

// The loop stops at end or at the log's current size, whichever is smaller. Only the four
// operations below become changes; every other operation is skipped. position keeps the absolute
// log index, which WriteChanges compares with debug-line positions.
std::vector<HostChange> ChangesIn(const CHostCallLog& log, size_t first, size_t end) {
  std::vector<HostChange> changes;
  const std::vector<CHostCall>& calls = log.All();
  for (size_t i = first; i < end && i < calls.size(); ++i) {
    const CHostCall& call = calls[i];
    HostChange change;
    change.hr = call.hr;
    change.position = i;
    switch (call.operation) {
      case HostOperation::AddNode:
      case HostOperation::RemoveNode:
        change.op = call.operation == HostOperation::AddNode ? "add node" : "remove node";
        change.node = Joined(call.object, call.entry);
        break;
      // SetValue changes call.object itself and names the value in entry, while SetNodeValue
      // changes the entry under object and names the value in valueName. Both become "set value",
      // so they merge alike.
      case HostOperation::SetValue:
        change.op = "set value";
        change.node = call.object;
        change.name = call.entry.value_or("");
        break;
      case HostOperation::SetNodeValue:
        change.op = "set value";
        change.node = Joined(call.object, call.entry);
        change.name = call.valueName.value_or("");
        break;
      case HostOperation::AddLauncher:
        change.op = "register launcher";
        change.name = call.entry.value_or("");
        break;
      default:
        continue;
    }
    if (call.value) change.value = ValueJson(*call.value);
    // Only SetNodeValue carries a flag; level is copied for every kind of operation.
    if (call.operation == HostOperation::SetNodeValue) change.flag = call.flag;
    change.level = call.level;
    changes.push_back(change);
  }
  return changes;
}

Json ValueJson(const VARIANT& value) {
  switch (value.vt) {
    case VT_I4: return static_cast<long long>(value.lVal);
    case VT_BSTR: return HostUtf8(HostBstrStr(value.bstrVal));
    case VT_BOOL: return value.boolVal != VARIANT_FALSE;
    default: return HostVariantText(value);
  }
}

// Values first, then children, keyed by name. A child whose lookup returns null is left out, and a
// child with the same name as a value replaces it.
Json TreeJson(CHostOptionsNode& node) {
  Json tree = Json::object();
  for (const std::string& name : node.ValueNames()) tree[name] = ValueJson(node.PeekValue(Utf16(name).c_str()));
  for (const std::string& name : node.ChildNames()) {
    ATL::CComPtr<CHostOptionsNode> child = node.Child(Utf16(name).c_str());
    if (child) tree[name] = TreeJson(*child);
  }
  return tree;
}

// Each expected node is found from root and each of its values checked in turn. A null expected
// value means the value must be absent, and a missing node counts as absent. Otherwise the node,
// then the value, then equality are checked, and only the first failing check is reported for that
// value.
std::vector<std::string> CheckExpect(const ScenarioExpect& expect, CHostOptionsNode& root,
                                     const std::vector<ProcessReport>& launched,
                                     const std::vector<std::string>& launchers) {
  std::vector<std::string> differences;
  for (const auto& node : expect.tree) {
    const std::string path = root.Path() + "/" + node.first;
    ATL::CComPtr<CHostOptionsNode> found = root.Find(Utf16(node.first).c_str());
    for (const auto& value : node.second) {
      const WideString name = Utf16(value.first);
      const bool present = found && found->HasValue(name.c_str());
      if (value.second.is_null()) {
        if (present) differences.push_back(path + ": " + value.first + ": expected absent, found " + ValueText(found->PeekValue(name.c_str())));
        continue;
      }
      if (!found) {
        differences.push_back(path + ": " + value.first + ": expected " + ValueText(value.second) + ", found no such node");
        continue;
      }
      if (!present) {
        differences.push_back(path + ": " + value.first + ": expected " + ValueText(value.second) + ", found no such value");
        continue;
      }
      const ATL::CComVariant actual = found->PeekValue(name.c_str());
      if (!Matches(value.second, actual)) {
        differences.push_back(path + ": " + value.first + ": expected " + ValueText(value.second) + ", found " + ValueText(actual));
      }
    }
  }
  if (expect.launched) {
    std::vector<std::string> images;
    // Images are listed in the order the processes were seen, so an expected list must follow
    // launch order.
    for (const ProcessReport& process : launched) images.push_back(process.process.image);
    if (!SameNames(*expect.launched, images)) {
      differences.push_back("launched: expected " + ListText(*expect.launched) + ", found " + ListText(images));
    }
  }
  // Launcher names are checked only when the expect section lists them, in order and ignoring
  // ASCII case.
  if (expect.launchers && !SameNames(*expect.launchers, launchers)) {
    differences.push_back("launchers: expected " + ListText(*expect.launchers) + ", found " + ListText(launchers));
  }
  return differences;
}

// A round header is printed only when rounds is above 1, each time an event's round differs from
// the last. With --repeat 1 no header appears, yet the times table is still written.
void WriteText(const PlayReport& report, std::ostream& out) {
  out << "scenario: " << report.scenario << "\n";
  if (!report.description.empty()) out << "          " << report.description << "\n";
  out << "add-in:   " << report.addin << "\n";
  int round = 0;
  for (const EventReport& event : report.events) {
    if (report.rounds > 1 && event.round != round) {
      round = event.round;
      out << "\n-- round " << round << " of " << report.rounds << "\n";
    }
    out << "\n" << event.name << " -> " << HresultWithName(event.hr) << "  (" << MillisecondsText(event.ms)
        << " ms)\n";
    if (!report.quiet) WriteChanges(event, out);
    for (const WatchedProcess& process : event.launched) {
      out << "  launched " << process.image << " (pid " << process.pid << ")\n";
    }
  }
  if (!report.quiet) {
    out << "\noption tree after the last event:\nTestOptions\n";
    WriteTree(report.tree, 1, out);
  }
  out << "\nlaunched processes:" << (report.launched.empty() ? " none" : "") << "\n";
  for (const ProcessReport& process : report.launched) {
    out << "  " << process.process.image << " (pid " << process.process.pid << "): "
        << (process.running ? "running" : "exited") << "\n";
  }
  out << "launchers registered: " << (report.launchers.empty() ? "none" : ListText(report.launchers)) << "\n";
  if (report.rounds > 0) WriteTimes(report, out);
  // With no expect section, no verdict line is written at all; an empty list of differences prints
  // "met".
  if (!report.differences) return;
  if (report.differences->empty()) {
    out << "\nexpect: met\n";
    return;
  }
  out << "\nexpect: NOT met, " << report.differences->size() << " difference(s):\n";
  for (const std::string& difference : *report.differences) out << "  " << difference << "\n";
}

// Most keys are always present. round and times appear only when rounds is above zero, changes and
// tree only when not quiet, and trace only when traced and not quiet. Without an expect section,
// expect is null rather than absent.
Json ReportJson(const PlayReport& report) {
  Json document = Json::object();
  document["scenario"] = report.scenario;
  document["description"] = report.description;
  document["addin"] = report.addin;
  Json events = Json::array();
  for (const EventReport& event : report.events) {
    Json item = Json::object();
    item["event"] = event.name;
    item["hr"] = HostHresultText(event.hr);
    item["hr_name"] = HresultName(event.hr);
    item["time_ms"] = event.ms;
    if (report.rounds > 0) item["round"] = event.round;
    if (!report.quiet) item["changes"] = ChangesJson(event.changes);
    Json launched = Json::array();
    for (const WatchedProcess& process : event.launched) {
      launched.push_back({{"image", process.image}, {"pid", static_cast<long long>(process.pid)}});
    }
    item["launched"] = launched;
    if (report.traced && !report.quiet) {
      Json trace = Json::array();
      for (const TraceLine& line : event.trace) trace.push_back(line.text);
      item["trace"] = trace;
    }
    events.push_back(item);
  }
  document["events"] = events;
  if (!report.quiet) document["tree"] = report.tree;
  Json launched = Json::array();
  for (const ProcessReport& process : report.launched) {
    launched.push_back({{"image", process.process.image},
                        {"pid", static_cast<long long>(process.process.pid)},
                        {"running", process.running}});
  }
  document["launched"] = launched;
  document["launchers"] = report.launchers;
  if (report.rounds > 0) {
    Json kinds = Json::array();
    for (const auto& kind : EventTimes(report)) {
      kinds.push_back({{"event", kind.first},
                       {"count", kind.second.count},
                       {"median_ms", kind.second.median},
                       {"p95_ms", kind.second.p95},
                       {"max_ms", kind.second.max}});
    }
    document["times"] = {{"rounds", report.rounds}, {"events", kinds}};
  }
  if (report.differences) {
    document["expect"] = {{"met", report.differences->empty()}, {"differences", *report.differences}};
  } else {
    document["expect"] = nullptr;
  }
  return document;
}
