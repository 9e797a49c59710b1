/*
 * Collects the listener's debug texts as UTF-8 lines stamped with the caller's clock; Take hands
 * out the batch and empties it.
 */
#include "velmora-host/debug_trace.h"

#include <utility>

#include "host/host_text.h"

CDebugTrace::CDebugTrace(std::function<size_t()> clock)
    : m_clock(std::move(clock)), m_listener([this](const WCHAR* text, size_t length) { Add(text, length); }) {}

std::vector<TraceLine> CDebugTrace::Take() {
  std::vector<TraceLine> lines;
  lines.swap(m_lines);
  return lines;
}

void CDebugTrace::Add(const WCHAR* text, size_t length) {
  std::string line = text ? HostUtf8(WideString(text, length)) : std::string();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  m_lines.push_back({m_clock ? m_clock() : 0, line});
}
