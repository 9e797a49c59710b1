#include "velmora-host/system_calls.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <utility>

#include "host/host_text.h"

namespace {

CSystemCallRecorder* g_recorder = nullptr;

// The functions the stand-ins pass each call on to, as the import table
// held them before it was pointed at the stand-ins.
struct RealFunctions {
  decltype(&::GetModuleFileNameW) getModuleFileName = nullptr;
  decltype(&::GetLongPathNameW) getLongPathName = nullptr;
  decltype(&::OutputDebugStringW) outputDebugStringW = nullptr;
  decltype(&::OutputDebugStringA) outputDebugStringA = nullptr;
  decltype(&::CreateProcessW) createProcess = nullptr;
  decltype(&::GetExitCodeProcess) getExitCodeProcess = nullptr;
  decltype(&::CloseHandle) closeHandle = nullptr;
  decltype(&::GetProcAddress) getProcAddress = nullptr;
  decltype(&::FindExecutableW) findExecutable = nullptr;
  decltype(&::ShellExecuteExW) shellExecuteEx = nullptr;
  decltype(&::SHGetSpecialFolderLocation) getSpecialFolderLocation = nullptr;
  decltype(&::SHGetDesktopFolder) getDesktopFolder = nullptr;
  decltype(&::PathIsDirectoryW) pathIsDirectory = nullptr;
  decltype(&::AssocQueryStringW) assocQueryString = nullptr;
  decltype(&::CoCreateInstance) coCreateInstance = nullptr;
  decltype(&::CLSIDFromProgID) clsidFromProgId = nullptr;
};
RealFunctions g_real;

SystemCallArg Text(const WCHAR* text) {
  SystemCallArg arg;
  if (!text) return arg;
  arg.kind = SystemCallArg::Kind::Text;
  arg.text = HostUtf8(text);
  return arg;
}

SystemCallArg TextA(const char* text) {
  SystemCallArg arg;
  if (!text) return arg;
  arg.kind = SystemCallArg::Kind::Text;
  arg.text = text;
  return arg;
}

SystemCallArg Number(long long value) {
  SystemCallArg arg;
  arg.kind = SystemCallArg::Kind::Number;
  arg.text = std::to_string(value);
  return arg;
}

SystemCallArg Guid(REFGUID guid) {
  SystemCallArg arg;
  arg.kind = SystemCallArg::Kind::Guid;
  OLECHAR text[40] = {};
  (void)StringFromGUID2(guid, text, 40);  // 39 characters fit
  arg.text = HostUtf8(text);
  return arg;
}

SystemCallArg Handle(HANDLE handle) {
  SystemCallArg arg;
  arg.kind = SystemCallArg::Kind::Handle;
  arg.handle = handle;
  return arg;
}

// A text in an answer: quoted, so that an empty one shows.
std::string Quoted(const WCHAR* text) { return "'" + (text ? HostUtf8(text) : std::string()) + "'"; }

// The record of one call: started before the call is passed on, added after
// it returned, with the caller's last error as the call left it.
class CRecord {
 public:
  explicit CRecord(const char* api) {
    m_call.api = api;
    m_call.position = g_recorder ? g_recorder->Clock() : 0;
  }
  SystemCall& operator*() { return m_call; }
  SystemCall* operator->() { return &m_call; }
  void Add() {
    const DWORD error = GetLastError();
    if (g_recorder) {
      m_call.end = g_recorder->Clock();
      g_recorder->Add(std::move(m_call));
    }
    SetLastError(error);
  }

 private:
  SystemCall m_call;
};

DWORD WINAPI RecordGetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  CRecord record("GetModuleFileNameW");
  record->args = {module ? TextA("module") : SystemCallArg(), Number(size)};
  if (module) record->unsupported = "the path of a module other than the program";
  const DWORD length = g_real.getModuleFileName(module, buffer, size);
  record->answer = std::to_string(length) + (length && buffer ? " " + Quoted(buffer) : std::string());
  record.Add();
  return length;
}

