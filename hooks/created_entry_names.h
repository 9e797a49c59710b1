// The names of the entries the add-in created in one node of the option
// tree, in the order they were created, each once. The host matches entry
// names without regard to case, so the record does too; an index beside the
// list finds a name in log time, since a list of thousands was otherwise
// compared name by name for every new entry.
#ifndef VELMORA_HOOKS_CREATED_ENTRY_NAMES_H
#define VELMORA_HOOKS_CREATED_ENTRY_NAMES_H

#include <atlbase.h>

#include <deque>
#include <set>

class CCreatedEntryNames {
 public:
  CCreatedEntryNames() = default;
  // The index points into this object's own strings: never shared.
  CCreatedEntryNames(const CCreatedEntryNames&) = delete;
  CCreatedEntryNames& operator=(const CCreatedEntryNames&) = delete;

  // Records name unless it is recorded already (in any case); true when
  // this call added it. Throws std::bad_alloc, recording nothing, when
  // there is no memory for it.
  [[nodiscard]] bool Record(const ATL::CComBSTR& name);
  // Takes back the record Record just made; frees, allocates nothing.
  void ForgetLast();

  const std::deque<ATL::CComBSTR>& Names() const { return m_names; }

 private:
  struct CaseBlindLess {
    bool operator()(const OLECHAR* a, const OLECHAR* b) const { return _wcsicmp(a, b) < 0; }
  };

  std::deque<ATL::CComBSTR> m_names;
  // Points into the BSTRs above, which a deque never moves.
  std::set<const OLECHAR*, CaseBlindLess> m_index;
};

#endif  // VELMORA_HOOKS_CREATED_ENTRY_NAMES_H
