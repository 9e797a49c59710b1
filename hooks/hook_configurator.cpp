#include "hooks/hook_configurator.h"

#include <algorithm>
#include <array>
#include <optional>

#include "settings/rack_lookup.h"
#include "settings/shared_constants.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComVariant;
using ATL::QueryTo;

namespace {

// Levels and flags the host expects with each kind of write.
const LONG kSwitchLevel = 3;  // the "all"/"DEFAULT" switches, resets, the commit
const LONG kSwitchFlag = 1;   // the "all"/"DEFAULT" switches
const LONG kEntryFlag = 0;    // rewrites of a process's entry, resets, the commit

const VARIANT& FlagValue(bool bSet) {
  return bSet ? SharedConstants().varOne : SharedConstants().varZero;
}

// The host's interfaces take VARIANT* for values they only read.
VARIANT* In(const VARIANT& v) { return const_cast<VARIANT*>(&v); }

// Reads a value of a child entry and, when it converts to VT_I4, replaces
// flag with (value != 0). A value missing or of another kind keeps flag.
// A read that ran out of memory is no missing value: the copy would restore
// the application's flag over the user's, so E_OUTOFMEMORY stops the save.
[[nodiscard]] HRESULT ReadSavedFlag(IOptionsNode* pNode, BSTR bstrEntry, BSTR bstrValueName, bool& flag) {
  CComVariant value;
  HRESULT hr = pNode->GetNodeValue(bstrEntry, bstrValueName, value.Receive(), 0, 0);
  if (hr == E_OUTOFMEMORY) return hr;
  if (FAILED(hr)) return S_OK;
  hr = value.ChangeType(VT_I4);
  if (hr == E_OUTOFMEMORY) return hr;
  if (FAILED(hr) || value.vt != VT_I4) return S_OK;
  flag = value.lVal != 0;
  return S_OK;
}

// A string as the host's VARIANT argument, shown without a copy: an
// argument that cannot fail to be built, so that no host call ever gets a
// VT_ERROR where a name belongs. The string stays its owner's.
class CStringArgument {
 public:
  explicit CStringArgument(BSTR text) {
    VariantInit(&m_value);
    m_value.vt = VT_BSTR;
    m_value.bstrVal = text;
  }
  CStringArgument(const CStringArgument&) = delete;
  CStringArgument& operator=(const CStringArgument&) = delete;
  // Never cleared: the string is not this object's.
  ~CStringArgument() = default;
  VARIANT* AsInput() const { return const_cast<VARIANT*>(&m_value); }

 private:
  VARIANT m_value;
};

// Whether the host holds the entry, as far as it says.
enum class Presence { Present, Absent, Unknown };

Presence EntryPresence(IOptionsNode* pNode, BSTR bstrName, HRESULT* answer = nullptr) {
  const CStringArgument name(bstrName);
  VARIANT_BOOL exists = VARIANT_FALSE;
  const HRESULT hr = pNode->NodeExists(name.AsInput(), &exists);
  if (answer) *answer = hr;
  if (FAILED(hr)) return Presence::Unknown;
  return exists ? Presence::Present : Presence::Absent;
}

// The entry as a child node of pNode, after AddNode: S_OK and the node, a
// successful HRESULT with no node when GetNode gave nothing usable, or a
// failure. mayExist tells afterwards whether the entry may be in the tree,
// whatever was answered: once AddNode has succeeded it is, unless the host
// then says it is not; after a failed AddNode it is not, unless the host
// says it is (a creation that failed half-way). An entry that exists and is
// not recorded would keep its values for the life of the host.
HRESULT AddEntryNode(IOptionsNode* pNode, BSTR bstrName, CComPtr<IOptionsNode>& entry, bool& mayExist) {
  HRESULT hr = pNode->AddNode(bstrName, 0);
  if (FAILED(hr)) {
    mayExist = EntryPresence(pNode, bstrName) == Presence::Present;
    return hr;
  }
  mayExist = true;
  const CStringArgument name(bstrName);
  CComVariant child;
  hr = pNode->GetNode(name.AsInput(), child.Receive());
  if (FAILED(hr)) {
    mayExist = EntryPresence(pNode, bstrName) != Presence::Absent;
    return hr;
  }
  if (child.vt != VT_DISPATCH || !child.pdispVal) return hr;
  if (FAILED(QueryTo(child.pdispVal, entry))) return E_FAIL;
  return S_OK;
}

// A Hooks entry's six values: the three hooks in the process itself, set
// from the process's hook flag, then the same three in the processes it
// starts, set from its children flag.
struct HookValue {
  BSTR name;
  bool CAppDetails::*flag;
};

std::array<HookValue, 6> HookValues() {
  const CSharedConstants& k = SharedConstants();
  return {{{k.bstrBbHook, &CAppDetails::m_bHook},
           {k.bstrGetMessageHook, &CAppDetails::m_bHook},
           {k.bstrWndProcHook, &CAppDetails::m_bHook},
           {k.bstrChildProcBbHook, &CAppDetails::m_bChildProcesses},
           {k.bstrChildProcGetMessageHook, &CAppDetails::m_bChildProcesses},
           {k.bstrChildProcWndProcHook, &CAppDetails::m_bChildProcesses}}};
}

}  // namespace

