// The flag field of an entry: splitting, faulty flags, user flags, duplicates,
// time flags, multiple 'X' and exclusive pairs.
#include <algorithm>
#include <cstdint>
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

// Eight bytes at a time: upper-cases a to z (unless the run is
// case-sensitive), finds the commas and notes whether any blank is there.
bool SplitFlagField(Entry& e, bool case_sensitive, bool whole) {
  using namespace pcstring;
  char* p = e.FLAGSTR.data();
  const std::size_t n = e.FLAGSTR.size();
  const bool upcase = !case_sensitive;
  // A flag holds 32 characters; with --fts all of it (the standards removed
  // the limit).
  const std::size_t width = whole ? std::string_view::npos : FWID;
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
      e.FLAGS.push_back(Cut(std::string_view(p + start, c - start), width));
      start = c + 1;
    }
  }
  for (; i < n; ++i) {
    const char c = p[i];
    if (c == FS) {
      e.FLAGS.push_back(Cut(std::string_view(p + start, i - start), width));
      start = i + 1;
    } else {
      blank |= c == ' ';
      if (upcase) p[i] = UpcaseByte(c);
    }
  }
  e.FLAGS.push_back(Cut(std::string_view(p + start, n - start), width));
  return blank;
}

bool SameFlag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || a[0] == b[0]) && pcstring::SameBytes(a.data(), b.data(), a.size());
}

Finding& AddFinding(Entry& e, const Hierarchy& h, Kind kind) {
  return e.findings.Add(kind, e.LINE, Address(e, h), h.SYSOP);
}

void RemoveEmbedded(Entry& e, const Hierarchy& h) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < e.FLAGS.size(); ++i) {
    const std::string_view f = e.FLAGS[i];
    if (f.find(' ') == std::string_view::npos) {
      e.FLAGS[kept++] = f;
      continue;
    }
    e.ISEMBEDDED = true;
    e.ISBAD = true;
    Finding& found = AddFinding(e, h, Kind::kEmbeddedSpace);
    found.flag = e.Written(f);
    found.flag_checked = f;
  }
  e.FLAGS.resize(kept);
}

void SeparateUserFlags(const CheckContext& c, Entry& e, Totals& t) {
  const auto u = std::find_if(e.FLAGS.begin(), e.FLAGS.end(),
                              [](std::string_view f) { return BeginsWith(f, 'U'); });
  if (u == e.FLAGS.end()) return;
  e.ISU = true;
  e.UFLAGS.assign(u, e.FLAGS.end());
  e.FLAGS.erase(u, e.FLAGS.end());
  if (e.FLAGS.empty()) e.ISFLAG = false;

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

void ListDuplicates(Entry& e, const Hierarchy& h) {
  const auto& flags = e.FLAGS;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    for (std::size_t j = i + 1; j < flags.size(); ++j) {
      if (!SameFlag(flags[i], flags[j])) continue;
      e.ISDUPE = true;
      Finding& found = AddFinding(e, h, Kind::kDuplicateFlag);
      found.flag = e.Written(flags[j]);  // the second copy
      found.flag_checked = flags[i];
    }
  }
}

// Answers how many it removed.
std::size_t STRIPTIMEFLAGS(Entry& e) {
  const std::size_t removed =
      std::erase_if(e.FLAGS, [](std::string_view f) { return BeginsWith(f, '#') || BeginsWith(f, '!'); });
  if (e.FLAGS.empty()) e.ISFLAG = false;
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
bool TakePlainField(const CheckContext& c, Entry& e, FlagMemory& m) {
  const FlagMemory::PlainField* field = m.FindPlainField(e.FLAGFIELD);
  if (field == nullptr) return false;
  // Its unknown flags are listed as views of the field, upper-cased.
  if (field->unknown > 0) {
    e.FLAGSTR.assign(e.FLAGFIELD);
    if (!c.options.CASESENSITIVE) UpcaseField(e.FLAGSTR);
  }
  e.PLAINFIELD = field;
  return true;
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

void ListMultipleX(Entry& e, const Hierarchy& h, bool fts) {
  const auto& flags = e.FLAGS;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!IsXFlag(fts, flags[i])) continue;
    for (std::size_t j = i + 1; j < flags.size(); ++j) {
      if (!IsXFlag(fts, flags[j])) continue;
      e.DOUBLEX = true;
      Finding& found = AddFinding(e, h, Kind::kMultipleX);
      found.flag = e.Written(flags[i]);
      found.flag_checked = flags[i];
      found.second = e.Written(flags[j]);
      found.second_checked = flags[j];
    }
  }
}

