// The flag field of an entry: splitting, faulty flags, user flags, duplicates,
// time flags, multiple 'X' and exclusive pairs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nvet/check/check.h"
#include "nvet/check/fts_tables.h"
#include "nvet/io/linereader.h"
#include "pcstring/pcstring.h"
#include "pcstring/words.h"

namespace nvet {
namespace {

bool BeginsWith(std::string_view s, char c) { return !s.empty() && s.front() == c; }

bool SameFlag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || a[0] == b[0]) && pcstring::SameBytes(a.data(), b.data(), a.size());
}

Finding& AddFinding(Entry& e, const Hierarchy& h, Kind kind) {
  return e.findings.Add(kind, e.LINE, Address(e, h), h.SYSOP);
}

// The user flags: UFLAGS holds the flags from the first one beginning with
// 'U' on, as split off the field.
void TakeUserFlags(const CheckContext& c, Entry& e, Totals& t) {
  e.ISU = true;

  std::size_t length = e.UFLAGS.size() - 1;  // the commas between them
  for (const std::string_view f : e.UFLAGS) length += f.size();
  // With --fts the limit is per user flag (a finding of the standards' rules).
  if (length > MAXULENGTH && !c.options.FTS) e.LONGU = true;

  if (e.UFLAGS.front() == "U") {
    e.UFLAGS.erase(e.UFLAGS.begin());
    if (e.UFLAGS.empty()) {
      e.ISU = false;
      e.NAKEDU = true;
      return;
    }
  } else {
    e.UFLAGS.front().remove_prefix(1);
  }

  if (e.UFLAGS.size() > 1) {
    for (const std::string_view f : e.UFLAGS) {
      if (BeginsWith(f, 'U') || BeginsWith(f, 'u')) e.ISMULTU = true;
    }
  }
  for (std::string_view& f : e.UFLAGS) {
    if (BeginsWith(f, 'U')) f.remove_prefix(1);
  }
  // A user flag that is a known flag, compared without regard to case.
  char upper_bytes[kMaxString];  // a flag holds at most a line's 255 characters
  for (const std::string_view f : e.UFLAGS) {
    for (std::size_t k = 0; k < f.size(); ++k) upper_bytes[k] = pcstring::UpcaseByte(f[k]);
    const std::string_view upper(upper_bytes, f.size());
    c.index.ForEachValidUpper(upper, [&](std::size_t v) {
      e.ISFALSEU = true;
      e.FALSEUFLAGS.emplace_back(f, v);
      ++t.VALIDCOUNT[v];
    });
  }
}

// A flag of the 'X' rule: any beginning with 'X'; with --fts only the
// file-request flags XA XB XC XP XR XW XX (X2C, X2S and X75 are modem and
// ISDN flags). Every one of them is 'X' and one letter.
bool IsXFlag(bool fts, std::string_view f) {
  if (!fts) return BeginsWith(f, 'X');
  if (f.size() != 2 || f[0] != 'X') return false;
  for (const std::string_view x : fts::kFileRequestFlags) {
    if (f[1] == x[1]) return true;
  }
  return false;
}

// Each flag that is the first of EXCL pairs: every pair whose second flag
// stands in the entry counts once per copy of that flag, the pairs in table
// order. A flag that opens a few pairs has them compared with the entry's
// flags (their first words first: `keys` holds those of FLAGS, see KeyOf);
// one that opens more finds them by their two flags, so very many pairs cost
// no more than the entry's flags.
void CHECKEXCLUSIVE(const CheckContext& c, Entry& e, const FlagMemory& m, Totals& t, const std::uint64_t* keys) {
  const auto& flags = e.FLAGS;
  // Per flag: true when it is the first copy of its text in the entry;
  // worked out when the first flag with many pairs comes.
  bool first_copy[LineReader::kMaxLine];
  bool copies_known = false;
  const auto know_copies = [&] {
    if (copies_known) return;
    copies_known = true;
    for (std::size_t k = 0; k < flags.size(); ++k) {
      first_copy[k] = true;
      for (std::size_t m = 0; m < k && first_copy[k]; ++m) first_copy[k] = !(first_copy[m] && SameFlag(flags[m], flags[k]));
    }
  };
  std::vector<std::uint32_t>& pairs = e.PAIRS;
  const auto broken = [&](std::size_t i, std::size_t m, std::size_t j) {
    e.ISEXCL = true;
    e.FEXCL.push_back(Entry::Broken{flags[i], flags[m], j});
    if (c.options.KEEPCOUNT) ++t.EXCLCOUNT[j];
  };
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::uint32_t opened = e.FLAGINFO[i].excl_pairs;
    if (opened == 0) continue;
    if (opened <= FlagMemory::kFewPairs) {
      // A few pairs: each compared with the entry's flags.
      for (const std::uint32_t j : m.ExclusiveOf(e.FLAGINFO[i])) {
        const std::string_view second = c.config().EXCL[j].second;
        const std::uint64_t key = ShortWord(second.data(), std::min<std::size_t>(second.size(), 8));
        for (std::size_t m = 0; m < flags.size(); ++m) {
          if (keys[m] != key || flags[m].size() != second.size()) continue;
          if (second.size() <= 8 || pcstring::SameBytes(flags[m].data(), second.data(), second.size())) broken(i, m, j);
        }
      }
      continue;
    }
    know_copies();
    // (pair << 8 | flag): sorted, the pairs in table order.
    std::vector<std::uint64_t>& hits = e.HITS;
    hits.clear();
    for (std::size_t k = 0; k < flags.size(); ++k) {
      if (!first_copy[k]) continue;
      pairs.clear();
      c.index.AppendExclusivePairs(flags[i], flags[k], pairs);
      for (const std::uint32_t j : pairs) hits.push_back(std::uint64_t{j} << 8 | k);
    }
    std::sort(hits.begin(), hits.end());
    for (const std::uint64_t hit : hits) {
      const auto j = static_cast<std::size_t>(hit >> 8);
      const auto k = static_cast<std::size_t>(hit & 0xFF);
      for (std::size_t m = k; m < flags.size(); ++m) {
        if (SameFlag(flags[m], flags[k])) broken(i, m, j);
      }
    }
  }
}

