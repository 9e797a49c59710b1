/*
 * Replays a recorded floor list. Load turns each "delivery" line into a Delivery and each step
 * line after it into a Step, resolving strings, VARIANTs, numbers, GUIDs and object and handle
 * slots at that point, so playing parses nothing. Play must then be called in the list's order: it
 * checks the next delivery's event name, puts the rack in object slot 0 and the event's data
 * object in slot 1, and hands each step to Run, which sends it to RunHost, RunSystem or a release
 * and may time it. Objects and process handles the calls hand out stay in m_objects and m_handles
 * under the list's slot numbers until released, closed, LetGo or the destructor.
 */
#include "tests/velmora-host/floor_addin/floor_player.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>

namespace {

// Fixed object slots: Load sizes m_objects to two so these exist before any step names o0 or o1,
// and Play refills them for each delivery.
const int kRack = 0;
const int kEventData = 1;

// Pairs a call name as written in the list with its Op, kept as an int so one table type serves
// both host and system calls.
struct OpName {
  const char* name;
  int op;
};

// Tab-separated fields with empty ones kept: "a\t\tb" gives "a", "", "b", and a line with no tab
// gives one field, so fields[0] always exists.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Backslash then t, n or r becomes that control character; backslash before any other character
// keeps just that character, so a doubled backslash gives one; a lone backslash at the end stays
// as it is.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// Two passes, first for the length and then the conversion; text that cannot be converted gives an
// empty string rather than an error.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) (void)MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], units);
  return out;
}

// The whole field must be a base-10 number: "42" gives 42, while "" or "42x" is refused because
// strtoll must stop at the terminator; the result is then narrowed to LONG.
bool Number(const std::string& field, LONG* value) {
  if (field.empty()) return false;
  char* end = nullptr;
  const long long parsed = std::strtoll(field.c_str(), &end, 10);
  if (*end != 0) return false;
  *value = static_cast<LONG>(parsed);
  return true;
}

// Succeeds only when CLSIDFromString does; the GUID is written by that call.
bool Guid(const std::string& field, GUID* guid) {
  const std::wstring text = Wide(field);
  return SUCCEEDED(CLSIDFromString(text.c_str(), guid));
}

// A VARIANT naming a string the list owns; never cleared.
VARIANT NameVariant(BSTR name) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = name;
  return v;
}

}  // namespace

CFloorPlayer::~CFloorPlayer() {
  LetGo();
  // A handle closed by a CloseHandle step was set to null in its slot, so none is closed twice
  // here.
  for (HANDLE handle : m_handles) {
    if (handle) (void)CloseHandle(handle);  // a process left running is the host's to end
  }
  for (auto& entry : m_values) (void)VariantClear(entry.second.get());  // the list's own copies
  for (auto& entry : m_strings) SysFreeString(entry.second);
}

// Resets every slot, rack and data included, releasing each interface it held; the slots
// themselves stay, so later steps can still name them and their As lookups start again from
// nothing.
void CFloorPlayer::LetGo() {
  for (Object& object : m_objects) object.Reset();
}

// "~" is a null string with no error set; anything else must begin with '='. Strings are cached by
// their whole field, so "=abc" in many steps is allocated once, every Step points at the same
// BSTR, and it is freed only in the destructor.
BSTR CFloorPlayer::String(const std::string& field, std::string* error) {
  if (field == "~") return nullptr;
  if (field.empty() || field[0] != '=') {
    *error = "not a string: " + field;
    return nullptr;
  }
  auto found = m_strings.find(field);
  if (found != m_strings.end()) return found->second;
  const std::wstring text = Wide(Unescaped(field.substr(1)));
  BSTR bstr = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
  if (!bstr) {
    *error = "out of memory";
    return nullptr;
  }
  m_strings[field] = bstr;
  return bstr;
}