// The opening every per-process operation shares: both nodes held, and a
// process name to use as the entry's name.
HRESULT CHookConfigurator::OpenEntry(const CAppDetails& app, CComBSTR& name) const {
  if (!m_spAlwaysNode || !m_spHooksNode) return E_POINTER;
  if (app.m_strProcessName.empty()) return E_INVALIDARG;
  name = app.m_strProcessName.c_str();  // throws rather than name nothing
  return S_OK;
}

CHookConfigurator::~CHookConfigurator() = default;

HRESULT CHookConfigurator::GetChildNode(IOptionsNode* pParent, BSTR bstrName, CComPtr<IOptionsNode>& out) {
  const CStringArgument name(bstrName);
  CComVariant child;
  const HRESULT hr = pParent->GetNode(name.AsInput(), child.Receive());
  // The host's own HRESULT is not passed on: a missing child is a missing child.
  if (FAILED(hr) || child.vt != VT_DISPATCH || !child.pdispVal) return E_FAIL;
  CComPtr<IOptionsNode> node;
  // A child that is not an option node is as good as none: the null test
  // below decides.
  (void)QueryTo(child.pdispVal, node);
  out = node;
  return out ? S_OK : E_FAIL;
}

HRESULT CHookConfigurator::Attach(IObjectRack* pRack) {
  if (!pRack) {
    m_spHooksNode.Release();
    m_spAlwaysNode.Release();
    return S_OK;
  }

  // Every lookup comes before the first node changes: the host may deliver
  // an update during one of them (the rack's calls do not refuse run
  // events), and that update must find the nodes held before, both of them,
  // not one old and one new.
  const CSharedConstants& k = SharedConstants();
  CComPtr<IOptionsNode> root;
  // Whatever the lookup answers, no root means no hook settings.
  (void)LookupRackObject(pRack, k.bstrTestOptions, root);
  if (!root) return E_FAIL;

  // The Hooks node always takes the outcome of a new lookup, found or not.
  CComPtr<IOptionsNode> hooks;
  (void)GetChildNode(root, k.bstrHooks, hooks);

  CComPtr<IOptionsNode> always = m_spAlwaysNode;
  const HRESULT hr = LookUpAlwaysNode(root, always);
  m_spHooksNode = hooks;
  m_spAlwaysNode = always;
  return hr;
}

HRESULT CHookConfigurator::LookUpAlwaysNode(IOptionsNode* root, CComPtr<IOptionsNode>& always) {
  // "HooksMgr" is a child of the root, not of "Hooks".
  const CSharedConstants& k = SharedConstants();
  CComPtr<IOptionsNode> hooksMgr;
  HRESULT hr = GetChildNode(root, k.bstrHooksMgr, hooksMgr);
  if (FAILED(hr)) return hr;
  CComPtr<IOptionsNode> injector;
  hr = GetChildNode(hooksMgr, k.bstrDllInjector, injector);
  if (FAILED(hr)) return hr;
  // A missing "ALWAYS" keeps the node held before (a child that is no
  // option node does not); the lookup's result is in what the node holds
  // afterwards.
  (void)GetChildNode(injector, k.bstrAlways, always);
  return S_OK;
}

