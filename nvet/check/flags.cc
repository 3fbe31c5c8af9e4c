// The flag field of an entry: splitting, faulty flags, user flags, duplicates,
// time flags, multiple 'X' and exclusive pairs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nvet/check/check.h"
#include "nvet/check/fts_tables.h"
#include "nvet/check/listing.h"
#include "pcstring/pcstring.h"
#include "pcstring/words.h"

namespace nvet {
namespace {

bool BeginsWith(std::string_view s, char c) { return !s.empty() && s.front() == c; }

// Eight bytes at a time: upper-cases a to z (unless the run is
// case-sensitive), finds the commas and notes whether any blank is there.
bool SplitFlagField(RunState& r) {
  using namespace pcstring;
  char* p = r.FLAGSTR.data();
  const std::size_t n = r.FLAGSTR.size();
  const bool upcase = !r.CASESENSITIVE;
  // A flag holds 32 characters; with --fts all of it (the standards removed
  // the limit).
  const std::size_t width = r.FTS ? std::string_view::npos : FWID;
  std::size_t start = 0;
  bool blank = false;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = LoadWord(p + i);
    if (upcase) {
      w = UpcaseWord(w);
      StoreWord(p + i, w);
    }
    blank |= BytesEqual(w, ' ') != 0;
    for (std::uint64_t hits = BytesEqual(w, FS); hits != 0; hits &= hits - 1) {
      const std::size_t c = i + FirstMarked(hits);
      r.FLAGS.push_back(Cut(std::string_view(p + start, c - start), width));
      start = c + 1;
    }
  }
  for (; i < n; ++i) {
    const char c = p[i];
    if (c == FS) {
      r.FLAGS.push_back(Cut(std::string_view(p + start, i - start), width));
      start = i + 1;
    } else {
      blank |= c == ' ';
      if (upcase) p[i] = UpcaseByte(c);
    }
  }
  r.FLAGS.push_back(Cut(std::string_view(p + start, n - start), width));
  return blank;
}

bool SameFlag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || a[0] == b[0]) && pcstring::SameBytes(a.data(), b.data(), a.size());
}

void RemoveEmbedded(RunState& r) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < r.FLAGS.size(); ++i) {
    const std::string_view f = r.FLAGS[i];
    if (f.find(' ') == std::string_view::npos) {
      r.FLAGS[kept++] = f;
      continue;
    }
    r.ISEMBEDDED = true;
    r.ISBAD = true;
    ++r.EMBEDDEDTOTAL;
    r.SHOWFLAG.assign(Cut(f, MSGWID));
    SETADR(r);
    ListingLine(r, r.ADR, "  embedded space", r.SHOWFLAG, r.SYSOP, SysopForm::kAsRead);
  }
  r.FLAGS.resize(kept);
}

