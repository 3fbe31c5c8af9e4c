/*
 * Writes the summary sections that close the text report, from counts and findings gathered
 * beforehand. The WRITE functions send their lines to the TextOut they are given, and several
 * return early when they have nothing to show. Section and Heading give the titles their common
 * form, and Share turns counts into percentages of fixed width so that the columns line up.
 * Elapsed time is handled in two steps: ElapsedText makes the text from a stopwatch, and
 * WRITEELAPSED puts it in its line.
 */
#include "nvet/report/closing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "nvet/core/fts_list.h"
#include "nvet/report/in_place.h"
#include "pcstring/formstr.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

constexpr std::size_t kHeadingWidth = 79;

// The first EndLine leaves a blank line above the heading when the previous line is already ended.
// The blank line below it is left to the callers.
void Section(TextOut& o, std::string_view title) {
  o.EndLine();
  o.Line(Heading(title));
}

// Every row takes its share of NODECOUNT, the Zones and Pvt rows included, so the percentages can
// be compared across the groups. The labels are padded to nine characters, which keeps the
// percentages in one column.
void CountLine(TextOut& o, const Totals& t, Count count, std::string_view label) {
  o.PutRight(count, 8);
  o.Put(label);
  o.Put(Share(count, t.NODECOUNT));
  o.Line("%");
}

void TotalsCountReport(TextOut& o, const Totals& t) {
  Section(o, "Totals Count Report");
  o.EndLine();
  const Count nodes = t.NodesTotal(), admin = t.ADMINCOUNT(), nodial = t.NODIALCOUNT(), lines = t.TOTALLINES();
  // The heading is already out at this point, so a run without lines shows the section with
  // nothing in it.
  if (lines <= 0) return;
  o.PutRight(lines, 8);
  o.Line(" Total Lines");
  o.EndLine();
  if (nodes > 0) CountLine(o, t, nodes, " Nodes   ");
  // A group appears only when its own total is above zero. Inside it the zero rows are dropped,
  // but the Total row is always written.
  if (admin > 0) {
    o.EndLine();
    o.Line("         Admin");
    if (t.ZONECOUNT > 0) CountLine(o, t, t.ZONECOUNT, " Zones   ");
    if (t.REGIONCOUNT > 0) CountLine(o, t, t.REGIONCOUNT, " Regions ");
    if (t.NETCOUNT > 0) CountLine(o, t, t.NETCOUNT, " Nets    ");
    if (t.HUBCOUNT > 0) CountLine(o, t, t.HUBCOUNT, " Hubs    ");
    CountLine(o, t, admin, " Total   ");
  }
  if (nodial > 0) {
    o.EndLine();
    o.Line("         No Dial");
    if (t.PVTCOUNT > 0) CountLine(o, t, t.PVTCOUNT, " Pvt     ");
    if (t.HOLDCOUNT > 0) CountLine(o, t, t.HOLDCOUNT, " Hold    ");
    if (t.DOWNCOUNT > 0) CountLine(o, t, t.DOWNCOUNT, " Down    ");
    CountLine(o, t, nodial, " Total   ");
  }
}

void ValidFlagCountReport(TextOut& o, std::span<const CountRow> rows) {
  Section(o, "Valid Flag Count Report");
  o.EndLine();
  o.Line("   Count - Flag");
  o.EndLine();
  Count total = 0;
  for (const CountRow& row : rows) {
    total += row.count;
    if (row.count == 0) continue;
    o.PutRight(row.count, 8);
    o.Put(" - ");
    o.Line(row.first);
  }
  o.EndLine();
  o.PutRight(total, 8);
  o.Line(" - Total");
}

void SpeedLine(TextOut& o, Count count, std::string_view speed, Count base) {
  o.PutRight(count, 8);
  o.Put(" - ");
  o.PutRight(speed, 7);
  o.Put(' ');
  o.Put(Share(count, base));
  o.Line("%");
}

