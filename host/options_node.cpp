/*
 * Builds a tree of option nodes behind IOptionsNode. Each node holds children, indexed in
 * m_childIndex and listed in m_children in insertion order, and named values stored as VARIANT
 * copies with case-blind lookup. COM calls check their arguments, consult injected failures and
 * per-child answers, and then read or change the tree, each logged with the node's path as the
 * object. Unlogged builders such as AddChild, AddChildPath and PutValue set the tree up. At
 * creation each child takes m_createOnWrite, m_write and exact matching from its parent.
 */
#include "host/options_node.h"

#include <algorithm>
#include <utility>

namespace {

// The name a name VARIANT carries.
HRESULT NameOf(const VARIANT* value, WideString& name) {
  // Names arrive as a VT_BSTR or as a BSTR by reference; any other type, such as a VT_I4 of 3,
  // gives DISP_E_TYPEMISMATCH.
  if (!value) return E_POINTER;
  if (value->vt == VT_BSTR) {
    name = HostBstrStr(value->bstrVal);
    return S_OK;
  }
  if (value->vt == (VT_BSTR | VT_BYREF)) {
    if (!value->pbstrVal) return E_POINTER;
    name = HostBstrStr(*value->pbstrVal);
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

// A name VARIANT as the log shows it: the name, or what it was instead.
std::string NameArgText(const VARIANT* value) {
  // Used only for the log: a name that is not a BSTR is shown inside angle brackets, so it cannot
  // pass for a real name.
  if (!value) return "<null>";
  WideString name;
  if (SUCCEEDED(NameOf(value, name))) return HostUtf8(name);
  return "<" + HostVariantText(*value) + ">";
}

// A value VARIANT is stored as a copy; a reference into the caller's memory would dangle.
HRESULT CheckStorable(const VARIANT* value) {
  if (!value) return E_POINTER;
  // Any by-reference type is refused, VT_BSTR|VT_BYREF included, although NameOf accepts that form
  // for names.
  if (value->vt & VT_BYREF) return E_INVALIDARG;
  return S_OK;
}

std::vector<WideString> SplitPath(LPCOLESTR path) {
  std::vector<WideString> parts;
  WideString part;
  // Empty parts are dropped: "/a//b/" gives {"a", "b"}. A null or empty path gives no parts, so
  // AddChildPath and Find then return this node.
  for (const OLECHAR* p = path; p && *p; ++p) {
    if (*p == OLECHAR('/')) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

}  // namespace

ATL::CComPtr<CHostOptionsNode> CHostOptionsNode::CreateRoot(LPCOLESTR name, std::shared_ptr<CHostCallLog> log) {
  const WideString rootName = HostStr(name);
  // A root's log path is its own name; each child appends "/name" in AddChildNode.
  return ATL::CComPtr<CHostOptionsNode>(new CHostOptionsNode(rootName, HostUtf8(rootName), std::move(log)));
}

CHostOptionsNode::CHostOptionsNode(WideString name, std::string path, std::shared_ptr<CHostCallLog> log)
    : CHostDispatchObject(std::move(path), std::move(log), HostNameMatch::IgnoreCase), m_name(std::move(name)) {}

bool CHostOptionsNode::Refuses(REFIID iid) const {
  // True only for IOptionsNode, and only while m_hideOptionsNode is set; ClearFailures turns it
  // off.
  return m_hideOptionsNode && IsEqualGUID(iid, ATL::IidOf<IOptionsNode>());
}

// ---- IOptionsNode ----

STDMETHODIMP CHostOptionsNode::GetName(BSTR* name) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::GetName);
    if (!name) return Finish(call, E_POINTER);
    *name = nullptr;
    if (auto injected = Injected(HostOperation::GetName, WideString())) return Finish(call, *injected);
    *name = ::SysAllocStringLen(m_name.data(), static_cast<UINT>(m_name.size()));
    // SysAllocStringLen copies the whole name by its length; a null result is reported as
    // E_OUTOFMEMORY.
    return Finish(call, *name ? S_OK : E_OUTOFMEMORY);
  });
}

