// What the add-in writes with OutputDebugStringW ("KexDbg: ..."), taken as
// it is written, so that each line can be shown where it happened.
//
// Windows (and Wine): OutputDebugStringW raises DBG_PRINTEXCEPTION_WIDE_C
// (Wine 8 and Windows 10 on) or, through OutputDebugStringA,
// DBG_PRINTEXCEPTION_C, for a debugger to take. A vectored exception
// handler is the first to see them in the process itself: it keeps the
// text and continues, as a debugger that took the text does, so the
// system's fallbacks (the DBWIN buffer) are not used. Linux: the platform
// layer's debug-output sink.
//
// One capture at a time per process; texts are kept with the position the
// caller's clock had when they arrived (the host's call count), so that
// they can be merged with the host calls around them.
#ifndef VELMORA_TOOLS_HOST_DEBUG_TRACE_H
#define VELMORA_TOOLS_HOST_DEBUG_TRACE_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct TraceLine {
  size_t position = 0;
  std::string text;  // UTF-8, without the trailing line break
};

class CDebugTrace {
 public:
  explicit CDebugTrace(std::function<size_t()> clock);
  ~CDebugTrace();
  CDebugTrace(const CDebugTrace&) = delete;
  CDebugTrace& operator=(const CDebugTrace&) = delete;

  // False when the handler could not be installed.
  bool IsListening() const { return m_listening; }
  // The lines written since the last Take.
  std::vector<TraceLine> Take();

  // Called by the platform's mechanism; public for the C-style callbacks.
  void Add(const WCHAR* text, size_t length);

 private:
  std::function<size_t()> m_clock;
  std::vector<TraceLine> m_lines;
  bool m_listening = false;
  void* m_handler = nullptr;
};

#endif  // VELMORA_TOOLS_HOST_DEBUG_TRACE_H
