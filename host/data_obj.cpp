/*
 * Implements a host data object that keeps named VARIANT items in a vector, in the order each name
 * was first stored. The COM methods start a logged record, check arguments, ask Injected whether a
 * planned result replaces the call, then read or write the items and Finish the record. The plain
 * C++ helpers (SetList, PeekItem, RemoveItem, ItemNames) reach the same items directly and log
 * nothing. The history methods only log and return E_NOTIMPL.
 */
#include "host/data_obj.h"

#include <algorithm>
#include <utility>

ATL::CComPtr<CHostDataObj> CHostDataObj::Create(std::shared_ptr<CHostCallLog> log) {
  return ATL::CComPtr<CHostDataObj>(new CHostDataObj(std::move(log)));
}

STDMETHODIMP CHostDataObj::GetItemByName(BSTR name, VARIANT* item) {
  return GuardComCall([&]() -> HRESULT {
    const WideString itemName = HostBstrStr(name);
    CHostCall call = NewCall(HostOperation::GetItemByName, itemName);
    if (!item) return Finish(call, E_POINTER);
    // The out-parameter is passed so that a planned OtherType fault can put a fresh host object
    // into it.
    if (auto injected = Injected(HostOperation::GetItemByName, itemName, item)) return Finish(call, *injected);
    const Item* held = FindItem(itemName);
    // An absent item returns m_absentResult and leaves *item as the caller passed it;
    // ClearFailures resets that result to S_OK.
    if (!held) return Finish(call, m_absentResult);
    return Finish(call, HostWriteVariant(item, held->value, m_write));
  });
}

STDMETHODIMP CHostDataObj::SetItemByName(BSTR name, VARIANT* item, LONG setInGlobalSettings) {
  return StoreFromCaller(HostOperation::SetItemByName, name, item, setInGlobalSettings);
}

STDMETHODIMP CHostDataObj::SetItemByNameEx(BSTR name, VARIANT* item, LONG setInGlobalSettings, LONG setDirtyBit) {
  return StoreFromCaller(HostOperation::SetItemByNameEx, name, item, setInGlobalSettings);
}

STDMETHODIMP CHostDataObj::GetHistoryByName(BSTR name, SAFEARRAY** history) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::GetHistoryByName, HostBstrStr(name));
    // The caller's pointer is nulled even though the call is not implemented.
    if (history) *history = nullptr;
    return Finish(call, E_NOTIMPL);
  });
}

STDMETHODIMP CHostDataObj::SetHistoryByName(BSTR name, SAFEARRAY* history) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::SetHistoryByName, HostBstrStr(name));
    return Finish(call, E_NOTIMPL);
  });
}

HRESULT CHostDataObj::StoreFromCaller(HostOperation operation, BSTR name, VARIANT* item, LONG setInGlobalSettings) {
  return GuardComCall([&]() -> HRESULT {
    const WideString itemName = HostBstrStr(name);
    CHostCall call = NewCall(operation, itemName);
    // The value and flag are recorded before the checks, so a rejected call still shows what the
    // caller passed.
    if (Records()) {
      if (item) call.value.emplace(*item);
      call.flag = setInGlobalSettings;
    }
    // The checks run in this order: an empty name gives E_INVALIDARG before a null item is
    // noticed. A by-reference VARIANT is refused because it would store a pointer into the
    // caller's memory.
    if (itemName.empty()) return Finish(call, E_INVALIDARG);
    if (!item) return Finish(call, E_POINTER);
    if (item->vt & VT_BYREF) return Finish(call, E_INVALIDARG);
    // Injected comes after the checks, so only calls with valid arguments are counted and can meet
    // a planned fault.
    if (auto injected = Injected(operation, itemName)) return Finish(call, *injected);
    SetItem(itemName.c_str(), *item);
    return Finish(call, S_OK);
  });
}

// Names match exactly. Storing again under an existing name replaces the value in place, so the
// item keeps its first position.
void CHostDataObj::SetItem(LPCOLESTR name, const VARIANT& value) {
  const WideString itemName = HostStr(name);
  for (Item& item : m_items) {
    if (item.name != itemName) continue;
    item.value = value;
    return;
  }
  m_items.push_back(Item{itemName, ATL::CComVariant(value)});
}

HRESULT CHostDataObj::StoreBuilt(LPCOLESTR name, const ATL::CComVariant& value) {
  // A VT_ERROR value from a builder signals that building failed; its scode is returned and
  // nothing is stored. An E_INVALIDARG table therefore leaves any older item of that name
  // untouched.
  if (value.vt == VT_ERROR) return value.scode;
  SetItem(name, value);
  return S_OK;
}

HRESULT CHostDataObj::SetList(LPCOLESTR name, const std::vector<ATL::CComVariant>& column1, ULONG columns) {
  return StoreBuilt(name, HostVariantTable(column1, columns));
}

HRESULT CHostDataObj::SetOneDimensionalList(LPCOLESTR name, const std::vector<ATL::CComVariant>& cells) {
  return StoreBuilt(name, HostVariantVector(cells));
}

bool CHostDataObj::HasItem(LPCOLESTR name) const { return FindItem(HostStr(name)) != nullptr; }

ATL::CComVariant CHostDataObj::PeekItem(LPCOLESTR name) const {
  const Item* item = FindItem(HostStr(name));
  // An absent name yields an empty VARIANT (VT_EMPTY).
  return item ? item->value : ATL::CComVariant();
}

bool CHostDataObj::RemoveItem(LPCOLESTR name) {
  const WideString itemName = HostStr(name);
  auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.name == itemName; });
  if (it == m_items.end()) return false;
  // The value is cleared after the item list is whole again: it may hold an
  // object whose release calls back into this one.
  ATL::CComVariant removed;
  removed.Attach(it->value.AsInput());
  m_items.erase(it);
  return true;
}

std::vector<std::string> CHostDataObj::ItemNames() const {
  std::vector<std::string> names;
  for (const Item& item : m_items) names.push_back(HostUtf8(item.name));
  return names;
}

void CHostDataObj::ClearFailures() {
  CHostDispatchObject::ClearFailures();
  m_absentResult = S_OK;
}

const CHostDataObj::Item* CHostDataObj::FindItem(const WideString& name) const {
  for (const Item& item : m_items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

CHostCall CHostDataObj::NewCall(HostOperation operation, const WideString& name) const {
  CHostCall call = CHostDispatchObject::NewCall(operation);
  // The item name is filled in only when the log keeps records, so no text is built otherwise.
  if (Records()) call.entry = HostUtf8(name);
  return call;
}
