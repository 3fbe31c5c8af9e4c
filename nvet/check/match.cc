// Matching flags against the known ones, and listing the unknown ones.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "nvet/check/check.h"
#include "nvet/check/listing.h"

namespace nvet {

namespace {

// The two pattern rules of VALID entry `v`, each adding the entry once when
// it matches: '?' (same length, the text in front of the first '?' begins
// the flag) and '*' (the text in front of the first '*' begins the flag).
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

// The VALID entries a flag counts for, in the order a scan of the table in
// table order raises them: an exact match ends the scan; a '?' or '*' pattern
// that matches counts and the scan goes on. So only the patterns in front of
// the first exact entry can add to the list. The rules that match are found
// through their index, at each length of the text in front of the '?' or '*'
// that some rule has; with `first_only` only the first entry is given.
void CollectMatches(RunState& r, std::string_view flag, bool first_only, std::vector<std::uint32_t>& out) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  ConfigIndex& ix = r.CFGINDEX;
  const std::size_t* exact = ix.valid_first.Find(flag);
  const std::size_t stop = exact == nullptr ? kNone : *exact - 1;
  // Rows of (entry << 1 | rule), the '?' rule 0 and the '*' rule 1: sorted,
  // they stand in the order of the scan.
  std::vector<std::uint64_t>& rows = ix.match_rows;
  rows.clear();
  std::uint64_t first = kNone;
  const auto take = [&](const ConfigIndex::Span* span, std::uint64_t rule) {
    if (span == nullptr) return;
    for (std::uint32_t k = 0; k < span->count; ++k) {
      const std::uint32_t v = ix.rule_list[span->at + k];
      if (v >= stop) break;
      first = std::min<std::uint64_t>(first, v);
      if (first_only) break;
      rows.push_back(std::uint64_t{v} << 1 | rule);
    }
  };
  char key[256 + 1];
  for (std::size_t w = 0; w < ix.query_lengths.size() && 64 * w < flag.size(); ++w) {
    for (std::uint64_t lengths = ix.query_lengths[w]; lengths != 0; lengths &= lengths - 1) {
      const std::size_t q = 64 * w + static_cast<std::size_t>(__builtin_ctzll(lengths));
      if (q >= flag.size()) break;
      std::memcpy(key, flag.data(), q);
      key[q] = static_cast<char>(flag.size());
      take(ix.query_rules.Find(std::string_view(key, q + 1)), 0);
    }
  }
  for (std::size_t w = 0; w < ix.star_lengths.size() && 64 * w <= flag.size(); ++w) {
    for (std::uint64_t lengths = ix.star_lengths[w]; lengths != 0; lengths &= lengths - 1) {
      const std::size_t s = 64 * w + static_cast<std::size_t>(__builtin_ctzll(lengths));
      if (s > flag.size()) break;
      take(ix.star_rules.Find(flag.substr(0, s)), 1);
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

// The same by the plain scan of every VALID entry with the three rules.
void CollectMatchesStraightforward(const RunState& r, std::string_view flag, std::vector<std::uint32_t>& out) {
  for (std::size_t v = 0; v < r.VALID.size(); ++v) {
    const std::string_view entry = r.VALID[v];
    if (flag == entry) {
      out.push_back(static_cast<std::uint32_t>(v));
      return;
    }
    AddPatternMatches(entry, flag, v, out);
  }
}

// What `flag` gives, its list appended to flag_lists.
ConfigIndex::FlagInfo WorkOutFlag(RunState& r, std::string_view flag) {
  ConfigIndex& ix = r.CFGINDEX;
  ConfigIndex::FlagInfo info;
  info.valid_at = static_cast<std::uint32_t>(ix.flag_lists.size());
  if (r.STRAIGHTFORWARD) {
    CollectMatchesStraightforward(r, flag, ix.flag_lists);
    for (const Pair& p : r.EXCL) info.excl_first = info.excl_first || p.first == flag;
  } else {
    CollectMatches(r, flag, !r.KEEPCOUNT, ix.flag_lists);
    info.excl_first = ix.excl_first.Find(flag) != nullptr;
  }
  info.valid_len = static_cast<std::uint32_t>(ix.flag_lists.size()) - info.valid_at;
  return info;
}

}  // namespace

ConfigIndex::FlagInfo LookUpFlag(RunState& r, std::string_view flag) {
  if (r.STRAIGHTFORWARD) return WorkOutFlag(r, flag);
  ConfigIndex& ix = r.CFGINDEX;
  ConfigIndex::ShortFlag* front = nullptr;
  std::uint64_t word = 0;
  if (flag.size() <= 8) {
    for (std::size_t k = 0; k < flag.size(); ++k) {
      word |= std::uint64_t{static_cast<unsigned char>(flag[k])} << (8 * k);
    }
    front = &ix.short_flags[((word ^ flag.size()) * ix.short_multiplier) >> 54];
    if (front->word == word && front->len == flag.size()) return front->info;
  }
  const ConfigIndex::FlagInfo* known = ix.flag_cache.Find(flag);
  const ConfigIndex::FlagInfo info = known != nullptr ? *known : WorkOutFlag(r, flag);
  if (known == nullptr) {
    // Remembered only while the cache has room; else its list lasts until
    // the next entry.
    const std::size_t bytes = ix.flag_cache.bytes() + ix.flag_cache.GrowthFor() +
                              ix.flag_lists.size() * sizeof(std::uint32_t);
    if (bytes > ConfigIndex::kCacheBytes) return info;
    ix.flag_cache.FindOrInsert(flag) = info;
    ix.flag_lists_kept = ix.flag_lists.size();
  }
  if (front != nullptr) *front = ConfigIndex::ShortFlag{word, static_cast<std::uint8_t>(flag.size()), info};
  return info;
}

void DropPassingFlagLists(RunState& r) {
  ConfigIndex& ix = r.CFGINDEX;
  ix.flag_lists.resize(ix.flag_lists_kept);
}

bool ISMATCH(RunState& r, std::size_t position) {
  const ConfigIndex::FlagInfo& info = r.FLAGINFO[position];
  if (r.KEEPCOUNT) {
    for (std::uint32_t k = 0; k < info.valid_len; ++k) ++r.VALIDCOUNT[r.CFGINDEX.flag_lists[info.valid_at + k]];
  }
  return info.valid_len > 0;
}

void STRIPKNOWN(RunState& r) {
  if (!r.ISFLAG) return;
  if (const ConfigIndex::PlainField* field = r.PLAINFIELD) {
    const ConfigIndex& ix = r.CFGINDEX;
    if (r.KEEPCOUNT) {
      for (std::uint32_t k = 0; k < field->counts; ++k) ++r.VALIDCOUNT[ix.plain_counts[field->counts_at + k]];
    }
    for (std::uint32_t k = 0; k < field->unknown; ++k) {
      const auto [at, len] = ix.plain_unknown[field->unknown_at + k];
      r.ISBAD = true;
      r.BADFLAGS.emplace_back(r.FLAGSTR.data() + at, len);
    }
    return;
  }
  for (std::size_t i = 0; i < r.FLAGS.size(); ++i) {
    if (ISMATCH(r, i)) continue;
    r.ISBAD = true;
    r.BADFLAGS.push_back(r.FLAGS[i]);
  }
}

void TRYSUGGEST(RunState& r) {
  for (const std::string_view f : r.BADFLAGS) {
    r.SHOWFLAG.assign(Cut(f, MSGWID));
    const Pair* suggestion = nullptr;
    if (r.STRAIGHTFORWARD) {
      for (const Pair& p : r.SUGGEST) {
        if (p.first == f) {
          suggestion = &p;
          break;
        }
      }
    } else if (const std::size_t* first = r.CFGINDEX.suggest_first.Find(f)) {
      suggestion = &r.SUGGEST[*first - 1];
    }
    SETADR(r);
    if (suggestion != nullptr) {
      ++r.SUGGESTTOTAL;
      ListingLine(r, r.ADR, r.SHOWFLAG, suggestion->second, r.SYSOP, SysopForm::kSpaced);
    } else {
      ++r.UNKNOWNTOTAL;
      ListingLine(r, r.ADR, r.SHOWFLAG, "            ????", r.SYSOP, SysopForm::kSpaced);
    }
  }
}

}  // namespace nvet
