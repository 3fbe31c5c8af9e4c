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
    if (!prefix_made_) {
      // zone:net/ (net/ before the first Zone entry), made anew only when the
      // zone or the net changes.
      prefix_made_ = true;
      prefix_.clear();
      if (zone_ != "0") {
        prefix_.assign(zone_);
        prefix_.push_back(':');
      }
      prefix_.append(net_);
      prefix_.push_back('/');
    }
    address_.assign(prefix_);
    address_.append(coordinator_entry_ ? std::string_view("0") : number_);
  }
  return address_;
}

EntryFields EntryCheck::SplitUnmarked(std::string_view line) {
  if (line.size() <= LineMarks::kMarkedBytes) {
    LineMarks own;
    MarkLine(line, own);
    odd_ = own.HasOdd() ? own.last_odd : std::string_view::npos;
    return FieldsAt(line, own.comma, own.commas);
  }
  odd_ = LastOdd(line);
  return SplitEntry(line);
}

void EntryCheck::Check(std::string_view line, FtsList& out, const LineMarks* given) {
  out.Clear();
  address_.clear();
  address_made_ = true;  // empty for a comment line
  sysop_ = {};
  odd_ = 0;  // unknown: a comment line is not looked through
  CheckLineLength(line, out);
  if (!line.empty() && line[0] == ';') return;
  // The commas and the last byte out of range from the reader's marks (one
  // scan, 16 or 32 bytes at a time), else found here.
  const EntryFields e = given != nullptr && given->length == line.size() ? FieldsAt(line, given->comma, given->commas)
                                                                        : SplitUnmarked(line);
  if (given != nullptr && given->length == line.size()) {
    odd_ = given->HasOdd() ? given->last_odd : std::string_view::npos;
  }
  CheckCharacters(line, odd_, out);

  sysop_ = e.sysop;
  number_ = e.number;
  address_made_ = false;
  coordinator_entry_ = false;
  if (e.keyword.empty()) {
    // a node: the usual entry
  } else if (e.keyword == "Zone") {
    zone_.assign(e.number);
    net_.assign(e.number);
    prefix_made_ = false;
    NewScope(Scope::kZone);
    coordinator_entry_ = true;
  } else if (e.keyword == "Region") {
    net_.assign(e.number);
    prefix_made_ = false;
    NewScope(Scope::kRegion);
    coordinator_entry_ = true;
  } else if (e.keyword == "Host") {
    net_.assign(e.number);
    prefix_made_ = false;
    NewScope(Scope::kNet);
    coordinator_entry_ = true;
  }

  CheckFields(e, out);
  flags_.Check(e.flags, e.name, e.phone, out);
  if (flags_.HasAnyCoordinatorFlag()) CheckCoordinatorFlags(e.keyword, out);
}

}  // namespace nvet::fts
