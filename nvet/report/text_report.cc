#include "nvet/report/text_report.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "nvet/core/fts_list.h"
#include "nvet/report/closing.h"
#include "nvet/report/in_place.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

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

using in_place::Copy;
using in_place::kSlack;
using in_place::Right;
using in_place::UnderscoresAsBlanks;

std::size_t AtLeast(std::size_t n, std::size_t width) { return n < width ? width : n; }

// A row's last cell, the sysop (blanks for underscores where its kind shows
// it so), and the line end at `o`; answers the end of the row.
NVET_INLINE char* SysopAndLineEnd(char* o, const Finding& f) {
  Copy(o, f.sysop.data(), f.sysop.size());
  if (SysopFormOf(f.kind) == SysopForm::kSpaced) UnderscoresAsBlanks(o, f.sysop.size());
  o += f.sysop.size();
  o[0] = '\r';
  o[1] = '\n';
  return o + 2;
}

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
  char number[72];  // room for Copy's word-wide loads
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
  out_.Commit(SysopAndLineEnd(o, f));
}

void TextReport::Line(const Finding& f, std::string_view bad, std::string_view suggest) {
  Row(f, bad, suggest, RowForm::kColumns);
}

void TextReport::Literal(const Finding& f, std::string_view literal) { Row(f, literal, {}, RowForm::kLiteral); }

void TextReport::FalseURow(const Finding& f, std::string_view flag) {
  if (line_numbers_ || !header_written_) return Row(f, flag, f.valid, RowForm::kFalseU);
  const std::size_t n = AtLeast(f.address.size(), ADRWID) + AtLeast(flag.size() + 1, ERRWID) +
                        AtLeast(f.valid.size(), ERRWID) + 1 + f.sysop.size() + 2;
  char* o = out_.Room(n + kSlack);
  o = Right<ADRWID>(o, f.address);
  o = Right<ERRWID>(o, 'U', flag);
  o = Right<ERRWID>(o, f.valid);
  *o++ = ' ';
  out_.Commit(SysopAndLineEnd(o, f));
}

namespace {

// The 'bad' cell of each kind of the standards' rules: its wording
// right-aligned in the column, ready to be copied whole.
struct FtsCells {
  char cell[kKindCount][ERRWID];
};
constexpr FtsCells MakeFtsCells() {
  FtsCells c{};
  for (std::size_t k = 0; k < kKindCount; ++k) {
    const std::string_view m = FtsMessage(static_cast<Kind>(k));
    for (std::size_t i = 0; i < ERRWID; ++i) c.cell[k][i] = ' ';
    for (std::size_t i = 0; i < m.size(); ++i) c.cell[k][ERRWID - m.size() + i] = m[i];
  }
  return c;
}
constexpr FtsCells kFtsCells = MakeFtsCells();
static_assert([] {
  for (std::size_t k = 0; k < kKindCount; ++k) {
    if (FtsMessage(static_cast<Kind>(k)).size() >= ERRWID) return false;
  }
  return true;
}(), "a wording fills its cell with a blank in front");

}  // namespace

namespace {

// The kinds of the standards' rules show the sysop with blanks for its
// underscores.
constexpr bool FtsSysopsSpaced() {
  for (std::size_t k = static_cast<std::size_t>(kFirstFtsKind); k < kKindCount; ++k) {
    if (SysopFormOf(static_cast<Kind>(k)) != SysopForm::kSpaced) return false;
  }
  return true;
}
static_assert(FtsSysopsSpaced(), "FtsRow writes every sysop spaced");

// Writes the row of a standards' finding `f` in room taken from `out`
// (address, the kind's cell, the detail, the spaced sysop and the line end,
// as SysopAndLineEnd writes the last two) and answers its end, not yet
// committed.
// The room a row of FtsRowAt takes, its slack included.
[[gnu::always_inline]] inline std::size_t FtsRowRoom(std::string_view address, std::string_view detail,
                                                     std::string_view sysop) {
  return AtLeast(address.size(), ADRWID) + ERRWID + AtLeast(detail.size(), ERRWID) + 1 + sysop.size() + 2 + kSlack;
}
// The same at `o`, with FtsRowRoom bytes of room.
[[gnu::always_inline]] inline char* FtsRowAt(char* o, std::string_view address, Kind kind, std::string_view detail,
                                             std::string_view sysop) {
  o = Right<ADRWID>(o, address);
  std::memcpy(o, kFtsCells.cell[static_cast<std::size_t>(kind)], ERRWID);
  o = Right<ERRWID>(o + ERRWID, detail);
  *o++ = ' ';
  Copy(o, sysop.data(), sysop.size());
  UnderscoresAsBlanks(o, sysop.size());
  o += sysop.size();
  o[0] = '\r';
  o[1] = '\n';
  return o + 2;
}
[[gnu::always_inline]] inline char* PutFtsRow(TextOut& out, std::string_view address, Kind kind,
                                              std::string_view detail, std::string_view sysop) {
  return FtsRowAt(out.Room(FtsRowRoom(address, detail, sysop)), address, kind, detail, sysop);
}
[[gnu::always_inline]] inline char* PutFtsRow(TextOut& out, const Finding& f) {
  return PutFtsRow(out, f.address, f.kind, f.detail, f.sysop);
}

}  // namespace