void SeparateUserFlags(RunState& r) {
  const auto u = std::find_if(r.FLAGS.begin(), r.FLAGS.end(),
                              [](std::string_view f) { return BeginsWith(f, 'U'); });
  if (u == r.FLAGS.end()) return;
  r.ISU = true;
  r.UFLAGS.assign(u, r.FLAGS.end());
  r.FLAGS.erase(u, r.FLAGS.end());
  if (r.FLAGS.empty()) r.ISFLAG = false;

  std::size_t length = r.UFLAGS.size() - 1;  // the commas between them
  for (const std::string_view f : r.UFLAGS) length += f.size();
  // With --fts the limit is per user flag (a finding of the standards' rules).
  if (length > MAXULENGTH && !r.FTS) r.LONGU = true;

  if (r.UFLAGS.front() == "U") {
    r.UFLAGS.erase(r.UFLAGS.begin());
    if (r.UFLAGS.empty()) {
      r.ISU = false;
      r.NAKEDU = true;
      return;
    }
  } else {
    r.UFLAGS.front().remove_prefix(1);
  }

  if (r.UFLAGS.size() > 1) {
    for (const std::string_view f : r.UFLAGS) {
      if (BeginsWith(f, 'U') || BeginsWith(f, 'u')) r.ISMULTU = true;
    }
  }
  for (std::string_view& f : r.UFLAGS) {
    if (BeginsWith(f, 'U')) f.remove_prefix(1);
  }
  // A user flag that is a known flag, compared without regard to case.
  char upper_bytes[kMaxString];  // a flag holds at most a line's 255 characters
  for (const std::string_view f : r.UFLAGS) {
    for (std::size_t k = 0; k < f.size(); ++k) upper_bytes[k] = pcstring::UpcaseByte(f[k]);
    const std::string_view upper(upper_bytes, f.size());
    if (r.STRAIGHTFORWARD) {
      for (std::size_t v = 0; v < r.VALID.size(); ++v) {
        if (pcstring::UPSTR(r.VALID[v]) != upper) continue;
        r.ISFALSEU = true;
        r.FALSEUFLAGS.emplace_back(f, v);
        ++r.VALIDCOUNT[v];
      }
      continue;
    }
    const ConfigIndex::Span* span = r.CFGINDEX.valid_upper.Find(upper);
    if (span == nullptr) continue;
    for (std::uint32_t k = 0; k < span->count; ++k) {
      const std::size_t v = r.CFGINDEX.valid_upper_list[span->at + k];
      r.ISFALSEU = true;
      r.FALSEUFLAGS.emplace_back(f, v);
      ++r.VALIDCOUNT[v];
    }
  }
}

void ListDuplicates(RunState& r) {
  const auto& flags = r.FLAGS;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    for (std::size_t j = i + 1; j < flags.size(); ++j) {
      if (!SameFlag(flags[i], flags[j])) continue;
      r.ISDUPE = true;
      ++r.DUPLICATETOTAL;
      SETADR(r);
      ListingLine(r, r.ADR, "  duplicate flag", flags[i], r.SYSOP, SysopForm::kAsRead);
    }
  }
}

// Answers how many it removed.
std::size_t STRIPTIMEFLAGS(RunState& r) {
  const std::size_t removed =
      std::erase_if(r.FLAGS, [](std::string_view f) { return BeginsWith(f, '#') || BeginsWith(f, '!'); });
  if (r.FLAGS.empty()) r.ISFLAG = false;
  return removed;
}

// Upper-cases the field in place, eight bytes at a time.
void UpcaseField(std::string& field) {
  using namespace pcstring;
  char* p = field.data();
  std::size_t i = 0;
  for (; i + 8 <= field.size(); i += 8) StoreWord(p + i, UpcaseWord(LoadWord(p + i)));
  for (; i < field.size(); ++i) p[i] = UpcaseByte(p[i]);
}

// A field seen before whose analysis found nothing: what is left of it is
// taken as it was.
bool TakePlainField(RunState& r, std::uint64_t hash) {
  const ConfigIndex::PlainField* field = r.CFGINDEX.plain_fields.Find(r.FLAGFIELD, hash);
  if (field == nullptr) return false;
  // Its unknown flags are listed as views of the field, upper-cased.
  if (field->unknown > 0) {
    r.FLAGSTR.assign(r.FLAGFIELD);
    if (!r.CASESENSITIVE) UpcaseField(r.FLAGSTR);
  }
  r.PLAINFIELD = field;
  return true;
}

// The bytes of `v` once `extra` elements have been added.
template <class T>
std::size_t BytesWith(const std::vector<T>& v, std::size_t extra) {
  const std::size_t n = v.size() + extra;
  return (n > v.capacity() ? std::max(n, 2 * v.capacity()) : v.capacity()) * sizeof(T);
}

