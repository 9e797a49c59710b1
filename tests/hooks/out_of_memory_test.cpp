// AddProcess running out of memory at any of its allocations (Linux: the
// layer fails the BSTR allocation chosen, this program's operator new the
// n-th block): whatever it wrote into the tree by then, the next revert
// undoes. An entry it created ends reset, never hooked; the user's own
// entry ends with the user's values. And the fault-free updates that follow
// (the process in scope once more, then out of it twice) leave exactly
// that, whatever the fault left unrecorded.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/host_text.h"
#include "tests/faults/allocation_hooks.h"
#include "tests/hooks/hook_tree.h"
#include "tests/support/hresult.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>

using ATL::CComBSTR;
using ATL::CComPtr;

namespace {

struct Allocator {
  const char* name;
  std::function<void(LONG failAt)> start;
  std::function<ULONG()> stop;
};

const Allocator kAllocators[] = {
    {"BSTR", [](LONG n) { platform_testing::StartCountingAllocations(n); },
     [] { return platform_testing::StopCountingAllocations(); }},
    {"operator new", [](LONG n) { velmora_faults::StartCountingCppAllocations(n); },
     [] { return velmora_faults::StopCountingCppAllocations(); }},
};

// The user's own entries, as a user leaves them: hooks off in the process,
// on in its children; injection off, children on. The values are uniform,
// since a restore writes each half from one saved flag.
void AddUsersEntries(HookTree& tree) {
  CComPtr<CHostOptionsNode> hooks = tree.hooks->AddChild(OLESTR("tool.exe"));
  for (const OLECHAR* name : {OLESTR("bbHook"), OLESTR("GetMessageHook"), OLESTR("WndProcHook")}) {
    hooks->PutValue(name, HostI4(0));
  }
  for (const OLECHAR* name :
       {OLESTR("ChildProc_bbHook"), OLESTR("ChildProc_GetMessageHook"), OLESTR("ChildProc_WndProcHook")}) {
    hooks->PutValue(name, HostI4(1));
  }
  CComPtr<CHostOptionsNode> always = tree.always->AddChild(OLESTR("tool.exe"));
  always->PutValue(OLESTR("Enabled"), HostI4(0));
  always->PutValue(OLESTR("UseDefault"), HostI4(1));
  always->PutValue(OLESTR("ChildProcesses"), HostI4(1));
}

// One value of an entry: its name, the user's value, and which of the two
// saved flags a restore writes into it (UseDefault: neither, always 1).
struct Value {
  const OLECHAR* name;
  const char* users;
  enum { Hook, Children, One } restoredFrom;
};

const Value kHooksValues[] = {
    {OLESTR("bbHook"), "I4 0", Value::Hook},
    {OLESTR("GetMessageHook"), "I4 0", Value::Hook},
    {OLESTR("WndProcHook"), "I4 0", Value::Hook},
    {OLESTR("ChildProc_bbHook"), "I4 1", Value::Children},
    {OLESTR("ChildProc_GetMessageHook"), "I4 1", Value::Children},
    {OLESTR("ChildProc_WndProcHook"), "I4 1", Value::Children},
};
const Value kAlwaysValues[] = {
    {OLESTR("Enabled"), "I4 0", Value::Hook},
    {OLESTR("UseDefault"), "I4 1", Value::One},
    {OLESTR("ChildProcesses"), "I4 1", Value::Children},
};

// What the configurator recorded for one half before the revert.
struct Records {
  bool created = false;
  std::optional<CAppDetails> saved;
};

template <class Created, class Saved>
Records RecordsOf(const Created& created, const Saved& saved) {
  Records records;
  for (const CComBSTR& name : created) {
    if (wcscmp(name, OLESTR("tool.exe")) == 0) records.created = true;
  }
  for (const CAppDetails& copy : saved) {
    if (copy.m_strProcessName == WideString(OLESTR("tool.exe"))) records.saved = copy;
  }
  return records;
}

// After the revert each value is what the records say: reset (or never
// written) for an entry recorded as created, the saved flags for an entry
// saved, and the user's own value for an entry of neither, which the
// add-in must not have written. An entry written without a record keeps the
// add-in's value, and fails. (The records themselves are the update's
// business: a NodeExists the host fails makes a user's entry "created", a
// flag the host fails to read is saved as the process's own.)
void ExpectReverted(CHostOptionsNode* node, const Value* values, size_t count, bool users, const Records& records) {
  for (size_t i = 0; i < count; ++i) {
    const Value& value = values[i];
    const std::string found = ValueOf(node, OLESTR("tool.exe"), value.name);
    std::string expected;
    if (records.created) {
      if (found == "missing") continue;  // the failure came before this write
      expected = value.restoredFrom == Value::One ? "I4 1" : "I4 -1";
    } else if (records.saved) {
      const bool flag = value.restoredFrom == Value::Hook       ? records.saved->m_bHook
                        : value.restoredFrom == Value::Children ? records.saved->m_bChildProcesses
                                                                : true;
      expected = flag ? "I4 1" : "I4 0";
    } else if (users) {
      expected = value.users;
    } else {
      expected = "missing";
    }
    EXPECT_EQ(expected, found) << "written, and not undone by the revert: " << HostUtf8(value.name);
  }
}

// After the process has left the scope: the user's own values where the
// user had an entry, else an entry reset in every value, or none.
void ExpectOutOfScope(CHostOptionsNode* node, const Value* values, size_t count, bool users) {
  for (size_t i = 0; i < count; ++i) {
    const Value& value = values[i];
    const std::string found = ValueOf(node, OLESTR("tool.exe"), value.name);
    if (users) {
      EXPECT_EQ(value.users, found) << "the user's value, once the process is out of scope: " << HostUtf8(value.name);
    } else if (found != "missing") {
      EXPECT_EQ(value.restoredFrom == Value::One ? "I4 1" : "I4 -1", found)
          << "an entry the add-in made, once the process is out of scope: " << HostUtf8(value.name);
    }
  }
}

TEST(HookConfiguratorOutOfMemory, TheNextRevertUndoesEveryWrite) {
  for (const Allocator& allocator : kAllocators) {
    for (const bool users : {false, true}) {
      for (LONG n = 0;; ++n) {
        SCOPED_TRACE(std::string(allocator.name) + " allocation " + std::to_string(n) +
                     (users ? ", the user's own entries" : ", new entries"));
        HookTree tree;
        if (users) AddUsersEntries(tree);
        CHookConfigurator config;
        ASSERT_HR(S_OK, config.Attach(tree.rack));
        allocator.start(n);
        try {
          (void)config.AddProcess(App(OLESTR("tool.exe"), true, false));  // its result is the event's business
        } catch (...) {
          // The update turns this into E_OUTOFMEMORY at the add-in's interface.
        }
        const ULONG allocations = allocator.stop();
        const Records hooks = RecordsOf(config.CreatedHooksEntries(), config.SavedHooksEntries());
        const Records always = RecordsOf(config.CreatedAlwaysEntries(), config.SavedAlwaysEntries());
        ASSERT_HR(S_OK, config.RevertPrevious());
        ExpectReverted(tree.hooks, kHooksValues, sizeof kHooksValues / sizeof kHooksValues[0], users, hooks);
        ExpectReverted(tree.always, kAlwaysValues, sizeof kAlwaysValues / sizeof kAlwaysValues[0], users, always);
        // Fault-free from here: the process in scope again, then out of it.
        (void)config.AddProcess(App(OLESTR("tool.exe"), true, false));
        ASSERT_HR(S_OK, config.RevertPrevious());
        ASSERT_HR(S_OK, config.RevertPrevious());
        ExpectOutOfScope(tree.hooks, kHooksValues, sizeof kHooksValues / sizeof kHooksValues[0], users);
        ExpectOutOfScope(tree.always, kAlwaysValues, sizeof kAlwaysValues / sizeof kAlwaysValues[0], users);
        if (testing::Test::HasFailure() || static_cast<ULONG>(n) >= allocations) break;
      }
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace

#endif  // _WIN32
