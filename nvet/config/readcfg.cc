#include "nvet/config/readcfg.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "nvet/core/halt.h"
#include "nvet/io/files.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

using pcstring::TRIM;

std::string FlagValue(const RunState& r, std::string_view v) {
  std::string out(Cut(v, FWID));
  if (!r.CASESENSITIVE) pcstring::UpcaseInPlace(out);
  return out;
}

// "A B", "A -> B", "A B C D" (gives A and "C D"), "A" (gives "" and A).
Pair SplitPair(const RunState& r, std::string_view value) {
  const std::size_t p = value.find(' ');
  const std::string_view first = p == std::string_view::npos ? std::string_view() : TRIM(value.substr(0, p));
  const std::string_view rest = p == std::string_view::npos ? value : TRIM(value.substr(p));
  const std::size_t q = rest.find(' ');
  const std::string_view second = q == std::string_view::npos ? rest : TRIM(rest.substr(q));
  return {FlagValue(r, first), FlagValue(r, second)};
}

// Stable sort by the first value, then of every run of equal first values
// only the last one stays.
void SortAndKeepLast(std::vector<Pair>& table) {
  std::stable_sort(table.begin(), table.end(),
                   [](const Pair& a, const Pair& b) { return a.first < b.first; });
  std::vector<Pair> kept;
  kept.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i + 1 < table.size() && table[i + 1].first == table[i].first) continue;
    kept.push_back(std::move(table[i]));
  }
  table = std::move(kept);
}

[[noreturn]] void NOCFG(RunState& r) {
  r.CON.Put(" error - config file '");
  r.CON.Put(r.CFGNAME);
  r.CON.Line("' not found");
  r.CON.Flush();
  CLEANHALT(1);
}

}  // namespace

bool TakeConfigLine(RunState& r, std::string_view line) {
  const std::size_t sp = line.find(' ');
  const std::string keyword =
      sp == std::string_view::npos ? std::string() : pcstring::UPSTR(TRIM(line.substr(0, sp)));
  const std::string_view value = sp == std::string_view::npos ? std::string_view() : TRIM(line.substr(sp));
  if (keyword == "VALID") {
    r.VALID.push_back(FlagValue(r, value));
  } else if (keyword == "SUGGEST") {
    r.SUGGEST.push_back(SplitPair(r, value));
  } else if (keyword == "EXCLUSIVE") {
    r.EXCL.push_back(SplitPair(r, value));
  } else if (keyword == "SPEED") {
    r.SPEEDS.emplace_back(Cut(value, FWID));
  } else {
    return false;
  }
  return true;
}

void TidyConfig(RunState& r) {
  if (r.CASESENSITIVE) return;
  if (!r.SUGGEST.empty()) {
    SortAndKeepLast(r.SUGGEST);
    std::erase_if(r.SUGGEST, [](const Pair& p) { return p.first == p.second; });
  }
  if (!r.EXCL.empty()) SortAndKeepLast(r.EXCL);
}

void IndexConfig(RunState& r) {
  ConfigIndex& ix = r.CFGINDEX;
  ix = ConfigIndex{};
  for (std::size_t i = 0; i < r.VALID.size(); ++i) {
    const std::string& v = r.VALID[i];
    ix.valid_first.try_emplace(v, i);
    if (v.find_first_of("?*") != std::string::npos) ix.valid_patterns.push_back(i);
  }
  // Grouped by upper-cased text, each group in table order.
  StrMap<std::vector<std::uint32_t>> groups;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < r.VALID.size(); ++i) {
    const std::string upper = pcstring::UPSTR(r.VALID[i]);
    auto [it, added] = groups.try_emplace(upper);
    if (added) order.push_back(upper);
    it->second.push_back(static_cast<std::uint32_t>(i));
  }
  for (const std::string& upper : order) {
    const std::vector<std::uint32_t>& group = groups[upper];
    ix.valid_upper.FindOrInsert(upper) = ConfigIndex::Span{static_cast<std::uint32_t>(ix.valid_upper_list.size()),
                                                          static_cast<std::uint32_t>(group.size())};
    ix.valid_upper_list.insert(ix.valid_upper_list.end(), group.begin(), group.end());
  }
  for (std::size_t i = 0; i < r.SUGGEST.size(); ++i) ix.suggest_first.try_emplace(r.SUGGEST[i].first, i);
  for (std::size_t i = 0; i < r.EXCL.size(); ++i) ix.excl_by_first[r.EXCL[i].first].push_back(i);
  for (std::size_t i = 0; i < r.SPEEDS.size(); ++i) {
    std::size_t& first = ix.speed_first.FindOrInsert(r.SPEEDS[i]);
    if (first == 0) first = i + 1;
  }
  r.VALIDCOUNT.assign(r.VALID.size(), 0);
  r.EXCLCOUNT.assign(r.EXCL.size(), 0);
  r.SPEEDCOUNT.assign(r.SPEEDS.size(), 0);
}

void READCFG(RunState& r) {
  if (r.CFGNAME.empty()) r.CFGNAME = "nvet.cfg";
  if (!EXISTFILE(r.CFGNAME)) NOCFG(r);
  const int fd = ::open(r.CFGNAME.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) NOCFG(r);
  LineReader in(fd, "config file '" + r.CFGNAME + "'", 1 << 16);
  in.SetLineEnds(LineReader::LineEnds::kAny);
  r.VALID.clear();
  r.SUGGEST.clear();
  r.EXCL.clear();
  r.SPEEDS.clear();
  Count lineno = 0;
  while (!in.AtEnd()) {
    ++lineno;
    const std::string_view line = in.ReadLine();
    if (line.empty() || line.find(';') != std::string_view::npos) continue;
    if (!TakeConfigLine(r, line)) {
      r.CON.Put(" error in ");
      r.CON.Put(r.CFGNAME);
      r.CON.Put(" line ");
      r.CON.Put(std::to_string(lineno));
      r.CON.EndLine();
      r.CON.Flush();
      CLEANHALT(1);
    }
  }
  TidyConfig(r);
  IndexConfig(r);
}

}  // namespace nvet
