// The processes the add-in starts: the children of this process that
// appear while an event is played. The host program itself starts none, so
// every new child is the add-in's. A child is held from the moment it is
// seen (a handle on Windows, its pid's entry on Linux) so that whether it
// still runs can be told at the end, even after it exited.
#ifndef VELMORA_TOOLS_HOST_PROCESS_WATCH_H
#define VELMORA_TOOLS_HOST_PROCESS_WATCH_H

#include <windows.h>

#include <atlbase.h>

#include <string>
#include <vector>

struct WatchedProcess {
  DWORD pid = 0;
  std::string image;  // the program's file name, "velmora_target_program.exe"
};

class CProcessWatch {
 public:
  // The children that run now are not counted as launched.
  CProcessWatch();
  CProcessWatch(const CProcessWatch&) = delete;
  CProcessWatch& operator=(const CProcessWatch&) = delete;

  // The children that appeared since the last call (or the construction).
  std::vector<WatchedProcess> TakeNew();
  // Every child taken so far, in the order they were seen.
  const std::vector<WatchedProcess>& Seen() const { return m_seen; }
  bool IsRunning(DWORD pid) const;
  // Ends one child taken so far and waits for it to go.
  void End(DWORD pid);

 private:
  std::vector<WatchedProcess> Children() const;
  bool Known(DWORD pid) const;

  std::vector<DWORD> m_before;
  std::vector<WatchedProcess> m_seen;
#ifdef _WIN32
  std::vector<ATL::CHandle> m_handles;  // parallel to m_seen; invalid when it could not be opened
#endif
};

#endif  // VELMORA_TOOLS_HOST_PROCESS_WATCH_H
