/*
 * Keeps named COM references in insertion order, found by a linear search with exact name
 * comparison, together with a list of names marked to answer null.
 */
#include "host/named_objects.h"

#include <algorithm>

#include "host/host_text.h"

void CHostNamedObjects::Put(const WideString& name, IUnknown* object) {
  ATL::CComPtr<IUnknown> previous;
  auto it = std::find_if(m_objects.begin(), m_objects.end(), [&](const Entry& entry) { return entry.name == name; });
  if (it != m_objects.end()) {
    // Attach(Detach()) moves the old reference into previous without a Release; previous releases
    // it when the function returns.
    previous.Attach(it->object.Detach());
    if (object) {
      it->object = object;
    } else {
      m_objects.erase(it);
    }
    return;
  }
  // Putting null under an unknown name changes nothing.
  if (object) m_objects.push_back(Entry{name, object});
}

IUnknown* CHostNamedObjects::Find(const WideString& name) const {
  for (const Entry& entry : m_objects) {
    // A borrowed pointer with no AddRef, valid while the entry holds it.
    if (entry.name == name) return entry.object;
  }
  return nullptr;
}

std::vector<std::string> CHostNamedObjects::Names() const {
  std::vector<std::string> names;
  for (const Entry& entry : m_objects) names.push_back(HostUtf8(entry.name));
  return names;
}

bool CHostNamedObjects::AnswersNull(const WideString& name) const {
  return std::find(m_nullAnswers.begin(), m_nullAnswers.end(), name) != m_nullAnswers.end();
}

void CHostNamedObjects::AnswerNull(const WideString& name, bool answer) {
  // Removing first keeps each name in the list at most once; false only removes it.
  m_nullAnswers.erase(std::remove(m_nullAnswers.begin(), m_nullAnswers.end(), name), m_nullAnswers.end());
  if (answer) m_nullAnswers.push_back(name);
}