DWORD WINAPI RecordGetLongPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size) {
  CRecord record("GetLongPathNameW");
  record->args = {Text(path), Number(size)};
  const DWORD length = g_real.getLongPathName(path, buffer, size);
  record->answer = std::to_string(length) + (length && length < size && buffer ? " " + Quoted(buffer) : std::string());
  record.Add();
  return length;
}

void WINAPI RecordOutputDebugStringW(LPCWSTR text) {
  CRecord record("OutputDebugStringW");
  record->args = {Text(text)};
  g_real.outputDebugStringW(text);
  record.Add();
}

void WINAPI RecordOutputDebugStringA(LPCSTR text) {
  CRecord record("OutputDebugStringA");
  record->args = {TextA(text)};
  g_real.outputDebugStringA(text);
  record.Add();
}

BOOL WINAPI RecordCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                 LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                                 LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION started) {
  CRecord record("CreateProcessW");
  record->args = {Text(application), Text(commandLine), Number(inherit), Number(flags), Text(folder),
                  Number(startup ? startup->dwFlags : 0), Number(startup ? startup->wShowWindow : 0)};
  if (processAttributes || threadAttributes || environment) {
    record->unsupported = "security attributes or an environment of its own";
  }
  const BOOL created = g_real.createProcess(application, commandLine, processAttributes, threadAttributes, inherit,
                                            flags, environment, folder, startup, started);
  if (created && started) {
    record->handlesOut = {started->hProcess, started->hThread};
  } else {
    record->handlesOut = {nullptr, nullptr};
  }
  record->answer = created ? "1" : "0 error " + std::to_string(GetLastError());
  record.Add();
  return created;
}

BOOL WINAPI RecordGetExitCodeProcess(HANDLE process, LPDWORD code) {
  CRecord record("GetExitCodeProcess");
  record->args = {Handle(process)};
  const BOOL read = g_real.getExitCodeProcess(process, code);
  record->answer = read && code ? "1 " + std::to_string(*code) : "0";
  record.Add();
  return read;
}

BOOL WINAPI RecordCloseHandle(HANDLE handle) {
  CRecord record("CloseHandle");
  record->args = {Handle(handle)};
  const BOOL closed = g_real.closeHandle(handle);
  record->answer = closed ? "1" : "0";
  record.Add();
  return closed;
}

HRESULT STDAPICALLTYPE RecordAssocQueryStringW(ASSOCF flags, ASSOCSTR what, LPCWSTR assoc, LPCWSTR extra, LPWSTR out,
                                               DWORD* size) {
  CRecord record("AssocQueryStringW");
  record->args = {Number(flags), Number(what), Text(assoc), Text(extra), Number(size ? *size : -1)};
  const HRESULT hr = g_real.assocQueryString(flags, what, assoc, extra, out, size);
  record->answer = HostHresultText(hr) + (SUCCEEDED(hr) && out ? " " + Quoted(out) : std::string());
  record.Add();
  return hr;
}

// The add-in may look its shell functions up by name: the one the floor
// replays is handed out as its recording stand-in.
FARPROC WINAPI RecordGetProcAddress(HMODULE module, LPCSTR name) {
  const FARPROC found = g_real.getProcAddress(module, name);
  const bool byName = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
  if (!found || !byName || std::strcmp(name, "AssocQueryStringW") != 0) return found;
  if (!g_real.assocQueryString) g_real.assocQueryString = reinterpret_cast<decltype(&::AssocQueryStringW)>(
                                    reinterpret_cast<void*>(found));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordAssocQueryStringW));
}

HINSTANCE WINAPI RecordFindExecutableW(LPCWSTR file, LPCWSTR folder, LPWSTR result) {
  CRecord record("FindExecutableW");
  record->args = {Text(file), Text(folder)};
  const HINSTANCE found = g_real.findExecutable(file, folder, result);
  const INT_PTR code = reinterpret_cast<INT_PTR>(found);
  // Above 32 the code is only "found"; its value is the shell's own.
  record->answer = (code > 32 ? std::string("found") : std::to_string(code)) + " " + Quoted(result);
  record.Add();
  return found;
}