// Builds a VARIANT from "EMPTY", "NULL", "I4:n", "I2:n", "BOOL:n" or "BSTR:=text"; "I4:42" splits
// at the colon into type "I4" and rest "42" and gives VT_I4 holding 42. Cached by whole field like
// String, so steps share one VARIANT, and "~" means none.
VARIANT* CFloorPlayer::Value(const std::string& field, std::string* error) {
  if (field == "~") return nullptr;
  auto found = m_values.find(field);
  if (found != m_values.end()) return found->second.get();
  auto value = std::make_unique<VARIANT>();
  VariantInit(value.get());
  const size_t colon = field.find(':');
  const std::string type = field.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : field.substr(colon + 1);
  LONG number = 0;
  if (field == "EMPTY") {
  } else if (field == "NULL") {
    value->vt = VT_NULL;
  } else if (type == "I4" && Number(rest, &number)) {
    value->vt = VT_I4;
    value->lVal = number;
  } else if (type == "I2" && Number(rest, &number)) {
    value->vt = VT_I2;
    value->iVal = static_cast<SHORT>(number);
  } else if (type == "BOOL" && Number(rest, &number)) {
    value->vt = VT_BOOL;
    value->boolVal = static_cast<VARIANT_BOOL>(number);
  } else if (type == "BSTR" && !rest.empty() && rest[0] == '=') {
    const std::wstring text = Wide(Unescaped(rest.substr(1)));
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
  } else {
    *error = "not a value: " + field;
    return nullptr;
  }
  VARIANT* held = value.get();
  m_values[field] = std::move(value);
  return held;
}

// "o3" gives 3 and grows m_objects to four slots while loading, so every slot a step names exists
// before Play; anything other than "o" and a non-negative number gives -1.
int CFloorPlayer::ObjectField(const std::string& field) {
  if (field.size() < 2 || field[0] != 'o') return -1;
  LONG n = 0;
  if (!Number(field.substr(1), &n) || n < 0) return -1;
  if (static_cast<size_t>(n) >= m_objects.size()) m_objects.resize(static_cast<size_t>(n) + 1);
  return static_cast<int>(n);
}

// Same rule for "h" slots, new ones starting as null handles.
int CFloorPlayer::HandleField(const std::string& field) {
  if (field.size() < 2 || field[0] != 'h') return -1;
  LONG n = 0;
  if (!Number(field.substr(1), &n) || n < 0) return -1;
  if (static_cast<size_t>(n) >= m_handles.size()) m_handles.resize(static_cast<size_t>(n) + 1, nullptr);
  return static_cast<int>(n);
}