// The outcome of a flag field's analysis, as remembered (FlagMemory), is a
// list of words:
//   the indicator bits (kIsFlag ...) | how many VALID counts follow << 16,
//   the VALID entries whose counts the field raises (its false 'U' flags'
//   first, always; its regular flags' with KEEPCOUNT);
// and, with kMore:
//   how many findings | how many unknown flags << 16,
//   how many false 'U' flags | how many broken pairs << 16,
//   how many elements the field had (with kTooMany only);
//   the EXCL pairs whose counts it raises (one per broken pair, KEEPCOUNT);
//   the findings of the analysis: kind, flag, flag as checked, second flag,
//   second flag as checked;
//   the unknown regular flags (as checked);
//   the false 'U' flags (as checked), each equal to the VALID entry of its
//   place among the first counts;
//   the broken pairs: first flag, second flag (as checked), the EXCL pair.
// (All those numbers stay below 2^16: at most kMaxRememberedCounts counts,
// false 'U' flags and broken pairs, fewer findings than flags squared.)
// A flag is a word, its offset in the field << 16 | its length: "as written"
// of FLAGFIELD, "as checked" of CHECKEDFIELD. Nothing in it depends on the
// entry but on its field (and on the run's options and configuration): the
// entry's speed, line and address are taken afresh for every entry.
enum : std::uint32_t {
  kIsFlag = 1u << 0,
  kEmpty = 1u << 1,
  kEmbedded = 1u << 2,
  kDupe = 1u << 3,
  kDoubleX = 1u << 4,
  kU = 1u << 5,
  kMultU = 1u << 6,
  kNakedU = 1u << 7,
  kLongU = 1u << 8,
  kFalseU = 1u << 9,
  kExcl = 1u << 10,
  kBad = 1u << 11,
  kTooMany = 1u << 12,
  kIsdn = 1u << 13,
  kMore = 1u << 14,  // more than the bits and the VALID counts
};

// The longest field whose flags fit in a word each.
constexpr std::size_t kMaxRemembered = 0xFFFF;
// The most VALID counts and broken pairs an outcome is remembered with: a
// field whose flags match thousands of patterns is worked out again each
// time, as it costs about as much as taking its outcome.
constexpr std::size_t kMaxRememberedCounts = 1024;



// A flag as a word: its place in `base` + 1 and its length; 0 for no flag.
// An empty flag keeps its place, for the flag as written is found by it.
std::uint32_t FlagWord(std::string_view flag, std::string_view base) {
  if (flag.data() == nullptr) return 0;
  return static_cast<std::uint32_t>(flag.data() - base.data() + 1) << 16 | static_cast<std::uint32_t>(flag.size());
}

std::string_view FlagOf(std::uint32_t word, std::string_view base) {
  if (word == 0) return std::string_view();
  return base.substr((word >> 16) - 1, word & 0xFFFF);
}

