// The bytes of a scenario, in the layout of libFuzzer's FuzzedDataProvider:
// numbers are taken from the end of the input, most significant byte first,
// as few bytes as their range needs; texts from the front, one byte a
// character, a backslash escaping a backslash and ending the text before
// anything else. ScenarioWriter makes the bytes that the fuzzer's reader
// (event_fuzzer.cpp) turns back into the same scenario, so that the seeds
// of the corpus are written as scenarios rather than as bytes.
#ifndef VELMORA_TESTS_STRESS_SCENARIO_BYTES_H
#define VELMORA_TESTS_STRESS_SCENARIO_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/stress/scenario.h"

namespace velmora_stress {

// A text byte's UTF-16 unit: ASCII as it is (NUL included), the upper half
// units that break careless code (lone surrogates, non-characters, letters
// whose case mapping changes their length, wide and combining characters).
WCHAR UnitOfByte(uint8_t byte);
// The byte of a unit UnitOfByte makes; false for any other unit.
bool ByteOfUnit(WCHAR unit, uint8_t* byte);

class ScenarioWriter {
 public:
  void Int(uint32_t& value, uint32_t max) { Number(value, 0, max, 32); }
  void Int64(int64_t& value, int64_t min, int64_t max) {
    Number(static_cast<uint64_t>(value) - static_cast<uint64_t>(min), 0, static_cast<uint64_t>(max) - static_cast<uint64_t>(min), 64);
  }
  void Flag(bool& value) { m_back.push_back(value ? 1 : 0); }
  void Text(WideString& text);
  uint32_t Count(uint32_t size, uint32_t max) {
    if (size > max) m_faithful = false;
    uint32_t value = size;
    Int(value, max);
    return size;
  }
  void Mismatch() { m_faithful = false; }

  // False when the scenario holds what the bytes cannot say: a text with a
  // unit that has no byte, or too long; a name, result or step beyond the
  // vocabulary; a list too long.
  bool Faithful() const { return m_faithful; }
  std::vector<uint8_t> Bytes() const;

 private:
  void Number(uint64_t offset, uint64_t, uint64_t range, unsigned bits);

  std::vector<uint8_t> m_front;
  std::vector<uint8_t> m_back;  // in the order they are taken
  bool m_faithful = true;
};

// The bytes of a scenario; *faithful false when they say less than it holds.
std::vector<uint8_t> ScenarioBytes(Scenario scenario, bool* faithful);

}  // namespace velmora_stress

#endif  // VELMORA_TESTS_STRESS_SCENARIO_BYTES_H
