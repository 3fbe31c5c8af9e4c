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
  // --apply FILE: the nodediff to apply to the nodelist (last week's list).
  std::string apply;
  // --write PATH: where the checked list is copied.
  std::string write;

  // Known once the nodelist has been opened: the name the run shows for it
  // ("NODELIST.Z62 (NODELIST.362)", "OLD + DIFF"), and the name of the text
  // that is checked (an archive member's, the nodediff's for a rebuilt list),
  // whose 3-digit extension is the day of the list. Empty: NDLNAME.
  std::string shown_name;
  std::string checked_name;
  const std::string& ShownName() const { return shown_name.empty() ? NDLNAME : shown_name; }
  const std::string& CheckedName() const { return checked_name.empty() ? NDLNAME : checked_name; }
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