// Puts the outcome of the field just analysed together in the memory's
// scratch. `first_finding` is the first finding the analysis made,
// `elements` how many elements the field had.
// Answers false when the outcome is too large to keep (see
// kMaxRememberedCounts); else the VALID counts of the field's regular flags
// are raised in `t` (see TakeKnown).
bool Remember(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t, std::size_t first_finding,
              std::size_t elements) {
  if (e.FLAGFIELD.size() > kMaxRemembered) return false;
  const bool count = c.options.KEEPCOUNT;
  bool isdn = false;
  std::size_t unknown = 0, valid = 0;
  if (e.ISFLAG) {
    for (const FlagMemory::FlagInfo& info : e.FLAGINFO) {
      isdn = isdn || info.isdn;
      unknown += info.valid_len == 0 ? 1 : 0;
      valid += info.valid_len;
    }
  }
  if (e.FALSEUFLAGS.size() + e.FEXCL.size() + (count ? valid : 0) > kMaxRememberedCounts) return false;
  std::vector<std::uint32_t>& r = m.FieldScratch();
  r.clear();
  std::uint32_t bits = 0;
  const auto set = [&bits](bool indicator, std::uint32_t bit) {
    if (indicator) bits |= bit;
  };
  set(e.ISFLAG, kIsFlag);
  set(e.ISEMPTY, kEmpty);
  set(e.ISEMBEDDED, kEmbedded);
  set(e.ISDUPE, kDupe);
  set(e.DOUBLEX, kDoubleX);
  set(e.ISU, kU);
  set(e.ISMULTU, kMultU);
  set(e.NAKEDU, kNakedU);
  set(e.LONGU, kLongU);
  set(e.ISFALSEU, kFalseU);
  set(e.ISEXCL, kExcl);
  set(e.ISBAD, kBad);
  set(e.TOOMANY, kTooMany);
  if (!isdn && e.ISU) {
    for (const std::string_view f : e.UFLAGS) isdn = isdn || HoldsIsdn(f);
  }
  set(isdn, kIsdn);
  const std::size_t findings = e.findings.size() - first_finding;
  const bool more = (bits & ~(kIsFlag | kIsdn)) != 0 || unknown != 0 || findings != 0 || !e.FEXCL.empty();
  set(more, kMore);
  const std::size_t counts = e.FALSEUFLAGS.size() + (count ? valid : 0);
  r.resize(1 + counts);
  std::uint32_t* w = r.data();
  *w++ = bits | static_cast<std::uint32_t>(counts) << 16;
  for (const auto& [flag, v] : e.FALSEUFLAGS) *w++ = static_cast<std::uint32_t>(v);
  if (count && e.ISFLAG) {
    for (const FlagMemory::FlagInfo& info : e.FLAGINFO) {
      for (const std::uint32_t v : m.ValidOf(info)) {
        *w++ = v;
        ++t.VALIDCOUNT[v];
      }
    }
  }
  if (!more) return true;
  const std::string_view field = e.FLAGFIELD, checked = e.CHECKEDFIELD;
  r.push_back(static_cast<std::uint32_t>(findings | unknown << 16));
  r.push_back(static_cast<std::uint32_t>(e.FALSEUFLAGS.size() | e.FEXCL.size() << 16));
  if (e.TOOMANY) r.push_back(static_cast<std::uint32_t>(elements));
  if (count) {
    for (const Entry::Broken& b : e.FEXCL) r.push_back(static_cast<std::uint32_t>(b.pair));
  }
  for (const Finding& f : e.findings.all().subspan(first_finding)) {
    r.push_back(static_cast<std::uint32_t>(f.kind));
    r.push_back(FlagWord(f.flag, field));
    r.push_back(FlagWord(f.flag_checked, checked));
    r.push_back(FlagWord(f.second, field));
    r.push_back(FlagWord(f.second_checked, checked));
  }
  if (e.ISFLAG) {
    for (std::size_t i = 0; i < e.FLAGS.size(); ++i) {
      if (e.FLAGINFO[i].valid_len == 0) r.push_back(FlagWord(e.FLAGS[i], checked));
    }
  }
  for (const auto& [flag, v] : e.FALSEUFLAGS) r.push_back(FlagWord(flag, checked));
  for (const Entry::Broken& b : e.FEXCL) {
    r.push_back(FlagWord(b.first, checked));
    r.push_back(FlagWord(b.second, checked));
    r.push_back(static_cast<std::uint32_t>(b.pair));
  }
  return true;
}

// Upper-cases the field in place, eight bytes at a time.
void UpcaseField(std::string& field) {
  using namespace pcstring;
  char* p = field.data();
  std::size_t i = 0;
  for (; i + 8 <= field.size(); i += 8) StoreWord(p + i, UpcaseWord(LoadWord(p + i)));
  for (; i < field.size(); ++i) p[i] = UpcaseByte(p[i]);
}

// The field as its flags are checked: upper-cased into FLAGBUFFER when it
// holds lower-case letters and the run is not case-sensitive, a word at a
// time (the last word loaded as the field's last eight bytes).
void TakeCheckedField(const CheckContext& c, Entry& e) {
  if (!e.FLAGLOWER || c.options.CASESENSITIVE) {
    e.CHECKEDFIELD = e.FLAGFIELD;
    return;
  }
  using namespace pcstring;
  const char* from = e.FLAGFIELD.data();
  const std::size_t n = e.FLAGFIELD.size();
  if (n > kMaxString) {
    e.FLAGSTR.assign(e.FLAGFIELD);
    UpcaseField(e.FLAGSTR);
    e.CHECKEDFIELD = e.FLAGSTR;
    return;
  }
  char* to = e.FLAGBUFFER;
  if (n < 8) {
    StoreWord(to, UpcaseWord(ShortWord(from, n)));
  } else {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) StoreWord(to + i, UpcaseWord(LoadWord(from + i)));
    if (i < n) StoreWord(to + n - 8, UpcaseWord(LoadWord(from + n - 8)));
  }
  e.CHECKEDFIELD = std::string_view(to, n);
}

