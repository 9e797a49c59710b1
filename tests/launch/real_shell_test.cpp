// The launch pass against the real shell: the names that stand for places of
// the shell namespace and a document, each marked for launching, opened by
// the shell underneath (Wine's, with a display, or Windows'), and seen from
// here as the process the shell started (with what it was asked to open) or
// the window it opened; a second pass while it still runs opens nothing new,
// and a place the shell cannot open fails without a box for the user. Every
// process the passes started is ended by the test, so that nothing outlives
// the program.
//
// Windows builds only: on Linux the same names are checked against the
// platform layer's request log (launch_application_test.cpp). Under Wine the
// shell needs a display; scripts/test.sh starts a virtual one.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <atlbase.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/data_obj.h"
#include "host/variants.h"
#include "launch/launch_pass.h"
#include "tests/support/known_deviation.h"
#include "tests/platform/support/target_session.h"
#include "tests/platform/support/text_files.h"
#include "tests/support/hresult.h"
#include "tests/support/temp_dir.h"
#include "tests/support/under_wine.h"

using ATL::CComPtr;
using ATL::CComVariant;
using ATL::CHandle;

namespace velmora_test {
namespace {

// How long the shell may take to show what it opened. A Wine process start
// costs up to a second or two on a busy machine.
constexpr DWORD kOpenTimeoutMilliseconds = 15000;
constexpr DWORD kPollMilliseconds = 50;
// How long a program asked to close its windows may take to end.
constexpr DWORD kCloseTimeoutMilliseconds = 5000;

std::string Narrow(const WideString& text) { return ToUtf8(text); }

bool SameText(const WideString& a, const WCHAR* b) { return _wcsicmp(a.c_str(), b) == 0; }

// The file name of a process's image, from its handle; a process that has
// exited still has one while the handle is open.
WideString ImageName(HANDLE process) {
  WCHAR path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  if (!QueryFullProcessImageNameW(process, 0, path, &length)) return WideString();
  return PathFindFileNameW(path);
}

bool IsRunning(HANDLE process) {
  DWORD code = 0;
  return GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

struct ProcessEntry {
  DWORD id;
  DWORD parentId;
  WideString image;
};

std::vector<ProcessEntry> Processes() {
  std::vector<ProcessEntry> processes;
  CHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
  }
  return processes;
}

std::set<DWORD> ProcessIds() {
  std::set<DWORD> ids;
  for (const ProcessEntry& process : Processes()) ids.insert(process.id);
  return ids;
}

// The processes this one started since `before` whose image is `image`.
std::vector<DWORD> NewChildrenNamed(const std::set<DWORD>& before, const WideString& image) {
  std::vector<DWORD> ids;
  for (const ProcessEntry& process : Processes()) {
    if (process.parentId == GetCurrentProcessId() && !before.count(process.id) && SameText(process.image, image.c_str())) {
      ids.push_back(process.id);
    }
  }
  return ids;
}

struct TopWindow {
  HWND window;
  DWORD processId;
  WideString title;
  WideString windowClass;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
  if (!IsWindowVisible(window)) return TRUE;
  TopWindow found = {window, 0, WideString(), WideString()};
  (void)GetWindowThreadProcessId(window, &found.processId);
  WCHAR text[256] = {};
  (void)GetWindowTextW(window, text, 256);  // an untitled window keeps the empty title
  found.title = text;
  WCHAR name[256] = {};
  (void)GetClassNameW(window, name, 256);  // only dialogs are told apart by class
  found.windowClass = name;
  reinterpret_cast<std::vector<TopWindow>*>(windows)->push_back(found);
  return TRUE;
}

std::vector<TopWindow> VisibleWindows() {
  std::vector<TopWindow> windows;
  (void)EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// What a started process shows, for the test's report: its image, whether
// it still runs and the titles of its windows.
std::string Describe(HANDLE process) {
  if (!process) return "no process";
  std::string text = Narrow(ImageName(process)) + (IsRunning(process) ? " (running" : " (ended");
  for (const TopWindow& window : VisibleWindows()) {
    if (window.processId == GetProcessId(process)) text += ", window \"" + Narrow(window.title) + "\"";
  }
  return text + ")";
}

typedef LONG(WINAPI* QueryInformationProcessFn)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);

// The command line a process was started with, read from its own memory (its
// process parameters, which its loader sets up first); false when they
// cannot be read: the process has ended, is of another bitness than this
// one, or has not set them up yet. Under Wine a process read that early has
// parameters whose command line is empty, or of its full length but not yet
// written (zeros); a command line holds at least its program and never a
// null character, so either is taken as not there yet.
bool ReadCommandLine(HANDLE process, WideString* commandLine) {
  const auto query = reinterpret_cast<QueryInformationProcessFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(OLESTR("ntdll.dll")), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic = {};
  if (!query || query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) return false;
  PEB peb = {};
  if (!basic.PebBaseAddress || !ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr)) {
    return false;
  }
  RTL_USER_PROCESS_PARAMETERS parameters = {};
  if (!peb.ProcessParameters ||
      !ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
    return false;
  }
  std::vector<WCHAR> text(parameters.CommandLine.Length / sizeof(WCHAR));
  if (text.empty() ||
      !ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(), text.size() * sizeof(WCHAR), nullptr)) {
    return false;
  }
  if (std::find(text.begin(), text.end(), WCHAR{0}) != text.end()) return false;
  commandLine->assign(text.begin(), text.end());
  return true;
}

