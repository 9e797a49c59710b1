#include "velmora-host/scenario_host.h"

#include "host/app_rows.h"
#include "host/variants.h"
#include "velmora-host/tree_reset.h"

WideString Utf16(const std::string& text) {
  if (text.empty()) return WideString();
  const int bytes = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
  if (units <= 0) return WideString();
  WideString out(static_cast<size_t>(units), 0);
  if (MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, &out[0], units) != units) return WideString();
  return out;
}

namespace {

ATL::CComVariant TreeValue(const Json& value) {
  if (value.is_boolean()) return HostBool(value.get<bool>());
  if (value.is_string()) return HostBstr(Utf16(value.get<std::string>()).c_str());
  return HostI4(static_cast<LONG>(value.get<long long>()));
}

// The scenario checked the shape already: objects are nodes, the rest values.
void BuildTree(CHostOptionsNode& node, const Json& content) {
  for (const auto& item : content.items()) {
    const WideString name = Utf16(item.key());
    if (item.value().is_object()) {
      BuildTree(*node.AddChild(name.c_str()), item.value());
    } else {
      node.PutValue(name.c_str(), TreeValue(item.value()));
    }
  }
}

// Whether the system resolves the ProgID to clsid now.
bool ResolvesTo(LPCOLESTR progId, REFCLSID clsid) {
  CLSID found = {};
  return SUCCEEDED(CLSIDFromProgID(progId, &found)) && IsEqualGUID(found, clsid);
}

LSTATUS WriteDefaultValue(HKEY hive, const WideString& key, const WideString& text) {
  HKEY opened = nullptr;
  const LSTATUS created =
      RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr);
  if (created != ERROR_SUCCESS) return created;
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  const LSTATUS written = RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  (void)RegCloseKey(opened);  // a key opened for one write; closing it cannot undo the write
  return written;
}

}  // namespace

HRESULT CLauncherProgId::Map(LPCOLESTR progId, REFCLSID clsid) {
  CLSID found = {};
  if (SUCCEEDED(CLSIDFromProgID(progId, &found))) {
    // Another class behind the ProgID is a real installation: it is not
    // overwritten, and not removed at the end.
    return IsEqualGUID(found, clsid) ? S_OK : CO_E_CLASSSTRING;
  }
  OLECHAR text[40] = {};
  if (StringFromGUID2(clsid, text, 40) == 0) return E_UNEXPECTED;
  const struct {
    HKEY hive;
    WideString prefix;
  } places[] = {{HKEY_CURRENT_USER, OLESTR("Software\\Classes\\")}, {HKEY_CLASSES_ROOT, OLESTR("")}};
  LSTATUS last = ERROR_SUCCESS;
  for (const auto& place : places) {
    const WideString key = place.prefix + progId;
    last = WriteDefaultValue(place.hive, key + OLESTR("\\CLSID"), text);
    if (last != ERROR_SUCCESS) continue;
    m_hive = place.hive;
    m_key = key;
    if (ResolvesTo(progId, clsid)) return S_OK;
    Remove();
  }
  return last == ERROR_SUCCESS ? REGDB_E_CLASSNOTREG : HRESULT_FROM_WIN32(last);
}

void CLauncherProgId::Remove() {
  if (!m_hive) return;
  (void)RegDeleteTreeW(m_hive, m_key.c_str());  // gone already is as good
  m_hive = nullptr;
  m_key.clear();
}

CScenarioHost::CScenarioHost(const Scenario& scenario, const std::string& hostDir)
    : m_scenario(scenario), m_hostDir(hostDir), m_runMode(m_log), m_launcherClass(m_log) {
  m_root = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"), m_log);
  BuildTree(*m_root, scenario.tree);
  m_rack = CHostObjectRack::Create(m_log);
  m_rack->PutObject(OLESTR("TestOptions"), m_root);
  m_manager = CHostAddInManager::Create(m_log);
  // The manager keeps the descriptors it lists; the one handed back is not needed here.
  for (const std::string& name : scenario.addins) (void)m_manager->AddAddIn(Utf16(name).c_str());
  m_rack->PutObject(OLESTR("AddIn Manager"), static_cast<IAddInManager*>(m_manager));
  m_settings = CHostTestSettings::Create(m_log);
  m_launchers = CHostLaunchers::Create(m_log);
  m_settings->PutItem(OLESTR("Launchers"), static_cast<ILaunchers*>(m_launchers));
  m_rack->PutObject(OLESTR("RackTestSettingsAutoObj"), static_cast<ITestSettingsAuto*>(m_settings));
  m_locator = CHostFileLocator::Create(m_log);
  for (const auto& mapping : scenario.locator) {
    m_locator->MapPath(Utf16(Expand(mapping.first)).c_str(), Utf16(Expand(mapping.second)).c_str());
  }
  m_rack->PutObject(OLESTR("RACK_FILE_LOCATOR"), static_cast<IFileLocator*>(m_locator));
  m_data = CHostDataObj::Create(m_log);
  m_runMode.Answer().mode = scenario.runMode;
}

