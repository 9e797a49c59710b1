#include "host/scenario_host.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstring>

#include "host/app_rows.h"
#include "host/tree_reset.h"
#include "host/variants.h"

using namespace velmora_scenario;

namespace velmora_scenario {

const OLECHAR* const kNodeObjectPaths[kDefaultNode + 1] = {
    OLESTR(""),         OLESTR("Hooks"), OLESTR("Hooks/all"), OLESTR("HooksMgr"), OLESTR("HooksMgr/DllInjector"),
    OLESTR("HooksMgr/DllInjector/ALWAYS"), OLESTR("HooksMgr/DllInjector/ALWAYS/DEFAULT"),
};

}  // namespace velmora_scenario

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

const OLECHAR* const kRackObjectNames[kRackNames] = {OLESTR("TestOptions"), OLESTR("AddIn Manager"),
                                                     OLESTR("RackTestSettingsAutoObj"), OLESTR("RACK_FILE_LOCATOR")};

// Long strings stop here: far beyond any path, well within a BSTR.
const size_t kMaxTextUnits = 70000;

WideString TextOf(const Value& value) {
  WideString text;
  for (uint32_t i = 0; i < value.repeat && text.size() < kMaxTextUnits; ++i) text += value.text;
  if (text.size() > kMaxTextUnits) text.resize(kMaxTextUnits);
  return text;
}

ATL::CComVariant Owned(VARTYPE type) {
  ATL::CComVariant v;
  v.vt = type;
  return v;
}

ATL::CComVariant BuildValueOf(const Value& value, IDispatch* other, IUnknown* otherData);

ATL::CComVariant BuildArray(const Value& value, IDispatch* other, IUnknown* otherData) {
  if (value.elements == static_cast<uint32_t>(ArrayElements::NoArray)) {
    ATL::CComVariant none;
    none.vt = VT_ARRAY | VT_VARIANT;
    none.parray = nullptr;
    return none;
  }
  static const VARTYPE kElementTypes[] = {VT_VARIANT, VT_BSTR, VT_I4};
  const VARTYPE element = kElementTypes[value.elements % 3];
  std::vector<SAFEARRAYBOUND> bounds;
  ULONG total = 1;
  for (const Bound& b : value.bounds) {
    SAFEARRAYBOUND bound;
    bound.lLbound = static_cast<LONG>(b.lower);
    bound.cElements = b.count;
    bounds.push_back(bound);
    total *= b.count;
  }
  SAFEARRAY* array = ::SafeArrayCreate(element, static_cast<UINT>(bounds.size()), bounds.data());
  if (!array) return Owned(VT_EMPTY);
  ATL::CComVariant result;
  result.vt = static_cast<VARTYPE>(VT_ARRAY | element);
  result.parray = array;
  // Cells in memory order: the leftmost index turns fastest.
  for (ULONG n = 0; n < total && n < value.cells.size(); ++n) {
    std::vector<LONG> indices(bounds.size());
    ULONG rest = n;
    for (size_t d = 0; d < bounds.size(); ++d) {
      indices[d] = bounds[d].lLbound + static_cast<LONG>(rest % bounds[d].cElements);
      rest /= bounds[d].cElements;
    }
    const Value& cell = value.cells[n];
    HRESULT hr = S_OK;
    if (element == VT_VARIANT) {
      ATL::CComVariant built = BuildValueOf(cell, other, otherData);
      hr = ::SafeArrayPutElement(array, indices.data(), built.AsInput());
    } else if (element == VT_BSTR) {
      if (cell.kind != static_cast<uint32_t>(ValueKind::Bstr)) continue;  // a null cell
      const WideString text = TextOf(cell);
      ATL::CComBSTR bstr(static_cast<int>(text.size()), text.data());
      hr = ::SafeArrayPutElement(array, indices.data(), static_cast<BSTR>(bstr));
    } else {
      LONG number = static_cast<LONG>(cell.number);
      hr = ::SafeArrayPutElement(array, indices.data(), &number);
    }
    if (FAILED(hr)) break;  // a cell the layer refuses stays empty, as the host's would
  }
  return result;
}