// A folder's path or name as compared here: a closing backslash says nothing.
WideString WithoutClosingBackslash(WideString text) {
  if (!text.empty() && text.back() == OLESTR('\\')) text.pop_back();
  return text;
}

// What a command line asks its program to open: the rest after the program
// (quoted or not), without the quotes around it.
WideString ArgumentOf(const WideString& commandLine) {
  size_t at = 0;
  if (!commandLine.empty() && commandLine[0] == OLESTR('"')) {
    at = commandLine.find(OLESTR('"'), 1);
    at = at == WideString::npos ? commandLine.size() : at + 1;
  } else {
    at = commandLine.find(OLESTR(' '));
    if (at == WideString::npos) at = commandLine.size();
  }
  WideString rest = commandLine.substr(at);
  while (!rest.empty() && rest.front() == OLESTR(' ')) rest.erase(0, 1);
  while (!rest.empty() && rest.back() == OLESTR(' ')) rest.pop_back();
  if (rest.size() >= 2 && rest.front() == OLESTR('"') && rest.back() == OLESTR('"')) {
    rest = rest.substr(1, rest.size() - 2);
  }
  return rest;
}

// A special folder's parsing name: "::{CLSID}" (a path of them for a folder
// inside another) for a virtual folder, the file system path for a real one.
WideString ParsingName(int csidl) {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return WideString();
  PWSTR name = nullptr;
  WideString text;
  if (SUCCEEDED(SHGetNameFromIDList(list, SIGDN_DESKTOPABSOLUTEPARSING, &name)) && name) text = name;
  CoTaskMemFree(name);
  ILFree(list);
  return text;
}

// The place's name as the shell shows it to a person: the title its folder
// window gets where the shell opens it in a window of its own.
WideString DisplayName(int csidl) {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return WideString();
  SHFILEINFOW info = {};
  const DWORD_PTR found = SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof info,
                                         SHGFI_PIDL | SHGFI_DISPLAYNAME);
  ILFree(list);
  return found ? WideString(info.szDisplayName) : WideString();
}

// Message boxes the shell shows in this process while the watch lasts. A box
// there waits for a person and holds the host's thread; each one seen is
// dismissed (so that the call returns) and its text kept for the test.
class DialogWatch {
 public:
  DialogWatch() : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_thread.Attach(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
  }
  ~DialogWatch() { (void)Finish(); }
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

  bool IsValid() const { return m_stop.IsValid() && m_thread.IsValid(); }
  // Stops watching; the texts of the boxes seen.
  const std::vector<WideString>& Finish() {
    if (m_thread.IsValid()) {
      (void)SetEvent(m_stop);
      (void)WaitForSingleObject(m_thread, INFINITE);
      m_thread.Close();
    }
    return m_seen;
  }

