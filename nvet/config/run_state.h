// The run state: every counter, indicator, string, channel and table of one
// run. A run creates one, works on it from start-up to shutdown and drops it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nvet/core/finding.h"
#include "nvet/core/flat_table.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/core/tables.h"
#include "nvet/core/types.h"
#include "nvet/io/channels.h"
#include "nvet/io/linereader.h"
#include "timer/timer.h"

namespace nvet {

// Lookup structures derived from the configuration tables once they are read;
// each gives exactly the answer of a scan of its table in table order.
struct ConfigIndex {
  explicit ConfigIndex(const HashKey& key)
      : valid_first(key), star_rules(key), query_rules(key), valid_upper(key), suggest_first(key),
        excl_first(key), speed_first(key), flag_cache(key), short_multiplier(key.Multiplier()) {}

  // The bytes each cache of remembered results (flag_cache with flag_lists,
  // plain_fields with its lists) may take; when one is full, what it does not
  // hold is worked out again each time it is needed.
  static constexpr std::size_t kCacheBytes = std::size_t{16} << 20;

  // VALID: first index of each exact text, plus 1, and the entries holding
  // '?' or '*'.
  FlatTable<std::size_t> valid_first;
  std::vector<std::size_t> valid_patterns;
  // A run of indices in one of the lists below.
  struct Span {
    std::uint32_t at = 0, count = 0;
  };
  // The '?' and '*' rules of the VALID entries, indexed so that a flag meets
  // only the rules that match it. A '*' rule matches a flag that begins with
  // the entry's text in front of its first '*': star_rules holds, per such
  // text, its entries in table order. A '?' rule matches a flag of the
  // entry's length that begins with the text in front of its first '?':
  // query_rules is keyed by that text followed by one byte holding the
  // length. Both spans are of rule_list. The masks have bit L set when some
  // key text has L bytes, so a flag is looked up only at those lengths.
  FlatTable<Span> star_rules, query_rules;
  std::vector<std::uint32_t> rule_list;
  // The positions of the first '*' and '?' that occur, one bit per position
  // 0 to 255 (values are cut to 32 characters, with --fts to a line's 255).
  std::array<std::uint64_t, 4> star_lengths{}, query_lengths{};
  // VALID entries by their upper-cased text: where their indices (in table
  // order) stand in valid_upper_list, and how many.
  FlatTable<Span> valid_upper;
  std::vector<std::uint32_t> valid_upper_list;
  // SUGGEST: first index of each first value, plus 1.
  FlatTable<std::size_t> suggest_first;
  // EXCL: the first values (any value), and every index of each pair of
  // values, in table order, as a span of excl_list. The key of a pair is its
  // first value, its second value and one byte holding the first's length.
  FlatTable<bool> excl_first;
  TextTable<Span> excl_pairs;
  std::vector<std::uint32_t> excl_list;
  // SPEEDS: first index of each speed, plus 1.
  FlatTable<std::size_t> speed_first;
  std::string last_speed = std::string(1, '\0') + "?";  // never a field's text
  std::size_t last_speed_first = 0;

  // What matching a flag text gives, worked out once per distinct text and
  // remembered while the cache has room: the VALID entries whose counts it
  // raises (in order, an entry twice when both its '?' and '*' rules match;
  // without KEEPCOUNT only the first, as nothing is counted) and whether it
  // is the first flag of an EXCL pair. The lists live in `flag_lists`: those
  // of remembered flags in its first `flag_lists_kept` entries, those of the
  // current entry's other flags behind them until the next entry.
  struct FlagInfo {
    std::uint32_t valid_at = 0, valid_len = 0;
    bool excl_first = false;
  };
  FlatTable<FlagInfo> flag_cache;
  std::vector<std::uint32_t> flag_lists;
  std::size_t flag_lists_kept = 0;
  std::vector<std::uint64_t> match_rows;  // scratch of the matching
  // In front of flag_cache, for flags of up to 8 bytes (most are): one slot
  // per hash value, the flag held as a word.
  struct ShortFlag {
    std::uint64_t word = 0;
    std::uint8_t len = 0xFF;  // no flag
    FlagInfo info;
  };
  std::vector<ShortFlag> short_flags = std::vector<ShortFlag>(1024);
  std::uint64_t short_multiplier;  // odd, drawn from the run's seed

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
  RunState(ReportChannel& report, ConsoleChannel& console, timer::Clock& clock, std::uint64_t hash_seed)
      : HASHKEY(hash_seed), OFIL(report), CON(console), CLOCK(clock), CFGINDEX(HASHKEY), ZONES(HASHKEY),
        REGIONS(HASHKEY), HOSTS(HASHKEY), HUBS(HASHKEY), NODES(HASHKEY), NODUPE(HASHKEY) {}

  // The keyed hash of every table of the run; its seed is drawn per run.
  const HashKey HASHKEY;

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
  std::string CFGNAME;

  // Switches.
  bool CHECKASCII = false;
  bool CHECKPHONE = false;
  bool NEEDALLDUPE = false;
  bool KEEPCOUNT = false;
  bool CASESENSITIVE = false;
  // --fts: the standards' rules as well, and the classic rules they changed
  // in their changed form.
  bool FTS = false;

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
  // The findings of the standards' rules by kind (--fts).
  std::array<Count, kKindCount> FTSCOUNT{};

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
