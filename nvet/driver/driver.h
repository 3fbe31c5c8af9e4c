// One whole run of the checker: start-up, reading loop, closing reports and
// shutdown. The program's main() and the tests both go through RunNvet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/io/channels.h"
#include "timer/timer.h"

namespace nvet {

struct RunIo {
  ByteSink& report;        // standard output
  ByteSink& console;       // standard error
  timer::Clock& clock;
  // Where the break handler shows the cursor again; -1 leaves the signal
  // handling of the process alone (runs inside tests).
  int break_fd = -1;
  // Plain scans instead of the hashed tables (for checking both agree).
  bool straightforward = false;
  // The seed of the run's keyed hash; drawn from the system's random source
  // when not given. No output depends on it.
  std::optional<std::uint64_t> hash_seed = std::nullopt;
  // Where a nodelist named "-" is read from.
  int stdin_fd = 0;
  // The configuration files tried in turn when -c names none (the program
  // takes them from ConfigPlaces and its environment).
  std::vector<std::string> config_places = {"nvet.cfg"};
  // Whether --fts runs the standards' checks on a thread of their own; when
  // not given, it does where the process may use two processors or more.
  // The output is the same either way.
  std::optional<bool> fts_thread = std::nullopt;
};

// The folder of the installed sample configuration (fixed at build time).
std::string_view InstalledDataDir();

// Runs nvet with the command-line parameters `args` (without the program
// name) and answers the exit status.
int RunNvet(const std::vector<std::string>& args, RunIo& io);

}  // namespace nvet
