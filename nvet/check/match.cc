// Matching flags against the known ones, and listing the unknown ones.
#include <limits>

#include "nvet/check/check.h"
#include "nvet/report/flagreport.h"

namespace nvet {

bool ISMATCH(RunState& r, std::string_view flag) {
  // Entries are tried in table order. An exact match ends the search; a '?'
  // or '*' pattern that matches counts and the search goes on. So only the
  // patterns in front of the first exact entry can add to the answer.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const auto exact = r.CFGINDEX.valid_first.find(flag);
  const std::size_t stop = exact == r.CFGINDEX.valid_first.end() ? kNone : exact->second;
  bool matched = false;
  for (const std::size_t v : r.CFGINDEX.valid_patterns) {
    if (v >= stop) break;
    const std::string_view entry = r.VALID[v];
    const std::size_t q = entry.find('?');
    if (q != std::string_view::npos && entry.size() == flag.size() &&
        flag.substr(0, q) == entry.substr(0, q)) {
      matched = true;
      if (r.KEEPCOUNT) ++r.VALIDCOUNT[v];
    }
    const std::size_t s = entry.find('*');
    if (s != std::string_view::npos && flag.substr(0, s) == entry.substr(0, s)) {
      matched = true;
      if (r.KEEPCOUNT) ++r.VALIDCOUNT[v];
    }
  }
  if (stop != kNone) {
    matched = true;
    if (r.KEEPCOUNT) ++r.VALIDCOUNT[stop];
  }
  return matched;
}

void STRIPKNOWN(RunState& r) {
  if (!r.ISFLAG) return;
  for (const std::string_view f : r.FLAGS) {
    if (ISMATCH(r, f)) continue;
    r.ISBAD = true;
    r.BADFLAGS.push_back(f);
  }
}

void TRYSUGGEST(RunState& r) {
  for (const std::string_view f : r.BADFLAGS) {
    r.SHOWFLAG.assign(Cut(f, MSGWID));
    const auto it = r.CFGINDEX.suggest_first.find(f);
    SETADR(r);
    if (it != r.CFGINDEX.suggest_first.end()) {
      ++r.SUGGESTTOTAL;
      ListingLine(r, r.ADR, r.SHOWFLAG, r.SUGGEST[it->second].second, r.SYSOP, SysopForm::kSpaced);
    } else {
      ++r.UNKNOWNTOTAL;
      ListingLine(r, r.ADR, r.SHOWFLAG, "            ????", r.SYSOP, SysopForm::kSpaced);
    }
  }
}

}  // namespace nvet
