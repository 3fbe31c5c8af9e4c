// The closing reports, written after the whole nodelist has been read.
#pragma once

#include <string>

#include "nvet/config/run_state.h"
#include "nvet/core/fts_list.h"

namespace nvet {

// " === " + title + " " and '-' up to column 79.
std::string Heading(std::string_view title);

// count * 100 / base through the mask "###.##"; a base of 0 or below gives
// "***.**".
std::string Share(Count count, Count base);

// The no-errors heading when nothing was listed, and the shortest and longest
// entry line.
void WRITELENGTHREPORT(RunState& r);
// The coordinators whose phone no later entry repeats.
void WRITENONDUPEREPORT(RunState& r);
// Totals, Valid Flag, Speed and Exclusive Flag Error Count reports (-k).
void WRITECOUNTREPORTS(RunState& r);
// Error subtotals and totals, when there was any error.
void WRITEERRORREPORT(RunState& r);
// The findings about the file as a whole (--fts), when there are any.
void WRITEFTSFILEREPORT(RunState& r, const FtsList& findings);
// The findings of the standards' rules by kind, errors and warnings apart,
// with their totals (--fts).
void WRITEFTSCOUNTS(RunState& r);
// The elapsed time, on the console and as the last line of the report.
void WRITEELAPSED(RunState& r);

}  // namespace nvet
