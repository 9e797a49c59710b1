// The process-wide names and values: built once, exactly as the host spells
// them, and gone after they are freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/shared_constants.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace {

using HostText = std::basic_string<OLECHAR>;
using Name = BSTR CSharedConstants::*;

// Each name as the host spells it, written here once from the host's side
// and in the host's own shapes: the items of its data object, the paths
// through its option tree down to the values its entries hold (names joined
// by '\'), the objects of its rack and what they hold, the processes it
// hooks. None is copied from the add-in's table: a misspelt name sends the
// add-in's reads and writes to a key the host never looks at, and a copy
// would carry the typo into the check. Every name the add-in holds is in at
// least one row; a row is checked by joining the add-in's names for its
// parts.
struct HostSpelling {
  const OLECHAR* host;
  std::vector<Name> parts;
};

const HostSpelling kHostSpellings[] = {
    // The data object's options and the six lists of the application list.
    {OLESTR("RUN_OPT"), {&CSharedConstants::bstrRunOpt}},
    {OLESTR("OV_DSC_OPT"), {&CSharedConstants::bstrOvDscOpt}},
    {OLESTR("EXPL_DSC_OPT"), {&CSharedConstants::bstrExplDscOpt}},
    {OLESTR("SPECAPP_DSC_OPT"), {&CSharedConstants::bstrSpecAppDscOpt}},
    {OLESTR("FILES_LIST"), {&CSharedConstants::bstrFilesList}},
    {OLESTR("APPS_LIST"), {&CSharedConstants::bstrAppsList}},
    {OLESTR("DIRS_LIST"), {&CSharedConstants::bstrDirsList}},
    {OLESTR("ARGS_LIST"), {&CSharedConstants::bstrArgsList}},
    {OLESTR("LNCH_LIST"), {&CSharedConstants::bstrLnchList}},
    {OLESTR("DESC_LIST"), {&CSharedConstants::bstrDescList}},

    // The option tree: the "all" switch and a process's entry under Hooks,
    {OLESTR("TestOptions\\Hooks\\all\\bbHook"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooks, &CSharedConstants::bstrAll,
      &CSharedConstants::bstrBbHook}},
    {OLESTR("TestOptions\\Hooks\\all\\GetMessageHook"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooks, &CSharedConstants::bstrAll,
      &CSharedConstants::bstrGetMessageHook}},
    {OLESTR("TestOptions\\Hooks\\all\\WndProcHook"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooks, &CSharedConstants::bstrAll,
      &CSharedConstants::bstrWndProcHook}},
    {OLESTR("TestOptions\\Hooks\\Explorer.exe\\ChildProc_bbHook"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooks, &CSharedConstants::bstrExplorerProcess,
      &CSharedConstants::bstrChildProcBbHook}},
    {OLESTR("TestOptions\\Hooks\\Explorer.exe\\ChildProc_GetMessageHook"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooks, &CSharedConstants::bstrExplorerProcess,
      &CSharedConstants::bstrChildProcGetMessageHook}},
    {OLESTR("TestOptions\\Hooks\\Explorer.exe\\ChildProc_WndProcHook"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooks, &CSharedConstants::bstrExplorerProcess,
      &CSharedConstants::bstrChildProcWndProcHook}},
    // the "DEFAULT" switch and a process's entry under ALWAYS,
    {OLESTR("TestOptions\\HooksMgr\\DllInjector\\ALWAYS\\DEFAULT\\Enabled"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooksMgr, &CSharedConstants::bstrDllInjector,
      &CSharedConstants::bstrAlways, &CSharedConstants::bstrDefault, &CSharedConstants::bstrEnabled}},
    {OLESTR("TestOptions\\HooksMgr\\DllInjector\\ALWAYS\\iexplore.exe\\UseDefault"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooksMgr, &CSharedConstants::bstrDllInjector,
      &CSharedConstants::bstrAlways, &CSharedConstants::bstrBrowserProcess, &CSharedConstants::bstrUseDefault}},
    {OLESTR("TestOptions\\HooksMgr\\DllInjector\\ALWAYS\\Orvanto.exe\\ChildProcesses"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrHooksMgr, &CSharedConstants::bstrDllInjector,
      &CSharedConstants::bstrAlways, &CSharedConstants::bstrHostProcessFallback,
      &CSharedConstants::bstrChildProcesses}},
    // and the value that allows automation, on the root itself.
    {OLESTR("TestOptions\\SupportAutomation"),
     {&CSharedConstants::bstrTestOptions, &CSharedConstants::bstrSupportAutomation}},

    // The rack's objects: the file locator, the add-ins the AddIn Manager
    // lists, the launcher collection of the test settings.
    {OLESTR("RACK_FILE_LOCATOR"), {&CSharedConstants::bstrRackFileLocator}},
    {OLESTR("AddIn Manager\\Web"), {&CSharedConstants::bstrRackAddInManager, &CSharedConstants::bstrWebAddIn}},
    {OLESTR("AddIn Manager\\Siebel"), {&CSharedConstants::bstrRackAddInManager, &CSharedConstants::bstrSiebelAddIn}},
    {OLESTR("RackTestSettingsAutoObj\\Launchers\\Windows Applications"),
     {&CSharedConstants::bstrRackTestSettings, &CSharedConstants::bstrLaunchers,
      &CSharedConstants::bstrWindowsApplications}},

    // The launcher component's ProgID.
    {OLESTR("Kestrix.Tarvik.TarvikObj"), {&CSharedConstants::bstrLauncherProgId}},
};

