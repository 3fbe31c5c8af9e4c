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
  ix = ConfigIndex(r.HASHKEY);
  for (std::size_t i = 0; i < r.VALID.size(); ++i) {
    const std::string& v = r.VALID[i];
    std::size_t& first = ix.valid_first.FindOrInsert(v);
    if (first == 0) first = i + 1;
    if (v.find_first_of("?*") != std::string::npos) ix.valid_patterns.push_back(i);
  }
  // Grouped by upper-cased text, each group in table order: the groups are
  // chained through `next` (index + 1) from their first entry.
  struct Group {
    std::uint32_t first = 0, last = 0, count = 0;  // index + 1
  };
  FlatTable<Group> groups(r.HASHKEY);
  std::vector<std::uint32_t> next(r.VALID.size(), 0);
  std::vector<std::uint32_t> order;
  for (std::size_t i = 0; i < r.VALID.size(); ++i) {
    const auto v = static_cast<std::uint32_t>(i);
    Group& g = groups.FindOrInsert(pcstring::UPSTR(r.VALID[i]));
    if (g.count == 0) {
      g.first = v + 1;
      order.push_back(v);
    } else {
      next[g.last - 1] = v + 1;
    }
    g.last = v + 1;
    ++g.count;
  }
  for (const std::uint32_t head : order) {
    const std::string upper = pcstring::UPSTR(r.VALID[head]);
    const Group& g = *groups.Find(upper);
    ix.valid_upper.FindOrInsert(upper) =
        ConfigIndex::Span{static_cast<std::uint32_t>(ix.valid_upper_list.size()), g.count};
    for (std::uint32_t v = g.first; v != 0; v = next[v - 1]) ix.valid_upper_list.push_back(v - 1);
  }
  for (std::size_t i = 0; i < r.SUGGEST.size(); ++i) {
    std::size_t& first = ix.suggest_first.FindOrInsert(r.SUGGEST[i].first);
    if (first == 0) first = i + 1;
  }
  // Every index of each first value, in table order: the indices sorted by
  // first value (stable), one span per run of equal first values.
  std::vector<std::uint32_t> by_first(r.EXCL.size());
  for (std::size_t i = 0; i < by_first.size(); ++i) by_first[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(by_first.begin(), by_first.end(),
                   [&r](std::uint32_t a, std::uint32_t b) { return r.EXCL[a].first < r.EXCL[b].first; });
  for (std::size_t k = 0; k < by_first.size();) {
    const std::string& first = r.EXCL[by_first[k]].first;
    std::size_t end = k + 1;
    while (end < by_first.size() && r.EXCL[by_first[end]].first == first) ++end;
    ix.excl_by_first.FindOrInsert(first) =
        ConfigIndex::Span{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(end - k)};
    k = end;
  }
  ix.excl_list = std::move(by_first);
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