 private:
  static DWORD WINAPI Watch(void* self) {
    auto* watch = static_cast<DialogWatch*>(self);
    while (WaitForSingleObject(watch->m_stop, kPollMilliseconds) == WAIT_TIMEOUT) {
      for (const TopWindow& window : VisibleWindows()) {
        if (window.processId != GetCurrentProcessId() || window.windowClass != OLESTR("#32770")) continue;
        // A box stays listed until it has handled the dismissal.
        if (!watch->m_dismissed.insert(window.window).second) continue;
        WCHAR text[512] = {};
        (void)GetDlgItemTextW(window.window, 0xFFFF, text, 512);  // a message box's text; empty otherwise
        watch->m_seen.push_back(window.title + OLESTR(": ") + text);
        (void)PostMessageW(window.window, WM_COMMAND, IDOK, 0);
      }
    }
    return 0;
  }

  CHandle m_stop;
  CHandle m_thread;
  std::vector<WideString> m_seen;
  std::set<HWND> m_dismissed;
};

// Waits until the process's command line can be read (its loader sets its
// parameters up first); false when it ended before.
bool AwaitCommandLine(HANDLE process, WideString* commandLine) {
  for (DWORD waited = 0; waited < kOpenTimeoutMilliseconds; ++waited) {
    if (ReadCommandLine(process, commandLine)) return true;
    if (!IsRunning(process)) return false;
    Sleep(1);
  }
  return false;
}

// Under Wine a window may be missing for want of a display where the Wine
// server's session started: its desktop takes the display it found then.
std::string DisplayHint() {
  if (!RunningUnderWine()) return std::string();
  return " (under Wine: was DISPLAY set when the Wine server and its desktop started? A session started "
         "without one shows nothing, whatever DISPLAY says later)";
}

class RealShellTest : public testing::Test {
 protected:
  void SetUp() override {
    if (RunningUnderWine()) {
      WideString display;
      ASSERT_TRUE(GetEnvironmentText(OLESTR("DISPLAY"), &display))
          << "no DISPLAY: Wine's shell opens no folder and no document without a display. Run "
             "scripts/test.sh, which starts a virtual one (Xvfb), or export DISPLAY";
    }
    ASSERT_TRUE(m_dir.IsValid());
    // Windows first: the first use of the window manager may start the
    // desktop's own process, which is no part of what a test opens.
    m_windowsBefore = VisibleWindows();
    m_before = ProcessIds();
  }

