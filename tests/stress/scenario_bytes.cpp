/*
 * Builds, once, the vocabulary that scenario indexes refer to, and writes a scenario as the bytes
 * a FuzzedDataProvider reader turns back into it. TransferScenario drives a ScenarioWriter through
 * the scenario: numbers go to a back stream in the order they are taken, texts to a front stream.
 * Bytes joins the front with the back reversed, because the provider takes numbers from the end.
 * SetOwnProcessName rewrites the last tree name in place, so it relies on the layout MakeWords
 * builds.
 */
#include "tests/stress/scenario_bytes.h"

#include <algorithm>

#include "addin/run_event_table.h"

namespace velmora_stress {

namespace {

// Units for the bytes from 0x80 up, in byte order: 0x80 gives the first entry, and the 24 entries
// cover 0x80 to 0x97.
const WCHAR kUpperUnits[] = {
    0xD800, 0xDBFF, 0xDC00, 0xDFFF,  // lone surrogates
    0xFFFE, 0xFFFF, 0xFEFF, 0xFFFD,  // non-characters, byte order mark, replacement
    0x00DF, 0x0130, 0x0131, 0x212A,  // case mappings that change length or script
    0x00A0, 0x3000, 0x2028, 0x0085,  // blanks and breaks beyond ASCII
    0x00E9, 0x0301, 0x4E2D, 0x05D0,  // accented, combining, CJK, right-to-left
    0xFF3C, 0x2215, 0x00C4, 0x00E4,  // fullwidth backslash, division slash, A/a umlaut
};

// The vocabulary, in the order the saved inputs number it.
Vocabulary MakeWords() {
  Vocabulary words;
  words.itemNames = {OLESTR("RUN_OPT"),   OLESTR("OV_DSC_OPT"), OLESTR("EXPL_DSC_OPT"), OLESTR("SPECAPP_DSC_OPT"),
                     OLESTR("FILES_LIST"), OLESTR("APPS_LIST"), OLESTR("DIRS_LIST"),    OLESTR("ARGS_LIST"),
                     OLESTR("LNCH_LIST"), OLESTR("DESC_LIST")};
  for (const OLECHAR* path : velmora_scenario::kNodeObjectPaths) words.nodePaths.push_back(path);
  words.treeNames = {OLESTR("Hooks"),         OLESTR("HooksMgr"),          OLESTR("DllInjector"),
                     OLESTR("ALWAYS"),        OLESTR("all"),               OLESTR("DEFAULT"),
                     OLESTR("bbHook"),        OLESTR("GetMessageHook"),    OLESTR("WndProcHook"),
                     OLESTR("ChildProc_bbHook"), OLESTR("ChildProc_GetMessageHook"), OLESTR("ChildProc_WndProcHook"),
                     OLESTR("Enabled"),       OLESTR("UseDefault"),        OLESTR("ChildProcesses"),
                     OLESTR("SupportAutomation"), OLESTR("iexplore.exe"),  OLESTR("explorer.exe"),
                     OLESTR("tool.exe"),      OLESTR("velmora_event_fuzzer.exe")};
  words.addInNames = {OLESTR("Web"), OLESTR("Siebel"), OLESTR("ActiveX"), OLESTR("Visual Basic")};
  // A failure may be limited to an item name, a tree name, a rack name or
  // the launcher collection.
  words.failureKeys = words.itemNames;
  // Failure keys hold the item names, then the tree names, then the five below; SetOwnProcessName
  // finds the last tree name at itemNames.size() plus its tree index.
  words.failureKeys.insert(words.failureKeys.end(), words.treeNames.begin(), words.treeNames.end());
  for (const OLECHAR* name : {OLESTR("TestOptions"), OLESTR("AddIn Manager"), OLESTR("RackTestSettingsAutoObj"),
                              OLESTR("RACK_FILE_LOCATOR"), OLESTR("Launchers")}) {
    words.failureKeys.push_back(name);
  }
  words.results = {S_OK,          S_FALSE,     E_FAIL,         E_INVALIDARG,          E_OUTOFMEMORY,
                   E_POINTER,     E_NOINTERFACE, E_NOTIMPL,    E_ACCESSDENIED,        DISP_E_MEMBERNOTFOUND,
                   DISP_E_TYPEMISMATCH, REGDB_E_CLASSNOTREG, E_UNEXPECTED, static_cast<HRESULT>(0x80000000), 2};
  // Process creation always fails; only how.
  words.processErrors = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                         ERROR_BAD_EXE_FORMAT, ERROR_NOT_ENOUGH_MEMORY, ERROR_DIRECTORY};
  // Operations are counted, not listed: every HostOperation from 0 up to SetRack.
  words.operations = static_cast<uint32_t>(HostOperation::SetRack) + 1;
  // Events are in RunEvent order, so an event's index is its enumerator's value.
  for (uint32_t i = 0; i < kRunEvents; ++i) words.events.push_back(RunEventName(static_cast<RunEvent>(i)));
  return words;
}

Vocabulary& MutableWords() {
  static Vocabulary words = MakeWords();
  return words;
}

}  // namespace

const Vocabulary& Words() { return MutableWords(); }

void SetOwnProcessName(const WideString& name) {
  Vocabulary& words = MutableWords();
  // The last tree name: with 10 item names and 20 tree names, own is 19 and its failure key sits
  // at 29.
  const size_t own = words.treeNames.size() - 1;
  words.failureKeys[words.itemNames.size() + own] = name;
  words.treeNames[own] = name;
}

WCHAR UnitOfByte(uint8_t byte) {
  if (byte < 0x80) return byte;
  const size_t index = byte - 0x80u;
  const size_t special = sizeof kUpperUnits / sizeof kUpperUnits[0];
  if (index < special) return kUpperUnits[index];
  // Past the table, bytes map above Latin-1: byte 0xA0 is index 32, which gives unit 0x0120.
  return static_cast<WCHAR>(0x0100 + index);
}

bool ByteOfUnit(WCHAR unit, uint8_t* byte) {
  // Linear search for the lowest byte. Units 0x0130 and 0x0131 come both from the table (bytes
  // 0x89 and 0x8A) and from 0x0100 plus an index (bytes 0xB0 and 0xB1), so the lower byte is
  // returned; it reads back to the same unit.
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
  // One byte per eight bits of range, capped by bits: range 0 takes none, 255 takes one, 256 takes
  // two, and a 32-bit number takes at most four.
  for (unsigned shift = 0; shift < bits && (range >> shift) > 0; shift += 8) ++count;
  // Offset 0x1234 in range 0xFFFF pushes 0x12 then 0x34; once Bytes reverses the back stream, the
  // reader meets 0x12 first at the end.
  for (unsigned i = count; i > 0; --i) m_back.push_back(static_cast<uint8_t>(offset >> (8 * (i - 1))));
}

void ScenarioWriter::Text(WideString& text) {
  if (text.size() > kMaxText) m_faithful = false;
  size_t written = 0;
  for (WCHAR unit : text) {
    if (written == kMaxText) break;
    uint8_t byte = '?';
    // A unit without a byte is written as '?' and marks the bytes unfaithful.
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
  TransferScenario(writer, scenario);
  if (faithful) *faithful = writer.Faithful();
  return writer.Bytes();
}

}  // namespace velmora_stress
