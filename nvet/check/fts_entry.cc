/*
 * Checks nodelist lines in file order, carrying the zone, the net and the holders of coordinator
 * flags from one line to the next. CheckOther splits a line, sets its address state, then checks
 * fields and flags. Coordinator flags come last, as they need both the parsed flags and the
 * current address. A Zone, Region or Host entry frees flags before its own are claimed.
 */
#include "nvet/check/fts_entry.h"

#include <cstring>

#include "nvet/check/fts_fields.h"
#include "nvet/io/linereader.h"

namespace nvet::fts {

void EntryCheck::NewScope(Scope s) {
  for (std::size_t i = 0; i < holders_.size(); ++i) {
    // Scopes compare from wide to narrow: a new region frees the region's and the net's flags, but
    // the zone's stay held.
    if (kCoordinatorFlags[i].scope >= s) holders_[i].held = false;
  }
}

void EntryCheck::CheckCoordinatorFlags(std::string_view keyword, FtsList& out) {
  for (std::size_t i = 0; i < holders_.size(); ++i) {
    if (!flags_.HasCoordinatorFlag(i)) continue;
    Holder& h = holders_[i];
    if (!h.held) {
      h.held = true;
      // A copy, because address() views a buffer that the next address overwrites. The first
      // holder stays, so a third claimant is reported against it too.
      h.address.assign(address());
      continue;
    }
    std::string& d = out.Add(Kind::kCoordinatorFlag);
    d.assign(kCoordinatorFlags[i].name);
    d.append(" also at ");
    d.append(h.address);
  }
  if (keyword == "Host" && flags_.HasNetCoordinatorFlag()) {
    out.Add(Kind::kCoordinatorFlag).assign(kNetCoordinatorFlag).append(" on the Host entry");
  }
}

void EntryCheck::MakePrefix() {
  // zone:net/ (net/ before the first Zone entry), made anew only when the
  // zone or the net changes; the node number goes behind it.
  prefix_made_ = true;
  address_.clear();
  if (zone_ != "0") {
    address_.assign(zone_);
    address_.push_back(':');
  }
  address_.append(net_);
  address_.push_back('/');
  prefix_length_ = address_.size();
  // Room for the word MakeAddress stores whole: with the prefix "5/" the buffer has 10 bytes and
  // the number starts at offset 2.
  address_.resize(prefix_length_ + 8);
}

void EntryCheck::GrowAddress(std::size_t size) { address_.resize(size); }

EntryFields EntryCheck::SplitUnmarked(std::string_view line, std::size_t& odd) {
  if (line.size() <= LineMarks::kMarkedBytes) {
    LineMarks own;
    MarkLine(line, own);
    odd = own.HasOdd() ? own.last_odd : std::string_view::npos;
    return FieldsAt(line, own.comma, own.commas);
  }
  odd = LastOdd(line);
  return SplitEntry(line);
}

bool EntryCheck::TakeKeyword(std::string_view keyword, std::string_view number) {
  // By length first: Hub, Pvt, Hold and Down (the most) change nothing.
  if (keyword.size() == 4 && keyword == "Host") return TakeScope(Scope::kNet, number);
  if (keyword.size() == 4 && keyword == "Zone") return TakeScope(Scope::kZone, number);
  if (keyword.size() == 6 && keyword == "Region") return TakeScope(Scope::kRegion, number);
  return IsKeywordAt(keyword.data(), keyword.size());
}

bool EntryCheck::TakeScope(Scope scope, std::string_view number) {
  if (scope == Scope::kZone) zone_.assign(number);
  // A region's number also serves as the net: Region 24 in zone 2 gives 2:24/0.
  net_.assign(number);
  prefix_made_ = false;
  NewScope(scope);
  coordinator_entry_ = true;
  return true;
}

void EntryCheck::CheckOther(std::string_view line, FtsList& out, const LineMarks* given, const KnownField& known) {
  CheckLineLength(line, out);
  comment_ = true;  // no address until the line is known to be an entry
  // Check may have set usual_ for this same line before meeting an unknown keyword; left set, it
  // would hide the views TakeEntry stores.
  usual_ = nullptr;
  sysop_ = {};
  if (!line.empty() && line[0] == ';') return;
  std::size_t odd = std::string_view::npos;  // the last byte out of range
  const bool marked = given != nullptr && given->length == line.size();
  if (marked && given->HasOdd()) odd = given->last_odd;
  const EntryFields e = marked ? FieldsAt(line, given->comma, given->commas) : SplitUnmarked(line, odd);
  CheckCharacters(line, odd, out);
  TakeEntry(e.keyword, e.number, e.sysop);
  if (!marked || given->commas != 7 || !UsualFieldsPass(line, given->comma)) CheckFields(e, out);
  flags_.Check(e.flags, e.name, e.phone, out, known);
  if (flags_.HasAnyCoordinatorFlag()) CheckCoordinatorFlags(e.keyword, out);
}

}  // namespace nvet::fts
