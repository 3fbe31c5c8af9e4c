// Current address, number tables and the non-dupe host collection.
#include "nvet/check/check.h"

namespace nvet {

Count NumberTable::Enter(std::string_view number) {
  if (straightforward_) {
    Count equal = 0;
    for (const std::string& stored : list_) equal += stored == number ? 1 : 0;
    list_.emplace_back(Cut(number, FWID));
    return equal;
  }
  // A stored text has at most 32 bytes, so a longer number equals none.
  last_.assign(Cut(number, FWID));
  auto [stored, inserted] = counts_.Insert(last_);
  const Count equal = number.size() > FWID ? 0 : stored;
  ++stored;
  return equal;
}

void NumberTable::DropLast() {
  if (straightforward_) {
    if (!list_.empty()) list_.pop_back();
    return;
  }
  if (Count* stored = counts_.Find(last_)) --*stored;
}

void NumberTable::Reset() {
  counts_.Clear();
  list_.clear();
}

void NonDupeCollection::Add(std::string_view adr, std::string_view sysop, std::string_view phone) {
  if (straightforward) {
    rows.push_back(Row{std::string(Cut(adr, ADRWID)), std::string(Cut(sysop, FWID)),
                       std::string(Cut(phone, FWID)), true, 0});
    ++alive;
    return;
  }
  std::size_t& last = by_phone.FindOrInsert(Cut(phone, FWID));
  rows.push_back(Row{std::string(Cut(adr, ADRWID)), std::string(Cut(sysop, FWID)),
                     std::string(Cut(phone, FWID)), true, last});
  last = rows.size();
  ++alive;
}

void NonDupeCollection::StrikePhone(std::string_view phone) {
  if (alive == 0) return;
  if (straightforward) {
    const std::size_t before = rows.size();
    std::erase_if(rows, [phone](const Row& row) { return row.phone == phone; });
    alive -= static_cast<Count>(before - rows.size());
    return;
  }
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
