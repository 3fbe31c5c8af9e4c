// Matching flags against the known ones, and listing the unknown ones.
#include <cstdint>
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
// the first exact entry can add to the list.
void CollectMatches(const RunState& r, std::string_view flag, std::vector<std::uint32_t>& out) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const std::size_t* exact = r.CFGINDEX.valid_first.Find(flag);
  const std::size_t stop = exact == nullptr ? kNone : *exact - 1;
  for (const std::size_t v : r.CFGINDEX.valid_patterns) {
    if (v >= stop) break;
    const std::string_view entry = r.VALID[v];
    AddPatternMatches(entry, flag, v, out);
  }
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

ConfigIndex::FlagInfo WorkOutFlag(RunState& r, std::string_view flag) {
  ConfigIndex& ix = r.CFGINDEX;
  ConfigIndex::FlagInfo info;
  info.filled = true;
  info.valid_at = static_cast<std::uint32_t>(ix.flag_lists.size());
  if (r.STRAIGHTFORWARD) {
    CollectMatchesStraightforward(r, flag, ix.flag_lists);
  } else {
    CollectMatches(r, flag, ix.flag_lists);
  }
  info.valid_len = static_cast<std::uint32_t>(ix.flag_lists.size()) - info.valid_at;
  info.excl_at = static_cast<std::uint32_t>(ix.flag_lists.size());
  if (r.STRAIGHTFORWARD) {
    for (std::size_t j = 0; j < r.EXCL.size(); ++j) {
      if (r.EXCL[j].first == flag) ix.flag_lists.push_back(static_cast<std::uint32_t>(j));
    }
  } else if (const ConfigIndex::Span* excl = ix.excl_by_first.Find(flag)) {
    for (std::uint32_t k = 0; k < excl->count; ++k) ix.flag_lists.push_back(ix.excl_list[excl->at + k]);
  }
  info.excl_len = static_cast<std::uint32_t>(ix.flag_lists.size()) - info.excl_at;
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
  ConfigIndex::FlagInfo& info = ix.flag_cache.FindOrInsert(flag);
  if (!info.filled) info = WorkOutFlag(r, flag);
  if (front != nullptr) *front = ConfigIndex::ShortFlag{word, static_cast<std::uint8_t>(flag.size()), info};
  return info;
}

void ForgetFlagsIfMany(RunState& r) {
  // The remembered flags are bounded: a nodelist of random bytes must not
  // make them grow without end. Forgetting changes no result.
  constexpr std::size_t kMaxRemembered = std::size_t{1} << 14;
  ConfigIndex& ix = r.CFGINDEX;
  if (ix.flag_cache.size() < kMaxRemembered && ix.flag_lists.size() < 8 * kMaxRemembered) return;
  ix.flag_cache.Clear();
  ix.flag_lists.clear();
  ix.plain_fields.Clear();
  ix.plain_counts.clear();
  ix.plain_unknown.clear();
  for (ConfigIndex::ShortFlag& f : ix.short_flags) f.len = 0xFF;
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
