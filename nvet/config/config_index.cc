#include "nvet/config/config_index.h"

#include <algorithm>
#include <limits>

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

}  // namespace

ConfigIndex::ConfigIndex(const ConfigTables& t, TableMode mode, const HashKey& key)
    : t_(t),
      plain_(mode == TableMode::kPlainScan),
      valid_first_(key),
      valid_upper_(key),
      suggest_first_(key),
      excl_by_first_(key),
      speed_first_(key) {
  if (plain_) return;
  for (std::size_t i = 0; i < t.VALID.size(); ++i) {
    const std::string& v = t.VALID[i];
    std::size_t& first = valid_first_.FindOrInsert(v);
    if (first == 0) first = i + 1;
    if (v.find_first_of("?*") != std::string::npos) valid_patterns_.push_back(i);
  }
  // Grouped by upper-cased text, each group in table order: the groups are
  // chained through `next` (index + 1) from their first entry.
  struct Group {
    std::uint32_t first = 0, last = 0, count = 0;  // index + 1
  };
  FlatTable<Group> groups(key);
  std::vector<std::uint32_t> next(t.VALID.size(), 0);
  std::vector<std::uint32_t> order;
  for (std::size_t i = 0; i < t.VALID.size(); ++i) {
    const auto v = static_cast<std::uint32_t>(i);
    Group& g = groups.FindOrInsert(pcstring::UPSTR(t.VALID[i]));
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
    const std::string upper = pcstring::UPSTR(t.VALID[head]);
    const Group& g = *groups.Find(upper);
    valid_upper_.FindOrInsert(upper) = Span{static_cast<std::uint32_t>(valid_upper_list_.size()), g.count};
    for (std::uint32_t v = g.first; v != 0; v = next[v - 1]) valid_upper_list_.push_back(v - 1);
  }
  for (std::size_t i = 0; i < t.SUGGEST.size(); ++i) {
    std::size_t& first = suggest_first_.FindOrInsert(t.SUGGEST[i].first);
    if (first == 0) first = i + 1;
  }
  // Every index of each first value, in table order: the indices sorted by
  // first value (stable), one span per run of equal first values.
  std::vector<std::uint32_t> by_first(t.EXCL.size());
  for (std::size_t i = 0; i < by_first.size(); ++i) by_first[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(by_first.begin(), by_first.end(),
                   [&t](std::uint32_t a, std::uint32_t b) { return t.EXCL[a].first < t.EXCL[b].first; });
  for (std::size_t k = 0; k < by_first.size();) {
    const std::string& first = t.EXCL[by_first[k]].first;
    std::size_t end = k + 1;
    while (end < by_first.size() && t.EXCL[by_first[end]].first == first) ++end;
    excl_by_first_.FindOrInsert(first) = Span{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(end - k)};
    k = end;
  }
  excl_list_ = std::move(by_first);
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

void ConfigIndex::AppendMatches(std::string_view flag, std::vector<std::uint32_t>& out) const {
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
  // Only the patterns in front of the first exact entry can add to the list.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const std::size_t* exact = valid_first_.Find(flag);
  const std::size_t stop = exact == nullptr ? kNone : *exact - 1;
  for (const std::size_t v : valid_patterns_) {
    if (v >= stop) break;
    AddPatternMatches(t_.VALID[v], flag, v, out);
  }
  if (stop != kNone) out.push_back(static_cast<std::uint32_t>(stop));
}

void ConfigIndex::AppendExclusives(std::string_view flag, std::vector<std::uint32_t>& out) const {
  if (plain_) {
    for (std::size_t j = 0; j < t_.EXCL.size(); ++j) {
      if (t_.EXCL[j].first == flag) out.push_back(static_cast<std::uint32_t>(j));
    }
    return;
  }
  if (const Span* excl = excl_by_first_.Find(flag)) {
    out.insert(out.end(), excl_list_.begin() + excl->at, excl_list_.begin() + excl->at + excl->count);
  }
}

}  // namespace nvet
