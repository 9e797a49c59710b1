// The module's registration over its own resources: Windows builds only.
#include "atlmodule.h"

#include <string>

#include "atlregistrar.h"
#include "atltypelib.h"
#include "wide_string.h"

namespace ATL {
namespace {

// The resource's UTF-8 text as UTF-16.
HRESULT ScriptFromResource(HINSTANCE hInstance, UINT nResID, WideString* script) {
  // The script is a resource of type REGISTRY in this module; lookup or load failures carry the
  // system's last error.
  HRSRC resource = ::FindResourceW(hInstance, MAKEINTRESOURCEW(nResID), OLESTR("REGISTRY"));
  if (!resource) return HRESULT_FROM_WIN32(::GetLastError());
  const DWORD bytes = ::SizeofResource(hInstance, resource);
  HGLOBAL loaded = ::LoadResource(hInstance, resource);
  const char* text = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
  if (!text) return HRESULT_FROM_WIN32(::GetLastError());
  // An empty resource is refused rather than giving an empty script.
  if (bytes == 0) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  // The first call counts the UTF-16 characters, and the second converts into a buffer of exactly
  // that size. MB_ERR_INVALID_CHARS makes malformed UTF-8 fail instead of being replaced.
  const int chars = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(bytes), nullptr, 0);
  if (chars <= 0) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  // This may throw std::bad_alloc, which the caller turns into E_OUTOFMEMORY.
  script->assign(static_cast<size_t>(chars), WCHAR());
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(bytes), &(*script)[0], chars) !=
      chars) {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  }
  // A script ends at its first terminator, if the resource holds one.
  script->resize(wcslen(script->c_str()));
  return S_OK;
}

}  // namespace

HRESULT CComModule::UpdateRegistryFromResource(UINT nResID, BOOL bRegister, const ATL_REGMAP_ENTRY* pMapEntries) {
  WideString script;
  HRESULT hr = S_OK;
  try {
    hr = ScriptFromResource(m_hInst, nResID, &script);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  CRegObject registrar;
  // A null map means no replacements. Rows end at the first null key, and a refused row stops the
  // run before any registry change.
  for (const ATL_REGMAP_ENTRY* entry = pMapEntries; entry && entry->szKey; ++entry) {
    hr = registrar.AddReplacement(entry->szKey, entry->szData);
    if (FAILED(hr)) return hr;
  }
  return bRegister ? registrar.StringRegister(script.c_str()) : registrar.StringUnregister(script.c_str());
}

HRESULT CComModule::RegisterServer(BOOL bRegTypeLib) {
  // E_UNEXPECTED when no object map is set, as before Init or after Term.
  if (!m_pObjMap) return E_UNEXPECTED;
  for (ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry->pclsid; ++entry) {
    // The first failing class stops registration, and classes before it stay registered.
    const HRESULT hr = entry->pfnUpdateRegistry(TRUE);
    if (FAILED(hr)) return hr;
    // No class here has component categories to register.
  }
  if (!bRegTypeLib) return S_OK;
  return AtlRegisterTypeLib(m_hInst, nullptr);
}

HRESULT CComModule::UnregisterServer(BOOL bUnRegTypeLib) {
  if (!m_pObjMap) return E_UNEXPECTED;
  HRESULT result = S_OK;
  for (ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry->pclsid; ++entry) {
    // No categories to remove; then the class's own entries.
    const HRESULT hr = entry->pfnUpdateRegistry(FALSE);
    // Every class is asked even after a failure, and the first failure is kept.
    if (SUCCEEDED(result)) result = hr;
  }
  if (!bUnRegTypeLib) return result;
  const HRESULT hr = AtlUnRegisterTypeLib(m_hInst, nullptr);
  // A class failure outranks the type library's result; otherwise the type library's result is
  // returned.
  return SUCCEEDED(result) ? hr : result;
}

}  // namespace ATL