// Each flag that is the first of EXCL pairs: every pair whose second flag
// stands in the entry counts once per copy of that flag, the pairs in table
// order. A flag that opens a few pairs has them compared with the entry's
// flags; one that opens more finds them by their two flags, so very many
// pairs cost no more than the entry's flags.
void CHECKEXCLUSIVE(const CheckContext& c, Entry& e, Totals& t) {
  constexpr std::uint32_t kFewPairs = 8;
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
    e.FEXCL.push_back(Entry::Broken{i, m, j});
    if (c.options.KEEPCOUNT) ++t.EXCLCOUNT[j];
  };
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::uint32_t opened = e.FLAGINFO[i].excl_pairs;
    if (opened == 0) continue;
    if (opened <= kFewPairs) {
      // A few pairs: each compared with the entry's flags.
      pairs.clear();
      c.index.AppendExclusivePairs(flags[i], pairs);
      for (const std::uint32_t j : pairs) {
        for (std::size_t m = 0; m < flags.size(); ++m) {
          if (SameFlag(flags[m], c.config().EXCL[j].second)) broken(i, m, j);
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

}  // namespace

void AnalyseFlags(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t, const Hierarchy& h) {
  e.ISFLAG = true;
  m.BeginEntry();
  if (TakePlainField(c, e, m)) return;
  e.FLAGSTR.assign(e.FLAGFIELD);
  const bool blank = SplitFlagField(e, c.options.CASESENSITIVE, c.options.FTS);
  if (e.ISTRAIL) e.FLAGS.pop_back();  // the empty one behind the final comma
  if (e.FLAGS.size() > MAXFLAGS) {
    // The entry's first line says so; the field is taken as if it ended
    // behind its first MAXFLAGS elements.
    e.TOOMANY = true;
    e.ELEMENTS = std::to_string(e.FLAGS.size());
    AddFinding(e, h, Kind::kTooManyFlags).number = e.ELEMENTS;
    e.FLAGS.resize(MAXFLAGS);
  }

  const std::size_t before = e.FLAGS.size();
  std::erase_if(e.FLAGS, [](std::string_view f) { return f.empty(); });
  if (e.FLAGS.size() != before) e.ISEMPTY = true;

  if (blank) RemoveEmbedded(e, h);
  if (e.FLAGS.empty()) e.ISFLAG = false;
  if (e.ISFLAG) SeparateUserFlags(c, e, t);
  if (e.ISFLAG && e.FLAGS.size() > 1) ListDuplicates(e, h);
  const std::size_t time_flags = e.ISFLAG ? STRIPTIMEFLAGS(e) : 0;
  if (e.ISFLAG) {
    for (const std::string_view f : e.FLAGS) e.FLAGINFO.push_back(m.LookUp(f));
  }
  if (e.ISFLAG && e.FLAGS.size() > 1) ListMultipleX(e, h, c.options.FTS);
  if (!c.config().EXCL.empty() && e.ISFLAG && e.FLAGS.size() > 1) CHECKEXCLUSIVE(c, e, t);
  const bool plain = e.ISFLAG && !e.TOOMANY && !e.ISTRAIL && !e.ISEMPTY && !e.ISEMBEDDED && !e.ISU && !e.NAKEDU &&
                     !e.ISDUPE && !e.DOUBLEX && !e.ISEXCL && time_flags == 0;
  if (plain) m.KeepPlainField(e.FLAGFIELD, e.FLAGSTR, e.FLAGS, e.FLAGINFO);
}

}  // namespace nvet