  void TearDown() override {
    // The add-in never stops what it launched; the test does, so that no
    // window or process outlives the program. Each is asked to close its
    // windows first: Wine's explorer, ended outright, stays listed among the
    // desktop's shell windows, and the next one started for the same folder
    // hands over to that window and ends at once.
    m_table.reset();
    for (const CHandle& process : m_started) {
      for (const TopWindow& window : VisibleWindows()) {
        if (window.processId == GetProcessId(process)) (void)PostMessageW(window.window, WM_CLOSE, 0, 0);
      }
    }
    for (const CHandle& process : m_started) {
      if (WaitForSingleObject(process, kCloseTimeoutMilliseconds) == WAIT_OBJECT_0) continue;
      (void)TerminateProcess(process, 0);  // whether it ends is checked below
      EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, kOpenTimeoutMilliseconds))
          << "a process the test started would not end";
    }
    // A folder the shell opened in an Explorer that was running already.
    for (HWND window : m_windowsToClose) (void)PostMessageW(window, WM_CLOSE, 0, 0);
  }

  // One row per file, in order, each marked for launching.
  void MarkForLaunching(const std::vector<WideString>& files) {
    m_data = CHostDataObj::Create();
    std::vector<CComVariant> names;
    for (const WideString& file : files) names.push_back(HostBstr(file.c_str()));
    const std::vector<CComVariant> empty(files.size(), HostBstr(OLESTR("")));
    ASSERT_HR(S_OK, m_data->SetList(OLESTR("FILES_LIST"), names));
    ASSERT_HR(S_OK, m_data->SetList(OLESTR("APPS_LIST"), empty));
    ASSERT_HR(S_OK, m_data->SetList(OLESTR("DIRS_LIST"), empty));
    ASSERT_HR(S_OK, m_data->SetList(OLESTR("ARGS_LIST"), empty));
    ASSERT_HR(S_OK, m_data->SetList(OLESTR("LNCH_LIST"), std::vector<CComVariant>(files.size(), HostBool(true))));
    ASSERT_HR(S_OK, m_data->SetList(OLESTR("DESC_LIST"), std::vector<CComVariant>(files.size(), HostBool(false))));
  }

  // One launch pass, watched for message boxes. The process the pass keeps,
  // if any, is kept by the test too, to be ended at the end; its command
  // line is read at once, since Wine's explorer ends soon after it starts
  // when it cannot open what it was asked for.
  HRESULT RunPass(std::vector<WideString>* dialogs) {
    DialogWatch watch;
    EXPECT_TRUE(watch.IsValid());
    const HRESULT hr = launch_pass::Run(m_data, nullptr, m_table);
    m_keptCommandLine.clear();
    m_keptCommandLineRead = Kept() && AwaitCommandLine(Kept(), &m_keptCommandLine);
    *dialogs = watch.Finish();
    HANDLE process = Kept();
    if (process && !Keeps(process)) {
      HANDLE own = nullptr;
      if (DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &own, 0, FALSE,
                          DUPLICATE_SAME_ACCESS)) {
        m_started.emplace_back(own);
      }
    }
    return hr;
  }

  // The process handle the table holds for the row, or null.
  HANDLE Kept() const {
    if (!m_table) return nullptr;
    const auto entries = m_table->Entries();
    return entries.size() == 1 ? entries[0].process : nullptr;
  }

  bool Keeps(HANDLE process) const {
    for (const CHandle& own : m_started) {
      if (GetProcessId(own) == GetProcessId(process)) return true;
    }
    return false;
  }

  // A visible window, new since the test began, whose title holds `title`.
  HWND NewWindowTitled(const WideString& title) const {
    for (const TopWindow& window : VisibleWindows()) {
      if (title.empty() || !wcsstr(window.title.c_str(), title.c_str())) continue;
      bool old = false;
      for (const TopWindow& before : m_windowsBefore) old = old || before.window == window.window;
      if (!old) return window.window;
    }
    return nullptr;
  }

  bool HasVisibleWindow(DWORD processId) const {
    for (const TopWindow& window : VisibleWindows()) {
      if (window.processId == processId) return true;
    }
    return false;
  }

  // Waits until the shell has shown what it opened: a new window titled
  // `title`, or the started process has ended or shown a window of any title.
  // The window titled `title`, or null.
  HWND AwaitOpened(HANDLE process, const WideString& title) {
    for (DWORD waited = 0; waited < kOpenTimeoutMilliseconds; waited += kPollMilliseconds) {
      if (HWND window = NewWindowTitled(title)) {
        if (!process || !HasVisibleWindow(GetProcessId(process))) m_windowsToClose.push_back(window);
        return window;
      }
      if (process && (!IsRunning(process) || HasVisibleWindow(GetProcessId(process)))) {
        // A little longer for the title, which may follow the window.
        Sleep(4 * kPollMilliseconds);
        return NewWindowTitled(title);
      }
      Sleep(kPollMilliseconds);
    }
    return nullptr;
  }

  // The second pass: a process still running is carried over and nothing is
  // opened again; one that has ended is opened anew. What the pass started
  // is seen in the process list too, whatever the table kept.
  void ExpectNotOpenedTwice(HANDLE first, bool mustStillRun) {
    SCOPED_TRACE("second pass");
    const DWORD firstId = GetProcessId(first);
    const WideString image = ImageName(first);
    const std::set<DWORD> before = ProcessIds();
    std::vector<WideString> dialogs;
    EXPECT_HR(S_OK, RunPass(&dialogs));
    EXPECT_TRUE(dialogs.empty());
    const std::vector<DWORD> started = NewChildrenNamed(before, image);
    Keep(started);
    HANDLE kept = Kept();
    ASSERT_NE(nullptr, kept);
    const bool carriedOver = GetProcessId(kept) == firstId;
    if (mustStillRun) {
      EXPECT_TRUE(carriedOver) << "still running, yet not carried over";
    }
    if (carriedOver) {
      EXPECT_TRUE(IsRunning(first));
      EXPECT_TRUE(started.empty()) << Narrow(image) << " started again while the first still runs";
    } else {
      EXPECT_FALSE(IsRunning(first)) << "a second process was kept while the first still runs";
    }
  }

  // Processes found in the list, to be ended at the end with the rest.
  void Keep(const std::vector<DWORD>& ids) {
    for (DWORD id : ids) {
      CHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
      if (process.IsValid() && !Keeps(process)) m_started.push_back(std::move(process));
    }
  }

  TempDir m_dir;
  WideString m_keptCommandLine;
  bool m_keptCommandLineRead = false;
  std::set<DWORD> m_before;
  std::vector<TopWindow> m_windowsBefore;
  std::unique_ptr<LaunchedAppTable> m_table = std::make_unique<LaunchedAppTable>();
  CComPtr<CHostDataObj> m_data;
  std::vector<CHandle> m_started;
  std::vector<HWND> m_windowsToClose;
};

