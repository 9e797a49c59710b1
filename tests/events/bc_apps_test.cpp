// The business-component applications of a business-process run: gathered
// at each StartBCReplay, added to every scope mode 2 update of the run.
#include <functional>

#include "tests/events/run_options.h"
#include "tests/events/scope_host.h"
#include "tests/support/hresult.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComVariant;

namespace {

using velmora_test::kExplorerUnhooked;
using velmora_test::kHostChildrenHooked;
using velmora_test::kListedIgnored;
using velmora_test::kModeChosen;

using Column = std::vector<CComVariant>;

// The options choose listed applications with no listed rows, so the only added entries starting
// "add bc_" come from components.
class BCAppsTest : public ScopeHostTest {
 protected:
  void SetUp() override {
    ScopeHostTest::SetUp();
    SetRunOptions(kModeChosen);
    SetRows({});
  }

  // A component's data object with its two lists.
  CComPtr<CHostDataObj> Component(const Column& files, const Column& flags) {
    // Each call makes a fresh data object logging to the shared log. FILES_LIST gives the files,
    // and DESC_LIST gives each file's children flag by the same index.
    CComPtr<CHostDataObj> component = CHostDataObj::Create(log);
    EXPECT_HR(S_OK, component->SetList(OLESTR("FILES_LIST"), files));
    EXPECT_HR(S_OK, component->SetList(OLESTR("DESC_LIST"), flags));
    return component;
  }

  // The update's writes after the host executable and Explorer.
  std::vector<std::string> ComponentCalls() {
    // Clearing the log keeps only this update's calls. rfind at position 0 is a prefix test, so
    // only component additions survive the filter.
    log->Clear();
    EXPECT_HR(S_OK, Update());
    std::vector<std::string> calls = ScopeCalls();
    std::vector<std::string> added;
    for (const std::string& call : calls) {
      if (call.rfind("add bc_", 0) == 0) added.push_back(call);
    }
    return added;
  }

