#include "tests/stress/scenario_bytes.h"

#include <algorithm>

#include "tests/stress/stress_host.h"

namespace velmora_stress {

namespace {

const WCHAR kUpperUnits[] = {
    0xD800, 0xDBFF, 0xDC00, 0xDFFF,  // lone surrogates
    0xFFFE, 0xFFFF, 0xFEFF, 0xFFFD,  // non-characters, byte order mark, replacement
    0x00DF, 0x0130, 0x0131, 0x212A,  // case mappings that change length or script
    0x00A0, 0x3000, 0x2028, 0x0085,  // blanks and breaks beyond ASCII
    0x00E9, 0x0301, 0x4E2D, 0x05D0,  // accented, combining, CJK, right-to-left
    0xFF3C, 0x2215, 0x00C4, 0x00E4,  // fullwidth backslash, division slash, A/a umlaut
};

}  // namespace

WCHAR UnitOfByte(uint8_t byte) {
  if (byte < 0x80) return byte;
  const size_t index = byte - 0x80u;
  const size_t special = sizeof kUpperUnits / sizeof kUpperUnits[0];
  if (index < special) return kUpperUnits[index];
  return static_cast<WCHAR>(0x0100 + index);
}

bool ByteOfUnit(WCHAR unit, uint8_t* byte) {
  for (unsigned candidate = 0; candidate < 256; ++candidate) {
    if (UnitOfByte(static_cast<uint8_t>(candidate)) == unit) {
      *byte = static_cast<uint8_t>(candidate);
      return true;
    }
  }
  return false;
}

void ScenarioWriter::Number(uint64_t offset, uint64_t, uint64_t range, unsigned bits) {
  // As many bytes as the reader takes for this range, most significant first.
  unsigned count = 0;
  for (unsigned shift = 0; shift < bits && (range >> shift) > 0; shift += 8) ++count;
  for (unsigned i = count; i > 0; --i) m_back.push_back(static_cast<uint8_t>(offset >> (8 * (i - 1))));
}

void ScenarioWriter::Text(WideString& text) {
  if (text.size() > kMaxText) m_faithful = false;
  size_t written = 0;
  for (WCHAR unit : text) {
    if (written == kMaxText) break;
    uint8_t byte = '?';
    if (!ByteOfUnit(unit, &byte)) m_faithful = false;
    m_front.push_back(byte);
    if (byte == '\\') m_front.push_back('\\');
    ++written;
  }
  // A backslash and anything but a backslash end a text shorter than the most.
  if (written < kMaxText) {
    m_front.push_back('\\');
    m_front.push_back('.');
  }
}

std::vector<uint8_t> ScenarioWriter::Bytes() const {
  std::vector<uint8_t> bytes = m_front;
  bytes.insert(bytes.end(), m_back.rbegin(), m_back.rend());
  return bytes;
}

std::vector<uint8_t> ScenarioBytes(Scenario scenario, bool* faithful) {
  ScenarioWriter writer;
  TransferScenario(writer, scenario, Tables());
  if (faithful) *faithful = writer.Faithful();
  return writer.Bytes();
}

}  // namespace velmora_stress
