/*
 * A COM add-in object for the host tests that replays a step list in place of an add-in's own
 * work. FinalConstruct reads the file named by VELMORA_FLOOR_LIST and loads it into a
 * CFloorPlayer. Each startup and BC event, and SetRack with a rack, is then handed to that player
 * by event name. SetRack with null ends the play: the player lets go and, if VELMORA_FLOOR_TIMES
 * named a file, the player's step times are written there. The cached singleton factory keeps one
 * object per process, and the interface table and registration come from the shared test add-in
 * helpers.
 */
#include "floor_addin.h"

#include <atlbase.h>
#include <atlcoclass.h>
#include <atlcom.h>
#include <atlcreator.h>
#include <atlfactorysingleton.h>
#include <atlobjectcached.h>

#include <velmora.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/velmora-host/floor_addin/floor_player.h"
#include "tests/velmora-host/test_addin/test_addin_dll.h"

const CLSID CLSID_FloorAddin = {0x24c2e89b, 0x5cd3, 0x40d1, {0x99, 0xf6, 0x97, 0x72, 0x18, 0x80, 0x29, 0x88}};

namespace {

// An environment variable's value; empty when it has none.
std::wstring Environment(const wchar_t* name) {
  // 32768 characters is the largest value an environment variable can hold.
  std::vector<WCHAR> value(32768, 0);
  const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  // When the buffer is too short, the call returns the size needed, which is at least the buffer's
  // size; that case and a missing variable both give an empty string.
  if (length == 0 || length >= value.size()) return std::wstring();
  return std::wstring(value.data(), length);
}

// The list named by VELMORA_FLOOR_LIST, whole; false and *error when it
// cannot be read.
bool ReadList(std::string* text, std::string* error) {
  const std::wstring path = Environment(L"VELMORA_FLOOR_LIST");
  if (path.empty()) {
    *error = "VELMORA_FLOOR_LIST names no list";
    return false;
  }
  // Opened in binary mode so that the player gets the file's bytes unchanged.
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) {
    *error = "cannot open the list VELMORA_FLOOR_LIST names";
    return false;
  }
  char chunk[65536];
  size_t read = 0;
  while ((read = fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, read);
  const bool failed = ferror(file) != 0;
  (void)fclose(file);  // read only: nothing is lost if closing fails
  if (failed) *error = "cannot read the list VELMORA_FLOOR_LIST names";
  return !failed;
}

class CFloorAddin : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                    public ATL::CComCoClass<CFloorAddin, &CLSID_FloorAddin>,
                    public IObjectRackClient,
                    public IStartupClient3,
                    public IBCStartupClnt {
 public:
  // One object per process, as the add-in's.
  using ClassFactoryCreator =
      ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactorySingleton<CFloorAddin>>>;

  static const ATL::CInterfaceEntry<CFloorAddin>* GetInterfaceTable(size_t* count);
  [[nodiscard]] static HRESULT UpdateRegistry(BOOL bRegister);

  // The list is read before the first event: no event's time includes it.
  HRESULT FinalConstruct() {
    std::string text;
    std::string error;
    // A failure here fails the object's creation with ERROR_INVALID_DATA after printing the reason
    // to stderr.
    if (!ReadList(&text, &error) || !m_player.Load(text, &error)) {
      std::fprintf(stderr, "floor_addin: %s\n", error.c_str());
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    m_timesPath = Environment(L"VELMORA_FLOOR_TIMES");
    // Steps are timed only when a file to write the times to was named.
    if (!m_timesPath.empty()) m_player.TimeSteps();
    return S_OK;
  }
  // Letting go here as well covers a release that comes without a SetRack(nullptr).
  void FinalRelease() { m_player.LetGo(); }

  // IObjectRackProvider, IObjectRackClient
  STDMETHOD(GetRack)(IObjectRack** ppObjectRack) override {
    if (!ppObjectRack) return E_POINTER;
    *ppObjectRack = nullptr;
    return S_OK;
  }
  // The rack taken back ends the play: the times, if asked for, are written.
  STDMETHOD(SetRack)(IObjectRack* pObjectRack) override {
    // The rack is played as the "SetRack" step with no data object.
    if (pObjectRack) return m_player.Play("SetRack", pObjectRack, nullptr);
    m_player.LetGo();
    WriteTimes();
    return S_OK;
  }

  // IStartupClient, IStartupClient2, IStartupClient3
  STDMETHOD(StartRecord)(IDataObj* p) override { return Play("StartRecord", p); }
  STDMETHOD(StopRecord)(IDataObj* p) override { return Play("StopRecord", p); }
  STDMETHOD(StartReplay)(IDataObj* p) override { return Play("StartReplay", p); }
  STDMETHOD(StopReplay)(IDataObj* p) override { return Play("StopReplay", p); }
  STDMETHOD(StartIteration)(IDataObj* p) override { return Play("StartIteration", p); }
  STDMETHOD(StopIteration)(IDataObj* p) override { return Play("StopIteration", p); }
  STDMETHOD(CloseTest)(IDataObj* p) override { return Play("CloseTest", p); }
  STDMETHOD(UpdateDataObject)(IDataObj* p, BSTR, BSTR) override { return Play("UpdateDataObject", p); }
  STDMETHOD(StartPartialReplay)(IDataObj* p) override { return Play("StartPartialReplay", p); }
  STDMETHOD(PostLoad)(IDataObj* p) override { return Play("PostLoad", p); }
  STDMETHOD(StartBPTRun)(IDataObj* p) override { return Play("StartBPTRun", p); }
  STDMETHOD(EndBPTRun)(IDataObj* p) override { return Play("EndBPTRun", p); }

  // IBCStartupClnt
  STDMETHOD(StartBCRecord)(IDataObj* p) override { return Play("StartBCRecord", p); }
  STDMETHOD(StopBCRecord)(IDataObj* p) override { return Play("StopBCRecord", p); }
  STDMETHOD(StartBCReplay)(IDataObj* p) override { return Play("StartBCReplay", p); }
  STDMETHOD(StopBCReplay)(IDataObj* p) override { return Play("StopBCReplay", p); }

 private:
  // Events carry a data object but never a rack.
  HRESULT Play(const char* event, IDataObj* data) { return m_player.Play(event, nullptr, data); }

  void WriteTimes() const {
    if (m_timesPath.empty()) return;
    FILE* file = _wfopen(m_timesPath.c_str(), L"wb");
    if (!file) return;  // the times are a diagnosis: without a file there is none
    const std::string times = m_player.StepTimes();
    (void)fwrite(times.data(), 1, times.size(), file);
    (void)fclose(file);  // as above
  }

  CFloorPlayer m_player;
  std::wstring m_timesPath;
};

const ATL::CInterfaceEntry<CFloorAddin>* CFloorAddin::GetInterfaceTable(size_t* count) {
  return velmora_test_addin::AddinInterfaceTable<CFloorAddin>(count);
}

HRESULT CFloorAddin::UpdateRegistry(BOOL bRegister) {
  return velmora_test_addin::UpdateRegistryByPath(IDR_FLOORADDIN, bRegister);
}

}  // namespace

// The map ends with an all-null entry that marks its end.
ATL::ATL_OBJMAP_ENTRY* velmora_test_addin::TestAddinObjectMap() {
  static ATL::ATL_OBJMAP_ENTRY map[] = {
      ATL::ObjectMapEntry<CFloorAddin>(),
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return map;
}