BOOL WINAPI RecordShellExecuteExW(SHELLEXECUTEINFOW* info) {
  CRecord record("ShellExecuteExW");
  if (info) {
    record->args = {Number(info->fMask), Text(info->lpVerb), Text(info->lpFile), Text(info->lpParameters),
                    Text(info->lpDirectory), Number(info->nShow)};
    if (info->lpIDList || info->hwnd || info->lpClass || info->hkeyClass) {
      record->unsupported = "a place opened by identifier list, a window or a class";
    }
  } else {
    record->unsupported = "no request";
  }
  const BOOL done = g_real.shellExecuteEx(info);
  record->handlesOut = {info ? info->hProcess : nullptr};
  record->answer = (done ? "1 " : "0 ") + std::to_string(info ? reinterpret_cast<INT_PTR>(info->hInstApp) : 0);
  record.Add();
  return done;
}

HRESULT WINAPI RecordSHGetSpecialFolderLocation(HWND window, int folder, PIDLIST_ABSOLUTE* list) {
  CRecord record("SHGetSpecialFolderLocation");
  record->args = {Number(folder)};
  record->unsupported = "a namespace place";
  const HRESULT hr = g_real.getSpecialFolderLocation(window, folder, list);
  record->answer = HostHresultText(hr);
  record.Add();
  return hr;
}

HRESULT WINAPI RecordSHGetDesktopFolder(IShellFolder** folder) {
  CRecord record("SHGetDesktopFolder");
  record->unsupported = "the shell's namespace";
  const HRESULT hr = g_real.getDesktopFolder(folder);
  record->answer = HostHresultText(hr);
  record.Add();
  return hr;
}

BOOL WINAPI RecordPathIsDirectoryW(LPCWSTR path) {
  CRecord record("PathIsDirectoryW");
  record->args = {Text(path)};
  const BOOL directory = g_real.pathIsDirectory(path);
  record->answer = directory ? "1" : "0";
  record.Add();
  return directory;
}

HRESULT STDAPICALLTYPE RecordCoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                              LPVOID* object) {
  CRecord record("CoCreateInstance");
  record->args = {Guid(clsid), Number(context), Guid(iid)};
  if (outer) record->unsupported = "an aggregated object";
  const HRESULT hr = g_real.coCreateInstance(clsid, outer, context, iid, object);
  record->answer = HostHresultText(hr);
  record.Add();
  return hr;
}

HRESULT STDAPICALLTYPE RecordCLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  CRecord record("CLSIDFromProgID");
  record->args = {Text(progId)};
  record->unsupported = "a class looked up by ProgID";
  const HRESULT hr = g_real.clsidFromProgId(progId, clsid);
  record->answer = HostHresultText(hr);
  record.Add();
  return hr;
}

struct StandIn {
  const char* dll;  // as imported, without regard to case
  const char* name;
  void* standIn;
  void** real;
};

template <class F>
void* Address(F function) {
  return reinterpret_cast<void*>(function);
}

template <class F>
void** RealSlot(F& slot) {
  return reinterpret_cast<void**>(&slot);
}

