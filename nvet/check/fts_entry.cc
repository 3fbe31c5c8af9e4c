#include "nvet/check/fts_entry.h"

#include "nvet/check/fts_fields.h"
#include "nvet/io/linereader.h"

namespace nvet::fts {

void EntryCheck::NewScope(Scope s) {
  for (std::size_t i = 0; i < holders_.size(); ++i) {
    if (kCoordinatorFlags[i].scope >= s) holders_[i].held = false;
  }
}

void EntryCheck::CheckCoordinatorFlags(std::string_view keyword, FtsList& out) {
  if (!flags_.HasAnyCoordinatorFlag()) return;
  for (std::size_t i = 0; i < holders_.size(); ++i) {
    if (!flags_.HasCoordinatorFlag(i)) continue;
    Holder& h = holders_[i];
    if (!h.held) {
      h.held = true;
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

std::string_view EntryCheck::address() {
  if (!address_made_) {
    address_made_ = true;
    if (zone_ != "0") {
      address_.assign(zone_);
      address_.push_back(':');
    }
    address_.append(net_);
    address_.push_back('/');
    address_.append(coordinator_entry_ ? std::string_view("0") : number_);
  }
  return address_;
}

void EntryCheck::Check(std::string_view line, FtsList& out, const LineMarks* given) {
  out.Clear();
  address_.clear();
  address_made_ = true;  // empty for a comment line
  sysop_ = {};
  odd_ = 0;  // unknown: a comment line is not looked through
  CheckLineLength(line, out);
  if (!line.empty() && line[0] == ';') return;
  EntryFields e;
  if (line.size() <= LineMarks::kMarkedBytes) {
    // One scan (16 or 32 bytes at a time) finds the commas and the last byte
    // out of range; the reader's when it has made it.
    LineMarks own;
    if (given == nullptr || given->length != line.size()) {
      MarkLine(line, own);
      given = &own;
    }
    const LineMarks& marks = *given;
    e = FieldsAt(line, marks.comma, marks.commas);
    odd_ = marks.HasOdd() ? marks.last_odd : std::string_view::npos;
  } else {
    e = SplitEntry(line);
    odd_ = LastOdd(line);
  }
  CheckCharacters(line, odd_, out);

  sysop_ = e.sysop;
  number_ = e.number;
  address_made_ = false;
  coordinator_entry_ = false;
  if (e.keyword == "Zone") {
    zone_.assign(e.number);
    net_.assign(e.number);
    NewScope(Scope::kZone);
    coordinator_entry_ = true;
  } else if (e.keyword == "Region") {
    net_.assign(e.number);
    NewScope(Scope::kRegion);
    coordinator_entry_ = true;
  } else if (e.keyword == "Host") {
    net_.assign(e.number);
    NewScope(Scope::kNet);
    coordinator_entry_ = true;
  }

  CheckFields(e, out);
  flags_.Check(e.flags, e.name, e.phone, out);
  CheckCoordinatorFlags(e.keyword, out);
}

}  // namespace nvet::fts
