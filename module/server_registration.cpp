#include "module/server_registration.h"

#include <oleauto.h>
#include <stdio.h>

#include <atlbase.h>
#include <atlregkey.h>
#include <atltypelib.h>

#include <velmora.h>

#include "addin/velmora_obj.h"
#include "module/class_registration.h"
#include "module/registration_counts.h"
#include "module/resource.h"
#include "module/velmora_module.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CTypeLibAttr;

namespace {

// How long to wait before the one retry of the bare-name registration.
constexpr DWORD kRetryPauseMs = 172;

// RegisterTypeLib with the DLL's bare file name as the library's path and
// no help folder.
HRESULT RegisterTypeLibBare(ITypeLib* typeLib) {
  WCHAR name[kModuleNameChars] = {};
  const HRESULT hr = GetModuleFileNameOnly(g_module.GetModuleInstance(), name);
  if (FAILED(hr)) return hr;
  WCHAR noHelpFolder[] = OLESTR("");
  return RegisterTypeLib(typeLib, name, noHelpFolder);
}

// HKCR\TypeLib\{libid}\major.minor\lcid\<platform>, opened with full
// access: the key whose default value is the library's path. The platform
// is the library's own: "Win32" for the 32-bit DLL, "Win64" for a 64-bit
// build's, whose library is registered under that name.
HRESULT OpenTypeLibCounterKey(const TLIBATTR& attributes, ATL::CRegKey& key) {
  WCHAR libid[40] = {};
  if (StringFromGUID2(attributes.guid, libid, 40) == 0) return E_FAIL;
  const WCHAR* platform = attributes.syskind == SYS_WIN64 ? OLESTR("Win64") : OLESTR("Win32");
  WCHAR name[256] = {};
  const int length = _snwprintf(name, 255, OLESTR("TypeLib\\%ls\\%d.%d\\%d\\%ls"), libid,
                                static_cast<int>(attributes.wMajorVerNum), static_cast<int>(attributes.wMinorVerNum),
                                static_cast<int>(attributes.lcid), platform);
  if (length < 0) return E_FAIL;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS) return E_FAIL;
  return S_OK;
}

HRESULT LoadOwnTypeLib(CComPtr<ITypeLib>& typeLib, CTypeLibAttr& attributes) {
  CComBSTR path;
  HRESULT hr = ATL::AtlLoadTypeLib(g_module.GetModuleInstance(), nullptr, path.Receive(), typeLib.Receive());
  if (FAILED(hr)) return hr;
  return attributes.Read(typeLib);
}

// Whether the DLL's own path can be had whole. Asked before anything is
// written or removed: a DLL in a folder too deep for the loader's buffer
// would otherwise register a fragment of its path as its file name, and
// count it.
HRESULT CheckModulePath() {
  WCHAR name[kModuleNameChars] = {};
  return GetModuleFileNameOnly(g_module.GetModuleInstance(), name);
}

}  // namespace

HRESULT CVelmoraObj::UpdateRegistry(BOOL bRegister) {
  WCHAR relativePath[kModuleNameChars] = {};
  const HRESULT hr = GetModuleFileNameOnly(g_module.GetModuleInstance(), relativePath);
  if (FAILED(hr)) return hr;
  return UpdateClassRegistration(bRegister, CLSID_VelmoraObj, relativePath,
                                 [](BOOL bScriptRegister, const ATL::ATL_REGMAP_ENTRY* map) {
                                   return g_module.UpdateRegistryFromResource(IDR_VELMORAOBJ, bScriptRegister, map);
                                 });
}

HRESULT RegisterServer() {
  HRESULT hr = CheckModulePath();
  if (FAILED(hr)) return hr;
  hr = g_module.RegisterServer(TRUE);
  if (FAILED(hr)) return hr;
  CComPtr<ITypeLib> typeLib;
  CTypeLibAttr attributes;
  hr = LoadOwnTypeLib(typeLib, attributes);
  if (FAILED(hr)) return hr;
  // The module's registration wrote the full path; the bare name replaces
  // it. A failure here (another process holding the key, say) is retried
  // once and then left: the library stays registered under its full path.
  if (FAILED(RegisterTypeLibBare(typeLib))) {
    Sleep(kRetryPauseMs);
    (void)RegisterTypeLibBare(typeLib);
  }
  ATL::CRegKey key;
  hr = OpenTypeLibCounterKey(*attributes, key);
  if (FAILED(hr)) return hr;
  (void)AdjustRefCount(key, TRUE);  // the new count is not the caller's
  return S_OK;
}

HRESULT UnregisterServer() {
  HRESULT hr = CheckModulePath();
  if (FAILED(hr)) return hr;
  CComPtr<ITypeLib> typeLib;
  CTypeLibAttr attributes;
  hr = LoadOwnTypeLib(typeLib, attributes);
  if (FAILED(hr)) return hr;
  ATL::CRegKey key;
  hr = OpenTypeLibCounterKey(*attributes, key);
  if (FAILED(hr)) return hr;
  const DWORD remaining = AdjustRefCount(key, FALSE);
  // The class counts its own registrations and goes only with its last.
  (void)g_module.UnregisterServer(FALSE);
  if (remaining == 0) {
    key.Close();
    hr = ATL::AtlUnRegisterTypeLib(g_module.GetModuleInstance(), nullptr);
  } else {
    hr = RegisterTypeLibBare(typeLib);
  }
  if (FAILED(hr)) return hr;
  return remaining == 0 ? S_OK : S_FALSE;
}
