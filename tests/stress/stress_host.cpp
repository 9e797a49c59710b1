#include "tests/stress/stress_host.h"

#include <objbase.h>
#include <oleauto.h>

#include <atlregkey.h>

#include <cstring>

#include "host/host_text.h"
#include "host/object_counter.h"
#include "host/variants.h"
#include "launch/app_details.h"
#include "settings/shared_constants.h"
#include "tests/support/handle_count.h"

#ifndef _WIN32
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_stress {

namespace {

const OLECHAR* const kItemNames[] = {
    OLESTR("RUN_OPT"),   OLESTR("OV_DSC_OPT"), OLESTR("EXPL_DSC_OPT"), OLESTR("SPECAPP_DSC_OPT"),
    OLESTR("FILES_LIST"), OLESTR("APPS_LIST"), OLESTR("DIRS_LIST"),    OLESTR("ARGS_LIST"),
    OLESTR("LNCH_LIST"), OLESTR("DESC_LIST"),
};
// The six lists, in the order HostSetAppRows stores them.
const OLECHAR* const kListNames[] = {OLESTR("FILES_LIST"), OLESTR("DIRS_LIST"), OLESTR("ARGS_LIST"),
                                     OLESTR("APPS_LIST"),  OLESTR("LNCH_LIST"), OLESTR("DESC_LIST")};

// Nodes below the root ("": the root itself).
const OLECHAR* const kNodePaths[] = {
    OLESTR(""),         OLESTR("Hooks"), OLESTR("Hooks/all"), OLESTR("HooksMgr"), OLESTR("HooksMgr/DllInjector"),
    OLESTR("HooksMgr/DllInjector/ALWAYS"), OLESTR("HooksMgr/DllInjector/ALWAYS/DEFAULT"),
};

// Child and value names; the last is this program's own process name,
// filled in by Initialize.
WideString g_ownProcess = OLESTR("velmora_event_fuzzer.exe");
const OLECHAR* const kTreeNames[] = {
    OLESTR("Hooks"),         OLESTR("HooksMgr"),          OLESTR("DllInjector"),
    OLESTR("ALWAYS"),        OLESTR("all"),               OLESTR("DEFAULT"),
    OLESTR("bbHook"),        OLESTR("GetMessageHook"),    OLESTR("WndProcHook"),
    OLESTR("ChildProc_bbHook"), OLESTR("ChildProc_GetMessageHook"), OLESTR("ChildProc_WndProcHook"),
    OLESTR("Enabled"),       OLESTR("UseDefault"),        OLESTR("ChildProcesses"),
    OLESTR("SupportAutomation"), OLESTR("iexplore.exe"),  OLESTR("explorer.exe"),
    OLESTR("tool.exe"),      nullptr,
};
const uint32_t kTreeNameCount = sizeof kTreeNames / sizeof kTreeNames[0];

const OLECHAR* const kAddInNames[] = {OLESTR("Web"), OLESTR("Siebel"), OLESTR("ActiveX"), OLESTR("Visual Basic")};

const OLECHAR* const kRackNames[] = {OLESTR("TestOptions"), OLESTR("AddIn Manager"), OLESTR("RackTestSettingsAutoObj"),
                                     OLESTR("RACK_FILE_LOCATOR")};

const HRESULT kResults[] = {
    S_OK,          S_FALSE,     E_FAIL,         E_INVALIDARG,          E_OUTOFMEMORY,
    E_POINTER,     E_NOINTERFACE, E_NOTIMPL,    E_ACCESSDENIED,        DISP_E_MEMBERNOTFOUND,
    DISP_E_TYPEMISMATCH, REGDB_E_CLASSNOTREG, E_UNEXPECTED, static_cast<HRESULT>(0x80000000), 2,
};

// The objects failures are planned on.
enum FailingObject : uint32_t {
  kRootNode,
  kHooksNode,
  kAllNode,
  kHooksMgrNode,
  kInjectorNode,
  kAlwaysNode,
  kDefaultNode,
  kRack,
  kDataObj,
  kManager,
  kFirstAddIn,
  kSettings,
  kLaunchers,
  kLocator,
  kFailingObjectCount
};

// The names a failure may be limited to: item names, tree names, rack names.
const uint32_t kFailureKeyCount = sizeof kItemNames / sizeof kItemNames[0] + kTreeNameCount +
                                  sizeof kRackNames / sizeof kRackNames[0] + 1;

const OLECHAR* FailureKey(uint32_t index) {
  // 0: any call.
  if (index == 0) return nullptr;
  --index;
  const uint32_t items = sizeof kItemNames / sizeof kItemNames[0];
  if (index < items) return kItemNames[index];
  index -= items;
  if (index < kTreeNameCount) return kTreeNames[index] ? kTreeNames[index] : g_ownProcess.c_str();
  index -= kTreeNameCount;
  if (index < sizeof kRackNames / sizeof kRackNames[0]) return kRackNames[index];
  return OLESTR("Launchers");
}

// Process creation always fails; only how.
const DWORD kProcessErrors[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                                ERROR_BAD_EXE_FORMAT, ERROR_NOT_ENOUGH_MEMORY, ERROR_DIRECTORY};

const uint32_t kOperationCount = static_cast<uint32_t>(HostOperation::SetRack) + 1;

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
      ATL::CComVariant built = BuildValue(cell, other, otherData);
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

// An object of the host graph as the options node interface it answers.
ATL::CComPtr<CHostOptionsNode> NodeAt(const ATL::CComPtr<CHostOptionsNode>& root, uint32_t index) {
  if (!root) return nullptr;
  if (index == 0) return root;
  return root->Find(kNodePaths[index % (sizeof kNodePaths / sizeof kNodePaths[0])]);
}

const OLECHAR* TreeName(uint32_t index, const WideString& own) {
  if (index >= kTreeNameCount) return own.c_str();
  return kTreeNames[index] ? kTreeNames[index] : g_ownProcess.c_str();
}

const OLECHAR* ItemName(const Item& item) {
  const uint32_t count = sizeof kItemNames / sizeof kItemNames[0];
  return item.nameIndex < count ? kItemNames[item.nameIndex] : item.name.c_str();
}

#ifndef _WIN32
// The little file system the scenarios see: C: and Z: are one small folder
// of a few programs, folders and documents, PATH its "apps" folder and the
// current folder its "work" folder. The add-in's path handling still finds
// and misses files, but no search lists /usr/bin, so a scenario costs
// microseconds, not milliseconds, and no answer depends on the machine.
std::string g_sandbox;

void RemoveSandbox() {
  if (g_sandbox.empty()) return;
  (void)nftw(
      g_sandbox.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);  // a leftover temporary folder harms no later run
}

bool MakeSandbox() {
  // Under TMPDIR when set: a run ended by a signal cannot remove its folder,
  // and the scripts give each campaign a folder of its own to clear.
  const char* temp = getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/velmora-stress-XXXXXX";
  if (!mkdtemp(&pattern[0])) return false;
  g_sandbox = pattern;
  std::atexit(RemoveSandbox);
  const char* const folders[] = {"/windows", "/windows/system32", "/apps", "/work", "/Program Files",
                                 "/Program Files/App", "/Documents and Settings", "/Documents and Settings/u",
                                 "/Documents and Settings/u/My Documents"};
  for (const char* folder : folders) {
    if (mkdir((g_sandbox + folder).c_str(), 0700) != 0) return false;
  }
  const char* const files[] = {"/apps/tool.exe", "/Program Files/App/app.exe", "/work/notes.vlmtest", "/work/a.txt"};
  for (const char* file : files) {
    FILE* created = std::fopen((g_sandbox + file).c_str(), "w");
    if (!created) return false;
    (void)std::fclose(created);  // an empty file is all a path search needs
  }
  platform_testing::SetDriveFolder(OLESTR('C'), g_sandbox.c_str());
  platform_testing::SetDriveFolder(OLESTR('Z'), g_sandbox.c_str());
  return setenv("PATH", (g_sandbox + "/apps").c_str(), 1) == 0 && chdir((g_sandbox + "/work").c_str()) == 0;
}
#endif

}  // namespace

const ScenarioTables& Tables() {
  static const ScenarioTables tables = {
      static_cast<uint32_t>(sizeof kItemNames / sizeof kItemNames[0]),
      static_cast<uint32_t>(sizeof kNodePaths / sizeof kNodePaths[0]),
      kTreeNameCount,
      static_cast<uint32_t>(sizeof kAddInNames / sizeof kAddInNames[0]),
      kFailingObjectCount,
      kOperationCount,
      static_cast<uint32_t>(sizeof kResults / sizeof kResults[0]),
      kFailureKeyCount,
      static_cast<uint32_t>(sizeof kProcessErrors / sizeof kProcessErrors[0]),
  };
  return tables;
}

HRESULT Initialize() {
  HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  hr = LoadSharedConstants();
  if (FAILED(hr)) return hr;
#ifndef _WIN32
  platform_testing::RefuseProcessCreation(ERROR_FILE_NOT_FOUND);
  if (!MakeSandbox()) return E_FAIL;
#endif
  std::vector<WCHAR> buffer(1041, 0);
  if (::GetModuleFileNameW(nullptr, buffer.data(), 1040) > 0) {
    const CAppDetails self(nullptr, buffer.data(), nullptr, nullptr, true, true);
    g_ownProcess = self.m_strProcessName;
  }
  // The launcher's ProgID names the class CStressHost registers or not.
  ATL::CRegKey key;
  const LONG created = ::RegCreateKeyExW(HKEY_CURRENT_USER, OLESTR("Software\\Classes\\Kestrix.Tarvik.TarvikObj\\CLSID"), 0,
                                         nullptr, 0, KEY_WRITE, nullptr, key.Receive(), nullptr);
  if (created != ERROR_SUCCESS) return HRESULT_FROM_WIN32(created);
  OLECHAR clsid[40] = {};
  const int length = ::StringFromGUID2(CHostLauncherClass::kLauncherClsid, clsid, 40);
  if (length == 0) return E_UNEXPECTED;
  const LONG written = ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                                        static_cast<DWORD>(length * sizeof(OLECHAR)));
  return written == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(written);
}

