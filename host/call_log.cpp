/*
 * Names the host operations for printing and keeps the ordered record of calls made on the host
 * objects. It also counts calls so that a planned fault or re-entry lands on one chosen call. Host
 * objects call CountCall once a call passes its argument checks, then Record when it ends. A fault
 * met by CountCall is tied to its record by the next Record, since calls do not nest. Queries
 * filter the recorded calls with small selector closures and turn them into text forms.
 */
#include "host/call_log.h"

#include <algorithm>
#include <functional>

#include "host/host_text.h"

namespace {

struct OperationName {
  HostOperation operation;
  const char* name;
};

// One entry per operation; both lookups below scan it linearly, so an operation missing here
// prints as "?" and cannot be found by name.
const OperationName kOperationNames[] = {
    {HostOperation::GetName, "GetName"},
    {HostOperation::GetNode, "GetNode"},
    {HostOperation::NodeExists, "NodeExists"},
    {HostOperation::AddNode, "AddNode"},
    {HostOperation::RemoveNode, "RemoveNode"},
    {HostOperation::SetValue, "SetValue"},
    {HostOperation::GetValue, "GetValue"},
    {HostOperation::GetNodeValue, "GetNodeValue"},
    {HostOperation::SetNodeValue, "SetNodeValue"},
    {HostOperation::SetObject, "SetObject"},
    {HostOperation::GetObject, "GetObject"},
    {HostOperation::RemoveObject, "RemoveObject"},
    {HostOperation::LocatorReserved, "Reserved"},
    {HostOperation::LocateFile, "LocateFile"},
    {HostOperation::GetItemByName, "GetItemByName"},
    {HostOperation::SetItemByName, "SetItemByName"},
    {HostOperation::GetHistoryByName, "GetHistoryByName"},
    {HostOperation::SetHistoryByName, "SetHistoryByName"},
    {HostOperation::SetItemByNameEx, "SetItemByNameEx"},
    {HostOperation::GetAddIns, "GetAddIns"},
    {HostOperation::GetAddInName, "get_Name"},
    {HostOperation::CreateInstance, "CreateInstance"},
    {HostOperation::GetRunMode, "GetRunMode"},
    {HostOperation::GetSettingsItem, "GetSettingsItem"},
    {HostOperation::AddLauncher, "AddLauncher"},
    {HostOperation::SetRack, "SetRack"},
};

// Keeps an empty name visible in the text, as '' rather than nothing between commas.
std::string NameText(const std::string& name) { return name.empty() ? "''" : name; }

using Selector = std::function<bool(const CHostCall&)>;

// The closure holds a reference to operations, so it must be used before that vector goes away;
// Select uses it at once, within the caller's full expression.
Selector ByOperation(const std::vector<HostOperation>& operations) {
  return [&operations](const CHostCall& call) {
    return operations.empty() || std::find(operations.begin(), operations.end(), call.operation) != operations.end();
  };
}

// Holds the object name by reference, like ByOperation; the call must match both the object and
// the inner selector.
Selector OfObject(const std::string& object, Selector selected) {
  return [&object, selected](const CHostCall& call) { return call.object == object && selected(call); };
}

}  // namespace

const char* HostOperationName(HostOperation operation) {
  for (const OperationName& entry : kOperationNames) {
    if (entry.operation == operation) return entry.name;
  }
  return "?";
}

// Matches the printed form, so GetAddInName is found as "get_Name", and "Reserved3" matches
// nothing because only the bare "Reserved" is listed.
std::optional<HostOperation> HostOperationNamed(const std::string& name) {
  for (const OperationName& entry : kOperationNames) {
    if (name == entry.name) return entry.operation;
  }
  return std::nullopt;
}

std::string CHostCall::Name() const {
  std::string name = HostOperationName(operation);
  // Only locator reserved calls carry a slot: slot 3 turns "Reserved" into "Reserved3".
  if (slot) name += std::to_string(*slot);
  return name;
}

std::string CHostCall::Text() const {
  std::vector<std::string> args;
  if (entry) args.push_back(NameText(*entry));
  if (valueName) args.push_back(NameText(*valueName));
  if (value) args.push_back(HostVariantText(*value));
  if (iid) args.push_back(HostIidText(*iid));
  if (flag) args.push_back("flag " + std::to_string(static_cast<long long>(*flag)));
  if (level) args.push_back("level " + std::to_string(static_cast<long long>(*level)));
  // Reserved values appear only when one is non-zero, and then all of them are listed: {0, 5, 0}
  // prints "reserved 0 5 0", while {0, 0, 0} prints nothing.
  if (std::any_of(reserved.begin(), reserved.end(), [](LONG r) { return r != 0; })) {
    std::string text = "reserved";
    for (LONG r : reserved) text += " " + std::to_string(static_cast<long long>(r));
    args.push_back(text);
  }
  std::string text = Name() + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) text += ", ";
    text += args[i];
  }
  text += ")";
  if (hr != S_OK) text += " -> " + HostHresultText(hr);
  return text;
}

