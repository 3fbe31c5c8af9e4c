// The listing of one entry's errors, after the entry checker has run.
#include <string>

#include "nvet/check/check.h"
#include "nvet/check/listing.h"

namespace nvet {
namespace {

// Adds one to the total for each entry whose indicator is set, then lists it under r.ADR, so
// SETADR must have run for this entry before the call.
void Literal(RunState& r, bool indicator, Count& total, std::string_view text) {
  if (!indicator) return;
  ++total;
  ListingLiteral(r, r.ADR, text, r.SYSOP);
}

// Works out the address itself, since it is called outside the node block, where SETADR may not
// have run. With the indicator unset, neither the table nor the count is touched.
void ListDuplicate(RunState& r, bool indicator, NumberTable& table, std::string_view text) {
  if (!indicator) return;
  ++r.ERRNODES;
  table.DropLast();
  SETADR(r);
  ListingLiteral(r, r.ADR, text, r.SYSOP);
}

}  // namespace

void WRITEENTRYERRORS(RunState& r) {
  if (r.ISNODE) {
    // Must come before in_error is worked out: stripping the known flags is what sets ISBAD and
    // leaves the unknown ones in BADFLAGS.
    STRIPKNOWN(r);
    // A trailing comma counts only behind a regular or user flag. Cleared here, before in_error,
    // it cannot make an otherwise good entry an error.
    if (r.ISTRAIL && !r.ISFLAG && !r.ISU) r.ISTRAIL = false;
    const bool in_error = r.ISBAD || r.ISTRAIL || r.ISEMPTY || r.ISDUPE || r.ISFALSEU || r.NAKEDU ||
                          r.LONGU || r.ISEXCL || r.ISOOR || r.ISPHONE || r.ISZERO || r.BADSPEED ||
                          r.DOUBLEX || r.ISMULTU || r.BADHUB || r.ZONESERROR || r.REGIONSERROR ||
                          r.HOSTSERROR || r.HUBSERROR || r.NODESERROR || r.ISEMBEDDED;
    if (in_error) {
      ++r.ERRNODES;
      r.ISERROR = true;
      if (!r.ISHEADER) WRITEHEADER(r);
      SETADR(r);
      Literal(r, r.ISEMPTY, r.EMPTYTOTAL, "      empty flag                 ");
      Literal(r, r.ISTRAIL, r.TRAILINGTOTAL, "  trailing comma                 ");
      Literal(r, r.NAKEDU, r.NAKEDUTOTAL, "       naked 'U'                 ");
      Literal(r, r.LONGU, r.LONGUTOTAL, "       long  'U'                 ");
      Literal(r, r.ISMULTU, r.MULTIPLEUTOTAL, "    multiple 'U'                 ");
      Literal(r, r.ISZERO, r.ZEROTOTAL, "       node zero                   ");
      // The row belongs to the hub before this entry, so its address is built from SAVNODE and
      // shown with SAVSYSOP. Zone "2", host "280" and node "100" give "2:280/100"; zone "0" is
      // left out, giving "280/100".
      if (r.BADHUB) {
        ++r.ISOLATEDTOTAL;
        std::string earlier;
        if (r.ZONE != "0") {
          earlier.append(r.ZONE);
          earlier.push_back(':');
        }
        earlier.append(r.HOST);
        earlier.push_back('/');
        earlier.append(r.SAVNODE);
        if (earlier.size() > kMaxString) earlier.resize(kMaxString);
        ListingLiteral(r, earlier, "    isolated hub                 ", r.SAVSYSOP);
      }
      if (r.ISOOR) {
        ++r.OORTOTAL;
        ListingLine(r, r.ADR, "    out of range", std::string_view(&r.OORCHAR, 1), r.SYSOP,
                    SysopForm::kSpaced);
      }
      Literal(r, r.ISPHONE, r.PHONETOTAL, "     phone error                   ");
      if (r.BADSPEED) {
        ++r.SPEEDTOTAL;
        ListingLine(r, r.ADR, "       bad speed", r.SPEED, r.SYSOP, SysopForm::kSpaced);
      }
    }
    if (!r.BADFLAGS.empty()) TRYSUGGEST(r);
    if (r.ISFALSEU) {
      // Counted once per entry, however many rows the loop lists.
      ++r.FALSEUTOTAL;
      std::string shown;
      for (const auto& [flag, v] : r.FALSEUFLAGS) {
        shown.clear();
        shown.push_back('U');
        // The row holds 32 characters, its "U" included; with --fts the whole flag.
        shown.append(r.FTS ? flag : Cut(flag, FWID - 1));
        ListingLine(r, r.ADR, shown, r.VALID[v], r.SYSOP, SysopForm::kSpaced);
      }
    }
    if (r.ISEXCL) {
      std::string shown;
      // One row per broken pair: for the flags "CM" and "ICM" the text is "excl. CM ICM", with
      // "CM" passed again as the value beside it.
      for (const std::size_t j : r.FEXCL) {
        const Pair& pair = r.EXCL[j];
        shown.clear();
        shown.append(std::string_view("excl. "));
        shown.append(pair.first);
        shown.push_back(' ');
        shown.append(pair.second);
        ListingLine(r, r.ADR, shown, pair.first, r.SYSOP, SysopForm::kSpaced);
      }
    }
  }
  // Stands outside the node block because the line that reveals the childless hub need not be a
  // node entry; hence ISERROR is set again here.
  if (r.LASTHUB) {
    r.ISERROR = true;
    ++r.ISOLATEDTOTAL;
    ++r.ERRNODES;
    SETADR(r);
    ListingLiteral(r, r.ADR, "    isolated hub                 ", r.SAVSYSOP);
  }
  ListDuplicate(r, r.ZONESERROR, r.ZONES, "       dupe zone                 ");
  ListDuplicate(r, r.REGIONSERROR, r.REGIONS, "     dupe region                 ");
  ListDuplicate(r, r.HOSTSERROR, r.HOSTS, "       dupe host                 ");
  ListDuplicate(r, r.HUBSERROR, r.HUBS, "        dupe hub                 ");
  ListDuplicate(r, r.NODESERROR, r.NODES, "       dupe node                 ");
}

}  // namespace nvet
