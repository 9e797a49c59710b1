// A scenario for one add-in object: what the host holds when the add-in
// meets it (the data object's items, the application list, the option tree's
// shape and values, the rack's objects, the AddIn Manager's list, the
// run-mode provider, the test settings, the file locator), the failures the
// host's objects are told to give, and the run events the host then sends,
// with changes of items and failures between them.
//
// Everything is a plain number, text or list, so that one description
// (Transfer, below) reads a scenario from the fuzzer's bytes and writes the
// bytes of a scenario written by hand (the seeds), and the two cannot drift
// apart. Numbers index the tables of stress_host.h; out-of-range numbers
// cannot occur, since every number is read within its range.
#ifndef VELMORA_TESTS_STRESS_SCENARIO_H
#define VELMORA_TESTS_STRESS_SCENARIO_H

#include <wide_string.h>

#include <cstdint>
#include <vector>

#include "addin/run_event_table.h"

namespace velmora_stress {

// Limits that keep one scenario small enough to run thousands a second.
constexpr uint32_t kMaxText = 64;         // characters read for one text
constexpr uint32_t kMaxRepeat = 2048;     // a text repeated: long strings
constexpr uint32_t kMaxCells = 48;        // cells of one array
constexpr uint32_t kMaxListEntries = 12;  // items, rows, nodes, failures ...
constexpr uint32_t kMaxSteps = 24;        // events of one scenario

enum class ValueKind : uint32_t {
  Empty,
  Null,
  I2,
  I4,
  R8,
  Bool,
  Bstr,
  NullBstr,
  Error,
  UI1,
  I8,
  Date,
  Object,  // number: 0 null IDispatch, 1 null IUnknown, 2 the Hooks node, 3 the data object
  Array,
  Count
};

// The element type of an array value; NoArray is VT_ARRAY|VT_VARIANT with
// no array at all, as automation clients hand over an empty dynamic array.
enum class ArrayElements : uint32_t { Variant, Bstr, I4, NoArray, Count };

struct Bound {
  int64_t lower = 0;
  uint32_t count = 0;
};

struct Value {
  uint32_t kind = 0;  // ValueKind
  int64_t number = 0;
  WideString text;
  uint32_t repeat = 1;  // text repeated this often (at least once)
  uint32_t elements = 0;  // ArrayElements
  std::vector<Bound> bounds;  // one to three dimensions
  std::vector<Value> cells;   // in SafeArray order; missing cells stay empty
};

// A data object item: a name from kItemNames or, past its end, `name`.
struct Item {
  uint32_t nameIndex = 0;
  WideString name;
  Value value;
};

struct AppRow {
  WideString app, file, dir, args;
  Value launch, children;
};

// How the six lists are laid out (see stress_host.cpp).
enum class ListShape : uint32_t { HostTable, WideTable, OneDimensional, ShortFiles, Count };

// A change of the option tree, applied to a node named by kNodePaths.
enum class TreeOpKind : uint32_t {
  AddChild,
  PutValue,
  RemoveChild,
  EraseValue,
  AnswerGetNode,
  HideInterface,
  CreateOnWrite,
  Count
};

struct TreeOp {
  uint32_t kind = 0;  // TreeOpKind
  uint32_t node = 0;
  uint32_t nameIndex = 0;  // a child or value name from kTreeNames, past its end `name`
  WideString name;
  uint32_t answer = 0;  // HostNodeAnswer for AnswerGetNode
  Value value;
};

// What the rack hands back under one of its four names.
enum class RackAnswer : uint32_t { Right, Absent, WrongObject, NullObject, Count };

struct AddIn {
  uint32_t nameIndex = 0;  // kAddInNames, past its end `name`
  WideString name;
  uint32_t form = 0;  // 0 listed, 1 null element, 2 null name, 3 no IAddinObject, 4 get_Name fails
};

struct Failure {
  uint32_t object = 0;     // kFailingObjects
  uint32_t operation = 0;  // HostOperation
  uint32_t result = 0;     // kResults
  bool once = false;
  uint32_t keyIndex = 0;  // 0: any call; else kFailureKeys[keyIndex - 1]
};

struct Mapping {
  WideString path, located;
};

// A step is one of the host's run events, by its RunEvent value
// (addin/run_event_table.h), or, numbered after them, a change the host
// makes between events. A new event renumbers the changes: saved inputs
// still decode, into other steps.
constexpr uint32_t kRunEvents = static_cast<uint32_t>(kRunEventCount);

enum class HostChange : uint32_t {
  SetRack = kRunEvents,  // arg: 0 the rack, 1 none, 2 a second, empty rack
  ChangeItem,            // item
  RemoveItem,            // item (its name)
  AddFailure,            // failure
  ClearFailures,         // every object's
  External,              // IVelmoraHooks::External_SetHooks
  End
};

struct Step {
  uint32_t kind = 0;  // a RunEvent or a HostChange
  uint32_t data = 0;  // the event's data object: 0 the host's, 1 null, 2 an empty one
  uint32_t arg = 0;
  Item item;
  Failure failure;
};

struct Scenario {
  bool bareTree = false;  // start from the root alone, not the tree the host ships
  std::vector<Item> items;
  uint32_t listShape = 0;  // ListShape; no rows: no lists
  std::vector<AppRow> rows;
  std::vector<TreeOp> tree;
  uint32_t rack[4] = {0, 0, 0, 0};  // RackAnswer for TestOptions, AddIn Manager, test settings, file locator
  std::vector<AddIn> addIns;
  uint32_t addInArray = 0;      // HostAddInArray
  uint32_t failWithArray = 0;   // kResults; 0 (S_OK): off
  uint32_t absentItems = 0;     // kResults: what GetItemByName answers for an absent item
  bool runModeRegistered = true;
  int64_t runMode = 0;
  bool runModeAnswersProvider = true;
  uint32_t runModeResult = 0;  // kResults
  uint32_t launchers = 0;      // 0 listed, 1 absent, 2 null item, 3 no ILaunchers
  bool launcherClassRegistered = true;
  bool launcherTakesRack = true;
  std::vector<Mapping> locator;
  std::vector<Failure> failures;
  uint32_t processError = 0;  // kProcessErrors: how process creation fails
  std::vector<Step> steps;
  // HostVariantWrite: how the data object and the option tree write the
  // VARIANTs they answer with (whole, or the type and its own field only).
  uint32_t valueWrite = 0;
};

// One description of a scenario's bytes for both directions. Io offers
//   Int(uint32_t&, max), Int64(int64_t&, min, max), Flag(bool&),
//   Text(WideString&), Count(size, max) -> size
// (the reader fills the references and returns the count it read; the
// writer reads them and returns the size it was given).
template <class Io>
void TransferValue(Io& io, Value& v, int depth);

template <class Io>
void TransferItem(Io& io, Item& item, uint32_t names) {
  io.Int(item.nameIndex, names);
  if (item.nameIndex == names) io.Text(item.name);
  TransferValue(io, item.value, 0);
}

template <class Io>
void TransferFailure(Io& io, Failure& f, uint32_t objects, uint32_t operations, uint32_t results, uint32_t keys) {
  io.Int(f.object, objects - 1);
  io.Int(f.operation, operations - 1);
  io.Int(f.result, results - 1);
  io.Flag(f.once);
  io.Int(f.keyIndex, keys);
}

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

// The sizes of the tables the numbers index (stress_host.h fills them).
struct ScenarioTables {
  uint32_t itemNames;
  uint32_t nodePaths;
  uint32_t treeNames;
  uint32_t addInNames;
  uint32_t failingObjects;
  uint32_t operations;
  uint32_t results;
  uint32_t failureKeys;
  uint32_t processErrors;
};

template <class Io>
void TransferScenario(Io& io, Scenario& s, const ScenarioTables& t) {
  io.Flag(s.bareTree);
  s.items.resize(io.Count(static_cast<uint32_t>(s.items.size()), kMaxListEntries));
  for (Item& item : s.items) TransferItem(io, item, t.itemNames);

  io.Int(s.listShape, static_cast<uint32_t>(ListShape::Count) - 1);
  s.rows.resize(io.Count(static_cast<uint32_t>(s.rows.size()), kMaxListEntries));
  for (AppRow& row : s.rows) {
    io.Text(row.app);
    io.Text(row.file);
    io.Text(row.dir);
    io.Text(row.args);
    TransferValue(io, row.launch, 1);
    TransferValue(io, row.children, 1);
  }

  s.tree.resize(io.Count(static_cast<uint32_t>(s.tree.size()), kMaxListEntries));
  for (TreeOp& op : s.tree) {
    io.Int(op.kind, static_cast<uint32_t>(TreeOpKind::Count) - 1);
    io.Int(op.node, t.nodePaths - 1);
    io.Int(op.nameIndex, t.treeNames);
    if (op.nameIndex == t.treeNames) io.Text(op.name);
    io.Int(op.answer, 4);
    if (op.kind == static_cast<uint32_t>(TreeOpKind::PutValue)) TransferValue(io, op.value, 1);
  }

  for (uint32_t& answer : s.rack) io.Int(answer, static_cast<uint32_t>(RackAnswer::Count) - 1);
  s.addIns.resize(io.Count(static_cast<uint32_t>(s.addIns.size()), kMaxListEntries));
  for (AddIn& addIn : s.addIns) {
    io.Int(addIn.nameIndex, t.addInNames);
    if (addIn.nameIndex == t.addInNames) io.Text(addIn.name);
    io.Int(addIn.form, 4);
  }
  io.Int(s.addInArray, 5);
  io.Int(s.failWithArray, t.results - 1);
  io.Int(s.absentItems, t.results - 1);

  io.Flag(s.runModeRegistered);
  io.Int64(s.runMode, -1, 3);
  io.Flag(s.runModeAnswersProvider);
  io.Int(s.runModeResult, t.results - 1);
  io.Int(s.launchers, 3);
  io.Flag(s.launcherClassRegistered);
  io.Flag(s.launcherTakesRack);

  s.locator.resize(io.Count(static_cast<uint32_t>(s.locator.size()), kMaxListEntries));
  for (Mapping& m : s.locator) {
    io.Text(m.path);
    io.Text(m.located);
  }
  s.failures.resize(io.Count(static_cast<uint32_t>(s.failures.size()), kMaxListEntries));
  for (Failure& f : s.failures) TransferFailure(io, f, t.failingObjects, t.operations, t.results, t.failureKeys);
  io.Int(s.processError, t.processErrors - 1);

  s.steps.resize(io.Count(static_cast<uint32_t>(s.steps.size()), kMaxSteps));
  for (Step& step : s.steps) {
    io.Int(step.kind, static_cast<uint32_t>(HostChange::End) - 1);
    io.Int(step.data, 2);
    switch (static_cast<HostChange>(step.kind)) {
      case HostChange::SetRack:
        io.Int(step.arg, 2);
        break;
      case HostChange::ChangeItem:
      case HostChange::RemoveItem:
        TransferItem(io, step.item, t.itemNames);
        break;
      case HostChange::AddFailure:
        TransferFailure(io, step.failure, t.failingObjects, t.operations, t.results, t.failureKeys);
        break;
      default:
        break;
    }
  }
  // Last, so that inputs written before it read as they did (whole writes).
  io.Int(s.valueWrite, 2);
}

}  // namespace velmora_stress

#endif  // VELMORA_TESTS_STRESS_SCENARIO_H
