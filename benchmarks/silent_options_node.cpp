/*
 * Implements the silent option tree. Writes and node additions succeed without storing anything,
 * reads answer fixed values, and name reads and removals report E_NOTIMPL.
 */
#include "benchmarks/silent_options_node.h"

CSilentOptionsNode::CSilentOptionsNode() : CHostDispatchObject("silent", nullptr, HostNameMatch::IgnoreCase) {}

ATL::CComPtr<CSilentOptionsNode> CSilentOptionsNode::Create() {
  return ATL::CComPtr<CSilentOptionsNode>(new CSilentOptionsNode());
}

STDMETHODIMP CSilentOptionsNode::GetName(BSTR* name) {
  if (name) *name = nullptr;
  return E_NOTIMPL;
}

// Every child lookup ignores the name and hands out this node, so nested lookups land back here.
// The AddRef gives the VARIANT its own reference, which the caller's VariantClear releases.
STDMETHODIMP CSilentOptionsNode::GetNode(VARIANT* name, VARIANT* node) {
  if (!node) return E_POINTER;
  node->vt = VT_DISPATCH;
  node->pdispVal = this;
  AddRef();
  return S_OK;
}

STDMETHODIMP CSilentOptionsNode::NodeExists(VARIANT* name, VARIANT_BOOL* exists) {
  // The answer is whatever AnswerEntriesExist last set, whatever the name.
  if (!exists) return E_POINTER;
  *exists = m_entriesExist ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

STDMETHODIMP CSilentOptionsNode::AddNode(BSTR name, LONG reserved) { return S_OK; }

STDMETHODIMP CSilentOptionsNode::RemoveNode(BSTR name) { return E_NOTIMPL; }

STDMETHODIMP CSilentOptionsNode::SetValue(VARIANT* valueName, VARIANT* value, LONG level, LONG reserved1,
                                          LONG reserved2, LONG reserved3) {
  return S_OK;
}

STDMETHODIMP CSilentOptionsNode::GetValue(VARIANT* valueName, VARIANT* value) {
  // The value is initialised to VT_EMPTY so a caller clearing it frees nothing.
  if (value) ::VariantInit(value);
  return E_NOTIMPL;
}

STDMETHODIMP CSilentOptionsNode::GetNodeValue(BSTR child, BSTR valueName, VARIANT* value, LONG reserved1,
                                              LONG reserved2) {
  if (!value) return E_POINTER;
  // Every read answers the number 1, whatever child or value name is asked.
  value->vt = VT_I4;
  value->lVal = 1;
  return S_OK;
}

STDMETHODIMP CSilentOptionsNode::SetNodeValue(BSTR child, BSTR valueName, VARIANT* value, LONG flag,
                                              LONG reserved1, LONG reserved2, LONG level, LONG reserved3) {
  // Each write is accepted and dropped.
  return S_OK;
}