void SpeedCountReport(TextOut& o, const Totals& t, std::span<const CountRow> rows) {
  Section(o, "Speed Count Report");
  o.EndLine();
  o.Line("   Count -   Speed");
  o.EndLine();
  // Speeds are measured against the lines left after the bad-speed count is taken off: with 1000
  // lines and 20 bad speeds the base is 980, and a speed counted 490 times shows as 50.00%.
  const Count base = t.TOTALLINES() - t.Of(Kind::kBadSpeed);
  // ISDN has no row in `rows`; its count starts the total here and its line is written after the
  // others.
  Count total = t.ISDNCOUNT;
  for (const CountRow& row : rows) {
    total += row.count;
    if (row.count != 0) SpeedLine(o, row.count, row.first, base);
  }
  if (t.ISDNCOUNT > 0) SpeedLine(o, t.ISDNCOUNT, "ISDN", base);
  o.EndLine();
  o.PutRight(total, 8);
  o.Line(" -   Total");
}

void ExclusiveCountReport(TextOut& o, std::span<const CountRow> rows) {
  Section(o, "Exclusive Flag Error Count Report");
  o.EndLine();
  o.Line("   Count - Flags");
  o.EndLine();
  // Rows with a zero count are measured too, so the second flag's column does not move with which
  // pairs happened to be found.
  std::size_t width = 0;
  for (const CountRow& row : rows) width = std::max(width, row.first.size());
  Count total = 0;
  for (const CountRow& row : rows) {
    total += row.count;
    if (row.count == 0) continue;
    o.PutRight(row.count, 8);
    o.Put(" - ");
    o.Put(pcstring::PAD(row.first, width));
    o.Put(' ');
    o.Line(row.second);
  }
  o.EndLine();
  o.PutRight(total, 8);
  o.Line(" - Total");
}