HRESULT CHookConfigurator::SetAllMode(bool bOn) {
  if (!m_spAlwaysNode || !m_spHooksNode) return E_POINTER;
  const CSharedConstants& k = SharedConstants();
  VARIANT* v = In(FlagValue(bOn));
  // Only the "DEFAULT" switch's result is the caller's: the host treats the
  // two "all" values as hints.
  (void)m_spHooksNode->SetNodeValue(k.bstrAll, k.bstrGetMessageHook, v, kSwitchFlag, 0, 0, kSwitchLevel, 0);
  (void)m_spHooksNode->SetNodeValue(k.bstrAll, k.bstrWndProcHook, v, kSwitchFlag, 0, 0, kSwitchLevel, 0);
  return m_spAlwaysNode->SetNodeValue(k.bstrDefault, k.bstrEnabled, v, kSwitchFlag, 0, 0, kSwitchLevel, 0);
}

HRESULT CHookConfigurator::AddProcess(const CAppDetails& app) {
  CComBSTR name;
  const HRESULT hr = OpenEntry(app, name);
  if (FAILED(hr)) return hr;
  // The Hooks half, whatever it gives, then the ALWAYS half.
  (void)AddHookEntry(app, name);
  return AddInjectorEntry(app, name);
}

// What the next revert needs (the saved copy, the created name) is recorded
// before the tree is written, and taken back, by the record itself, only
// when the write did not count: an allocation that fails can then only stop
// a write, never leave one the revert does not know of. Between a record
// and its take-back the host may do anything, an update of its own among
// it, so a take-back never assumes its record is still the last one.

HRESULT CHookConfigurator::AddHookEntry(const CAppDetails& app, const CComBSTR& name) {
  const CSharedConstants& k = SharedConstants();
  HRESULT answer = S_OK;
  const Presence presence = EntryPresence(m_spHooksNode, name, &answer);
  // A presence the host cannot tell is no absence: taken for one, the
  // user's own entry would be written over and, recorded as the add-in's,
  // reset at every later update. The half waits for the next update.
  if (presence == Presence::Unknown) return answer;
  if (presence == Presence::Present) {
    CSavedEntry saved = MakeSavedEntry(app, name);
    HRESULT hr = ReadSavedFlag(m_spHooksNode, name, k.bstrBbHook, saved.m_bHook);
    if (FAILED(hr)) return hr;
    hr = ReadSavedFlag(m_spHooksNode, name, k.bstrChildProcBbHook, saved.m_bChildProcesses);
    if (FAILED(hr)) return hr;
    const ULONGLONG serial = saved.m_serial;
    m_savedHooks.push_back(std::move(saved));
    hr = RewriteHookEntry(app, name);
    if (FAILED(hr)) TakeBack(m_savedHooks, serial);
    return hr;
  }
  const std::optional<CCreatedEntryNames::Recorded> record = m_createdHooks.Record(name);
  bool mayExist = true;
  const HRESULT hr = CreateHookEntry(app, name, mayExist);
  if (record && !mayExist) m_createdHooks.Forget(*record);
  return hr;
}

