// The configuration file: known flags (VALID), suggested replacements
// (SUGGEST), mutually exclusive pairs (EXCLUSIVE) and accepted speeds (SPEED).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/types.h"

namespace nvet {

struct ConfigTables {
  std::vector<std::string> VALID;
  std::vector<Pair> SUGGEST;
  std::vector<Pair> EXCL;
  std::vector<std::string> SPEEDS;
};

// Why a configuration file was refused.
struct ConfigError {
  enum class What { kNone, kNotFound, kBadLine, kReadFailed };
  What what = What::kNone;
  Count line = 0;       // kBadLine: the 1-based number of the line
  std::string message;  // kReadFailed: what the system said
  // The file began with a UTF-8 byte order mark, which was skipped (with
  // any outcome).
  bool byte_order_mark = false;
};

// Reads the configuration file `name` into `tables` (emptied first) and tidies
// them unless `case_sensitive`. Values are cut to 32 characters unless
// `whole_values` (--fts). Answers what went wrong, kNone when nothing.
// Writes nothing anywhere.
ConfigError READCFG(const std::string& name, bool case_sensitive, ConfigTables& tables, bool whole_values = false);

// Takes one configuration line (already known not to be a comment or empty)
// into the tables; false when its keyword is not one of the four.
bool TakeConfigLine(ConfigTables& tables, std::string_view line, bool case_sensitive, bool whole_values = false);

// Sorts and cleans SUGGEST and EXCL as a case-insensitive run needs.
void TidyConfig(ConfigTables& tables, bool case_sensitive);

}  // namespace nvet
