// Writes the fuzzer's seeds: the scenarios of the event tests (the hook scope
// for each run option, the application list with launching and children,
// the business-component and business-process runs, the launcher's
// registration at load, host objects that fail or answer oddly) and of the
// host program's examples (examples/*.json), as corpus files named
// seed-<name>. Each is checked to read back as written.
//
//   velmora_fuzz_seeds <corpus folder>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/stress/scenario.h"
#include "tests/stress/scenario_bytes.h"
#include "tests/stress/scenario_reader.h"
#include "tests/stress/stress_host.h"
#include "addin/run_event_table.h"

namespace {

using namespace velmora_stress;

// Builds a VT_I4-kind value; TransferValue reads an I4 number only between INT32_MIN and
// INT32_MAX, so n must stay in that range for the read-back check in main to pass.
Value I4(int64_t n) {
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::I4);
  v.number = n;
  return v;
}

// The text is stored once, and repeat says how many copies the host joins. TransferValue writes
// repeat minus one within kMaxRepeat - 1, so repeat runs from 1 to 2048; the default of 1 means a
// single copy.
Value Text(const WideString& text, uint32_t repeat = 1) {
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::Bstr);
  v.text = text;
  v.repeat = repeat;
  return v;
}

// Only the kind is set, which suits kinds such as Null and Empty: TransferValue writes nothing
// after their kind.
Value Of(ValueKind kind) {
  Value v;
  v.kind = static_cast<uint32_t>(kind);
  return v;
}

// Item indexes of the option items (kItemNames).
enum : uint32_t { kRunOpt, kOvDsc, kExplDsc, kSpecAppDsc, kFilesList, kAppsList, kDirsList, kArgsList, kLnchList };

// Wraps a value under one of the option item indexes above.
Item ItemOf(uint32_t name, Value value) {
  Item item;
  item.nameIndex = name;
  item.value = std::move(value);
  return item;
}

// The options of a whole update, as the event tests set them.
void Options(Scenario& s, int64_t runOpt, int64_t own = 1, int64_t explorer = 0, int64_t listed = 1) {
  // Appends in a fixed order: run option, own, explorer, listed. Items already in the scenario are
  // kept. For example, Options(s, 2, 0, 1, 0) gives RunOpt 2, OvDsc 0, ExplDsc 1 and SpecAppDsc 0.
  s.items.push_back(ItemOf(kRunOpt, I4(runOpt)));
  s.items.push_back(ItemOf(kOvDsc, I4(own)));
  s.items.push_back(ItemOf(kExplDsc, I4(explorer)));
  s.items.push_back(ItemOf(kSpecAppDsc, I4(listed)));
}

// File, folder and arguments default to empty texts. Launch and children become I4 values, so a
// seed that wants another kind replaces them afterwards, as long-and-numeric-strings does with
// children.
AppRow Row(const WideString& app, int64_t launch, int64_t children, const WideString& file = OLESTR(""),
           const WideString& dir = OLESTR(""), const WideString& args = OLESTR("")) {
  AppRow row;
  row.app = app;
  row.file = file;
  row.dir = dir;
  row.args = args;
  row.launch = I4(launch);
  row.children = I4(children);
  return row;
}

// Data defaults to 0; seeds pass 1 to send the same event with a different data choice.
Step Event(RunEvent event, uint32_t data = 0) {
  Step step;
  step.kind = static_cast<uint32_t>(event);
  step.data = data;
  return step;
}

// Only the kind is set. Callers fill arg for SetRack, item for ChangeItem and failure for
// AddFailure before placing the step.
Step Change(HostChange change) {
  Step step;
  step.kind = static_cast<uint32_t>(change);
  return step;
}

// The object index, operation and result are stored as given. Once and key default to a failure on
// every call that is not one-shot.
Failure FailureOf(uint32_t object, HostOperation operation, uint32_t result, bool once = false, uint32_t key = 0) {
  Failure f;
  f.object = object;
  f.operation = static_cast<uint32_t>(operation);
  f.result = result;
  f.once = once;
  f.keyIndex = key;
  return f;
}

