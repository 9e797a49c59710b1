// Windows path <-> Linux path mapping.
#include "kernel32/paths.h"

#include <windef.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include "kernel32/utf_convert.h"

namespace platform_internal {

namespace {

// Where C: lives when no Wine prefix names one.
constexpr const char* kFallbackDriveC = "/tmp/velmora-drive-c";

struct DriveTable {
  std::mutex lock;
  bool configured = false;
  std::map<char16_t, std::string> folders;
  // realpath() of a folder, once it resolved: every path the layer hands back
  // goes through ToWindowsPath, and resolving each drive's folder again each
  // time cost more than the rest of the conversion.
  std::map<std::string, std::string> canonical;
};

DriveTable& Drives() {
  static DriveTable table;
  return table;
}

char16_t UpperDrive(char16_t letter) {
  return (letter >= u'a' && letter <= u'z') ? static_cast<char16_t>(letter - u'a' + u'A') : letter;
}

void ConfigureDefaults(DriveTable& table) {
  if (table.configured) return;
  table.configured = true;
  table.folders[u'Z'] = "/";
  const char* prefix = getenv("WINEPREFIX");
  if (prefix && *prefix) {
    table.folders[u'C'] = std::string(prefix) + "/drive_c";
  } else {
    table.folders[u'C'] = kFallbackDriveC;
  }
}

bool IsFallbackFolder(const std::string& folder) { return folder == kFallbackDriveC; }

std::string LinuxCurrentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (!getcwd(&buffer[0], buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

// Called with the table locked. A folder that does not resolve yet (the
// layer's own C: before its first use) is not remembered.
const std::string& CanonicalDriveFolder(DriveTable& table, const std::string& folder) {
  auto known = table.canonical.find(folder);
  if (known != table.canonical.end()) return known->second;
  std::unique_ptr<char, decltype(&free)> resolved(realpath(folder.c_str(), nullptr), &free);
  if (!resolved) return folder;
  return table.canonical.emplace(folder, std::string(resolved.get())).first->second;
}

void AppendName(std::string* path, const std::string& name) {
  if (path->empty() || path->back() != '/') *path += '/';
  *path += name;
}

std::string JoinLinux(const std::string& folder, const std::string& name) {
  std::string path = folder;
  AppendName(&path, name);
  return path;
}

// An open folder's descriptor, closed when it goes.
class FolderDescriptor {
 public:
  explicit FolderDescriptor(const std::string& folder)
      : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderDescriptor() {
    if (m_fd >= 0) (void)close(m_fd);  // read-only: nothing to lose
  }
  FolderDescriptor(const FolderDescriptor&) = delete;
  FolderDescriptor& operator=(const FolderDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string FoldCase(const std::u16string& text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = towlower(c);
  return folded;
}

std::string DriveFolder(char16_t letter) {
  DriveTable& table = Drives();
  std::string folder;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    ConfigureDefaults(table);
    auto found = table.folders.find(UpperDrive(letter));
    if (found == table.folders.end()) return std::string();
    folder = found->second;
  }
  // The layer's own C: folder is made on first use; a Wine prefix's is Wine's.
  if (IsFallbackFolder(folder)) mkdir(folder.c_str(), 0777);
  return folder;
}

void SetDriveFolder(char16_t letter, const std::string& folder) {
  DriveTable& table = Drives();
  std::lock_guard<std::mutex> guard(table.lock);
  ConfigureDefaults(table);
  table.canonical.clear();
  if (folder.empty()) {
    table.folders.erase(UpperDrive(letter));
  } else {
    table.folders[UpperDrive(letter)] = folder;
  }
}

void ResetDriveFolders() {
  DriveTable& table = Drives();
  std::lock_guard<std::mutex> guard(table.lock);
  table.folders.clear();
  table.canonical.clear();
  table.configured = false;
}

std::u16string CurrentDirectory() { return ToWindowsPath(LinuxCurrentDirectory()); }

std::vector<std::u16string> SplitNames(const std::u16string& text) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !IsPathSeparator(text[end])) ++end;
    // Whole names at once: paths from the host may be tens of thousands of
    // units long.
    if (end > start) names.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return names;
}

bool FullWindowsPath(const std::u16string& path, std::u16string* full) {
  std::u16string text = path;
  // "\\?\C:\..." names the same file as "C:\...".
  if (text.size() >= 4 && text[0] == u'\\' && text[1] == u'\\' && text[2] == u'?' && text[3] == u'\\') {
    text.erase(0, 4);
  }
  if (text.empty()) return false;
  if (text.size() >= 2 && IsPathSeparator(text[0]) && IsPathSeparator(text[1])) return false;

  // The current directory is asked for only when the path depends on it.
  std::u16string current;
  char16_t drive = 0;
  std::vector<std::u16string> names;
  std::u16string rest;
  if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == u':') {
    drive = text[0];
    rest = text.substr(2);
    const bool rooted = !rest.empty() && IsPathSeparator(rest[0]);
    // "C:name" is relative to the current directory when that is on C:.
    if (!rooted) {
      current = CurrentDirectory();
      if (UpperDrive(drive) == UpperDrive(current[0])) names = SplitNames(current.substr(3));
    }
  } else if (IsPathSeparator(text[0])) {
    current = CurrentDirectory();
    drive = current[0];
    rest = text;
  } else {
    current = CurrentDirectory();
    drive = current[0];
    names = SplitNames(current.substr(3));
    rest = text;
  }
  for (const std::u16string& name : SplitNames(rest)) {
    if (name == u".") continue;
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::u16string result;
  result += drive;
  result += u":\\";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) result += u'\\';
    result += names[i];
  }
  *full = result;
  return true;
}

namespace {

// The scan of FindEntry, for a name whose exact spelling is known to be absent.
bool ScanForEntry(const std::string& folder, const std::u16string& name, std::string* onDisk) {
  // No entry of a Linux folder is longer than NAME_MAX bytes, and a name
  // never has fewer UTF-8 bytes than UTF-16 units: nothing to scan for.
  if (name.size() > NAME_MAX) return false;
  // The entries are read into a buffer on the stack: opendir() allocates a
  // block of its own for every scan, and the shell's searches scan often.
  const FolderDescriptor dir(folder);
  if (dir.get() < 0) return false;
  const std::u16string wanted = FoldCase(name);
  alignas(struct dirent64) char buffer[8192];
  for (;;) {
    const ssize_t size = getdents64(dir.get(), buffer, sizeof buffer);
    if (size <= 0) return false;
    for (ssize_t offset = 0; offset < size;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      const size_t length = strlen(entry->d_name);
      // Each UTF-8 byte gives at most one UTF-16 unit: a shorter name
      // cannot match.
      if (length < wanted.size()) continue;
      const std::string entryName(entry->d_name, length);
      if (entryName == "." || entryName == "..") continue;
      if (FoldCase(FromUtf8(entryName)) == wanted) {
        *onDisk = entryName;
        return true;
      }
    }
  }
}

}  // namespace

bool FindEntry(const std::string& folder, const std::u16string& name, std::string* onDisk) {
  const std::string exact = ToUtf8(name);
  if (Exists(JoinLinux(folder, exact))) {
    *onDisk = exact;
    return true;
  }
  return ScanForEntry(folder, name, onDisk);
}

bool ResolveFullLinuxPath(const std::u16string& full, std::string* linuxPath, bool* found) {
  if (full.size() < 3) return false;
  std::string path = DriveFolder(full[0]);
  if (path.empty()) return false;
  const std::vector<std::u16string> names = SplitNames(full.substr(3));
  std::vector<std::string> exactNames;
  exactNames.reserve(names.size());
  for (const std::u16string& name : names) exactNames.push_back(ToUtf8(name));

  // Most paths are spelled as they are on disk, and most that are not differ
  // in their last name only: the walk below is the general case, and each
  // lookup it saves is a system call on every file the shell searches for.
  std::string parent = path;
  for (size_t i = 0; i + 1 < exactNames.size(); ++i) AppendName(&parent, exactNames[i]);
  std::string exact = parent;
  if (!exactNames.empty()) AppendName(&exact, exactNames.back());
  if (Exists(exact)) {
    *linuxPath = exact;
    *found = true;
    return true;
  }
  if (!names.empty() && Exists(parent)) {
    std::string onDisk;
    *found = ScanForEntry(parent, names.back(), &onDisk);
    *linuxPath = *found ? JoinLinux(parent, onDisk) : exact;
    return true;
  }

  bool resolving = true;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string onDisk;
    if (resolving && FindEntry(path, names[i], &onDisk)) {
      AppendName(&path, onDisk);
    } else {
      resolving = false;
      AppendName(&path, exactNames[i]);
    }
  }
  *linuxPath = path;
  *found = resolving;
  return true;
}

