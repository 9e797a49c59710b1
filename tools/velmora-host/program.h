// velmora-host: loads the add-in, builds the host's side from a scenario,
// plays the scenario's run events and reports what the add-in did.
//
//   velmora-host [--json] [--trace] [--end-launched] [--repeat N] [--quiet]
//                [--dll PATH] [--class PROGID|{CLSID}] SCENARIO
//
// Each event is timed around the add-in's call alone; --repeat N plays the
// events N times on the one add-in object and sums the times up per event.
//
// Exit codes: 0 played (and every expectation held), 1 an expectation did
// not hold, 2 the command line or the scenario is wrong (nothing played),
// 3 the host's side or the add-in could not be set up (nothing played).
#ifndef VELMORA_TOOLS_HOST_PROGRAM_H
#define VELMORA_TOOLS_HOST_PROGRAM_H

#include <ostream>
#include <string>
#include <vector>

enum HostProgramExit {
  kExitPlayed = 0,
  kExitExpectationFailed = 1,
  kExitBadScenario = 2,
  kExitCannotLoad = 3,
};

// args are the arguments after the program's name, UTF-8. The report goes
// to out, problems to err.
int RunHostProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

#endif  // VELMORA_TOOLS_HOST_PROGRAM_H
