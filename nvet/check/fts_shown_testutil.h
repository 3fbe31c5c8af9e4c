// Test helper of the standards' checks: their findings as text.
#pragma once

#include <string>

#include "nvet/core/fts_list.h"

namespace nvet::fts {

// The findings as "kind detail" lines, one per finding.
inline std::string Shown(const FtsList& list) {
  std::string s;
  for (const FtsFinding& f : list.all()) {
    s.append(KindName(f.kind));
    s.push_back(' ');
    s.append(f.text());
    s.push_back('\n');
  }
  return s;
}

}  // namespace nvet::fts
