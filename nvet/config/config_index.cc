#include "nvet/config/config_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace nvet {
namespace {

// The '?' and '*' rules of VALID entry `v`, each adding the entry once when
// it matches.
void AddPatternMatches(std::string_view entry, std::string_view flag, std::size_t v,
                       std::vector<std::uint32_t>& out) {
  const std::size_t q = entry.find('?');
  if (q != std::string_view::npos && entry.size() == flag.size() && flag.substr(0, q) == entry.substr(0, q)) {
    out.push_back(static_cast<std::uint32_t>(v));
  }
  const std::size_t s = entry.find('*');
  if (s != std::string_view::npos && flag.substr(0, s) == entry.substr(0, s)) {
    out.push_back(static_cast<std::uint32_t>(v));
  }
}

using Rows = std::vector<std::pair<std::string, std::uint32_t>>;

// One key of the rows: the row that holds it, and where its indices stand.
struct RowGroup {
  std::uint32_t row, at, count;
};

// Groups (key, index) rows by key: the indices of each key, in the order of
// the rows, are appended to `list`; answers one group per key. The rows are
// ordered through their indices, so that no key is copied or moved.
std::vector<RowGroup> GroupRows(const Rows& rows, std::vector<std::uint32_t>& list) {
  std::vector<std::uint32_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&rows](std::uint32_t a, std::uint32_t b) {
    return pcstring::BytesBefore(rows[a].first, rows[b].first);
  });
  std::vector<RowGroup> groups;
  list.reserve(list.size() + rows.size());
  for (std::size_t k = 0; k < order.size();) {
    const std::string& key = rows[order[k]].first;
    std::size_t end = k + 1;
    while (end < order.size() && rows[order[end]].first == key) ++end;
    groups.push_back(RowGroup{order[k], static_cast<std::uint32_t>(list.size()), static_cast<std::uint32_t>(end - k)});
    for (std::size_t m = k; m < end; ++m) list.push_back(rows[order[m]].second);
    k = end;
  }
  return groups;
}

bool SameFlag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || a[0] == b[0]) && pcstring::SameBytes(a.data(), b.data(), a.size());
}

}  // namespace