STDMETHODIMP CHostOptionsNode::GetNode(VARIANT* name, VARIANT* node) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::GetNode);
    if (Records()) call.entry = NameArgText(name);
    // Initialized before every check, so *node is VT_EMPTY on each failure, a bad name type
    // included.
    if (node) ::VariantInit(node);
    if (!node) return Finish(call, E_POINTER);
    WideString childName;
    const HRESULT nameHr = NameOf(name, childName);
    if (FAILED(nameHr)) return Finish(call, nameHr);
    if (auto injected = Injected(HostOperation::GetNode, childName, node)) return Finish(call, *injected);

    // The per-child answer is chosen before the lookup, so NoObject, NotAnObject and NullDispatch
    // succeed even when no such child exists.
    const HostNodeAnswer answer = AnswerFor(childName);
    switch (answer) {
      case HostNodeAnswer::NoObject:
        return Finish(call, S_OK);
      case HostNodeAnswer::NotAnObject:
        // NotAnObject hands back a plain VT_I4 of 1 where an object is expected.
        node->vt = VT_I4;
        node->lVal = 1;
        return Finish(call, S_OK);
      case HostNodeAnswer::NullDispatch:
        node->vt = VT_DISPATCH;
        node->pdispVal = nullptr;
        return Finish(call, S_OK);
      case HostNodeAnswer::Child:
      case HostNodeAnswer::Unknown:
        break;
    }
    CHostOptionsNode* child = FindChild(childName);
    if (!child) return Finish(call, kMissingNode);
    if (answer == HostNodeAnswer::Unknown) {
      IUnknown* unknown = nullptr;
      // The Unknown answer gives the child's IUnknown; QueryInterface adds the reference that the
      // VARIANT then owns.
      const HRESULT hr = child->QueryInterface(ATL::IidOf<IUnknown>(), reinterpret_cast<void**>(&unknown));
      if (FAILED(hr)) return Finish(call, hr);
      node->vt = VT_UNKNOWN;
      node->punkVal = unknown;
      return Finish(call, S_OK);
    }
    IDispatch* dispatch = nullptr;
    // The default answer, Child, gives the child's IDispatch.
    const HRESULT hr = child->QueryInterface(ATL::IidOf<IDispatch>(), reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) return Finish(call, hr);
    node->vt = VT_DISPATCH;
    node->pdispVal = dispatch;
    return Finish(call, S_OK);
  });
}

STDMETHODIMP CHostOptionsNode::NodeExists(VARIANT* name, VARIANT_BOOL* exists) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::NodeExists);
    if (Records()) call.entry = NameArgText(name);
    // Once this check passes, *exists is set to VARIANT_FALSE before the name checks, so each
    // later failure leaves it false.
    if (!exists) return Finish(call, E_POINTER);
    *exists = VARIANT_FALSE;
    WideString childName;
    const HRESULT nameHr = NameOf(name, childName);
    if (FAILED(nameHr)) return Finish(call, nameHr);
    // After any injected failure, FindChild decides the answer in the index's order, which is
    // case-blind unless MatchChildNamesExactly was called.
    if (auto injected = Injected(HostOperation::NodeExists, childName)) return Finish(call, *injected);
    *exists = FindChild(childName) ? VARIANT_TRUE : VARIANT_FALSE;
    return Finish(call, S_OK);
  });
}

STDMETHODIMP CHostOptionsNode::AddNode(BSTR name, LONG reserved) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::AddNode);
    const WideString childName = HostBstrStr(name);
    if (Records()) {
      call.entry = HostUtf8(childName);
      call.reserved = {reserved};
    }
    if (childName.empty()) return Finish(call, E_INVALIDARG);
    if (auto injected = Injected(HostOperation::AddNode, childName)) return Finish(call, *injected);
    // An existing child is kept, values and all, and the call still succeeds.
    if (!FindChild(childName)) AddChildNode(childName);
    return Finish(call, S_OK);
  });
}

STDMETHODIMP CHostOptionsNode::RemoveNode(BSTR name) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::RemoveNode);
    const WideString childName = HostBstrStr(name);
    if (Records()) call.entry = HostUtf8(childName);
    if (auto injected = Injected(HostOperation::RemoveNode, childName)) return Finish(call, *injected);
    // A name that matches no child gives kMissingNode.
    return Finish(call, EraseChild(childName) ? S_OK : kMissingNode);
  });
}

