// CHostCallRecorder: what every host object does around each call through
// its interface: it starts a record of the call under the object's name,
// asks the failure switches whether the call is to fail instead of running,
// and at the end puts the result in the record and the record in the log.
// CHostObject builds on it, so every host object has one.
#ifndef VELMORA_HOST_CALL_RECORDER_H
#define VELMORA_HOST_CALL_RECORDER_H

#include <windows.h>

#include <wide_string.h>

#include <memory>
#include <optional>
#include <string>

#include "host/call_log.h"
#include "host/failures.h"

class CHostCallRecorder {
 public:
  CHostCallRecorder(const CHostCallRecorder&) = delete;
  CHostCallRecorder& operator=(const CHostCallRecorder&) = delete;

  const std::shared_ptr<CHostCallLog>& Log() const { return m_log; }

  // Failures on demand, for this object only; key, when given, limits the
  // failure to calls about that name (a child, a value, an object, an item,
  // a path), matched as the object matches its names.
  void FailOperation(HostOperation operation, HRESULT hr, HostFailTimes times = HostFailTimes::Always,
                     LPCOLESTR key = nullptr);
  // Drops every planned failure; objects with answers of their own on
  // demand drop those too.
  virtual void ClearFailures() { m_failures.Clear(); }

 protected:
  // object: the name the log gives this object ("rack", "TestOptions/Hooks");
  // a null log: one of its own.
  CHostCallRecorder(std::string object, std::shared_ptr<CHostCallLog> log, HostNameMatch match);
  virtual ~CHostCallRecorder() = default;

  const std::string& ObjectName() const { return m_object; }

  // Whether the log keeps records: when it does not, a call fills in none
  // of its record's arguments (nothing reads them, and building their
  // texts would be timed as the add-in's call).
  bool Records() const { return m_log->KeepsRecords(); }
  // A record of a call of this object, arguments still to be filled in;
  // without its object's name when the log keeps no records.
  CHostCall NewCall(HostOperation operation) const;
  // The result planned for this call, if one is; it replaces the call. The
  // call is counted in the log (CHostCallLog::PlanFault); a fault planned
  // for it comes first. A call that hands back a VARIANT passes it as
  // `answer`, where a planned OtherType fault puts its value.
  std::optional<HRESULT> Injected(HostOperation operation, const WideString& key, VARIANT* answer = nullptr);
  // Completes the record with hr, logs it and returns hr. A record the log
  // has no memory for is lost, not the call: by now the call may have handed
  // out a reference or a copy, which a failure would leave with nobody.
  HRESULT Finish(CHostCall& call, HRESULT hr) const noexcept;

 private:
  std::string m_object;
  std::shared_ptr<CHostCallLog> m_log;
  CHostFailures m_failures;
};

#endif  // VELMORA_HOST_CALL_RECORDER_H
