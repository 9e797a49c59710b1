/*
 * Runs one play of a scenario from the command line. It parses the options, loads the scenario,
 * starts the host's side and opens the add-in. It then hands the add-in the rack and delivers each
 * event step, optionally for several rounds with the host's side put back between them. Every
 * delivery goes through one local lambda, which times only the add-in's call and afterwards
 * gathers the log changes, launched processes, debug lines and, when recording for the floor, the
 * system calls. After the last round the rack is withdrawn, the tree, processes and launchers are
 * read and checked, and the rack client, recorder and add-in are released in that order before the
 * floor file and the report are written.
 */
#include "velmora-host/program.h"

#include <windows.h>
#include <objbase.h>

#include <atlbase.h>
#include <atlguard.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "velmora-host/addin_source.h"
#include "velmora-host/debug_trace.h"
#include "velmora-host/event_clock.h"
#include "velmora-host/floor_list.h"
#include "host/host_text.h"
#include "host/scenario_host.h"
#include "velmora-host/hresult_text.h"
#include "velmora-host/process_watch.h"
#include "velmora-host/report.h"
#include "velmora-host/scenario.h"
#ifdef _WIN32
#include "velmora-host/system_calls.h"
#endif

namespace {

// Printed below the error line after every command-line error.
const char kUsage[] =
    "usage: velmora-host [--json] [--trace] [--end-launched] [--repeat N] [--quiet] [--dll PATH]\n"
    "                    [--class PROGID|{CLSID}] [--record-floor FILE] SCENARIO\n"
    "  --json          one JSON document instead of the text report\n"
    "  --trace         show the add-in's debug lines (KexDbg: ...) where they happened\n"
    "  --end-launched  end the processes the add-in launched once the report is made\n"
    "  --repeat N      play the events N times on the same add-in, the host's side put back\n"
    "                  as the scenario sets it between rounds; then the median, 95th\n"
    "                  percentile and longest time of each event\n"
    "  --quiet         leave out the writes and the option tree: events, times, verdict\n"
    "  --dll PATH      load the add-in from this DLL instead of the registered class\n"
    "  --class NAME    the add-in's class (Windows builds): a ProgID, or a {CLSID} (needed\n"
    "                  with --dll); Kestrix.VelmoraObj when not given\n"
    "  --record-floor FILE  write the host calls and system calls the add-in made, delivery by\n"
    "                  delivery, for the floor add-in to make again (Windows builds, with --dll)\n";

// The most rounds --repeat takes: the events of every round are kept for the report.
constexpr int kMostRounds = 1000000;

// What the command line asked for: the optionals stay empty when their option is absent, and
// scenario stays empty until the first argument that is not an option.
struct Options {
  std::string scenario;
  bool json = false;
  bool trace = false;
  bool endLaunched = false;
  bool quiet = false;
  int repeat = 0;  // 0: not asked, one round
  std::optional<std::string> dll;
  std::optional<std::string> addinClass;
  std::optional<std::string> floorList;
};

// A whole number from 1 to kMostRounds, nothing else.
bool ParseRounds(const std::string& text, int* rounds) {
  // The seven-digit, digits-only test refuses signs, spaces, trailing text and anything strtol
  // could overflow on; "0000001" passes and gives 1, while "1000001" passes this test but fails
  // the range check below.
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1 || value > kMostRounds) return false;
  *rounds = static_cast<int>(value);
  return true;
}

// Walks the arguments once, and options that take a value consume the next argument by advancing
// i, so "--dll --json" takes "--json" as the path. A lone "-" is not treated as an option and
// becomes the scenario. A repeated option keeps its last value. The first problem sets error and
// returns false; the --record-floor check runs only after every argument is read.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options->json = true;
    } else if (arg == "--trace") {
      options->trace = true;
    } else if (arg == "--end-launched") {
      options->endLaunched = true;
    } else if (arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "--repeat") {
      // A missing count and a malformed one give the same error; ParseRounds writes
      // options->repeat only on success.
      if (i + 1 == args.size() || !ParseRounds(args[i + 1], &options->repeat)) {
        *error = "--repeat needs a number of rounds from 1 to " + std::to_string(kMostRounds);
        return false;
      }
      ++i;
    } else if (arg == "--dll") {
      if (i + 1 == args.size()) {
        *error = "--dll needs a path";
        return false;
      }
      options->dll = args[++i];
    } else if (arg == "--class") {
      if (i + 1 == args.size()) {
        *error = "--class needs a ProgID or a {CLSID}";
        return false;
      }
      options->addinClass = args[++i];
    } else if (arg == "--record-floor") {
      if (i + 1 == args.size()) {
        *error = "--record-floor needs a file";
        return false;
      }
      options->floorList = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (options->scenario.empty()) {
      options->scenario = arg;
    } else {
      *error = "one scenario at a time (got " + options->scenario + " and " + arg + ")";
      return false;
    }
  }
  if (options->scenario.empty()) {
    *error = "no scenario given";
    return false;
  }
  if (options->floorList && !options->dll) {
    // The calls are recorded through the DLL's import table.
    *error = "--record-floor needs the add-in from a DLL (--dll)";
    return false;
  }
  return true;
}