std::string Narrow(const HostText& text) {
  std::string narrow;
  for (OLECHAR c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

TEST(SharedConstants, EveryNameIsTheHostsSpelling) {
  const CSharedConstants& k = SharedConstants();
  for (const HostSpelling& row : kHostSpellings) {
    HostText joined;
    for (Name part : row.parts) {
      const BSTR value = k.*part;
      ASSERT_NE(nullptr, value) << Narrow(row.host);
      EXPECT_EQ(wcslen(value), SysStringLen(value)) << "a real BSTR, with its length: " << Narrow(value);
      if (!joined.empty()) joined += OLESTR('\\');
      joined += value;
    }
    EXPECT_TRUE(joined == row.host) << "the host's " << Narrow(row.host) << ", the add-in's " << Narrow(joined);
  }
}

TEST(SharedConstants, EveryValueIsAnI4OfItsOwn) {
  const CSharedConstants& k = SharedConstants();
  const struct {
    VARIANT CSharedConstants::*member;
    LONG value;
  } values[] = {
      {&CSharedConstants::varOne, 1},
      {&CSharedConstants::varZero, 0},
      {&CSharedConstants::varMinusOne, -1},
  };
  for (const auto& c : values) {
    EXPECT_EQ(VT_I4, (k.*c.member).vt) << c.value;
    EXPECT_EQ(c.value, (k.*c.member).lVal);
  }
}

TEST(SharedConstants, FreeThenLoadAgain) {
  FreeSharedConstants();
  EXPECT_FALSE(SharedConstantsLoaded());
  EXPECT_EQ(nullptr, SharedConstants().bstrRunOpt);
  EXPECT_EQ(VT_EMPTY, SharedConstants().varOne.vt);
  ASSERT_EQ(S_OK, LoadSharedConstants());
  EXPECT_TRUE(SharedConstantsLoaded());
  EXPECT_EQ(S_OK, LoadSharedConstants()) << "a second load keeps what is there";
  EXPECT_EQ(0, wcscmp(OLESTR("RUN_OPT"), SharedConstants().bstrRunOpt));
}

#ifndef _WIN32
// Every string of a load failed in turn: the load says so, holds nothing (a
// half-loaded set would hand the host null names as if they were real), and
// the next load builds the whole set.
TEST(SharedConstants, ALoadOutOfMemorySaysSoAndHoldsNothing) {
  FreeSharedConstants();
  platform_testing::StartCountingAllocations(-1);
  const HRESULT counted = LoadSharedConstants();
  const ULONG allocations = platform_testing::StopCountingAllocations();
  ASSERT_EQ(S_OK, counted);
  ASSERT_GT(allocations, 0u);
  for (ULONG n = 0; n < allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    FreeSharedConstants();
    platform_testing::StartCountingAllocations(static_cast<LONG>(n));
    const HRESULT hr = LoadSharedConstants();
    (void)platform_testing::StopCountingAllocations();
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    EXPECT_FALSE(SharedConstantsLoaded());
    EXPECT_EQ(nullptr, SharedConstants().bstrRunOpt);
    EXPECT_EQ(nullptr, SharedConstants().bstrLauncherProgId);
    ASSERT_EQ(S_OK, LoadSharedConstants());
    EXPECT_EQ(0, wcscmp(OLESTR("RUN_OPT"), SharedConstants().bstrRunOpt));
  }
}
#endif

}  // namespace
