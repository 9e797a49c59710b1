// LaunchedAppTable: the applications the add-in launched and the handles of
// their processes, so that the next launch pass can tell which are still
// running and so that every handle is closed in the end. The table owns its
// records and its handles; it never stops a process, it only lets go of the
// handle.
//
// Records are keyed by what launches them: path, working folder, arguments
// (code-unit order, case-sensitive) and then the child flag. Two records
// equal on those are the same application for the table, whatever process
// name, hook flag or level they carry.
#ifndef VELMORA_LAUNCH_LAUNCHED_APP_TABLE_H
#define VELMORA_LAUNCH_LAUNCHED_APP_TABLE_H

#include <windows.h>

#include <atlbase.h>

#include <map>
#include <memory>
#include <vector>

#include "launch/app_details.h"

struct AppDetailsLess {
  bool operator()(const CAppDetails& a, const CAppDetails& b) const;
  // The table looks records up by value and keeps them by pointer.
  using is_transparent = void;
  bool operator()(const std::unique_ptr<CAppDetails>& a, const std::unique_ptr<CAppDetails>& b) const {
    return (*this)(*a, *b);
  }
  bool operator()(const std::unique_ptr<CAppDetails>& a, const CAppDetails& b) const { return (*this)(*a, b); }
  bool operator()(const CAppDetails& a, const std::unique_ptr<CAppDetails>& b) const { return (*this)(a, *b); }
};

class LaunchedAppTable {
 public:
  LaunchedAppTable() = default;
  LaunchedAppTable(const LaunchedAppTable&) = delete;
  LaunchedAppTable& operator=(const LaunchedAppTable&) = delete;
  // In key order, each record is deleted and then its handle closed.
  ~LaunchedAppTable();

  // Closes the handle of every process that has exited (or whose exit code
  // cannot be read) and leaves its entry with no handle. Asks each process
  // once; waits for none.
  void ReleaseExitedProcesses();

  // Removes the entry equal to app, if any, and hands its handle (null when
  // its process has exited) to the caller; the old record is deleted.
  HANDLE Take(const CAppDetails& app);

  // A record with its place in a table made ready: the one allocation an
  // insertion needs is made here, before the process is in hand, so that
  // inserting the slot with its handle cannot fail.
  class Slot;
  [[nodiscard]] static Slot MakeSlot(std::unique_ptr<CAppDetails> app);

  // Adds app with its process handle. When an equal record is there already
  // (a second row for the same application), the new record is deleted and
  // its handle closed instead; false then. The slot's form allocates nothing.
  bool Insert(std::unique_ptr<CAppDetails> app, ATL::CHandle process);
  bool Insert(Slot slot, ATL::CHandle process) noexcept;

  // Takes every entry of `unfinished` whose application this table does not
  // hold; allocates nothing. For a launch pass left by a failure: what it
  // carried over or launched comes back to the table it started from.
  void TakeBack(LaunchedAppTable& unfinished) noexcept;

  // Tells this table from every other one the process made, also from one
  // made later at the same address: a launch pass checks with it that the
  // table it started from is still the one in place.
  ULONGLONG Serial() const { return m_serial; }

  // For tests and diagnostics.
  size_t Size() const { return m_entries.size(); }
  struct View {
    const CAppDetails* app;
    HANDLE process;
  };
  std::vector<View> Entries() const;

 private:
  using Map = std::map<std::unique_ptr<CAppDetails>, ATL::CHandle, AppDetailsLess>;
  static ULONGLONG NextSerial();

  Map m_entries;
  const ULONGLONG m_serial = NextSerial();
};

class LaunchedAppTable::Slot {
 public:
  const CAppDetails& App() const { return *m_node.key(); }

 private:
  friend class LaunchedAppTable;
  explicit Slot(Map::node_type node) : m_node(std::move(node)) {}
  Map::node_type m_node;
};

#endif  // VELMORA_LAUNCH_LAUNCHED_APP_TABLE_H
