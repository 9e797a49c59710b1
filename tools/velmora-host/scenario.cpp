#include "velmora-host/scenario.h"

#include <fstream>
#include <set>
#include <sstream>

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

ScenarioSettings ReadSettings(const Json& value, const std::string& place) {
  std::set<std::string> known(std::begin(kOptionKeys), std::end(kOptionKeys));
  known.insert("applications");
  ScenarioSettings settings;
  for (const auto& item : Object(value, place, known).items()) {
    const std::string at = Member(place, item.key());
    if (item.key() != "applications") {
      std::optional<LONG> option;
      if (!item.value().is_null()) option = Integer(item.value(), at);
      settings.options.emplace_back(item.key(), option);
      continue;
    }
    std::vector<ScenarioAppRow> rows;
    for (size_t i = 0; i < List(item.value(), at).size(); ++i) {
      const std::string rowAt = Index(at, i);
      const Json& row = Object(item.value()[i], rowAt,
                               {"application", "file", "folder", "arguments", "launch", "children"});
      ScenarioAppRow app;
      if (row.contains("application")) app.application = Text(row["application"], Member(rowAt, "application"));
      if (row.contains("file")) app.file = Text(row["file"], Member(rowAt, "file"));
      if (row.contains("folder")) app.folder = Text(row["folder"], Member(rowAt, "folder"));
      if (row.contains("arguments")) app.arguments = Text(row["arguments"], Member(rowAt, "arguments"));
      if (row.contains("launch")) app.launch = Flag(row["launch"], Member(rowAt, "launch"));
      if (row.contains("children")) app.children = Flag(row["children"], Member(rowAt, "children"));
      rows.push_back(app);
    }
    settings.applications = rows;
  }
  return settings;
}

ScenarioEvent ReadEvent(const Json& value, const std::string& place) {
  ScenarioEvent event;
  const Json* name = &value;
  std::string nameAt = place;
  if (!value.is_string()) {
    const Json& object = Object(value, place, {"event", "settings", "components"});
    if (!object.contains("event")) Fail(place, "an event needs \"event\": its name");
    name = &object["event"];
    nameAt = Member(place, "event");
    if (object.contains("settings")) event.settings = ReadSettings(object["settings"], Member(place, "settings"));
    if (object.contains("components")) {
      const std::string at = Member(place, "components");
      std::vector<ScenarioComponentFile> files;
      for (size_t i = 0; i < List(object["components"], at).size(); ++i) {
        const std::string fileAt = Index(at, i);
        const Json& file = Object(object["components"][i], fileAt, {"file", "children"});
        if (!file.contains("file")) Fail(fileAt, "a component file needs \"file\"");
        ScenarioComponentFile component;
        component.file = Text(file["file"], Member(fileAt, "file"));
        if (file.contains("children")) component.children = Flag(file["children"], Member(fileAt, "children"));
        files.push_back(component);
      }
      event.components = files;
    }
  }
  const std::string text = Text(*name, nameAt);
  const std::optional<RunEvent> known = RunEventNamed(text);
  if (!known) Fail(nameAt, "unknown event \"" + text + "\" (known: " + RunEventNames() + ")");
  event.event = *known;
  return event;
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

Scenario ReadScenario(const Json& document) {
  const Json& top = Object(document, "", {"description", "host", "settings", "events", "expect"});
  Scenario scenario;
  scenario.tree = DefaultScenarioTree();
  if (top.contains("description")) scenario.description = Text(top["description"], "description");
  if (top.contains("host")) {
    const Json& host =
        Object(top["host"], "host", {"tree", "addins", "run_mode", "locator", "support_automation", "launcher"});
    if (host.contains("tree")) {
      CheckTree(host["tree"], "host.tree");
      scenario.tree = host["tree"];
    }
    if (host.contains("addins")) scenario.addins = Texts(host["addins"], "host.addins");
    if (host.contains("run_mode")) scenario.runMode = Integer(host["run_mode"], "host.run_mode");
    if (host.contains("locator")) {
      if (!host["locator"].is_object()) WrongType("host.locator", "an object", host["locator"]);
      for (const auto& item : host["locator"].items()) {
        scenario.locator.emplace_back(item.key(), Text(item.value(), Member("host.locator", item.key())));
      }
    }
    if (host.contains("support_automation")) {
      scenario.tree["SupportAutomation"] = Flag(host["support_automation"], "host.support_automation") ? 1 : 0;
    }
    if (host.contains("launcher")) scenario.launcher = Flag(host["launcher"], "host.launcher");
  }
  if (top.contains("settings")) scenario.settings = ReadSettings(top["settings"], "settings");
  if (!top.contains("events")) Fail("events", "missing: a scenario plays at least one event");
  for (size_t i = 0; i < List(top["events"], "events").size(); ++i) {
    scenario.events.push_back(ReadEvent(top["events"][i], Index("events", i)));
  }
  if (top.contains("expect")) scenario.expect = ReadExpect(top["expect"], "expect");
  return scenario;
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

Json DefaultScenarioTree() {
  return Json::parse(R"({
    "SupportAutomation": 1,
    "Hooks": {"all": {"bbHook": 1, "GetMessageHook": 0, "WndProcHook": 0}},
    "HooksMgr": {"DllInjector": {"ALWAYS": {"DEFAULT": {"Enabled": 0}}}}
  })");
}

bool ParseScenario(const std::string& text, const std::string& source, Scenario* scenario, std::string* error) {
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

bool LoadScenario(const std::string& path, Scenario* scenario, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ": cannot read the scenario file (missing, or not readable)";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseScenario(text.str(), path, scenario, error);
}

std::string ExpandHostDir(const std::string& text, const std::string& folder) {
  static const std::string kToken = "${HOST_DIR}";
  std::string out = text;
  for (size_t at = out.find(kToken); at != std::string::npos; at = out.find(kToken, at + folder.size())) {
    out.replace(at, kToken.size(), folder);
  }
  return out;
}