// What STRIPKNOWN does, from the outcome `r` just put together for the
// entry's field: the counts of its regular flags are raised (by Remember,
// those of its false 'U' flags by TakeUserFlags), its unknown flags listed.
void TakeKnown(const CheckContext& c, Entry& e, std::span<const std::uint32_t> r) {
  const std::uint32_t bits = r[0] & 0xFFFF;
  const std::uint32_t* w = r.data() + 1 + (r[0] >> 16);
  e.COUNTED = true;
  if ((bits & kMore) == 0) return;
  const std::uint32_t findings = w[0] & 0xFFFF, unknown = w[0] >> 16, broken = w[1] >> 16;
  w += 2 + ((bits & kTooMany) != 0 ? 1 : 0) + (c.options.KEEPCOUNT ? broken : 0) + 5 * findings;
  if (unknown != 0) e.ISBAD = true;
  for (const std::uint32_t* last = w + unknown; w != last; ++w) e.BADFLAGS.push_back(FlagOf(*w, e.CHECKEDFIELD));
}

// Takes the remembered outcome `r` of the entry's field, `head` its first
// word: the same indicators, findings, lists and counts as its analysis
// gives. Most outcomes are their first word and the VALID counts: their
// other words are not looked at.
void Replay(const CheckContext& c, Entry& e, Totals& t, const Hierarchy& h, std::span<const std::uint32_t> r,
            std::uint32_t head) {
  const std::uint32_t bits = head & 0xFFFF;
  e.REPLAYED = e.COUNTED = true;
  e.ISFLAG = (bits & kIsFlag) != 0;
  e.FIELDISDN = (bits & kIsdn) != 0;
  // The VALID counts are raised by FlagMemory::AddFoundCounts.
  const std::uint32_t* const valid = r.data() + 1;
  const std::uint32_t* w = valid + (head >> 16);
  if ((bits & kMore) == 0) return;
  e.ISEMPTY = (bits & kEmpty) != 0;
  e.ISEMBEDDED = (bits & kEmbedded) != 0;
  e.ISDUPE = (bits & kDupe) != 0;
  e.DOUBLEX = (bits & kDoubleX) != 0;
  e.ISU = (bits & kU) != 0;
  e.ISMULTU = (bits & kMultU) != 0;
  e.NAKEDU = (bits & kNakedU) != 0;
  e.LONGU = (bits & kLongU) != 0;
  e.ISFALSEU = (bits & kFalseU) != 0;
  e.ISEXCL = (bits & kExcl) != 0;
  e.ISBAD = (bits & kBad) != 0;
  e.TOOMANY = (bits & kTooMany) != 0;
  const std::uint32_t findings = w[0] & 0xFFFF, unknown = w[0] >> 16, false_u = w[1] & 0xFFFF, broken = w[1] >> 16;
  w += 2;
  if (e.TOOMANY) e.ELEMENTS = std::to_string(*w++);
  if (c.options.KEEPCOUNT) {
    for (const std::uint32_t* end = w + broken; w != end; ++w) ++t.EXCLCOUNT[*w];
  }
  if (findings + unknown + false_u + broken == 0) return;
  TakeCheckedField(c, e);
  const std::string_view field = e.FLAGFIELD, checked = e.CHECKEDFIELD;
  for (std::uint32_t k = 0; k < findings; ++k, w += 5) {
    Finding& found = AddFinding(e, h, static_cast<Kind>(w[0]));
    if (found.kind == Kind::kTooManyFlags) found.number = e.ELEMENTS;
    found.flag = FlagOf(w[1], field);
    found.flag_checked = FlagOf(w[2], checked);
    found.second = FlagOf(w[3], field);
    found.second_checked = FlagOf(w[4], checked);
  }
  if (unknown != 0) e.ISBAD = true;
  for (const std::uint32_t* end = w + unknown; w != end; ++w) e.BADFLAGS.push_back(FlagOf(*w, checked));
  for (std::uint32_t k = 0; k < false_u; ++k, ++w) e.FALSEUFLAGS.emplace_back(FlagOf(*w, checked), valid[k]);
  for (std::uint32_t k = 0; k < broken; ++k, w += 3) {
    e.FEXCL.push_back(Entry::Broken{FlagOf(w[0], checked), FlagOf(w[1], checked), w[2]});
  }
}

// One element of the field as checked, cut to a flag's width.
struct Element {
  const char* at;
  std::uint32_t len;
  std::string_view text() const { return {at, len}; }
};

