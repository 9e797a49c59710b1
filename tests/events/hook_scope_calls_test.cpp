// What an update costs the host: the option-tree calls of one update of the
// hook scope, counted per operation against what each process entry needs.
// An extra call per entry (a second lookup, a value read twice) multiplies
// with the length of the user's list; these counts catch it at any length.
#include <map>
#include <string>
#include <vector>

#include "tests/events/run_options.h"
#include "tests/events/scope_host.h"
#include "tests/support/hresult.h"

namespace {

using velmora_test::kModeChosen;

// Calls per process entry, the Hooks half and the ALWAYS half together.
// A new entry: NodeExists, AddNode, GetNode, then the values on the entry
// itself (six hook values; Enabled, UseDefault and ChildProcesses).
constexpr size_t kCreateValues = 6 + 3;
// An entry that exists: NodeExists, the two flags read back, the values
// rewritten through the parent node.
constexpr size_t kSavedFlagReads = 2 + 2;
constexpr size_t kRewriteValues = 6 + 3;
// Each later update first replays the saved copy (from the third update on)
// and resets every entry ever created: each a full set of values.
constexpr size_t kResetValues = 6 + 3;
// Per update: the "all" and "DEFAULT" switches, and the commit's read and
// write of "all"/"bbHook".
constexpr size_t kSwitchWrites = 3;

using Counts = std::map<std::string, size_t>;

// The option-tree calls of update number `update` (1: the first) of a scope
// of `entries` processes, each the same at every update.
Counts Expected(size_t entries, int update) {
  const size_t p = entries;
  Counts counts;
  counts["NodeExists"] = 2 * p;
  if (update == 1) {
    counts["AddNode"] = 2 * p;
    counts["GetNode"] = 2 * p;
    counts["SetValue"] = kCreateValues * p;
    counts["GetNodeValue"] = 1;
    counts["SetNodeValue"] = kSwitchWrites + 1;
    return counts;
  }
  const size_t replays = update >= 3 ? kRewriteValues * p : 0;
  counts["GetNodeValue"] = kSavedFlagReads * p + 1;
  counts["SetNodeValue"] = replays + kResetValues * p + kRewriteValues * p + kSwitchWrites + 1;
  return counts;
}

// The calls of the option tree in the log, by operation.
Counts TreeCalls(const CHostCallLog& log) {
  Counts counts;
  for (const CHostCall& call : log.All()) {
    if (call.object.rfind("TestOptions", 0) == 0) ++counts[call.Name()];
  }
  return counts;
}

struct CallCase {
  const char* name;
  size_t rows;
  bool fileRows;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.name << " (" << c.rows << (c.fileRows ? " file rows)" : " rows)");
}

class HookScopeCallsTest : public ScopeHostTest, public testing::WithParamInterface<CallCase> {};

TEST_P(HookScopeCallsTest, EachUpdateMakesTheCallsItsEntriesNeed) {
  const CallCase& c = GetParam();
  // The rows' strings outlive the list that points at them.
  std::vector<WideString> names;
  for (size_t i = 0; i < c.rows; ++i) {
    const std::string digits = std::to_string(i);
    names.push_back(OLESTR("app") + WideString(digits.begin(), digits.end()) + OLESTR(".exe"));
  }
  std::vector<HostAppRow> rows;
  for (const WideString& name : names) {
    if (c.fileRows) {
      rows.push_back({.app = nullptr, .file = name.c_str(), .dir = nullptr, .args = nullptr,
                      .launch = 1, .children = 1});
    } else {
      rows.push_back({.app = name.c_str(), .file = nullptr, .dir = nullptr, .args = nullptr,
                      .launch = 1, .children = 1});
    }
  }
  // Scope mode 2 with the shipped options: the host's own executable and
  // Explorer come before the rows.
  SetRunOptions(kModeChosen);
  SetRows(rows);
  const size_t entries = c.rows + 2;
  for (int update = 1; update <= 4; ++update) {
    log->Clear();
    ASSERT_HR(S_OK, Update());
    EXPECT_EQ(TreeCalls(*log), Expected(entries, update)) << "update " << update;
  }
}

const CallCase kCallCases[] = {
    {"NoRows", 0, false},
    {"OneCommandRow", 1, false},
    {"CommandRows", 40, false},
    // Each file row is looked up on disk: a few keep the suite quick.
    {"FileRows", 8, true},
};

INSTANTIATE_TEST_SUITE_P(Updates, HookScopeCallsTest, testing::ValuesIn(kCallCases),
                         [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

}  // namespace
