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

// A value as a table holds it: cut to 32 characters, except with --fts (the
// standards removed the limit).
std::string_view Held(const RunState& r, std::string_view v) { return r.FTS ? v : Cut(v, FWID); }

std::string FlagValue(const RunState& r, std::string_view v) {
  std::string out(Held(r, v));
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

// Groups (key, index) rows by key: the indices of each key, in the order of
// the rows, are appended to `list`; answers one span of `list` per key.
std::vector<std::pair<std::string, ConfigIndex::Span>> Spans(std::vector<std::pair<std::string, std::uint32_t>>& rows,
                                                             std::vector<std::uint32_t>& list) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, ConfigIndex::Span>> spans;
  for (std::size_t k = 0; k < rows.size();) {
    std::size_t end = k + 1;
    while (end < rows.size() && rows[end].first == rows[k].first) ++end;
    spans.emplace_back(rows[k].first, ConfigIndex::Span{static_cast<std::uint32_t>(list.size()),
                                                        static_cast<std::uint32_t>(end - k)});
    for (std::size_t m = k; m < end; ++m) list.push_back(rows[m].second);
    k = end;
  }
  return spans;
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
    r.SPEEDS.emplace_back(Held(r, value));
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
  // The pattern rules, by the text in front of their first '*' or '?'.
  std::vector<std::pair<std::string, std::uint32_t>> star, query;
  for (const std::size_t v : ix.valid_patterns) {
    const std::string& entry = r.VALID[v];
    if (const std::size_t s = entry.find('*'); s != std::string::npos) {
      star.emplace_back(entry.substr(0, s), static_cast<std::uint32_t>(v));
      if (s < 256) ix.star_lengths[s / 64] |= std::uint64_t{1} << (s % 64);
    }
    if (const std::size_t q = entry.find('?'); q != std::string::npos) {
      query.emplace_back(entry.substr(0, q) + static_cast<char>(entry.size()), static_cast<std::uint32_t>(v));
      if (q < 256) ix.query_lengths[q / 64] |= std::uint64_t{1} << (q % 64);
    }
  }
  for (const auto& [key, span] : Spans(star, ix.rule_list)) ix.star_rules.FindOrInsert(key) = span;
  for (const auto& [key, span] : Spans(query, ix.rule_list)) ix.query_rules.FindOrInsert(key) = span;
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
  // Every index of each pair of values, in table order: the indices sorted
  // by the pair's key (stable), one span per run of equal keys.
  std::vector<std::pair<std::string, std::uint32_t>> pairs;
  for (std::size_t i = 0; i < r.EXCL.size(); ++i) {
    const Pair& p = r.EXCL[i];
    ix.excl_first.FindOrInsert(p.first) = true;
    pairs.emplace_back(p.first + p.second + static_cast<char>(p.first.size()), static_cast<std::uint32_t>(i));
  }
  for (const auto& [key, span] : Spans(pairs, ix.excl_list)) ix.excl_pairs.Insert(key, r.HASHKEY.Text(key), span);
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