bool ToLinuxPath(const std::u16string& windowsPath, std::string* linuxPath) {
  std::u16string full;
  if (!FullWindowsPath(windowsPath, &full)) return false;
  bool found = false;
  return ResolveFullLinuxPath(full, linuxPath, &found);
}

std::u16string ToWindowsPath(const std::string& linuxPath) {
  char16_t drive = u'Z';
  std::string rest = linuxPath;
  size_t bestLength = 0;
  {
    DriveTable& table = Drives();
    std::lock_guard<std::mutex> guard(table.lock);
    ConfigureDefaults(table);
    for (const auto& entry : table.folders) {
      if (entry.first == u'Z') continue;
      const std::string& folder = CanonicalDriveFolder(table, entry.second);
      if (folder.size() <= bestLength || folder == "/") continue;
      const bool inside = linuxPath.compare(0, folder.size(), folder) == 0 &&
                          (linuxPath.size() == folder.size() || linuxPath[folder.size()] == '/');
      if (!inside) continue;
      drive = entry.first;
      rest = linuxPath.substr(folder.size());
      bestLength = folder.size();
    }
  }
  std::u16string result;
  result += drive;
  result += u':';
  std::u16string converted = FromUtf8(rest);
  for (char16_t& c : converted) {
    if (c == u'/') c = u'\\';
  }
  // Drop a trailing separator except the root's.
  while (converted.size() > 1 && converted.back() == u'\\') converted.pop_back();
  if (converted.empty()) converted = u"\\";
  if (converted[0] != u'\\') result += u'\\';
  result += converted;
  return result;
}

}  // namespace platform_internal
