// Lookups in the configuration tables. An index built in the indexed mode
// answers through hash tables; one built in the plain-scan mode scans the
// tables in table order. Both give exactly the same answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/config/readcfg.h"
#include "nvet/core/flat_table.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/core/types.h"
#include "pcstring/pcstring.h"

namespace nvet {

class ConfigIndex {
 public:
  // `tables` and `key` must outlive the index; the tables must not change
  // any more.
  ConfigIndex(const ConfigTables& tables, TableMode mode, const HashKey& key);

  const ConfigTables& tables() const { return t_; }

  // The index + 1 of the first SPEEDS entry equal to `speed`, 0 for none.
  std::size_t FirstSpeed(std::string_view speed) const;

  // The first SUGGEST pair whose first value is `flag`, or null.
  const Pair* Suggestion(std::string_view flag) const;

  // Appends the VALID entries `flag` counts for, in the order a scan of the
  // table raises them: an exact match ends the scan; a '?' pattern (same
  // length, the text in front of the '?' begins the flag) or a '*' pattern
  // (the text in front of the '*' begins the flag) counts and the scan goes
  // on; an entry with both counts twice when both match. With `first_only`
  // the indexed form appends only the first of them (nothing is counted
  // then); the plain scan appends them all. `scratch` is working room.
  void AppendMatches(std::string_view flag, bool first_only, std::vector<std::uint32_t>& out,
                     std::vector<std::uint64_t>& scratch) const;

  // How many EXCL pairs have `flag` as their first flag.
  std::uint32_t CountExclusive(std::string_view flag) const;

  // Appends the indices of the EXCL pairs whose first flag is `first`, in
  // table order.
  void AppendExclusivePairs(std::string_view first, std::vector<std::uint32_t>& out) const;

  // Appends the indices of the EXCL pairs of the two flags, in table order.
  void AppendExclusivePairs(std::string_view first, std::string_view second, std::vector<std::uint32_t>& out) const;

  // Calls `f(v)` for every VALID entry v that equals `upper` when both are
  // upper-cased, in table order.
  template <class F>
  void ForEachValidUpper(std::string_view upper, F f) const {
    if (plain_) {
      for (std::size_t v = 0; v < t_.VALID.size(); ++v) {
        if (pcstring::UPSTR(t_.VALID[v]) == upper) f(v);
      }
      return;
    }
    const Span* span = valid_upper_.Find(upper);
    if (span == nullptr) return;
    for (std::uint32_t k = 0; k < span->count; ++k) f(std::size_t{valid_upper_list_[span->at + k]});
  }

 private:
  struct Span {
    std::uint32_t at = 0, count = 0;
  };

  const ConfigTables& t_;
  const bool plain_;
  const HashKey& key_;
  // VALID: first index of each exact text, plus 1, and the entries holding
  // '?' or '*'.
  FlatTable<std::size_t> valid_first_;
  std::vector<std::size_t> valid_patterns_;
  // The '?' and '*' rules of the VALID entries, indexed so that a flag meets
  // only the rules that match it. A '*' rule matches a flag that begins with
  // the entry's text in front of its first '*': star_rules_ holds, per such
  // text, its entries in table order. A '?' rule matches a flag of the
  // entry's length that begins with the text in front of its first '?':
  // query_rules_ is keyed by that text followed by one byte holding the
  // length. Both spans are of rule_list_. The masks have bit L set when some
  // key text has L bytes (L below 256: a flag has at most a line's 255), so a
  // flag is looked up only at those lengths.
  FlatTable<Span> star_rules_, query_rules_;
  std::vector<std::uint32_t> rule_list_;
  std::array<std::uint64_t, 4> star_lengths_{}, query_lengths_{};
  // VALID entries by their upper-cased text: where their indices (in table
  // order) stand in valid_upper_list_, and how many.
  FlatTable<Span> valid_upper_;
  std::vector<std::uint32_t> valid_upper_list_;
  // SUGGEST: first index of each first value, plus 1.
  FlatTable<std::size_t> suggest_first_;
  // EXCL: every index of each first value, in table order, as a span of
  // excl_by_first_list_; and every index of each pair of values, in table
  // order, as a span of excl_list_. The key of a pair is its first value, its
  // second value and one byte holding the first's length.
  FlatTable<Span> excl_by_first_;
  std::vector<std::uint32_t> excl_by_first_list_;
  TextTable<Span> excl_pairs_;
  std::vector<std::uint32_t> excl_list_;
  // SPEEDS: first index of each speed, plus 1.
  FlatTable<std::size_t> speed_first_;
};

}  // namespace nvet