HRESULT CHookConfigurator::AddInjectorEntry(const CAppDetails& app, const CComBSTR& name) {
  const CSharedConstants& k = SharedConstants();
  HRESULT answer = S_OK;
  const Presence presence = EntryPresence(m_spAlwaysNode, name, &answer);
  // A presence the host cannot tell is no absence: taken for one, the
  // user's own entry would be written over and, recorded as the add-in's,
  // reset at every later update. The half waits for the next update.
  if (presence == Presence::Unknown) return answer;
  if (presence == Presence::Present) {
    CSavedEntry saved = MakeSavedEntry(app, name);
    HRESULT hr = ReadSavedFlag(m_spAlwaysNode, name, k.bstrEnabled, saved.m_bHook);
    if (FAILED(hr)) return hr;
    hr = ReadSavedFlag(m_spAlwaysNode, name, k.bstrChildProcesses, saved.m_bChildProcesses);
    if (FAILED(hr)) return hr;
    const ULONGLONG serial = saved.m_serial;
    // Front insertion with front-to-back replay: an entry saved twice is
    // restored last from its earliest copy, its state before the add-in.
    m_savedAlways.push_front(std::move(saved));
    bool wroteAny = false;
    hr = RewriteInjectorEntry(app, name, &wroteAny);
    // A rewrite that failed only in part changed the entry all the same:
    // the copy stays, so that the revert restores what did get written.
    if (!wroteAny) TakeBack(m_savedAlways, serial);
    return hr;
  }
  const std::optional<CCreatedEntryNames::Recorded> record = m_createdAlways.Record(name);
  bool mayExist = true;
  const HRESULT hr = CreateInjectorEntry(app, name, mayExist);
  if (record && !mayExist) m_createdAlways.Forget(*record);
  return hr;
}

CSavedEntry CHookConfigurator::MakeSavedEntry(const CAppDetails& app, const CComBSTR& name) {
  return CSavedEntry(app, name, m_nextSerial++);
}

void CHookConfigurator::TakeBack(std::deque<CSavedEntry>& saved, ULONGLONG serial) noexcept {
  // A revert run by the host in between has taken the list, copy and all:
  // then there is nothing left to take back.
  const auto it = std::find_if(saved.begin(), saved.end(), [&](const CSavedEntry& e) { return e.m_serial == serial; });
  if (it != saved.end()) (void)saved.erase(it);
}

HRESULT CHookConfigurator::CreateHookEntry(const CAppDetails& app, BSTR name, bool& mayExist) {
  CComPtr<IOptionsNode> entry;
  const HRESULT hr = AddEntryNode(m_spHooksNode, name, entry, mayExist);
  if (!entry) return hr;

  // The entry exists now; a value the host refuses leaves it incomplete, but
  // created all the same, so it is recorded and reset by later updates.
  for (const HookValue& value : HookValues()) {
    const CStringArgument hookName(value.name);
    (void)entry->SetValue(hookName.AsInput(), In(FlagValue(app.*value.flag)), app.m_nLevel, 0, 0, 0);
  }
  return S_OK;
}

HRESULT CHookConfigurator::RewriteHookEntry(const CAppDetails& app, BSTR name) {
  // Each value is written whatever the one before gave: the entry is
  // rewritten as far as the host lets it be.
  for (const HookValue& value : HookValues()) {
    (void)m_spHooksNode->SetNodeValue(name, value.name, In(FlagValue(app.*value.flag)), kEntryFlag, 0, 0,
                                      app.m_nLevel, 0);
  }
  return S_OK;
}

HRESULT CHookConfigurator::CreateInjectorEntry(const CAppDetails& app, BSTR name, bool& mayExist) {
  CComPtr<IOptionsNode> entry;
  const HRESULT hr = AddEntryNode(m_spAlwaysNode, name, entry, mayExist);
  if (!entry) return hr;

  // As for a Hooks entry: created is created, whatever its values gave.
  const CSharedConstants& k = SharedConstants();
  const CStringArgument enabled(k.bstrEnabled);
  const CStringArgument useDefault(k.bstrUseDefault);
  const CStringArgument childProcesses(k.bstrChildProcesses);
  (void)entry->SetValue(enabled.AsInput(), In(FlagValue(app.m_bHook)), app.m_nLevel, 0, 0, 0);
  (void)entry->SetValue(useDefault.AsInput(), In(k.varOne), app.m_nLevel, 0, 0, 0);
  (void)entry->SetValue(childProcesses.AsInput(), In(FlagValue(app.m_bChildProcesses)), app.m_nLevel, 0, 0, 0);
  return S_OK;
}