STDMETHODIMP CHostOptionsNode::SetValue(VARIANT* valueName, VARIANT* value, LONG level, LONG reserved1,
                                        LONG reserved2, LONG reserved3) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::SetValue);
    if (Records()) {
      call.entry = NameArgText(valueName);
      // The value is recorded in the log before any check, so refused calls still show what was
      // passed.
      if (value) call.value.emplace(*value);
      call.level = level;
      call.reserved = {reserved1, reserved2, reserved3};
    }
    WideString name;
    const HRESULT nameHr = NameOf(valueName, name);
    if (FAILED(nameHr)) return Finish(call, nameHr);
    // The type check comes first: a VT_I4 name gives DISP_E_TYPEMISMATCH, while an empty BSTR
    // gives E_INVALIDARG.
    if (name.empty()) return Finish(call, E_INVALIDARG);
    const HRESULT valueHr = CheckStorable(value);
    if (FAILED(valueHr)) return Finish(call, valueHr);
    if (auto injected = Injected(HostOperation::SetValue, name)) return Finish(call, *injected);
    // level and the reserved numbers are only logged; the value is stored the same way at any
    // level.
    StoreValue(name, *value);
    return Finish(call, S_OK);
  });
}

STDMETHODIMP CHostOptionsNode::GetValue(VARIANT* valueName, VARIANT* value) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::GetValue);
    if (Records()) call.entry = NameArgText(valueName);
    // Once non-null, *value is cleared right after this check, so it is VT_EMPTY on each later
    // failure.
    if (!value) return Finish(call, E_POINTER);
    ::VariantInit(value);
    WideString name;
    const HRESULT nameHr = NameOf(valueName, name);
    if (FAILED(nameHr)) return Finish(call, nameHr);
    if (auto injected = Injected(HostOperation::GetValue, name, value)) return Finish(call, *injected);
    const ValueEntry* entry = FindValue(name);
    if (!entry) return Finish(call, kMissingValue);
    // HostWriteVariant writes the stored value in the way this node's m_write says.
    return Finish(call, HostWriteVariant(value, entry->value, m_write));
  });
}

STDMETHODIMP CHostOptionsNode::GetNodeValue(BSTR child, BSTR valueName, VARIANT* value, LONG reserved1,
                                            LONG reserved2) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::GetNodeValue);
    const WideString childName = HostBstrStr(child);
    const WideString name = HostBstrStr(valueName);
    if (Records()) {
      call.entry = HostUtf8(childName);
      call.valueName = HostUtf8(name);
      call.reserved = {reserved1, reserved2};
    }
    if (!value) return Finish(call, E_POINTER);
    ::VariantInit(value);
    // Injected failures here are keyed by the child name, not by the value name.
    if (auto injected = Injected(HostOperation::GetNodeValue, childName, value)) return Finish(call, *injected);
    // An empty child name means this node itself.
    const CHostOptionsNode* target = childName.empty() ? this : FindChild(childName);
    if (!target) return Finish(call, kMissingNode);
    const ValueEntry* entry = target->FindValue(name);
    if (!entry) return Finish(call, kMissingValue);
    // This node's m_write applies even when the value comes from a child.
    return Finish(call, HostWriteVariant(value, entry->value, m_write));
  });
}

STDMETHODIMP CHostOptionsNode::SetNodeValue(BSTR child, BSTR valueName, VARIANT* value, LONG flag, LONG reserved1,
                                            LONG reserved2, LONG level, LONG reserved3) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::SetNodeValue);
    const WideString childName = HostBstrStr(child);
    const WideString name = HostBstrStr(valueName);
    if (Records()) {
      call.entry = HostUtf8(childName);
      call.valueName = HostUtf8(name);
      if (value) call.value.emplace(*value);
      call.flag = flag;
      call.level = level;
      call.reserved = {reserved1, reserved2, reserved3};
    }
    // Both names arrive as BSTRs, so there is no type check; only an empty value name is refused.
    if (name.empty()) return Finish(call, E_INVALIDARG);
    const HRESULT valueHr = CheckStorable(value);
    if (FAILED(valueHr)) return Finish(call, valueHr);
    // Injected failures are keyed by the child name here as well.
    if (auto injected = Injected(HostOperation::SetNodeValue, childName)) return Finish(call, *injected);
    CHostOptionsNode* target = childName.empty() ? this : FindChild(childName);
    // With m_createOnWrite, a missing child is made in one step under the whole name, so "a/b"
    // becomes one child, not two levels.
    if (!target && m_createOnWrite) target = AddChildNode(childName);
    if (!target) return Finish(call, kMissingNode);
    // flag, level and the reserved numbers are logged but do not change how the value is stored.
    target->StoreValue(name, *value);
    return Finish(call, S_OK);
  });
}

