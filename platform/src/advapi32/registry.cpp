// The registry functions over the layer's registry store. HKEY_CLASSES_ROOT
// is the merged view Windows documents: a key is read from the current
// user's Software\Classes when it is there and from the machine's otherwise;
// a write goes to the user's key when that exists, to the machine's if not.
#include <windows.h>

#include <string.h>

#include <map>
#include <mutex>

#include "kernel32/paths.h"
#include "advapi32/registry_store.h"
#include "kernel32/call_faults.h"

using namespace platform_internal;

namespace {

// A handle's target: the key whose values it reads and writes, plus, for keys reached through
// HKEY_CLASSES_ROOT, the path below Software\Classes, so that opening a subkey resolves the merged
// view again rather than staying in one hive.
struct KeyView {
  // Where the values of the key are read and written.
  std::shared_ptr<RegistryKey> key;
  // Opened through HKEY_CLASSES_ROOT: subkeys are found through the merged
  // view again, from this path below its root.
  bool classes = false;
  // Empty for the classes root itself; {"A","B"} after opening "A" and then "B" from it.
  RegistryPath classesPath;
};

// Maps every handle given out by RegOpenKeyExW or RegCreateKeyExW to its view until RegCloseKey
// erases it; the mutex guards both the map and the counter.
struct OpenKeys {
  std::mutex lock;
  // Handles start at 0x1000 and go up by 4, so none is null and a closed handle's value is not
  // handed out again: using it later fails with ERROR_INVALID_HANDLE.
  ULONG_PTR next = 0x1000;
  std::map<ULONG_PTR, KeyView> views;
};

OpenKeys& Handles() {
  static OpenKeys handles;
  return handles;
}

RegistryStore& Store() { return RegistryStore::Instance(); }

const RegistryPath kClasses = {u"Software", u"Classes"};

// Lookup only: null when the hive has no Software\Classes, so reads never create it.
std::shared_ptr<RegistryKey> ClassesRoot(RegistryHive hive) { return Store().Find(Store().Hive(hive), kClasses); }

// Creates the hive's Software\Classes when it is missing; whether it was new is not needed here.
std::shared_ptr<RegistryKey> CreateClassesRoot(RegistryHive hive) {
  bool created = false;
  return Store().Create(Store().Hive(hive), kClasses, &created);
}

RegistryPath Concat(const RegistryPath& first, const RegistryPath& second) {
  RegistryPath path = first;
  path.insert(path.end(), second.begin(), second.end());
  return path;
}

// Splits on backslashes only, so a forward slash stays part of a name; a doubled, leading or
// trailing backslash adds no name, so "\A\\B\" gives {"A","B"}, and null gives an empty path.
RegistryPath SplitKeyPath(LPCWSTR subKey) {
  if (!subKey) return RegistryPath();
  RegistryPath path;
  std::u16string current;
  for (LPCWSTR p = subKey; *p; ++p) {
    if (*p == u'\\') {
      if (!current.empty()) path.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  if (!current.empty()) path.push_back(current);
  return path;
}

// The hive whose classes hold the merged key at `path`: the user's when the
// key is there, the machine's otherwise.
RegistryHive ClassesHiveOf(const RegistryPath& path) {
  auto user = ClassesRoot(RegistryHive::CurrentUser);
  // Without a user Software\Classes, or without the key in it, the machine's hive is chosen even
  // when the key is absent there as well.
  if (user && Store().Find(user, path)) return RegistryHive::CurrentUser;
  return RegistryHive::LocalMachine;
}

// The three predefined roots get a fresh view on each call; any other value must be in the table,
// so an unknown or closed handle gives false.
bool ViewOf(HKEY hKey, KeyView* view) {
  if (hKey == HKEY_CURRENT_USER) {
    *view = KeyView{Store().Hive(RegistryHive::CurrentUser), false, {}};
    return true;
  }
  if (hKey == HKEY_LOCAL_MACHINE) {
    *view = KeyView{Store().Hive(RegistryHive::LocalMachine), false, {}};
    return true;
  }
  if (hKey == HKEY_CLASSES_ROOT) {
    *view = KeyView{CreateClassesRoot(ClassesHiveOf({})), true, {}};
    return true;
  }
  OpenKeys& handles = Handles();
  std::lock_guard<std::mutex> guard(handles.lock);
  auto found = handles.views.find(reinterpret_cast<ULONG_PTR>(hKey));
  if (found == handles.views.end()) return false;
  *view = found->second;
  return true;
}

// Stores a copy of the view under the next value; the caller holds the handle until RegCloseKey.
HKEY AddView(const KeyView& view) {
  OpenKeys& handles = Handles();
  std::lock_guard<std::mutex> guard(handles.lock);
  const ULONG_PTR value = handles.next;
  handles.next += 4;
  handles.views[value] = view;
  return reinterpret_cast<HKEY>(value);
}

// A plain view looks in its own hive only; a classes view joins its path with `sub` and picks the
// hive again for the whole path, so a handle to "CLSID" taken from the machine's classes can open
// "CLSID\X" from the user's when only the user has it.
LSTATUS Open(const KeyView& from, const RegistryPath& sub, KeyView* result) {
  // A key deleted after its handle was opened reports ERROR_KEY_DELETED, not ERROR_FILE_NOT_FOUND.
  if (!from.key || from.key->deleted) return ERROR_KEY_DELETED;
  if (!from.classes) {
    auto key = Store().Find(from.key, sub);
    if (!key) return ERROR_FILE_NOT_FOUND;
    *result = KeyView{key, false, {}};
    return ERROR_SUCCESS;
  }
  const RegistryPath path = Concat(from.classesPath, sub);
  auto root = ClassesRoot(ClassesHiveOf(path));
  auto key = root ? Store().Find(root, path) : nullptr;
  if (!key) return ERROR_FILE_NOT_FOUND;
  *result = KeyView{key, true, path};
  return ERROR_SUCCESS;
}

// The hive is chosen for the full path, so through HKEY_CLASSES_ROOT a key that exists nowhere is
// created under the machine's Software\Classes, and one the user already has is opened there;
// `created` tells which happened.
LSTATUS Create(const KeyView& from, const RegistryPath& sub, KeyView* result, bool* created) {
  if (!from.key || from.key->deleted) return ERROR_KEY_DELETED;
  if (!from.classes) {
    auto key = Store().Create(from.key, sub, created);
    if (!key) return ERROR_KEY_DELETED;
    *result = KeyView{key, false, {}};
    return ERROR_SUCCESS;
  }
  const RegistryPath path = Concat(from.classesPath, sub);
  auto root = CreateClassesRoot(ClassesHiveOf(path));
  auto key = Store().Create(root, path, created);
  if (!key) return ERROR_KEY_DELETED;
  *result = KeyView{key, true, path};
  return ERROR_SUCCESS;
}

// The parent of the key at `sub` below `from`, for deleting it.
LSTATUS ParentOf(const KeyView& from, const RegistryPath& sub, std::shared_ptr<RegistryKey>* parent) {
  if (!from.key || from.key->deleted) return ERROR_KEY_DELETED;
  // Callers pass a non-empty `sub`; the parent path is `sub` without its last name, so {"A","B"}
  // gives {"A"}.
  const RegistryPath parentPath(sub.begin(), sub.end() - 1);
  if (!from.classes) {
    if (!Store().Find(from.key, sub)) return ERROR_FILE_NOT_FOUND;
    *parent = Store().Find(from.key, parentPath);
    return ERROR_SUCCESS;
  }
  const RegistryPath path = Concat(from.classesPath, sub);
  auto root = ClassesRoot(ClassesHiveOf(path));
  if (!root || !Store().Find(root, path)) return ERROR_FILE_NOT_FOUND;
  *parent = Store().Find(root, Concat(from.classesPath, parentPath));
  return ERROR_SUCCESS;
}

}  // namespace

// The result is cleared before anything else, so every failure after the null check leaves it
// null; ulOptions and samDesired are not read.
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (auto fault = platform_internal::CountCall(platform_testing::FaultedCall::Registry)) {
    return static_cast<LSTATUS>(fault->error);
  }
  KeyView from;
  if (!ViewOf(hKey, &from)) return ERROR_INVALID_HANDLE;
  KeyView opened;
  const LSTATUS status = Open(from, SplitKeyPath(lpSubKey), &opened);
  if (status != ERROR_SUCCESS) return status;
  *phkResult = AddView(opened);
  return ERROR_SUCCESS;
}

// Like RegOpenKeyExW but creates what is missing; lpdwDisposition, when given, reports whether the
// store created the key.
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (auto fault = platform_internal::CountCall(platform_testing::FaultedCall::Registry)) {
    return static_cast<LSTATUS>(fault->error);
  }
  KeyView from;
  if (!ViewOf(hKey, &from)) return ERROR_INVALID_HANDLE;
  KeyView opened;
  bool created = false;
  const LSTATUS status = Create(from, SplitKeyPath(lpSubKey), &opened, &created);
  if (status != ERROR_SUCCESS) return status;
  *phkResult = AddView(opened);
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Not counted for faults, so cleanup does not shift a planned index; the predefined roots need no
// closing, and a second close of one handle gives ERROR_INVALID_HANDLE.
LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  OpenKeys& handles = Handles();
  std::lock_guard<std::mutex> guard(handles.lock);
  return handles.views.erase(reinterpret_cast<ULONG_PTR>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The usual size protocol: a null lpData asks only for the size; a buffer too small gets the
// needed size and ERROR_MORE_DATA with nothing copied, so a 10-byte value with *lpcbData 8 returns
// ERROR_MORE_DATA and sets it to 10.
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  if (auto fault = platform_internal::CountCall(platform_testing::FaultedCall::Registry)) {
    return static_cast<LSTATUS>(fault->error);
  }
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyView view;
  if (!ViewOf(hKey, &view)) return ERROR_INVALID_HANDLE;
  if (!view.key || view.key->deleted) return ERROR_KEY_DELETED;
  RegistryValue value;
  // A null name reads the same value as an empty one.
  if (!Store().GetValue(view.key, lpValueName ? lpValueName : u"", &value)) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = value.type;
  const DWORD size = static_cast<DWORD>(value.data.size());
  // With no size pointer only the type is reported.
  if (!lpcbData) return ERROR_SUCCESS;
  if (!lpData) {
    *lpcbData = size;
    return ERROR_SUCCESS;
  }
  if (*lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  if (size) memcpy(lpData, value.data.data(), size);
  *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  if (auto fault = platform_internal::CountCall(platform_testing::FaultedCall::Registry)) {
    return static_cast<LSTATUS>(fault->error);
  }
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  KeyView view;
  if (!ViewOf(hKey, &view)) return ERROR_INVALID_HANDLE;
  if (!view.key || view.key->deleted) return ERROR_KEY_DELETED;
  // The caller's bytes are copied; a null lpData with cbData 0 stores an empty value.
  std::vector<BYTE> data(lpData, lpData + cbData);
  Store().SetValue(view.key, lpValueName ? lpValueName : u"", dwType, std::move(data));
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  if (auto fault = platform_internal::CountCall(platform_testing::FaultedCall::Registry)) {
    return static_cast<LSTATUS>(fault->error);
  }
  KeyView view;
  if (!ViewOf(hKey, &view)) return ERROR_INVALID_HANDLE;
  if (!view.key || view.key->deleted) return ERROR_KEY_DELETED;
  return Store().DeleteValue(view.key, lpValueName ? lpValueName : u"") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (auto fault = platform_internal::CountCall(platform_testing::FaultedCall::Registry)) {
    return static_cast<LSTATUS>(fault->error);
  }
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyView from;
  if (!ViewOf(hKey, &from)) return ERROR_INVALID_HANDLE;
  const RegistryPath sub = SplitKeyPath(lpSubKey);
  // The layer does not delete a key through its own handle, nor a root.
  if (sub.empty()) return ERROR_ACCESS_DENIED;
  std::shared_ptr<RegistryKey> parent;
  const LSTATUS status = ParentOf(from, sub, &parent);
  if (status != ERROR_SUCCESS) return status;
  KeyView target;
  // Opened through the same view as ParentOf, so HasSubkeys inspects the key that would be
  // removed.
  if (Open(from, sub, &target) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
  // As on Windows, a key with subkeys is refused: RegDeleteTreeW removes those.
  if (Store().HasSubkeys(target.key)) return ERROR_ACCESS_DENIED;
  return Store().DeleteSubkey(parent, sub.back()) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Removes the key with everything below it in one step, unlike RegDeleteKeyW.
LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  if (auto fault = platform_internal::CountCall(platform_testing::FaultedCall::Registry)) {
    return static_cast<LSTATUS>(fault->error);
  }
  KeyView from;
  if (!ViewOf(hKey, &from)) return ERROR_INVALID_HANDLE;
  const RegistryPath sub = SplitKeyPath(lpSubKey);
  if (sub.empty()) {
    // Without a subkey: everything in the key goes, the key stays.
    if (!from.key || from.key->deleted) return ERROR_KEY_DELETED;
    Store().Clear(from.key);
    return ERROR_SUCCESS;
  }
  std::shared_ptr<RegistryKey> parent;
  const LSTATUS status = ParentOf(from, sub, &parent);
  if (status != ERROR_SUCCESS) return status;
  // For a classes view only the hive that held the key loses it; a copy in the machine's classes
  // stays, and the merged view shows that one afterwards.
  return Store().DeleteSubkey(parent, sub.back()) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}
