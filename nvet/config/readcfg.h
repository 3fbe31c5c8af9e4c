// The configuration file: known flags (VALID), suggested replacements
// (SUGGEST), mutually exclusive pairs (EXCLUSIVE) and accepted speeds (SPEED).
#pragma once

#include <string_view>

#include "nvet/config/run_state.h"

namespace nvet {

// Reads CFGNAME into VALID, SUGGEST, EXCL and SPEEDS, tidies SUGGEST and EXCL
// unless CASESENSITIVE is set, and builds the lookup index. A missing file or
// a bad line writes its message on the console and stops the run.
void READCFG(RunState& r);

// Takes one configuration line (already known not to be a comment or empty)
// into the tables; false when its keyword is not one of the four.
bool TakeConfigLine(RunState& r, std::string_view line);

// Sorts and cleans SUGGEST and EXCL as a case-insensitive run needs.
void TidyConfig(RunState& r);

// Builds CFGINDEX and sizes the count tables (all counts 0).
void IndexConfig(RunState& r);

}  // namespace nvet
