// The host's run events, by the names of the interface methods that carry
// them, and their delivery to the add-in.
#ifndef VELMORA_TOOLS_HOST_RUN_EVENT_H
#define VELMORA_TOOLS_HOST_RUN_EVENT_H

#include <windows.h>

#include <velmora.h>

#include <optional>
#include <string>

enum class RunEvent {
  StartRecord,
  StopRecord,
  StartReplay,
  StopReplay,
  StartIteration,
  StopIteration,
  CloseTest,
  UpdateDataObject,
  StartPartialReplay,
  PostLoad,
  StartBPTRun,
  EndBPTRun,
  StartBCRecord,
  StopBCRecord,
  StartBCReplay,
  StopBCReplay,
};

const char* RunEventName(RunEvent event);
std::optional<RunEvent> RunEventNamed(const std::string& name);
// "StartRecord, StopRecord, ...", for a message.
std::string RunEventNames();

// Delivers one event through the interface that carries it. An add-in that
// lacks that interface answers E_NOINTERFACE here.
[[nodiscard]] HRESULT DeliverRunEvent(IUnknown* addin, RunEvent event, IDataObj* data);

#endif  // VELMORA_TOOLS_HOST_RUN_EVENT_H
