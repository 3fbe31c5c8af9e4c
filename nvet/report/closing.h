// The closing reports of the text report, written after the whole nodelist
// has been read. They read the totals and change nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "nvet/core/finding.h"
#include "nvet/core/totals.h"
#include "nvet/io/channels.h"
#include "timer/timer.h"

namespace nvet {

// " === " + title + " " and '-' up to column 79.
std::string Heading(std::string_view title);

// count * 100 / base through the mask "###.##"; a base of 0 or below gives
// "***.**".
std::string Share(Count count, Count base);

// The no-errors heading when nothing was listed, and the shortest and longest
// entry line.
void WRITELENGTHREPORT(TextOut& o, const Totals& t);
// The coordinators whose phone no later entry repeats.
void WRITENONDUPEREPORT(TextOut& o, const NonDupeCollection& hosts, const Totals& t);
// Totals, Valid Flag, Speed and Exclusive Flag Error Count reports (-k).
void WRITECOUNTREPORTS(TextOut& o, const Summary& s);
// Error subtotals and totals, when there was any error.
void WRITEERRORREPORT(TextOut& o, const Totals& t);
// The findings about the file as a whole (--fts), when there are any: the
// line concerned, the kind's wording and the detail.
void WRITEFTSFILEREPORT(TextOut& o, std::span<const Finding> findings);
// The findings of the standards' rules by kind, errors and warnings apart,
// each with its total (--fts).
void WRITEFTSCOUNTS(TextOut& o, const Totals& t);
// The time between the stopwatch's two readings as hh:mm:ss.s.
std::string ElapsedText(const timer::Stopwatch& watch);
// The elapsed time as the last line of the report.
void WRITEELAPSED(TextOut& o, std::string_view text);

// The rows of the Error SubTotals report: label (with its leading blank) and
// the kind it counts, in the report's order.
struct SubtotalRow {
  std::string_view label;
  Kind kind;
};
std::span<const SubtotalRow> SubtotalRows();

}  // namespace nvet
