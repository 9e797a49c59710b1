#include "hooks/created_entry_names.h"

bool CCreatedEntryNames::Record(const ATL::CComBSTR& name) {
  if (m_index.count(name.m_str) != 0) return false;
  m_names.push_back(name);
  // The copy's own string is indexed; an index that cannot grow takes the
  // copy back, so the two never disagree.
  try {
    m_index.insert(m_names.back().m_str);
  } catch (...) {
    m_names.pop_back();
    throw;
  }
  return true;
}

void CCreatedEntryNames::ForgetLast() {
  (void)m_index.erase(m_names.back().m_str);  // made with the record: one element
  m_names.pop_back();
}
