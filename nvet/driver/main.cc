#include <string>
#include <unistd.h>
#include <vector>

#include "nvet/driver/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  nvet::FdSink report(STDOUT_FILENO);
  nvet::FdSink console(STDERR_FILENO);
  timer::SystemClock clock;
  nvet::RunIo io{report, console, clock, STDERR_FILENO};
  return nvet::RunNvet(args, io);
}
