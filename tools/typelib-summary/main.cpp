// typelib-summary: what a type library declares, as an integrator reads it
// (the classes with their CLSIDs and interfaces, each interface with its IID
// and base), read through the system's own type-library loader.
//
//   typelib-summary FILE
//
// Loads FILE without registering it and prints the summary to the standard
// output. Exit codes: 0 printed; 2 wrong command line; 3 the library could
// not be read (the HRESULT is printed).
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

#include <stdio.h>

#include <atlbase.h>
#include <atltypelib.h>

#include <string>

using ATL::CComBSTR;
using ATL::CComPtr;

namespace {

std::string Utf8(const WCHAR* text, int length) {
  if (!text || length <= 0) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string narrow(static_cast<size_t>(bytes), '\0');
  (void)WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], bytes, nullptr, nullptr);  // sized above
  return narrow;
}

std::string Utf8(const CComBSTR& text) { return Utf8(text, static_cast<int>(text.Length())); }

std::string GuidText(REFGUID guid) {
  WCHAR text[40] = {};
  const int chars = StringFromGUID2(guid, text, 40);
  return chars > 1 ? Utf8(text, chars - 1) : std::string("{?}");
}

// Owns the attributes a type description handed out and gives them back.
class CTypeAttr {
 public:
  CTypeAttr() = default;
  CTypeAttr(const CTypeAttr&) = delete;
  CTypeAttr& operator=(const CTypeAttr&) = delete;
  ~CTypeAttr() {
    if (m_attr) m_info->ReleaseTypeAttr(m_attr);
  }
  [[nodiscard]] HRESULT Read(ITypeInfo* info) {
    const HRESULT hr = info->GetTypeAttr(&m_attr);
    if (FAILED(hr)) {
      m_attr = nullptr;
      return hr;
    }
    m_info = info;
    return S_OK;
  }
  const TYPEATTR* operator->() const { return m_attr; }

 private:
  CComPtr<ITypeInfo> m_info;
  TYPEATTR* m_attr = nullptr;
};

std::string NameOf(ITypeInfo* info) {
  CComBSTR name;
  if (FAILED(info->GetDocumentation(MEMBERID_NIL, name.Receive(), nullptr, nullptr, nullptr))) return "?";
  return Utf8(name);
}

std::string HelpOf(ITypeInfo* info) {
  CComBSTR help;
  if (FAILED(info->GetDocumentation(MEMBERID_NIL, nullptr, help.Receive(), nullptr, nullptr))) return std::string();
  return Utf8(help);
}

// The description of the index-th type an entry implements or derives from.
[[nodiscard]] HRESULT ImplementedType(ITypeInfo* info, UINT index, CComPtr<ITypeInfo>& implemented) {
  HREFTYPE reference = 0;
  const HRESULT hr = info->GetRefTypeOfImplType(index, &reference);
  if (FAILED(hr)) return hr;
  return info->GetRefTypeInfo(reference, implemented.Receive());
}

[[nodiscard]] HRESULT PrintClass(ITypeInfo* info, const TYPEATTR& attributes) {
  printf("class %s %s", NameOf(info).c_str(), GuidText(attributes.guid).c_str());
  const std::string help = HelpOf(info);
  if (!help.empty()) printf("  \"%s\"", help.c_str());
  printf("\n");
  for (UINT i = 0; i < attributes.cImplTypes; ++i) {
    CComPtr<ITypeInfo> implemented;
    HRESULT hr = ImplementedType(info, i, implemented);
    if (FAILED(hr)) return hr;
    INT flags = 0;
    hr = info->GetImplTypeFlags(i, &flags);
    if (FAILED(hr)) return hr;
    printf("  implements %s%s%s\n", NameOf(implemented).c_str(), (flags & IMPLTYPEFLAG_FDEFAULT) ? " [default]" : "",
           (flags & IMPLTYPEFLAG_FSOURCE) ? " [source]" : "");
  }
  return S_OK;
}

[[nodiscard]] HRESULT PrintInterface(ITypeInfo* info, const TYPEATTR& attributes) {
  // A dual interface is listed by its dispatch side; its base is that of
  // its table side.
  CComPtr<ITypeInfo> table = info;
  if (attributes.typekind == TKIND_DISPATCH && (attributes.wTypeFlags & TYPEFLAG_FDUAL)) {
    CComPtr<ITypeInfo> tableSide;
    const HRESULT hr = ImplementedType(info, static_cast<UINT>(-1), tableSide);
    if (FAILED(hr)) return hr;
    table = tableSide;
  }
  CTypeAttr tableAttributes;
  HRESULT hr = tableAttributes.Read(table);
  if (FAILED(hr)) return hr;
  std::string base = "none";
  if (tableAttributes->cImplTypes > 0) {
    CComPtr<ITypeInfo> baseInfo;
    hr = ImplementedType(table, 0, baseInfo);
    if (FAILED(hr)) return hr;
    base = NameOf(baseInfo);
  }
  const unsigned methods = tableAttributes->cFuncs;
  printf("interface %s %s : %s, %u method%s of its own%s%s\n", NameOf(info).c_str(), GuidText(attributes.guid).c_str(),
         base.c_str(), methods, methods == 1 ? "" : "s", (attributes.wTypeFlags & TYPEFLAG_FDUAL) ? ", dual" : "",
         (attributes.wTypeFlags & TYPEFLAG_FOLEAUTOMATION) ? ", oleautomation" : "");
  return S_OK;
}

[[nodiscard]] HRESULT PrintLibrary(const WCHAR* file) {
  CComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(file, REGKIND_NONE, library.Receive());
  if (FAILED(hr)) return hr;
  ATL::CTypeLibAttr libraryAttributes;
  hr = libraryAttributes.Read(library);
  if (FAILED(hr)) return hr;
  CComBSTR name;
  CComBSTR help;
  hr = library->GetDocumentation(-1, name.Receive(), help.Receive(), nullptr, nullptr);
  if (FAILED(hr)) return hr;
  printf("library %s %u.%u %s  \"%s\"\n", Utf8(name).c_str(), static_cast<unsigned>(libraryAttributes->wMajorVerNum),
         static_cast<unsigned>(libraryAttributes->wMinorVerNum), GuidText(libraryAttributes->guid).c_str(),
         Utf8(help).c_str());
  // Classes first: they are what an integrator creates.
  for (const bool classes : {true, false}) {
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
      CComPtr<ITypeInfo> info;
      hr = library->GetTypeInfo(i, info.Receive());
      if (FAILED(hr)) return hr;
      CTypeAttr attributes;
      hr = attributes.Read(info);
      if (FAILED(hr)) return hr;
      const TYPEKIND kind = attributes->typekind;
      if (classes != (kind == TKIND_COCLASS)) continue;
      if (kind == TKIND_COCLASS) {
        hr = PrintClass(info, *attributes.operator->());
      } else if (kind == TKIND_INTERFACE || kind == TKIND_DISPATCH) {
        hr = PrintInterface(info, *attributes.operator->());
      } else {
        printf("type %s (kind %d)\n", NameOf(info).c_str(), static_cast<int>(kind));
      }
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || count != 2) {
    fprintf(stderr, "usage: typelib-summary FILE\n");
    return 2;
  }
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = init;
  if (SUCCEEDED(init)) hr = PrintLibrary(args[1]);
  if (SUCCEEDED(init)) CoUninitialize();
  (void)LocalFree(args);  // returns the pointer on failure; nothing to do then
  if (FAILED(hr)) {
    fprintf(stderr, "typelib-summary: could not read the library: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 3;
  }
  return fflush(stdout) == 0 ? 0 : 3;
}
