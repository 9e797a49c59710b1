// This process's current folder, changed for a scope and changed back at its
// end. Test programs run in their build folder, which is also where the
// target program lies: a test that must tell "started in this folder" from
// "started wherever the caller was" changes the caller's folder first.
#ifndef VELMORA_TESTS_SUPPORT_CURRENT_FOLDER_H
#define VELMORA_TESTS_SUPPORT_CURRENT_FOLDER_H

#include <windows.h>

#include <string>

namespace velmora_test {

class CurrentFolderChange {
 public:
  explicit CurrentFolderChange(const std::basic_string<WCHAR>& folder) {
    WCHAR saved[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, saved);
    m_saved.assign(saved, length <= MAX_PATH ? length : 0);
    m_changed = !m_saved.empty() && SetCurrentDirectoryW(folder.c_str());
  }
  ~CurrentFolderChange() {
    if (m_changed) (void)SetCurrentDirectoryW(m_saved.c_str());  // best effort: the test has its answer
  }
  CurrentFolderChange(const CurrentFolderChange&) = delete;
  CurrentFolderChange& operator=(const CurrentFolderChange&) = delete;

  // Whether the folder was changed; a test that needs it asserts this.
  bool Changed() const { return m_changed; }

 private:
  std::basic_string<WCHAR> m_saved;
  bool m_changed = false;
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_SUPPORT_CURRENT_FOLDER_H
