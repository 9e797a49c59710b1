// The floor add-in's list: every host call and every system call the add-in
// made while the scenario was played, delivery by delivery, written so that
// the floor add-in (tests/velmora-host/floor_addin/) can make exactly the
// same calls with none of the add-in's own work around them. Its time is
// what any add-in that makes those calls pays.
//
// The text, UTF-8, one line per step, fields separated by tabs:
//   velmora-floor  1
//   delivery  EVENT  -> HRESULT        the calls of the next delivery of
//                                      EVENT ("SetRack": the rack's hand-
//                                      over), answered with HRESULT
//   delivery  EVENT  again  -> HRESULT the same calls as the delivery of
//                                      EVENT before
//   host  OBJECT  OPERATION  ARG...  [=> OBJECT]  -> HRESULT
//   sys   API  ARG...  [=> HANDLE...]  [-> ANSWER]
//   release  OBJECT                    the floor lets the object go
// OBJECT is o0 (the rack), o1 (the event's data object) or a later oN, the
// object a call handed out ("=>"). Objects handed out during the rack's
// hand-over are held until the rack is taken back; the others are let go
// after their last call. HANDLE is hN, a handle a system call handed out,
// held until a CloseHandle of it. An ARG is
//   =TEXT   a string (\\, \t, \n and \r escaped), ~ no string at all,
//   a decimal number, a {GUID}, a handle, or a VARIANT:
//   I4:N, I2:N, BOOL:N, BSTR:=TEXT, EMPTY, NULL.
// The host calls' arguments by operation:
//   GetObject NAME IID, GetNode NAME, NodeExists NAME, AddNode NAME R,
//   RemoveNode NAME, SetValue NAME VALUE LEVEL R R R, GetValue NAME,
//   GetNodeValue CHILD NAME R R, SetNodeValue CHILD NAME VALUE FLAG R R LEVEL R,
//   GetName, GetItemByName NAME, LocateFile PATH FLAGS, GetRunMode, GetAddIns
// and the system calls' as system_calls.cpp records them. What follows
// "->" is what the call answered when the list was recorded: the floor
// does not read it, but two recordings of the same play compare equal only
// when the calls answered the same.
#ifndef VELMORA_TOOLS_HOST_FLOOR_LIST_H
#define VELMORA_TOOLS_HOST_FLOOR_LIST_H

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "host/call_log.h"
#include "velmora-host/system_calls.h"

class CFloorList {
 public:
  // One delivery: the host calls the add-in made during it, in order, and
  // its system calls. False and *error when the floor could not replay it
  // (a call it does not make, an object it could not have in hand).
  bool Add(const std::string& event, HRESULT answer, const std::vector<CHostCall>& calls,
           const std::vector<SystemCall>& system, std::string* error);
  std::string Text() const;

 private:
  struct Line {
    std::string text;
    std::vector<int> objects;  // the objects it uses or hands out
  };

  bool HostLine(const CHostCall& call, std::map<std::string, int>& local, Line* line, std::string* error);
  bool SystemLine(const SystemCall& call, const std::vector<CHostCall>& calls, std::map<std::string, int>& local,
                  Line* line, std::string* error);
  int ObjectNamed(const std::string& name, const std::map<std::string, int>& local) const;
  int Bind(const std::string& name, std::map<std::string, int>& local);
  std::string HandleIn(HANDLE handle, std::string* error) const;

  std::string m_text = "velmora-floor\t1\n";
  // The objects held from the rack's hand-over on, by their names in lower case.
  std::map<std::string, int> m_held;
  int m_nextObject = 2;
  int m_firstLocal = 2;
  std::map<HANDLE, int> m_handles;
  int m_nextHandle = 1;
  // Each event's last delivery, as written.
  std::map<std::string, std::string> m_lastDelivery;
};

#endif  // VELMORA_TOOLS_HOST_FLOOR_LIST_H
