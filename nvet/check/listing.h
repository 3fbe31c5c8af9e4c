// The Flag Report: its header and the layout of its listing lines.
//
//   columns  1-18  the address, right-aligned
//           19-34  the 'bad' column, right-aligned
//           35-50  the 'suggest' column, right-aligned
//           51     a blank
//           52-    the sysop
// A wider value pushes the rest of its line to the right; nothing is cut.
#pragma once

#include <string_view>

#include "nvet/config/run_state.h"
#include "nvet/core/fts_list.h"

namespace nvet {

// How a sysop name is printed: as read from the nodelist, or with its
// underscores shown as blanks.
enum class SysopForm { kAsRead, kSpaced };

// Prints the five header lines and notes that it has been printed.
void WRITEHEADER(RunState& r);

// One listing line; prints the header first when it is still missing.
void ListingLine(RunState& r, std::string_view adr, std::string_view bad, std::string_view suggest,
                 std::string_view sysop, SysopForm form);

// The findings of the standards' rules (--fts) for one line, after its
// classic lines: the kind's wording in the 'bad' column, the detail as
// written in the 'suggest' column, the sysop with blanks for underscores.
// Counts them by kind.
void WRITEFTSLINES(RunState& r, const FtsList& findings, std::string_view adr, std::string_view sysop);

// One listing line whose two message columns are one fixed literal.
void ListingLiteral(RunState& r, std::string_view adr, std::string_view literal, std::string_view sysop);

}  // namespace nvet