// The folder of this program, where the examples' "${HOST_DIR}" points.
std::string ProgramFolder() {
  // With a null module, GetModuleFileNameW gives this program's own path, and length bounds the
  // string to the characters it wrote. The path is cut at its last slash or backslash, and "." is
  // returned when it has neither.
  std::vector<WCHAR> buffer(4096, 0);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), 4095);
  std::string path = HostUtf8(WideString(buffer.data(), length));
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// Delivers one event as the host does. The host names its product and the
// test's version with every update; the add-in reads neither. Strings it
// has no memory for end the delivery with E_OUTOFMEMORY, as its result, not
// as an exception.
HRESULT Deliver(IUnknown* addin, RunEvent event, IDataObj* data) {
  // The two BSTRs are built inside the guarded call, so a failure to allocate them comes back as
  // this delivery's HRESULT; they are freed when the lambda returns.
  return GuardComCall([&]() -> HRESULT {
    const ATL::CComBSTR product(OLESTR("velmora-host"));
    const ATL::CComBSTR version(OLESTR("1"));
    return DeliverRunEvent(addin, event, data, product, version);
  });
}

}  // namespace

// Each setup failure returns before anything is played. A failed round reset or a failed data
// object returns after earlier events were delivered, and then no report is written.
int RunHostProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    err << "velmora-host: " << error << "\n" << kUsage;
    return kExitBadScenario;
  }
  ScenarioDocument document;
  if (!LoadScenario(options.scenario, &document, &error)) {
    err << "velmora-host: " << error << "\nnothing played.\n";
    return kExitBadScenario;
  }

  // The host's side outlives the add-in, which releases host objects as it goes.
  const velmora_scenario::Scenario& scenario = document.scenario;
  CScenarioHost host(scenario, ProgramFolder());
  if (!host.Start(&error)) {
    err << "velmora-host: the host's side: " << error << "\nnothing played.\n";
    return kExitCannotLoad;
  }
  // Constructed before the add-in is opened, so the children running now are never reported by
  // TakeNew.
  CProcessWatch watch;
  const std::shared_ptr<CHostCallLog> log = host.Log();
  std::unique_ptr<CDebugTrace> trace;
  if (options.trace) {
    // The trace, and the recorder below, stamp what they capture with the log's size at that
    // moment, so their positions can be compared with the changes' log indexes.
    trace = std::make_unique<CDebugTrace>([log] { return log->All().size(); });
    if (!trace->IsListening()) {
      err << "velmora-host: --trace: cannot listen to the debug output here\n";
      return kExitCannotLoad;
    }
  }
  // Quiet, nothing reads the calls: the host's objects record none, and so
  // build none of a record's texts while the add-in's call is timed.
  if (options.quiet && !trace && !options.floorList) log->KeepRecords(false);
  CAddinSource addin;
  const HRESULT opened = addin.Open(options.dll, options.addinClass, &error);
  if (FAILED(opened)) {
    err << "velmora-host: cannot load the add-in: " << error << "\nnothing played.\n";
    return kExitCannotLoad;
  }
  // Recording for the floor: the DLL's system calls, beside the host's call
  // log. Detached before the DLL goes (declared after it).
#ifdef _WIN32
  std::unique_ptr<CSystemCallRecorder> recorder;
  // The recorder is attached to the add-in's module before the first delivery, so the system calls
  // made during SetRack are already seen.
  if (options.floorList) {
    recorder = std::make_unique<CSystemCallRecorder>([log] { return log->All().size(); });
    if (!recorder->Attach(addin.Module(), &error)) {
      err << "velmora-host: --record-floor: " << error << "\nnothing played.\n";
      return kExitCannotLoad;
    }
  }
