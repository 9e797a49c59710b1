// The type library a module carries as a "TYPELIB" resource, loaded and
// (un)registered from the module's own file. Windows builds only: the Linux
// layer carries no resources and no type libraries, and says so.
//
// lpszIndex names the resource: null for the first (1), or "\\N" for
// resource N, appended to the module's path as the type-library loader reads it.
#ifndef VELMORA_ATL_ATLTYPELIB_H
#define VELMORA_ATL_ATLTYPELIB_H

#include <windows.h>
#include <oleauto.h>

#include "atlcomptr.h"

namespace ATL {

// Owns the attributes a type library handed out (GetLibAttr) and gives them
// back to it (ReleaseTLibAttr).
class CTypeLibAttr {
 public:
  CTypeLibAttr() = default;
  CTypeLibAttr(const CTypeLibAttr&) = delete;
  CTypeLibAttr& operator=(const CTypeLibAttr&) = delete;
  ~CTypeLibAttr() { Release(); }

  // Reads the attributes of typeLib; what was held before is given back first.
  [[nodiscard]] HRESULT Read(ITypeLib* typeLib) {
    Release();
    if (!typeLib) return E_POINTER;
    const HRESULT hr = typeLib->GetLibAttr(&m_attr);
    if (FAILED(hr)) {
      m_attr = nullptr;
      return hr;
    }
    m_typeLib = typeLib;
    return S_OK;
  }
  void Release() {
    if (m_attr) m_typeLib->ReleaseTLibAttr(m_attr);
    m_attr = nullptr;
    m_typeLib.Release();
  }
  const TLIBATTR* operator->() const { return m_attr; }
  const TLIBATTR& operator*() const { return *m_attr; }
  explicit operator bool() const { return m_attr != nullptr; }

 private:
  CComPtr<ITypeLib> m_typeLib;
  TLIBATTR* m_attr = nullptr;
};

// The library and the path it was loaded from (module path and index), both
// the caller's to release.
[[nodiscard]] HRESULT AtlLoadTypeLib(HINSTANCE hInstance, LPCOLESTR lpszIndex, BSTR* pbstrPath,
                                     ITypeLib** ppTypeLib);
// Registers the library under the module's full path; its help folder is the
// module's folder when the library names a help file, none otherwise.
[[nodiscard]] HRESULT AtlRegisterTypeLib(HINSTANCE hInstance, LPCOLESTR lpszIndex);
// Removes the library's registration (identifier, version, locale and
// system kind read from the library itself).
[[nodiscard]] HRESULT AtlUnRegisterTypeLib(HINSTANCE hInstance, LPCOLESTR lpszIndex);

}  // namespace ATL

#endif  // VELMORA_ATL_ATLTYPELIB_H
