/*
 * Runs registration scripts in three steps: the text is split into tokens, parsed with the
 * replacements into a tree of hives, keys and values, and only then applied to the registry. A
 * script that fails to tokenize or parse therefore changes nothing. Registering creates keys and
 * writes values from the top down, recording each key it newly creates; on any failure those keys
 * are deleted again, deepest first. Unregistering deletes named values and whole key trees, except
 * NoRemove keys, whose children are visited instead, and it continues past failures. The
 * replacement map stays on the CRegObject across runs until it is cleared.
 */
#include "atlregistrar.h"

#include <winreg.h>

#include "atlregkey.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace ATL {
namespace {

// Every tokenizing or parsing failure, whatever its cause, is reported as this one HRESULT.
const HRESULT kRefused = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Only ASCII a to z are folded and other characters pass unchanged, so keywords and replacement
// names match without regard to ASCII case only.
WCHAR UpperAscii(WCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<WCHAR>(c - 'a' + 'A') : c; }

WideString UpperAscii(const WideString& text) {
  WideString upper = text;
  for (WCHAR& c : upper) c = UpperAscii(c);
  return upper;
}

// The word must equal the uppercase keyword apart from ASCII case, with the same length: "hkcr"
// matches "HKCR", "HK" fails inside the loop, and "HKCRX" fails at the final length check.
bool IsKeyword(const WideString& word, const char* keyword) {
  size_t i = 0;
  for (; keyword[i]; ++i) {
    if (i >= word.size() || UpperAscii(word[i]) != static_cast<WCHAR>(keyword[i])) return false;
  }
  return i == word.size();
}

bool IsBlank(WCHAR c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Token {
  enum Kind { kWord, kQuoted, kEquals, kOpen, kClose } kind;
  WideString text;
};

// Splits the script into words, quoted texts and the three marks. A word
// ends at a blank or '='; "{" and "}" are marks only when they stand alone,
// so that a key named "{...}" (a class identifier) is one word.
bool Tokenize(LPCOLESTR script, std::vector<Token>* tokens) {
  const OLECHAR* p = script;
  while (*p) {
    if (IsBlank(*p)) {
      ++p;
      continue;
    }
    if (*p == '=') {
      tokens->push_back({Token::kEquals, WideString()});
      ++p;
      continue;
    }
    // A quoted text runs to the next lone quote, and two quotes in a row stand for one, so 'it''s'
    // gives it's; a missing closing quote fails the whole script.
    if (*p == '\'') {
      WideString text;
      ++p;
      for (;;) {
        if (!*p) return false;  // unterminated
        if (*p == '\'') {
          if (p[1] != '\'') break;
          ++p;
        }
        text += *p++;
      }
      ++p;
      tokens->push_back({Token::kQuoted, text});
      continue;
    }
    WideString word;
    while (*p && !IsBlank(*p) && *p != '=') word += *p++;
    // A brace glued to other characters, as in {abc or x{, stays part of the word.
    if (word.size() == 1 && word[0] == '{') {
      tokens->push_back({Token::kOpen, WideString()});
    } else if (word.size() == 1 && word[0] == '}') {
      tokens->push_back({Token::kClose, WideString()});
    } else {
      tokens->push_back({Token::kWord, word});
    }
  }
  return true;
}

// One key or named value of the parsed tree: text keeps the replaced data for both types, number
// holds the parsed value only for REG_DWORD, and children come from the key's block.
struct Entry {
  bool isNamedValue = false;
  bool noRemove = false;
  WideString name;
  bool hasValue = false;
  DWORD type = REG_SZ;
  WideString text;
  DWORD number = 0;
  std::vector<Entry> children;
};

// The entries under one hive; a script may name several roots one after another.
struct Root {
  HKEY key;
  std::vector<Entry> entries;
};

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const std::map<WideString, WideString>& replacements)
      : m_tokens(tokens), m_replacements(replacements) {}