// Reads one step: "release OBJ", "host OBJ NAME args" or "sys NAME args", the arguments optionally
// followed by "=>" and the slots the call hands out. The op's layout then fixes how many arguments
// and outs it takes and what each becomes.
bool CFloorPlayer::ParseStep(const std::vector<std::string>& line, Step* step, std::string* error) {
  static const OpName kHost[] = {
      {"GetObject", static_cast<int>(Op::GetObject)},       {"GetNode", static_cast<int>(Op::GetNode)},
      {"NodeExists", static_cast<int>(Op::NodeExists)},     {"AddNode", static_cast<int>(Op::AddNode)},
      {"RemoveNode", static_cast<int>(Op::RemoveNode)},     {"SetValue", static_cast<int>(Op::SetValue)},
      {"GetValue", static_cast<int>(Op::GetValue)},         {"GetNodeValue", static_cast<int>(Op::GetNodeValue)},
      {"SetNodeValue", static_cast<int>(Op::SetNodeValue)}, {"GetName", static_cast<int>(Op::GetName)},
      {"GetItemByName", static_cast<int>(Op::GetItemByName)}, {"LocateFile", static_cast<int>(Op::LocateFile)},
      {"GetRunMode", static_cast<int>(Op::GetRunMode)},     {"GetAddIns", static_cast<int>(Op::GetAddIns)},
  };
  static const OpName kSystem[] = {
      {"GetModuleFileNameW", static_cast<int>(Op::GetModuleFileNameW)},
      {"GetLongPathNameW", static_cast<int>(Op::GetLongPathNameW)},
      {"OutputDebugStringW", static_cast<int>(Op::OutputDebugStringW)},
      {"OutputDebugStringA", static_cast<int>(Op::OutputDebugStringA)},
      {"CreateProcessW", static_cast<int>(Op::CreateProcessW)},
      {"GetExitCodeProcess", static_cast<int>(Op::GetExitCodeProcess)},
      {"CloseHandle", static_cast<int>(Op::CloseHandle)},
      {"FindExecutableW", static_cast<int>(Op::FindExecutableW)},
      {"ShellExecuteExW", static_cast<int>(Op::ShellExecuteExW)},
      {"PathIsDirectoryW", static_cast<int>(Op::PathIsDirectoryW)},
      {"AssocQueryStringW", static_cast<int>(Op::AssocQueryStringW)},
      {"CoCreateInstance", static_cast<int>(Op::CoCreateInstance)},
  };
  const std::string& kind = line[0];
  if (kind == "release") {
    step->op = Op::Release;
    // A release needs exactly two fields, as in "release o2".
    step->object = line.size() == 2 ? ObjectField(line[1]) : -1;
    if (step->object < 0) *error = "release of no object";
    return step->object >= 0;
  }
  // The arguments run up to "=>" (what the call hands out) or "->" (what it
  // answered when recorded, which is not read).
  std::vector<std::string> args;
  std::vector<std::string> outs;
  // Arguments start after the name: field 3 for host (kind, object, name), field 2 for sys (kind,
  // name).
  size_t i = kind == "host" ? 3 : 2;
  if (line.size() < i) {
    *error = "a step too short";
    return false;
  }
  for (; i < line.size() && line[i] != "=>" && line[i] != "->"; ++i) args.push_back(line[i]);
  if (i < line.size() && line[i] == "=>") {
    for (++i; i < line.size() && line[i] != "->"; ++i) outs.push_back(line[i]);
  }
  const std::string& name = kind == "host" ? line[2] : line[1];
  const std::string timed = (kind == "host" ? "host " : "sys ") + name;
  // One m_times entry per distinct "host NAME" or "sys NAME", in the order first read, so every
  // step of the same call adds to one sum; release steps keep -1 and are never timed.
  for (size_t t = 0; t < m_times.size() && step->timeIndex < 0; ++t) {
    if (m_times[t].name == timed) step->timeIndex = static_cast<int>(t);
  }
  if (step->timeIndex < 0) {
    step->timeIndex = static_cast<int>(m_times.size());
    m_times.push_back(StepTime{timed});
  }
  const OpName* table = kind == "host" ? kHost : kSystem;
  const size_t count = kind == "host" ? sizeof kHost / sizeof kHost[0] : sizeof kSystem / sizeof kSystem[0];
  bool known = false;
  for (size_t k = 0; k < count && !known; ++k) {
    if (name == table[k].name) {
      step->op = static_cast<Op>(table[k].op);
      known = true;
    }
  }
  // An unknown kind was still looked up in kSystem, so a matching name alone is not enough; the
  // kind is checked here.
  if (!known || (kind != "host" && kind != "sys")) {
    *error = "not a call the floor makes: " + kind + " " + name;
    return false;
  }
  if (kind == "host") {
    step->object = ObjectField(line[1]);
    if (step->object < 0) {
      *error = "no object: " + line[1];
      return false;
    }
  }
  // Each operation's fields, in order: s a string, v a VARIANT, n a
  // number, g a GUID, h a handle, m the module (none), a text for the
  // ANSI debug output; its outs: o an object, h handles.
  const char* layout = "";
  const char* handedOut = "";
  // SetValue "svnnnn" is the node name, the VARIANT and four numbers; CreateProcessW "ssnnsnn"
  // fills text[0], text[1], number[0], number[1], text[2], number[2], number[3] in that order, as
  // texts, numbers and GUIDs each fill their own array from the front.
  switch (step->op) {
    case Op::GetObject: layout = "sg"; handedOut = "o"; break;
    case Op::GetNode: layout = "s"; handedOut = "o"; break;
    case Op::NodeExists: case Op::RemoveNode: case Op::GetValue: case Op::GetItemByName: layout = "s"; break;
    case Op::AddNode: layout = "sn"; break;
    case Op::SetValue: layout = "svnnnn"; break;
    case Op::GetNodeValue: layout = "ssnn"; break;
    case Op::SetNodeValue: layout = "ssvnnnnn"; break;
    case Op::LocateFile: layout = "sn"; break;
    case Op::GetName: case Op::GetRunMode: case Op::GetAddIns: layout = ""; break;
    case Op::GetModuleFileNameW: layout = "mn"; break;
    case Op::GetLongPathNameW: layout = "sn"; break;
    case Op::OutputDebugStringW: layout = "s"; break;
    case Op::OutputDebugStringA: layout = "a"; break;
    case Op::CreateProcessW: layout = "ssnnsnn"; handedOut = "hh"; break;
    case Op::GetExitCodeProcess: case Op::CloseHandle: layout = "h"; break;
    case Op::FindExecutableW: layout = "ss"; break;
    case Op::ShellExecuteExW: layout = "nssssn"; handedOut = "h"; break;
    case Op::PathIsDirectoryW: layout = "s"; break;
    case Op::AssocQueryStringW: layout = "nnssn"; break;
    case Op::CoCreateInstance: layout = "gng"; handedOut = "o"; break;
    case Op::Release: break;
  }
  // Counts must match exactly: a SetValue step with five numbers, or a CreateProcessW without its
  // two handle outs, is refused.
  if (args.size() != std::strlen(layout) || outs.size() != std::strlen(handedOut)) {
    *error = "the arguments of " + name + " do not fit";
    return false;
  }
  size_t texts = 0, numbers = 0, guids = 0;
  for (size_t a = 0; a < args.size(); ++a) {
    const std::string& field = args[a];
    switch (layout[a]) {
      case 's':
        // These bounds keep the Step's arrays from being overrun; this one returns with *error
        // empty, which Load reports as "cannot read it".
        if (texts == 5) return false;
        step->text[texts++] = String(field, error);
        // String leaves *error empty on success, including for "~"; the test works because Load
        // clears *error before each line.
        if (!error->empty()) return false;
        break;
      case 'v':
        step->value = Value(field, error);
        if (!error->empty()) return false;
        break;
      case 'n':
        if (numbers == 6 || !Number(field, &step->number[numbers++])) {
          *error = "not a number: " + field;
          return false;
        }
        break;
      case 'g':
        if (guids == 2 || !Guid(field, &step->guid[guids++])) {
          *error = "not a GUID: " + field;
          return false;
        }
        break;
      // An 'h' argument always goes to handle[0], the slot GetExitCodeProcess and CloseHandle
      // read.
      case 'h':
        step->handle[0] = HandleField(field);
        if (step->handle[0] < 0) {
          *error = "not a handle: " + field;
          return false;
        }
        break;
      case 'm':
        if (field != "~") {
          *error = "the path of a module other than the program";
          return false;
        }
        break;
      case 'a':
        if (field.empty() || field[0] != '=') {
          *error = "not a string: " + field;
          return false;
        }
        step->ansi = Unescaped(field.substr(1));
        break;
    }
  }
  // Outs fill by position: CreateProcessW's "hh" puts the process slot in handle[0] and the thread
  // slot in handle[1]; "~" keeps -1, so that result is kept in no slot.
  for (size_t o = 0; o < outs.size(); ++o) {
    if (handedOut[o] == 'o') step->out = outs[o] == "~" ? -1 : ObjectField(outs[o]);
    if (handedOut[o] == 'h') step->handle[o] = outs[o] == "~" ? -1 : HandleField(outs[o]);
  }
  return true;
}