// The table sets the order of the Error SubTotals lines and also what the total error count adds
// up: a kind without a row here is in neither. The labels carry their own leading blank because
// the report puts none between count and label.
constexpr SubtotalRow kSubtotals[] = {
    {" Suggest", Kind::kSuggest},          {" False 'U'", Kind::kFalseU},
    {" Unknown", Kind::kUnknownFlag},      {" Exclusive", Kind::kExclusive},
    {" Trailing ','", Kind::kTrailingComma}, {" Duplicate", Kind::kDuplicateFlag},
    {" Isolated Hub", Kind::kIsolatedHub}, {" Non Dupe Host", Kind::kNonDupeHost},
    {" Multiple 'X'", Kind::kMultipleX},   {" Multiple 'U'", Kind::kMultipleU},
    {" Empty", Kind::kEmptyFlag},          {" Embedded Space", Kind::kEmbeddedSpace},
    {" Naked 'U'", Kind::kNakedU},         {" Long 'U'", Kind::kLongU},
    {" Out Of Range", Kind::kOutOfRange},  {" Phone error", Kind::kPhoneError},
    {" Node Zero", Kind::kNodeZero},       {" Zone Dupes", Kind::kDupeZone},
    {" Region Dupes", Kind::kDupeRegion},  {" Host Dupes", Kind::kDupeHost},
    {" Hub Dupes", Kind::kDupeHub},        {" Node Dupes", Kind::kDupeNode},
    {" Speed", Kind::kBadSpeed},
    {" Too Many Flags", Kind::kTooManyFlags},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const SubtotalRow> SubtotalRows() { return kSubtotals; }

std::string Heading(std::string_view title) {
  std::string h(" === ");
  h.append(title);
  h.push_back(' ');
  // The test also keeps the unsigned subtraction from wrapping. "Error Totals" makes 5 + 12 + 1 =
  // 18 characters and gets 61 dashes; a title of 73 characters fills the line exactly, and a
  // longer one is kept whole and runs past column 79.
  if (h.size() < kHeadingWidth) h.append(kHeadingWidth - h.size(), '-');
  return h;
}

std::string Share(Count count, Count base) {
  if (base <= 0) return "***.**";
  // Multiplying before the conversion leaves the division as the only inexact step before the mask
  // rounds: 1 of 8 is 100 / 8 = 12.5, written " 12.50". A result too wide for the mask, such as
  // 1000 for 10 of 1, also comes out as "***.**".
  return pcstring::FORMSTR("###.##", static_cast<double>(count * 100) / static_cast<double>(base));
}

void WRITELENGTHREPORT(TextOut& o, const Totals& t) {
  // Only the heading depends on ISERROR; the shortest and longest entries are written either way.
  if (!t.ISERROR) Section(o, "Congratulations!  No flag errors found!");
  o.EndLine();
  o.Put(" shortest ");
  o.PutRight(static_cast<Count>(t.SHORTLEN), 4);
  o.Put(' ');
  o.Line(t.SHORTEST);
  o.Put(" longest  ");
  o.PutRight(static_cast<Count>(t.LONGLEN), 4);
  o.Put(' ');
  o.Line(t.LONGEST);
}

void WRITENONDUPEREPORT(TextOut& o, const NonDupeCollection& hosts, const Totals& t) {
  if (hosts.alive == 0) {
    Section(o, "Congratulations!  No non-dupe host errors found!");
    return;
  }
  Section(o, "Non-dupe host report");
  // The hosts are walked twice: once to find the column widths, then again to write the rows.
  std::size_t wide_adr = 0, wide_name = 0;
  hosts.ForEachHost([&](const Finding& host) {
    wide_adr = std::max(wide_adr, host.address.size());
    wide_name = std::max(wide_name, host.sysop.size());
  });
  o.EndLine();
  o.PutRight("address", wide_adr + 1);
  o.PutRight("sysop", wide_name + 1);
  o.Line(" phone");
  o.EndLine();
  // Each row written in place: the address and the sysop (blanks for its
  // underscores) right-aligned in their columns, a blank, the phone.
  const std::size_t adr_end = wide_adr + 1, sysop_end = adr_end + wide_name + 1;
  hosts.ForEachHost([&](const Finding& host) {
    char* row = o.Room(sysop_end + 1 + host.phone.size() + 2 + in_place::kSlack);
    // Blanks go down first, eight bytes at a time, and may run up to seven bytes past sysop_end,
    // into space that Room was asked for. With widths 9 and 12, adr_end is 10 and sysop_end 23, so
    // three stores fill 24 bytes; an address of 5 characters then starts at 5 and a sysop of 8 at
    // 15.
    for (std::size_t i = 0; i < sysop_end; i += 8) in_place::StoreWord(row + i, in_place::kBlankWord);
    in_place::Copy(row + adr_end - host.address.size(), host.address.data(), host.address.size());
    char* sysop = row + sysop_end - host.sysop.size();
    in_place::Copy(sysop, host.sysop.data(), host.sysop.size());
    in_place::UnderscoresAsBlanks(sysop, host.sysop.size());
    row[sysop_end] = ' ';
    char* end = in_place::Copy(row + sysop_end + 1, host.phone.data(), host.phone.size());
    end[0] = '\r';
    end[1] = '\n';
    o.Commit(end + 2);
  });
  const Count count = hosts.alive;
  // The "%" is joined on first so that PutRight aligns number and sign as one field.
  const std::string share = Share(count, t.HOSTCOUNT) + "%";
  o.EndLine();
  o.Line("                           error");
  o.Line("            total  error  hosts/");
  o.Line("            hosts  hosts   total");
  o.EndLine();
  o.Put("  -Total- ");
  o.PutRight(t.HOSTCOUNT, 7);
  o.PutRight(count, 7);
  o.PutRight(share, 8);
  o.EndLine();
}

void WRITECOUNTREPORTS(TextOut& o, const Summary& s) {
  if (!s.options.KEEPCOUNT) return;
  TotalsCountReport(o, s.totals);
  ValidFlagCountReport(o, s.valid);
  SpeedCountReport(o, s.totals, s.speeds);
  ExclusiveCountReport(o, s.exclusive);
}

void WRITEERRORREPORT(TextOut& o, const Totals& t) {
  if (!(t.NODUPECOUNT() > 0 || t.ISERROR)) return;
  Section(o, "Error SubTotals");
  o.EndLine();
  Count errors = 0;
  for (const SubtotalRow& row : kSubtotals) {
    const Count count = t.Of(row.kind);
    // This sum fills the last column of Error Totals, while the error nodes there come from the
    // separate counter ERRNODES.
    errors += count;
    if (count <= 0) continue;
    o.Put(' ');
    o.PutRight(count, 9);
    o.Line(row.label);
  }
  const std::string share = Share(t.ERRNODES, t.NODECOUNT) + "%";
  Section(o, "Error Totals");
  o.EndLine();
  o.Line("                           error    total");
  o.Line("            total  error  nodes/    error");
  o.Line("            nodes  nodes   total    count");
  o.EndLine();
  o.Put(" -Totals- ");
  o.PutRight(t.NODECOUNT, 7);
  o.PutRight(t.ERRNODES, 7);
  o.PutRight(share, 8);
  o.PutRight(errors, 9);
  o.EndLine();
}

void WRITEFTSFILEREPORT(TextOut& o, std::span<const Finding> findings) {
  if (findings.empty()) return;
  Section(o, "FTS File Findings");
  o.EndLine();
  o.Line("              line           'bad' detail");
  o.EndLine();
  for (const Finding& f : findings) {
    if (f.line > 0) {
      o.PutRight(f.line, ADRWID);
    } else {
      // A finding without a line number gets blanks of the same width, which keeps the wording in
      // its column.
      o.PutRight(std::string_view(), ADRWID);
    }
    o.PutRight(FtsMessage(f.kind), ERRWID);
    o.Put(' ');
    o.Line(f.detail);
  }
}

void WRITEFTSCOUNTS(TextOut& o, const Totals& t) {
  Section(o, "FTS Counts");
  for (const Level level : {Level::kError, Level::kWarning}) {
    o.EndLine();
    Count total = 0;
    for (const KindInfo& k : kKinds) {
      // kKinds holds other kinds as well, so each pass picks the FTS kinds of its own level. The
      // total line is written even when it is 0.
      if (!IsFtsKind(k.kind) || k.level != level) continue;
      const Count count = t.Of(k.kind);
      total += count;
      if (count <= 0) continue;
      o.Put(' ');
      o.PutRight(count, 9);
      o.Put(' ');
      o.Line(k.name);
    }
    o.Put(' ');
    o.PutRight(total, 9);
    o.Line(level == Level::kError ? " FTS errors" : " FTS warnings");
  }
}

std::string ElapsedText(const timer::Stopwatch& watch) {
  // The difference is taken in whole hundredths, the clock's resolution: the
  // two readings as reals differ by a hair from it (120 s would come out as
  // 119.99999... and be shown as 1 minute 60.0 seconds).
  std::int64_t hundredths = std::llround(watch.STOPCLOCK * 100) - std::llround(watch.STARTCLOCK * 100);
  // 8,640,000 hundredths are one day. From 23:59:58.5 to 00:00:03.0 the difference is 300 -
  // 8,639,850 = -8,639,550, which becomes 450, or 4.5 seconds.
  if (hundredths < 0) hundredths += 8'640'000;  // the run passed midnight
  double seconds = static_cast<double>(hundredths) / 100;
  // (Whole minutes and hours by a cast, which cuts toward zero as trunc
  // does: the maths library is then not loaded at start for this alone.)
  double minutes = static_cast<double>(static_cast<std::int64_t>(seconds / 60));
  const double hours = static_cast<double>(static_cast<std::int64_t>(minutes / 60));
  // The seconds must be reduced while minutes still holds the whole run's minutes. For 3723.4 s
  // that is 62 minutes and 1 hour: 3723.4 - 3720 leaves 3.4 seconds, and then 62 - 60 leaves 2
  // minutes.
  seconds -= 60 * minutes;
  minutes -= 60 * hours;
  // Each part is rounded by its own mask with no carry, so 59.96 seconds show as "60.0" and the
  // minute stays as it is. Hours of 100 or more do not fit and show as "**".
  return pcstring::FORMSTR("@@", hours) + ":" + pcstring::FORMSTR("@@", minutes) + ":" +
         pcstring::FORMSTR("@@.@", seconds);
}

void WRITEELAPSED(TextOut& o, std::string_view text) {
  // With a time text of ten characters the fixed 50 dashes bring the line to 79 columns, the width
  // of the other headings.
  o.Line(" === Elapsed Time " + std::string(text) + " " + std::string(50, '-'));
  o.EndLine();
}

}  // namespace nvet
