// The fuzzer's bytes of a scenario (host/scenario.h): what the host holds
// when the add-in meets it, the failures its objects are told to give, and
// the run events it then sends, with changes of items and failures between
// them.
//
// One description (Transfer, below) reads a scenario from the fuzzer's
// bytes and writes the bytes of a given scenario (the seeds, made from the
// host program's examples), so that the two cannot drift apart. Names,
// paths, results and errors are numbers indexing the vocabulary below
// (names past its end are texts); every number is read within its range.
#ifndef VELMORA_TESTS_STRESS_SCENARIO_H
#define VELMORA_TESTS_STRESS_SCENARIO_H

#include <wide_string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "addin/run_event_table.h"
#include "host/scenario.h"

namespace velmora_stress {

// The scenario's own names, as this namespace uses them.
using velmora_scenario::AddIn;
using velmora_scenario::AppRow;
using velmora_scenario::ArrayElements;
using velmora_scenario::Bound;
using velmora_scenario::Failure;
using velmora_scenario::Item;
using velmora_scenario::ListShape;
using velmora_scenario::Mapping;
using velmora_scenario::RackAnswer;
using velmora_scenario::Scenario;
using velmora_scenario::Step;
using velmora_scenario::StepKind;
using velmora_scenario::TreeOp;
using velmora_scenario::TreeOpKind;
using velmora_scenario::Value;
using velmora_scenario::ValueKind;
using velmora_scenario::kComponentData;
using velmora_scenario::kEmptyData;
using velmora_scenario::kHostData;
using velmora_scenario::kHostObjectCount;

// Limits that keep one scenario small enough to run thousands a second.
constexpr uint32_t kMaxText = 64;         // characters read for one text
constexpr uint32_t kMaxRepeat = 2048;     // a text repeated: long strings
constexpr uint32_t kMaxCells = 48;        // cells of one array
constexpr uint32_t kMaxListEntries = 12;  // items, rows, nodes, failures ...
constexpr uint32_t kMaxSteps = 24;        // steps of one scenario

// A step's number: one of the host's run events, by its RunEvent value
// (addin/run_event_table.h), or, numbered after them, a change the host
// makes between events. A new event renumbers the changes: saved inputs
// still decode, into other steps.
constexpr uint32_t kRunEvents = static_cast<uint32_t>(kRunEventCount);
constexpr uint32_t kFirstChange = static_cast<uint32_t>(StepKind::SetRack);
constexpr uint32_t kLastChange = static_cast<uint32_t>(StepKind::External);

// What the numbers index.
struct Vocabulary {
  std::vector<WideString> itemNames;
  std::vector<WideString> nodePaths;
  std::vector<WideString> treeNames;  // the last: this program's own process name
  std::vector<WideString> addInNames;
  std::vector<WideString> failureKeys;
  std::vector<HRESULT> results;
  std::vector<DWORD> processErrors;
  uint32_t operations;
  std::vector<std::string> events;
};
const Vocabulary& Words();
// The process name the add-in finds for this program, as a tree name.
void SetOwnProcessName(const WideString& name);

template <class T>
uint32_t IndexIn(const T& value, const std::vector<T>& table) {
  for (uint32_t i = 0; i < table.size(); ++i) {
    if (table[i] == value) return i;
  }
  return static_cast<uint32_t>(table.size());
}

// One of the table's values; a writer given another says so (Mismatch).
template <class Io, class T>
void TransferChoice(Io& io, T& value, const std::vector<T>& table) {
  uint32_t index = IndexIn(value, table);
  if (index == table.size()) {
    io.Mismatch();
    index = 0;
  }
  io.Int(index, static_cast<uint32_t>(table.size() - 1));
  value = table[index];
}

// A name of the table or, numbered past its end, a text.
template <class Io>
void TransferName(Io& io, WideString& name, const std::vector<WideString>& table) {
  uint32_t index = IndexIn(name, table);
  io.Int(index, static_cast<uint32_t>(table.size()));
  if (index == table.size()) {
    io.Text(name);
  } else {
    name = table[index];
  }
}

// Io offers
//   Int(uint32_t&, max), Int64(int64_t&, min, max), Flag(bool&),
//   Text(WideString&), Count(size, max) -> size, Mismatch()
// (the reader fills the references and returns the count it read; the
// writer reads them and returns the size it was given).
template <class Io>
void TransferValue(Io& io, Value& v, int depth) {
  const uint32_t lastKind = static_cast<uint32_t>(depth < 2 ? ValueKind::Array : ValueKind::Object);
  io.Int(v.kind, lastKind);
  switch (static_cast<ValueKind>(v.kind)) {
    case ValueKind::I2:
      io.Int64(v.number, INT16_MIN, INT16_MAX);
      break;
    case ValueKind::I4:
    case ValueKind::Error:
      io.Int64(v.number, INT32_MIN, INT32_MAX);
      break;
    case ValueKind::UI1:
      io.Int64(v.number, 0, 255);
      break;
    case ValueKind::Bool:
      io.Int64(v.number, -2, 2);
      break;
    case ValueKind::R8:
    case ValueKind::Date:
    case ValueKind::I8:
      io.Int64(v.number, INT64_MIN, INT64_MAX);
      break;
    case ValueKind::Object:
      io.Int64(v.number, 0, 3);
      break;
    case ValueKind::Bstr: {
      io.Text(v.text);
      uint32_t extra = v.repeat - 1;
      io.Int(extra, kMaxRepeat - 1);
      v.repeat = extra + 1;
      break;
    }
    case ValueKind::Array: {
      io.Int(v.elements, static_cast<uint32_t>(ArrayElements::Count) - 1);
      const uint32_t dims = io.Count(v.bounds.size() == 0 ? 0 : static_cast<uint32_t>(v.bounds.size() - 1), 2) + 1;
      v.bounds.resize(dims);
      uint64_t cells = 1;
      for (Bound& b : v.bounds) {
        io.Int64(b.lower, -3, 5);
        io.Int(b.count, 7);
        cells *= b.count;
      }
      if (cells > kMaxCells) cells = kMaxCells;
      const uint32_t given = io.Count(static_cast<uint32_t>(v.cells.size()), static_cast<uint32_t>(cells));
      v.cells.resize(given);
      for (Value& cell : v.cells) TransferValue(io, cell, depth + 1);
      break;
    }
    default:
      break;
  }
}

template <class Io>
void TransferItem(Io& io, Item& item) {
  TransferName(io, item.name, Words().itemNames);
  TransferValue(io, item.value, 0);
}

template <class Io>
void TransferRows(Io& io, std::vector<AppRow>& rows) {
  rows.resize(io.Count(static_cast<uint32_t>(rows.size()), kMaxListEntries));
  for (AppRow& row : rows) {
    io.Text(row.app);
    io.Text(row.file);
    io.Text(row.dir);
    io.Text(row.args);
    TransferValue(io, row.launch, 1);
    TransferValue(io, row.children, 1);
  }
}

template <class Io>
void TransferFailure(Io& io, Failure& f) {
  const Vocabulary& words = Words();
  io.Int(f.object, kHostObjectCount - 1);
  uint32_t operation = static_cast<uint32_t>(f.operation);
  io.Int(operation, words.operations - 1);
  f.operation = static_cast<HostOperation>(operation);
  TransferChoice(io, f.result, words.results);
  io.Flag(f.once);
  // 0: every call; else a key of the vocabulary.
  uint32_t key = 0;
  if (f.key) {
    key = IndexIn(*f.key, words.failureKeys) + 1;
    if (key > words.failureKeys.size()) {
      io.Mismatch();
      key = 0;
    }
  }
  io.Int(key, static_cast<uint32_t>(words.failureKeys.size()));
  f.key.reset();
  if (key != 0) f.key = words.failureKeys[key - 1];
}

template <class Io>
void TransferScenario(Io& io, Scenario& s) {
  const Vocabulary& words = Words();
  io.Flag(s.bareTree);
  s.items.resize(io.Count(static_cast<uint32_t>(s.items.size()), kMaxListEntries));
  for (Item& item : s.items) TransferItem(io, item);

  io.Int(s.listShape, static_cast<uint32_t>(ListShape::Count) - 1);
  TransferRows(io, s.rows);

  s.tree.resize(io.Count(static_cast<uint32_t>(s.tree.size()), kMaxListEntries));
  for (TreeOp& op : s.tree) {
    io.Int(op.kind, static_cast<uint32_t>(TreeOpKind::Count) - 1);
    TransferChoice(io, op.node, words.nodePaths);
    TransferName(io, op.name, words.treeNames);
    io.Int(op.answer, 4);
    if (op.kind == static_cast<uint32_t>(TreeOpKind::PutValue)) TransferValue(io, op.value, 1);
  }

  for (uint32_t& answer : s.rack) io.Int(answer, static_cast<uint32_t>(RackAnswer::Count) - 1);
  s.addIns.resize(io.Count(static_cast<uint32_t>(s.addIns.size()), kMaxListEntries));
  for (AddIn& addIn : s.addIns) {
    TransferName(io, addIn.name, words.addInNames);
    io.Int(addIn.form, 4);
  }
  io.Int(s.addInArray, 5);
  TransferChoice(io, s.failWithArray, words.results);
  TransferChoice(io, s.absentItems, words.results);

  io.Flag(s.runModeRegistered);
  int64_t runMode = s.runMode;
  if (runMode < -1 || runMode > 3) io.Mismatch();
  io.Int64(runMode, -1, 3);
  s.runMode = static_cast<LONG>(runMode);
  io.Flag(s.runModeAnswersProvider);
  TransferChoice(io, s.runModeResult, words.results);
  io.Int(s.launchers, 3);
  io.Flag(s.launcherClassRegistered);
  io.Flag(s.launcherTakesRack);

  s.locator.resize(io.Count(static_cast<uint32_t>(s.locator.size()), kMaxListEntries));
  for (Mapping& m : s.locator) {
    io.Text(m.path);
    io.Text(m.located);
  }
  s.failures.resize(io.Count(static_cast<uint32_t>(s.failures.size()), kMaxListEntries));
  for (Failure& f : s.failures) TransferFailure(io, f);
  TransferChoice(io, s.processError, words.processErrors);

  s.steps.resize(io.Count(static_cast<uint32_t>(s.steps.size()), kMaxSteps));
  for (Step& step : s.steps) {
    uint32_t kind = 0;
    if (step.kind == StepKind::Event) {
      kind = IndexIn(step.event, words.events);
      if (kind == words.events.size()) io.Mismatch();
    } else {
      kind = kRunEvents + static_cast<uint32_t>(step.kind) - kFirstChange;
      if (static_cast<uint32_t>(step.kind) > kLastChange) io.Mismatch();
    }
    io.Int(kind, kRunEvents + kLastChange - kFirstChange);
    if (kind < kRunEvents) {
      step.kind = StepKind::Event;
      step.event = words.events[kind];
    } else {
      step.kind = static_cast<StepKind>(kind - kRunEvents + kFirstChange);
    }
    // A component's data object is written at the end.
    uint32_t data = step.data == kComponentData ? kHostData : step.data;
    io.Int(data, kEmptyData);
    if (step.data != kComponentData) step.data = data;
    switch (step.kind) {
      case StepKind::SetRack:
        io.Int(step.arg, 2);
        break;
      case StepKind::ChangeItem:
      case StepKind::RemoveItem:
        TransferItem(io, step.item);
        break;
      case StepKind::AddFailure:
        TransferFailure(io, step.failure);
        break;
      default:
        break;
    }
  }
  // Last, so that inputs written before them read as they did.
  io.Int(s.valueWrite, 2);
  // The events that carry a component's data object: the step's place, its
  // items and its files.
  std::vector<uint32_t> components;
  for (uint32_t i = 0; i < s.steps.size(); ++i) {
    if (s.steps[i].data == kComponentData) components.push_back(i);
  }
  components.resize(io.Count(static_cast<uint32_t>(components.size()), kMaxListEntries));
  for (uint32_t& at : components) {
    io.Int(at, kMaxSteps - 1);
    Step unused;
    Step& step = at < s.steps.size() && s.steps[at].kind == StepKind::Event ? s.steps[at] : unused;
    step.data = kComponentData;
    step.items.resize(io.Count(static_cast<uint32_t>(step.items.size()), kMaxListEntries));
    for (Item& item : step.items) TransferItem(io, item);
    TransferRows(io, step.rows);
  }
}

}  // namespace velmora_stress

#endif  // VELMORA_TESTS_STRESS_SCENARIO_H
