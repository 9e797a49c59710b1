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
// holds: each process it carried over or launched goes back to the table it
// started from, so that the next pass finds it still running instead of
// starting a second copy, and its handle is closed only when the add-in
// lets it go.
class GiveBackUnlessDone {
 public:
  GiveBackUnlessDone(LaunchedAppTable& earlier, LaunchedAppTable& pass) : m_earlier(earlier), m_pass(&pass) {}
  GiveBackUnlessDone(const GiveBackUnlessDone&) = delete;
  GiveBackUnlessDone& operator=(const GiveBackUnlessDone&) = delete;
  ~GiveBackUnlessDone() {
    if (m_pass) m_earlier.TakeBack(*m_pass);
  }
  void Done() { m_pass = nullptr; }

 private:
  LaunchedAppTable& m_earlier;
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
  GiveBackUnlessDone giveBack(*table, *next);
  for (ULONG i = 0; i < list.GetCount(); ++i) {
    AppListEntry entry;
    if (FAILED(list.GetEntry(i, entry))) continue;
    std::unique_ptr<CAppDetails> app = DetailsFromEntry(entry, pRack);
    if (!app || entry.m_bLaunch == VARIANT_FALSE) continue;
    // The record's place in the new table is made before a process is in
    // hand: from Take on, nothing here allocates, so nothing can fail.
    LaunchedAppTable::Slot slot = LaunchedAppTable::MakeSlot(std::move(app));
    // Still running from an earlier pass: the process carries over.
    CHandle process(table->Take(slot.App()));
    if (!process.IsValid()) hr = launch_application::Launch(slot.App(), process);
    if (process.IsValid()) (void)next->Insert(std::move(slot), std::move(process));
  }
  // What is left was not listed or not marked this time: its handles go, its
  // processes keep running.
  giveBack.Done();
  table = std::move(next);
  return hr;
}

}  // namespace launch_pass
