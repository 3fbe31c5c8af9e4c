#include "nvet/check/fts_entry.h"

#include "nvet/check/fts_fields.h"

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
      h.address.assign(address_);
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

void EntryCheck::Check(std::string_view line, FtsList& out) {
  out.Clear();
  address_.clear();
  sysop_ = {};
  CheckLineLength(line, out);
  if (!line.empty() && line[0] == ';') return;
  CheckCharacters(line, out);

  const EntryFields e = SplitEntry(line);
  sysop_ = e.sysop;
  if (e.keyword == "Zone") {
    zone_.assign(e.number);
    net_.assign(e.number);
    NewScope(Scope::kZone);
  } else if (e.keyword == "Region") {
    net_.assign(e.number);
    NewScope(Scope::kRegion);
  } else if (e.keyword == "Host") {
    net_.assign(e.number);
    NewScope(Scope::kNet);
  }
  const bool coordinator = e.keyword == "Zone" || e.keyword == "Region" || e.keyword == "Host";
  if (zone_ != "0") {
    address_.assign(zone_);
    address_.push_back(':');
  }
  address_.append(net_);
  address_.push_back('/');
  address_.append(coordinator ? std::string_view("0") : e.number);

  CheckFields(e, out);
  flags_.Check(e.flags, e.name, e.phone, out);
  CheckCoordinatorFlags(e.keyword, out);
}

}  // namespace nvet::fts