// Lines split on '\n' only, so a "\r" from CRLF endings stays in each line and the header no
// longer matches. Each "delivery" line starts a delivery and the step lines after it fill a step
// list.
bool CFloorPlayer::Load(const std::string& text, std::string* error) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines.empty() || lines[0] != "velmora-floor\t1") {
    *error = "not a floor list (velmora-floor 1)";
    return false;
  }
  // Event name to the step list made by its last delivery without "again".
  std::map<std::string, size_t> lastOf;
  // Slots for the rack and the event's data object, before any ObjectField grows the vector.
  m_objects.resize(2);
  for (size_t n = 1; n < lines.size(); ++n) {
    if (lines[n].empty()) continue;
    const std::vector<std::string> fields = Split(lines[n]);
    // Cleared per line because String and Value report failure only by setting it.
    error->clear();
    if (fields[0] == "delivery") {
      if (fields.size() < 4) {
        *error = "line " + std::to_string(n + 1) + ": a delivery without its answer";
        return false;
      }
      Delivery delivery;
      delivery.event = fields[1];
      const bool again = fields[2] == "again";
      // The answer is hex in field 3, or field 4 after "again"; "8000FFFF" gives E_UNEXPECTED.
      delivery.answer = static_cast<HRESULT>(std::strtoul(fields[again ? 4 : 3].c_str(), nullptr, 16));
      // "again" makes no step list: the delivery reuses the list of the last new delivery of the
      // same event, so the same calls are made again, and steps that follow still extend the last
      // list made.
      if (again) {
        const auto before = lastOf.find(delivery.event);
        if (before == lastOf.end()) {
          *error = "line " + std::to_string(n + 1) + ": again, with no delivery before";
          return false;
        }
        delivery.steps = before->second;
      } else {
        delivery.steps = m_stepLists.size();
        m_stepLists.emplace_back();
        lastOf[delivery.event] = delivery.steps;
      }
      m_deliveries.push_back(delivery);
      continue;
    }
    if (m_deliveries.empty()) {
      *error = "line " + std::to_string(n + 1) + ": a step before the first delivery";
      return false;
    }
    Step step;
    if (!ParseStep(fields, &step, error)) {
      *error = "line " + std::to_string(n + 1) + ": " + (error->empty() ? std::string("cannot read it") : *error);
      return false;
    }
    m_stepLists.back().push_back(std::move(step));
  }
  // Sized once for every path call; RunSystem's size caps each asked length at it.
  m_buffer.assign(65536, 0);
  return true;
}