void KeepPlainField(RunState& r, std::uint64_t hash) {
  // The plain fields are kept while they fit in the cache (the common ones
  // come early); a nodelist of odd fields must not make them grow without
  // end.
  ConfigIndex& ix = r.CFGINDEX;
  std::size_t counts = 0, unknown = 0;
  for (const ConfigIndex::FlagInfo& info : r.FLAGINFO) {
    counts += info.valid_len;
    unknown += info.valid_len == 0 ? 1 : 0;
  }
  const std::size_t bytes = ix.plain_fields.bytes() + ix.plain_fields.GrowthFor(r.FLAGFIELD.size()) +
                            BytesWith(ix.plain_counts, counts) + BytesWith(ix.plain_unknown, unknown);
  if (bytes > ConfigIndex::kCacheBytes) return;
  ConfigIndex::PlainField field;
  field.counts_at = static_cast<std::uint32_t>(ix.plain_counts.size());
  field.unknown_at = static_cast<std::uint32_t>(ix.plain_unknown.size());
  const char* p = r.FLAGSTR.data();
  for (std::size_t i = 0; i < r.FLAGS.size(); ++i) {
    const ConfigIndex::FlagInfo& info = r.FLAGINFO[i];
    for (std::uint32_t k = 0; k < info.valid_len; ++k) ix.plain_counts.push_back(ix.flag_lists[info.valid_at + k]);
    if (info.valid_len == 0) {
      ix.plain_unknown.emplace_back(static_cast<std::uint8_t>(r.FLAGS[i].data() - p),
                                    static_cast<std::uint8_t>(r.FLAGS[i].size()));
    }
    field.isdn = field.isdn || HoldsIsdn(r.FLAGS[i]);
  }
  field.counts = static_cast<std::uint32_t>(ix.plain_counts.size()) - field.counts_at;
  field.unknown = static_cast<std::uint32_t>(ix.plain_unknown.size()) - field.unknown_at;
  ix.plain_fields.Insert(r.FLAGFIELD, hash, field);
}

// A flag of the 'X' rule: any beginning with 'X'; with --fts only the
// file-request flags XA XB XC XP XR XW XX (X2C, X2S and X75 are modem and
// ISDN flags).
bool IsXFlag(const RunState& r, std::string_view f) {
  if (!r.FTS) return BeginsWith(f, 'X');
  if (f.size() != 2 || f[0] != 'X') return false;
  for (const std::string_view x : fts::kFileRequestFlags) {
    if (f[1] == x[1]) return true;
  }
  return false;
}

void ListMultipleX(RunState& r) {
  const auto& flags = r.FLAGS;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!IsXFlag(r, flags[i])) continue;
    for (std::size_t j = i + 1; j < flags.size(); ++j) {
      if (!IsXFlag(r, flags[j])) continue;
      r.DOUBLEX = true;
      ++r.MULTIPLEXTOTAL;
      r.SHOWFLAG.assign(flags[i]);
      r.SHOWFLAG.push_back(' ');
      r.SHOWFLAG.append(flags[j]);
      SETADR(r);
      ListingLine(r, r.ADR, "    multiple 'X'", r.SHOWFLAG, r.SYSOP, SysopForm::kSpaced);
    }
  }
}

void NoteExclusive(RunState& r, std::size_t j) {
  r.ISEXCL = true;
  r.FEXCL.push_back(j);
  ++r.EXCLUSIVETOTAL;
  if (r.KEEPCOUNT) ++r.EXCLCOUNT[j];
}

