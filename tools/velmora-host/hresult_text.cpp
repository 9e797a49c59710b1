/*
 * Maps an HRESULT to a fixed name and, for failures to load or create the add-in, a short
 * explanation, both by linear search in one table. HresultWithName appends the name to the host's
 * hex text when the table has one.
 */
#include "velmora-host/hresult_text.h"

#include "host/host_text.h"

namespace {

// Not every build's headers name it (the Linux platform layer has no use for it).
constexpr HRESULT kErrorInDll = static_cast<HRESULT>(0x800401F9L);  // CO_E_ERRORINDLL

// One table row: the code, its symbolic name, and what it means when loading or creating the
// add-in fails, empty when the name says enough.
struct Known {
  HRESULT hr;
  const char* name;
  const char* loadMeaning;
};

// Codes missing from the table get an empty name and an empty meaning; Find returns the first row
// whose code matches.
const Known kKnown[] = {
    {S_OK, "S_OK", ""},
    {S_FALSE, "S_FALSE", ""},
    {E_NOTIMPL, "E_NOTIMPL", ""},
    {E_NOINTERFACE, "E_NOINTERFACE", "the object lacks an interface the host needs"},
    {E_POINTER, "E_POINTER", ""},
    {E_FAIL, "E_FAIL", ""},
    {E_UNEXPECTED, "E_UNEXPECTED", ""},
    {E_ACCESSDENIED, "E_ACCESSDENIED", ""},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", ""},
    {E_INVALIDARG, "E_INVALIDARG", ""},
    {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND", ""},
    {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH", ""},
    {DISP_E_EXCEPTION, "DISP_E_EXCEPTION", ""},
    {CO_E_CLASSSTRING, "CO_E_CLASSSTRING",
     "the ProgID is not registered: register the DLL (regsvr32) or pass --dll PATH"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG",
     "the class is not registered: register the DLL (regsvr32) or pass --dll PATH"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE", "the DLL does not serve this class"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION", ""},
    {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED", "COM is not initialised on this thread"},
    {RPC_E_CALL_REJECTED, "RPC_E_CALL_REJECTED", "delivered while another run event's work was in progress: refused"},
    {kErrorInDll, "CO_E_ERRORINDLL", "the registered DLL is not a usable COM server (bad image or missing export)"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)", "the DLL file was not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)",
     "the DLL's folder was not found"},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)",
     "the DLL, or a DLL it needs, was not found"},
    {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), "HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)",
     "not a DLL this host can load: built for the other bitness (a 32-bit host loads only the win32 build, "
     "a 64-bit host only the win64 build), or no DLL at all"},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)",
     "the DLL lacks an export a COM server has (DllGetClassObject)"},
};

// Scans the table in order and returns null for a code it does not list, which the callers below
// turn into an empty string.
const Known* Find(HRESULT hr) {
  for (const Known& known : kKnown) {
    if (known.hr == hr) return &known;
  }
  return nullptr;
}

}  // namespace

std::string HresultName(HRESULT hr) {
  const Known* known = Find(hr);
  // The row's C string becomes a std::string; an unlisted code gives "".
  return known ? known->name : "";
}

std::string HresultWithName(HRESULT hr) {
  const std::string name = HresultName(hr);
  // An unlisted code gives only the hex text, with no trailing space.
  return name.empty() ? HostHresultText(hr) : HostHresultText(hr) + " " + name;
}

std::string LoadFailureMeaning(HRESULT hr) {
  // A listed code with an empty loadMeaning and an unlisted code both give "".
  const Known* known = Find(hr);
  return known ? known->loadMeaning : "";
}
