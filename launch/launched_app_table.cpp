#include "launch/launched_app_table.h"

#include <wchar.h>

#include <atomic>

using ATL::CHandle;

bool AppDetailsLess::operator()(const CAppDetails& a, const CAppDetails& b) const {
  int order = wcscmp(a.m_strPath.c_str(), b.m_strPath.c_str());
  if (order != 0) return order < 0;
  order = wcscmp(a.m_strWorkingDir.c_str(), b.m_strWorkingDir.c_str());
  if (order != 0) return order < 0;
  order = wcscmp(a.m_strArgs.c_str(), b.m_strArgs.c_str());
  if (order != 0) return order < 0;
  return !a.m_bChildProcesses && b.m_bChildProcesses;
}

ULONGLONG LaunchedAppTable::NextSerial() {
  static std::atomic<ULONGLONG> next{0};
  return next++;
}

LaunchedAppTable::~LaunchedAppTable() {
  while (!m_entries.empty()) {
    auto entry = m_entries.extract(m_entries.begin());
    entry.key().reset();
    entry.mapped().Close();
  }
}

void LaunchedAppTable::ReleaseExitedProcesses() {
  for (auto& entry : m_entries) {
    CHandle& process = entry.second;
    if (!process.IsValid()) continue;
    DWORD code = 0;
    if (::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE) continue;
    process.Close();
  }
}

HANDLE LaunchedAppTable::Take(const CAppDetails& app) {
  const auto it = m_entries.find(app);
  if (it == m_entries.end()) return nullptr;
  const HANDLE process = it->second.Detach();
  m_entries.erase(it);
  return process;
}

LaunchedAppTable::Slot LaunchedAppTable::MakeSlot(std::unique_ptr<CAppDetails> app) {
  // A node is made in a map of its own and taken out of it whole.
  Map one;
  one.emplace(std::move(app), CHandle());
  return Slot(one.extract(one.begin()));
}

bool LaunchedAppTable::Insert(std::unique_ptr<CAppDetails> app, CHandle process) {
  return Insert(MakeSlot(std::move(app)), std::move(process));
}

bool LaunchedAppTable::Insert(Slot slot, CHandle process) noexcept {
  // One descent of the tree finds both an equal record and, when there is
  // none, the place of the new one: every row of a pass comes here.
  const auto next = m_entries.lower_bound(*slot.m_node.key());
  if (next != m_entries.end() && !m_entries.key_comp()(*slot.m_node.key(), next->first)) {
    // The record goes first, then the handle, as at teardown.
    slot.m_node.key().reset();
    process.Close();
    return false;
  }
  slot.m_node.mapped() = std::move(process);
  m_entries.insert(next, std::move(slot.m_node));
  return true;
}

void LaunchedAppTable::TakeBack(LaunchedAppTable& unfinished) noexcept {
  // Nodes move whole from one map to the other: nothing is allocated.
  m_entries.merge(unfinished.m_entries);
}

std::vector<LaunchedAppTable::View> LaunchedAppTable::Entries() const {
  std::vector<View> views;
  for (const auto& entry : m_entries) views.push_back({entry.first.get(), entry.second});
  return views;
}
