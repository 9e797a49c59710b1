/*
 * Turns each recorded delivery's host calls and system calls into lines of the floor list, merged
 * in call order and appended to one growing text. Add walks both lists; HostLine and SystemLine
 * write each line, binding any object a call hands out to a fresh number through Bind, and
 * ObjectNamed resolves the object a later call is made on. Objects bound during the SetRack
 * delivery move to m_held and stay for later deliveries, while those of other deliveries get a
 * release line after their last use. System handles keep their numbers in m_handles across
 * deliveries until a CloseHandle drops them.
 */
#include "velmora-host/floor_list.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <cstdio>

#include "host/host_text.h"

namespace {

// The fixed numbers of the two objects every delivery has, o0 for the rack and o1 for the event's
// data object, so bound objects start at 2.
const int kRack = 0;
const int kEventData = 1;

// Lower-cases byte by byte; object names are matched without regard to case through it.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Escapes only backslash, tab, LF and CR, so a text can never split a field or a line; a tab
// inside a text is written as a backslash and a t.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The leading "=" tells a present string from "~", which stands for none; an empty string is
// written as "=" alone.
std::string TextField(const std::string& text) { return "=" + Escaped(text); }

std::string Object(int id) { return "o" + std::to_string(id); }

// Eight upper-case hex digits of the HRESULT's bit pattern, so E_FAIL prints as 0x80004005.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

std::string Iid(const IID& iid) {
  OLECHAR text[40] = {};
  (void)StringFromGUID2(iid, text, 40);  // 39 characters fit
  return HostUtf8(text);
}

// Writes a VARIANT in the list's type-tagged form; a missing value is "~", and any type other than
// EMPTY, NULL, I4, I2, BOOL and BSTR returns false with *field untouched.
bool ValueField(const std::optional<ATL::CComVariant>& value, std::string* field) {
  if (!value) {
    *field = "~";
    return true;
  }
  switch (value->vt) {
    case VT_EMPTY:
      *field = "EMPTY";
      return true;
    case VT_NULL:
      *field = "NULL";
      return true;
    case VT_I4:
      *field = "I4:" + std::to_string(static_cast<long long>(value->lVal));
      return true;
    case VT_I2:
      *field = "I2:" + std::to_string(value->iVal);
      return true;
    // boolVal is written as its raw number, so VARIANT_TRUE comes out as BOOL:-1.
    case VT_BOOL:
      *field = "BOOL:" + std::to_string(value->boolVal);
      return true;
    case VT_BSTR:
      *field = "BSTR:" + TextField(HostUtf8(HostBstrStr(value->bstrVal)));
      return true;
    default:
      return false;
  }
}

// The fields the floor passes for one host call's arguments, by operation;
// false for an operation it does not replay.
bool ArgumentFields(const CHostCall& call, std::vector<std::string>* fields, std::string* error) {
  // entry and value are worked out whatever the operation; a missing entry is written as "=", the
  // same as an empty one.
  const std::string entry = TextField(call.entry.value_or(std::string()));
  // A reserved slot the call did not record is written as 0.
  const auto reserved = [&](size_t i) { return std::to_string(i < call.reserved.size() ? call.reserved[i] : 0); };
  std::string value;
  const bool hasValue = ValueField(call.value, &value);
  switch (call.operation) {
    case HostOperation::GetObject:
      *fields = {entry, call.iid ? Iid(*call.iid) : std::string("~")};
      return true;
    case HostOperation::GetNode:
    case HostOperation::NodeExists:
    case HostOperation::RemoveNode:
    case HostOperation::GetValue:
    case HostOperation::GetItemByName:
      *fields = {entry};
      return true;
    case HostOperation::AddNode:
      *fields = {entry, reserved(0)};
      return true;
    case HostOperation::SetValue:
      // A value of a type ValueField cannot write breaks out to the error after the switch.
      if (!hasValue) break;
      *fields = {entry, value, std::to_string(call.level.value_or(0)), reserved(0), reserved(1), reserved(2)};
      return true;
    case HostOperation::GetNodeValue:
      *fields = {entry, TextField(call.valueName.value_or(std::string())), reserved(0), reserved(1)};
      return true;
    case HostOperation::SetNodeValue:
      if (!hasValue) break;
      *fields = {entry,
                 TextField(call.valueName.value_or(std::string())),
                 value,
                 std::to_string(call.flag.value_or(0)),
                 reserved(0),
                 reserved(1),
                 std::to_string(call.level.value_or(0)),
                 reserved(2)};
      return true;
    case HostOperation::LocateFile:
      *fields = {entry, std::to_string(call.flag.value_or(0))};
      return true;
    case HostOperation::GetName:
    case HostOperation::GetRunMode:
    case HostOperation::GetAddIns:
      *fields = {};
      return true;
    // Every operation not listed above, CreateInstance among them, cannot be replayed and fails
    // the whole delivery.
    default:
      *error = "the floor does not replay " + call.QualifiedText();
      return false;
  }
  *error = "the floor does not pass the value of " + call.QualifiedText();
  return false;
}

// Tab-joined, with no tab before the first field or after the last.
std::string Joined(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
  return text;
}

}  // namespace

