#include "nvet/report/closing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pcstring/formstr.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

constexpr std::size_t kHeadingWidth = 79;

void Section(RunState& r, std::string_view title) {
  r.OFIL.EndLine();
  r.OFIL.Line(Heading(title));
}

std::string Spaced(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

void CountLine(RunState& r, Count count, std::string_view label) {
  r.OFIL.PutRight(count, 8);
  r.OFIL.Put(label);
  r.OFIL.Put(Share(count, r.NODECOUNT));
  r.OFIL.Line("%");
}

void TotalsCountReport(RunState& r) {
  Section(r, "Totals Count Report");
  r.OFIL.EndLine();
  r.VANILLACOUNT += r.PVTCOUNT + r.HOLDCOUNT + r.DOWNCOUNT;
  r.ADMINCOUNT = r.ZONECOUNT + r.REGIONCOUNT + r.NETCOUNT + r.HUBCOUNT;
  r.NODIALCOUNT = r.PVTCOUNT + r.HOLDCOUNT + r.DOWNCOUNT;
  r.TOTALLINES = r.ADMINCOUNT + r.VANILLACOUNT;
  if (r.TOTALLINES <= 0) return;
  r.OFIL.PutRight(r.TOTALLINES, 8);
  r.OFIL.Line(" Total Lines");
  r.OFIL.EndLine();
  if (r.VANILLACOUNT > 0) CountLine(r, r.VANILLACOUNT, " Nodes   ");
  if (r.ADMINCOUNT > 0) {
    r.OFIL.EndLine();
    r.OFIL.Line("         Admin");
    if (r.ZONECOUNT > 0) CountLine(r, r.ZONECOUNT, " Zones   ");
    if (r.REGIONCOUNT > 0) CountLine(r, r.REGIONCOUNT, " Regions ");
    if (r.NETCOUNT > 0) CountLine(r, r.NETCOUNT, " Nets    ");
    if (r.HUBCOUNT > 0) CountLine(r, r.HUBCOUNT, " Hubs    ");
    CountLine(r, r.ADMINCOUNT, " Total   ");
  }
  if (r.NODIALCOUNT > 0) {
    r.OFIL.EndLine();
    r.OFIL.Line("         No Dial");
    if (r.PVTCOUNT > 0) CountLine(r, r.PVTCOUNT, " Pvt     ");
    if (r.HOLDCOUNT > 0) CountLine(r, r.HOLDCOUNT, " Hold    ");
    if (r.DOWNCOUNT > 0) CountLine(r, r.DOWNCOUNT, " Down    ");
    CountLine(r, r.NODIALCOUNT, " Total   ");
  }
}

void ValidFlagCountReport(RunState& r) {
  Section(r, "Valid Flag Count Report");
  r.OFIL.EndLine();
  r.OFIL.Line("   Count - Flag");
  r.OFIL.EndLine();
  Count total = 0;
  for (std::size_t i = 0; i < r.VALID.size(); ++i) {
    total += r.VALIDCOUNT[i];
    if (r.VALIDCOUNT[i] == 0) continue;
    r.OFIL.PutRight(r.VALIDCOUNT[i], 8);
    r.OFIL.Put(" - ");
    r.OFIL.Line(r.VALID[i]);
  }
  r.OFIL.EndLine();
  r.OFIL.PutRight(total, 8);
  r.OFIL.Line(" - Total");
}

void SpeedLine(RunState& r, Count count, std::string_view speed, Count base) {
  r.OFIL.PutRight(count, 8);
  r.OFIL.Put(" - ");
  r.OFIL.PutRight(speed, 7);
  r.OFIL.Put(' ');
  r.OFIL.Put(Share(count, base));
  r.OFIL.Line("%");
}

void SpeedCountReport(RunState& r) {
  Section(r, "Speed Count Report");
  r.OFIL.EndLine();
  r.OFIL.Line("   Count -   Speed");
  r.OFIL.EndLine();
  const Count base = r.TOTALLINES - r.SPEEDTOTAL;
  Count total = r.ISDNCOUNT;
  for (std::size_t i = 0; i < r.SPEEDS.size(); ++i) {
    total += r.SPEEDCOUNT[i];
    if (r.SPEEDCOUNT[i] != 0) SpeedLine(r, r.SPEEDCOUNT[i], r.SPEEDS[i], base);
  }
  if (r.ISDNCOUNT > 0) SpeedLine(r, r.ISDNCOUNT, "ISDN", base);
  r.OFIL.EndLine();
  r.OFIL.PutRight(total, 8);
  r.OFIL.Line(" -   Total");
}

void ExclusiveCountReport(RunState& r) {
  Section(r, "Exclusive Flag Error Count Report");
  r.OFIL.EndLine();
  r.OFIL.Line("   Count - Flags");
  r.OFIL.EndLine();
  std::size_t width = 0;
  for (const Pair& p : r.EXCL) width = std::max(width, p.first.size());
  Count total = 0;
  for (std::size_t i = 0; i < r.EXCL.size(); ++i) {
    total += r.EXCLCOUNT[i];
    if (r.EXCLCOUNT[i] == 0) continue;
    r.OFIL.PutRight(r.EXCLCOUNT[i], 8);
    r.OFIL.Put(" - ");
    r.OFIL.Put(pcstring::PAD(r.EXCL[i].first, width));
    r.OFIL.Put(' ');
    r.OFIL.Line(r.EXCL[i].second);
  }
  r.OFIL.EndLine();
  r.OFIL.PutRight(total, 8);
  r.OFIL.Line(" - Total");
}

}  // namespace

