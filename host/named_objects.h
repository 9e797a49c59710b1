// Named objects as the host's rack and its test settings keep them: one
// reference per name (names match exactly, case counts), and names that
// answer a null object on demand.
#ifndef VELMORA_HOST_NAMED_OBJECTS_H
#define VELMORA_HOST_NAMED_OBJECTS_H

#include <windows.h>

#include <atlbase.h>

#include <string>
#include <vector>

#include <wide_string.h>

class CHostNamedObjects {
 public:
  // Stores a reference under name, replacing the one it held; null removes.
  // The object a name held is released last, when the store is whole
  // again: its release may call back into the store's owner.
  void Put(const WideString& name, IUnknown* object);
  // The object held under name; null when none.
  IUnknown* Find(const WideString& name) const;
  std::vector<std::string> Names() const;

  // Whether name is to answer a null object (AnswerNull).
  bool AnswersNull(const WideString& name) const;
  void AnswerNull(const WideString& name, bool answer);
  void ClearNullAnswers() { m_nullAnswers.clear(); }

 private:
  struct Entry {
    WideString name;
    ATL::CComPtr<IUnknown> object;
  };

  std::vector<Entry> m_objects;
  std::vector<WideString> m_nullAnswers;
};

#endif  // VELMORA_HOST_NAMED_OBJECTS_H
