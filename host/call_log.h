// The ordered record of the calls the host objects receive through their COM
// interfaces, with their arguments and the HRESULT each returned. The objects
// of one tree share one log; a test may hand the same log to the rack, the
// locator and the data object as well, to see the calls of all in order.
//
// A call's text form lists the arguments it has, in this order:
//   entry, value name, value, interface, "flag N", "level N", "reserved N N"
// and, when the call returned anything but S_OK, " -> 0x80070057". Reserved
// arguments are always recorded but printed only when one is not 0, so that
// a caller passing something there stands out. Examples:
//   SetNodeValue(all, GetMessageHook, I4 1, flag 1, level 3)
//   GetNode(Hooks) -> 0x80070057
//   GetObject(Settings, IDataObj)
//   LocateFile(bin\tool.exe, flag 0)
// Names are written as they are ('' when empty); values as HostVariantText
// writes them. The qualified form puts the object first:
//   TestOptions/Hooks: SetNodeValue(all, GetMessageHook, I4 1, flag 1, level 3)
#ifndef VELMORA_HOST_CALL_LOG_H
#define VELMORA_HOST_CALL_LOG_H

#include <windows.h>
#include <oleauto.h>

#include <atlbase.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The operations of the host's objects, one per interface method.
enum class HostOperation {
  // IOptionsNode
  GetName,
  GetNode,
  NodeExists,
  AddNode,
  RemoveNode,
  SetValue,
  GetValue,
  GetNodeValue,
  SetNodeValue,
  // IObjectRack
  SetObject,
  GetObject,
  RemoveObject,
  // IFileLocator: its twenty reserved slots are one operation; the call
  // carries the slot's number.
  LocatorReserved,
  LocateFile,
  // IDataObj
  GetItemByName,
  SetItemByName,
  GetHistoryByName,
  SetHistoryByName,
  SetItemByNameEx,
  // IAddInManager, and IAddinObject's Name on the descriptors it lists
  GetAddIns,
  GetAddInName,
  // IClassFactory of the classes the add-in creates by identifier
  CreateInstance,
  // IRunModeProvider
  GetRunMode,
  // ITestSettingsAuto
  GetSettingsItem,
  // ILaunchers
  AddLauncher,
  // IObjectRackClient of the launcher component
  SetRack,
};

// The method's name as the log prints it ("SetNodeValue"); the locator's
// reserved slots print as "Reserved", the call adds the number.
const char* HostOperationName(HostOperation operation);
// The operation of that printed name; none for an unknown name.
std::optional<HostOperation> HostOperationNamed(const std::string& name);

// A fault planned for one call by its place among the calls the log's
// objects make (see CHostCallLog::PlanFault).
enum class HostFaultKind {
  Fail,       // the call returns the planned failure and does nothing
  Nothing,    // the call succeeds and hands back nothing: a null object,
              // BSTR or array, a VT_EMPTY VARIANT, or its out-parameter
              // untouched where the host leaves it so
  OtherType,  // a call that hands back a VARIANT succeeds with one of
              // another type: VT_UNKNOWN holding a fresh host object
};

struct CHostCallFault {
  HostFaultKind kind = HostFaultKind::Fail;
  HRESULT hr = E_FAIL;  // for Fail
};

struct CHostCall {
  // A node's path ("TestOptions/Hooks"), "rack", "locator" or "dataobj".
  std::string object;
  HostOperation operation = HostOperation::GetName;
  // The locator's reserved slot, 1 to 20.
  std::optional<int> slot;
  // The name the call is about: the child, the value of SetValue/GetValue,
  // the rack's object, the data object's item, the located path.
  std::optional<std::string> entry;
  // The value name of GetNodeValue/SetNodeValue.
  std::optional<std::string> valueName;
  // A copy of the value written.
  std::optional<ATL::CComVariant> value;
  // The interface asked for (GetObject).
  std::optional<IID> iid;
  // SetNodeValue's flag, LocateFile's flags.
  std::optional<LONG> flag;
  // The level of SetValue/SetNodeValue.
  std::optional<LONG> level;
  // The reserved arguments, in the order the method declares them: one for
  // AddNode, three for SetValue and SetNodeValue, two for GetNodeValue; none
  // for the other methods.
  std::vector<LONG> reserved;
  HRESULT hr = S_OK;