std::string Heading(std::string_view title) {
  std::string h(" === ");
  h.append(title);
  h.push_back(' ');
  if (h.size() < kHeadingWidth) h.append(kHeadingWidth - h.size(), '-');
  return h;
}

std::string Share(Count count, Count base) {
  if (base <= 0) return "***.**";
  return pcstring::FORMSTR("###.##", static_cast<double>(count * 100) / static_cast<double>(base));
}

void WRITELENGTHREPORT(RunState& r) {
  if (!r.ISERROR) Section(r, "Congratulations!  No flag errors found!");
  r.OFIL.EndLine();
  r.OFIL.Put(" shortest ");
  r.OFIL.PutRight(static_cast<Count>(r.SHORTLEN), 4);
  r.OFIL.Put(' ');
  r.OFIL.Line(r.SHORTEST);
  r.OFIL.Put(" longest  ");
  r.OFIL.PutRight(static_cast<Count>(r.LONGLEN), 4);
  r.OFIL.Put(' ');
  r.OFIL.Line(r.LONGEST);
}

void WRITENONDUPEREPORT(RunState& r) {
  if (r.NODUPE.alive == 0) {
    r.NODUPECOUNT = 0;
    Section(r, "Congratulations!  No non-dupe host errors found!");
    return;
  }
  Section(r, "Non-dupe host report");
  std::size_t wide_adr = 0, wide_name = 0;
  const auto& rows = r.NODUPE.rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    if (!row.alive) continue;
    wide_adr = std::max(wide_adr, row.adr.view().size());
    wide_name = std::max(wide_name, row.sysop.view().size());
  }
  r.OFIL.EndLine();
  r.OFIL.PutRight("address", wide_adr + 1);
  r.OFIL.PutRight("sysop", wide_name + 1);
  r.OFIL.Line(" phone");
  r.OFIL.EndLine();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    if (!row.alive) continue;
    r.OFIL.PutRight(row.adr.view(), wide_adr + 1);
    r.OFIL.PutRight(Spaced(row.sysop.view()), wide_name + 1);
    r.OFIL.Put(' ');
    r.OFIL.Line(row.phone.view());
  }
  r.NODUPECOUNT = r.NODUPE.alive;
  const std::string share = Share(r.NODUPECOUNT, r.HOSTCOUNT) + "%";
  r.OFIL.EndLine();
  r.OFIL.Line("                           error");
  r.OFIL.Line("            total  error  hosts/");
  r.OFIL.Line("            hosts  hosts   total");
  r.OFIL.EndLine();
  r.OFIL.Put("  -Total- ");
  r.OFIL.PutRight(r.HOSTCOUNT, 7);
  r.OFIL.PutRight(r.NODUPECOUNT, 7);
  r.OFIL.PutRight(share, 8);
  r.OFIL.EndLine();
}

void WRITECOUNTREPORTS(RunState& r) {
  if (!r.KEEPCOUNT) return;
  TotalsCountReport(r);
  ValidFlagCountReport(r);
  SpeedCountReport(r);
  ExclusiveCountReport(r);
}