// Its first eight bytes (fewer when it is shorter) as a word.
std::uint64_t KeyOf(const Element& f) { return ShortWord(f.at, f.len < 8 ? f.len : 8); }

// The field taken apart afresh: its elements split at the commas (a final
// comma's empty one left out), the first MAXFLAGS of them looked at; empty
// ones and ones holding a blank dropped; the user flags from the first
// element beginning with 'U' on; duplicates among the regular flags; the
// time flags left out; what the rest match; multiple 'X' and exclusive
// pairs. Answers how many elements the field had.
std::size_t AnalyseFresh(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t, const Hierarchy& h) {
  using namespace pcstring;
  const bool fts = c.options.FTS;
  // A flag holds 32 characters; with --fts all of it (the standards removed
  // the limit).
  const std::size_t width = fts ? std::string_view::npos : FWID;
  const char* p = e.CHECKEDFIELD.data();
  const std::size_t n = e.CHECKEDFIELD.size();
  // The elements, eight bytes at a time; only the first MAXFLAGS + 1 are
  // kept, all are counted.
  constexpr std::size_t kKept = MAXFLAGS + 1;
  Element el[kKept];
  std::size_t count = 0, start = 0;
  bool blank = false;
  const auto take = [&](std::size_t end) {
    if (count < kKept) el[count] = Element{p + start, static_cast<std::uint32_t>(std::min(end - start, width))};
    ++count;
    start = end + 1;
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t w = LoadWord(p + i);
    blank |= BytesEqual(w, ' ') != 0;
    for (std::uint64_t hits = BytesEqual(w, FS); hits != 0; hits &= hits - 1) take(i + FirstMarked(hits));
  }
  for (; i < n; ++i) {
    if (p[i] == FS) {
      take(i);
    } else {
      blank |= p[i] == ' ';
    }
  }
  take(n);
  if (e.ISTRAIL) --count;  // the empty one behind the final comma
  const std::size_t elements = count;
  if (count > MAXFLAGS) {
    // The entry's first line says so; the field is taken as if it ended
    // behind its first MAXFLAGS elements.
    e.TOOMANY = true;
    e.ELEMENTS = std::to_string(count);
    AddFinding(e, h, Kind::kTooManyFlags).number = e.ELEMENTS;
    count = MAXFLAGS;
  }

  // Empty and embedded ones out; the regular flags in front of the first
  // beginning with 'U', the user flags from it on.
  // Each regular flag's first word (KeyOf) and, from it and the length, one
  // of 64 bits: only when two flags pick the same bit are the flags compared
  // in pairs for duplicates.
  Element reg[kKept];
  std::uint64_t key[kKept];
  std::size_t regs = 0;
  std::uint64_t seen = 0;
  bool again = false, user = false;
  for (std::size_t k = 0; k < count; ++k) {
    const Element f = el[k];
    if (f.len == 0) {
      e.ISEMPTY = true;
      continue;
    }
    if (blank && std::memchr(f.at, ' ', f.len) != nullptr) {
      e.ISEMBEDDED = true;
      e.ISBAD = true;
      Finding& found = AddFinding(e, h, Kind::kEmbeddedSpace);
      found.flag = e.Written(f.text());
      found.flag_checked = f.text();
      continue;
    }
    user = user || f.at[0] == 'U';
    if (user) {
      e.UFLAGS.push_back(f.text());
    } else {
      const std::uint64_t word = KeyOf(f);
      const std::uint64_t bit = FlagMemory::FlagBit(word, f.len);
      again = again || (seen & bit) != 0;
      seen |= bit;
      key[regs] = word;
      reg[regs++] = f;
    }
  }
  if (regs == 0) e.ISFLAG = false;
  if (user) TakeUserFlags(c, e, t);
  if (regs == 0) return elements;

  // Duplicates, the second copy as written.
  if (again) {
    for (std::size_t a = 0; a < regs; ++a) {
      for (std::size_t b = a + 1; b < regs; ++b) {
        if (key[a] != key[b] || reg[a].len != reg[b].len) continue;
        if (reg[a].len > 8 && !SameBytes(reg[a].at, reg[b].at, reg[a].len)) continue;
        e.ISDUPE = true;
        Finding& found = AddFinding(e, h, Kind::kDuplicateFlag);
        found.flag = e.Written(reg[b].text());
        found.flag_checked = reg[a].text();
      }
    }
  }

  // The time flags out; what the others match; which are 'X' flags.
  std::uint8_t xs[kKept];
  std::size_t x_count = 0;
  for (std::size_t k = 0; k < regs; ++k) {
    const std::string_view f = reg[k].text();
    if (f[0] == '#' || f[0] == '!') continue;
    if (IsXFlag(fts, f)) xs[x_count++] = static_cast<std::uint8_t>(e.FLAGS.size());
    e.FLAGINFO.push_back(m.LookUp(f, key[k]));
    key[e.FLAGS.size()] = key[k];  // k is never behind it
    e.FLAGS.push_back(f);
  }
  if (e.FLAGS.empty()) {
    e.ISFLAG = false;
    return elements;
  }
  for (std::size_t a = 0; a < x_count; ++a) {
    for (std::size_t b = a + 1; b < x_count; ++b) {
      const std::string_view first = e.FLAGS[xs[a]], second = e.FLAGS[xs[b]];
      e.DOUBLEX = true;
      Finding& found = AddFinding(e, h, Kind::kMultipleX);
      found.flag = e.Written(first);
      found.flag_checked = first;
      found.second = e.Written(second);
      found.second_checked = second;
    }
  }
  if (!c.config().EXCL.empty() && e.FLAGS.size() > 1) CHECKEXCLUSIVE(c, e, m, t, key);
  return elements;
}

