#include "nvet/report/text_report.h"

#include <charconv>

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

void TextReport::Line(const Finding& f, std::string_view bad, std::string_view suggest) {
  if (!header_written_) WriteFlagReportHeader();
  const bool spaced = SysopFormOf(f.kind) == SysopForm::kSpaced;
  if (line_numbers_) {
    char number[24];
    const auto r = std::to_chars(number, number + sizeof number, f.line);
    const std::string_view n(number, static_cast<std::size_t>(r.ptr - number));
    out_.Row({{n, 7}, {" ", 0}, {f.address, ADRWID}, {bad, ERRWID}, {suggest, ERRWID}, {" ", 0}}, f.sysop, spaced);
  } else {
    out_.Row({{f.address, ADRWID}, {bad, ERRWID}, {suggest, ERRWID}, {" ", 0}}, f.sysop, spaced);
  }
}

void TextReport::Literal(const Finding& f, std::string_view literal) {
  if (!header_written_) WriteFlagReportHeader();
  const bool spaced = SysopFormOf(f.kind) == SysopForm::kSpaced;
  if (line_numbers_) {
    char number[24];
    const auto r = std::to_chars(number, number + sizeof number, f.line);
    const std::string_view n(number, static_cast<std::size_t>(r.ptr - number));
    out_.Row({{n, 7}, {" ", 0}, {f.address, ADRWID}, {literal, 0}}, f.sysop, spaced);
  } else {
    out_.Row({{f.address, ADRWID}, {literal, 0}}, f.sysop, spaced);
  }
}

void TextReport::Listing(const Finding& f) {
  switch (f.kind) {
    case Kind::kEmbeddedSpace:
      return Line(f, "  embedded space", Cut(f.flag_checked, MSGWID));
    case Kind::kDuplicateFlag:
      return Line(f, "  duplicate flag", f.flag_checked);
    case Kind::kMultipleX:
      shown_.assign(f.flag_checked);
      shown_.push_back(' ');
      shown_.append(f.second_checked);
      return Line(f, "    multiple 'X'", shown_);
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
      shown_.assign(1, 'U');
      // The row holds 32 characters, its "U" included; with --fts the whole flag.
      shown_.append(fts_ ? f.flag_checked : Cut(f.flag_checked, FWID - 1));
      return Line(f, shown_, f.valid);
    case Kind::kExclusive:
      shown_.assign("excl. ");
      shown_.append(f.flag_checked);
      shown_.push_back(' ');
      shown_.append(f.second_checked);
      return Line(f, shown_, f.flag_checked);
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
