/*
 * Finds the module's own file, appends the optional resource index and loads the type library from
 * that path without registering it. Registering and unregistering both start from that load.
 * Registering passes the path, plus the module's folder as help folder when the library names a
 * help file. Unregistering takes identifier, version, locale and system kind from the library's
 * attributes, which CTypeLibAttr gives back after the call returns.
 */
#include "atltypelib.h"

#include <shlwapi.h>

#include "atlbstr.h"
#include "atlcomptr.h"
#include "atlguard.h"
#include "wide_string.h"

namespace ATL {
namespace {

// Paths are at most this long here, as the loader's own module names are.
constexpr DWORD kPathChars = MAX_PATH;

}  // namespace

HRESULT AtlLoadTypeLib(HINSTANCE hInstance, LPCOLESTR lpszIndex, BSTR* pbstrPath, ITypeLib** ppTypeLib) {
  if (!pbstrPath || !ppTypeLib) return E_POINTER;
  *pbstrPath = nullptr;
  *ppTypeLib = nullptr;
  WCHAR module[kPathChars + 1] = {};
  const DWORD length = ::GetModuleFileNameW(hInstance, module, kPathChars);
  if (length == 0) return HRESULT_FROM_WIN32(::GetLastError());
  // A result of kPathChars means the name may have been cut off, so a path that fills the buffer
  // is refused.
  if (length >= kPathChars) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  WideString path = module;
  if (lpszIndex) path += lpszIndex;
  CComBSTR bstrPath;
  HRESULT hr = GuardComCall([&] {
    bstrPath = path.c_str();
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  CComPtr<ITypeLib> typeLib;
  // REGKIND_NONE only loads, so unregistering never registers first.
  hr = ::LoadTypeLibEx(bstrPath, REGKIND_NONE, typeLib.Receive());
  // On failure the outputs stay null, and the locals free the path and library.
  if (FAILED(hr)) return hr;
  *pbstrPath = bstrPath.Detach();
  *ppTypeLib = typeLib.Detach();
  return S_OK;
}

HRESULT AtlRegisterTypeLib(HINSTANCE hInstance, LPCOLESTR lpszIndex) {
  CComBSTR bstrPath;
  CComPtr<ITypeLib> typeLib;
  HRESULT hr = AtlLoadTypeLib(hInstance, lpszIndex, bstrPath.Receive(), typeLib.Receive());
  if (FAILED(hr)) return hr;
  // A help folder only for a library that names a help file.
  CComBSTR helpFile;
  hr = typeLib->GetDocumentation(-1, nullptr, nullptr, nullptr, helpFile.Receive());
  WCHAR helpFolder[kPathChars + 1] = {};
  LPOLESTR helpFolderArg = nullptr;
  // If the documentation or the second module lookup fails, registration still goes ahead with no
  // help folder.
  if (SUCCEEDED(hr) && !helpFile.IsEmpty() && ::GetModuleFileNameW(hInstance, helpFolder, kPathChars) != 0) {
    (void)::PathRemoveFileSpecW(helpFolder);  // FALSE only when there was nothing to remove
    helpFolderArg = helpFolder;
  }
  return ::RegisterTypeLib(typeLib, bstrPath, helpFolderArg);
}

HRESULT AtlUnRegisterTypeLib(HINSTANCE hInstance, LPCOLESTR lpszIndex) {
  CComBSTR bstrPath;
  CComPtr<ITypeLib> typeLib;
  HRESULT hr = AtlLoadTypeLib(hInstance, lpszIndex, bstrPath.Receive(), typeLib.Receive());
  if (FAILED(hr)) return hr;
  CTypeLibAttr attributes;
  hr = attributes.Read(typeLib);
  if (FAILED(hr)) return hr;
  return ::UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                             attributes->syskind);
}

}  // namespace ATL