// Deliveries are used strictly in order, the event compared by name; a mismatch leaves m_next
// where it was, so that delivery can still match a later call.
HRESULT CFloorPlayer::Play(const char* event, IObjectRack* rack, IDataObj* data) {
  if (m_next >= m_deliveries.size() || m_deliveries[m_next].event != event) return E_UNEXPECTED;
  const Delivery& delivery = m_deliveries[m_next++];
  // A null rack, as a run event brings, keeps whatever slot 0 held, so later steps still find the
  // rack handed over before.
  if (rack) {
    m_objects[kRack].Reset();
    m_objects[kRack].unknown = rack;
  }
  // Reset drops the typed pointers queried from the previous event's object; slot 1 is refilled
  // even when data is null.
  m_objects[kEventData].Reset();
  m_objects[kEventData].unknown = data;
  for (const Step& step : m_stepLists[delivery.steps]) Run(step);
  // The host's data object is not held past its event, as the add-in holds none.
  m_objects[kEventData].Reset();
  return delivery.answer;
}

template <class I>
I* CFloorPlayer::As(int object, ATL::CComPtr<I> Object::*typed) {
  Object& held = m_objects[static_cast<size_t>(object)];
  ATL::CComPtr<I>& pointer = held.*typed;
  if (!pointer && held.unknown) (void)held.unknown->QueryInterface(ATL::IidOf<I>(), reinterpret_cast<void**>(pointer.Receive()));
  return pointer;
}