ATL::CComVariant BuildValueOf(const Value& value, IDispatch* other, IUnknown* otherData) {
  switch (static_cast<ValueKind>(value.kind)) {
    case ValueKind::Null:
      return HostNull();
    case ValueKind::I2: {
      ATL::CComVariant v = Owned(VT_I2);
      v.iVal = static_cast<SHORT>(value.number);
      return v;
    }
    case ValueKind::I4:
      return HostI4(static_cast<LONG>(value.number));
    case ValueKind::R8:
    case ValueKind::Date: {
      ATL::CComVariant v = Owned(value.kind == static_cast<uint32_t>(ValueKind::R8) ? VT_R8 : VT_DATE);
      std::memcpy(&v.dblVal, &value.number, sizeof v.dblVal);
      return v;
    }
    case ValueKind::Bool: {
      ATL::CComVariant v = Owned(VT_BOOL);
      // Not only VARIANT_TRUE and VARIANT_FALSE: hosts pass 1 as well.
      v.boolVal = static_cast<VARIANT_BOOL>(value.number);
      return v;
    }
    case ValueKind::Bstr: {
      const WideString text = TextOf(value);
      ATL::CComVariant v = Owned(VT_BSTR);
      v.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      return v;
    }
    case ValueKind::NullBstr:
      return HostBstr(nullptr);
    case ValueKind::Error: {
      ATL::CComVariant v = Owned(VT_ERROR);
      v.scode = static_cast<SCODE>(value.number);
      return v;
    }
    case ValueKind::UI1: {
      ATL::CComVariant v = Owned(VT_UI1);
      v.bVal = static_cast<BYTE>(value.number);
      return v;
    }
    case ValueKind::I8: {
      ATL::CComVariant v = Owned(VT_I8);
      v.llVal = value.number;
      return v;
    }
    case ValueKind::Object:
      switch (value.number) {
        case 0:
          return HostDispatch(nullptr);
        case 1:
          return HostUnknown(nullptr);
        case 2:
          return HostDispatch(other);
        default:
          return HostUnknown(otherData);
      }
    case ValueKind::Array:
      return BuildArray(value, other, otherData);
    default:
      return ATL::CComVariant();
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
    : m_registerRunMode(scenario.runModeRegistered),
      m_registerLauncher(scenario.launcherClassRegistered),
      m_mapLauncherProgId(scenario.launcherProgId),
      m_hostDir(Utf16(hostDir)),
      m_runMode(m_log),
      m_launcherClass(m_log) {
  m_otherNode = CHostOptionsNode::CreateRoot(OLESTR("Other"));
  m_otherData = CHostDataObj::Create();
  BuildTree(scenario);

  m_manager = CHostAddInManager::Create(m_log);
  for (const AddIn& addIn : scenario.addIns) {
    if (addIn.form == 1) {
      m_manager->AddNullElement();
      continue;
    }
    ATL::CComPtr<CHostAddInDescriptor> descriptor = m_manager->AddAddIn(addIn.name.c_str());
    if (addIn.form == 2) descriptor->AnswerNullName();
    if (addIn.form == 3) descriptor->HideAddinObjectInterface();
    if (addIn.form == 4) descriptor->FailOperation(HostOperation::GetAddInName, E_FAIL);
    if (!m_firstAddIn) m_firstAddIn = descriptor;
  }
  m_manager->AnswerGetAddIns(static_cast<HostAddInArray>(scenario.addInArray % 6));
  if (scenario.failWithArray != S_OK) m_manager->FailWithArray(scenario.failWithArray);

  m_settings = CHostTestSettings::Create(m_log);
  m_launchers = CHostLaunchers::Create(m_log);
  if (scenario.launchers != 1) m_settings->PutItem(OLESTR("Launchers"), static_cast<ILaunchers*>(m_launchers));
  if (scenario.launchers == 2) m_settings->AnswerNullItem(OLESTR("Launchers"));
  if (scenario.launchers == 3) m_launchers->HideLaunchersInterface();

  m_locator = CHostFileLocator::Create(m_log);
  for (const Mapping& mapping : scenario.locator) {
    m_locator->MapPath(Expand(mapping.path).c_str(), Expand(mapping.located).c_str());
  }

  m_rack = CHostObjectRack::Create(m_log);
  m_otherRack = CHostObjectRack::Create(m_log);
  IUnknown* const rightObjects[kRackNames] = {static_cast<IOptionsNode*>(m_root),
                                              static_cast<IAddInManager*>(m_manager),
                                              static_cast<ITestSettingsAuto*>(m_settings),
                                              static_cast<IFileLocator*>(m_locator)};
  for (uint32_t i = 0; i < kRackNames; ++i) {
    switch (static_cast<RackAnswer>(scenario.rack[i])) {
      case RackAnswer::Absent:
        break;
      case RackAnswer::WrongObject:
        m_rack->PutObject(kRackObjectNames[i], static_cast<IDataObj*>(m_otherData));
        break;
      case RackAnswer::NullObject:
        m_rack->PutObject(kRackObjectNames[i], rightObjects[i]);
        m_rack->AnswerNullObject(kRackObjectNames[i]);
        break;
      default:
        m_rack->PutObject(kRackObjectNames[i], rightObjects[i]);
        break;
    }
  }

  BuildData(scenario);
  m_emptyData = CHostDataObj::Create(m_log);
  m_emptyData->AnswerItemsBy(static_cast<HostVariantWrite>(scenario.valueWrite % 3));

  m_runMode.Answer().mode = scenario.runMode;
  m_runMode.Answer().answersProvider = scenario.runModeAnswersProvider;
  m_runMode.Answer().getRunModeResult = scenario.runModeResult;
  m_launcherClass.AnswerRackClient(scenario.launcherTakesRack);

  for (const Failure& failure : scenario.failures) ApplyFailure(failure);
}

CScenarioHost::~CScenarioHost() { Stop(); }

bool CScenarioHost::Start(std::string* error) {
  HRESULT hr = S_OK;
  if (m_registerRunMode) {
    hr = m_runMode.Register();
    if (FAILED(hr)) {
      *error = "cannot register the run-mode provider's class: " + HostHresultText(hr);
      return false;
    }
  }
  if (m_registerLauncher) {
    hr = m_launcherClass.Register();
    if (SUCCEEDED(hr) && m_mapLauncherProgId) {
      hr = m_launcherProgId.Map(OLESTR("Kestrix.Tarvik.TarvikObj"), CHostLauncherClass::kLauncherClsid);
    }
    if (hr == CO_E_CLASSSTRING) {
      *error = "this machine maps Kestrix.Tarvik.TarvikObj to another class; the stand-in would replace it "
               "(set \"host\": {\"launcher\": false} to play without it)";
      return false;
    }
    if (FAILED(hr)) {
      *error = "cannot offer the launcher component: " + HostHresultText(hr);
      return false;
    }
  }
  // Last: a host whose lists could not all be built still stands, and a
  // player that plays such hosts on purpose goes on.
  if (FAILED(m_filled)) {
    *error = "cannot fill the data object: " + HostHresultText(m_filled);
    return false;
  }
  return true;
}

void CScenarioHost::Stop() {
  m_launcherProgId.Remove();
  m_launcherClass.Revoke();
  m_runMode.Revoke();
}

ATL::CComPtr<CHostOptionsNode> CScenarioHost::Node(LPCOLESTR path) const {
  if (!m_root) return nullptr;
  if (!path || !*path) return m_root;
  return m_root->Find(path);
}

std::vector<std::string> CScenarioHost::LauncherNames() const {
  std::vector<std::string> names;
  for (const CHostLaunchers::Registered& launcher : m_launchers->Launchers()) names.push_back(launcher.name);
  return names;
}

void CScenarioHost::BuildData(const Scenario& scenario) {
  m_data = CHostDataObj::Create(m_log);
  m_filled = S_OK;
  if (!scenario.rows.empty()) m_filled = BuildLists(*m_data, scenario.rows, static_cast<ListShape>(scenario.listShape));
  for (const Item& item : scenario.items) ApplyItem(item);
  m_data->AnswerAbsentItems(scenario.absentItems);
  m_data->AnswerItemsBy(static_cast<HostVariantWrite>(scenario.valueWrite % 3));
}

HRESULT CScenarioHost::ResetForRound(const Scenario& scenario) {
  // The tree as the scenario builds it, then the live tree made to match it
  // node by node.
  const ATL::CComPtr<CHostOptionsNode> live = m_root;
  BuildTree(scenario);
  const ATL::CComPtr<CHostOptionsNode> model = m_root;
  m_root = live;
  ResetTree(*m_root, *model);
  // The data object is the host's to replace: the add-in holds none between events.
  BuildData(scenario);
  return m_filled;
}

void CScenarioHost::BuildTree(const Scenario& scenario) {
  m_root = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"), m_log);
  m_root->AnswerValuesBy(static_cast<HostVariantWrite>(scenario.valueWrite % 3));  // the nodes made below take it over
  if (!scenario.bareTree) {
    // The switches the host keeps, as it ships them: hooks on for the chosen
    // processes only.
    m_root->PutValue(OLESTR("SupportAutomation"), HostI4(1));
    ATL::CComPtr<CHostOptionsNode> hooks = m_root->AddChild(OLESTR("Hooks"));
    ATL::CComPtr<CHostOptionsNode> all = hooks->AddChild(OLESTR("all"));
    all->PutValue(OLESTR("bbHook"), HostI4(1));
    all->PutValue(OLESTR("GetMessageHook"), HostI4(0));
    all->PutValue(OLESTR("WndProcHook"), HostI4(0));
    ATL::CComPtr<CHostOptionsNode> always = m_root->AddChildPath(OLESTR("HooksMgr/DllInjector/ALWAYS"));
    always->AddChild(OLESTR("DEFAULT"))->PutValue(OLESTR("Enabled"), HostI4(0));
  }
  for (const TreeOp& op : scenario.tree) ApplyTreeOp(op);
}

void CScenarioHost::ApplyTreeOp(const TreeOp& op) {
  ATL::CComPtr<CHostOptionsNode> node = Node(op.node.c_str());
  if (!node) return;
  const OLECHAR* name = op.name.c_str();
  switch (static_cast<TreeOpKind>(op.kind)) {
    case TreeOpKind::AddChild:
      (void)node->AddChild(name);  // the child is found again by its path when needed
      break;
    case TreeOpKind::PutValue:
      node->PutValue(name, BuildValue(op.value));
      break;
    case TreeOpKind::RemoveChild:
      (void)node->RemoveChild(name);  // a missing child is no change
      break;
    case TreeOpKind::EraseValue:
      (void)node->EraseValue(name);  // likewise
      break;
    case TreeOpKind::AnswerGetNode:
      node->AnswerGetNode(name, static_cast<HostNodeAnswer>(op.answer % 5));
      break;
    case TreeOpKind::HideInterface:
      node->HideOptionsNodeInterface();
      break;
    case TreeOpKind::CreateOnWrite:
      node->CreateMissingChildrenOnWrite();
      break;
    default:
      break;
  }
}

HRESULT CScenarioHost::BuildLists(CHostDataObj& data, const std::vector<AppRow>& rows, ListShape shape) const {
  std::vector<ATL::CComVariant> columns[6];
  for (const AppRow& row : rows) {
    columns[0].push_back(HostBstr(Expand(row.file).c_str()));
    columns[1].push_back(HostBstr(Expand(row.dir).c_str()));
    columns[2].push_back(HostBstr(Expand(row.args).c_str()));
    columns[3].push_back(HostBstr(Expand(row.app).c_str()));
    columns[4].push_back(BuildValue(row.launch));
    columns[5].push_back(BuildValue(row.children));
  }
  if (shape == ListShape::ShortFiles && !columns[0].empty()) columns[0].pop_back();
  HRESULT first = S_OK;
  for (size_t i = 0; i < 6; ++i) {
    // A list the host object refuses to build is left out, as a host might.
    const HRESULT hr = shape == ListShape::OneDimensional
                           ? data.SetOneDimensionalList(kHostListNames[i], columns[i])
                           : data.SetList(kHostListNames[i], columns[i], shape == ListShape::WideTable ? 3 : 2);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

void CScenarioHost::ApplyItem(const Item& item) { m_data->SetItem(item.name.c_str(), BuildValue(item.value)); }

void CScenarioHost::RenewLaunchers() {
  m_launchers = CHostLaunchers::Create(m_log);
  m_settings->PutItem(OLESTR("Launchers"), static_cast<ILaunchers*>(m_launchers));
}

std::vector<ULONG> CScenarioHost::RefCounts() const {
  std::vector<ULONG> counts = {m_rack->RefCount(), m_data->RefCount(), m_manager->RefCount(), m_settings->RefCount(),
                               m_locator->RefCount()};
  for (const OLECHAR* path : kNodeObjectPaths) {
    ATL::CComPtr<CHostOptionsNode> node = Node(path);
    // The pointer asked for here is one more reference; it is not counted.
    counts.push_back(node ? node->RefCount() - 1 : 0);
  }
  return counts;
}

CHostCallRecorder* CScenarioHost::FailingObject(uint32_t index) const {
  if (index <= kDefaultNode) {
    // The tree keeps the node alive.
    CHostOptionsNode* node = Node(kNodeObjectPaths[index]);
    return node;
  }
  switch (index) {
    case kRack:
      return m_rack;
    case kDataObj:
      return m_data;
    case kManager:
      return m_manager;
    case kFirstAddIn:
      return m_firstAddIn;
    case kSettings:
      return m_settings;
    case kLaunchers:
      return m_launchers;
    default:
      return m_locator;
  }
}

void CScenarioHost::ApplyFailure(const Failure& failure) {
  CHostCallRecorder* object = FailingObject(failure.object);
  if (!object) return;
  object->FailOperation(failure.operation, failure.result, failure.once ? HostFailTimes::Once : HostFailTimes::Always,
                        failure.key ? failure.key->c_str() : nullptr);
}

HRESULT CScenarioHost::Apply(const Step& step) {
  switch (step.kind) {
    case StepKind::ChangeItem:
      ApplyItem(step.item);
      return S_OK;
    case StepKind::RemoveItem:
      (void)m_data->RemoveItem(step.item.name.c_str());  // an absent item is no change
      return S_OK;
    case StepKind::AddFailure:
      ApplyFailure(step.failure);
      return S_OK;
    case StepKind::ClearFailures:
      for (uint32_t i = 0; i < kHostObjectCount; ++i) {
        if (CHostCallRecorder* object = FailingObject(i)) object->ClearFailures();
      }
      return S_OK;
    case StepKind::SetRows:
      return BuildLists(*m_data, step.rows, ListShape::HostTable);
    default:
      return E_INVALIDARG;
  }
}

HRESULT CScenarioHost::DataFor(const Step& step, ATL::CComPtr<IDataObj>& data) {
  data.Release();
  switch (step.data) {
    case kNoData:
      return S_OK;
    case kEmptyData:
      data = m_emptyData;
      return S_OK;
    case kComponentData: {
      ATL::CComPtr<CHostDataObj> own = CHostDataObj::Create(m_log);
      for (const Item& item : step.items) own->SetItem(item.name.c_str(), BuildValue(item.value));
      const HRESULT hr = BuildLists(*own, step.rows, ListShape::HostTable);
      if (FAILED(hr)) return hr;
      data = own;
      return S_OK;
    }
    default:
      data = m_data;
      return S_OK;
  }
}

ATL::CComVariant CScenarioHost::BuildValue(const Value& value) const {
  return BuildValueOf(value, m_otherNode, m_otherData);
}

WideString CScenarioHost::Expand(const WideString& text) const {
  if (m_hostDir.empty()) return text;
  static const WideString kToken = OLESTR("${HOST_DIR}");
  WideString out = text;
  for (size_t at = out.find(kToken); at != WideString::npos; at = out.find(kToken, at + m_hostDir.size())) {
    out.replace(at, kToken.size(), m_hostDir);
  }
  return out;
}
