// The command line of nvet: the single-letter switches, the long options and
// the nodelist.
//
// Single-letter switches: -a -h -k -p -s (either case), -c with the
// configuration file joined to it ("-cfile") or as the next parameter when
// that does not begin with '-'. Long options are GNU-style: "--name",
// "--name=value", and "--name value" where the option needs a value (the next
// parameter, when it does not begin with '-' or is exactly "-"). Every other
// parameter is a nodelist name; "-" is standard input; the last one given is
// checked. Parameters are trimmed of blanks and control characters at both
// ends; empty ones do not count.
#pragma once

#include <string>
#include <vector>

#include "nvet/core/options.h"

namespace nvet {

struct CommandLine {
  Options options;
  // The usage text is asked for: no parameter at all, a '?' anywhere (option
  // values included) or --help. It comes before everything else.
  bool usage = false;
  bool version = false;  // --version
  // A failure stop asked for by the command line (the message, without line
  // end); empty when none. The usage text and the version come first.
  std::string error;
  // Console lines (without line end) about what was ignored, in the order of
  // the parameters they are about.
  std::vector<std::string> warnings;
};

CommandLine ReadCommandLine(const std::vector<std::string>& args);

}  // namespace nvet
