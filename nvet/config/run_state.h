// The run state: every counter, indicator, string, channel and table of one
// run. A run creates one, works on it from start-up to shutdown and drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nvet/core/flat_table.h"
#include "nvet/core/tables.h"
#include "nvet/core/types.h"
#include "nvet/io/channels.h"
#include "nvet/io/linereader.h"
#include "timer/timer.h"

namespace nvet {

// Lookup structures derived from the configuration tables once they are read;
// each gives exactly the answer of a scan of its table in table order.
struct ConfigIndex {
  // VALID: first index of each exact text, and the entries holding '?' or '*'.
  StrMap<std::size_t> valid_first;
  std::vector<std::size_t> valid_patterns;
  // VALID entries by their upper-cased text: where their indices (in table
  // order) stand in valid_upper_list, and how many.
  struct Span {
    std::uint32_t at = 0, count = 0;
  };
  FlatTable<Span> valid_upper;
  std::vector<std::uint32_t> valid_upper_list;
  // SUGGEST: first index of each first value.
  StrMap<std::size_t> suggest_first;
  // EXCL: every index of each first value, in table order.
  StrMap<std::vector<std::size_t>> excl_by_first;
  // SPEEDS: first index of each speed, plus 1.
  FlatTable<std::size_t> speed_first;
  std::string last_speed = std::string(1, '\0') + "?";  // never a field's text
  std::size_t last_speed_first = 0;

  // What matching a flag text gives, worked out once per distinct text: the
  // VALID entries whose counts it raises (in order, an entry twice when both
  // its '?' and '*' rules match) and the EXCL pairs whose first flag it is.
  // The lists live in `flag_lists`.
  struct FlagInfo {
    std::uint32_t valid_at = 0, valid_len = 0;
    std::uint32_t excl_at = 0, excl_len = 0;
    bool filled = false;
  };
  FlatTable<FlagInfo> flag_cache;
  std::vector<std::uint32_t> flag_lists;
  // In front of flag_cache, for flags of up to 8 bytes (most are): one slot
  // per hash value, the flag held as a word.
  struct ShortFlag {
    std::uint64_t word = 0;
    std::uint8_t len = 0xFF;  // no flag
    FlagInfo info;
  };
  std::vector<ShortFlag> short_flags = std::vector<ShortFlag>(1024);

  // Whole flag fields (as read, before upper-casing) whose analysis found
  // nothing to report: no empty, blank, user, time, duplicate or exclusive
  // flag, at most one 'X' flag, no trailing comma. What is left of such a
  // field is kept with it: the VALID counts its flags raise, where its
  // unknown flags stand in it, and whether a flag holds "ISDN".
  struct PlainField {
    std::uint32_t counts_at = 0, counts = 0;    // in plain_counts
    std::uint32_t unknown_at = 0, unknown = 0;  // in plain_unknown
    bool isdn = false;
  };
  TextTable<PlainField> plain_fields;
  std::vector<std::uint32_t> plain_counts;                            // VALID indices
  std::vector<std::pair<std::uint8_t, std::uint8_t>> plain_unknown;  // offset, length
};

struct RunState {
  RunState(ReportChannel& report, ConsoleChannel& console, timer::Clock& clock)
      : OFIL(report), CON(console), CLOCK(clock) {}

  // The straightforward forms of the tables and searches (plain scans in
  // table order) instead of the hashed and remembered ones; for checking that
  // both give the same report.
  bool STRAIGHTFORWARD = false;

  // Channels and command line.
  ReportChannel& OFIL;
  ConsoleChannel& CON;
  timer::Clock& CLOCK;
  std::unique_ptr<LineReader> NDLFIL;
  std::vector<std::string> PARAMS;
  std::string NDLNAME;
  std::string NDLMEMBER;  // the member read from an archive; empty for a plain file
  std::string CFGNAME;

  // Switches.
  bool CHECKASCII = false;
  bool CHECKPHONE = false;
  bool NEEDALLDUPE = false;
  bool KEEPCOUNT = false;
  bool CASESENSITIVE = false;

  // Configuration tables and their counts.
  std::vector<std::string> VALID;
  std::vector<Pair> SUGGEST;
  std::vector<Pair> EXCL;
  std::vector<std::string> SPEEDS;
  std::vector<Count> VALIDCOUNT, EXCLCOUNT, SPEEDCOUNT;
  ConfigIndex CFGINDEX;