struct ShellPlace {
  const char* name;
  const WCHAR* path;  // as the user listed it
  int csidl;          // the place it stands for
  const char* wineDeviation;  // null: Wine opens the place as Windows does
};

void PrintTo(const ShellPlace& place, std::ostream* out) { *out << place.name; }

const char kExplorerShowsTheDesktop[] =
    "Wine 8's explorer does not find a namespace place by its parsing name: it shows the desktop, or ends at once";

class ShellPlaceTest : public RealShellTest, public testing::WithParamInterface<ShellPlace> {};

// Each name opens its place: the shell starts a program for it (Wine's
// explorer) or shows it in a window of the Explorer that runs already
// (Windows), titled with the place's name. While it runs, the next pass
// opens nothing.
TEST_P(ShellPlaceTest, OpensItsPlaceOnce) {
  const ShellPlace& place = GetParam();
  MarkForLaunching({place.path});
  std::vector<WideString> dialogs;
  ASSERT_HR(S_OK, RunPass(&dialogs));
  EXPECT_TRUE(dialogs.empty()) << "the shell asked the user: " << Narrow(dialogs.front());

  HANDLE process = Kept();
  if (process) {
    EXPECT_EQ(0u, m_before.count(GetProcessId(process))) << "the process kept is a new one";
    EXPECT_TRUE(SameText(ImageName(process), OLESTR("explorer.exe"))) << Narrow(ImageName(process));
  }
  if (RunningUnderWine()) {
    // Wine's shell starts an explorer for the place, asked to open its
    // parsing name (a path for a real folder). Whether that explorer can
    // open it is Wine's affair (below); that it was asked for this place
    // and no other is the launch's.
    ASSERT_NE(nullptr, process) << "Wine's shell started no explorer";
    ASSERT_TRUE(m_keptCommandLineRead) << "the explorer ended before its command line could be read";
    RecordProperty("asked", Narrow(m_keptCommandLine));
    const WideString asked = WithoutClosingBackslash(ArgumentOf(m_keptCommandLine));
    const WideString expected = WithoutClosingBackslash(ParsingName(place.csidl));
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(SameText(asked, expected.c_str()))
        << "asked to open " << Narrow(asked) << " (" << Narrow(m_keptCommandLine) << "), the place is "
        << Narrow(expected);
  }
  const WideString title = DisplayName(place.csidl);
  ASSERT_FALSE(title.empty());
  const bool windowShown = AwaitOpened(process, title) != nullptr;
  RecordProperty("opened", Describe(process));
  if (place.wineDeviation) {
    // Documented: the place's own window. Wine: an explorer started for it.
    EXPECT_TRUE(JudgeAgainstDocumentation(windowShown, !windowShown && process != nullptr,
                                          windowShown ? "a window titled " + Narrow(title) : "no such window",
                                          "a window titled " + Narrow(title), "an explorer.exe started",
                                          place.wineDeviation));
  } else {
    EXPECT_TRUE(windowShown) << "no window titled " << Narrow(title) << " appeared" << DisplayHint();
  }
  if (process) ExpectNotOpenedTwice(m_started.front(), !place.wineDeviation);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShellPlaceTest,
    testing::Values(ShellPlace{"MyComputer", OLESTR("My Computer"), CSIDL_DRIVES, kExplorerShowsTheDesktop},
                    ShellPlace{"MyNetworkPlaces", OLESTR("My Network Places"), CSIDL_NETWORK,
                               kExplorerShowsTheDesktop},
                    ShellPlace{"RecycleBin", OLESTR("Recycle Bin"), CSIDL_BITBUCKET, kExplorerShowsTheDesktop},
                    ShellPlace{"ControlPanel", OLESTR("Control Panel"), CSIDL_CONTROLS, kExplorerShowsTheDesktop},
                    ShellPlace{"Printers", OLESTR("C:\\Control Panel\\Printers and Network"), CSIDL_PRINTERS,
                               kExplorerShowsTheDesktop},
                    ShellPlace{"Documents", OLESTR("C:\\Documents and Settings\\user\\My Documents"),
                               CSIDL_PERSONAL, nullptr}),
    [](const testing::TestParamInfo<ShellPlace>& info) { return std::string(info.param.name); });

