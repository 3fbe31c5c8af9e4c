// Current address, number tables and the non-dupe host collection.
#include "nvet/check/check.h"

namespace nvet {

Count NumberTable::Enter(std::string_view number) {
  // A stored text has at most 32 bytes, so a longer number equals none.
  last_.assign(Cut(number, FWID));
  auto [stored, inserted] = counts_.Insert(last_);
  const Count equal = number.size() > FWID ? 0 : stored;
  ++stored;
  return equal;
}

void NumberTable::DropLast() {
  if (Count* stored = counts_.Find(last_)) --*stored;
}

void NumberTable::Reset() { counts_.Clear(); }

void NonDupeCollection::Add(std::string_view adr, std::string_view sysop, std::string_view phone) {
  std::size_t& last = by_phone.FindOrInsert(Cut(phone, FWID));
  rows.push_back(Row{std::string(Cut(adr, ADRWID)), std::string(Cut(sysop, FWID)),
                     std::string(Cut(phone, FWID)), true, last});
  last = rows.size();
  ++alive;
}

void NonDupeCollection::StrikePhone(std::string_view phone) {
  if (alive == 0) return;
  std::size_t* last = by_phone.Find(phone);
  if (last == nullptr) return;
  for (std::size_t i = *last; i != 0; i = rows[i - 1].next_same_phone) {
    Row& row = rows[i - 1];
    if (row.alive) {
      row.alive = false;
      --alive;
    }
  }
  *last = 0;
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
