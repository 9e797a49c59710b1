// The soak run: one add-in object receives a million run events from a host
// that keeps changing its settings (the run options, the application list,
// the option tree's entries), its answers (failures on demand, cleared again),
// its rack and its launcher collection as it goes. Resident memory is read
// from /proc at the start, every 100,000 events and at the end; the kernel
// handles and the reference counts of the host's long-lived objects must end
// where they started, and once the add-in object is released no host object
// may be left alive.
//
//   velmora_soak [events] [seed]      (defaults: 1000000, 1)
//
// Exit status 0 when every event gave an excusable result, memory stayed
// flat (the end within kFlatBytes of the level after the warm-up), and the
// counts ended where they started; 1 otherwise.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/stress/scenario.h"
#include "tests/stress/stress_host.h"
#include "addin/run_event_table.h"

namespace {

using namespace velmora_stress;

// Allocator noise, not growth: a leak of one small allocation per event
// would add tens of megabytes over the run.
const long long kFlatBytes = 1024 * 1024;
const uint64_t kWarmUp = 100000;

long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  }
  return 0;
}

// The bytes the program holds from the allocator now: unlike the resident
// size, blind to how the allocator lays its pages out.
long long HeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }
// What the allocator took from the system for the heap: in use, free in its
// lists, and mapped on its own.
long long HeapFromSystem() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.arena + info.hblkhd);
}

double MiB(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Item indexes (the fuzzer's vocabulary, scenario.h).
enum : uint32_t { kRunOpt, kOvDsc, kExplDsc, kSpecAppDsc, kFilesList, kAppsList, kDirsList, kArgsList, kLnchList, kDescList };

Value I4(int64_t n) {
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::I4);
  v.number = n;
  return v;
}

Value Text(const WideString& text) {
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::Bstr);
  v.text = text;
  return v;
}

// A list in the host's layout: two columns, the second holding `cells`.
Value HostList(const std::vector<Value>& cells) {
  Value v;
  v.kind = static_cast<uint32_t>(ValueKind::Array);
  v.elements = static_cast<uint32_t>(ArrayElements::Variant);
  v.bounds = {{0, 2}, {0, static_cast<uint32_t>(cells.size())}};
  for (const Value& cell : cells) {
    v.cells.push_back(Text(OLESTR("unused")));
    v.cells.push_back(cell);
  }
  return v;
}

Item ItemOf(uint32_t name, Value value) {
  Item item;
  item.name = Words().itemNames[name];
  item.value = std::move(value);
  return item;
}

class Soak {
 public:
  explicit Soak(uint32_t seed) : m_random(seed) {}

  Scenario BaseScenario() {
    Scenario s;
    s.items = {ItemOf(kRunOpt, I4(2)), ItemOf(kOvDsc, I4(1)), ItemOf(kExplDsc, I4(0)), ItemOf(kSpecAppDsc, I4(1))};
    AddIn web;
    s.addIns = {web};
    s.locator = {{OLESTR("bin\\tool.exe"), OLESTR("C:\\apps\\tool.exe")}};
    s.processError = ERROR_FILE_NOT_FOUND;
    // Initialize mapped the launcher's ProgID for the whole run.
    s.launcherProgId = false;
    return s;
  }

  // One change of the host, or none; then one run event. Returns a fault.
  std::string Next(CStressHost& host, bool* wasEvent) {
    const uint32_t roll = Below(1000);
    *wasEvent = false;
    Step step;
    if (roll < 20) {
      static const uint32_t kOptions[] = {kRunOpt, kOvDsc, kExplDsc, kSpecAppDsc};
      const uint32_t name = kOptions[Below(4)];
      const uint32_t form = Below(10);
      if (form == 0) {
        step.kind = StepKind::RemoveItem;
        step.item = ItemOf(name, Value());
        return host.Play(step);
      }
      // Mostly numbers in range, now and then a number written as text.
      host.Host().ApplyItem(ItemOf(name, form == 1 ? Text(OLESTR("2")) : I4(name == kRunOpt ? Below(4) : Below(2))));
      return std::string();
    }
    if (roll < 35) {
      ChangeList(host);
      return std::string();
    }
    if (roll < 45) {
      step.kind = StepKind::AddFailure;
      const Vocabulary& words = Words();
      step.failure.object = Below(kHostObjectCount);
      step.failure.operation = static_cast<HostOperation>(Below(words.operations));
      step.failure.result = words.results[Below(static_cast<uint32_t>(words.results.size()))];
      step.failure.once = Below(4) != 0;
      // 0: every call; else a key (the last one is never drawn).
      const uint32_t key = Below(3) == 0 ? Below(static_cast<uint32_t>(words.failureKeys.size())) : 0;
      if (key != 0) step.failure.key = words.failureKeys[key - 1];
      return host.Play(step);
    }
    if (roll < 52) {
      step.kind = StepKind::ClearFailures;
      return host.Play(step);
    }
    if (roll < 56) {
      ChangeTree(host);
      return std::string();
    }
    if (roll < 58) {
      step.kind = StepKind::SetRack;
      step.arg = Below(3);
      return host.Play(step);
    }
    if (roll < 60) {
      step.kind = StepKind::SetRack;
      return host.Play(step);
    }
    if (roll < 61) {
      host.Host().RenewLaunchers();
      return std::string();
    }
    // The events as a host sends them: every event of the table, and
    // updates, iterations and component replays more often.
    static const RunEvent kOften[] = {RunEvent::UpdateDataObject, RunEvent::UpdateDataObject,
                                      RunEvent::StartIteration, RunEvent::StartBCReplay};
    constexpr uint32_t kOftenCount = sizeof kOften / sizeof kOften[0];
    const uint32_t pick = Below(kRunEvents + kOftenCount);
    step.kind = StepKind::Event;
    step.event = RunEventName(pick < kRunEvents ? static_cast<RunEvent>(pick) : kOften[pick - kRunEvents]);
    step.data = Below(50) == 0 ? 1 + Below(2) : 0;
    *wasEvent = true;
    return host.Play(step);
  }

