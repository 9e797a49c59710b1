#include "hooks/created_entry_names.h"

std::optional<CCreatedEntryNames::Recorded> CCreatedEntryNames::Record(const ATL::CComBSTR& name) {
  if (m_index.count(&name) != 0) return std::nullopt;
  m_names.push_back(name);
  const NameList::iterator added = std::prev(m_names.end());
  // The copy itself is indexed; an index that cannot grow takes the copy
  // back, so the two never disagree.
  try {
    m_index.insert(&*added);
  } catch (...) {
    m_names.erase(added);
    throw;
  }
  return added;
}

void CCreatedEntryNames::Forget(Recorded record) noexcept {
  (void)m_index.erase(&*record);  // made with the record: one element
  m_names.erase(record);
}
