// The steps of the entry checker, each taking the parts of the run it uses.
// The checker writes nothing: what it finds goes into the entry's findings.
#pragma once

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
  const Options& options;
  const ConfigIndex& index;
  const ConfigTables& config() const { return index.tables(); }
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

// The speed field against the configured speeds.
void CHECKSPEEDS(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t);

// Takes the flag field of the entry apart (empty, embedded, user flags,
// duplicates, time flags, multiple 'X', exclusive pairs); the embedded
// spaces, duplicate and multiple 'X' flags become findings at once.
void AnalyseFlags(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t, const Hierarchy& h);

// Moves the regular flags that match no VALID entry into BADFLAGS; raises the
// counts of the matching entries when KEEPCOUNT is set.
void STRIPKNOWN(const CheckContext& c, Entry& e, const FlagMemory& m, Totals& t);

// The rest of the entry's findings, in the order of the Flag Report; takes
// listed duplicate numbers out of their tables again.
void LISTFINDINGS(const CheckContext& c, Entry& e, Hierarchy& h, const FlagMemory& m, Totals& t);

}  // namespace nvet
