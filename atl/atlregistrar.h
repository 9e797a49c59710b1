// CRegObject: the registrar. It runs a registration script, the text that
// names registry keys and their values in a tree, in register or unregister
// mode, with "%NAME%" variables taken from a replacement map.
//
// The syntax it reads (keywords in any case):
//
//   script   := root*
//   root     := HKCR | HKEY_CLASSES_ROOT | HKCU | HKEY_CURRENT_USER
//             | HKLM | HKEY_LOCAL_MACHINE   '{' entry* '}'
//   entry    := [NoRemove] name ['=' value] ['{' entry* '}']   a key
//             | val name '=' value                             a named value
//   value    := s 'text' | d 'number'          REG_SZ | REG_DWORD
//   name     := 'quoted text' | a word ending at a blank or '='
//
// In quoted text, '' stands for one quote. "%NAME%" is replaced by the map's
// text for NAME, "%%" by "%", in names and values alike; the replacement is
// literal, so a file name holding a quote cannot change the script's shape.
//
// Register mode creates every key and writes its values. Unregister mode
// deletes every key with all it holds, except keys marked NoRemove: those
// stay, their listed named values are deleted and their entries visited.
// A key already missing is not an error.
//
// The whole script is read before anything is written. A script that breaks
// the syntax, names a variable the map lacks, or asks for what this registrar
// does not do (ForceRemove, Delete, other value types, other roots) is
// refused with HRESULT_FROM_WIN32(ERROR_INVALID_DATA) and changes nothing.
// When a registry call fails while registering, the keys this run created
// are deleted again and the call's error is returned.
#ifndef VELMORA_ATL_ATLREGISTRAR_H
#define VELMORA_ATL_ATLREGISTRAR_H

#include <windows.h>
#include <objbase.h>

#include <map>

#include "wide_string.h"

namespace ATL {

// One row of a replacement map; a map ends with a row of two nulls.
struct ATL_REGMAP_ENTRY {
  LPCOLESTR szKey;
  LPCOLESTR szData;
};

class CRegObject {
 public:
  // A later entry for the same key replaces the earlier one. The key is
  // matched case-insensitively, as "%name%" and "%NAME%" are one variable.
  HRESULT AddReplacement(LPCOLESTR key, LPCOLESTR item);
  HRESULT ClearReplacements();

  [[nodiscard]] HRESULT StringRegister(LPCOLESTR script);
  [[nodiscard]] HRESULT StringUnregister(LPCOLESTR script);

 private:
  HRESULT Run(LPCOLESTR script, bool registering);

  std::map<WideString, WideString> m_replacements;
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLREGISTRAR_H