CScenarioHost::~CScenarioHost() {
  m_launcherProgId.Remove();
  m_launcherClass.Revoke();
  m_runMode.Revoke();
}

bool CScenarioHost::Start(std::string* error) {
  HRESULT hr = m_runMode.Register();
  if (FAILED(hr)) {
    *error = "cannot register the run-mode provider's class: " + HostHresultText(hr);
    return false;
  }
  hr = Apply(*m_data, m_scenario.settings);
  if (FAILED(hr)) {
    *error = "cannot fill the data object: " + HostHresultText(hr);
    return false;
  }
  if (!m_scenario.launcher) return true;
  hr = m_launcherClass.Register();
  if (SUCCEEDED(hr)) hr = m_launcherProgId.Map(OLESTR("Kestrix.Tarvik.TarvikObj"), CHostLauncherClass::kLauncherClsid);
  if (hr == CO_E_CLASSSTRING) {
    *error = "this machine maps Kestrix.Tarvik.TarvikObj to another class; the stand-in would replace it "
             "(set \"host\": {\"launcher\": false} to play without it)";
    return false;
  }
  if (FAILED(hr)) {
    *error = "cannot offer the launcher component: " + HostHresultText(hr);
    return false;
  }
  return true;
}

std::vector<std::string> CScenarioHost::LauncherNames() const {
  std::vector<std::string> names;
  for (const CHostLaunchers::Registered& launcher : m_launchers->Launchers()) names.push_back(launcher.name);
  return names;
}

std::string CScenarioHost::Expand(const std::string& text) const { return ExpandHostDir(text, m_hostDir); }

HRESULT CScenarioHost::Apply(CHostDataObj& data, const ScenarioSettings& settings) {
  for (const auto& option : settings.options) {
    const WideString key = Utf16(option.first);
    if (option.second) {
      data.SetItem(key.c_str(), HostI4(*option.second));
    } else {
      (void)data.RemoveItem(key.c_str());  // absent already is what was asked
    }
  }
  if (!settings.applications) return S_OK;
  // The rows point into these strings until HostSetAppRows has copied them.
  std::vector<WideString> texts;
  texts.reserve(settings.applications->size() * 4);
  std::vector<HostAppRow> rows;
  for (const ScenarioAppRow& app : *settings.applications) {
    const OLECHAR* fields[4];
    const std::string* sources[4] = {&app.application, &app.file, &app.folder, &app.arguments};
    for (int i = 0; i < 4; ++i) {
      texts.push_back(Utf16(Expand(*sources[i])));
      fields[i] = texts.back().c_str();
    }
    rows.push_back({fields[0], fields[1], fields[2], fields[3], app.launch ? 1 : 0, app.children ? 1 : 0});
  }
  return HostSetAppRows(data, rows);
}

HRESULT CScenarioHost::DataFor(const ScenarioEvent& event, ATL::CComPtr<IDataObj>& data) {
  if (!event.components) {
    const HRESULT hr = Apply(*m_data, event.settings);
    if (FAILED(hr)) return hr;
    data = m_data;
    return S_OK;
  }
  ATL::CComPtr<CHostDataObj> own = CHostDataObj::Create(m_log);
  ScenarioSettings files = event.settings;
  files.applications.emplace();
  for (const ScenarioComponentFile& component : *event.components) {
    ScenarioAppRow row;
    row.file = component.file;
    row.children = component.children;
    files.applications->push_back(row);
  }
  const HRESULT hr = Apply(*own, files);
  if (FAILED(hr)) return hr;
  data = own;
  return S_OK;
}

HRESULT CScenarioHost::ResetForRound() {
  ResetTree(*m_root, m_scenario.tree);
  m_data = CHostDataObj::Create(m_log);
  return Apply(*m_data, m_scenario.settings);
}