ConfigIndex::ConfigIndex(const ConfigTables& t, TableMode mode, const HashKey& key)
    : t_(t),
      plain_(mode == TableMode::kPlainScan),
      key_(key),
      valid_first_(key),
      star_rules_(key),
      query_rules_(key),
      valid_upper_(key),
      suggest_first_(key),
      excl_by_first_(key),
      speed_first_(key) {
  if (plain_) return;
  // Every table gets its room at once: building it never grows it.
  valid_first_.Reserve(t.VALID.size());
  valid_upper_.Reserve(t.VALID.size());
  suggest_first_.Reserve(t.SUGGEST.size());
  excl_by_first_.Reserve(t.EXCL.size());
  speed_first_.Reserve(t.SPEEDS.size());
  for (std::size_t i = 0; i < t.VALID.size(); ++i) {
    const std::string& v = t.VALID[i];
    std::size_t& first = valid_first_.FindOrInsert(v);
    if (first == 0) first = i + 1;
    if (v.find_first_of("?*") != std::string::npos) valid_patterns_.push_back(i);
  }
  // The pattern rules, by the text in front of their first '*' or '?'.
  Rows star, query;
  for (const std::size_t v : valid_patterns_) {
    const std::string& entry = t.VALID[v];
    if (const std::size_t s = entry.find('*'); s != std::string::npos) {
      star.emplace_back(entry.substr(0, s), static_cast<std::uint32_t>(v));
      if (s < 256) star_lengths_[s / 64] |= std::uint64_t{1} << (s % 64);
    }
    if (const std::size_t q = entry.find('?'); q != std::string::npos) {
      query.emplace_back(entry.substr(0, q) + static_cast<char>(entry.size()), static_cast<std::uint32_t>(v));
      if (q < 256) query_lengths_[q / 64] |= std::uint64_t{1} << (q % 64);
    }
  }
  star_rules_.Reserve(star.size());
  query_rules_.Reserve(query.size());
  for (const RowGroup& g : GroupRows(star, rule_list_)) {
    star_rules_.FindOrInsert(star[g.row].first) = Span{g.at, g.count};
  }
  for (const RowGroup& g : GroupRows(query, rule_list_)) {
    query_rules_.FindOrInsert(query[g.row].first) = Span{g.at, g.count};
  }
  // Grouped by upper-cased text, each group in table order.
  Rows uppers;
  uppers.reserve(t.VALID.size());
  for (std::size_t i = 0; i < t.VALID.size(); ++i) {
    uppers.emplace_back(pcstring::UPSTR(t.VALID[i]), static_cast<std::uint32_t>(i));
  }
  for (const RowGroup& g : GroupRows(uppers, valid_upper_list_)) {
    valid_upper_.FindOrInsert(uppers[g.row].first) = Span{g.at, g.count};
  }
  for (std::size_t i = 0; i < t.SUGGEST.size(); ++i) {
    std::size_t& first = suggest_first_.FindOrInsert(t.SUGGEST[i].first);
    if (first == 0) first = i + 1;
  }
  // Every index of each pair of values, in table order: the indices sorted
  // by the pair's key (stable), one span per run of equal keys; the same by
  // the first value alone.
  Rows pairs, firsts;
  for (std::size_t i = 0; i < t.EXCL.size(); ++i) {
    const Pair& p = t.EXCL[i];
    firsts.emplace_back(p.first, static_cast<std::uint32_t>(i));
    pairs.emplace_back(p.first + p.second + static_cast<char>(p.first.size()), static_cast<std::uint32_t>(i));
  }
  for (const RowGroup& g : GroupRows(firsts, excl_by_first_list_)) {
    excl_by_first_.FindOrInsert(firsts[g.row].first) = Span{g.at, g.count};
  }
  for (const RowGroup& g : GroupRows(pairs, excl_list_)) {
    const std::string& k = pairs[g.row].first;
    excl_pairs_.Insert(k, key.Text(k), Span{g.at, g.count});
  }
  for (std::size_t i = 0; i < t.SPEEDS.size(); ++i) {
    std::size_t& first = speed_first_.FindOrInsert(t.SPEEDS[i]);
    if (first == 0) first = i + 1;
  }
}

std::size_t ConfigIndex::FirstSpeed(std::string_view speed) const {
  if (plain_) {
    for (std::size_t i = 0; i < t_.SPEEDS.size(); ++i) {
      if (t_.SPEEDS[i] == speed) return i + 1;
    }
    return 0;
  }
  const std::size_t* first = speed_first_.Find(speed);
  return first == nullptr ? 0 : *first;
}

const Pair* ConfigIndex::Suggestion(std::string_view flag) const {
  if (plain_) {
    for (const Pair& p : t_.SUGGEST) {
      if (p.first == flag) return &p;
    }
    return nullptr;
  }
  const std::size_t* first = suggest_first_.Find(flag);
  return first == nullptr ? nullptr : &t_.SUGGEST[*first - 1];
}