  // "SetNodeValue", "Reserved3".
  std::string Name() const;
  std::string Text() const;
  std::string QualifiedText() const;
};

class CHostCallLog {
 public:
  static std::shared_ptr<CHostCallLog> Create();

  void Record(CHostCall call);
  void Clear();

  // Whether calls are recorded (the default). A log that keeps no records
  // stays empty: its objects build none of a record's texts, so that a
  // player that reads no calls (velmora-host --quiet) does not time them.
  // Counting and the plans below work either way; a faulted call then
  // leaves no record.
  void KeepRecords(bool keep) { m_keepRecords = keep; }
  bool KeepsRecords() const { return m_keepRecords; }

  // Every call, in order.
  const std::vector<CHostCall>& All() const { return m_calls; }
  // The calls of the given operations (all calls when the list is empty).
  std::vector<CHostCall> Calls(const std::vector<HostOperation>& operations = {}) const;
  // The same, of one object only ("rack", "TestOptions/Hooks").
  std::vector<CHostCall> CallsOf(const std::string& object, const std::vector<HostOperation>& operations = {}) const;
  // Text forms of Calls(operations).
  std::vector<std::string> Texts(const std::vector<HostOperation>& operations = {}) const;
  // Qualified text forms of Calls(operations).
  std::vector<std::string> QualifiedTexts(const std::vector<HostOperation>& operations = {}) const;
  // Qualified text forms of the calls that change state: AddNode, RemoveNode,
  // SetValue, SetNodeValue, SetObject, RemoveObject, SetItemByName,
  // SetItemByNameEx, SetHistoryByName.
  std::vector<std::string> Writes() const;
  size_t Count(HostOperation operation) const;


  // One qualified text a line, for a failure message.
  std::string Dump() const;

  static const std::vector<HostOperation>& WriteOperations();

  // Call by call faults. From StartCounting on, every call of the log's
  // objects that gets past its argument checks (the point where a failure
  // on demand could replace it) is counted, from 0; the call counted
  // `index` meets `fault` instead of its normal answer. Counting goes on
  // until StopCounting; Clear() keeps both the count and the plan.
  void StartCounting();
  void StopCounting();
  void PlanFault(size_t index, CHostCallFault fault);
  size_t CountedCalls() const { return m_counted.size(); }
  // The operation of each counted call, in order.
  const std::vector<HostOperation>& CountedOperations() const { return m_counted; }
  // Whether the planned fault has been met, and the record of the call
  // that met it once that call has ended.
  bool FaultMet() const { return m_faultMet; }
  const std::optional<CHostCall>& FaultedCall() const { return m_faultedCall; }
  // Counts one call; the fault planned for it, if any.
  std::optional<CHostCallFault> CountCall(HostOperation operation);

  // Re-entry: from inside the call counted `index`, before that call does
  // its own work, `during` runs once: another run event delivered while the
  // add-in waits for the host's answer, as a single-threaded apartment does
  // when the call pumps messages. The plan is dropped by StopCounting.
  void PlanReentry(size_t index, std::function<void()> during);
  bool ReentryMet() const { return m_reentryMet; }

 private:
  std::vector<CHostCall> Select(const std::function<bool(const CHostCall&)>& selected) const;
  static std::vector<std::string> TextsOf(const std::vector<CHostCall>& calls);
  static std::vector<std::string> QualifiedTextsOf(const std::vector<CHostCall>& calls);

  std::vector<CHostCall> m_calls;
  bool m_keepRecords = true;
  bool m_counting = false;
  std::vector<HostOperation> m_counted;
  std::optional<size_t> m_faultIndex;
  CHostCallFault m_fault;
  bool m_faultMet = false;
  bool m_faultedCallPending = false;
  std::optional<CHostCall> m_faultedCall;
  std::optional<size_t> m_reentryIndex;
  std::function<void()> m_reentry;
  bool m_reentryMet = false;
};

#endif  // VELMORA_HOST_CALL_LOG_H