// A list value of the host's odd shapes: dimensions with their lower
// bounds and counts, cells in memory order.
Value List(ArrayElements elements, std::vector<Bound> bounds, std::vector<Value> cells) {
  // The cells given must not exceed the product of the counts, capped at kMaxCells, since the
  // reader takes no more than that. For example, {{-1,2},{3,2}} allows 2×2 = 4 cells and odd-lists
  // gives four. Bounds must keep lower within -3..5, count within 0..7, and use at most three
  // dimensions.
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::Array);
  v.elements = static_cast<uint32_t>(elements);
  v.bounds = std::move(bounds);
  v.cells = std::move(cells);
  return v;
}

// The name becomes the corpus file seed-<name>; build fills a default-constructed Scenario.
struct Seed {
  const char* name;
  std::function<void(Scenario&)> build;
};

const std::vector<Seed>& Seeds() {
  // Built once on the first call as a function-local static, then shared by every later call.
  static const std::vector<Seed> seeds = {
      {"scope-all", [](Scenario& s) {
         Options(s, 1);
         s.steps = {Event(RunEvent::UpdateDataObject)};
       }},
      {"scope-chosen-rows", [](Scenario& s) {
         Options(s, 2);
         // Three rows: a program with arguments, a quoted path with a file of its own, and a path
         // with a folder and arguments. None is marked to launch.
         s.rows = {Row(OLESTR("tool.exe -x"), 0, 1), Row(OLESTR("\"C:\\apps\\editor.exe\" a.txt"), 0, 1, OLESTR("velmora_absent_doc.exe")),
                   Row(OLESTR("C:\\Program Files\\App\\app.exe"), 0, 0, OLESTR(""), OLESTR("C:\\work"), OLESTR("/q"))};
         s.steps = {Event(RunEvent::UpdateDataObject), Event(RunEvent::UpdateDataObject)};
       }},
      {"scope-explorer-only", [](Scenario& s) {
         Options(s, 2, 0, 1, 0);
         s.steps = {Event(RunEvent::UpdateDataObject)};
       }},
      {"scope-options-missing", [](Scenario& s) {
         // Only the run option is present, so the other three option items are absent when the
         // events arrive.
         s.items = {ItemOf(kRunOpt, I4(2))};
         s.steps = {Event(RunEvent::UpdateDataObject), Event(RunEvent::UpdateDataObject, 1)};
       }},
      {"launch-marked-rows", [](Scenario& s) {
         Options(s, 2, 0);
         // Every row is marked to launch, but none names a plain existing program: a missing
         // program, shell names, a folder, and a document with a missing folder.
         s.rows = {Row(OLESTR("velmora_no_such_program.exe"), 1, 0), Row(OLESTR("My Computer"), 1, 0),
                   Row(OLESTR("C:\\Documents and Settings\\u\\My Documents"), 1, 0), Row(OLESTR("Control Panel\\Printers"), 1, 0),
                   Row(OLESTR("notes.vlmtest"), 1, 0, OLESTR(""), OLESTR("C:\\missing folder"), OLESTR("-a -b"))};
         s.steps = {Event(RunEvent::StartRecord), Event(RunEvent::StartIteration), Event(RunEvent::StartReplay)};
       }},
      {"launch-rows-change-between-runs", [](Scenario& s) {
         Options(s, 2, 0);
         s.rows = {Row(OLESTR("a.exe"), 1, 0), Row(OLESTR("b.exe"), 1, 0)};
         Step change = Change(HostChange::ChangeItem);
         // Replaces the apps list between the two StartRecord events with a 2×1 variant array
         // holding two cells.
         change.item = ItemOf(kAppsList, List(ArrayElements::Variant, {{0, 2}, {0, 1}}, {Text(OLESTR("unused")), Text(OLESTR("c.exe"))}));
         s.steps = {Event(RunEvent::StartRecord), change, Event(RunEvent::StartRecord)};
       }},
      {"bc-replay-in-bpt-run", [](Scenario& s) {
         Options(s, 2);
         s.rows = {Row(OLESTR("bc.exe"), 0, 1)};
         // BC replays start, stop and start again inside one BPT run, and an UpdateDataObject
         // follows EndBPTRun.
         s.steps = {Event(RunEvent::StartBPTRun),   Event(RunEvent::StartBCReplay), Event(RunEvent::UpdateDataObject),
                    Event(RunEvent::StopBCReplay),  Event(RunEvent::StartBCReplay), Event(RunEvent::StartIteration),
                    Event(RunEvent::EndBPTRun),     Event(RunEvent::UpdateDataObject)};
       }},
      {"bc-record", [](Scenario& s) {
         Options(s, 2);
         s.steps = {Event(RunEvent::StartBCRecord), Event(RunEvent::StartIteration), Event(RunEvent::StopBCRecord),
                    Event(RunEvent::StopRecord),    Event(RunEvent::CloseTest)};
       }},
      {"post-load-registers-launcher", [](Scenario& s) {
         Options(s, 1);
         s.steps = {Event(RunEvent::PostLoad)};
       }},
      {"post-load-launcher-refused", [](Scenario& s) {
         Options(s, 1);
         // Three is the most launchers the reader accepts.
         s.launcherClassRegistered = false;
         s.launchers = 3;
         s.steps = {Event(RunEvent::PostLoad), Event(RunEvent::PostLoad, 1)};
       }},
      {"web-addin-browser", [](Scenario& s) {
         Options(s, 2);
         // Three add-ins: one by vocabulary index 0, one with index 4 and a name text, and one
         // left at default apart from form 1. Form is read within 0..4.
         AddIn web;
         web.nameIndex = 0;
         AddIn odd;
         odd.nameIndex = 4;
         odd.name = OLESTR("Web ");
         AddIn empty;
         empty.form = 1;
         s.addIns = {web, odd, empty};
         s.steps = {Event(RunEvent::UpdateDataObject)};
       }},
      {"restricted-run-mode", [](Scenario& s) {
         Options(s, 2);
         // Run mode 1 lies inside the -1..3 range that TransferScenario accepts without a
         // mismatch.
         s.runMode = 1;
         s.rows = {Row(OLESTR("tool.exe"), 0, 1)};
         s.steps = {Event(RunEvent::UpdateDataObject)};
       }},
      {"tree-bare-and-failing", [](Scenario& s) {
         Options(s, 2);
         // A bare tree plus two failures, the second one-shot, so the two UpdateDataObject events
         // can see different answers.
         s.bareTree = true;
         s.failures = {FailureOf(0, HostOperation::GetNode, 2), FailureOf(7, HostOperation::GetObject, 4, true)};
         s.steps = {Event(RunEvent::UpdateDataObject), Event(RunEvent::UpdateDataObject)};
       }},
      {"hooks-write-fails-midway", [](Scenario& s) {
         Options(s, 2);
         s.rows = {Row(OLESTR("a.exe"), 0, 1), Row(OLESTR("b.exe"), 0, 0)};
         // The one-shot SetNodeValue failure is added only after the first update and cleared
         // before the third, so only the middle update meets it.
         Step fail = Change(HostChange::AddFailure);
         fail.failure = FailureOf(1, HostOperation::SetNodeValue, 2, true);
         s.steps = {Event(RunEvent::UpdateDataObject), fail, Event(RunEvent::UpdateDataObject),
                    Change(HostChange::ClearFailures), Event(RunEvent::UpdateDataObject)};
       }},
      {"odd-lists", [](Scenario& s) {
         Options(s, 2);
         // Lists of odd shapes: a 2×2 variant array with nonzero lower bounds and Null and Empty
         // cells, a one-dimensional text array of numbers, and a three-dimensional I4 array.
         s.items.push_back(ItemOf(kAppsList, List(ArrayElements::Variant, {{-1, 2}, {3, 2}},
                                                  {Text(OLESTR("x")), Text(OLESTR("a.exe")), Of(ValueKind::Null), Of(ValueKind::Empty)})));
         s.items.push_back(ItemOf(kLnchList, List(ArrayElements::Bstr, {{0, 2}}, {Text(OLESTR("1")), Text(OLESTR("-1"))})));
         s.items.push_back(ItemOf(kFilesList, List(ArrayElements::I4, {{1, 1}, {0, 2}, {2, 1}}, {I4(7), I4(8)})));
         s.steps = {Event(RunEvent::UpdateDataObject), Event(RunEvent::StartRecord)};
       }},
      {"own-field-writes", [](Scenario& s) {
         // A host that writes each VARIANT as its type and its own field,
         // copied out of a temporary whose other bytes held something else.
         s.valueWrite = static_cast<uint32_t>(HostVariantWrite::OwnFieldOverStale);
         // The run option arrives as an I2 value, whose number the reader keeps within INT16
         // range.
         Value runOpt = Of(ValueKind::I2);
         runOpt.number = 2;
         s.items = {ItemOf(kRunOpt, runOpt), ItemOf(kOvDsc, I4(0)), ItemOf(kSpecAppDsc, I4(1))};
         s.rows = {Row(OLESTR("tool.exe -x"), 0, 1)};
         s.steps = {Event(RunEvent::UpdateDataObject), Event(RunEvent::StartIteration),
                    Event(RunEvent::UpdateDataObject)};
       }},
      {"lists-without-array", [](Scenario& s) {
         Options(s, 2);
         s.rows = {Row(OLESTR("tool.exe -x"), 1, 1)};
         // With a count of 0 the cell limit is 0, so these lists carry no cells at all.
         s.items.push_back(ItemOf(kFilesList, List(ArrayElements::NoArray, {{0, 0}}, {})));
         s.items.push_back(ItemOf(kLnchList, List(ArrayElements::NoArray, {{0, 0}}, {})));
         s.steps = {Event(RunEvent::UpdateDataObject), Event(RunEvent::StartRecord), Event(RunEvent::StartBPTRun),
                    Event(RunEvent::StartBCReplay), Event(RunEvent::UpdateDataObject)};
       }},
      {"long-and-numeric-strings", [](Scenario& s) {
         // The options arrive as texts, one of them with a leading space.
         s.items = {ItemOf(kRunOpt, Text(OLESTR("2"))), ItemOf(kOvDsc, Text(OLESTR("1"))), ItemOf(kSpecAppDsc, Text(OLESTR(" 1")))};
         s.rows = {Row(OLESTR("C:\\very\\long\\path\\"), 1, 1)};
         s.rows[0].children = Text(OLESTR("1"));
         Step longer = Change(HostChange::ChangeItem);
         longer.item = ItemOf(kAppsList, List(ArrayElements::Variant, {{0, 2}, {0, 1}},
                                              {Text(OLESTR("unused")), Text(OLESTR("\\long\\folder"), 2000)}));
         s.steps = {Event(RunEvent::UpdateDataObject), longer, Event(RunEvent::UpdateDataObject),
                    Event(RunEvent::StartRecord)};
       }},
      {"rack-changes", [](Scenario& s) {
         Options(s, 2);
         // Rack answers 0 and 2 are set up front, and each SetRack step picks an answer by arg
         // (0..2). The last SetRack step keeps the default arg of 0, choosing answer 0 again.
         s.rack[0] = static_cast<uint32_t>(RackAnswer::NullObject);
         s.rack[2] = static_cast<uint32_t>(RackAnswer::WrongObject);
         Step none = Change(HostChange::SetRack);
         none.arg = 1;
         Step other = Change(HostChange::SetRack);
         other.arg = 2;
         Step back = Change(HostChange::SetRack);
         s.steps = {Event(RunEvent::UpdateDataObject), none, Event(RunEvent::UpdateDataObject), other,
                    Event(RunEvent::PostLoad), back, Event(RunEvent::UpdateDataObject), Change(HostChange::External)};
       }},
      // The host program's examples, as this host can hold them.
      {"example-mode-all", [](Scenario& s) {
         // Only the run option, with two add-ins: one default and one with index 2.
         s.items = {ItemOf(kRunOpt, I4(1))};
         AddIn web, activeX;
         activeX.nameIndex = 2;
         s.addIns = {web, activeX};
         s.steps = {Event(RunEvent::UpdateDataObject)};
       }},
      {"example-postload-launcher", [](Scenario& s) {
         Options(s, 2, 1, 0, 0);
         s.steps = {Event(RunEvent::PostLoad)};
       }},
      {"example-record-launch", [](Scenario& s) {
         Options(s, 2, 1, 0, 1);
         s.rows = {Row(OLESTR("\"C:\\apps\\velmora_target_program.exe\" --linger 30"), 1, 0)};
         s.steps = {Event(RunEvent::StartRecord), Event(RunEvent::UpdateDataObject)};
       }},
      {"example-restricted-run-mode", [](Scenario& s) {
         Options(s, 1, 1, 1, 1);
         s.runMode = 1;
         s.rows = {Row(OLESTR("\"C:\\apps\\velmora_target_program.exe\" --linger 30"), 0, 0)};
         s.steps = {Event(RunEvent::UpdateDataObject)};
       }},
      {"example-business-process", [](Scenario& s) {
         s.items = {ItemOf(kRunOpt, I4(2)), ItemOf(kOvDsc, I4(0)), ItemOf(kSpecAppDsc, I4(0))};
         // The locator maps the row's relative file to a full path.
         s.locator = {{OLESTR("bin\\orders.exe"), OLESTR("C:\\apps\\orders.exe")}};
         s.rows = {Row(OLESTR(""), 0, 1, OLESTR("bin\\orders.exe"))};
         Step second = Change(HostChange::ChangeItem);
         // Between the BC replays, the files list changes to a second program.
         second.item = ItemOf(kFilesList, List(ArrayElements::Variant, {{0, 2}, {0, 1}},
                                               {Text(OLESTR("unused")), Text(OLESTR("C:\\apps\\stock.exe"))}));
         s.steps = {Event(RunEvent::StartBPTRun), Event(RunEvent::StartBCReplay), Event(RunEvent::StopBCReplay),
                    second, Event(RunEvent::StartBCReplay), Event(RunEvent::UpdateDataObject),
                    Event(RunEvent::StopBCReplay)};
       }},
  };
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means bad usage; 1 means at least one seed failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora_fuzz_seeds <corpus folder>\n");
    return 2;
  }
  // A failing seed sets status to 1 but does not stop the others from being written.
  int status = 0;
  for (const Seed& seed : Seeds()) {
    Scenario scenario;
    seed.build(scenario);
    bool faithful = false;
    // faithful comes back false when some text in the scenario cannot be written as bytes; such a
    // seed is skipped.
    const std::vector<uint8_t> bytes = ScenarioBytes(scenario, &faithful);
    if (!faithful) {
      std::fprintf(stderr, "seed %s: a text cannot be written\n", seed.name);
      status = 1;
      continue;
    }
    // Read back and written again, the bytes must not change: the writer
    // and the fuzzer's reader agree on every number and text.
    bool again = false;
    if (ScenarioBytes(ReadScenario(bytes.data(), bytes.size()), &again) != bytes) {
      std::fprintf(stderr, "seed %s: does not read back as written\n", seed.name);
      status = 1;
      continue;
    }
    // The path is joined with '/', so the folder argument should not end in a separator.
    const std::string path = std::string(argv[1]) + "/seed-" + seed.name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This also catches a file that could not be opened, since writing to an unopened stream sets
    // its failure state.
    if (!out) {
      std::fprintf(stderr, "seed %s: cannot write %s\n", seed.name, path.c_str());
      status = 1;
    }
  }
  return status;
}
