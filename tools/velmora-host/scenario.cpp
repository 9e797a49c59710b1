#include "velmora-host/scenario.h"

#include <fstream>
#include <set>
#include <sstream>

#include "host/scenario_host.h"

namespace {

// A problem at one place of the document; thrown while reading, caught once.
struct ScenarioProblem {
  std::string place;
  std::string what;
};

std::string TypeName(const Json& value) {
  if (value.is_number_integer()) return "an integer";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "true or false";
  if (value.is_null()) return "null";
  if (value.is_array()) return "a list";
  return "an object";
}

[[noreturn]] void Fail(const std::string& place, const std::string& what) { throw ScenarioProblem{place, what}; }

[[noreturn]] void WrongType(const std::string& place, const char* wanted, const Json& value) {
  Fail(place, std::string("expected ") + wanted + ", found " + TypeName(value));
}

std::string Member(const std::string& place, const std::string& key) {
  return place.empty() ? key : place + "." + key;
}

std::string Index(const std::string& place, size_t i) { return place + "[" + std::to_string(i) + "]"; }

// An object whose keys must all be known.
const Json& Object(const Json& value, const std::string& place, const std::set<std::string>& known) {
  if (!value.is_object()) WrongType(place, "an object", value);
  for (const auto& item : value.items()) {
    if (known.count(item.key())) continue;
    std::string list;
    for (const std::string& key : known) list += (list.empty() ? "" : ", ") + key;
    Fail(Member(place, item.key()), "unknown key (known here: " + list + ")");
  }
  return value;
}

std::string Text(const Json& value, const std::string& place) {
  if (!value.is_string()) WrongType(place, "a string", value);
  return value.get<std::string>();
}

bool Flag(const Json& value, const std::string& place) {
  if (!value.is_boolean()) WrongType(place, "true or false", value);
  return value.get<bool>();
}

LONG Integer(const Json& value, const std::string& place) {
  if (!value.is_number_integer()) WrongType(place, "an integer", value);
  const long long number = value.get<long long>();
  if (number < -2147483648LL || number > 2147483647LL) Fail(place, "does not fit in 32 bits");
  return static_cast<LONG>(number);
}

const Json& List(const Json& value, const std::string& place) {
  if (!value.is_array()) WrongType(place, "a list", value);
  return value;
}

std::vector<std::string> Texts(const Json& value, const std::string& place) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < List(value, place).size(); ++i) texts.push_back(Text(value[i], Index(place, i)));
  return texts;
}

// A value the tree holds: an integer (I4), a string, true or false.
void CheckTreeValue(const Json& value, const std::string& place) {
  if (value.is_number_integer()) {
    (void)Integer(value, place);  // only its range is checked here
    return;
  }
  if (!value.is_string() && !value.is_boolean()) WrongType(place, "an integer, a string, true or false", value);
}

void CheckTree(const Json& node, const std::string& place) {
  if (!node.is_object()) WrongType(place, "an object", node);
  for (const auto& item : node.items()) {
    const std::string at = Member(place, item.key());
    if (item.key().empty()) Fail(at, "a node or value needs a name");
    if (item.value().is_object()) {
      CheckTree(item.value(), at);
    } else {
      CheckTreeValue(item.value(), at);
    }
  }
}

const char* const kOptionKeys[] = {"RUN_OPT", "OV_DSC_OPT", "EXPL_DSC_OPT", "SPECAPP_DSC_OPT"};

using velmora_scenario::AppRow;
using velmora_scenario::I4Value;
using velmora_scenario::Item;
using velmora_scenario::Step;
using velmora_scenario::StepKind;
using velmora_scenario::Value;

// What an event changes in the data object before it is played: options
// (none: the item is removed) and, when given, the whole application list.
struct Settings {
  std::vector<std::pair<std::string, std::optional<LONG>>> options;
  std::optional<std::vector<AppRow>> applications;
};

Item OptionItem(const std::string& name, LONG value) { return Item{Utf16(name), I4Value(value)}; }

