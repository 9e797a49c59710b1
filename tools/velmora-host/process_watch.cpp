#include "velmora-host/process_watch.h"

#include <algorithm>

#ifdef _WIN32
#include <tlhelp32.h>

#include "host/host_text.h"
#else
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

namespace {

#ifndef _WIN32
// The /proc/<pid>/stat fields after the command name: state, then ppid.
bool StatOf(pid_t pid, char* state, pid_t* parent) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  // A process that ends between the open and the read makes read() fail
  // (ESRCH); the stream's << takes that as no text, where reading through
  // an istreambuf_iterator threw out of the play (any process on the
  // machine is looked at, so it happened whenever one ended at that moment).
  std::ostringstream whole;
  whole << file.rdbuf();
  const std::string text = whole.str();
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  long long ppid = 0;
  if (!(rest >> *state >> ppid)) return false;
  *parent = static_cast<pid_t>(ppid);
  return true;
}

std::string ImageOf(pid_t pid) {
  char path[4096];
  const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path - 1);
  if (length <= 0) return "?";
  const std::string full(path, static_cast<size_t>(length));
  const size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}
#endif

}  // namespace

CProcessWatch::CProcessWatch() {
  for (const WatchedProcess& child : Children()) m_before.push_back(child.pid);
}

bool CProcessWatch::Known(DWORD pid) const {
  if (std::find(m_before.begin(), m_before.end(), pid) != m_before.end()) return true;
  return std::any_of(m_seen.begin(), m_seen.end(), [pid](const WatchedProcess& p) { return p.pid == pid; });
}

std::vector<WatchedProcess> CProcessWatch::TakeNew() {
  std::vector<WatchedProcess> fresh;
  for (const WatchedProcess& child : Children()) {
    if (Known(child.pid)) continue;
    fresh.push_back(child);
    m_seen.push_back(child);
#ifdef _WIN32
    m_handles.emplace_back(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                       child.pid));
#endif
  }
  return fresh;
}

#ifdef _WIN32

std::vector<WatchedProcess> CProcessWatch::Children() const {
  std::vector<WatchedProcess> children;
  ATL::CHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return children;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == self) children.push_back({entry.th32ProcessID, HostUtf8(entry.szExeFile)});
  }
  return children;
}

bool CProcessWatch::IsRunning(DWORD pid) const {
  for (size_t i = 0; i < m_seen.size(); ++i) {
    if (m_seen[i].pid != pid) continue;
    return m_handles[i].IsValid() && WaitForSingleObject(m_handles[i], 0) == WAIT_TIMEOUT;
  }
  return false;
}

void CProcessWatch::End(DWORD pid) {
  for (size_t i = 0; i < m_seen.size(); ++i) {
    if (m_seen[i].pid != pid || !m_handles[i].IsValid()) continue;
    // A process that has already gone refuses; that is the outcome wanted.
    (void)TerminateProcess(m_handles[i], 1);
    // Only to let it go before the report is printed; a slow exit changes nothing.
    (void)WaitForSingleObject(m_handles[i], 10000);
  }
}

#else

std::vector<WatchedProcess> CProcessWatch::Children() const {
  std::vector<WatchedProcess> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  const pid_t self = getpid();
  while (const dirent* item = readdir(proc)) {
    char* end = nullptr;
    const long long pid = strtoll(item->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    char state = 0;
    pid_t parent = 0;
    if (!StatOf(static_cast<pid_t>(pid), &state, &parent) || parent != self) continue;
    children.push_back({static_cast<DWORD>(pid), ImageOf(static_cast<pid_t>(pid))});
  }
  closedir(proc);
  std::sort(children.begin(), children.end(),
            [](const WatchedProcess& a, const WatchedProcess& b) { return a.pid < b.pid; });
  return children;
}

bool CProcessWatch::IsRunning(DWORD pid) const {
  // An exited child stays a zombie until the add-in's handle asks about it.
  char state = 0;
  pid_t parent = 0;
  return StatOf(static_cast<pid_t>(pid), &state, &parent) && parent == getpid() && state != 'Z';
}

void CProcessWatch::End(DWORD pid) {
  // The platform layer reaps it when the add-in's handle goes; a process
  // that went in between refuses the signal, which is the outcome wanted.
  if (IsRunning(pid)) (void)kill(static_cast<pid_t>(pid), SIGKILL);
}

#endif
