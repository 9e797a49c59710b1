// The names of the entries the add-in created in one node of the option
// tree, in the order they were created, each once. A name is recorded by its
// exact text: a host whose tree tells case apart holds "ViewIt.exe" and
// "viewit.exe" as two entries, and each must be reset; a host that does not
// gets the same entry reset twice, which is harmless. An index beside the
// list finds a name in log time, since a list of thousands was otherwise
// compared name by name for every new entry.
#ifndef VELMORA_HOOKS_CREATED_ENTRY_NAMES_H
#define VELMORA_HOOKS_CREATED_ENTRY_NAMES_H

#include <atlbase.h>

#include <list>
#include <optional>
#include <set>
#include <string_view>

class CCreatedEntryNames {
 public:
  // A list, so that a record stays where it is, and a take-back can name it,
  // whatever is recorded or taken back after it.
  using NameList = std::list<ATL::CComBSTR>;
  using Recorded = NameList::const_iterator;

  CCreatedEntryNames() = default;
  // The index points into this object's own strings: never shared.
  CCreatedEntryNames(const CCreatedEntryNames&) = delete;
  CCreatedEntryNames& operator=(const CCreatedEntryNames&) = delete;

  // Records name unless it is recorded already; the new record when this
  // call added it, nothing when it was there. Throws (std::bad_alloc, or
  // CAtlException for the copy of the name) when there is no memory for
  // it, recording nothing.
  [[nodiscard]] std::optional<Recorded> Record(const ATL::CComBSTR& name);
  // Takes back that one record, made by Record; frees, allocates nothing.
  void Forget(Recorded record) noexcept;

  const NameList& Names() const { return m_names; }

 private:
  struct ExactLess {
    bool operator()(const ATL::CComBSTR* a, const ATL::CComBSTR* b) const { return Text(*a) < Text(*b); }
    static std::basic_string_view<OLECHAR> Text(const ATL::CComBSTR& name) {
      return {name.m_str ? name.m_str : OLESTR(""), name.Length()};
    }
  };

  NameList m_names;
  // Points at the elements above, which a list never moves.
  std::set<const ATL::CComBSTR*, ExactLess> m_index;
};

#endif  // VELMORA_HOOKS_CREATED_ENTRY_NAMES_H
