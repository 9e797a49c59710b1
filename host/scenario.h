// A scenario: the host as the add-in meets it and what the host then does.
// The host's side: the option tree ("TestOptions"), the data object's items
// and the user's application list, the rack and what it answers under each
// of its names, the AddIn Manager's list, the run-mode provider, the test
// settings with their launcher collection, the launcher component, the file
// locator, and failures planned on any of these objects. Then its steps: run
// events, each with the data object it carries, and the changes the host
// makes between them.
//
// CScenarioHost (scenario_host.h) builds the host from it. Scenarios come
// from the host program's JSON files (examples/, read by
// tools/velmora-host/scenario.cpp), from the fuzzer's bytes
// (tests/stress/scenario.h), or are written in the tests.
//
// Names and texts are the host's own (UTF-16); a run event is named as the
// host program names it ("UpdateDataObject"): this library delivers none.
#ifndef VELMORA_HOST_SCENARIO_H
#define VELMORA_HOST_SCENARIO_H

#include <windows.h>

#include <wide_string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/call_log.h"

namespace velmora_scenario {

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
  Object,  // number: 0 null IDispatch, 1 null IUnknown, 2 an options node, 3 a data object (neither in the host's graph)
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

// A VARIANT as the host writes it. R8 and Date hold their double's bits in
// `number`; a Bool any VARIANT_BOOL (hosts pass 1 as well as -1).
struct Value {
  uint32_t kind = 0;  // ValueKind
  int64_t number = 0;
  WideString text;
  uint32_t repeat = 1;  // text repeated this often (at least once)
  uint32_t elements = 0;  // ArrayElements
  std::vector<Bound> bounds;  // one to three dimensions
  std::vector<Value> cells;   // in SafeArray order; missing cells stay empty
};

inline Value I4Value(int64_t number) {
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::I4);
  v.number = number;
  return v;
}

inline Value TextValue(const WideString& text, uint32_t repeat = 1) {
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::Bstr);
  v.text = text;
  v.repeat = repeat;
  return v;
}

// A data object item.
struct Item {
  WideString name;
  Value value;
};

// One row of the user's application list.
struct AppRow {
  WideString app, file, dir, args;
  Value launch = I4Value(0);
  Value children = I4Value(0);
};

// How the six lists are laid out: as the host lays them out (two columns,
// the second holding the row's value), with a third column, one-dimensional,
// or with one file fewer than the other lists hold rows.
enum class ListShape : uint32_t { HostTable, WideTable, OneDimensional, ShortFiles, Count };

// A change of the option tree, at the node `node` names below the root
// ("": the root itself; nothing happens where no such node is).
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
  WideString node;
  WideString name;      // the child or value
  uint32_t answer = 0;  // HostNodeAnswer for AnswerGetNode
  Value value;          // for PutValue
};

// What the rack hands back under one of its four names.
enum class RackAnswer : uint32_t { Right, Absent, WrongObject, NullObject, Count };
enum RackName : uint32_t { kRackTestOptions, kRackAddInManager, kRackTestSettings, kRackFileLocator, kRackNames };

struct AddIn {
  WideString name = OLESTR("Web");
  uint32_t form = 0;  // 0 listed, 1 null element, 2 null name, 3 no IAddinObject, 4 get_Name fails
};

// The objects failures are planned on.
enum HostObject : uint32_t {
  kRootNode,
  kHooksNode,
  kAllNode,
  kHooksMgrNode,
  kInjectorNode,
  kAlwaysNode,
  kDefaultNode,
  kRack,
  kDataObj,
  kManager,
  kFirstAddIn,
  kSettings,
  kLaunchers,
  kLocator,
  kHostObjectCount
};

struct Failure {
  uint32_t object = 0;  // HostObject
  HostOperation operation = HostOperation::GetName;
  HRESULT result = S_OK;
  bool once = false;
  std::optional<WideString> key;  // only calls about this name; none: every call
};

struct Mapping {
  WideString path, located;
};

enum class StepKind : uint32_t {
  Event,          // the run event `event`, carrying the data object `data` names
  SetRack,        // the player hands over a rack: arg 0 the host's, 1 none, 2 a second, empty one
  ChangeItem,     // `item` stored in the data object
  RemoveItem,     // the item named item.name removed
  AddFailure,     // `failure` planned
  ClearFailures,  // every object's failures cleared
  External,       // the player calls the add-in's own hooks interface
  SetRows,        // the application list replaced by `rows`
  Count
};

// The data object an event carries.
enum EventData : uint32_t {
  kHostData,       // the host's one
  kNoData,         // none
  kEmptyData,      // an empty one of the host's
  kComponentData,  // one of its own holding only `items` and `rows`, as the host hands a component's
};

struct Step {
  StepKind kind = StepKind::Event;
  std::string event;  // for Event
  uint32_t data = kHostData;
  uint32_t arg = 0;
  Item item;
  Failure failure;
  std::vector<Item> items;  // a component's data object
  std::vector<AppRow> rows;  // SetRows; a component's files
};

struct Scenario {
  std::string description;
  // The tree starts as the host ships it (the switches hooking the chosen
  // processes only, automation supported), or as the root alone; then the
  // changes are made in order.
  bool bareTree = false;
  std::vector<TreeOp> tree;
  std::vector<Item> items;
  uint32_t listShape = 0;  // ListShape; no rows: no lists
  std::vector<AppRow> rows;
  uint32_t rack[kRackNames] = {0, 0, 0, 0};  // RackAnswer per RackName
  std::vector<AddIn> addIns;
  uint32_t addInArray = 0;  // HostAddInArray
  HRESULT failWithArray = S_OK;  // S_OK: off
  HRESULT absentItems = S_OK;    // what GetItemByName answers for an absent item
  bool runModeRegistered = true;
  LONG runMode = 0;
  bool runModeAnswersProvider = true;
  HRESULT runModeResult = S_OK;
  uint32_t launchers = 0;  // 0 listed, 1 absent, 2 null item, 3 no ILaunchers
  bool launcherClassRegistered = true;
  // The launcher's ProgID mapped to the stand-in's class when the class is
  // registered. A program that maps it once for all its hosts says no.
  bool launcherProgId = true;
  bool launcherTakesRack = true;
  std::vector<Mapping> locator;  // "${HOST_DIR}" stands for the host's folder
  std::vector<Failure> failures;
  // Every process creation fails with this error, where the platform can be
  // told so (the Linux build); 0: processes start.
  DWORD processError = 0;
  std::vector<Step> steps;
  // HostVariantWrite: how the data object and the option tree write the
  // VARIANTs they answer with (whole, or the type and its own field only).
  uint32_t valueWrite = 0;
};

// The nodes kRootNode ... kDefaultNode name: their paths below the root.
extern const OLECHAR* const kNodeObjectPaths[kDefaultNode + 1];

}  // namespace velmora_scenario

#endif  // VELMORA_HOST_SCENARIO_H
