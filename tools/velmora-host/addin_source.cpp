/*
 * Opens the add-in object that the host plays events against, and records where it came from. On
 * Windows the object comes either from COM activation of a registered class, given as a CLSID or
 * ProgID, or from loading a given DLL and calling its DllGetClassObject directly, so that DLL
 * needs no registration. Other builds link the add-in class in, build its shared constants first,
 * and refuse --dll and --class. Every failure fills *error with the step, the HRESULT and, when
 * known, its meaning. Close drops the object before the library holder and the constants.
 */
#include "velmora-host/addin_source.h"

#include "velmora-host/hresult_text.h"

#ifdef _WIN32
#include <velmora.h>

#include "host/scenario_host.h"
#else
#include <atlcom.h>

#include "addin/velmora_obj.h"
#include "settings/shared_constants.h"

using ATL::CComObject;
#endif

namespace {

std::string Failure(const std::string& step, HRESULT hr) {
  const std::string meaning = LoadFailureMeaning(hr);
  // The " - meaning" tail is added only when LoadFailureMeaning has text for this HRESULT.
  return step + ": " + HresultWithName(hr) + (meaning.empty() ? "" : " - " + meaning);
}

}  // namespace

#ifdef _WIN32

namespace {

// The class asked for: a "{CLSID}" as written, else a ProgID through the
// registry.
HRESULT ClassNamed(const std::string& name, CLSID* clsid, std::string* error) {
  const WideString wide = Utf16(name);
  // A leading brace means the name is parsed as a CLSID string. Anything else is looked up in the
  // registry as a ProgID.
  if (!name.empty() && name[0] == '{') {
    const HRESULT hr = CLSIDFromString(wide.c_str(), clsid);
    if (FAILED(hr)) *error = Failure("CLSIDFromString(\"" + name + "\")", hr);
    return hr;
  }
  const HRESULT hr = CLSIDFromProgID(wide.c_str(), clsid);
  if (FAILED(hr)) *error = Failure("CLSIDFromProgID(\"" + name + "\")", hr);
  return hr;
}

}  // namespace

HRESULT CAddinSource::Open(const std::optional<std::string>& dllPath, const std::optional<std::string>& className,
                           std::string* error) {
  // When --class is not given, the default name is used for registry activation and in messages.
  const std::string name = className.value_or("Kestrix.VelmoraObj");
  // Stays the CLSID asked of the DLL's factory unless --class names another.
  CLSID clsid = CLSID_VelmoraObj;
  // Without a DLL path the class must be registered, and COM picks the server.
  if (!dllPath) {
    HRESULT hr = ClassNamed(name, &clsid, error);
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ATL::IidOf<IUnknown>(),
                          reinterpret_cast<void**>(m_object.Receive()));
    if (FAILED(hr)) {
      *error = Failure("CoCreateInstance(" + name + ")", hr);
      return hr;
    }
    m_description = name + " (registered)";
    return S_OK;
  }
  // With a DLL, the class name only chooses which CLSID the DLL's factory is asked for.
  if (className) {
    const HRESULT hr = ClassNamed(*className, &clsid, error);
    if (FAILED(hr)) return hr;
  }
  const WideString path = Utf16(*dllPath);
  // GetLastError is read right after the failed load, before any other call can overwrite it.
  m_library.emplace(::LoadLibraryW(path.c_str()));
  if (!m_library->IsValid()) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    *error = Failure("LoadLibrary(" + *dllPath + ")", hr);
    return hr;
  }
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
  // The cast goes through void* because GetProcAddress returns a generic function pointer.
  const auto entry = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(m_library->Get(), "DllGetClassObject")));
  if (!entry) {
    const HRESULT hr = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    *error = Failure("GetProcAddress(" + *dllPath + ", DllGetClassObject)", hr);
    return hr;
  }
  ATL::CComPtr<IClassFactory> factory;
  HRESULT hr = entry(clsid, ATL::IidOf<IClassFactory>(), reinterpret_cast<void**>(factory.Receive()));
  if (FAILED(hr)) {
    *error = Failure("DllGetClassObject(" + (className ? *className : std::string("VelmoraObj")) + ")", hr);
    return hr;
  }
  hr = factory->CreateInstance(nullptr, ATL::IidOf<IUnknown>(), reinterpret_cast<void**>(m_object.Receive()));
  if (FAILED(hr)) {
    *error = Failure("IClassFactory::CreateInstance", hr);
    return hr;
  }
  m_description = *dllPath + " (DllGetClassObject)";
  return S_OK;
}

#else

HRESULT CAddinSource::Open(const std::optional<std::string>& dllPath, const std::optional<std::string>& className,
                           std::string* error) {
  if (dllPath) {
    *error = "--dll: this Linux build has the add-in linked in; a DLL is loaded by the Windows builds only";
    return E_INVALIDARG;
  }
  if (className) {
    *error = "--class: this Linux build has the add-in linked in; another class is loaded by the Windows builds only";
    return E_INVALIDARG;
  }
  // The constants are built before the object is created.
  HRESULT hr = LoadSharedConstants();
  if (FAILED(hr)) {
    *error = Failure("building the add-in's constants", hr);
    return hr;
  }
  // Set only after a successful load, so Close frees only what Open built.
  m_constantsLoaded = true;
  CComObject<CVelmoraObj>* object = nullptr;
  hr = CComObject<CVelmoraObj>::CreateInstance(&object);
  if (FAILED(hr)) {
    *error = Failure("creating the add-in object", hr);
    return hr;
  }
  // CComObject::CreateInstance returns an object with a reference count of zero. Assigning it to
  // m_object takes the first reference.
  m_object = static_cast<IStartupClient3*>(object);
  m_description = "CVelmoraObj (linked in)";
  return S_OK;
}

#endif

void CAddinSource::Close() {
  // The object is released first, while the DLL and the constants it may use are still in place.
  m_object.Release();
  m_library.reset();
#ifndef _WIN32
  // The flag is cleared so a second Close, or a Close after a failed Open, frees nothing twice.
  if (m_constantsLoaded) FreeSharedConstants();
  m_constantsLoaded = false;
#endif
}