const StandIn* StandInFor(const char* dll, const char* name) {
  static const StandIn kStandIns[] = {
      {"kernel32.dll", "GetModuleFileNameW", Address(&RecordGetModuleFileNameW), RealSlot(g_real.getModuleFileName)},
      {"kernel32.dll", "GetLongPathNameW", Address(&RecordGetLongPathNameW), RealSlot(g_real.getLongPathName)},
      {"kernel32.dll", "OutputDebugStringW", Address(&RecordOutputDebugStringW), RealSlot(g_real.outputDebugStringW)},
      {"kernel32.dll", "OutputDebugStringA", Address(&RecordOutputDebugStringA), RealSlot(g_real.outputDebugStringA)},
      {"kernel32.dll", "CreateProcessW", Address(&RecordCreateProcessW), RealSlot(g_real.createProcess)},
      {"kernel32.dll", "GetExitCodeProcess", Address(&RecordGetExitCodeProcess), RealSlot(g_real.getExitCodeProcess)},
      {"kernel32.dll", "CloseHandle", Address(&RecordCloseHandle), RealSlot(g_real.closeHandle)},
      {"kernel32.dll", "GetProcAddress", Address(&RecordGetProcAddress), RealSlot(g_real.getProcAddress)},
      {"shell32.dll", "FindExecutableW", Address(&RecordFindExecutableW), RealSlot(g_real.findExecutable)},
      {"shell32.dll", "ShellExecuteExW", Address(&RecordShellExecuteExW), RealSlot(g_real.shellExecuteEx)},
      {"shell32.dll", "SHGetSpecialFolderLocation", Address(&RecordSHGetSpecialFolderLocation),
       RealSlot(g_real.getSpecialFolderLocation)},
      {"shell32.dll", "SHGetDesktopFolder", Address(&RecordSHGetDesktopFolder), RealSlot(g_real.getDesktopFolder)},
      {"shlwapi.dll", "PathIsDirectoryW", Address(&RecordPathIsDirectoryW), RealSlot(g_real.pathIsDirectory)},
      {"shlwapi.dll", "AssocQueryStringW", Address(&RecordAssocQueryStringW), RealSlot(g_real.assocQueryString)},
      {"ole32.dll", "CoCreateInstance", Address(&RecordCoCreateInstance), RealSlot(g_real.coCreateInstance)},
      {"ole32.dll", "CLSIDFromProgID", Address(&RecordCLSIDFromProgID), RealSlot(g_real.clsidFromProgId)},
  };
  for (const StandIn& standIn : kStandIns) {
    if (_stricmp(standIn.dll, dll) == 0 && std::strcmp(standIn.name, name) == 0) return &standIn;
  }
  return nullptr;
}

}  // namespace

CSystemCallRecorder::CSystemCallRecorder(std::function<size_t()> clock) : m_clock(std::move(clock)) {}

CSystemCallRecorder::~CSystemCallRecorder() { Detach(); }

bool CSystemCallRecorder::Attach(HMODULE module, std::string* error) {
  if (g_recorder) {
    *error = "another recorder is attached";
    return false;
  }
  BYTE* const base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE) {
    *error = "not a loaded module";
    return false;
  }
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) {
    *error = "the module has no import table";
    return false;
  }
  g_recorder = this;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    // Without the names (a bound table) the imports cannot be told apart.
    if (d->OriginalFirstThunk == 0) continue;
    const char* dll = reinterpret_cast<const char*>(base + d->Name);
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const StandIn* standIn = StandInFor(dll, reinterpret_cast<const char*>(byName->Name));
      if (!standIn) continue;
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      DWORD protection = 0;
      if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection)) continue;  // that call goes unrecorded
      m_patched.push_back({slot, *slot});
      *standIn->real = *slot;
      *slot = standIn->standIn;
      (void)VirtualProtect(slot, sizeof(void*), protection, &protection);  // the slot is written either way
    }
  }
  return true;
}

void CSystemCallRecorder::Detach() {
  for (const Patched& patched : m_patched) {
    DWORD protection = 0;
    if (!VirtualProtect(patched.slot, sizeof(void*), PAGE_READWRITE, &protection)) continue;
    *patched.slot = patched.original;
    (void)VirtualProtect(patched.slot, sizeof(void*), protection, &protection);  // as above
  }
  m_patched.clear();
  if (g_recorder == this) g_recorder = nullptr;
}

std::vector<SystemCall> CSystemCallRecorder::Take() {
  std::vector<SystemCall> calls;
  calls.swap(m_calls);
  return calls;
}