// ---- building and reading ----

ATL::CComPtr<CHostOptionsNode> CHostOptionsNode::AddChild(LPCOLESTR name) {
  const WideString childName = HostStr(name);
  CHostOptionsNode* child = FindChild(childName);
  // Returns the existing child when one matches, so a second call with the same name gives the
  // same node.
  return child ? child : AddChildNode(childName);
}

ATL::CComPtr<CHostOptionsNode> CHostOptionsNode::AddChildPath(LPCOLESTR path) {
  ATL::CComPtr<CHostOptionsNode> node = this;
  // Walks one part at a time and reuses existing nodes: "a/b" on an empty root adds a, then b
  // under it.
  for (const WideString& part : SplitPath(path)) node = node->AddChild(part.c_str());
  return node;
}

bool CHostOptionsNode::RemoveChild(LPCOLESTR name) { return EraseChild(HostStr(name)); }

ATL::CComPtr<CHostOptionsNode> CHostOptionsNode::Child(LPCOLESTR name) const { return FindChild(HostStr(name)); }

ATL::CComPtr<CHostOptionsNode> CHostOptionsNode::Find(LPCOLESTR path) const {
  const CHostOptionsNode* node = this;
  for (const WideString& part : SplitPath(path)) {
    node = node->FindChild(part);
    if (!node) return nullptr;
  }
  // The const_cast is there only because CComPtr holds a non-const pointer.
  return const_cast<CHostOptionsNode*>(node);
}

std::vector<std::string> CHostOptionsNode::ChildNames() const {
  std::vector<std::string> names;
  for (const ChildEntry& child : m_children) names.push_back(HostUtf8(child.name));
  return names;
}

void CHostOptionsNode::PutValue(LPCOLESTR name, const VARIANT& value) { StoreValue(HostStr(name), value); }

bool CHostOptionsNode::HasValue(LPCOLESTR name) const { return FindValue(HostStr(name)) != nullptr; }

ATL::CComVariant CHostOptionsNode::PeekValue(LPCOLESTR name) const {
  const ValueEntry* entry = FindValue(HostStr(name));
  return entry ? entry->value : ATL::CComVariant();
}

bool CHostOptionsNode::EraseValue(LPCOLESTR name) {
  const WideString valueName = HostStr(name);
  for (auto it = m_values.begin(); it != m_values.end(); ++it) {
    // StoreValue keeps one entry per case-blind name, so stopping at the first match removes it.
    if (!HostNamesEqualNoCase(it->name, valueName)) continue;
    m_values.erase(it);
    return true;
  }
  return false;
}

std::vector<std::string> CHostOptionsNode::ValueNames() const {
  std::vector<std::string> names;
  for (const ValueEntry& value : m_values) names.push_back(HostUtf8(value.name));
  return names;
}

// ---- failures on demand ----

void CHostOptionsNode::AnswerGetNode(LPCOLESTR child, HostNodeAnswer answer) {
  const WideString childName = HostStr(child);
  for (AnswerEntry& entry : m_answers) {
    // Children match case-blind; a second answer for the same child replaces the first.
    if (!HostNamesEqualNoCase(entry.child, childName)) continue;
    entry.answer = answer;
    return;
  }
  m_answers.push_back(AnswerEntry{childName, answer});
}

void CHostOptionsNode::ClearFailures() {
  CHostDispatchObject::ClearFailures();
  // Besides the base class's failures, the GetNode answers and the hiding of IOptionsNode are
  // reset.
  m_answers.clear();
  m_hideOptionsNode = false;
}

void CHostOptionsNode::MatchChildNamesExactly() {
  // Names distinct without regard to case are distinct with it: the
  // children index again one for one.
  decltype(m_childIndex) index(NameLess{true});
  // Only this node's index changes; children made later take the exact order in AddChildNode,
  // while existing children keep theirs.
  for (const ChildEntry& child : m_children) index.emplace(child.name, child.node);
  // The new index is swapped in only once it is complete, so a failure while building it leaves
  // the old one in use.
  m_childIndex.swap(index);
}

// ---- private ----