  // Each pass reads one root: its hive name, an opening brace, then entries up to the matching
  // closing brace. An empty token list yields no roots and succeeds.
  bool ParseScript(std::vector<Root>* roots) {
    while (m_next < m_tokens.size()) {
      Root root;
      if (!ParseRootName(&root.key)) return false;
      if (!Take(Token::kOpen)) return false;
      if (!ParseEntries(&root.entries)) return false;
      roots->push_back(std::move(root));
    }
    return true;
  }

 private:
  bool ParseRootName(HKEY* key) {
    const Token* token = Peek();
    if (!token || token->kind != Token::kWord) return false;
    const WideString& word = token->text;
    if (IsKeyword(word, "HKCR") || IsKeyword(word, "HKEY_CLASSES_ROOT")) {
      *key = HKEY_CLASSES_ROOT;
    } else if (IsKeyword(word, "HKCU") || IsKeyword(word, "HKEY_CURRENT_USER")) {
      *key = HKEY_CURRENT_USER;
    } else if (IsKeyword(word, "HKLM") || IsKeyword(word, "HKEY_LOCAL_MACHINE")) {
      *key = HKEY_LOCAL_MACHINE;
    } else {
      return false;
    }
    ++m_next;
    return true;
  }

  // Entries up to and including the closing mark of their block.
  bool ParseEntries(std::vector<Entry>* entries) {
    for (;;) {
      const Token* token = Peek();
      if (!token) return false;
      if (token->kind == Token::kClose) {
        ++m_next;
        return true;
      }
      Entry entry;
      if (!ParseEntry(&entry)) return false;
      entries->push_back(std::move(entry));
    }
  }

  // Only called with a token present, since ParseEntries checks for null first. At most one of
  // NoRemove and Val is read as a prefix.
  bool ParseEntry(Entry* entry) {
    const Token* token = Peek();
    if (token->kind == Token::kWord) {
      if (IsKeyword(token->text, "NOREMOVE")) {
        entry->noRemove = true;
        ++m_next;
      } else if (IsKeyword(token->text, "VAL")) {
        entry->isNamedValue = true;
        ++m_next;
      } else if (IsKeyword(token->text, "FORCEREMOVE") || IsKeyword(token->text, "DELETE")) {
        return false;  // not done by this registrar
      }
    }
    if (!ParseName(&entry->name)) return false;
    if (entry->isNamedValue) {
      // A named value always has its data, and no block.
      return Take(Token::kEquals) && ParseValue(entry);
    }
    token = Peek();
    // A key may have a default value, a block, both or neither, as in key = s 'text' { ... }.
    if (token && token->kind == Token::kEquals) {
      ++m_next;
      if (!ParseValue(entry)) return false;
    }
    token = Peek();
    if (token && token->kind == Token::kOpen) {
      ++m_next;
      return ParseEntries(&entry->children);
    }
    return true;
  }

  bool ParseName(WideString* name) {
    const Token* token = Peek();
    // A quoted name lets a key or value name hold blanks or '='.
    if (!token || (token->kind != Token::kWord && token->kind != Token::kQuoted)) return false;
    ++m_next;
    if (!Replace(token->text, name)) return false;
    // A key or value name is never empty, and a key name holds no
    // backslash: each key of the tree is its own entry.
    return !name->empty() && name->find('\\') == WideString::npos;
  }

  // The type word is S (string) or D (number), then quoted data that goes through the replacements
  // before a D value is parsed, so '%COUNT%' can supply a number.
  bool ParseValue(Entry* entry) {
    const Token* type = Peek();
    if (!type || type->kind != Token::kWord) return false;
    const bool isString = IsKeyword(type->text, "S");
    const bool isNumber = IsKeyword(type->text, "D");
    if (!isString && !isNumber) return false;
    ++m_next;
    const Token* data = Peek();
    if (!data || data->kind != Token::kQuoted) return false;
    ++m_next;
    entry->hasValue = true;
    if (!Replace(data->text, &entry->text)) return false;
    if (isString) {
      entry->type = REG_SZ;
      return true;
    }
    entry->type = REG_DWORD;
    return ParseNumber(entry->text, &entry->number);
  }

