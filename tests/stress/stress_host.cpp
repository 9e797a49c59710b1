#include "tests/stress/stress_host.h"

#include <objbase.h>
#include <oleauto.h>

#include <atlregkey.h>

#include <cstring>
#include <iterator>

#include "host/host_text.h"
#include "host/object_counter.h"
#include "host/variants.h"
#include "launch/app_details.h"
#include "settings/shared_constants.h"
#include "tests/support/handle_count.h"

#ifndef _WIN32
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_stress {

namespace {

#ifndef _WIN32
// The little file system the scenarios see: C: and Z: are one small folder
// of a few programs, folders and documents, PATH its "apps" folder and the
// current folder its "work" folder. The add-in's path handling still finds
// and misses files, but no search lists /usr/bin, so a scenario costs
// microseconds, not milliseconds, and no answer depends on the machine.
std::string g_sandbox;

void RemoveSandbox() {
  if (g_sandbox.empty()) return;
  (void)nftw(
      g_sandbox.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);  // a leftover temporary folder harms no later run
}

bool MakeSandbox() {
  // Under TMPDIR when set: a run ended by a signal cannot remove its folder,
  // and the scripts give each campaign a folder of its own to clear.
  const char* temp = getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/velmora-stress-XXXXXX";
  if (!mkdtemp(&pattern[0])) return false;
  g_sandbox = pattern;
  std::atexit(RemoveSandbox);
  const char* const folders[] = {"/windows", "/windows/system32", "/apps", "/work", "/Program Files",
                                 "/Program Files/App", "/Documents and Settings", "/Documents and Settings/u",
                                 "/Documents and Settings/u/My Documents"};
  for (const char* folder : folders) {
    if (mkdir((g_sandbox + folder).c_str(), 0700) != 0) return false;
  }
  const char* const files[] = {"/apps/tool.exe", "/Program Files/App/app.exe", "/work/notes.vlmtest", "/work/a.txt"};
  for (const char* file : files) {
    FILE* created = std::fopen((g_sandbox + file).c_str(), "w");
    if (!created) return false;
    (void)std::fclose(created);  // an empty file is all a path search needs
  }
  platform_testing::SetDriveFolder(OLESTR('C'), g_sandbox.c_str());
  platform_testing::SetDriveFolder(OLESTR('Z'), g_sandbox.c_str());
  return setenv("PATH", (g_sandbox + "/apps").c_str(), 1) == 0 && chdir((g_sandbox + "/work").c_str()) == 0;
}
#endif

}  // namespace

HRESULT Initialize() {
  HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  hr = LoadSharedConstants();
  if (FAILED(hr)) return hr;
#ifndef _WIN32
  platform_testing::RefuseProcessCreation(ERROR_FILE_NOT_FOUND);
  if (!MakeSandbox()) return E_FAIL;
#endif
  std::vector<WCHAR> buffer(1041, 0);
  if (::GetModuleFileNameW(nullptr, buffer.data(), 1040) > 0) {
    const CAppDetails self(nullptr, buffer.data(), nullptr, nullptr, true, true);
    SetOwnProcessName(self.m_strProcessName);
  }
  // The launcher's ProgID names the class each host registers or not.
  ATL::CRegKey key;
  const LONG created = ::RegCreateKeyExW(HKEY_CURRENT_USER, OLESTR("Software\\Classes\\Kestrix.Tarvik.TarvikObj\\CLSID"), 0,
                                         nullptr, 0, KEY_WRITE, nullptr, key.Receive(), nullptr);
  if (created != ERROR_SUCCESS) return HRESULT_FROM_WIN32(created);
  OLECHAR clsid[40] = {};
  const int length = ::StringFromGUID2(CHostLauncherClass::kLauncherClsid, clsid, 40);
  if (length == 0) return E_UNEXPECTED;
  const LONG written = ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                                        static_cast<DWORD>(length * sizeof(OLECHAR)));
  return written == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(written);
}

Census TakeCensus() {
  Census census;
  census.hostObjects = CHostObjectCounter::Live();
#ifndef _WIN32
  census.handles = velmora_test::OpenHandles();
#endif
  return census;
}