void WRITEERRORREPORT(RunState& r) {
  if (!(r.NODUPECOUNT > 0 || r.ISBAD || r.ISERROR)) return;
  r.ERRNODES += r.NODUPECOUNT;
  const std::pair<std::string_view, Count> rows[] = {
      {" Suggest", r.SUGGESTTOTAL},         {" False 'U'", r.FALSEUTOTAL},
      {" Unknown", r.UNKNOWNTOTAL},         {" Exclusive", r.EXCLUSIVETOTAL},
      {" Trailing ','", r.TRAILINGTOTAL},   {" Duplicate", r.DUPLICATETOTAL},
      {" Isolated Hub", r.ISOLATEDTOTAL},   {" Non Dupe Host", r.NODUPECOUNT},
      {" Multiple 'X'", r.MULTIPLEXTOTAL},  {" Multiple 'U'", r.MULTIPLEUTOTAL},
      {" Empty", r.EMPTYTOTAL},             {" Embedded Space", r.EMBEDDEDTOTAL},
      {" Naked 'U'", r.NAKEDUTOTAL},        {" Long 'U'", r.LONGUTOTAL},
      {" Out Of Range", r.OORTOTAL},        {" Phone error", r.PHONETOTAL},
      {" Node Zero", r.ZEROTOTAL},          {" Zone Dupes", r.BADZONES},
      {" Region Dupes", r.BADREGIONS},      {" Host Dupes", r.BADHOSTS},
      {" Hub Dupes", r.BADHUBS},            {" Node Dupes", r.BADNODES},
      {" Speed", r.SPEEDTOTAL},
  };
  Section(r, "Error SubTotals");
  r.OFIL.EndLine();
  r.ERRCOUNT = 0;
  for (const auto& [label, count] : rows) {
    r.ERRCOUNT += count;
    if (count <= 0) continue;
    r.OFIL.Put(' ');
    r.OFIL.PutRight(count, 9);
    r.OFIL.Line(label);
  }
  const std::string share = Share(r.ERRNODES, r.NODECOUNT) + "%";
  Section(r, "Error Totals");
  r.OFIL.EndLine();
  r.OFIL.Line("                           error    total");
  r.OFIL.Line("            total  error  nodes/    error");
  r.OFIL.Line("            nodes  nodes   total    count");
  r.OFIL.EndLine();
  r.OFIL.Put(" -Totals- ");
  r.OFIL.PutRight(r.NODECOUNT, 7);
  r.OFIL.PutRight(r.ERRNODES, 7);
  r.OFIL.PutRight(share, 8);
  r.OFIL.PutRight(r.ERRCOUNT, 9);
  r.OFIL.EndLine();
}

void WRITEFTSFILEREPORT(RunState& r, const FtsList& findings) {
  if (findings.empty()) return;
  Section(r, "FTS File Findings");
  r.OFIL.EndLine();
  r.OFIL.Line("              line           'bad' detail");
  r.OFIL.EndLine();
  for (const FtsFinding& f : findings.all()) {
    if (f.line > 0) {
      r.OFIL.PutRight(f.line, ADRWID);
    } else {
      r.OFIL.Put(std::string(ADRWID, ' '));
    }
    r.OFIL.PutRight(FtsMessage(f.kind), ERRWID);
    r.OFIL.Put(' ');
    r.OFIL.Line(f.detail);
  }
}

void WRITEFTSCOUNTS(RunState& r) {
  Section(r, "FTS Counts");
  for (const Level level : {Level::kError, Level::kWarning}) {
    r.OFIL.EndLine();
    Count total = 0;
    for (const KindInfo& k : kKinds) {
      if (!IsFtsKind(k.kind) || k.level != level) continue;
      const Count count = r.FTSCOUNT[static_cast<std::size_t>(k.kind)];
      total += count;
      if (count <= 0) continue;
      r.OFIL.Put(' ');
      r.OFIL.PutRight(count, 9);
      r.OFIL.Put(' ');
      r.OFIL.Line(k.name);
    }
    r.OFIL.Put(' ');
    r.OFIL.PutRight(total, 9);
    r.OFIL.Line(level == Level::kError ? " FTS errors" : " FTS warnings");
  }
}

void WRITEELAPSED(RunState& r) {
  r.OFIL.EndLine();
  r.CON.EndLine();
  r.WATCH.CLOCKOFF(r.CLOCK);
  // The difference is taken in whole hundredths, the clock's resolution: the
  // two readings as reals differ by a hair from it (120 s would come out as
  // 119.99999... and be shown as 1 minute 60.0 seconds).
  std::int64_t hundredths = std::llround(r.WATCH.STOPCLOCK * 100) - std::llround(r.WATCH.STARTCLOCK * 100);
  if (hundredths < 0) hundredths += 8'640'000;  // the run passed midnight
  double seconds = static_cast<double>(hundredths) / 100;
  double minutes = std::trunc(seconds / 60);
  const double hours = std::trunc(minutes / 60);
  seconds -= 60 * minutes;
  minutes -= 60 * hours;
  const std::string text = pcstring::FORMSTR("@@", hours) + ":" + pcstring::FORMSTR("@@", minutes) + ":" +
                           pcstring::FORMSTR("@@.@", seconds);
  r.CON.Put(" elapsed time     | ");
  r.CON.Line(text);
  r.CON.Flush();
  r.OFIL.Line(" === Elapsed Time " + text + " " + std::string(50, '-'));
  r.OFIL.EndLine();
}

}  // namespace nvet
