// The hook scope across events: what each update reverts and writes again.
#include "tests/events/run_options.h"
#include "tests/events/scope_host.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;

namespace {

using velmora_test::kHostChildrenUnhooked;
using velmora_test::kModeAll;
using velmora_test::kModeChosen;

class EventSequenceTest : public ScopeHostTest {
 protected:
  // The scope calls of one event.
  template <class Event>
  std::vector<std::string> CallsOf(Event event) {
    // Clearing first keeps only the scope calls made by this event.
    log->Clear();
    event();
    return ScopeCalls();
  }

  // Each component has one file with flag 1, so its entry reads "hook 1 children 1".
  CComPtr<CHostDataObj> Component(const OLECHAR* file) {
    CComPtr<CHostDataObj> component = CHostDataObj::Create(log);
    EXPECT_HR(S_OK, component->SetList(OLESTR("FILES_LIST"), {HostBstr(file)}));
    EXPECT_HR(S_OK, component->SetList(OLESTR("DESC_LIST"), {HostI4(1)}));
    return component;
  }
};

TEST_F(EventSequenceTest, BusinessProcessRunWithTwoComponents) {
  SetRunOptions(kModeChosen, kHostChildrenUnhooked);
  SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 0, .children = 0}});
  // base is what each update writes for these options: host and Explorer unhooked, then tool.exe
  // hooked from its row with children 0.
  const std::vector<std::string> base = {"add <host> hook 0 children 0", "add explorer.exe hook 0 children 0",
                                         "add tool.exe hook 1 children 0"};
  const std::vector<std::string> resets = {"reset <host>", "reset explorer.exe", "reset tool.exe"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The first update has nothing to revert, so it writes only base, "all off" and "commit".
  EXPECT_EQ(join(base, {"all off", "commit"}), CallsOf([&] { EXPECT_HR(S_OK, Update()); }));

  ASSERT_HR(S_OK, startup->StartBPTRun(data));
  ASSERT_HR(S_OK, bc->StartBCReplay(Component(OLESTR("bc_one.exe"))));
  ASSERT_HR(S_OK, bc->StopBCReplay(data));
  ASSERT_HR(S_OK, bc->StartBCReplay(Component(OLESTR("bc_two.exe"))));
  // The update resets the three entries written before, rewrites base, then adds both components
  // in gathering order. StopBCReplay between them did not drop bc_one.exe.
  EXPECT_EQ(join(join(resets, base),
                 {"add bc_one.exe hook 1 children 1", "add bc_two.exe hook 1 children 1", "all off", "commit"}),
            CallsOf([&] { EXPECT_HR(S_OK, Update()); }));
  EXPECT_EQ((std::vector<std::string>{"tool.exe", "bc_one.exe", "bc_two.exe"}), Hooked());

  ASSERT_HR(S_OK, startup->EndBPTRun(data));
  // The entries written twice in a row were saved by the second write, as
  // the flags read back then (the reset's -1 reads as set): the revert
  // replays them before it resets every entry the add-in created.
  const std::vector<std::string> replays = {"add <host> hook 1 children 1", "add explorer.exe hook 1 children 1",
                                            "add tool.exe hook 1 children 1"};
  // The components are reset but not added again, because the run has ended, so only tool.exe
  // stays hooked.
  EXPECT_EQ(join(join(join(join(replays, resets), {"reset bc_one.exe", "reset bc_two.exe"}), base), {"all off", "commit"}),
            CallsOf([&] { EXPECT_HR(S_OK, Update()); }));
  EXPECT_EQ((std::vector<std::string>{"tool.exe"}), Hooked());
}

TEST_F(EventSequenceTest, ThreeUpdatesWithAChangingList) {
  SetRunOptions(kModeChosen, kHostChildrenUnhooked);
  SetRows({{.app = OLESTR("a.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 0, .children = 0},
           {.app = OLESTR("b.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 0, .children = 0}});
  // Each update reverts the last one's entries, so a.exe leaves Hooked once it leaves the rows.
  ASSERT_HR(S_OK, Update());
  EXPECT_EQ((std::vector<std::string>{"a.exe", "b.exe"}), Hooked());
  SetRows({{.app = OLESTR("b.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 0, .children = 0},
           {.app = OLESTR("c.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 0, .children = 0}});
  ASSERT_HR(S_OK, Update());
  EXPECT_EQ((std::vector<std::string>{"b.exe", "c.exe"}), Hooked());
  SetRows({});
  ASSERT_HR(S_OK, Update());
  EXPECT_EQ((std::vector<std::string>{}), Hooked());
  // Entries the add-in created and then reset keep -1 in all four fields, while host and Explorer
  // hold 0.
  EXPECT_EQ((std::vector<std::string>{"all GetMessageHook 0 WndProcHook 0",
                                      "<host> hook 0 children 0 enabled 0 childprocs 0",
                                      "explorer.exe hook 0 children 0 enabled 0 childprocs 0",
                                      "a.exe hook -1 children -1 enabled -1 childprocs -1",
                                      "b.exe hook -1 children -1 enabled -1 childprocs -1",
                                      "c.exe hook -1 children -1 enabled -1 childprocs -1", "DEFAULT Enabled 0"}),
            Tree());
}

TEST_F(EventSequenceTest, PostLoadWithAndWithoutAutomation) {
  RegisterLauncherClass();
  SetRunOptions(kModeAll);
  root->PutValue(OLESTR("SupportAutomation"), HostI4(0));
  // With SupportAutomation 0, PostLoad writes nothing; set to 1 with mode all, it writes "all on"
  // and "commit".
  EXPECT_EQ(std::vector<std::string>{}, CallsOf([&] { EXPECT_HR(S_OK, startup->PostLoad(data)); }));
  root->PutValue(OLESTR("SupportAutomation"), HostI4(1));
  EXPECT_EQ((std::vector<std::string>{"all on", "commit"}),
            CallsOf([&] { EXPECT_HR(S_OK, startup->PostLoad(data)); }));
  SetRunOptions(kModeChosen, kHostChildrenUnhooked);
  SetRows({});
  // "all on" created no entries, so the next update has no reset lines before base.
  EXPECT_EQ((std::vector<std::string>{"add <host> hook 0 children 0", "add explorer.exe hook 0 children 0",
                                      "all off", "commit"}),
            CallsOf([&] { EXPECT_HR(S_OK, Update()); }));
}

}  // namespace
