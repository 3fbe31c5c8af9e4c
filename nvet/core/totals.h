// The counters and totals of a run, and what the renderers are handed at its
// start and end.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/finding.h"
#include "nvet/core/options.h"
#include "nvet/core/tables.h"
#include "nvet/core/types.h"
#include "timer/timer.h"

namespace nvet {

struct Totals {
  // Counted by the checker as it reads the lines.
  Count LINECOUNT = 0;  // every line, comments included
  Count NODECOUNT = 0;  // every line that is no comment
  Count ZONECOUNT = 0, REGIONCOUNT = 0, NETCOUNT = 0, HUBCOUNT = 0;
  Count VANILLACOUNT = 0, PVTCOUNT = 0, HOLDCOUNT = 0, DOWNCOUNT = 0;
  Count HOSTCOUNT = 0;  // coordinator entries (zone, region, host, hub)
  Count ISDNCOUNT = 0;  // ISDN entries given as 300 baud
  // Per configuration row (-k): VALID entries matched, EXCLUSIVE pairs
  // broken, speeds given.
  std::vector<Count> VALIDCOUNT, EXCLCOUNT, SPEEDCOUNT;
  // The shortest and the longest entry line.
  std::string SHORTEST, LONGEST;
  std::size_t SHORTLEN = 255, LONGLEN = 0;

  // Raised by TakeEntry, TakeFtsCounts, TakeFile and TakeNonDupeHost only.
  // Findings by kind; a false 'U' once per entry however many the entry had.
  Count by_kind[kKindCount] = {};
  Count false_u_findings = 0;  // every false 'U' finding
  // Entries in error: one per entry with findings, one more per listed
  // duplicate number, one per non-dupe host.
  Count ERRNODES = 0;
  bool ISERROR = false;  // an entry had findings: the Flag Report was written

  // Sizes the per-row counts (all 0).
  void SizeCounts(std::size_t valid, std::size_t exclusive, std::size_t speeds);

  // Counts the classic findings of one entry (or of a comment line); those
  // of the standards' rules (--fts) among them are left out: they are
  // counted where they are made (TakeFtsCounts). An entry in error and the
  // Flag Report's errors are the classic ones.
  void TakeEntry(std::span<const Finding> findings);
  // Counts the standards' findings of the entries, by kind (and so by level),
  // as their list counted them over the run.
  void TakeFtsCounts(std::span<const Count, kKindCount> by_kind);
  // Counts the findings about the file as a whole (--fts).
  void TakeFile(std::span<const Finding> findings);
  // Counts one non-dupe host.
  void TakeNonDupeHost(const Finding& host);

  Count Of(Kind k) const { return by_kind[static_cast<std::size_t>(k)]; }
  Count NODUPECOUNT() const { return Of(Kind::kNonDupeHost); }
  // Every classic finding counted (the sum of the error subtotals).
  Count ERRCOUNT() const;
  // The findings of the standards' rules of one level.
  Count FtsCount(Level level) const;
  // Every finding of error level (each false 'U' one).
  Count Errors() const;
  // The Totals Count Report's figures.
  Count NodesTotal() const { return VANILLACOUNT + PVTCOUNT + HOLDCOUNT + DOWNCOUNT; }
  Count ADMINCOUNT() const { return ZONECOUNT + REGIONCOUNT + NETCOUNT + HUBCOUNT; }
  Count NODIALCOUNT() const { return PVTCOUNT + HOLDCOUNT + DOWNCOUNT; }
  Count TOTALLINES() const { return ADMINCOUNT() + NodesTotal(); }
};

// What a renderer shows in front of the findings.
struct RunHeader {
  const Options& options;
  timer::ClockReading date;  // of the run's start
};

// One row of a count report: a VALID entry, a speed or an EXCLUSIVE pair
// (`second` empty for the first two) and its count.
struct CountRow {
  std::string_view first, second;
  Count count = 0;
};

// What a renderer is handed at the end of the run.
struct Summary {
  const Options& options;
  const Totals& totals;
  // The non-dupe hosts (see NonDupeCollection::ForEachHost).
  const NonDupeCollection& non_dupe_hosts;
  // Every configuration row with its count, in configuration order (filled
  // with -k only).
  std::span<const CountRow> valid, speeds, exclusive;
  // The nodelist's first line as read (its date and day number), empty when
  // the file had no line.
  std::string_view first_line;
};

}  // namespace nvet
