// Rebuilding the hook scope from the record-and-run settings: what
// UpdateDataObject does, and what the registration at load does once.
//
// Every update starts from a clean slate: the configurator first undoes what
// the previous update wrote, then the new scope is written in full, in this
// order: "iexplore.exe" for each "Web" or "Siebel" add-in the host lists;
// then either "all" (scope mode 1), or (scope mode 2) the host's own
// executable, "Explorer.exe", the user's applications, the accumulated
// business-component applications and "all" off; last the commit.
#ifndef VELMORA_EVENTS_HOOK_SCOPE_H
#define VELMORA_EVENTS_HOOK_SCOPE_H

#include <windows.h>

#include <velmora.h>

#include <memory>

#include "hooks/hook_configurator.h"
#include "launch/app_details.h"
#include "settings/kex_safe_array.h"

namespace hook_scope {

// The record of the host's own executable (its path as the host's file
// locator answers it, and its process name), built by the first update
// that writes it and kept by the add-in object: the program a process runs
// cannot change while it runs. It was located through the rack of its
// time: a new rack is a new locator, and the owner forgets the record.
// The flags are each update's own.
class CHostExecutableRecord {
 public:
  const CAppDetails& Get(IObjectRack* pRack);
  void Forget() { m_record.reset(); }

 private:
  std::unique_ptr<CAppDetails> m_record;
};

// Rewrites the whole scope through hookConfig from pDataObj's settings and
// the host objects in pRack (may be null). psaBCApps is the
// business-component accumulator during a business-process run, null
// otherwise; hostRecord the add-in object's record of the host's executable. E_INVALIDARG without a data object; "RUN_OPT"'s read failure
// (nothing touched); GetAddIns's failure, or S_OK when it gave no array (the
// scope only reverted); E_FAIL when the application list cannot be loaded
// (no "all" switch, no commit); else S_OK, whatever the configurator said.
[[nodiscard]] HRESULT Update(IDataObj* pDataObj, IObjectRack* pRack, CHookConfigurator& hookConfig,
                             CKexSafeArray* psaBCApps, CHostExecutableRecord& hostRecord);

}  // namespace hook_scope

#endif  // VELMORA_EVENTS_HOOK_SCOPE_H