CStressHost::CStressHost(const Scenario& scenario) : m_scenario(scenario), m_host(scenario) {
  std::string unused;
  // What the host could not offer (a class left unregistered, a list the
  // data object refused to build, as a host might) the scenario plays
  // without.
  (void)m_host.Start(&unused);
#ifndef _WIN32
  platform_testing::RefuseProcessCreation(scenario.processError);
#endif

  ATL::CComObject<CVelmoraObj>* object = nullptr;
  if (FAILED(ATL::CComObject<CVelmoraObj>::CreateInstance(&object))) return;
  m_addin = object;
  if (FAILED(m_addin.QueryInterface(m_unknown.Receive())) || FAILED(m_addin.QueryInterface(m_hooks.Receive()))) {
    m_addin.Release();
    return;
  }
  // The host hands its rack over before any event.
  (void)m_addin->SetRack(m_host.Rack());  // always S_OK; Play checks it on later calls
  m_host.Log()->Clear();
}

CStressHost::~CStressHost() {
  m_hooks.Release();
  m_unknown.Release();
  m_addin.Release();
  m_host.Stop();
#ifndef _WIN32
  // What the add-in told the debugger and the shell is not read; kept, it
  // would grow.
  platform_testing::ClearDebugOutput();
  (void)platform_testing::TakeShellExecuteRequests();  // dropped unread
#endif
}

std::string CStressHost::PlayAll() {
  if (!IsReady()) return std::string();
  for (const Step& step : m_scenario.steps) {
    std::string fault = Play(step);
    if (fault.empty()) fault = CheckRecords();
    if (!fault.empty()) return fault;
  }
  return std::string();
}

std::string CStressHost::CheckRecords() const {
  // An entry is reset once per update however often the host dropped it and
  // the add-in created it again: its name, by its exact text, is recorded
  // once.
  const CHookConfigurator& config = m_addin->HookConfigurator();
  for (const auto* names : {&config.CreatedHooksEntries(), &config.CreatedAlwaysEntries()}) {
    for (auto i = names->begin(); i != names->end(); ++i) {
      for (auto j = std::next(i); j != names->end(); ++j) {
        if (i->Length() == j->Length() && wcscmp(*i, *j) == 0) return "a created entry is recorded twice";
      }
    }
  }
  return std::string();
}

std::string CStressHost::Play(const Step& step) {
  if (!IsReady()) return std::string();
  std::string fault;
  switch (step.kind) {
    case StepKind::Event: {
      const std::optional<RunEvent> event = RunEventNamed(step.event);
      if (!event) return "no run event is named " + step.event;
      ATL::CComPtr<IDataObj> data;
      if (FAILED(m_host.DataFor(step, data))) return "the host could not make the data object of " + step.event;
      fault = PlayEvent(*event, data);
      break;
    }
    case StepKind::SetRack: {
      IObjectRack* rack = step.arg == 0 ? m_host.Rack() : step.arg == 1 ? nullptr : m_host.OtherRack();
      ATL::CComPtr<IObjectRackClient> client;
      if (FAILED(m_addin.QueryInterface(client.Receive()))) return "the add-in object lost IObjectRackClient";
      if (client->SetRack(rack) != S_OK) fault = "SetRack did not answer S_OK";
      break;
    }
    case StepKind::External: {
      ATL::CComBSTR text(OLESTR("tool.exe"));
      if (m_hooks->External_SetHooks(1, text, text, text, 1, 0) != E_NOTIMPL) {
        fault = "External_SetHooks did not answer E_NOTIMPL";
      }
      break;
    }
    default:
      // A list the host object refuses to build is left out, as a host might.
      (void)m_host.Apply(step);
      break;
  }
  // Neither the log, nor the debugger output, nor the shell's record of its
  // requests is read here; kept, they would grow with every event.
  m_host.Log()->Clear();
#ifndef _WIN32
  platform_testing::ClearDebugOutput();
  (void)platform_testing::TakeShellExecuteRequests();  // dropped unread
#endif
  return fault;
}

static_assert(kRunEvents == kRunEventCount, "the run events come first");

std::string CStressHost::PlayEvent(RunEvent event, IDataObj* data) {
  // What the event must answer whatever the host said (nothing when the
  // answer is its work's, which the host's answers decide), and the flags
  // it leaves.
  const std::optional<HRESULT> expected = FixedAnswer(event, m_expected);
  const HRESULT hr = DeliverRunEvent(m_unknown, event, data);
  m_expected = FlagsAfter(event, m_expected);
  if (expected && hr != *expected) {
    return std::string(RunEventName(event)) + " answered " + std::to_string(hr) + " instead of " +
           std::to_string(*expected);
  }
  if (m_addin->IsBPTRun() != m_expected.bptRun || m_addin->IsBCActive() != m_expected.bcActive) {
    return std::string(RunEventName(event)) + " left the run flags wrong";
  }
  return std::string();
}

}  // namespace velmora_stress
