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
  Row row{InlineText<ADRWID>(adr), InlineText<FWID>(sysop), InlineText<FWID>(phone), true, 0};
  if (!straightforward) {
    std::uint32_t& last = by_phone.FindOrInsert(row.phone.view());
    row.next_same_phone = last;
    last = static_cast<std::uint32_t>(rows.size() + 1);
  }
  rows.push_back(row);
  ++alive;
}

void NonDupeCollection::StrikePhone(std::string_view phone) {
  if (alive == 0) return;
  if (straightforward) {
    const std::size_t before = rows.size();
    rows.KeepIf([phone](const Row& row) { return row.phone.view() != phone; });
    alive -= static_cast<Count>(before - rows.size());
    return;
  }
  std::uint32_t* last = by_phone.Find(phone);
  if (last == nullptr || *last == 0) return;
  for (std::uint32_t i = *last; i != 0; i = rows[i - 1].next_same_phone) {
    Row& row = rows[i - 1];
    if (row.alive) {
      row.alive = false;
      --alive;
    }
  }
  *last = 0;
  const std::size_t dead = rows.size() - static_cast<std::size_t>(alive);
  if (dead >= 4096 && 2 * dead > static_cast<std::size_t>(alive)) Sweep();
}

void NonDupeCollection::Sweep() {
  rows.KeepIf([](const Row& row) { return row.alive; });
  by_phone = FlatTable<std::uint32_t>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::uint32_t& last = by_phone.FindOrInsert(rows[i].phone.view());
    rows[i].next_same_phone = last;
    last = static_cast<std::uint32_t>(i + 1);
  }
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
  if (r.ADR.size() > kMaxString) r.ADR.resize(kMaxString);  // a string of 255 characters
}

}  // namespace nvet
