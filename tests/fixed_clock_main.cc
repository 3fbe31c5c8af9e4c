// nvet with a scripted clock, for end-to-end tests: the run starts on
// 7 March 1995 at 09:05:03.00 and its stopwatch stops 5.27 seconds later.
#include <string>
#include <unistd.h>
#include <vector>

#include "nvet/driver/driver.h"
#include "nvet/driver/heap_pages.h"

int main(int argc, char** argv) {
  nvet::PrepareHeap();
  std::vector<std::string> args(argv + 1, argv + argc);
  nvet::FdSink report(STDOUT_FILENO);
  nvet::FdSink console(STDERR_FILENO);
  timer::ClockReading start{1995, 3, 7, 9, 5, 3, 0};
  timer::ClockReading stop = start;
  stop.second = 8;
  stop.hundredths = 27;
  timer::ScriptedClock clock({start, start, stop});
  nvet::RunIo io{report, console, clock, STDERR_FILENO};
  return nvet::RunNvet(args, io);
}