Settings ReadSettings(const Json& value, const std::string& place) {
  std::set<std::string> known(std::begin(kOptionKeys), std::end(kOptionKeys));
  known.insert("applications");
  Settings settings;
  for (const auto& item : Object(value, place, known).items()) {
    const std::string at = Member(place, item.key());
    if (item.key() != "applications") {
      std::optional<LONG> option;
      if (!item.value().is_null()) option = Integer(item.value(), at);
      settings.options.emplace_back(item.key(), option);
      continue;
    }
    std::vector<AppRow> rows;
    for (size_t i = 0; i < List(item.value(), at).size(); ++i) {
      const std::string rowAt = Index(at, i);
      const Json& row = Object(item.value()[i], rowAt,
                               {"application", "file", "folder", "arguments", "launch", "children"});
      AppRow app;
      if (row.contains("application")) app.app = Utf16(Text(row["application"], Member(rowAt, "application")));
      if (row.contains("file")) app.file = Utf16(Text(row["file"], Member(rowAt, "file")));
      if (row.contains("folder")) app.dir = Utf16(Text(row["folder"], Member(rowAt, "folder")));
      if (row.contains("arguments")) app.args = Utf16(Text(row["arguments"], Member(rowAt, "arguments")));
      if (row.contains("launch")) app.launch = I4Value(Flag(row["launch"], Member(rowAt, "launch")) ? 1 : 0);
      if (row.contains("children")) app.children = I4Value(Flag(row["children"], Member(rowAt, "children")) ? 1 : 0);
      rows.push_back(app);
    }
    settings.applications = rows;
  }
  return settings;
}

// An event and the host's changes before it, appended to steps.
void ReadEvent(const Json& value, const std::string& place, std::vector<Step>* steps) {
  Step event;
  Settings settings;
  const Json* name = &value;
  std::string nameAt = place;
  bool component = false;
  if (!value.is_string()) {
    const Json& object = Object(value, place, {"event", "settings", "components"});
    if (!object.contains("event")) Fail(place, "an event needs \"event\": its name");
    name = &object["event"];
    nameAt = Member(place, "event");
    if (object.contains("settings")) settings = ReadSettings(object["settings"], Member(place, "settings"));
    if (object.contains("components")) {
      const std::string at = Member(place, "components");
      component = true;
      for (size_t i = 0; i < List(object["components"], at).size(); ++i) {
        const std::string fileAt = Index(at, i);
        const Json& file = Object(object["components"][i], fileAt, {"file", "children"});
        if (!file.contains("file")) Fail(fileAt, "a component file needs \"file\"");
        AppRow row;
        row.file = Utf16(Text(file["file"], Member(fileAt, "file")));
        if (file.contains("children")) row.children = I4Value(Flag(file["children"], Member(fileAt, "children")) ? 1 : 0);
        event.rows.push_back(row);
      }
    }
  }
  const std::string text = Text(*name, nameAt);
  const std::optional<RunEvent> known = RunEventNamed(text);
  if (!known) Fail(nameAt, "unknown event \"" + text + "\" (known: " + RunEventNames() + ")");
  event.event = RunEventName(*known);
  if (component) {
    // A component's data object holds its options and its files only.
    event.data = velmora_scenario::kComponentData;
    for (const auto& option : settings.options) {
      if (option.second) event.items.push_back(OptionItem(option.first, *option.second));
    }
    steps->push_back(event);
    return;
  }
  for (const auto& option : settings.options) {
    Step change;
    change.kind = option.second ? StepKind::ChangeItem : StepKind::RemoveItem;
    change.item = OptionItem(option.first, option.second.value_or(0));
    steps->push_back(change);
  }
  if (settings.applications) {
    Step rows;
    rows.kind = StepKind::SetRows;
    rows.rows = *settings.applications;
    steps->push_back(rows);
  }
  steps->push_back(event);
}

ScenarioExpect ReadExpect(const Json& value, const std::string& place) {
  const Json& object = Object(value, place, {"tree", "launched", "launchers"});
  ScenarioExpect expect;
  if (object.contains("tree")) {
    const std::string at = Member(place, "tree");
    if (!object["tree"].is_object()) WrongType(at, "an object", object["tree"]);
    for (const auto& node : object["tree"].items()) {
      const std::string nodeAt = Member(at, node.key());
      if (!node.value().is_object()) WrongType(nodeAt, "an object of values", node.value());
      std::vector<std::pair<std::string, Json>> values;
      for (const auto& item : node.value().items()) {
        if (!item.value().is_null()) CheckTreeValue(item.value(), Member(nodeAt, item.key()));
        values.emplace_back(item.key(), item.value());
      }
      expect.tree.emplace_back(node.key(), values);
    }
  }
  if (object.contains("launched")) expect.launched = Texts(object["launched"], Member(place, "launched"));
  if (object.contains("launchers")) expect.launchers = Texts(object["launchers"], Member(place, "launchers"));
  return expect;
}

// A value the tree holds (CheckTreeValue checked its type).
Value TreeValue(const Json& value) {
  if (value.is_boolean()) {
    Value flag;
    flag.kind = static_cast<uint32_t>(velmora_scenario::ValueKind::Bool);
    flag.number = value.get<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
    return flag;
  }
  if (value.is_string()) return velmora_scenario::TextValue(Utf16(value.get<std::string>()));
  return I4Value(value.get<long long>());
}