std::string CHostCall::QualifiedText() const { return object + ": " + Text(); }

std::shared_ptr<CHostCallLog> CHostCallLog::Create() { return std::make_shared<CHostCallLog>(); }

void CHostCallLog::Record(CHostCall call) {
  // Without records, a pending fault is dropped here, so FaultedCall stays empty for that call.
  if (!m_keepRecords) {
    m_faultedCallPending = false;
    return;
  }
  // Calls do not nest: the next call to end is the one that met the fault.
  if (m_faultedCallPending) {
    m_faultedCall = call;
    m_faultedCallPending = false;
  }
  m_calls.push_back(std::move(call));
}

// Only the records go; the counter, the planned fault and the planned re-entry keep their state.
void CHostCallLog::Clear() { m_calls.clear(); }

std::vector<CHostCall> CHostCallLog::Select(const std::function<bool(const CHostCall&)>& selected) const {
  std::vector<CHostCall> result;
  std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(result), selected);
  return result;
}

std::vector<CHostCall> CHostCallLog::Calls(const std::vector<HostOperation>& operations) const {
  return Select(ByOperation(operations));
}

std::vector<CHostCall> CHostCallLog::CallsOf(const std::string& object,
                                             const std::vector<HostOperation>& operations) const {
  return Select(OfObject(object, ByOperation(operations)));
}

std::vector<std::string> CHostCallLog::Texts(const std::vector<HostOperation>& operations) const {
  return TextsOf(Calls(operations));
}

std::vector<std::string> CHostCallLog::QualifiedTexts(const std::vector<HostOperation>& operations) const {
  return QualifiedTextsOf(Calls(operations));
}

std::vector<std::string> CHostCallLog::Writes() const { return QualifiedTexts(WriteOperations()); }

// The braces build a one-element list that lives until Calls returns.
size_t CHostCallLog::Count(HostOperation operation) const { return Calls({operation}).size(); }

std::string CHostCallLog::Dump() const {
  std::string text;
  for (const CHostCall& call : m_calls) text += call.QualifiedText() + "\n";
  return text;
}

const std::vector<HostOperation>& CHostCallLog::WriteOperations() {
  // Built once on first use; the reference stays valid for the rest of the program.
  static const std::vector<HostOperation> writes = {
      HostOperation::AddNode,         HostOperation::RemoveNode,    HostOperation::SetValue,
      HostOperation::SetNodeValue,    HostOperation::SetObject,     HostOperation::RemoveObject,
      HostOperation::SetItemByName,   HostOperation::SetItemByNameEx, HostOperation::SetHistoryByName};
  return writes;
}

// Restarts the count from 0 and forgets a met fault. The planned fault and re-entry stay, so a
// plan made before this call still applies.
void CHostCallLog::StartCounting() {
  m_counting = true;
  m_counted.clear();
  m_faultMet = false;
  m_faultedCall.reset();
}

// Drops both plans, but CountedOperations and FaultMet stay readable after counting ends.
void CHostCallLog::StopCounting() {
  m_counting = false;
  m_faultIndex.reset();
  m_reentryIndex.reset();
  m_reentry = nullptr;
}

void CHostCallLog::PlanReentry(size_t index, std::function<void()> during) {
  m_reentryIndex = index;
  m_reentry = std::move(during);
  m_reentryMet = false;
}

void CHostCallLog::PlanFault(size_t index, CHostCallFault fault) {
  m_faultIndex = index;
  m_fault = fault;
  m_faultMet = false;
  m_faultedCall.reset();
}

std::optional<CHostCallFault> CHostCallLog::CountCall(HostOperation operation) {
  if (!m_counting) return std::nullopt;
  // The index is the count before this call, so PlanFault(2) hits the third counted call.
  const size_t index = m_counted.size();
  m_counted.push_back(operation);
  // Re-entry runs before the fault check. Calls made from inside during are counted at later
  // indexes, yet this call still meets a fault planned for its own index.
  if (m_reentryIndex && *m_reentryIndex == index) {
    // Taken out first: the event may make calls of its own, counted on.
    const std::function<void()> during = std::move(m_reentry);
    m_reentryIndex.reset();
    m_reentry = nullptr;
    m_reentryMet = true;
    during();
  }
  // After the fault is met, later calls are counted normally because they have other indexes. The
  // next Record stores this call as FaultedCall.
  if (!m_faultIndex || *m_faultIndex != index) return std::nullopt;
  m_faultMet = true;
  m_faultedCallPending = true;
  return m_fault;
}

std::vector<std::string> CHostCallLog::TextsOf(const std::vector<CHostCall>& calls) {
  std::vector<std::string> texts;
  for (const CHostCall& call : calls) texts.push_back(call.Text());
  return texts;
}

std::vector<std::string> CHostCallLog::QualifiedTextsOf(const std::vector<CHostCall>& calls) {
  std::vector<std::string> texts;
  for (const CHostCall& call : calls) texts.push_back(call.QualifiedText());
  return texts;
}
