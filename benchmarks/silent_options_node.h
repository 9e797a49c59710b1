// An option tree whose calls cost nothing: it answers every call the add-in
// makes and keeps and records nothing. Every child it hands out is the node
// itself, every value read is VT_I4 1, and whether a process entry exists is
// what the benchmark says, so that the add-in takes the same paths as
// against the recording tree. An update against it times the add-in alone.
#ifndef VELMORA_BENCHMARKS_SILENT_OPTIONS_NODE_H
#define VELMORA_BENCHMARKS_SILENT_OPTIONS_NODE_H

#include "host/host_object.h"

class CSilentOptionsNode final : public CHostDispatchObject<IOptionsNode> {
 public:
  static ATL::CComPtr<CSilentOptionsNode> Create();

  // NodeExists answers this for every name (false at first).
  void AnswerEntriesExist(bool exist) { m_entriesExist = exist; }

  // IOptionsNode
  STDMETHOD(GetName)(BSTR* name) override;
  STDMETHOD(GetNode)(VARIANT* name, VARIANT* node) override;
  STDMETHOD(NodeExists)(VARIANT* name, VARIANT_BOOL* exists) override;
  STDMETHOD(AddNode)(BSTR name, LONG reserved) override;
  STDMETHOD(RemoveNode)(BSTR name) override;
  STDMETHOD(SetValue)(VARIANT* valueName, VARIANT* value, LONG level, LONG reserved1, LONG reserved2,
                      LONG reserved3) override;
  STDMETHOD(GetValue)(VARIANT* valueName, VARIANT* value) override;
  STDMETHOD(GetNodeValue)(BSTR child, BSTR valueName, VARIANT* value, LONG reserved1, LONG reserved2) override;
  STDMETHOD(SetNodeValue)(BSTR child, BSTR valueName, VARIANT* value, LONG flag, LONG reserved1, LONG reserved2,
                          LONG level, LONG reserved3) override;

 private:
  CSilentOptionsNode();

  bool m_entriesExist = false;
};

#endif  // VELMORA_BENCHMARKS_SILENT_OPTIONS_NODE_H
