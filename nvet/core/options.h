// What the command line asks of a run.
#pragma once

#include <string>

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

  // --fts: the rules of the nodelist standards FTS-5000 and FTS-5001 too.
  bool FTS = false;
};

}  // namespace nvet