void CFloorPlayer::Run(const Step& step) {
  LARGE_INTEGER start = {};
  if (m_timing && step.timeIndex >= 0) (void)QueryPerformanceCounter(&start);
  // Host ops come before GetModuleFileNameW in Op and system ops from it on, so this comparison
  // sorts them; a new Op must go into its group.
  if (step.op == Op::Release) {
    m_objects[static_cast<size_t>(step.object)].Reset();
  } else if (step.op < Op::GetModuleFileNameW) {
    RunHost(step);
  } else {
    RunSystem(step);
  }
  if (m_timing && step.timeIndex >= 0) {
    LARGE_INTEGER end = {};
    (void)QueryPerformanceCounter(&end);
    StepTime& time = m_times[static_cast<size_t>(step.timeIndex)];
    ++time.count;
    time.ticks += end.QuadPart - start.QuadPart;
  }
}

// A tab-separated line per call timed at least once; ticks become microseconds as 1e6 × ticks /
// frequency, so 25,000 ticks at 10,000,000 per second gives 2500.000000, six decimals from
// std::to_string.
std::string CFloorPlayer::StepTimes() const {
  LARGE_INTEGER frequency = {};
  (void)QueryPerformanceFrequency(&frequency);
  std::string text;
  for (const StepTime& time : m_times) {
    if (time.count == 0) continue;
    const double microseconds = frequency.QuadPart ? 1e6 * static_cast<double>(time.ticks) / static_cast<double>(frequency.QuadPart) : 0;
    text += time.name + "\t" + std::to_string(time.count) + "\t" + std::to_string(microseconds) + "\n";
  }
  return text;
}

