// What the command line asks of a run.
#pragma once

#include <string>

#include "nvet/core/types.h"

namespace nvet {

struct Options {
  std::string NDLNAME;  // the nodelist
  std::string CFGNAME;  // the configuration file

  // The five switches.
  bool CHECKASCII = false;     // -a
  bool CHECKPHONE = false;     // -p
  bool NEEDALLDUPE = false;    // -h
  bool KEEPCOUNT = false;      // -k
  bool CASESENSITIVE = false;  // -s

  // --json[=FILE|-]: JSON Lines to standard output (json_file empty) or to
  // json_file.
  bool json = false;
  std::string json_file;
  bool line_numbers = false;  // --line-numbers
  bool strict = false;        // --strict

  TableMode mode = TableMode::kIndexed;

  // True when JSON Lines take the place of the text report on standard
  // output.
  bool JsonOnStandardOutput() const { return json && json_file.empty(); }
};

}  // namespace nvet