 private:
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(m_random() % n); }

  // The application list replaced by one to six rows from a pool.
  void ChangeList(CStressHost& host) {
    static const WCHAR* const kApps[] = {
        OLESTR("tool.exe -x"),       OLESTR("C:\\apps\\tool.exe"),   OLESTR("\"C:\\Program Files\\App\\app.exe\" /q"),
        OLESTR("notes.vlmtest"),     OLESTR("iexplore.exe"),         OLESTR("velmora_no_such_program.exe"),
        OLESTR("My Computer"),       OLESTR("Control Panel"),        OLESTR("C:\\Documents and Settings\\u\\My Documents"),
        OLESTR("bin\\tool.exe"),
    };
    const uint32_t rows = 1 + Below(6);
    std::vector<Value> files, dirs, args, apps, launch, children;
    for (uint32_t r = 0; r < rows; ++r) {
      apps.push_back(Text(kApps[Below(sizeof kApps / sizeof kApps[0])]));
      files.push_back(Text(Below(3) == 0 ? OLESTR("bin\\tool.exe") : OLESTR("")));
      dirs.push_back(Text(Below(3) == 0 ? OLESTR("C:\\work") : OLESTR("")));
      args.push_back(Text(Below(2) == 0 ? OLESTR("-a \"b c\"") : OLESTR("")));
      launch.push_back(I4(Below(2)));
      children.push_back(I4(Below(2)));
    }
    CScenarioHost& side = host.Host();
    side.ApplyItem(ItemOf(kFilesList, HostList(files)));
    side.ApplyItem(ItemOf(kDirsList, HostList(dirs)));
    side.ApplyItem(ItemOf(kArgsList, HostList(args)));
    side.ApplyItem(ItemOf(kAppsList, HostList(apps)));
    side.ApplyItem(ItemOf(kLnchList, HostList(launch)));
    side.ApplyItem(ItemOf(kDescList, HostList(children)));
  }

  // A process entry added or removed under Hooks or ALWAYS, or a switch of
  // "all" changed; the structural nodes stay, so that the configurator's
  // references can be compared at the end.
  void ChangeTree(CStressHost& host) {
    const Vocabulary& words = Words();
    TreeOp op;
    const uint32_t kind = Below(3);
    if (kind == 2) {
      op.kind = static_cast<uint32_t>(TreeOpKind::PutValue);
      op.node = OLESTR("Hooks/all");
      op.name = OLESTR("GetMessageHook");
      op.value = I4(Below(2));
    } else {
      op.kind = static_cast<uint32_t>(kind == 0 ? TreeOpKind::AddChild : TreeOpKind::RemoveChild);
      op.node = Below(2) == 0 ? OLESTR("Hooks") : OLESTR("HooksMgr/DllInjector/ALWAYS");
      op.name = words.treeNames[16 + Below(4)];  // iexplore.exe, explorer.exe, tool.exe, this program
    }
    host.Host().ApplyTreeOp(op);
  }

  std::mt19937 m_random;
};

}  // namespace

