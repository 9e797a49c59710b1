// The test side of the target program (target_session.h).
#include "tests/platform/support/target_session.h"

#include <objbase.h>

#include <stdlib.h>

#include <string>

#include "tests/platform/support/text_files.h"

#ifndef _WIN32
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#endif

namespace velmora_test {

namespace {

// The target program reads this same variable to learn where to write its record, so a target
// started while a session lives writes into the session's folder.
const WCHAR kRecordVariable[] = OLESTR("VELMORA_TARGET_RECORD");
// Half the target's 20 ms poll, so a ping or stop is seen within about one target poll.
constexpr DWORD kPollMilliseconds = 10;

// The start is reset first, so nothing from an earlier read is left behind. Text
// "pid\t42\nfolder\tC:\\w\narg\tx\n" gives process 42, folder C:\w and one argument, and the
// result is true; empty text gives false. A final line without '\n' is still read, a line without
// a tab fails the whole record, and unknown keys are skipped.
bool ParseRecord(const std::string& text, TargetStart* start) {
  *start = TargetStart();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    const std::string key = line.substr(0, tab);
    const std::string value = line.substr(tab + 1);
    if (key == "pid") {
      // A value that is not a number becomes 0, which makes the whole parse fail.
      start->processId = static_cast<DWORD>(strtoul(value.c_str(), nullptr, 10));
    } else if (key == "folder") {
      start->folder = FromUtf8(value);
    } else if (key == "arg") {
      start->arguments.push_back(FromUtf8(value));
    }
  }
  return start->processId != 0 && !start->arguments.empty();
}

// Whether the process of that id has ended.
bool ProcessGone(DWORD processId) {
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return true;
  const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
#else
  // Signal 0 only probes; ESRCH means no such process. Other errors fall through to /proc.
  if (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) return true;
  // A zombie has ended; only its parent's handle keeps it.
  char path[64];
  // /proc/<pid>/stat begins "pid (name) state"; a state of Z or X means the process has ended. A
  // file that cannot be opened counts as gone, and a line that does not parse counts as still
  // running.
  snprintf(path, sizeof path, "/proc/%u/stat", static_cast<unsigned>(processId));
  FILE* stat = fopen(path, "r");
  if (!stat) return true;
  int pid = 0;
  char name[256] = {};
  char state = '?';
  const int read = fscanf(stat, "%d (%255[^)]) %c", &pid, name, &state);
  fclose(stat);
  return read == 3 && (state == 'Z' || state == 'X');
#endif
}

}  // namespace

// An empty result means the module path was cut at MAX_PATH or has no backslash.
WideString TargetProgramFolder() {
  WCHAR own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return WideString();
  const WideString path(own, length);
  const size_t separator = path.find_last_of(OLESTR('\\'));
  return separator == WideString::npos ? WideString() : path.substr(0, separator);
}

WideString TargetProgramPath() { return TargetProgramFolder() + OLESTR("\\velmora_target_program.exe"); }

// An invalid folder leaves the environment untouched and the session invalid. Otherwise any
// earlier value of the variable is kept, so the destructor can put it back.
TargetSession::TargetSession() {
  if (!m_dir.IsValid()) return;
  m_record = m_dir.PathOf(OLESTR("start.record"));
  m_hadRecord = GetEnvironmentText(kRecordVariable, &m_savedRecord);
  SetEnvironmentText(kRecordVariable, m_record.c_str());
  m_valid = true;
}

// The earlier value is restored, or nullptr is passed when there was none.
TargetSession::~TargetSession() {
  if (!m_valid) return;
  if (!m_stopped) Stop();
  SetEnvironmentText(kRecordVariable, m_hadRecord ? m_savedRecord.c_str() : nullptr);
}

// The record is read before the first wait, so a timeout of 0 still reads it once. The process id
// is kept for Stop.
bool TargetSession::AwaitStart(TargetStart* start, DWORD timeoutMilliseconds) {
  for (DWORD waited = 0;; waited += kPollMilliseconds) {
    std::string text;
    if (ReadTextFile(m_record, &text) && ParseRecord(text, start)) {
      m_processId = start->processId;
      return true;
    }
    if (waited >= timeoutMilliseconds) return false;
    Sleep(kPollMilliseconds);
  }
}

// Only the presence of the record file is checked, not its contents.
bool TargetSession::NoStartWithin(DWORD milliseconds) {
  Sleep(milliseconds);
  return !FileExists(m_record);
}

// A pong left over from an earlier ping is removed first, so only a fresh answer counts.
bool TargetSession::IsResponding(DWORD timeoutMilliseconds) {
  const WideString pong = m_record + OLESTR(".pong");
  RemoveFile(pong);
  if (!PublishTextFile(m_record + OLESTR(".ping"), "ping\n")) return false;
  for (DWORD waited = 0;; waited += kPollMilliseconds) {
    if (FileExists(pong)) {
      RemoveFile(pong);
      return true;
    }
    if (waited >= timeoutMilliseconds) return false;
    Sleep(kPollMilliseconds);
  }
}

bool TargetSession::Stop(DWORD exitCode, DWORD timeoutMilliseconds) {
  // This is set before anything can fail, so the destructor never stops the target a second time.
  m_stopped = true;
  // Written even when no start was seen: a target that starts late exits at once.
  if (!PublishTextFile(m_record + OLESTR(".stop"), std::to_string(exitCode) + "\n")) return false;
  TargetStart start;
  if (m_processId == 0) {
    std::string text;
    // With no readable record no target started, so there is nothing to wait for.
    if (!ReadTextFile(m_record, &text) || !ParseRecord(text, &start)) return true;
    m_processId = start.processId;
  }
  for (DWORD waited = 0;; waited += kPollMilliseconds) {
    if (ProcessGone(m_processId)) return true;
    if (waited >= timeoutMilliseconds) return false;
    Sleep(kPollMilliseconds);
  }
}

}  // namespace velmora_test
