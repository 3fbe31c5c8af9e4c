// The entry being checked: the fields of the line just read, what the
// checker found in it, and its findings. Made once per run and reset before
// every line, so that its buffers are reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nvet/check/flag_memory.h"
#include "nvet/core/finding.h"
#include "nvet/core/reused_list.h"
#include "nvet/core/tables.h"
#include "nvet/core/types.h"

namespace nvet {

// What an entry holds that is set afresh for every line: the views of its
// fields and its indicators. Kept together so that the reset before a line
// is one assignment.
struct EntryFields {
  // The flag field as checked (see FLAGFIELD) and whether a lower-case
  // letter stands in FLAGFIELD.
  std::string_view CHECKEDFIELD;
  bool FLAGLOWER = true;

  // The flag field's outcome was taken as remembered (REPLAYED), or put
  // together at once for a field of the common shape: FLAGS, UFLAGS and
  // FLAGINFO are then left empty, and FIELDISDN tells whether a regular or
  // user flag holds "ISDN".
  bool REPLAYED = false, FIELDISDN = false;
  // The unknown regular flags are in BADFLAGS and the counts of the regular
  // flags raised already (taken with the field's outcome).
  bool COUNTED = false;

  bool ADRSET = false;  // ADR holds the address of this entry

  // Indicators. The first sixteen stand together, in this order, so that
  // whether an entry has anything to list is read in two words: ISEMPTY to
  // BADSPEED tell of a node entry, LASTHUB to NODESERROR of any line.
  bool ISEMPTY = false, ISTRAIL = false, NAKEDU = false, LONGU = false, ISMULTU = false, ISZERO = false;
  bool BADHUB = false, ISOOR = false, ISPHONE = false, BADSPEED = true;
  bool LASTHUB = false, ZONESERROR = false, REGIONSERROR = false, HOSTSERROR = false, HUBSERROR = false;
  bool NODESERROR = false;
  bool ISNODE = false;
  bool ISFLAG = false, ISEMBEDDED = false, ISDUPE = false, DOUBLEX = false;
  bool ISU = false, ISFALSEU = false;
  bool ISEXCL = false, ISBAD = false;
  bool NEEDDUPE = false;
  // The flag field held more than MAXFLAGS elements (ELEMENTS: how many, as
  // text).
  bool TOOMANY = false;
};

struct Entry : EntryFields {
  Count LINE = 0;  // its line number
  // The line whose flag field was analysed last: when it is LINE, the flag
  // memory's last_field() is the number of FLAGFIELD (kNoField when it is
  // not remembered).
  Count analysed_line = 0;
  // The fields the findings show: views of the line, valid until the next
  // line is read. They are not reset: READALINE sets them for every line
  // that is no comment before anything reads them (PHONE only for an entry
  // whose fields are taken, OORCHAR only with ISOOR). The keyword, name and
  // location fields are only looked at while the line is read.
  std::string_view PHONE, SPEED;
  std::string_view NUMBER;  // the number field (second field)
  // The flag field as read. CHECKEDFIELD is the field as its flags are
  // checked: upper-cased (unless the run is case-sensitive) into FLAGBUFFER
  // when it holds lower-case letters, else FLAGFIELD itself. The flag lists
  // of the entry are views into CHECKEDFIELD.
  std::string_view FLAGFIELD;
  std::string_view OORCHAR;  // the last out-of-range byte of the line
  // See CHECKEDFIELD: a field of up to kMaxString bytes is upper-cased into
  // FLAGBUFFER (eight bytes longer, so that it is written a word at a time),
  // a longer one into FLAGSTR.
  char FLAGBUFFER[kMaxString + 8];
  std::string FLAGSTR;

  HeldText ADR;         // the entry's address, as listed (see Address)
  std::string EARLIER;  // the address of the earlier hub left isolated
  std::string ELEMENTS;  // see TOOMANY

  // The flag lists of the entry, each flag cut to 32 bytes. They are filled
  // afresh for every line: emptying them keeps their room.
  ReusedList<std::string_view> FLAGS, UFLAGS, BADFLAGS;
  // Rows of (user flag without its 'U', VALID entry it equals).
  ReusedList<std::pair<std::string_view, std::size_t>> FALSEUFLAGS;
  // What the regular flags match, parallel to FLAGS once the time flags are
  // gone.
  ReusedList<FlagMemory::FlagInfo> FLAGINFO;
  // The exclusive pairs the entry breaks: its first and its second flag (as
  // checked) and the index into EXCL.
  struct Broken {
    std::string_view first, second;
    std::size_t pair;
  };
  ReusedList<Broken> FEXCL;
  // Scratch of the exclusive check.
  std::vector<std::uint32_t> PAIRS;
  std::vector<std::uint64_t> HITS;

  // What was found, in the order of the Flag Report.
  FindingList findings;

  // Sets the indicators to their start values and empties the lists.
  void Reset();

  // The flag of the field as written (whole, case kept) that `checked`, a
  // view into CHECKEDFIELD, was taken from.
  std::string_view Written(std::string_view checked) const;
};

}  // namespace nvet