  // Entry counts of the run.
  Count LINECOUNT = 0, NODECOUNT = 0;
  Count ZONECOUNT = 0, REGIONCOUNT = 0, NETCOUNT = 0, HUBCOUNT = 0;
  Count VANILLACOUNT = 0, PVTCOUNT = 0, HOLDCOUNT = 0, DOWNCOUNT = 0;
  Count ADMINCOUNT = 0, NODIALCOUNT = 0, TOTALLINES = 0;
  Count ISDNCOUNT = 0;
  Count ERRNODES = 0, ERRCOUNT = 0;
  Count HOSTCOUNT = 0;

  // Error totals of the run.
  Count SUGGESTTOTAL = 0, UNKNOWNTOTAL = 0, EXCLUSIVETOTAL = 0, TRAILINGTOTAL = 0;
  Count DUPLICATETOTAL = 0, ISOLATEDTOTAL = 0, EMPTYTOTAL = 0, EMBEDDEDTOTAL = 0;
  Count NAKEDUTOTAL = 0, LONGUTOTAL = 0, MULTIPLEXTOTAL = 0, MULTIPLEUTOTAL = 0;
  Count ZEROTOTAL = 0, OORTOTAL = 0, PHONETOTAL = 0, SPEEDTOTAL = 0, FALSEUTOTAL = 0;
  Count BADZONES = 0, BADREGIONS = 0, BADHOSTS = 0, BADHUBS = 0, BADNODES = 0;
  bool ISERROR = false;
  bool ISHEADER = false;

  // The current entry. ASTR and the fields that only the entry itself uses
  // are views of the line just read: valid until the next line is read.
  std::string_view ASTR;
  std::string_view LEAD, NAME, LOC, PHONE, SPEED;
  std::string SYSOP, SAVSYSOP, FLAGSTR;
  std::string ZONE = "0", HOST, NODE, SAVNODE;
  std::string ADR;
  bool NEEDDUPE = false;
  bool LASTWASHUB = false;

  // Per-entry indicators, reset before every line.
  bool ISNODE = false, ISVANILLA = false, ISOOR = false, ISTRAIL = false;
  char OORCHAR = 0;
  bool ISPHONE = false, ISZERO = false, BADHUB = false, LASTHUB = false;
  bool ZONESERROR = false, REGIONSERROR = false, HOSTSERROR = false, HUBSERROR = false,
       NODESERROR = false;
  bool ISFLAG = false, ISEMPTY = false, ISEMBEDDED = false, ISDUPE = false, DOUBLEX = false;
  bool ISU = false, ISMULTU = false, NAKEDU = false, LONGU = false, ISFALSEU = false;
  bool ISEXCL = false, BADSPEED = true, ISBAD = false;
  // The flag lists of the entry: views into FLAGSTR, each cut to 32 bytes.
  std::vector<std::string_view> FLAGS, UFLAGS, BADFLAGS;
  // Rows of (user flag, VALID entry it equals).
  std::vector<std::pair<std::string_view, std::size_t>> FALSEUFLAGS;
  // A flag field taken as remembered (see ConfigIndex::plain_fields): FLAGS
  // and FLAGINFO are then left empty. Valid until the next line.
  const ConfigIndex::PlainField* PLAINFIELD = nullptr;
  // What the regular flags match, parallel to FLAGS once the time flags are
  // gone.
  std::vector<ConfigIndex::FlagInfo> FLAGINFO;
  // Indices into EXCL of the pairs the entry breaks.
  std::vector<std::size_t> FEXCL;
  // The flag field as read: a view of the line. FLAGSTR becomes its copy,
  // upper-cased, once the field has to be taken apart or listed.
  std::string_view FLAGFIELD;

  // Hierarchy tables.
  NumberTable ZONES, REGIONS, HOSTS, HUBS, NODES;

  // Non-dupe hosts.
  NonDupeCollection NODUPE;
  Count NODUPECOUNT = 0;  // number of non-dupe hosts, set by its report

  // Shortest and longest entry line.
  std::string SHORTEST, LONGEST;
  std::size_t SHORTLEN = 255, LONGLEN = 0;

  // Date and time of the run header; stopwatch.
  timer::ClockReading RUNDATE;
  timer::Stopwatch WATCH;

  // The console's progress counter.
  LineCounter PROGRESS;

  // Scratch used by the report lines.
  std::string SHOWFLAG;
};

}  // namespace nvet