// Each flag that is the first of EXCL pairs: every pair whose second flag
// stands in the entry counts once per copy of that flag, the pairs in table
// order. The pairs are found by their two flags, so a flag that opens very
// many pairs costs only the entry's flags.
void CHECKEXCLUSIVE(RunState& r) {
  const auto& flags = r.FLAGS;
  if (r.STRAIGHTFORWARD) {
    for (const std::string_view f : flags) {
      for (std::size_t j = 0; j < r.EXCL.size(); ++j) {
        if (r.EXCL[j].first != f) continue;
        for (const std::string_view w : flags) {
          if (SameFlag(w, r.EXCL[j].second)) NoteExclusive(r, j);
        }
      }
    }
    return;
  }
  ConfigIndex& ix = r.CFGINDEX;
  // Per flag: how many copies of it the entry holds when it is the first
  // copy, else 0.
  std::uint8_t copies[LineReader::kMaxLine];
  for (std::size_t k = 0; k < flags.size(); ++k) {
    copies[k] = 1;
    for (std::size_t m = 0; m < k; ++m) {
      if (copies[m] != 0 && SameFlag(flags[m], flags[k])) {
        ++copies[m];
        copies[k] = 0;
        break;
      }
    }
  }
  std::vector<std::uint64_t>& hits = ix.match_rows;  // (pair << 8 | copies)
  char key[2 * kMaxString + 1];  // two flags of a line (with --fts they are not cut to 32)
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!r.FLAGINFO[i].excl_first) continue;
    const std::string_view first = flags[i];
    std::memcpy(key, first.data(), first.size());
    hits.clear();
    for (std::size_t k = 0; k < flags.size(); ++k) {
      if (copies[k] == 0) continue;
      std::memcpy(key + first.size(), flags[k].data(), flags[k].size());
      key[first.size() + flags[k].size()] = static_cast<char>(first.size());
      const std::string_view pair_key(key, first.size() + flags[k].size() + 1);
      const ConfigIndex::Span* span = ix.excl_pairs.Find(pair_key, r.HASHKEY.Text(pair_key));
      if (span == nullptr) continue;
      for (std::uint32_t n = 0; n < span->count; ++n) hits.push_back(std::uint64_t{ix.excl_list[span->at + n]} << 8 | copies[k]);
    }
    std::sort(hits.begin(), hits.end());
    for (const std::uint64_t hit : hits) {
      for (std::uint64_t c = hit & 0xFF; c > 0; --c) NoteExclusive(r, static_cast<std::size_t>(hit >> 8));
    }
  }
}

}  // namespace

void AnalyseFlags(RunState& r) {
  r.ISFLAG = true;
  const bool remember = !r.STRAIGHTFORWARD;
  std::uint64_t hash = 0;
  DropPassingFlagLists(r);
  if (remember) {
    hash = r.HASHKEY.Text(r.FLAGFIELD);
    if (TakePlainField(r, hash)) return;
  }
  r.FLAGSTR.assign(r.FLAGFIELD);
  const bool blank = SplitFlagField(r);
  if (r.ISTRAIL) r.FLAGS.pop_back();  // the empty one behind the final comma

  const std::size_t before = r.FLAGS.size();
  std::erase_if(r.FLAGS, [](std::string_view f) { return f.empty(); });
  if (r.FLAGS.size() != before) r.ISEMPTY = true;

  if (blank) RemoveEmbedded(r);
  if (r.FLAGS.empty()) r.ISFLAG = false;
  if (r.ISFLAG) SeparateUserFlags(r);
  if (r.ISFLAG && r.FLAGS.size() > 1) ListDuplicates(r);
  const std::size_t time_flags = r.ISFLAG ? STRIPTIMEFLAGS(r) : 0;
  if (r.ISFLAG) {
    for (const std::string_view f : r.FLAGS) r.FLAGINFO.push_back(LookUpFlag(r, f));
  }
  if (r.ISFLAG && r.FLAGS.size() > 1) ListMultipleX(r);
  if (!r.EXCL.empty() && r.ISFLAG && r.FLAGS.size() > 1) CHECKEXCLUSIVE(r);
  const bool plain = r.ISFLAG && !r.ISTRAIL && !r.ISEMPTY && !r.ISEMBEDDED && !r.ISU && !r.NAKEDU &&
                     !r.ISDUPE && !r.DOUBLEX && !r.ISEXCL && time_flags == 0;
  if (remember && plain) KeepPlainField(r, hash);
}

}  // namespace nvet