HRESULT CHookConfigurator::RewriteInjectorEntry(const CAppDetails& app, BSTR name, bool* wroteAny) {
  // The last write's result stands for the rewrite; whether any write got
  // through is told apart for the caller that keeps a copy to restore.
  const CSharedConstants& k = SharedConstants();
  const HRESULT enabled = m_spAlwaysNode->SetNodeValue(name, k.bstrEnabled, In(FlagValue(app.m_bHook)), kEntryFlag,
                                                       0, 0, app.m_nLevel, 0);
  const HRESULT useDefault =
      m_spAlwaysNode->SetNodeValue(name, k.bstrUseDefault, In(k.varOne), kEntryFlag, 0, 0, app.m_nLevel, 0);
  const HRESULT childProcesses = m_spAlwaysNode->SetNodeValue(
      name, k.bstrChildProcesses, In(FlagValue(app.m_bChildProcesses)), kEntryFlag, 0, 0, app.m_nLevel, 0);
  if (wroteAny) *wroteAny = SUCCEEDED(enabled) || SUCCEEDED(useDefault) || SUCCEEDED(childProcesses);
  return childProcesses;
}

HRESULT CHookConfigurator::RevertPrevious() {
  // Saved entries first, each restored to the flags it had; a replay without
  // nodes writes nothing, and the lists are emptied all the same.
  // A restore that fails cannot be retried usefully: the saved copy goes.
  // The copies leave the object before the first write, so that the walk
  // holds its own lists whatever the host does during a write; each copy
  // carries its name, so nothing here allocates.
  std::deque<CSavedEntry> savedHooks;
  savedHooks.swap(m_savedHooks);
  std::deque<CSavedEntry> savedAlways;
  savedAlways.swap(m_savedAlways);
  if (m_spHooksNode && m_spAlwaysNode) {
    for (const CSavedEntry& saved : savedHooks) (void)RewriteHookEntry(saved, saved.m_bstrName);
    for (const CSavedEntry& saved : savedAlways) (void)RewriteInjectorEntry(saved, saved.m_bstrName);
  }

  // Then every entry the add-in ever created is neutralised, after the
  // replays, so it ends reset even when it was also saved later. Each reset
  // is tried whatever the one before gave.
  const CSharedConstants& k = SharedConstants();
  VARIANT* reset = In(k.varMinusOne);
  if (m_spHooksNode) {
    const std::array<HookValue, 6> values = HookValues();
    for (const CComBSTR& name : m_createdHooks.Names()) {
      for (const HookValue& value : values) {
        (void)m_spHooksNode->SetNodeValue(name, value.name, reset, kEntryFlag, 0, 0, kSwitchLevel, 0);
      }
    }
  }
  if (m_spAlwaysNode) {
    for (const CComBSTR& name : m_createdAlways.Names()) {
      (void)m_spAlwaysNode->SetNodeValue(name, k.bstrEnabled, reset, kEntryFlag, 0, 0, kSwitchLevel, 0);
      (void)m_spAlwaysNode->SetNodeValue(name, k.bstrUseDefault, In(k.varOne), kEntryFlag, 0, 0, kSwitchLevel, 0);
      (void)m_spAlwaysNode->SetNodeValue(name, k.bstrChildProcesses, reset, kEntryFlag, 0, 0, kSwitchLevel, 0);
    }
  }
  return S_OK;
}

HRESULT CHookConfigurator::Commit() {
  if (!m_spHooksNode) return E_POINTER;
  const CSharedConstants& k = SharedConstants();
  CComVariant value;
  HRESULT hr = m_spHooksNode->GetNodeValue(k.bstrAll, k.bstrBbHook, value.Receive(), 0, 0);
  if (FAILED(hr)) return hr;
  // A read that succeeds with nothing has nothing to write back: written,
  // the empty value would erase the switch for good, as every later commit
  // would read it empty again.
  if (value.vt == VT_EMPTY) return E_FAIL;
  // Written back exactly as read, whatever its type.
  return m_spHooksNode->SetNodeValue(k.bstrAll, k.bstrBbHook, value.AsInput(), kEntryFlag, 0, 0, kSwitchLevel, 0);
}