#endif
  CFloorList floor;
  std::string floorError;

  PlayReport report;
  report.scenario = options.scenario;
  report.description = scenario.description;
  report.addin = addin.Description();
  report.traced = options.trace;
  report.quiet = options.quiet;
  report.rounds = options.repeat;
  int round = 1;
  // Builds one EventReport and appends it to report.events. It reads round by reference, so each
  // event gets the round the loop is in, and SetRack, played before the loop, gets 1. first is the
  // log's size before the call, so this event's changes are the calls from first to the size after
  // it.
  const auto play = [&](const std::string& name, const std::function<HRESULT()>& call) {
    EventReport event;
    event.name = name;
    event.round = round;
    const size_t first = log->All().size();
#ifdef _WIN32
    if (recorder) (void)recorder->Take();  // what happened between events is no delivery's
#endif
    // The add-in's call alone: what the report needs is gathered after.
    const int64_t start = EventClockNanoseconds();
    event.hr = call();
    event.ms = static_cast<double>(EventClockNanoseconds() - start) / 1e6;
    if (!options.quiet) event.changes = ChangesIn(*log, first, log->All().size());
#ifdef _WIN32
    if (recorder) {
      std::vector<SystemCall> system = recorder->Take();
      for (SystemCall& made : system) {
        // Positions are log sizes at capture; subtracting first makes them indexes into this
        // delivery's calls. For example, with first = 40, a position of 43 becomes 3.
        made.position -= first;
        made.end -= first;
      }
      const std::vector<CHostCall> calls(log->All().begin() + static_cast<std::ptrdiff_t>(first), log->All().end());
      // Once one Add fails, floorError keeps its reason and later deliveries are not added; the
      // reason is reported only after the add-in is closed.
      if (floorError.empty()) (void)floor.Add(name, event.hr, calls, system, &floorError);
      // Read: the log need not grow round after round.
      if (!trace) log->Clear();
    }
#endif
    // Children that appeared since the previous event, including any that appeared while the host
    // applied steps, are put under this event.
    event.launched = watch.TakeNew();
    if (trace) event.trace = trace->Take();
    report.events.push_back(event);
  };

  ATL::CComPtr<IObjectRackClient> rackClient;
  // Handing over the rack is played and timed as the first event. When the add-in does not answer
  // the query, that failure is recorded as the event's hr and SetRack is not called.
  play("SetRack", [&] {
    const HRESULT hr = ATL::QueryTo(addin.Object(), rackClient);
    return FAILED(hr) ? hr : rackClient->SetRack(host.Rack());
  });
  // Without --repeat one round is played, and report.rounds stays 0, so no time summary is
  // written.
  const int rounds = options.repeat > 0 ? options.repeat : 1;
  for (round = 1; round <= rounds; ++round) {
    if (round > 1) {
      // From the second round on, the host's side is put back as the scenario sets it before any
      // step runs; the add-in object stays the same one.
      const HRESULT hr = host.ResetForRound(scenario);
      if (FAILED(hr)) {
        err << "velmora-host: cannot put the host's side back for round " << round << ": " << HresultWithName(hr)
            << "\n";
        return kExitCannotLoad;
      }
    }
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
      const velmora_scenario::Step& step = scenario.steps[i];
      ATL::CComPtr<IDataObj> data;
      // Event steps get a fresh data object. Other steps change the host's side directly and are
      // neither played nor timed.
      const HRESULT hr = step.kind == velmora_scenario::StepKind::Event ? host.DataFor(step, data) : host.Apply(step);
      // A failing change step is reported under the event it prepares: with a failed change at
      // step 2 and the next event at step 4, step 4's event is named.
      if (FAILED(hr)) {
        // A change before an event is that event's settings.
        size_t event = i;
        while (scenario.steps[event].kind != velmora_scenario::StepKind::Event) ++event;
        err << "velmora-host: cannot build the data object of " << scenario.steps[event].event << ": "
            << HresultWithName(hr) << "\n";
        return kExitCannotLoad;
      }
      if (step.kind != velmora_scenario::StepKind::Event) continue;
      const RunEvent event = *RunEventNamed(step.event);  // the reader took known names only
      // data and event are captured by reference, which holds because play calls the lambda before
      // this iteration ends.
      play(step.event, [&] { return Deliver(addin.Object(), event, data); });
    }
  }
  // The host withdraws its rack when it shuts down; the add-in writes
  // nothing then, and there is nothing to report if it refuses.
  if (rackClient) (void)rackClient->SetRack(nullptr);

  // Read after the rack is withdrawn, so the tree shows the host's side as the add-in left it at
  // shutdown.
  report.tree = TreeJson(host.Tree());
  // Running is tested before --end-launched ends anything, so the report shows which children
  // outlived the play.
  for (const WatchedProcess& process : watch.Seen()) report.launched.push_back({process, watch.IsRunning(process.pid)});
  report.launchers = host.LauncherNames();
  if (document.expect) report.differences = CheckExpect(*document.expect, host.Tree(), report.launched, report.launchers);
  if (options.endLaunched) {
    for (const WatchedProcess& process : watch.Seen()) watch.End(process.pid);
  }
  // The add-in's rack interface is released before addin.Close, so no reference into the add-in is
  // held once it is closed.
  rackClient.Release();
#ifdef _WIN32
  if (recorder) recorder->Detach();
#endif
  addin.Close();
  // The floor file is written only after the add-in is closed. A recording error from the play
  // fails here, with nothing written to out.
  if (options.floorList) {
    if (!floorError.empty()) {
      err << "velmora-host: --record-floor: " << floorError << "\n";
      return kExitCannotLoad;
    }
    // Binary mode writes the text's line ends unchanged; a failed open or write shows up at the
    // flush.
    std::ofstream file(*options.floorList, std::ios::binary);
    file << floor.Text();
    if (!file.flush()) {
      err << "velmora-host: --record-floor: cannot write " << *options.floorList << "\n";
      return kExitCannotLoad;
    }
  }

  if (options.json) {
    out << ReportJson(report).dump(2) << "\n";
  } else {
    WriteText(report, out);
  }
  // With no expect section, differences has no value and a completed play exits with kExitPlayed.
  return report.differences && !report.differences->empty() ? kExitExpectationFailed : kExitPlayed;
}