// The common fresh field, taken apart in one pass with what each flag
// matches from the memory's flag slots: no more than MAXFLAGS elements,
// none empty, none holding a blank, the regular flags of up to 8 bytes, the
// user flags of up to 32, no duplicates, at most one 'X' flag and no broken
// exclusive pair (so the analysis makes no finding). Its outcome is put
// together in the memory's scratch as Remember lays it out and taken at
// once: the counts raised, the unknown flags listed. Answers false, having
// changed nothing, for any other field; AnalyseFresh then works it out.
bool AnalyseQuick(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t) {
  using namespace pcstring;
  const std::string_view checked = e.CHECKEDFIELD;
  const char* p = checked.data();
  const std::size_t n = checked.size();
  if (n > LineReader::kMaxLine) return false;
  // The ends of its elements (its commas, the field's end last) as one bit
  // per byte.
  std::uint64_t ends[(LineReader::kMaxLine + 1 + 63) / 64] = {};
  std::uint64_t blanks = 0;
  // The high bits of the bytes of `hits` as eight bits (each byte's own
  // bit of the product: no two of its terms meet).
  const auto bits_of = [](std::uint64_t hits) { return ((hits >> 7) * 0x0102040810204080ull) >> 56; };
  if (n >= 8 && n <= 32) {
    // Most fields: four words, each loaded from within the field (the last
    // ones overlapping the others where it is shorter; a byte seen twice
    // sets its bit twice), so that no loop ends at a place that varies.
    for (std::size_t k = 0; k < 32; k += 8) {
      const std::size_t at = std::min(k, n - 8);
      const std::uint64_t w = LoadWord(p + at);
      blanks |= BytesEqual(w, ' ');
      ends[0] |= bits_of(BytesEqual(w, FS)) << at;
    }
  } else {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t w = LoadWord(p + i);
      blanks |= BytesEqual(w, ' ');
      ends[i / 64] |= bits_of(BytesEqual(w, FS)) << (i % 64);
    }
    // The last bytes as a word: loaded as the field's last eight, or
    // zero-padded when the field is shorter (none: zero). A zero byte is
    // neither a blank nor a comma.
    const std::uint64_t last = i == n ? 0 : n >= 8 ? LoadWord(p + n - 8) >> (8 * (8 - (n - i))) : ShortWord(p, n);
    blanks |= BytesEqual(last, ' ');
    ends[i / 64] |= bits_of(BytesEqual(last, FS)) << (i % 64);
  }
  if (blanks != 0) return false;
  if (!e.ISTRAIL) ends[n / 64] |= std::uint64_t{1} << (n % 64);
  // Every flag is loaded as one word from within `loads`, the field itself
  // when it has eight bytes, else `tail` (the field zero-padded to sixteen
  // bytes): from its place when eight bytes follow it there, else from the
  // last eight (at `last`) and shifted down, the place picked without a
  // branch (which way it goes varies from flag to flag).
  char tail[16];
  if (n < 8) {
    StoreWord(tail, ShortWord(p, n));
    StoreWord(tail + 8, 0);
  }
  const char* const loads = n >= 8 ? p : tail;
  const std::size_t last = n >= 8 ? n - 8 : 8;
  // The elements one by one: `end` the end of the next, false past the last.
  std::size_t chunk = 0, base = 0, end = 0;
  std::uint64_t rest = ends[0];
  const auto next = [&] {
    while (rest == 0) {
      if (chunk == n / 64) return false;
      rest = ends[++chunk];
      base += 64;
    }
    end = base + static_cast<std::size_t>(__builtin_ctzll(rest));
    rest &= rest - 1;
    return true;
  };

  // The regular flags: each one's first word and length (for duplicates
  // and exclusive pairs), and for those that are no time flags what they
  // match, taken at once: the VALID entries they count, the unknown ones as
  // outcome words (see FlagWord), the exclusive pairs they open. What each
  // flag adds is merged in without a branch where it can be.
  const bool fts = c.options.FTS;
  const bool keep_count = c.options.KEEPCOUNT;
  struct Regular {
    std::uint64_t word;
    std::uint32_t len, at;
  };
  // (Room for every element the field may have, 256 for 255 bytes: their
  // number is looked at behind the loops.)
  constexpr std::size_t kMost = LineReader::kMaxLine + 1;
  Regular reg[kMost];
  // (Each flag adds one count or more; more than one only while they fit.)
  std::uint32_t counted[kMaxRememberedCounts + kMost];
  std::uint32_t unknown_words[kMost];
  std::size_t regs = 0, times = 0, x_flags = 0, counts = 0, unknown = 0;
  std::uint64_t seen = 0;
  std::uint64_t again = 0;  // not 0: two flags share a bit of `seen`
  std::uint64_t seconds = 0;  // the bits of the second flags of the pairs opened
  bool isdn = false, many_pairs = false;
  std::size_t start = 0;
  bool user = false;
  while (next()) {
    const std::size_t at = start, len = end - start;
    if (len - 1 >= 8) return false;  // empty, or longer than a word
    const std::size_t from = std::min(at, last);
    const std::uint64_t word = (LoadWord(loads + from) >> (8 * (at - from))) & (~std::uint64_t{0} >> (64 - 8 * len));
    const char first = static_cast<char>(word & 0xFF);
    if (first == 'U') {
      user = true;
      break;
    }
    start = end + 1;
    const std::uint64_t bit = FlagMemory::FlagBit(word, len);
    again |= seen & bit;
    seen |= bit;
    reg[regs++] = Regular{word, static_cast<std::uint32_t>(len), static_cast<std::uint32_t>(at)};
    if (first == '#' || first == '!') {
      ++times;
      continue;
    }
    const std::string_view f(p + at, len);
    // (With --fts only some of them count: see behind the loop.)
    x_flags += first == 'X' ? 1 : 0;
    const FlagMemory::FlagInfo& found = m.FindShort(f, word);
    isdn |= found.isdn;
    if (found.valid_len == 0) {
      unknown_words[unknown++] = static_cast<std::uint32_t>(at + 1) << 16 | static_cast<std::uint32_t>(len);
    } else if (keep_count) {
      if (found.valid_len == 1) {
        counted[counts++] = found.first_valid;
      } else {
        if (counts + found.valid_len > kMaxRememberedCounts) return false;
        std::memcpy(counted + counts, m.ValidOf(found).data(), found.valid_len * sizeof(std::uint32_t));
        counts += found.valid_len;
      }
    }
    // (Without a branch: many flags open pairs, in no order. Which ones is
    // looked at again behind the loop, when a pair may be broken.)
    many_pairs |= found.excl_pairs > FlagMemory::kFewPairs;
    seconds |= found.second_bits;
  }
  if (fts && x_flags > 1) {
    // With --fts only the file-request flags among those beginning with 'X'.
    x_flags = 0;
    for (std::size_t a = 0; a < regs; ++a) {
      const char lead = static_cast<char>(reg[a].word & 0xFF);
      if (lead == 'X' && IsXFlag(true, std::string_view(p + reg[a].at, reg[a].len))) ++x_flags;
    }
  }
  if (x_flags > 1 || many_pairs) return false;
  const std::size_t flags = regs - times;  // the regular flags that are no time flags
  if (again != 0) {
    for (std::size_t a = 0; a < regs; ++a) {
      for (std::size_t b = a + 1; b < regs; ++b) {
        if (reg[a].word == reg[b].word && reg[a].len == reg[b].len) return false;
      }
    }
  }
  if (flags > 1 && (seconds & seen) != 0) {
    // A pair whose second flag's bit is not among those of the flags (see
    // `seen`) is not broken: most fields have none of them. The flags that
    // open pairs are found again.
    for (std::size_t a = 0; a < regs; ++a) {
      const char opener = static_cast<char>(reg[a].word & 0xFF);
      if (opener == '#' || opener == '!') continue;
      const FlagMemory::FlagInfo& pairs = m.Find(std::string_view(p + reg[a].at, reg[a].len), reg[a].word);
      for (const std::uint32_t j : m.ExclusiveOf(pairs)) {
        const std::string_view second = c.config().EXCL[j].second;
        if (second.size() > 8) continue;
        const std::uint64_t key = ShortWord(second.data(), second.size());
        if ((seen & FlagMemory::FlagBit(key, second.size())) == 0) continue;
        for (std::size_t b = 0; b < regs; ++b) {
          const char lead = static_cast<char>(reg[b].word & 0xFF);
          if (reg[b].word == key && reg[b].len == second.size() && lead != '#' && lead != '!') return false;
        }
      }
    }
  }

  // The user flags, from the first element beginning with 'U' on.
  Element user_elements[kMost];
  std::size_t users = 0, user_length = 0;
  // (The first of them is the element the regular flags ended on.)
  for (bool more = user; more; more = next()) {
    const std::size_t at = start, len = end - start;
    start = end + 1;
    if (len == 0 || len > FWID) return false;
    user_elements[users++] = Element{p + at, static_cast<std::uint32_t>(len)};
    user_length += len;
  }
  if (regs + users > MAXFLAGS) return false;  // its elements
  std::uint32_t bits = flags != 0 ? std::uint32_t{kIsFlag} : 0;
  if (users != 0) {
    bits |= kU;
    if (user_length + users - 1 > MAXULENGTH && !fts) bits |= kLongU;
    Element* u = user_elements;
    if (u[0].len == 1) {
      ++u;
      --users;
      if (users == 0) bits = (bits & ~kU) | kNakedU;
    } else {
      ++u[0].at;
      --u[0].len;
    }
    if (users > 1) {
      for (std::size_t a = 0; a < users; ++a) {
        if (u[a].at[0] == 'U' || u[a].at[0] == 'u') bits |= kMultU;
      }
    }
    char upper_bytes[FWID];
    for (std::size_t a = 0; a < users; ++a) {
      Element f = u[a];
      if (f.at[0] == 'U') {
        ++f.at;
        --f.len;
      }
      isdn = isdn || HoldsIsdn(f.text());
      if (f.len <= 8) {
        // Short ones are remembered with their VALID entries.
        const std::uint64_t word = UpcaseWord(ShortWord(f.at, f.len));
        std::memcpy(upper_bytes, &word, 8);
        for (const std::uint32_t v : m.ValidUpper(std::string_view(upper_bytes, f.len), word)) {
          e.FALSEUFLAGS.emplace_back(f.text(), v);
        }
        continue;
      }
      for (std::size_t b = 0; b < f.len; ++b) upper_bytes[b] = UpcaseByte(f.at[b]);
      c.index.ForEachValidUpper(std::string_view(upper_bytes, f.len), [&](std::size_t v) {
        e.FALSEUFLAGS.emplace_back(f.text(), v);
      });
    }
    if (!e.FALSEUFLAGS.empty()) bits |= kFalseU;
  }

  // The outcome.
  const std::size_t false_u = e.FALSEUFLAGS.size();
  if (false_u + counts > kMaxRememberedCounts) {
    e.FALSEUFLAGS.clear();
    return false;
  }
  if (isdn) bits |= kIsdn;
  const bool more = (bits & ~(kIsFlag | kIsdn)) != 0 || unknown != 0;
  if (more) bits |= kMore;
  std::uint32_t* w = m.OutcomeRoom(e.FLAGFIELD, 1 + false_u + counts + (more ? 2 + unknown + false_u : 0));
  *w++ = bits | static_cast<std::uint32_t>(false_u + counts) << 16;
  for (const auto& [f, v] : e.FALSEUFLAGS) {
    *w++ = static_cast<std::uint32_t>(v);
    ++t.VALIDCOUNT[v];
  }
  for (std::size_t a = 0; a < counts; ++a) {
    *w++ = counted[a];
    ++t.VALIDCOUNT[counted[a]];
  }
  if (more) {
    *w++ = static_cast<std::uint32_t>(unknown) << 16;  // and no findings
    *w++ = static_cast<std::uint32_t>(false_u);         // and no broken pairs
    for (std::size_t a = 0; a < unknown; ++a) {
      *w++ = unknown_words[a];
      e.BADFLAGS.push_back(FlagOf(unknown_words[a], checked));
    }
    for (const auto& [f, v] : e.FALSEUFLAGS) *w++ = FlagWord(f, checked);
  }
  e.ISFLAG = flags != 0;
  e.FIELDISDN = isdn;
  e.COUNTED = true;
  e.ISBAD = unknown != 0;
  e.ISU = (bits & kU) != 0;
  e.ISMULTU = (bits & kMultU) != 0;
  e.NAKEDU = (bits & kNakedU) != 0;
  e.LONGU = (bits & kLongU) != 0;
  e.ISFALSEU = false_u != 0;
  m.KeepOutcome(e.FLAGFIELD);
  return true;
}

}  // namespace

void AnalyseFlags(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t, const Hierarchy& h) {
  e.ISFLAG = true;
  if (const std::span<const std::uint32_t> known = m.FindField(e.FLAGFIELD); !known.empty()) {
    Replay(c, e, t, h, known, m.found_head());
    return;
  }
  m.BeginEntry();
  const std::size_t first_finding = e.findings.size();
  TakeCheckedField(c, e);
  if (m.Remembers() && AnalyseQuick(c, e, m, t)) return;
  const std::size_t elements = AnalyseFresh(c, e, m, t, h);
  if (m.Remembers() && Remember(c, e, m, t, first_finding, elements)) {
    m.KeepField(e.FLAGFIELD);
    if (e.ISFLAG) TakeKnown(c, e, m.FieldScratch());
  }
}

}  // namespace nvet
