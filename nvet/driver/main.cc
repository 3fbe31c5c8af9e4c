/*
 * Starts a run with the process's own arguments, output descriptors, clock and environment, and
 * returns its result as the exit status.
 */
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "nvet/config/config_search.h"
#include "nvet/driver/driver.h"
#include "nvet/driver/heap_pages.h"

int main(int argc, char** argv) {
  // Comes before `args`, whose strings already allocate.
  nvet::PrepareHeap();
  std::vector<std::string> args(argv + 1, argv + argc);
  nvet::FdSink report(STDOUT_FILENO);
  nvet::FdSink console(STDERR_FILENO);
  timer::SystemClock clock;
  nvet::RunIo io{report, console, clock, STDERR_FILENO};
  // An unset variable reads as empty; a string_view cannot be built from null.
  const auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string_view(v != nullptr ? v : "");
  };
  io.config_places =
      nvet::ConfigPlaces(env("XDG_CONFIG_HOME"), env("HOME"), nvet::kEtcConfigDir, nvet::InstalledDataDir());
  return nvet::RunNvet(args, io);
}
