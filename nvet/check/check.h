// The steps of the entry checker, each taking the parts of the run it uses.
// The checker writes nothing: what it finds goes into the entry's findings.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "nvet/check/entry.h"
#include "nvet/check/flag_memory.h"
#include "nvet/check/hierarchy.h"
#include "nvet/config/config_index.h"
#include "nvet/core/options.h"
#include "nvet/core/totals.h"
#include "nvet/io/scan.h"

namespace nvet {

// The parts every step reads and none changes.
struct CheckContext {
  CheckContext(const Options& o, const ConfigIndex& i)
      : options(o),
        index(i),
        check_ascii(o.CHECKASCII),
        check_phone(o.CHECKPHONE),
        keep_count(o.KEEPCOUNT),
        check_speeds(!i.tables().SPEEDS.empty()) {}
  const Options& options;
  const ConfigIndex& index;
  const ConfigTables& config() const { return index.tables(); }
  // Copies of the switches each line looks at (options.CHECKASCII, ...), and
  // whether speeds are configured, held here so that a line reads them
  // without going through the options and tables.
  const bool check_ascii, check_phone, keep_count, check_speeds;
};

// Reads the fields of `line` into the entry and checks them: kind, counts,
// hierarchy, phone, speed, flags, non-dupe hosts. `marks` are the line's
// (its commas and its last character out of range are taken from them).
void READALINE(const CheckContext& c, Entry& e, Hierarchy& h, FlagMemory& m, Totals& t, std::string_view line,
               const LineMarks& marks);

// The entry's address, worked out on first use: the hierarchy must not change
// between two uses within one entry.
inline std::string_view Address(Entry& e, const Hierarchy& h) {
  if (!e.ADRSET) {
    h.NodeAddress(e.ADR);
    e.ADRSET = true;
  }
  return e.ADR.view();
}

// Whether the flag holds "ISDN", in any case.
bool HoldsIsdn(std::string_view flag);

// The speed field against the configured speeds. Its count reaches
// t.SPEEDCOUNT through FlagMemory::AddSpeedCounts (Checker::Finish).
void CHECKSPEEDS(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t);

// Takes the flag field of the entry apart (empty, embedded, user flags,
// duplicates, time flags, multiple 'X', exclusive pairs); the embedded
// spaces, duplicate and multiple 'X' flags become findings at once.
void AnalyseFlags(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t, const Hierarchy& h);

// Moves the regular flags that match no VALID entry into BADFLAGS; raises the
// counts of the matching entries when KEEPCOUNT is set.
void STRIPKNOWN(const CheckContext& c, Entry& e, const FlagMemory& m, Totals& t);

// The rest of the entry's findings, in the order of the Flag Report; takes
// listed duplicate numbers out of their tables again. It has nothing to do
// for an entry with neither FlagsToStrip nor AnythingToList.
void LISTFINDINGS(const CheckContext& c, Entry& e, Hierarchy& h, const FlagMemory& m, Totals& t);

// Whether the regular flags of the entry still have to be stripped: their
// counts were not taken with the field's outcome (COUNTED).
inline bool FlagsToStrip(const Entry& e) { return e.ISNODE & e.ISFLAG & !e.COUNTED; }

// Whether the entry (its flags stripped) has something to list: few have.
// The indicators are read as two words (see EntryFields), so that the clean
// entries pass quickly.
static_assert(offsetof(EntryFields, NODESERROR) == offsetof(EntryFields, ISEMPTY) + 15);
static_assert(offsetof(EntryFields, BADSPEED) == offsetof(EntryFields, ISEMPTY) + 9);
static_assert(sizeof(bool) == 1);
inline bool AnythingToList(const Entry& e) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<const EntryFields*>(&e));
  std::uint64_t w[2];
  std::memcpy(w, bytes + offsetof(EntryFields, ISEMPTY), sizeof w);
  // Of the second word, the first two bytes (ISPHONE, BADSPEED) tell of a node.
  constexpr std::uint64_t kNodeBytes =
      std::bit_cast<std::uint64_t>(std::array<unsigned char, 8>{0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
  const bool lists = (e.BADFLAGS.size() | e.FALSEUFLAGS.size() | e.FEXCL.size()) != 0;
  const bool node = ((w[0] | (w[1] & kNodeBytes)) != 0) | lists;
  return (e.ISNODE & node) | ((w[1] & ~kNodeBytes) != 0);
}

}  // namespace nvet