// Every answer is dropped: the floor makes the calls, the add-in's decisions
// on what they answered are in the list already.
void CFloorPlayer::RunHost(const Step& step) {
  // Filled only by GetNode, GetValue, GetNodeValue and GetItemByName, which break to the
  // VariantClear at the end; every other case returns.
  VARIANT out;
  VariantInit(&out);
  // GetNode, NodeExists, SetValue and GetValue take the name as a VARIANT; a null text[0] gives a
  // null bstrVal.
  VARIANT name = NameVariant(step.text[0]);
  switch (step.op) {
    case Op::GetObject: {
      IObjectRack* rack = As(step.object, &Object::rack);
      IUnknown* raw = nullptr;
      // A returned object is kept only when the call succeeds and the step names an out slot,
      // Attach taking over the call's reference without adding one; otherwise any reference handed
      // out is released at once.
      if (rack && SUCCEEDED(rack->GetObject(step.text[0], &step.guid[0], &raw)) && step.out >= 0) {
        m_objects[static_cast<size_t>(step.out)].Reset();
        m_objects[static_cast<size_t>(step.out)].unknown.Attach(raw);
      } else if (raw) {
        raw->Release();
      }
      return;
    }
    case Op::GetNode: {
      IOptionsNode* node = As(step.object, &Object::node);
      if (!node) return;
      (void)node->GetNode(&name, &out);
      if (step.out >= 0) {
        Object& result = m_objects[static_cast<size_t>(step.out)];
        result.Reset();
        // Assigning to the CComPtr adds the slot's own reference, so the VariantClear below drops
        // the variant's without letting the object go; a result that is not an interface leaves
        // the slot empty.
        if ((out.vt == VT_DISPATCH || out.vt == VT_UNKNOWN) && out.punkVal) result.unknown = out.punkVal;
      }
      break;
    }
    case Op::NodeExists: {
      IOptionsNode* node = As(step.object, &Object::node);
      VARIANT_BOOL exists = VARIANT_FALSE;
      if (node) (void)node->NodeExists(&name, &exists);
      return;
    }
    case Op::AddNode:
      if (IOptionsNode* node = As(step.object, &Object::node)) (void)node->AddNode(step.text[0], step.number[0]);
      return;
    case Op::RemoveNode:
      if (IOptionsNode* node = As(step.object, &Object::node)) (void)node->RemoveNode(step.text[0]);
      return;
    case Op::SetValue:
      if (IOptionsNode* node = As(step.object, &Object::node)) {
        (void)node->SetValue(&name, step.value, step.number[0], step.number[1], step.number[2], step.number[3]);
      }
      return;
    case Op::GetValue:
      if (IOptionsNode* node = As(step.object, &Object::node)) (void)node->GetValue(&name, &out);
      break;
    case Op::GetNodeValue:
      if (IOptionsNode* node = As(step.object, &Object::node)) {
        (void)node->GetNodeValue(step.text[0], step.text[1], &out, step.number[0], step.number[1]);
      }
      break;
    case Op::SetNodeValue:
      if (IOptionsNode* node = As(step.object, &Object::node)) {
        (void)node->SetNodeValue(step.text[0], step.text[1], step.value, step.number[0], step.number[1],
                                 step.number[2], step.number[3], step.number[4]);
      }
      return;
    case Op::GetName:
      if (IOptionsNode* node = As(step.object, &Object::node)) {
        BSTR text = nullptr;
        (void)node->GetName(&text);
        // GetName, LocateFile and GetAddIns hand out strings or an array of their own, freed here
        // since they never reach out.
        SysFreeString(text);
      }
      return;
    case Op::GetItemByName:
      if (IDataObj* data = As(step.object, &Object::data)) (void)data->GetItemByName(step.text[0], &out);
      break;
    case Op::LocateFile:
      if (IFileLocator* locator = As(step.object, &Object::locator)) {
        BSTR located = nullptr;
        BSTR extra = nullptr;
        (void)locator->LocateFile(step.text[0], step.number[0], &located, &extra);
        SysFreeString(located);
        SysFreeString(extra);
      }
      return;
    case Op::GetRunMode:
      if (IRunModeProvider* provider = As(step.object, &Object::runMode)) {
        LONG mode = 0;
        (void)provider->GetRunMode(&mode);
      }
      return;
    case Op::GetAddIns:
      if (IAddInManager* manager = As(step.object, &Object::manager)) {
        SAFEARRAY* addIns = nullptr;
        (void)manager->GetAddIns(&addIns);
        if (addIns) (void)SafeArrayDestroy(addIns);
      }
      return;
    default:
      return;
  }
  (void)VariantClear(&out);  // what the host handed out is the caller's to free
}

