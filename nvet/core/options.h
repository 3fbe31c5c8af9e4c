// What the command line asks of a run.
#pragma once

#include <string>

#include "nvet/core/types.h"

namespace nvet {

struct Options {
  // The nodelist: the last parameter that is no switch; "-" is standard
  // input. Empty when there is none.
  std::string NDLNAME;
  // The configuration file named with -c; empty when none was named (then
  // the configuration is searched for in the usual places).
  std::string CFGNAME;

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
  // --html=FILE: the run as an HTML page in html_file; empty without it.
  std::string html_file;
  bool strict = false;        // --strict
  // --fts: the rules of the nodelist standards FTS-5000 and FTS-5001 too,
  // and the classic rules they changed in their changed form.
  bool FTS = false;

  // How the run's tables are built (plain scans only for checking that both
  // forms agree).
  TableMode mode = TableMode::kIndexed;

  // True when JSON Lines take the place of the text report on standard
  // output.
  bool JsonOnStandardOutput() const { return json && json_file.empty(); }
};

}  // namespace nvet
