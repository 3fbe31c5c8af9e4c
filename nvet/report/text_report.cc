#include "nvet/report/text_report.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nvet/core/fts_list.h"
#include "nvet/report/closing.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

SysopForm SysopFormOf(Kind kind) {
  return kind == Kind::kEmbeddedSpace || kind == Kind::kDuplicateFlag || kind == Kind::kTooManyFlags
             ? SysopForm::kAsRead
             : SysopForm::kSpaced;
}

void TextReport::Begin(const RunHeader& header) {
  const timer::ClockReading& d = header.date;
  const int month = d.month >= 1 && d.month <= 12 ? d.month : 1;
  TextOut& o = out_;
  o.EndLine();
  o.Put(" nvet v");
  o.Put(VERSION);
  o.Put(' ');
  o.Put(kMonths[month - 1]);
  o.Put(' ');
  o.Put(std::to_string(d.day));
  o.Put(", ");
  o.Put(std::to_string(d.year));
  o.Put(' ');
  o.Put(std::to_string(d.hour));
  o.Put(':');
  o.Put(pcstring::LEFTPADCH(std::to_string(d.minute), '0', 2));
  o.Put('.');
  o.Put(pcstring::LEFTPADCH(std::to_string(d.second), '0', 2));
  o.Line(CREDIT);
  o.EndLine();
  o.Put(" using nodelist   : ");
  o.Line(header.options.ShownName());
  o.Put(" using config     : ");
  o.Line(header.options.CFGNAME);
  fts_ = header.options.FTS;
}

void TextReport::Setting(std::string_view label, bool on) {
  out_.Put(label);
  out_.Line(on ? "on" : "off");
}

void TextReport::WriteFlagReportHeader() {
  out_.EndLine();
  out_.Line(" === Flag Report --------------------------------------------------------------");
  out_.EndLine();
  if (line_numbers_) out_.Put("        ");
  out_.Line("           address           'bad'         suggest     sysop");
  out_.EndLine();
  header_written_ = true;
}

namespace {

constexpr std::uint64_t kBlankWord = 0x2020202020202020u;
// Every row is given this much room beyond its length, for the word-wide
// stores below.
constexpr std::size_t kSlack = 32;

std::uint64_t LoadWord(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
void StoreWord(char* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

#define NVET_INLINE [[gnu::always_inline]] inline

// Copies `n` bytes to `o`; short texts (most cells) without a library call.
NVET_INLINE char* Copy(char* o, const char* s, std::size_t n) {
  if (n > 32) {
    std::memcpy(o, s, n);
  } else if (n >= 16) {
    const std::uint64_t a = LoadWord(s), b = LoadWord(s + 8);
    const std::uint64_t c = LoadWord(s + n - 16), d = LoadWord(s + n - 8);
    StoreWord(o, a);
    StoreWord(o + 8, b);
    StoreWord(o + n - 16, c);
    StoreWord(o + n - 8, d);
  } else if (n >= 8) {
    const std::uint64_t a = LoadWord(s), b = LoadWord(s + n - 8);
    StoreWord(o, a);
    StoreWord(o + n - 8, b);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(o, &a, 4);
    std::memcpy(o + n - 4, &b, 4);
  } else if (n > 0) {
    o[0] = s[0];
    o[n / 2] = s[n / 2];
    o[n - 1] = s[n - 1];
  }
  return o + n;
}

// `s` right-aligned in `width` with leading blanks, never cut. Writes blanks
// up to `width` rounded up to eight.
template <std::size_t width>
NVET_INLINE char* Right(char* o, std::string_view s) {
  if (s.size() < width) {
    for (std::size_t i = 0; i < width; i += 8) StoreWord(o + i, kBlankWord);
    o += width - s.size();
  }
  return Copy(o, s.data(), s.size());
}

// The same for `head` followed by `s`.
template <std::size_t width>
NVET_INLINE char* Right(char* o, char head, std::string_view s) {
  if (s.size() + 1 < width) {
    for (std::size_t i = 0; i < width; i += 8) StoreWord(o + i, kBlankWord);
    o += width - s.size() - 1;
  }
  *o++ = head;
  return Copy(o, s.data(), s.size());
}

// The `n` bytes at `o` with every '_' turned into a blank, a word at a time
// (the bytes up to `n` rounded up to sixteen are rewritten, blanks for '_').
NVET_INLINE void UnderscoresAsBlanks(char* o, std::size_t n) {
#if defined(__SSE2__)
  const __m128i underscore = _mm_set1_epi8('_'), flip = _mm_set1_epi8('_' ^ ' ');
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + i));
    const __m128i hit = _mm_cmpeq_epi8(w, underscore);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_xor_si128(w, _mm_and_si128(hit, flip)));
  }
#else
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu, kHigh = 0x8080808080808080u;
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t w = LoadWord(o + i);
    const std::uint64_t x = w ^ 0x5F5F5F5F5F5F5F5Fu;  // zero bytes where '_'
    const std::uint64_t nonzero = ((x & kLow7) + kLow7) | x;
    const std::uint64_t zero = ~nonzero & kHigh;
    StoreWord(o + i, w ^ ((zero >> 7) * ('_' ^ ' ')));
  }
#endif
}

std::size_t AtLeast(std::size_t n, std::size_t width) { return n < width ? width : n; }

// The texts of a listing line's 'bad' or 'suggest' column made of several
// parts; on the stack while they fit.
class Joined {
 public:
  Joined(std::initializer_list<std::string_view> parts, std::string& spill) {
    std::size_t n = 0;
    for (const std::string_view p : parts) n += p.size();
    char* o = n + kSlack <= sizeof local_ ? local_ : (spill.resize(n + kSlack), spill.data());
    text_ = std::string_view(o, n);
    for (const std::string_view p : parts) o = Copy(o, p.data(), p.size());
  }
  std::string_view text() const { return text_; }

