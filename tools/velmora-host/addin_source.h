// Where the add-in object comes from.
//   Windows builds: the registered class, as the host finds it
//     (CLSIDFromProgID("Kestrix.VelmoraObj"), CoCreateInstance in-process),
//     or with a DLL path an unregistered DLL, through its exported
//     DllGetClassObject and the class factory it hands out. Another class
//     may be named (a ProgID or a "{CLSID}"): a test add-in, registered or
//     loaded the same way; with a DLL path it is asked for that CLSID.
//   Linux build: the add-in's code is linked into the program and the
//     object is created directly, after building the process-wide
//     constants that the DLL builds when it loads.
// The object is released before the DLL is unloaded; the host's objects
// must outlive this (the add-in releases them while it is torn down).
#ifndef VELMORA_TOOLS_HOST_ADDIN_SOURCE_H
#define VELMORA_TOOLS_HOST_ADDIN_SOURCE_H

#include <windows.h>

#include <atlbase.h>
#include <scoped_library.h>

#include <optional>
#include <string>

class CAddinSource {
 public:
  CAddinSource() = default;
  ~CAddinSource() { Close(); }
  CAddinSource(const CAddinSource&) = delete;
  CAddinSource& operator=(const CAddinSource&) = delete;

  // On failure: the HRESULT and *error saying which step failed.
  [[nodiscard]] HRESULT Open(const std::optional<std::string>& dllPath, const std::optional<std::string>& className,
                             std::string* error);
  IUnknown* Object() const { return m_object; }
  // The DLL loaded with a path; null otherwise.
  HMODULE Module() const { return m_library && m_library->IsValid() ? m_library->Get() : nullptr; }
  // "Kestrix.VelmoraObj (registered)", "velmora.dll (DllGetClassObject)", ...
  const std::string& Description() const { return m_description; }
  // Releases the object, then unloads what was loaded.
  void Close();

 private:
  ATL::CComPtr<IUnknown> m_object;
  std::optional<CScopedLibrary> m_library;
  bool m_constantsLoaded = false;
  std::string m_description;
};

#endif  // VELMORA_TOOLS_HOST_ADDIN_SOURCE_H
