// The floor add-in's player: reads the list velmora-host --record-floor
// wrote (its format: tools/velmora-host/floor_list.h) and, delivery by
// delivery, makes the calls it lists and nothing else. Every argument is
// built when the list is read: a delivery makes its calls, frees what the
// host handed out, and lets go of the objects as the list says.
#ifndef VELMORA_TESTS_VELMORA_HOST_FLOOR_ADDIN_FLOOR_PLAYER_H
#define VELMORA_TESTS_VELMORA_HOST_FLOOR_ADDIN_FLOOR_PLAYER_H

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <atlbase.h>

#include <host.h>
#include <velmora.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFloorPlayer {
 public:
  CFloorPlayer() = default;
  ~CFloorPlayer();
  CFloorPlayer(const CFloorPlayer&) = delete;
  CFloorPlayer& operator=(const CFloorPlayer&) = delete;

  // Reads the list; false and *error (with the line) when it cannot.
  bool Load(const std::string& text, std::string* error);

  // Makes the calls of the next delivery, which must be one of event (the
  // rack's hand-over is "SetRack", with the rack; a run event with its data
  // object). Its answer is the one recorded; E_UNEXPECTED when the list
  // holds no such delivery next, and nothing is called.
  HRESULT Play(const char* event, IObjectRack* rack, IDataObj* data);
  // The rack taken back: every object held goes.
  void LetGo();

  // From now on each step is timed, and the times summed up by call: for
  // telling where a floor's time goes, not for the benchmark's figures
  // (the clock adds its own cost to every step).
  void TimeSteps() { m_timing = true; }
  // "NAME COUNT MICROSECONDS" a line, by call, in the order first made.
  std::string StepTimes() const;

 private:
  enum class Op : unsigned char {
    // host calls
    GetObject, GetNode, NodeExists, AddNode, RemoveNode, SetValue, GetValue, GetNodeValue, SetNodeValue, GetName,
    GetItemByName, LocateFile, GetRunMode, GetAddIns,
    // system calls
    GetModuleFileNameW, GetLongPathNameW, OutputDebugStringW, OutputDebugStringA, CreateProcessW,
    GetExitCodeProcess, CloseHandle, FindExecutableW, ShellExecuteExW, PathIsDirectoryW, AssocQueryStringW,
    CoCreateInstance,
    // the floor's own
    Release,
  };

  struct Step {
    Op op = Op::Release;
    int timeIndex = -1;  // its call's entry in m_times
    int object = -1;  // the object called, or let go
    int out = -1;     // the object handed out
    BSTR text[5] = {};  // strings, null for none; owned by m_strings
    VARIANT* value = nullptr;  // owned by m_values
    LONG number[6] = {};
    GUID guid[2] = {};
    int handle[2] = {-1, -1};  // in (GetExitCodeProcess, CloseHandle), or out
    std::string ansi;  // OutputDebugStringA's text
  };

  struct Delivery {
    std::string event;
    HRESULT answer = S_OK;
    size_t steps = 0;  // the index of its step list
  };

  struct Object {
    ATL::CComPtr<IUnknown> unknown;
    ATL::CComPtr<IOptionsNode> node;
    ATL::CComPtr<IObjectRack> rack;
    ATL::CComPtr<IDataObj> data;
    ATL::CComPtr<IFileLocator> locator;
    ATL::CComPtr<IRunModeProvider> runMode;
    ATL::CComPtr<IAddInManager> manager;
    void Reset() { *this = Object(); }
  };

  bool ParseStep(const std::vector<std::string>& fields, Step* step, std::string* error);
  BSTR String(const std::string& field, std::string* error);
  VARIANT* Value(const std::string& field, std::string* error);
  int ObjectField(const std::string& field);
  int HandleField(const std::string& field);

  void Run(const Step& step);
  void RunHost(const Step& step);
  void RunSystem(const Step& step);
  template <class I>
  I* As(int object, ATL::CComPtr<I> Object::*typed);

  std::vector<Delivery> m_deliveries;
  std::vector<std::vector<Step>> m_stepLists;
  size_t m_next = 0;

  std::map<std::string, BSTR> m_strings;
  std::map<std::string, std::unique_ptr<VARIANT>> m_values;
  std::vector<Object> m_objects;
  std::vector<HANDLE> m_handles;
  // Where the calls that answer a path write it; as large as any call asks for.
  std::vector<WCHAR> m_buffer;
  std::vector<WCHAR> m_commandLine;

  struct StepTime {
    std::string name;
    unsigned long long count = 0;
    LONGLONG ticks = 0;
  };
  bool m_timing = false;
  std::vector<StepTime> m_times;  // by Op
};

#endif  // VELMORA_TESTS_VELMORA_HOST_FLOOR_ADDIN_FLOOR_PLAYER_H
