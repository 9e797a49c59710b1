// The launch pass: starts the applications the user marked for launching.
#include "launch/launch_pass.h"

#include "launch/launch_application.h"
#include "settings/app_list.h"
#include "settings/option_read.h"
#include "settings/shared_constants.h"

using ATL::CHandle;

namespace launch_pass {

namespace {

// A pass left by a failure thrown halfway (out of memory) gives back what it
// holds: each process it carried over or launched goes back to the table in
// place, so that the next pass finds it still running instead of starting a
// second copy, and its handle is closed only when the add-in lets it go.
// The table in place is looked up when the pass ends, not remembered from
// its start: the host may have run another pass during one of this pass's
// calls and put a table of its own in place.
class GiveBackUnlessDone {
 public:
  GiveBackUnlessDone(std::unique_ptr<LaunchedAppTable>& table, LaunchedAppTable& pass)
      : m_table(table), m_pass(&pass) {}
  GiveBackUnlessDone(const GiveBackUnlessDone&) = delete;
  GiveBackUnlessDone& operator=(const GiveBackUnlessDone&) = delete;
  ~GiveBackUnlessDone() {
    if (m_pass && m_table) m_table->TakeBack(*m_pass);
  }
  void Done() { m_pass = nullptr; }

 private:
  std::unique_ptr<LaunchedAppTable>& m_table;
  LaunchedAppTable* m_pass;
};

}  // namespace

HRESULT Run(IDataObj* pDataObj, IObjectRack* pRack, std::unique_ptr<LaunchedAppTable>& table) {
  if (!pDataObj) return E_INVALIDARG;
  const CSharedConstants& k = SharedConstants();
  const COptionValue runOpt = ReadOption(pDataObj, k.bstrRunOpt, kScopeChosen);
  if (!runOpt.bIsSet || runOpt.lValue != kScopeChosen) return S_OK;
  const COptionValue listed = ReadOption(pDataObj, k.bstrSpecAppDscOpt, 1);
  HRESULT hr = listed.hr;
  if (!listed.bIsSet || listed.lValue == 0) return S_OK;

  CAppList list(pDataObj);
  if (FAILED(list.GetLoadStatus())) return E_FAIL;

  auto next = std::make_unique<LaunchedAppTable>();
  if (!table) table = std::make_unique<LaunchedAppTable>();
  table->ReleaseExitedProcesses();
  const ULONGLONG startedFrom = table->Serial();
  GiveBackUnlessDone giveBack(table, *next);
  for (ULONG i = 0; i < list.GetCount(); ++i) {
    AppListEntry entry;
    if (FAILED(list.GetEntry(i, entry))) continue;
    std::unique_ptr<CAppDetails> app = DetailsFromEntry(entry, pRack);
    if (!app || entry.m_bLaunch == VARIANT_FALSE) continue;
    // The record's place in the new table is made before a process is in
    // hand: from Take on, nothing here allocates, so nothing can fail.
    LaunchedAppTable::Slot slot = LaunchedAppTable::MakeSlot(std::move(app));
    // Still running from an earlier pass: the process carries over, from the
    // table in place now (see GiveBackUnlessDone).
    CHandle process(table ? table->Take(slot.App()) : nullptr);
    if (!process.IsValid()) hr = launch_application::Launch(slot.App(), process);
    if (process.IsValid()) (void)next->Insert(std::move(slot), std::move(process));
  }
  // What is left was not listed or not marked this time: its handles go, its
  // processes keep running. A table another pass put in place meanwhile
  // holds what that pass launched: it is kept, not let go.
  giveBack.Done();
  if (table && table->Serial() != startedFrom) next->TakeBack(*table);
  table = std::move(next);
  return hr;
}

}  // namespace launch_pass