int main(int argc, char** argv) {
  const uint64_t events = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
  if (FAILED(Initialize())) {
    std::fprintf(stderr, "soak: initialisation failed\n");
    return 1;
  }
  Soak soak(seed);
  const Scenario base = soak.BaseScenario();
  const Census censusBefore = TakeCensus();
  int status = 0;
  long long rssStart = 0, rssWarm = 0, rssEnd = 0, peak = 0;
  uint64_t delivered = 0, changes = 0;
  Census censusDuring;
  const auto started = std::chrono::steady_clock::now();
  {
    CStressHost host(base);
    if (!host.IsReady()) {
      std::fprintf(stderr, "soak: the add-in object could not be made\n");
      return 1;
    }
    const std::vector<ULONG> refsBefore = host.Host().RefCounts();
    censusDuring = TakeCensus();
    rssStart = ResidentBytes();
    std::printf("soak: %llu events, seed %u\n", static_cast<unsigned long long>(events), seed);
    std::printf("soak: start  rss %.2f MiB, heap in use %.3f MiB, host objects %d, handles %d\n", MiB(rssStart),
                MiB(HeapInUse()),
                static_cast<int>(censusDuring.hostObjects), static_cast<int>(censusDuring.handles));
    while (delivered < events) {
      bool wasEvent = false;
      const std::string fault = soak.Next(host, &wasEvent);
      if (!fault.empty()) {
        std::fprintf(stderr, "soak: after %llu events: %s\n", static_cast<unsigned long long>(delivered), fault.c_str());
        status = 1;
        break;
      }
      if (!wasEvent) {
        ++changes;
        continue;
      }
      ++delivered;
      if (delivered == kWarmUp) rssWarm = ResidentBytes();
      if (delivered % 100000 == 0) {
        const std::string records = host.CheckRecords();
        if (!records.empty()) {
          std::fprintf(stderr, "soak: after %llu events: %s\n", static_cast<unsigned long long>(delivered),
                       records.c_str());
          status = 1;
        }
        std::printf("soak: %7llu events, rss %.2f MiB, heap in use %.3f MiB of %.3f MiB\n",
                    static_cast<unsigned long long>(delivered), MiB(ResidentBytes()), MiB(HeapInUse()),
                    MiB(HeapFromSystem()));
        std::fflush(stdout);
      }
    }
    // The host as it was: its own rack, no failures planned; the add-in
    // re-reads its nodes from it.
    Step clear;
    clear.kind = StepKind::ClearFailures;
    (void)host.Play(clear);  // changes only the host
    Step back;
    back.kind = StepKind::SetRack;
    if (!host.Play(back).empty()) status = 1;
    host.Host().RenewLaunchers();
    const std::vector<ULONG> refsAfter = host.Host().RefCounts();
    const Census censusEnd = TakeCensus();
    rssEnd = ResidentBytes();
    peak = PeakResidentBytes();
    std::printf("soak: end    rss %.2f MiB, host objects %d, handles %d\n", MiB(rssEnd),
                static_cast<int>(censusEnd.hostObjects), static_cast<int>(censusEnd.handles));
    // The tree's entries come and go with the run, so host objects are
    // compared after the teardown; handles must be back already.
    if (censusEnd.handles != censusDuring.handles) {
      std::fprintf(stderr, "soak: kernel handles did not end where they started\n");
      status = 1;
    }
    if (refsAfter != refsBefore) {
      std::fprintf(stderr, "soak: reference counts of the host's objects changed:");
      for (size_t i = 0; i < refsBefore.size(); ++i) {
        std::fprintf(stderr, " %u->%u", static_cast<unsigned>(refsBefore[i]), static_cast<unsigned>(refsAfter[i]));
      }
      std::fprintf(stderr, "\n");
      status = 1;
    }
  }
  const Census censusAfter = TakeCensus();
  const double seconds =
      std::chrono::duration_cast<std::chrono::duration<double>>(std::chrono::steady_clock::now() - started).count();
  std::printf("soak: peak   rss %.2f MiB (after the warm-up of %llu events: %.2f MiB)\n", MiB(peak),
              static_cast<unsigned long long>(kWarmUp), MiB(rssWarm));
  std::printf("soak: %llu events and %llu host changes in %.1f s (%.0f events/s)\n",
              static_cast<unsigned long long>(delivered), static_cast<unsigned long long>(changes), seconds,
              static_cast<double>(delivered) / seconds);
  std::printf("soak: after teardown host objects %d (before %d), handles %d (before %d)\n",
              static_cast<int>(censusAfter.hostObjects), static_cast<int>(censusBefore.hostObjects),
              static_cast<int>(censusAfter.handles), static_cast<int>(censusBefore.handles));
  if (!(censusAfter == censusBefore)) {
    std::fprintf(stderr, "soak: something outlived the add-in object\n");
    status = 1;
  }
  if (rssWarm != 0 && rssEnd - rssWarm > kFlatBytes) {
    std::fprintf(stderr, "soak: memory grew by %.2f MiB after the warm-up\n", MiB(rssEnd - rssWarm));
    status = 1;
  }
  std::printf("soak: %s\n", status == 0 ? "passed" : "FAILED");
  return status;
}
