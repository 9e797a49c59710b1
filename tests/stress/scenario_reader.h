// The fuzzer's side of scenario_bytes.h: FuzzedDataProvider (clang's header)
// behind the Io of TransferScenario.
#ifndef VELMORA_TESTS_STRESS_SCENARIO_READER_H
#define VELMORA_TESTS_STRESS_SCENARIO_READER_H

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "tests/stress/scenario.h"
#include "tests/stress/scenario_bytes.h"

namespace velmora_stress {

class ScenarioReader {
 public:
  explicit ScenarioReader(FuzzedDataProvider& data) : m_data(data) {}

  void Int(uint32_t& value, uint32_t max) { value = m_data.ConsumeIntegralInRange<uint32_t>(0, max); }
  void Int64(int64_t& value, int64_t min, int64_t max) { value = m_data.ConsumeIntegralInRange<int64_t>(min, max); }
  void Flag(bool& value) { value = m_data.ConsumeBool(); }
  void Text(WideString& text) {
    // Reads at most kMaxText bytes, a doubled backslash as one and a backslash before anything
    // else as the end, the layout ScenarioWriter::Text writes.
    const std::string bytes = m_data.ConsumeRandomLengthString(kMaxText);
    text.clear();
    // Every byte becomes a unit through UnitOfByte, so only units that ByteOfUnit can write back
    // appear.
    for (char c : bytes) text.push_back(UnitOfByte(static_cast<uint8_t>(c)));
  }
  // The list's size comes from the bytes, not from the scenario, and always lies in 0..max.
  uint32_t Count(uint32_t, uint32_t max) { return m_data.ConsumeIntegralInRange<uint32_t>(0, max); }
  // Nothing to record: the reader's scenario is whatever the bytes say.
  void Mismatch() {}

 private:
  FuzzedDataProvider& m_data;
};

inline Scenario ReadScenario(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  ScenarioReader reader(data);
  Scenario scenario;
  // The fuzzer's program maps the launcher's ProgID once (Initialize).
  scenario.launcherProgId = false;
  TransferScenario(reader, scenario);
  return scenario;
}

}  // namespace velmora_stress

#endif  // VELMORA_TESTS_STRESS_SCENARIO_READER_H