void TextReport::FtsRow(const Finding& f) {
  if (line_numbers_ || !header_written_) return Line(f, FtsMessage(f.kind), f.detail);
  out_.Commit(PutFtsRow(out_, f));
}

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
      return FalseURow(f, fts_ ? f.flag_checked : Cut(f.flag_checked, FWID - 1));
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
      if (IsFtsKind(f.kind)) return FtsRow(f);
      return;  // kinds the Flag Report has no line for
  }
}

void TextReport::FtsRows(const Finding* f, const Finding* end) {
  if (!header_written_) WriteFlagReportHeader();
  char* o = nullptr;
  for (; f != end && IsFtsKind(f->kind); ++f) {
    o = PutFtsRow(out_, *f);
    out_.Keep(o);
  }
  out_.Commit(o);
  for (; f != end; ++f) Listing(*f);  // classic findings after them (none are made)
}

void TextReport::EntryFindings(std::span<const Finding> findings) {
  const Finding* f = findings.data();
  const Finding* const end = f + findings.size();
  // The classic findings come first.
  for (; f != end && !IsFtsKind(f->kind); ++f) Listing(*f);
  if (f == end) return;
  if (line_numbers_) {
    for (; f != end; ++f) Listing(*f);
    return;
  }
  FtsRows(f, end);
}

namespace {

// The rows of `fts` (one at least) as FtsRowAt writes them, one after the
// other: the room they take (slack included), and the rows written at `o`
// with that much room, answering their end.
constexpr std::size_t kFront = 32, kBack = 64;
[[gnu::always_inline]] inline std::size_t FtsRowsRoom(const FtsEntryFindings& fts) {
  const FtsFinding* item = fts.items.data();
  const FtsFinding* const end = item + fts.items.size();
  if (end - item == 1) return FtsRowRoom(fts.address, item->text(), fts.sysop);
  std::size_t n = kSlack;
  const std::size_t shared = AtLeast(fts.address.size(), kFront) + ERRWID + AtLeast(fts.sysop.size() + 3, kBack);
  for (const FtsFinding* i = item; i != end; ++i) n += shared + AtLeast(i->text().size(), ERRWID);
  return n;
}
[[gnu::always_inline]] inline char* FtsRowsAt(char* const first, const FtsEntryFindings& fts) {
  const std::string_view address = fts.address, sysop = fts.sysop;
  const FtsFinding* item = fts.items.data();
  const FtsFinding* const end = item + fts.items.size();
  if (end - item == 1) return FtsRowAt(first, address, item->kind, item->text(), sysop);  // most entries
  // The rows after the first copy its address cell (in front) and its
  // spaced sysop and line end (behind), in fixed widths while they fit.
  const bool fixed = address.size() <= kFront && sysop.size() <= kBack - 3;
  char* o = Right<ADRWID>(first, address);
  const std::size_t front_size = static_cast<std::size_t>(o - first);
  std::memcpy(o, kFtsCells.cell[static_cast<std::size_t>(item->kind)], ERRWID);
  o = Right<ERRWID>(o + ERRWID, item->text());
  char* const back = o;
  *o++ = ' ';
  Copy(o, sysop.data(), sysop.size());
  UnderscoresAsBlanks(o, sysop.size());
  o += sysop.size();
  o[0] = '\r';
  o[1] = '\n';
  o += 2;
  const std::size_t back_size = static_cast<std::size_t>(o - back);
  // A row is at least 50 bytes longer than its back (and so 53 long): a
  // fixed copy of 32 bytes, or of 64 for a back longer than 32, never
  // overlaps what it copies.
  for (++item; item != end; ++item) {
    if (fixed) {
      std::memcpy(o, first, kFront);
    } else {
      Copy(o, first, front_size);
    }
    o += front_size;
    std::memcpy(o, kFtsCells.cell[static_cast<std::size_t>(item->kind)], ERRWID);
    char* const at = Right<ERRWID>(o + ERRWID, item->text());
    if (fixed && back_size <= kBack / 2) {
      std::memcpy(at, back, kBack / 2);
    } else if (fixed) {
      std::memcpy(at, back, kBack);
    } else {
      Copy(at, back, back_size);
    }
    o = at + back_size;
  }
  return o;
}

}  // namespace

[[gnu::always_inline]] inline void TextReport::FtsRows(const FtsEntryFindings& fts) {
  if (!header_written_) WriteFlagReportHeader();
  out_.Commit(FtsRowsAt(out_.Room(FtsRowsRoom(fts)), fts));
}

void TextReport::AppendFtsRows(OutBuffer& rows, const FtsEntryFindings& fts) {
  rows.SetEnd(FtsRowsAt(rows.Room(FtsRowsRoom(fts)), fts));
}

void TextReport::EntryRows(std::span<const Finding> findings, std::string_view fts_rows) {
  for (const Finding& f : findings) Listing(f);
  if (fts_rows.empty()) return;
  if (!header_written_) WriteFlagReportHeader();
  out_.Put(fts_rows);
}

void TextReport::EntryFindings(std::span<const Finding> findings, const FtsEntryFindings& fts) {
  for (const Finding& f : findings) Listing(f);
  if (fts.items.empty()) return;
  if (line_numbers_) {
    for (const FtsFinding& item : fts.items) Listing(fts.Whole(item));
    return;
  }
  FtsRows(fts);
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
