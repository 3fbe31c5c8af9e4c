#include "nvet/config/config_index.h"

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

ConfigIndex::ConfigIndex(const ConfigTables& t, TableMode mode) : t_(t), plain_(mode == TableMode::kPlainScan) {
  if (plain_) return;
  for (std::size_t i = 0; i < t.VALID.size(); ++i) {
    const std::string& v = t.VALID[i];
    valid_first_.try_emplace(v, i);
    if (v.find_first_of("?*") != std::string::npos) valid_patterns_.push_back(i);
  }
  // Grouped by upper-cased text, each group in table order.
  StrMap<std::vector<std::uint32_t>> groups;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < t.VALID.size(); ++i) {
    const std::string upper = pcstring::UPSTR(t.VALID[i]);
    auto [it, added] = groups.try_emplace(upper);
    if (added) order.push_back(upper);
    it->second.push_back(static_cast<std::uint32_t>(i));
  }
  for (const std::string& upper : order) {
    const std::vector<std::uint32_t>& group = groups[upper];
    valid_upper_.FindOrInsert(upper) =
        Span{static_cast<std::uint32_t>(valid_upper_list_.size()), static_cast<std::uint32_t>(group.size())};
    valid_upper_list_.insert(valid_upper_list_.end(), group.begin(), group.end());
  }
  for (std::size_t i = 0; i < t.SUGGEST.size(); ++i) suggest_first_.try_emplace(t.SUGGEST[i].first, i);
  for (std::size_t i = 0; i < t.EXCL.size(); ++i) {
    excl_by_first_[t.EXCL[i].first].push_back(static_cast<std::uint32_t>(i));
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
  const auto it = suggest_first_.find(flag);
  return it == suggest_first_.end() ? nullptr : &t_.SUGGEST[it->second];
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
  const auto exact = valid_first_.find(flag);
  const std::size_t stop = exact == valid_first_.end() ? kNone : exact->second;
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
  if (const auto it = excl_by_first_.find(flag); it != excl_by_first_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
}

}  // namespace nvet