void ConfigIndex::AppendMatches(std::string_view flag, bool first_only, std::vector<std::uint32_t>& out,
                                std::vector<std::uint64_t>& rows) const {
  if (plain_) {
    for (std::size_t v = 0; v < t_.VALID.size(); ++v) {
      const std::string_view entry = t_.VALID[v];
      if (flag == entry) {
        out.push_back(static_cast<std::uint32_t>(v));
        return;
      }
      AddPatternMatches(entry, flag, v, out);
    }
    return;
  }
  // Only the rules in front of the first exact entry can add to the list.
  // The rules that match are found through their index, at each length of
  // the text in front of the '?' or '*' that some rule has.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const std::size_t* exact = valid_first_.Find(flag);
  const std::size_t stop = exact == nullptr ? kNone : *exact - 1;
  // Rows of (entry << 1 | rule), the '?' rule 0 and the '*' rule 1: sorted,
  // they stand in the order of the scan.
  rows.clear();
  std::uint64_t first = kNone;
  const auto take = [&](const Span* span, std::uint64_t rule) {
    if (span == nullptr) return;
    for (std::uint32_t k = 0; k < span->count; ++k) {
      const std::uint32_t v = rule_list_[span->at + k];
      if (v >= stop) break;
      first = std::min<std::uint64_t>(first, v);
      if (first_only) break;
      rows.push_back(std::uint64_t{v} << 1 | rule);
    }
  };
  char key[256 + 1];
  for (std::size_t w = 0; w < query_lengths_.size() && 64 * w < flag.size(); ++w) {
    for (std::uint64_t lengths = query_lengths_[w]; lengths != 0; lengths &= lengths - 1) {
      const std::size_t q = 64 * w + static_cast<std::size_t>(__builtin_ctzll(lengths));
      if (q >= flag.size() || q >= 256) break;
      std::memcpy(key, flag.data(), q);
      key[q] = static_cast<char>(flag.size());
      take(query_rules_.Find(std::string_view(key, q + 1)), 0);
    }
  }
  for (std::size_t w = 0; w < star_lengths_.size() && 64 * w <= flag.size(); ++w) {
    for (std::uint64_t lengths = star_lengths_[w]; lengths != 0; lengths &= lengths - 1) {
      const std::size_t s = 64 * w + static_cast<std::size_t>(__builtin_ctzll(lengths));
      if (s > flag.size()) break;
      take(star_rules_.Find(flag.substr(0, s)), 1);
    }
  }
  if (first_only) {
    if (first == kNone) first = stop;
    if (first != kNone) out.push_back(static_cast<std::uint32_t>(first));
    return;
  }
  std::sort(rows.begin(), rows.end());
  for (const std::uint64_t row : rows) out.push_back(static_cast<std::uint32_t>(row >> 1));
  if (stop != kNone) out.push_back(static_cast<std::uint32_t>(stop));
}

std::uint32_t ConfigIndex::CountExclusive(std::string_view flag) const {
  if (plain_) {
    std::uint32_t n = 0;
    for (const Pair& p : t_.EXCL) n += p.first == flag ? 1 : 0;
    return n;
  }
  const Span* span = excl_by_first_.Find(flag);
  return span == nullptr ? 0 : span->count;
}

void ConfigIndex::AppendExclusivePairs(std::string_view first, std::vector<std::uint32_t>& out) const {
  if (plain_) {
    for (std::size_t j = 0; j < t_.EXCL.size(); ++j) {
      if (t_.EXCL[j].first == first) out.push_back(static_cast<std::uint32_t>(j));
    }
    return;
  }
  const Span* span = excl_by_first_.Find(first);
  if (span == nullptr) return;
  out.insert(out.end(), excl_by_first_list_.begin() + span->at, excl_by_first_list_.begin() + span->at + span->count);
}

void ConfigIndex::AppendExclusivePairs(std::string_view first, std::string_view second,
                                       std::vector<std::uint32_t>& out) const {
  if (plain_) {
    for (std::size_t j = 0; j < t_.EXCL.size(); ++j) {
      if (t_.EXCL[j].first == first && SameFlag(second, t_.EXCL[j].second)) out.push_back(static_cast<std::uint32_t>(j));
    }
    return;
  }
  // Two flags of a line: at most 255 bytes each (not cut to 32 with --fts).
  if (first.size() > kMaxString || second.size() > kMaxString) return;
  char key[2 * kMaxString + 1];
  std::memcpy(key, first.data(), first.size());
  std::memcpy(key + first.size(), second.data(), second.size());
  key[first.size() + second.size()] = static_cast<char>(first.size());
  const std::string_view pair_key(key, first.size() + second.size() + 1);
  const Span* span = excl_pairs_.Find(pair_key, key_.Text(pair_key));
  if (span == nullptr) return;
  out.insert(out.end(), excl_list_.begin() + span->at, excl_list_.begin() + span->at + span->count);
}

}  // namespace nvet
