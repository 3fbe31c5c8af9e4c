// The entry checker: reads one nodelist line and analyses it.
#pragma once

#include <string_view>

#include "nvet/config/run_state.h"

namespace nvet {

// Sets the per-entry indicators to their start values.
void ResetEntry(RunState& r);

// Reads one line of the nodelist, shows the progress counter and analyses
// the line: fields, kind, hierarchy, phone, flags, non-dupe hosts.
void READALINE(RunState& r);

// The current address: HOST/NODE before the first zone, ZONE:HOST/NODE after.
void SETADR(RunState& r);

// Whether the flag holds "ISDN", in any case.
bool HoldsIsdn(std::string_view flag);

// The speed field against the configured speeds.
void CHECKSPEEDS(RunState& r);

// Takes the flag field of the entry apart (empty, embedded, user flags,
// duplicates, time flags, multiple 'X', exclusive pairs).
void AnalyseFlags(RunState& r);

// What `flag` matches: the VALID entries it counts for and whether it opens
// an EXCL pair, worked out on its first appearance and remembered while the
// cache has room. The answer's list is valid until DropPassingFlagLists.
ConfigIndex::FlagInfo LookUpFlag(RunState& r, std::string_view flag);

// Drops the lists of the flags that were worked out but not remembered;
// only between entries.
void DropPassingFlagLists(RunState& r);

// Does the regular flag at `position` match a VALID entry; raises the counts
// of the matching entries when KEEPCOUNT is set.
bool ISMATCH(RunState& r, std::size_t position);

// Moves the regular flags that match no VALID entry into BADFLAGS.
void STRIPKNOWN(RunState& r);

// Lists every flag of BADFLAGS, with its suggestion when one exists.
void TRYSUGGEST(RunState& r);

// Lists what the entry checker found for the entry just read, counts the
// errors and the entries in error, and takes listed duplicates out of their
// tables again.
void WRITEENTRYERRORS(RunState& r);

}  // namespace nvet