  // BCApps is not valid until a component first gathers rows, so this reports 0 rather than asking
  // it for a count.
  ULONG Rows() const { return addin->BCApps().IsValid() ? addin->BCApps().GetRowCount() : 0; }
};

const CComVariant kOne = HostI4(1);
const CComVariant kZero = HostI4(0);

// Rows are not merged by file name: each StartBCReplay appends its own row, so bc_a.exe is added
// once with children 1 and once with children 0.
TEST_F(BCAppsTest, SameFileInTwoComponentsIsAddedTwice) {
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  EXPECT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_a.exe"))}, {kOne})));
  EXPECT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_a.exe"))}, {kZero})));
  EXPECT_EQ(2u, Rows());
  EXPECT_EQ((std::vector<std::string>{"add bc_a.exe hook 1 children 1", "add bc_a.exe hook 1 children 0"}),
            ComponentCalls());
}

// One component's lists, and what its run adds to the scope.
struct Gathering {
  const char* name;
  Column files;
  Column flags;
  HRESULT result;
  std::vector<std::string> added;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const Gathering& c, std::ostream* os) { *os << c.name; }

// Flags follow their file's position, not the kept rows. With files {a, "", c} and flags {0,1,1},
// bc_c.exe gets 1. Missing flags count as 0, a non-number counts as set, and the text "0" counts
// as clear. A first component with no usable file answers S_FALSE.
const Gathering kGatherings[] = {
    {"EmptyFileIsSkippedFlagsStayWithTheirFiles",
     {HostBstr(OLESTR("bc_a.exe")), HostBstr(OLESTR("")), HostBstr(OLESTR("bc_c.exe"))},
     {kZero, kOne, kOne},
     S_OK,
     {"add bc_a.exe hook 1 children 0", "add bc_c.exe hook 1 children 1"}},
    {"FlagsShorterThanFilesCountAsClear",
     {HostBstr(OLESTR("bc_a.exe")), HostBstr(OLESTR("bc_b.exe"))},
     {kOne},
     S_OK,
     {"add bc_a.exe hook 1 children 1", "add bc_b.exe hook 1 children 0"}},
    {"FlagsThatAreNoNumberCountAsSet",
     {HostBstr(OLESTR("bc_a.exe")), HostBstr(OLESTR("bc_b.exe")), HostBstr(OLESTR("bc_c.exe"))},
     {HostBstr(OLESTR("yes")), HostBool(true), HostBstr(OLESTR("0"))},
     S_OK,
     {"add bc_a.exe hook 1 children 1", "add bc_b.exe hook 1 children 1", "add bc_c.exe hook 1 children 0"}},
    {"OnlyEmptyFilesGatherNothing", {HostBstr(OLESTR("")), HostBstr(nullptr), HostI4(3)}, {kOne, kOne, kOne},
     S_FALSE, {}},
    {"NoFiles", {}, {}, S_OK, {}},
};

class BCAppsGathering : public BCAppsTest, public testing::WithParamInterface<Gathering> {};

TEST_P(BCAppsGathering, AddsWhatWasGathered) {
  const Gathering& row = GetParam();
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  EXPECT_HR(row.result, bc->StartBCReplay(Component(row.files, row.flags)));
  EXPECT_EQ(row.added.size(), Rows());
  // The accumulator exists only once a row was gathered, so NoFiles answers S_OK yet leaves it
  // invalid.
  EXPECT_EQ(row.result == S_FALSE || row.added.empty() ? false : true, addin->BCApps().IsValid());
  EXPECT_EQ(row.added, ComponentCalls());
}

INSTANTIATE_TEST_SUITE_P(StartBCReplay, BCAppsGathering, testing::ValuesIn(kGatherings),
                         [](const testing::TestParamInfo<Gathering>& info) { return std::string(info.param.name); });

TEST_F(BCAppsTest, ListsOfStringsAreRefusedAndGatherNothing) {
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  CComPtr<CHostDataObj> component = CHostDataObj::Create(log);
  // A one-element vector of BSTR, lower bound 0, where the other tests use lists of VARIANT.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 1);
  ASSERT_NE(nullptr, psa);
  LONG index = 0;
  CComBSTR file(OLESTR("bc_a.exe"));
  // SafeArrayPutElement copies the string, so file still frees its own.
  ASSERT_HR(S_OK, SafeArrayPutElement(psa, &index, file.m_str));
  CComVariant files;
  files.vt = VT_ARRAY | VT_BSTR;
  // files now owns psa and destroys it when the variant is cleared.
  files.parray = psa;
  component->SetItem(OLESTR("FILES_LIST"), files);
  ASSERT_HR(S_OK, component->SetList(OLESTR("DESC_LIST"), {kOne}));
  EXPECT_HR(E_FAIL, bc->StartBCReplay(component));
  EXPECT_EQ(0u, Rows());
  // With DESC_LIST removed, a valid FILES_LIST still fails, so both lists are required.
  component->RemoveItem(OLESTR("DESC_LIST"));
  ASSERT_HR(S_OK, component->SetList(OLESTR("FILES_LIST"), {HostBstr(OLESTR("bc_a.exe"))}));
  EXPECT_HR(E_FAIL, bc->StartBCReplay(component)) << "a missing flag list fails as well";
  EXPECT_EQ(0u, Rows());
}

TEST_F(BCAppsTest, RowsStayWhenALaterComponentBringsNothing) {
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  ASSERT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_a.exe"))}, {kOne})));
  EXPECT_HR(S_OK, bc->StartBCReplay(Component({}, {})));
  // A component whose only file is empty answers S_OK here, once earlier rows exist. The first
  // component of OnlyEmptyFilesGatherNothing answers S_FALSE instead.
  EXPECT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR(""))}, {kOne})));
  EXPECT_EQ(1u, Rows());
}