// rack and dataobj are matched exactly; any other name is looked up in lower case, first among
// this delivery's objects, then among those held from the hand-over, and -1 means none is in hand.
int CFloorList::ObjectNamed(const std::string& name, const std::map<std::string, int>& local) const {
  if (name == "rack") return kRack;
  if (name == "dataobj") return kEventData;
  const std::string key = Lower(name);
  auto found = local.find(key);
  if (found != local.end()) return found->second;
  found = m_held.find(key);
  return found == m_held.end() ? -1 : found->second;
}

// Hands out the next number even when the name is already bound, so a second GetNode of the same
// path makes a new object and the name then points at the newest.
int CFloorList::Bind(const std::string& name, std::map<std::string, int>& local) {
  const int id = m_nextObject++;
  local[Lower(name)] = id;
  return id;
}

// An empty result means failure with *error set; a found handle always starts with "h", so it is
// never empty.
std::string CFloorList::HandleIn(HANDLE handle, std::string* error) const {
  const auto found = m_handles.find(handle);
  if (found != m_handles.end()) return "h" + std::to_string(found->second);
  *error = "a handle that no recorded call handed out";
  return std::string();
}

bool CFloorList::HostLine(const CHostCall& call, std::map<std::string, int>& local, Line* line, std::string* error) {
  const int object = ObjectNamed(call.object, local);
  if (object < 0) {
    *error = "the floor cannot have " + call.object + " in hand for " + call.QualifiedText();
    return false;
  }
  std::vector<std::string> fields;
  if (!ArgumentFields(call, &fields, error)) return false;
  // The fixed fields go first: "host", the object and the operation's name, then the arguments.
  fields.insert(fields.begin(), {"host", Object(object), call.Name()});
  line->objects = {object};
  // The objects a call hands out, by the names the host's objects log them
  // with: a node by its path, a rack's object by its name (the locator's
  // is "locator").
  std::string handedOut;
  // Only successful GetObject and GetNode calls hand out an object; for example GetNode with entry
  // "cfg" on object "rack" binds "rack/cfg", lower-cased, to the next number.
  if (call.operation == HostOperation::GetObject && SUCCEEDED(call.hr)) {
    handedOut = call.entry.value_or(std::string());
    if (handedOut == "RACK_FILE_LOCATOR") handedOut = "locator";
  } else if (call.operation == HostOperation::GetNode && SUCCEEDED(call.hr)) {
    handedOut = call.object + "/" + call.entry.value_or(std::string());
  }
  if (!handedOut.empty()) {
    const int id = Bind(handedOut, local);
    fields.insert(fields.end(), {"=>", Object(id)});
    line->objects.push_back(id);
  }
  fields.insert(fields.end(), {"->", Hex(call.hr)});
  line->text = Joined(fields);
  return true;
}

