// The system calls an add-in DLL makes while it handles an event, recorded
// as it makes them: the calls that reach past the add-in's own memory (the
// shell's lookups, the file system, processes, COM's class table, the
// debug output), through the DLL's import table, which is pointed at
// recording stand-ins that pass every call on. What stays inside the
// process's memory (strings, arrays, VARIANTs, allocation) is the add-in's
// own work and is not recorded. Windows builds only: the Linux build has
// the add-in linked in, with no import table to point elsewhere.
//
// The floor add-in replays these calls (floor_list.h); a call the floor
// cannot replay (a namespace place opened by identifier list, a class
// looked up by ProgID, ...) is recorded as unsupported, for the writer to
// refuse.
#ifndef VELMORA_TOOLS_HOST_SYSTEM_CALLS_H
#define VELMORA_TOOLS_HOST_SYSTEM_CALLS_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct SystemCallArg {
  enum class Kind { Text, Null, Number, Guid, Handle };
  Kind kind = Kind::Null;
  std::string text;  // Text: UTF-8; Number: decimal; Guid: "{...}"
  HANDLE handle = nullptr;
};

struct SystemCall {
  std::string api;  // "FindExecutableW"
  std::vector<SystemCallArg> args;
  // The handles it handed out (a process and its thread), in order; null
  // when it handed out none there.
  std::vector<HANDLE> handlesOut;
  // What it answered, as text: the comparison of two recordings reads it.
  std::string answer;
  // Why the floor cannot replay it; empty when it can.
  std::string unsupported;
  // The host calls made before it, and by the time it returned: those in
  // between were made by the call itself (a class object's CreateInstance).
  size_t position = 0;
  size_t end = 0;
};

class CSystemCallRecorder {
 public:
  // clock: the number of host calls made so far.
  explicit CSystemCallRecorder(std::function<size_t()> clock);
  ~CSystemCallRecorder();
  CSystemCallRecorder(const CSystemCallRecorder&) = delete;
  CSystemCallRecorder& operator=(const CSystemCallRecorder&) = delete;

  // Points the module's imports of the recorded calls at the recording
  // stand-ins (the imports it lacks are left alone). One recorder at a
  // time; false and *error when another one is attached or the module has
  // no import table.
  bool Attach(HMODULE module, std::string* error);
  // Puts the imports back; the destructor does too. Call it before the
  // module is unloaded.
  void Detach();

  // The calls made since the last Take, in order.
  std::vector<SystemCall> Take();

  // For the stand-ins.
  size_t Clock() const { return m_clock(); }
  void Add(SystemCall call) { m_calls.push_back(std::move(call)); }

 private:
  struct Patched {
    void** slot;
    void* original;
  };

  std::function<size_t()> m_clock;
  std::vector<SystemCall> m_calls;
  std::vector<Patched> m_patched;
};

#endif  // VELMORA_TOOLS_HOST_SYSTEM_CALLS_H