TEST_F(BCAppsTest, OutsideABusinessProcessRunNothingIsGatheredOrAdded) {
  // Outside a run, even a null data object answers S_OK, because nothing is read.
  EXPECT_HR(S_OK, bc->StartBCReplay(nullptr));
  EXPECT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_a.exe"))}, {kOne})));
  EXPECT_EQ(0u, Rows());
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  ASSERT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_a.exe"))}, {kOne})));
  // EndBPTRun drops the gathered rows, so the next update adds no component.
  ASSERT_HR(S_OK, startup->EndBPTRun(data));
  EXPECT_EQ(0u, Rows());
  EXPECT_EQ(std::vector<std::string>{}, ComponentCalls());
}

TEST_F(BCAppsTest, RecordingAComponentKeepsTheRowsButStopsAddingThem) {
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  ASSERT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_a.exe"))}, {kOne})));
  // Recording keeps the gathered row, but the update stops writing it.
  EXPECT_HR(S_OK, bc->StartBCRecord(data));
  EXPECT_EQ(1u, Rows());
  EXPECT_EQ(std::vector<std::string>{}, ComponentCalls());
}

TEST_F(BCAppsTest, ListedApplicationsOffStillAddsTheComponents) {
  // With listed applications ignored, component rows are still written with their own flags.
  SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerUnhooked, kListedIgnored);
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  ASSERT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_a.exe"))}, {kOne})));
  EXPECT_EQ((std::vector<std::string>{"add bc_a.exe hook 1 children 1"}), ComponentCalls());
}

TEST_F(BCAppsTest, NullDataObjectInsideARun) {
  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  // Inside a run, a null data object is refused while the run stays active for the next component.
  EXPECT_HR(E_INVALIDARG, bc->StartBCReplay(nullptr));
  EXPECT_TRUE(addin->IsBCActive());
}

#ifndef _WIN32
// Every string and array allocation of a StartBCReplay failed in turn, for
// the run's first component (which makes the accumulator) and for a later
// one: the component's file is taken, or the host hears of the failure and
// the accumulator keeps the rows it had. A file dropped with a success is a
// component missing from the hook scope.
TEST_F(BCAppsTest, OutOfMemoryNeverDropsAFileWithASuccess) {
  CComPtr<CHostDataObj> component = Component({HostBstr(OLESTR("bc_second.exe"))}, {kOne});
  // The run's first component makes the accumulator; a later one grows it.
  for (const ULONG rowsBefore : {0u, 1u}) {
    SCOPED_TRACE(rowsBefore == 0 ? "the run's first component" : "a later component");
    // An ASSERT inside the lambda only leaves the lambda, so each caller checks HasFatalFailure
    // afterwards.
    const auto startRun = [&] {
      ASSERT_HR(S_OK, startup->StartBPTRun(data));
      if (rowsBefore == 1) {
        ASSERT_HR(S_OK, bc->StartBCReplay(Component({HostBstr(OLESTR("bc_first.exe"))}, {kOne})));
      }
      ASSERT_EQ(rowsBefore, Rows());
    };
    // The allocations of one StartBCReplay, counted.
    startRun();
    if (HasFatalFailure()) return;
    platform_testing::StartCountingAllocations(-1);
    const HRESULT counted = bc->StartBCReplay(component);
    const ULONG allocations = platform_testing::StopCountingAllocations();
    ASSERT_HR(S_OK, counted);
    // The counting pass must succeed and allocate at least once, so the loop below fails each of
    // those allocations in turn.
    ASSERT_GT(allocations, 0u);
    for (ULONG n = 0; n < allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      startRun();
      if (HasFatalFailure()) return;
      platform_testing::StartCountingAllocations(static_cast<LONG>(n));
      const HRESULT hr = bc->StartBCReplay(component);
      (void)platform_testing::StopCountingAllocations();
      // A success must be S_OK with the row taken. A failure must leave the row count unchanged,
      // so a file silently dropped shows as a success with too few rows.
      if (SUCCEEDED(hr)) {
        EXPECT_HR(S_OK, hr);
        EXPECT_EQ(rowsBefore + 1, Rows()) << "a success took the component's file";
      } else {
        EXPECT_EQ(rowsBefore, Rows()) << "a failure left the accumulator as it was";
      }
    }
  }
}
#endif

}  // namespace