Census TakeCensus() {
  Census census;
  census.hostObjects = CHostObjectCounter::Live();
#ifndef _WIN32
  census.handles = velmora_test::OpenHandles();
#endif
  return census;
}

ATL::CComVariant BuildValue(const Value& value, IDispatch* other, IUnknown* otherData) {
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

CStressHost::CStressHost(const Scenario& scenario) : m_scenario(scenario) {
  m_otherNode = CHostOptionsNode::CreateRoot(OLESTR("Other"));
  m_otherData = CHostDataObj::Create();
  BuildTree();
  m_manager = CHostAddInManager::Create(m_log);
  for (const AddIn& addIn : scenario.addIns) {
    if (addIn.form == 1) {
      m_manager->AddNullElement();
      continue;
    }
    const uint32_t names = sizeof kAddInNames / sizeof kAddInNames[0];
    ATL::CComPtr<CHostAddInDescriptor> descriptor =
        m_manager->AddAddIn(addIn.nameIndex < names ? kAddInNames[addIn.nameIndex] : addIn.name.c_str());
    if (addIn.form == 2) descriptor->AnswerNullName();
    if (addIn.form == 3) descriptor->HideAddinObjectInterface();
    if (addIn.form == 4) descriptor->FailOperation(HostOperation::GetAddInName, E_FAIL);
    if (!m_firstAddIn) m_firstAddIn = descriptor;
  }
  m_manager->AnswerGetAddIns(static_cast<HostAddInArray>(scenario.addInArray % 6));
  if (scenario.failWithArray != 0) m_manager->FailWithArray(kResults[scenario.failWithArray]);

  m_settings = CHostTestSettings::Create(m_log);
  m_launchers = CHostLaunchers::Create(m_log);
  if (scenario.launchers != 1) m_settings->PutItem(OLESTR("Launchers"), static_cast<ILaunchers*>(m_launchers));
  if (scenario.launchers == 2) m_settings->AnswerNullItem(OLESTR("Launchers"));
  if (scenario.launchers == 3) m_launchers->HideLaunchersInterface();

  m_locator = CHostFileLocator::Create(m_log);
  for (const Mapping& mapping : scenario.locator) m_locator->MapPath(mapping.path.c_str(), mapping.located.c_str());

  m_rack = CHostObjectRack::Create(m_log);
  m_otherRack = CHostObjectRack::Create(m_log);
  IUnknown* const rightObjects[] = {static_cast<IOptionsNode*>(m_root), static_cast<IAddInManager*>(m_manager),
                                    static_cast<ITestSettingsAuto*>(m_settings),
                                    static_cast<IFileLocator*>(m_locator)};
  for (size_t i = 0; i < 4; ++i) {
    switch (static_cast<RackAnswer>(scenario.rack[i])) {
      case RackAnswer::Absent:
        break;
      case RackAnswer::WrongObject:
        m_rack->PutObject(kRackNames[i], static_cast<IDataObj*>(m_otherData));
        break;
      case RackAnswer::NullObject:
        m_rack->PutObject(kRackNames[i], rightObjects[i]);
        m_rack->AnswerNullObject(kRackNames[i]);
        break;
      default:
        m_rack->PutObject(kRackNames[i], rightObjects[i]);
        break;
    }
  }

  m_data = CHostDataObj::Create(m_log);
  m_emptyData = CHostDataObj::Create(m_log);
  BuildLists();
  for (const Item& item : scenario.items) ApplyItem(item);
  m_data->AnswerAbsentItems(kResults[scenario.absentItems]);
  m_data->AnswerItemsBy(ValueWrite());
  m_emptyData->AnswerItemsBy(ValueWrite());

  m_runMode = std::make_unique<CHostRunModeClass>(m_log);
  m_runMode->Answer().mode = static_cast<LONG>(scenario.runMode);
  m_runMode->Answer().answersProvider = scenario.runModeAnswersProvider;
  m_runMode->Answer().getRunModeResult = kResults[scenario.runModeResult];
  if (scenario.runModeRegistered) (void)m_runMode->Register();  // unregistered is a scenario of its own
  m_launcherClass = std::make_unique<CHostLauncherClass>(m_log);
  m_launcherClass->AnswerRackClient(scenario.launcherTakesRack);
  if (scenario.launcherClassRegistered) (void)m_launcherClass->Register();  // likewise

  for (const Failure& failure : scenario.failures) ApplyFailure(failure);
#ifndef _WIN32
  platform_testing::RefuseProcessCreation(kProcessErrors[scenario.processError]);
#endif

  ATL::CComObject<CVelmoraObj>* object = nullptr;
  if (FAILED(ATL::CComObject<CVelmoraObj>::CreateInstance(&object))) return;
  m_addin = object;
  if (FAILED(m_addin.QueryInterface(m_unknown.Receive())) || FAILED(m_addin.QueryInterface(m_hooks.Receive()))) {
    m_addin.Release();
    return;
  }
  // The host hands its rack over before any event.
  (void)m_addin->SetRack(m_rack);  // always S_OK; Play checks it on later calls
  m_log->Clear();
}

CStressHost::~CStressHost() {
  m_hooks.Release();
  m_unknown.Release();
  m_addin.Release();
  if (m_launcherClass) m_launcherClass->Revoke();
  if (m_runMode) m_runMode->Revoke();
#ifndef _WIN32
  // What the add-in told the debugger and the shell is not read; kept, it
  // would grow.
  platform_testing::ClearDebugOutput();
  (void)platform_testing::TakeShellExecuteRequests();  // dropped unread
#endif
}

void CStressHost::BuildTree() {
  m_root = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"), m_log);
  m_root->AnswerValuesBy(ValueWrite());  // the nodes made below take it over
  if (!m_scenario.bareTree) {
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
  for (const TreeOp& op : m_scenario.tree) ApplyTreeOp(op);
}

void CStressHost::ApplyTreeOp(const TreeOp& op) {
  ATL::CComPtr<CHostOptionsNode> node = NodeAt(m_root, op.node);
  if (!node) return;
  const OLECHAR* name = TreeName(op.nameIndex, op.name);
  switch (static_cast<TreeOpKind>(op.kind)) {
    case TreeOpKind::AddChild:
      (void)node->AddChild(name);  // the child is found again by its path when needed
      break;
    case TreeOpKind::PutValue:
      node->PutValue(name, BuildValue(op.value, m_otherNode, m_otherData));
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

void CStressHost::BuildLists() {
  const std::vector<AppRow>& rows = m_scenario.rows;
  if (rows.empty()) return;
  std::vector<ATL::CComVariant> columns[6];
  for (const AppRow& row : rows) {
    columns[0].push_back(HostBstr(row.file.c_str()));
    columns[1].push_back(HostBstr(row.dir.c_str()));
    columns[2].push_back(HostBstr(row.args.c_str()));
    columns[3].push_back(HostBstr(row.app.c_str()));
    columns[4].push_back(BuildValue(row.launch, m_otherNode, m_otherData));
    columns[5].push_back(BuildValue(row.children, m_otherNode, m_otherData));
  }
  const ListShape shape = static_cast<ListShape>(m_scenario.listShape);
  if (shape == ListShape::ShortFiles) columns[0].pop_back();
  for (size_t i = 0; i < 6; ++i) {
    // A list the host object refuses to build is left out, as a host might.
    if (shape == ListShape::OneDimensional) {
      (void)m_data->SetOneDimensionalList(kListNames[i], columns[i]);
    } else {
      (void)m_data->SetList(kListNames[i], columns[i], shape == ListShape::WideTable ? 3 : 2);
    }
  }
}

void CStressHost::ApplyItem(const Item& item) {
  m_data->SetItem(ItemName(item), BuildValue(item.value, m_otherNode, m_otherData));
}

void CStressHost::RenewLaunchers() {
  m_launchers = CHostLaunchers::Create(m_log);
  m_settings->PutItem(OLESTR("Launchers"), static_cast<ILaunchers*>(m_launchers));
}

std::vector<ULONG> CStressHost::RefCounts() const {
  std::vector<ULONG> counts = {m_rack->RefCount(), m_data->RefCount(), m_manager->RefCount(), m_settings->RefCount(),
                               m_locator->RefCount()};
  for (uint32_t i = 0; i < sizeof kNodePaths / sizeof kNodePaths[0]; ++i) {
    ATL::CComPtr<CHostOptionsNode> node = NodeAt(m_root, i);
    // The pointer asked for here is one more reference; it is not counted.
    counts.push_back(node ? node->RefCount() - 1 : 0);
  }
  return counts;
}

CHostCallRecorder* CStressHost::FailingObject(uint32_t index) {
  if (index <= kDefaultNode) {
    // The tree keeps the node alive.
    CHostOptionsNode* node = NodeAt(m_root, index);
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

void CStressHost::ApplyFailure(const Failure& failure) {
  CHostCallRecorder* object = FailingObject(failure.object);
  if (!object) return;
  object->FailOperation(static_cast<HostOperation>(failure.operation % kOperationCount),
                        kResults[failure.result % (sizeof kResults / sizeof kResults[0])],
                        failure.once ? HostFailTimes::Once : HostFailTimes::Always, FailureKey(failure.keyIndex));
}

IDataObj* CStressHost::DataFor(uint32_t which) {
  if (which == 1) return nullptr;
  if (which == 2) return m_emptyData;
  return m_data;
}

std::string CStressHost::PlayAll() {
  if (!IsReady()) return std::string();
  for (const Step& step : m_scenario.steps) {
    std::string fault = Play(step);
    if (fault.empty()) fault = CheckRecords();
    if (!fault.empty()) return fault;
  }
  return std::string();
}

std::string CStressHost::CheckRecords() const {
  // An entry is reset once per update however often the host dropped it and
  // the add-in created it again: its name is recorded once.
  const CHookConfigurator& config = m_addin->HookConfigurator();
  for (const auto* names : {&config.CreatedHooksEntries(), &config.CreatedAlwaysEntries()}) {
    for (size_t i = 0; i < names->size(); ++i) {
      for (size_t j = i + 1; j < names->size(); ++j) {
        if (_wcsicmp((*names)[i], (*names)[j]) == 0) return "a created entry is recorded twice";
      }
    }
  }
  return std::string();
}

std::string CStressHost::Play(const Step& step) {
  if (!IsReady()) return std::string();
  std::string fault;
  if (step.kind < kRunEvents) {
    fault = PlayEvent(static_cast<RunEvent>(step.kind), DataFor(step.data));
  } else {
    switch (static_cast<HostChange>(step.kind)) {
      case HostChange::SetRack: {
        IObjectRack* rack = step.arg == 0 ? m_rack : step.arg == 1 ? nullptr : m_otherRack;
        ATL::CComPtr<IObjectRackClient> client;
        if (FAILED(m_addin.QueryInterface(client.Receive()))) return "the add-in object lost IObjectRackClient";
        if (client->SetRack(rack) != S_OK) fault = "SetRack did not answer S_OK";
        break;
      }
      case HostChange::ChangeItem:
        ApplyItem(step.item);
        break;
      case HostChange::RemoveItem:
        (void)m_data->RemoveItem(ItemName(step.item));  // an absent item is no change
        break;
      case HostChange::AddFailure:
        ApplyFailure(step.failure);
        break;
      case HostChange::ClearFailures:
        for (uint32_t i = 0; i < kFailingObjectCount; ++i) {
          if (CHostCallRecorder* object = FailingObject(i)) object->ClearFailures();
        }
        break;
      default: {
        ATL::CComBSTR text(OLESTR("tool.exe"));
        if (m_hooks->External_SetHooks(1, text, text, text, 1, 0) != E_NOTIMPL) {
          fault = "External_SetHooks did not answer E_NOTIMPL";
        }
        break;
      }
    }
  }
  // Neither the log, nor the debugger output, nor the shell's record of its
  // requests is read here; kept, they would grow with every event.
  m_log->Clear();
#ifndef _WIN32
  platform_testing::ClearDebugOutput();
  (void)platform_testing::TakeShellExecuteRequests();  // dropped unread
#endif
  return fault;
}

static_assert(kRunEvents == kRunEventCount, "the run events come first");

std::string CStressHost::PlayEvent(RunEvent event, IDataObj* data) {
  // What the event must answer whatever the host said (nothing when the
  // answer is its work's, which the host's answers decide), and the flags
  // it leaves.
  const std::optional<HRESULT> expected = FixedAnswer(event, m_expected);
  const HRESULT hr = DeliverRunEvent(m_unknown, event, data);
  m_expected = FlagsAfter(event, m_expected);
  if (expected && hr != *expected) {
    return std::string(RunEventName(event)) + " answered " + std::to_string(hr) + " instead of " +
           std::to_string(*expected);
  }
  if (m_addin->IsBPTRun() != m_expected.bptRun || m_addin->IsBCActive() != m_expected.bcActive) {
    return std::string(RunEventName(event)) + " left the run flags wrong";
  }
  return std::string();
}

}  // namespace velmora_stress