namespace {

// _wcsicmp(a, b), with its ASCII stretch compared here: each call of the
// runtime's fetches the locale first (under Wine, some hundred
// nanoseconds), and a lookup among thousands of children makes a dozen.
// _wcsicmp folds ASCII letters to lower case in every locale; from the
// first character outside ASCII on, it compares the rest itself.
int CaseBlindOrder(const OLECHAR* a, const OLECHAR* b) {
  // Example: "Abc" against "abD" folds to "abc" and "abd" and returns 'c' - 'd', which is
  // negative; equal strings reach the shared zero and return 0.
  for (;; ++a, ++b) {
    OLECHAR ca = *a;
    OLECHAR cb = *b;
    if (ca >= 0x80 || cb >= 0x80) return _wcsicmp(a, b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<OLECHAR>(ca + ('a' - 'A'));
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<OLECHAR>(cb + ('a' - 'A'));
    if (ca != cb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
  }
}

}  // namespace

bool CHostOptionsNode::NameLess::operator()(const WideString& a, const WideString& b) const {
  // Exact matching is plain code-unit order, so "A" and "a" are different children.
  if (exact) return a < b;
  // The case-blind comparison first, then the length: names that compare
  // equal up to an embedded U+0000 but differ in length are different names.
  const int order = CaseBlindOrder(a.c_str(), b.c_str());
  if (order != 0) return order < 0;
  // Example: "a\0x" against "a" compares equal up to the zero; sizes 3 and 1 then order "a" first.
  return a.size() < b.size();
}

CHostOptionsNode* CHostOptionsNode::FindChild(const WideString& name) const {
  // A lookup in the ordered index, with the comparator chosen at construction or by
  // MatchChildNamesExactly.
  const auto found = m_childIndex.find(name);
  return found == m_childIndex.end() ? nullptr : found->second;
}

bool CHostOptionsNode::EraseChild(const WideString& name) {
  const auto found = m_childIndex.find(name);
  if (found == m_childIndex.end()) return false;
  const CHostOptionsNode* node = found->second;
  m_childIndex.erase(found);
  // m_children keeps insertion order, so the entry is found by node identity, not by name.
  const auto it = std::find_if(m_children.begin(), m_children.end(),
                               [node](const ChildEntry& child) { return child.node == node; });
  // The child is released after the tree is whole again: a caller's
  // reference may keep it alive, and its values may hold objects whose
  // release calls back into the tree.
  ATL::CComPtr<CHostOptionsNode> removed = std::move(it->node);
  m_children.erase(it);
  return true;
}

CHostOptionsNode* CHostOptionsNode::AddChildNode(const WideString& name) {
  // The child shares this node's log and gets the path parent/name, for example "root/a" under a
  // root named root.
  ATL::CComPtr<CHostOptionsNode> child(new CHostOptionsNode(name, Path() + "/" + HostUtf8(name), Log()));
  child->m_createOnWrite = m_createOnWrite;
  child->m_write = m_write;
  // Exact matching is passed on the same way, through the index's comparator.
  if (m_childIndex.key_comp().exact) child->MatchChildNamesExactly();
  // Every allocation comes before the first change: a child added to the
  // list but not to the index (out of memory between the two) would be
  // added a second time under the same name.
  ChildEntry entry{name, child};
  // Room grows by half at a time: one more at a time, every child added
  // moved all the others.
  if (m_children.size() == m_children.capacity()) m_children.reserve(m_children.size() + m_children.size() / 2 + 4);
  // Callers add a child only after FindChild found nothing, so the name is new to the index.
  m_childIndex.emplace(name, child);
  m_children.push_back(std::move(entry));
  return child;
}

const CHostOptionsNode::ValueEntry* CHostOptionsNode::FindValue(const WideString& name) const {
  // Values are searched linearly and case-blind; the first match wins.
  for (const ValueEntry& value : m_values) {
    if (HostNamesEqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

void CHostOptionsNode::StoreValue(const WideString& name, const VARIANT& value) {
  for (ValueEntry& entry : m_values) {
    if (!HostNamesEqualNoCase(entry.name, name)) continue;
    // A case-blind match keeps its first spelling and takes the new value as a copy.
    entry.value = value;
    return;
  }
  m_values.push_back(ValueEntry{name, ATL::CComVariant(value)});
}

HostNodeAnswer CHostOptionsNode::AnswerFor(const WideString& child) const {
  for (const AnswerEntry& entry : m_answers) {
    if (HostNamesEqualNoCase(entry.child, child)) return entry.answer;
  }
  // With no answer set for the child, GetNode looks the child up as usual.
  return HostNodeAnswer::Child;
}
