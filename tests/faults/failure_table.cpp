/*
 * Works out what an event should return when one host or platform call it makes is made to fail.
 * ExpectedForHostFault walks kHostRules in order, matching the event's context, the failed call's
 * object, operation and entry name, and the kind of fault; the first row that matches gives the
 * expectation. ExpectedForPlatformFault decides from the context and which platform call failed,
 * and its launch-pass case assumes one application per pass. HandsBackSomething and
 * HandsBackVariant sort host operations by what they hand back.
 */
#include "tests/faults/failure_table.h"

#include <optional>
#include <string>

#include "launch/launch_application.h"

namespace velmora_faults {
namespace {

// Each fault kind is one bit, so a rule's kinds can hold several at once: a rule with kFail |
// kNothing matches a Fail or a Nothing fault and skips an OtherType one, while kAnyKind matches
// all three.
constexpr unsigned kFail = 1u << static_cast<unsigned>(HostFaultKind::Fail);
constexpr unsigned kNothing = 1u << static_cast<unsigned>(HostFaultKind::Nothing);
constexpr unsigned kOtherType = 1u << static_cast<unsigned>(HostFaultKind::OtherType);
constexpr unsigned kAnyKind = kFail | kNothing | kOtherType;

// The data object's six application-list items, in the '|' form EntryMatches reads; in Update and
// ReportedLaunchPass a fault reading any of them is expected to give E_FAIL.
const char kLists[] = "FILES_LIST|DIRS_LIST|ARGS_LIST|APPS_LIST|LNCH_LIST|DESC_LIST";

// A call matches a row only when the context agrees, the fault's kind bit is in kinds, and the
// object, operation and entry either agree or are left open.
struct HostRule {
  EventContext context;
  const char* object;  // exact; "*" any object
  // std::nullopt matches every operation.
  std::optional<HostOperation> operation;
  const char* entries;  // names separated by '|'; nullptr: any
  // A set of the kind bits above; the fault's own bit must be among them.
  unsigned kinds;
  // The outcome, the HRESULT that rows with Outcome::Fixed expect, and the reason for it.
  Expectation expected;
};

// First match wins; a context's last row is its default.
const HostRule kHostRules[] = {
    {EventContext::Attach, "*", std::nullopt, nullptr, kAnyKind,
     {Outcome::Fixed, S_OK, "SetRack never fails; the configurator keeps what it could open"}},

    {EventContext::Update, "dataobj", HostOperation::GetItemByName, "RUN_OPT", kFail,
     {Outcome::Injected, S_OK, "an unreadable RUN_OPT ends the update with the data object's result"}},
    {EventContext::Update, "dataobj", HostOperation::GetItemByName, "SPECAPP_DSC_OPT", kFail | kNothing,
     {Outcome::UnchangedOrFailure, S_OK,
      "an unread SPECAPP_DSC_OPT keeps its default, 1: the list is read, and fails the update if it does not load"}},
    {EventContext::Update, "dataobj", HostOperation::GetItemByName, kLists, kAnyKind,
     {Outcome::Fixed, E_FAIL, "an application list that does not load fails the update"}},
    {EventContext::Update, "AddIn Manager", HostOperation::GetAddIns, nullptr, kFail,
     {Outcome::Injected, S_OK, "a failing GetAddIns is the update's result"}},
    {EventContext::Update, "*", std::nullopt, nullptr, kAnyKind,
     {Outcome::Unchanged, S_OK,
      "options, the add-in list's elements, the run mode, the locator and every write of the option tree "
      "are dropped"}},

    {EventContext::PostLoad, "rack", HostOperation::GetObject, "TestOptions", kAnyKind,
     {Outcome::Fixed, E_FAIL, "without the option tree there is nothing to register"}},
    {EventContext::PostLoad, "TestOptions", std::nullopt, nullptr, kAnyKind,
     {Outcome::Fixed, S_OK, "an unreadable SupportAutomation allows no automation: nothing is done"}},
    {EventContext::PostLoad, "rack", HostOperation::GetObject, "RackTestSettingsAutoObj", kFail,
     {Outcome::Injected, S_OK, "the test settings' lookup failure is the result"}},
    {EventContext::PostLoad, "rack", HostOperation::GetObject, "RackTestSettingsAutoObj", kNothing,
     {Outcome::Fixed, E_FAIL, "a lookup that succeeds without an object is E_FAIL"}},
    {EventContext::PostLoad, "RackTestSettingsAutoObj", HostOperation::GetSettingsItem, "Launchers", kFail,
     {Outcome::Injected, S_OK, "the launcher collection's lookup failure is the result"}},
    {EventContext::PostLoad, "RackTestSettingsAutoObj", HostOperation::GetSettingsItem, "Launchers", kNothing,
     {Outcome::Fixed, E_FAIL, "a lookup that succeeds without an object is E_FAIL"}},
    {EventContext::PostLoad, "launcher class", HostOperation::CreateInstance, nullptr, kFail,
     {Outcome::Injected, S_OK, "the launcher's creation failure is the result"}},
    {EventContext::PostLoad, "launcher class", HostOperation::CreateInstance, nullptr, kNothing,
     {Outcome::AnyFailure, S_OK, "no launcher, nothing registered: a failure"}},
    {EventContext::PostLoad, "Launchers", HostOperation::AddLauncher, nullptr, kFail,
     {Outcome::Injected, S_OK, "AddLauncher's result is PostLoad's"}},
    {EventContext::PostLoad, "*", std::nullopt, nullptr, kAnyKind,
     {Outcome::Unchanged, S_OK, "the launcher's SetRack and the update after the registration are dropped"}},

    {EventContext::QuietLaunchPass, "*", std::nullopt, nullptr, kAnyKind,
     {Outcome::Fixed, S_OK, "StartRecord and StartReplay do not pass the launch pass's result on"}},

    {EventContext::ReportedLaunchPass, "dataobj", HostOperation::GetItemByName, "RUN_OPT|SPECAPP_DSC_OPT",
     kFail | kNothing,
     {Outcome::UnchangedOrFailure, S_OK,
      "an unread option keeps its default (mode 2, listed applications on): the list is read, and fails the "
      "pass if it does not load"}},
    {EventContext::ReportedLaunchPass, "dataobj", HostOperation::GetItemByName, kLists, kAnyKind,
     {Outcome::Fixed, E_FAIL, "an application list that does not load fails the pass"}},
    {EventContext::ReportedLaunchPass, "*", std::nullopt, nullptr, kAnyKind,
     {Outcome::Unchanged, S_OK, "options keep their defaults, the locator falls back to the path"}},

    {EventContext::BCReplay, "dataobj", HostOperation::GetItemByName, "FILES_LIST|DESC_LIST", kAnyKind,
     {Outcome::Fixed, E_FAIL, "a component list that cannot be read is E_FAIL, the accumulator unchanged"}},
    {EventContext::BCReplay, "*", std::nullopt, nullptr, kAnyKind,
     {Outcome::Unchanged, S_OK, "the component's files are taken as read"}},

    {EventContext::FlagOnly, "*", std::nullopt, nullptr, kAnyKind,
     {Outcome::Unchanged, S_OK, "no host call"}},
};

// Both sides are wrapped in '|' so only whole names match: with entries "RUN_OPT|SPECAPP_DSC_OPT",
// "RUN_OPT" finds "|RUN_OPT|" but "OPT" does not find "|OPT|". A null entries matches any call,
// while a rule that names entries never matches a call without an entry.
bool EntryMatches(const char* entries, const std::optional<std::string>& entry) {
  if (!entries) return true;
  if (!entry) return false;
  const std::string list = std::string("|") + entries + "|";
  return list.find("|" + *entry + "|") != std::string::npos;
}

}  // namespace

// Example: a Nothing fault on the rack's GetObject of "RackTestSettingsAutoObj" in PostLoad skips
// the "TestOptions" entry row, the "TestOptions" object row and the kFail row, then stops at the
// kNothing row: Fixed E_FAIL.
Expectation ExpectedForHostFault(EventContext context, const CHostCall& failed, HostFaultKind kind) {
  const unsigned kindBit = 1u << static_cast<unsigned>(kind);
  for (const HostRule& rule : kHostRules) {
    // The fault's kind is turned into the same bit layout as kinds, so the test is a single mask.
    if (rule.context != context || !(rule.kinds & kindBit)) continue;
    // "*" is compared as a string, so a rule's object must be exactly "*" to act as a wildcard.
    if (std::string(rule.object) != "*" && failed.object != rule.object) continue;
    if (rule.operation && *rule.operation != failed.operation) continue;
    if (!EntryMatches(rule.entries, failed.entry)) continue;
    return rule.expected;
  }
  // Every context in the table ends in a "*" row that takes every kind, so this is reached only
  // for a context with no rows at all.
  return {Outcome::AnyFailure, S_OK, "no rule: the table misses this context"};
}

#ifndef _WIN32
// Decided by the context first; the failed call only matters in PostLoad and ReportedLaunchPass.
Expectation ExpectedForPlatformFault(EventContext context, platform_testing::FaultedCall call,
                                     const platform_testing::CallFault& fault) {
  using platform_testing::FaultedCall;
  // These two events end with S_OK whatever platform call failed under them.
  if (context == EventContext::Attach || context == EventContext::QuietLaunchPass) {
    return {Outcome::Fixed, S_OK, "the event does not pass a failure on"};
  }
  // In PostLoad only a registry failure can change the result; any other platform call falls to
  // the unchanged case below.
  if (context == EventContext::PostLoad && call == FaultedCall::Registry) {
    return {Outcome::UnchangedOrFailure, S_OK,
            "the launcher's ProgID is looked up in the registry: that failure is PostLoad's; the file "
            "associations read later fall back"};
  }
  // Update, BCReplay and FlagOnly, as well as PostLoad without a registry failure, keep their
  // fault-free result.
  if (context != EventContext::ReportedLaunchPass) {
    return {Outcome::Unchanged, S_OK, "the process name falls back to the path: nothing fails"};
  }
  // The scenarios launch one application per pass, so its launch is the
  // pass's last.
  switch (call) {
    case FaultedCall::CreateProcess:
      // The shell starts a program with CreateProcessW too, and maps its
      // failure to an instance code.
      return {Outcome::AnyFailure, S_OK, "a direct launch that fails is E_FAIL, a shell launch its mapped failure"};
    case FaultedCall::ShellExecuteEx:
      // succeedEmpty marks a shell call that reports success yet hands back no process.
      if (fault.succeedEmpty) return {Outcome::Unchanged, S_OK, "a running program took the request over"};
      // The expected result is the injected instance code passed through ShellFailure.
      return {Outcome::Fixed, launch_application::ShellFailure(fault.code),
              "the shell's failure, mapped from its instance code"};
    case FaultedCall::GetExitCodeProcess:
    case FaultedCall::FindExecutable:
    case FaultedCall::Registry:
      break;
  }
  // GetExitCodeProcess, FindExecutable and Registry break out of the switch to reach this shared
  // result.
  return {Outcome::Unchanged, S_OK, "an unreadable exit code counts as exited; names fall back"};
}
#endif

// Only the operations listed here count as handing something back; every other HostOperation gives
// false.
bool HandsBackSomething(HostOperation operation) {
  switch (operation) {
    case HostOperation::GetName:
    case HostOperation::GetNode:
    case HostOperation::NodeExists:
    case HostOperation::GetValue:
    case HostOperation::GetNodeValue:
    case HostOperation::GetObject:
    case HostOperation::LocateFile:
    case HostOperation::GetItemByName:
    case HostOperation::GetAddIns:
    case HostOperation::GetAddInName:
    case HostOperation::CreateInstance:
    case HostOperation::GetRunMode:
    case HostOperation::GetSettingsItem:
      return true;
    default:
      return false;
  }
}

// Every operation named here is also one HandsBackSomething accepts; any other operation gives
// false.
bool HandsBackVariant(HostOperation operation) {
  return operation == HostOperation::GetNode || operation == HostOperation::GetValue ||
         operation == HostOperation::GetNodeValue || operation == HostOperation::GetItemByName;
}

}  // namespace velmora_faults
