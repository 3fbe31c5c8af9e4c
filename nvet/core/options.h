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
};

}  // namespace nvet