  // Decimal, or hexadecimal after "0x"; at most 32 bits.
  static bool ParseNumber(const WideString& text, DWORD* number) {
    // Example: "0x1F" sets base 16 and skips two characters, then 1 gives 1 and F gives 1*16+15 =
    // 31. "0x" alone is read as decimal and fails at x. "4294967296" fails once value passes
    // 0xFFFFFFFF, which also keeps value*base from overflowing.
    unsigned long long value = 0;
    size_t i = 0;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      i = 2;
    }
    // Empty text, with nothing after any prefix, is refused.
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
      const WCHAR c = UpperAscii(text[i]);
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (base == 16 && c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
      value = value * base + digit;
      if (value > 0xFFFFFFFFull) return false;
    }
    *number = static_cast<DWORD>(value);
    return true;
  }

  // Each %NAME% is swapped for its replacement, looked up with the name uppercased, and %% gives
  // one %. An unmatched % or an unknown name fails. Example: with MODULE mapped to lib.dll,
  // "%module%,1" becomes "lib.dll,1". Inserted text is not scanned again.
  bool Replace(const WideString& text, WideString* result) const {
    result->clear();
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') {
        *result += text[i];
        continue;
      }
      const size_t end = text.find('%', i + 1);
      if (end == WideString::npos) return false;
      if (end == i + 1) {
        *result += '%';
      } else {
        auto found = m_replacements.find(UpperAscii(text.substr(i + 1, end - i - 1)));
        if (found == m_replacements.end()) return false;
        *result += found->second;
      }
      i = end;
    }
    return true;
  }

  // Null past the end of the tokens, which callers treat as a truncated script.
  const Token* Peek() const { return m_next < m_tokens.size() ? &m_tokens[m_next] : nullptr; }
  bool Take(Token::Kind kind) {
    const Token* token = Peek();
    if (!token || token->kind != kind) return false;
    ++m_next;
    return true;
  }

  const std::vector<Token>& m_tokens;
  const std::map<WideString, WideString>& m_replacements;
  size_t m_next = 0;
};

HRESULT FromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

LSTATUS WriteValue(HKEY key, LPCOLESTR name, const Entry& entry) {
  if (entry.type == REG_DWORD) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&entry.number), sizeof(DWORD));
  }
  // The byte count includes the terminator: "abc" gives (3+1)*2 = 8 bytes.
  const DWORD bytes = static_cast<DWORD>((entry.text.size() + 1) * sizeof(WCHAR));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.text.c_str()), bytes);
}

// A key created by this run, to be deleted again if the run fails.
struct CreatedKey {
  // path is relative to root, so RegDeleteTreeW can remove it straight from the hive.
  HKEY root;
  WideString path;
};