// "Control Panel\Network" stands for the network connections folder, which
// Wine has no location for. The launch asks the shell to show no box: where
// it cannot open the place, the row fails without waiting for anyone (a box
// would hold the host's thread until someone closed it), and the pass goes
// on to the next row.
TEST_F(RealShellTest, NetworkConnectionsOpenOrFailWithoutABox) {
  const char kNoLocation[] = "Wine 8 has no location for the network connections folder: the launch fails";
  MarkForLaunching({OLESTR("Control Panel\\Network")});
  std::vector<WideString> dialogs;
  const HRESULT hr = RunPass(&dialogs);
  EXPECT_TRUE(dialogs.empty()) << "the shell asked the user: " << Narrow(dialogs.front());
  EXPECT_TRUE(HrAsDocumented(hr, S_OK, E_FAIL, kNoLocation));
  if (RunningUnderWine()) {
    EXPECT_EQ(0u, m_table->Size());
  } else {
    EXPECT_NE(nullptr, AwaitOpened(Kept(), DisplayName(CSIDL_CONNECTIONS)));
  }

  // A row after it is launched all the same: the pass's result is that
  // row's.
  TargetSession session;
  ASSERT_TRUE(session.IsValid());
  MarkForLaunching({OLESTR("Control Panel\\Network"), TargetProgramPath()});
  EXPECT_HR(S_OK, RunPass(&dialogs));
  EXPECT_TRUE(dialogs.empty()) << "the shell asked the user: " << Narrow(dialogs.front());
  TargetStart start;
  EXPECT_TRUE(session.AwaitStart(&start)) << "the row after the failed one was not launched";
  bool targetKept = false;
  for (const LaunchedAppTable::View& entry : m_table->Entries()) {
    targetKept = targetKept || GetProcessId(entry.process) == start.processId;
  }
  EXPECT_TRUE(targetKept);
  EXPECT_TRUE(session.Stop());
}

// A document opens in the program its type is associated with (Notepad for
// a text file on a fresh system), showing the document; while that runs,
// the next pass opens nothing.
TEST_F(RealShellTest, DocumentOpensThroughItsAssociationOnce) {
  const WideString document = m_dir.PathOf(OLESTR("velmora-shell-note.txt"));
  ASSERT_TRUE(WriteTextFile(document, "Opened by the launch pass through the shell.\r\n"));
  MarkForLaunching({document});
  std::vector<WideString> dialogs;
  ASSERT_HR(S_OK, RunPass(&dialogs));
  EXPECT_TRUE(dialogs.empty());

  HANDLE process = Kept();
  ASSERT_NE(nullptr, process) << "the shell handed back no process";
  EXPECT_EQ(0u, m_before.count(GetProcessId(process)));
  EXPECT_TRUE(SameText(ImageName(process), OLESTR("notepad.exe"))) << Narrow(ImageName(process));
  EXPECT_NE(nullptr, AwaitOpened(process, OLESTR("velmora-shell-note")))
      << "no window shows the document" << DisplayHint();
  RecordProperty("opened", Describe(process));
  ExpectNotOpenedTwice(m_started.front(), true);
}

}  // namespace
}  // namespace velmora_test

#endif  // _WIN32
