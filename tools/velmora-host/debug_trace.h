// What the add-in writes with OutputDebugStringW ("KexDbg: ..."), taken as
// it is written, so that each line can be shown where it happened: texts
// are kept with the position the caller's clock had when they arrived (the
// host's call count), so that they can be merged with the host calls
// around them.
#ifndef VELMORA_TOOLS_HOST_DEBUG_TRACE_H
#define VELMORA_TOOLS_HOST_DEBUG_TRACE_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "host/debug_output_listener.h"

struct TraceLine {
  size_t position = 0;
  std::string text;  // UTF-8, without the trailing line break
};

class CDebugTrace {
 public:
  explicit CDebugTrace(std::function<size_t()> clock);
  CDebugTrace(const CDebugTrace&) = delete;
  CDebugTrace& operator=(const CDebugTrace&) = delete;

  // False when the process's debug output cannot be listened to.
  bool IsListening() const { return m_listener.IsListening(); }
  // The lines written since the last Take.
  std::vector<TraceLine> Take();

 private:
  void Add(const WCHAR* text, size_t length);

  std::function<size_t()> m_clock;
  std::vector<TraceLine> m_lines;
  // Last, so that it stops listening before the lines go.
  CDebugOutputListener m_listener;
};

#endif  // VELMORA_TOOLS_HOST_DEBUG_TRACE_H