class Writer {
 public:
  // Walks the tree depth first. Named values go into parent, which is the hive itself at the top.
  // Each key is created or opened under parent, then its default value and its children are
  // written. root and parentPath carry the full path for Undo.
  HRESULT Register(HKEY root, HKEY parent, const WideString& parentPath, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
      if (entry.isNamedValue) {
        const HRESULT hr = FromStatus(WriteValue(parent, entry.name.c_str(), entry));
        if (FAILED(hr)) return hr;
        continue;
      }
      const WideString path = parentPath.empty() ? entry.name : parentPath + WideString(1, '\\') + entry.name;
      CRegKey key;
      DWORD disposition = 0;
      HRESULT hr = FromStatus(RegCreateKeyExW(parent, entry.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              KEY_READ | KEY_WRITE, nullptr, key.Receive(), &disposition));
      if (FAILED(hr)) return hr;
      // Recorded right after creation, before its value and children, so a later failure still
      // removes it. Keys that existed already are never recorded, and values written into them
      // stay.
      if (disposition == REG_CREATED_NEW_KEY) m_created.push_back({root, path});
      if (entry.hasValue) {
        hr = FromStatus(WriteValue(key, nullptr, entry));
        if (FAILED(hr)) return hr;
      }
      hr = Register(root, key, path, entry.children);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // Deletes what this run created, the deepest first.
  void Undo() {
    // m_created is in creation order, with parents before children, so walking it backwards
    // deletes a subkey before its parent.
    for (auto created = m_created.rbegin(); created != m_created.rend(); ++created) {
      // Best effort: the run has failed already, and its error is the one reported.
      (void)RegDeleteTreeW(created->root, created->path.c_str());
    }
  }

  // Continues past a failure, so that as much as possible goes; the first
  // failure is the result.
  static HRESULT Unregister(HKEY parent, const std::vector<Entry>& entries) {
    HRESULT result = S_OK;
    for (const Entry& entry : entries) {
      LSTATUS status = ERROR_SUCCESS;
      // A NoRemove key keeps itself and is only opened to remove its children, while removing a
      // plain key takes its whole subtree.
      if (entry.isNamedValue) {
        status = RegDeleteValueW(parent, entry.name.c_str());
      } else if (!entry.noRemove) {
        status = RegDeleteTreeW(parent, entry.name.c_str());
      } else {
        CRegKey key;
        status = RegOpenKeyExW(parent, entry.name.c_str(), 0, KEY_READ | KEY_WRITE, key.Receive());
        if (status == ERROR_SUCCESS) {
          const HRESULT hr = Unregister(key, entry.children);
          if (SUCCEEDED(result)) result = hr;
        }
      }
      // A value or key that is already absent counts as removed.
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && SUCCEEDED(result)) {
        result = HRESULT_FROM_WIN32(status);
      }
    }
    return result;
  }

 private:
  std::vector<CreatedKey> m_created;
};

}  // namespace

HRESULT CRegObject::AddReplacement(LPCOLESTR key, LPCOLESTR item) {
  // A null or empty name, or null data, is refused.
  if (!key || !item || !*key) return E_INVALIDARG;
  try {
    // Names are stored uppercased, so lookups in Replace ignore ASCII case. A repeated name
    // replaces the earlier data.
    m_replacements[UpperAscii(WideString(key))] = item;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CRegObject::ClearReplacements() {
  m_replacements.clear();
  return S_OK;
}

HRESULT CRegObject::StringRegister(LPCOLESTR script) { return Run(script, true); }

HRESULT CRegObject::StringUnregister(LPCOLESTR script) { return Run(script, false); }

// Tokens and the tree are built before any registry call. An allocation failure anywhere,
// including while writing, removes the keys created so far and gives E_OUTOFMEMORY.
HRESULT CRegObject::Run(LPCOLESTR script, bool registering) {
  if (!script) return E_INVALIDARG;
  Writer writer;
  try {
    std::vector<Token> tokens;
    if (!Tokenize(script, &tokens)) return kRefused;
    std::vector<Root> roots;
    Parser parser(tokens, m_replacements);
    if (!parser.ParseScript(&roots)) return kRefused;

    // Unregistering visits every root and reports the first failure; the writer stays unused.
    if (!registering) {
      HRESULT result = S_OK;
      for (const Root& root : roots) {
        const HRESULT hr = Writer::Unregister(root.key, root.entries);
        if (SUCCEEDED(result)) result = hr;
      }
      return result;
    }
    for (const Root& root : roots) {
      const HRESULT hr = writer.Register(root.key, root.key, WideString(), root.entries);
      // A failure in any root removes every key this run created, including those of earlier
      // roots.
      if (FAILED(hr)) {
        writer.Undo();
        return hr;
      }
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    writer.Undo();
    return E_OUTOFMEMORY;
  }
}

}  // namespace ATL