void CFloorPlayer::RunSystem(const Step& step) {
  // Every system call that answers a path writes into this one buffer; what it writes is never
  // read.
  WCHAR* buffer = m_buffer.data();
  const DWORD room = static_cast<DWORD>(m_buffer.size());
  // A positive asked length below the buffer's is passed as is, so 260 gives 260; zero, negative,
  // or 65536 and above give 65536.
  const auto size = [&](LONG asked) { return asked > 0 && static_cast<DWORD>(asked) < room ? static_cast<DWORD>(asked) : room; };
  switch (step.op) {
    case Op::GetModuleFileNameW:
      (void)GetModuleFileNameW(nullptr, buffer, size(step.number[0]));
      return;
    case Op::GetLongPathNameW:
      (void)GetLongPathNameW(step.text[0], buffer, size(step.number[0]));
      return;
    case Op::OutputDebugStringW:
      OutputDebugStringW(step.text[0]);
      return;
    case Op::OutputDebugStringA:
      OutputDebugStringA(step.ansi.c_str());
      return;
    case Op::CreateProcessW: {
      // CreateProcessW may write into its command line: a copy.
      const UINT length = step.text[1] ? SysStringLen(step.text[1]) : 0;
      // A null command line copies nothing and is passed on as null below.
      m_commandLine.assign(step.text[1], step.text[1] + length);
      m_commandLine.push_back(0);
      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      // number[0] is the inherit-handles flag and number[1] the creation flags; number[2] and
      // number[3] are the STARTUPINFO flags and show state; text[0] is the application name and
      // text[2] the current directory.
      startup.dwFlags = static_cast<DWORD>(step.number[2]);
      startup.wShowWindow = static_cast<WORD>(step.number[3]);
      PROCESS_INFORMATION started = {};
      if (!CreateProcessW(step.text[0], step.text[1] ? m_commandLine.data() : nullptr, nullptr, nullptr,
                          step.number[0], static_cast<DWORD>(step.number[1]), nullptr, step.text[2], &startup,
                          &started)) {
        return;
      }
      // On success each handle goes to the slot its out named; a slot's handle not closed by a
      // CloseHandle step is closed by the destructor.
      if (step.handle[0] >= 0) m_handles[static_cast<size_t>(step.handle[0])] = started.hProcess;
      if (step.handle[1] >= 0) m_handles[static_cast<size_t>(step.handle[1])] = started.hThread;
      return;
    }
    case Op::GetExitCodeProcess: {
      DWORD code = 0;
      (void)GetExitCodeProcess(m_handles[static_cast<size_t>(step.handle[0])], &code);
      return;
    }
    case Op::CloseHandle: {
      HANDLE& handle = m_handles[static_cast<size_t>(step.handle[0])];
      (void)CloseHandle(handle);
      // Nulled so the destructor does not close it again.
      handle = nullptr;
      return;
    }
    case Op::FindExecutableW:
      buffer[0] = 0;
      (void)FindExecutableW(step.text[0], step.text[1], buffer);
      return;
    case Op::ShellExecuteExW: {
      SHELLEXECUTEINFOW info = {};
      info.cbSize = sizeof info;
      // Layout "nssssn" gives fMask, verb, file, parameters, directory and show; hProcess stays
      // null unless fMask has SEE_MASK_NOCLOSEPROCESS, so the slot may receive null.
      info.fMask = static_cast<ULONG>(step.number[0]);
      info.lpVerb = step.text[0];
      info.lpFile = step.text[1];
      info.lpParameters = step.text[2];
      info.lpDirectory = step.text[3];
      info.nShow = static_cast<int>(step.number[1]);
      (void)ShellExecuteExW(&info);
      if (step.handle[0] >= 0) m_handles[static_cast<size_t>(step.handle[0])] = info.hProcess;
      return;
    }
    case Op::PathIsDirectoryW:
      (void)PathIsDirectoryW(step.text[0]);
      return;
    case Op::AssocQueryStringW: {
      // The in-out length AssocQueryStringW takes, capped like the others.
      DWORD asked = size(step.number[2]);
      (void)AssocQueryStringW(static_cast<ASSOCF>(step.number[0]), static_cast<ASSOCSTR>(step.number[1]),
                              step.text[0], step.text[1], buffer, &asked);
      return;
    }
    case Op::CoCreateInstance: {
      IUnknown* raw = nullptr;
      // guid[0] is the class, number[0] the context and guid[1] the interface asked for; the
      // object is kept in its out slot on success, as GetObject's is.
      const HRESULT hr = CoCreateInstance(step.guid[0], nullptr, static_cast<DWORD>(step.number[0]), step.guid[1],
                                          reinterpret_cast<void**>(&raw));
      if (SUCCEEDED(hr) && raw && step.out >= 0) {
        m_objects[static_cast<size_t>(step.out)].Reset();
        m_objects[static_cast<size_t>(step.out)].unknown.Attach(raw);
      } else if (raw) {
        raw->Release();
      }
      return;
    }
    default:
      return;
  }
}