// The nodes and values of a tree given in the file, below the node at path.
void TreeOps(const Json& node, const WideString& path, std::vector<velmora_scenario::TreeOp>* ops) {
  for (const auto& item : node.items()) {
    velmora_scenario::TreeOp op;
    op.node = path;
    op.name = Utf16(item.key());
    if (item.value().is_object()) {
      op.kind = static_cast<uint32_t>(velmora_scenario::TreeOpKind::AddChild);
      ops->push_back(op);
      TreeOps(item.value(), path.empty() ? op.name : path + OLESTR("/") + op.name, ops);
      continue;
    }
    op.kind = static_cast<uint32_t>(velmora_scenario::TreeOpKind::PutValue);
    op.value = TreeValue(item.value());
    ops->push_back(op);
  }
}

ScenarioDocument ReadScenario(const Json& document) {
  const Json& top = Object(document, "", {"description", "host", "settings", "events", "expect"});
  ScenarioDocument file;
  velmora_scenario::Scenario& scenario = file.scenario;
  // The launcher's ProgID is mapped for the play, and removed after.
  scenario.launcherProgId = true;
  if (top.contains("description")) scenario.description = Text(top["description"], "description");
  if (top.contains("host")) {
    const Json& host =
        Object(top["host"], "host", {"tree", "addins", "run_mode", "locator", "support_automation", "launcher"});
    if (host.contains("tree")) {
      CheckTree(host["tree"], "host.tree");
      scenario.bareTree = true;
      TreeOps(host["tree"], WideString(), &scenario.tree);
    }
    if (host.contains("addins")) {
      for (const std::string& name : Texts(host["addins"], "host.addins")) {
        velmora_scenario::AddIn addIn;
        addIn.name = Utf16(name);
        scenario.addIns.push_back(addIn);
      }
    }
    if (host.contains("run_mode")) scenario.runMode = Integer(host["run_mode"], "host.run_mode");
    if (host.contains("locator")) {
      if (!host["locator"].is_object()) WrongType("host.locator", "an object", host["locator"]);
      for (const auto& item : host["locator"].items()) {
        scenario.locator.push_back(
            {Utf16(item.key()), Utf16(Text(item.value(), Member("host.locator", item.key())))});
      }
    }
    if (host.contains("support_automation")) {
      velmora_scenario::TreeOp op;
      op.kind = static_cast<uint32_t>(velmora_scenario::TreeOpKind::PutValue);
      op.name = OLESTR("SupportAutomation");
      op.value = I4Value(Flag(host["support_automation"], "host.support_automation") ? 1 : 0);
      scenario.tree.push_back(op);
    }
    if (host.contains("launcher")) scenario.launcherClassRegistered = Flag(host["launcher"], "host.launcher");
  }
  if (top.contains("settings")) {
    const Settings settings = ReadSettings(top["settings"], "settings");
    for (const auto& option : settings.options) {
      // Removing an item from the fresh data object changes nothing.
      if (option.second) scenario.items.push_back(OptionItem(option.first, *option.second));
    }
    if (settings.applications) {
      scenario.rows = *settings.applications;
      if (scenario.rows.empty()) {
        // Empty lists are lists still: the host holds them.
        Step rows;
        rows.kind = StepKind::SetRows;
        scenario.steps.push_back(rows);
      }
    }
  }
  if (!top.contains("events")) Fail("events", "missing: a scenario plays at least one event");
  for (size_t i = 0; i < List(top["events"], "events").size(); ++i) {
    ReadEvent(top["events"][i], Index("events", i), &scenario.steps);
  }
  if (top.contains("expect")) file.expect = ReadExpect(top["expect"], "expect");
  return file;
}

// Line and column (both from 1) of a byte offset.
std::pair<size_t, size_t> LineAndColumn(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

}  // namespace

bool ParseScenario(const std::string& text, const std::string& source, ScenarioDocument* scenario,
                   std::string* error) {
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // nlohmann's byte is one past the offending character (1-based).
    const auto [line, column] = LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
    std::string what = e.what();
    const size_t detail = what.find(": ");
    if (detail != std::string::npos) what = what.substr(detail + 2);
    *error = source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": not valid JSON: " + what;
    return false;
  }
  try {
    *scenario = ReadScenario(document);
  } catch (const ScenarioProblem& problem) {
    *error = source + ": " + (problem.place.empty() ? "" : problem.place + ": ") + problem.what;
    return false;
  }
  return true;
}

bool LoadScenario(const std::string& path, ScenarioDocument* scenario, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ": cannot read the scenario file (missing, or not readable)";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseScenario(text.str(), path, scenario, error);
}
