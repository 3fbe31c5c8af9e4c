/*
 * Writes the Flag Report to r.OFIL, piece by piece within a line. Both kinds of listing line start
 * in BeginLine, which prints the header if r.ISHEADER is still false, so a run without listing
 * lines gets none from here.
 */
#include "nvet/check/listing.h"

namespace nvet {
namespace {

void PutSysop(RunState& r, std::string_view sysop, SysopForm form) {
  if (form == SysopForm::kAsRead) {
    r.OFIL.Put(sysop);
    return;
  }
  std::size_t from = 0;
  // Copies the runs between underscores whole: "Al_B" goes out as "Al", a blank, then "B" after
  // the loop. Two underscores in a row give two blanks.
  for (std::size_t i = 0; i < sysop.size(); ++i) {
    if (sysop[i] != '_') continue;
    r.OFIL.Put(sysop.substr(from, i - from));
    r.OFIL.Put(' ');
    from = i + 1;
  }
  r.OFIL.Put(sysop.substr(from));
}

// Leaves the line open; the caller must finish it with EndLine.
void BeginLine(RunState& r, std::string_view adr) {
  if (!r.ISHEADER) WRITEHEADER(r);
  r.OFIL.PutRight(adr, ADRWID);
}

}  // namespace

void WRITEHEADER(RunState& r) {
  r.OFIL.EndLine();
  r.OFIL.Line(" === Flag Report --------------------------------------------------------------");
  r.OFIL.EndLine();
  r.OFIL.Line("           address           'bad'         suggest     sysop");
  r.OFIL.EndLine();
  r.ISHEADER = true;
}

void ListingLine(RunState& r, std::string_view adr, std::string_view bad, std::string_view suggest,
                 std::string_view sysop, SysopForm form) {
  BeginLine(r, adr);
  r.OFIL.PutRight(bad, ERRWID);
  r.OFIL.PutRight(suggest, ERRWID);
  r.OFIL.Put(' ');
  PutSysop(r, sysop, form);
  r.OFIL.EndLine();
}

void WRITEFTSLINES(RunState& r, const FtsList& findings, std::string_view adr, std::string_view sysop) {
  for (const FtsFinding& f : findings.all()) {
    ++r.FTSCOUNT[static_cast<std::size_t>(f.kind)];
    ListingLine(r, adr, FtsMessage(f.kind), f.detail, sysop, SysopForm::kSpaced);
  }
}

void ListingLiteral(RunState& r, std::string_view adr, std::string_view literal, std::string_view sysop) {
  BeginLine(r, adr);
  // No blank follows the literal, so it must fill columns 19 to 51 itself, 33 characters, for the
  // sysop to line up.
  r.OFIL.Put(literal);
  PutSysop(r, sysop, SysopForm::kSpaced);
  r.OFIL.EndLine();
}

}  // namespace nvet