// Writes one system call: its arguments by kind, handles as their list numbers, the handles it
// hands out, and for CoCreateInstance the object the host's class made; a call marked unsupported
// fails the delivery.
bool CFloorList::SystemLine(const SystemCall& call, const std::vector<CHostCall>& calls,
                            std::map<std::string, int>& local, Line* line, std::string* error) {
  if (!call.unsupported.empty()) {
    *error = "the floor does not replay " + call.api + ": " + call.unsupported;
    return false;
  }
  std::vector<std::string> fields = {"sys", call.api};
  for (const SystemCallArg& arg : call.args) {
    switch (arg.kind) {
      case SystemCallArg::Kind::Text:
        fields.push_back(TextField(arg.text));
        break;
      case SystemCallArg::Kind::Null:
        fields.push_back("~");
        break;
      case SystemCallArg::Kind::Number:
      case SystemCallArg::Kind::Guid:
        fields.push_back(arg.text);
        break;
      case SystemCallArg::Kind::Handle: {
        // A handle no earlier call handed out, or one already closed, has no number and fails the
        // delivery.
        const std::string handle = HandleIn(arg.handle, error);
        if (handle.empty()) {
          *error = call.api + ": " + *error;
          return false;
        }
        fields.push_back(handle);
        break;
      }
    }
  }
  // The handle's number is dropped only after its argument has been written, so a later call with
  // the same HANDLE value fails unless some call hands that value out again.
  if (call.api == "CloseHandle" && !call.args.empty()) m_handles.erase(call.args[0].handle);
  if (!call.handlesOut.empty()) {
    fields.push_back("=>");
    for (HANDLE handle : call.handlesOut) {
      if (!handle) {
        fields.push_back("~");
        continue;
      }
      // A HANDLE value handed out again gets a new number, which replaces the old one.
      m_handles[handle] = m_nextHandle;
      fields.push_back("h" + std::to_string(m_nextHandle++));
    }
  }
  if (call.api == "CoCreateInstance") {
    // The object is the one the host's class object made during the call.
    std::string made;
    // Scans only the host calls made during the system call, from its position up to its end; the
    // last successful CreateInstance on an object named "X class" yields "X", the name the made
    // object is bound by.
    for (size_t i = call.position; i < call.end && i < calls.size(); ++i) {
      const std::string& factory = calls[i].object;
      const std::string suffix = " class";
      if (calls[i].operation != HostOperation::CreateInstance || FAILED(calls[i].hr)) continue;
      if (factory.size() > suffix.size() && factory.compare(factory.size() - suffix.size(), suffix.size(), suffix) == 0) {
        made = factory.substr(0, factory.size() - suffix.size());
      }
    }
    fields.push_back("=>");
    if (made.empty()) {
      fields.push_back("~");
    } else {
      const int id = Bind(made, local);
      fields.push_back(Object(id));
      line->objects.push_back(id);
    }
  }
  // An empty answer leaves out the "->" part altogether.
  if (!call.answer.empty()) fields.insert(fields.end(), {"->", Escaped(call.answer)});
  line->text = Joined(fields);
  return true;
}

bool CFloorList::Add(const std::string& event, HRESULT answer, const std::vector<CHostCall>& calls,
                     const std::vector<SystemCall>& system, std::string* error) {
  const bool handOver = event == "SetRack";
  std::map<std::string, int> local;
  // Numbering restarts with every delivery, from 2 for a hand-over and otherwise just past the
  // held objects, so two deliveries of one event number their objects alike and can compare equal.
  m_nextObject = handOver ? 2 : m_firstLocal;
  std::vector<Line> lines;
  size_t i = 0;
  size_t s = 0;
  while (i < calls.size() || s < system.size()) {
    Line line;
    // A system call goes first when its position is not past the next host call, or when the host
    // calls are used up; a system call at position 3 is written before host call 3.
    if (s < system.size() && (system[s].position <= i || i >= calls.size())) {
      if (!SystemLine(system[s], calls, local, &line, error)) return false;
      // The host calls it made itself are its own: the floor makes them by making it.
      i = std::max(i, system[s].end);
      ++s;
    } else {
      if (!HostLine(calls[i], local, &line, error)) return false;
      ++i;
    }
    lines.push_back(std::move(line));
  }

  std::string steps;
  if (handOver) {
    // Held until the rack is taken back, as the add-in holds its nodes.
    for (const auto& entry : local) m_held[entry.first] = entry.second;
    // Later deliveries number their objects after the held ones, so none of theirs collides with a
    // held object.
    m_firstLocal = m_nextObject;
    for (const Line& line : lines) steps += line.text + "\n";
  } else {
    // Every other object goes after its last call, as the add-in lets go
    // of the nodes it opens for one entry.
    std::map<int, size_t> lastUse;
    for (size_t l = 0; l < lines.size(); ++l) {
      for (int object : lines[l].objects) {
        if (object >= m_firstLocal) lastUse[object] = l;
      }
    }
    for (size_t l = 0; l < lines.size(); ++l) {
      steps += lines[l].text + "\n";
      // Objects whose last use is the same line are released in ascending number order, the order
      // the map iterates in.
      for (const auto& use : lastUse) {
        if (use.second == l) steps += "release\t" + Object(use.first) + "\n";
      }
    }
  }
  // The steps are compared as written, answers included; a repeat adds only an "again" line
  // carrying this delivery's answer and leaves the stored steps unchanged.
  const auto last = m_lastDelivery.find(event);
  if (last != m_lastDelivery.end() && last->second == steps) {
    m_text += "delivery\t" + event + "\tagain\t->\t" + Hex(answer) + "\n";
    return true;
  }
  m_text += "delivery\t" + event + "\t->\t" + Hex(answer) + "\n" + steps;
  m_lastDelivery[event] = steps;
  return true;
}

// Returns a copy of the whole text, header line first.
std::string CFloorList::Text() const { return m_text; }