 private:
  char local_[160];
  std::string_view text_;
};

}  // namespace

void TextReport::Row(const Finding& f, std::string_view bad, std::string_view suggest, RowForm form) {
  const bool literal = form == RowForm::kLiteral;
  if (!header_written_) WriteFlagReportHeader();
  char number[40];  // room for Copy's word-wide loads
  std::size_t number_size = 0;
  if (line_numbers_) {
    const auto r = std::to_chars(number, number + sizeof number, f.line);
    number_size = static_cast<std::size_t>(r.ptr - number);
  }
  const std::size_t n = (line_numbers_ ? AtLeast(number_size, 7) + 1 : 0) + AtLeast(f.address.size(), ADRWID) +
                        (literal ? bad.size()
                                 : AtLeast(bad.size() + (form == RowForm::kFalseU), ERRWID) +
                                       AtLeast(suggest.size(), ERRWID) + 1) +
                        f.sysop.size() + 2;
  char* o = out_.Room(n + kSlack);
  if (line_numbers_) {
    o = Right<7>(o, std::string_view(number, number_size));
    *o++ = ' ';
  }
  o = Right<ADRWID>(o, f.address);
  if (literal) {
    o = Copy(o, bad.data(), bad.size());
  } else {
    o = form == RowForm::kFalseU ? Right<ERRWID>(o, 'U', bad) : Right<ERRWID>(o, bad);
    o = Right<ERRWID>(o, suggest);
    *o++ = ' ';
  }
  Copy(o, f.sysop.data(), f.sysop.size());
  if (SysopFormOf(f.kind) == SysopForm::kSpaced) UnderscoresAsBlanks(o, f.sysop.size());
  o += f.sysop.size();
  o[0] = '\r';
  o[1] = '\n';
  out_.Commit(o + 2);
}

void TextReport::Line(const Finding& f, std::string_view bad, std::string_view suggest) {
  Row(f, bad, suggest, RowForm::kColumns);
}

void TextReport::Literal(const Finding& f, std::string_view literal) { Row(f, literal, {}, RowForm::kLiteral); }

void TextReport::Listing(const Finding& f) {
  switch (f.kind) {
    case Kind::kEmbeddedSpace:
      return Line(f, "  embedded space", Cut(f.flag_checked, MSGWID));
    case Kind::kDuplicateFlag:
      return Line(f, "  duplicate flag", f.flag_checked);
    case Kind::kMultipleX:
      return Line(f, "    multiple 'X'", Joined({f.flag_checked, " ", f.second_checked}, shown_).text());
    case Kind::kEmptyFlag:
      return Literal(f, "      empty flag                 ");
    case Kind::kTrailingComma:
      return Literal(f, "  trailing comma                 ");
    case Kind::kNakedU:
      return Literal(f, "       naked 'U'                 ");
    case Kind::kLongU:
      return Literal(f, "       long  'U'                 ");
    case Kind::kMultipleU:
      return Literal(f, "    multiple 'U'                 ");
    case Kind::kNodeZero:
      return Literal(f, "       node zero                   ");
    case Kind::kIsolatedHub:
      return Literal(f, "    isolated hub                 ");
    case Kind::kOutOfRange:
      return Line(f, "    out of range", f.character);
    case Kind::kPhoneError:
      return Literal(f, "     phone error                   ");
    case Kind::kBadSpeed:
      return Line(f, "       bad speed", f.speed);
    case Kind::kSuggest:
      return Line(f, Cut(f.flag_checked, MSGWID), f.suggest);
    case Kind::kUnknownFlag:
      return Line(f, Cut(f.flag_checked, MSGWID), "            ????");
    case Kind::kFalseU:
      // The row holds 32 characters, its "U" included; with --fts the whole flag.
      return Row(f, fts_ ? f.flag_checked : Cut(f.flag_checked, FWID - 1), f.valid, RowForm::kFalseU);
    case Kind::kExclusive:
      return Line(f, Joined({"excl. ", f.flag_checked, " ", f.second_checked}, shown_).text(), f.flag_checked);
    case Kind::kDupeZone:
      return Literal(f, "       dupe zone                 ");
    case Kind::kDupeRegion:
      return Literal(f, "     dupe region                 ");
    case Kind::kDupeHost:
      return Literal(f, "       dupe host                 ");
    case Kind::kDupeHub:
      return Literal(f, "        dupe hub                 ");
    case Kind::kDupeNode:
      return Literal(f, "       dupe node                 ");
    case Kind::kTooManyFlags:
      return Line(f, "  too many flags", f.number);
    case Kind::kNonDupeHost:
      return;  // in the non-dupe host report
    default:
      // The standards' rules: the kind's wording and the detail as written.
      if (IsFtsKind(f.kind)) return Line(f, FtsMessage(f.kind), f.detail);
      return;  // kinds the Flag Report has no line for
  }
}

void TextReport::EntryFindings(std::span<const Finding> findings) {
  for (const Finding& f : findings) Listing(f);
}

void TextReport::FileFindings(std::span<const Finding> findings) { WRITEFTSFILEREPORT(out_, findings); }

void TextReport::End(const Summary& s) {
  WRITELENGTHREPORT(out_, s.totals);
  WRITENONDUPEREPORT(out_, s.non_dupe_hosts, s.totals);
  WRITECOUNTREPORTS(out_, s);
  WRITEERRORREPORT(out_, s.totals);
  if (s.options.FTS) WRITEFTSCOUNTS(out_, s.totals);
  out_.EndLine();
}

void TextReport::Elapsed(std::string_view text) { WRITEELAPSED(out_, text); }

}  // namespace nvet
