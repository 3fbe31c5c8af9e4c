// Current address, number tables and the non-dupe host collection.
#include "nvet/check/check.h"

namespace nvet {

Count NumberTable::Enter(std::string_view number) {
  // A stored text has at most 32 bytes, so a longer number equals none.
  Count equal = 0;
  if (number.size() <= FWID) {
    const auto it = counts_.find(number);
    if (it != counts_.end()) equal = it->second;
  }
  last_.assign(Cut(number, FWID));
  ++counts_[last_];
  return equal;
}

void NumberTable::DropLast() {
  const auto it = counts_.find(last_);
  if (it != counts_.end() && --it->second == 0) counts_.erase(it);
}

void NumberTable::Reset() { counts_.clear(); }

void NonDupeCollection::Add(std::string_view adr, std::string_view sysop, std::string_view phone) {
  rows.push_back(Row{std::string(Cut(adr, ADRWID)), std::string(Cut(sysop, FWID)),
                     std::string(Cut(phone, FWID)), true});
  by_phone[rows.back().phone].push_back(rows.size() - 1);
  ++alive;
}

void NonDupeCollection::StrikePhone(std::string_view phone) {
  if (alive == 0 || phone.size() > FWID) return;
  const auto it = by_phone.find(phone);
  if (it == by_phone.end()) return;
  for (const std::size_t i : it->second) {
    if (rows[i].alive) {
      rows[i].alive = false;
      --alive;
    }
  }
  by_phone.erase(it);
}

void SETADR(RunState& r) {
  r.ADR.clear();
  if (r.ZONE != "0") {
    r.ADR.append(r.ZONE);
    r.ADR.push_back(':');
  }
  r.ADR.append(r.HOST);
  r.ADR.push_back('/');
  r.ADR.append(r.NODE);
}

}  // namespace nvet
