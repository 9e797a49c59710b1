// Hears what this process writes with OutputDebugStringW / OutputDebugStringA
// (the add-in's "KexDbg: ..." lines), as it is written, on the writer's
// thread.
//
// Windows (and Wine): OutputDebugStringW converts the text to the ANSI code
// page and passes it to OutputDebugStringA, which raises DBG_PRINTEXCEPTION_C
// for a debugger to take (newer Windows may first raise
// DBG_PRINTEXCEPTION_WIDE_C with the wide text; both are taken). A vectored exception
// handler is the first to see them in the process itself: it hands the text
// on and continues, as a debugger that took the text does, so the system's
// fallback, the session-wide DBWIN buffer, is not used. That buffer is shared
// by every process of the session and meant for one reader; test programs
// running side by side on it lose and repeat each other's lines.
// Linux: the platform layer's debug-output sink.
//
// One listener at a time per process: a second one does not listen.
#ifndef VELMORA_HOST_DEBUG_OUTPUT_LISTENER_H
#define VELMORA_HOST_DEBUG_OUTPUT_LISTENER_H

#include <windows.h>

#include <cstddef>
#include <functional>

class CDebugOutputListener {
 public:
  // Receives each text without its terminating zero; length in UTF-16 units.
  using Receiver = std::function<void(const WCHAR* text, size_t length)>;

  explicit CDebugOutputListener(Receiver receiver);
  ~CDebugOutputListener();
  CDebugOutputListener(const CDebugOutputListener&) = delete;
  CDebugOutputListener& operator=(const CDebugOutputListener&) = delete;

  // False when another listener is active or the handler could not be
  // installed.
  bool IsListening() const { return m_listening; }

  // Called by the platform's mechanism; public for the C-style callbacks.
  void Receive(const WCHAR* text, size_t length);

 private:
  Receiver m_receiver;
  bool m_listening = false;
  void* m_handler = nullptr;
};

#endif  // VELMORA_HOST_DEBUG_OUTPUT_LISTENER_H
