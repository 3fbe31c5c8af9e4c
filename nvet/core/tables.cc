#include "nvet/core/tables.h"

#include "pcstring/words.h"

namespace nvet {

NumberTable::NumberTable(const HashKey& key, TableMode mode)
    : counts_(key), straightforward_(mode == TableMode::kPlainScan) {
  if (straightforward_) return;
  bits_ = std::make_unique<std::uint64_t[]>(kWords);
  gen_of_ = std::make_unique<std::uint32_t[]>(kWords);  // all 0: older than gen_
}

Count NumberTable::EnterOther(std::string_view number) {
  if (straightforward_) {
    Count equal = 0;
    for (const std::string& stored : list_) equal += stored == number ? 1 : 0;
    list_.emplace_back(Cut(number, FWID));
    return equal;
  }
  last_bit_ = kDense;
  if (DenseValue(number) != kDense) {
    // A plain number present already: the entries beyond the first are
    // counted by text.
    Count& more = counts_.FindOrInsert(number);
    const Count equal = 1 + more;
    ++more;
    last_ = &more;
    return equal;
  }
  // A stored text has at most 32 bytes, so a longer number equals none.
  Count& stored = counts_.FindOrInsert(Cut(number, FWID));
  const Count equal = number.size() > FWID ? 0 : stored;
  ++stored;
  last_ = &stored;  // the table does not change before the entry is listed
  return equal;
}

void NumberTable::DropLast() {
  if (straightforward_) {
    if (!list_.empty()) list_.pop_back();
    return;
  }
  if (last_bit_ != kDense) Word(last_bit_) &= ~(std::uint64_t{1} << (last_bit_ % 64));
  if (last_ != nullptr) --*last_;
  last_bit_ = kDense;
  last_ = nullptr;
}

void NumberTable::Reset() {
  counts_.Clear();
  last_ = nullptr;
  last_bit_ = kDense;
  list_.clear();
  if (straightforward_) return;
  if (++gen_ == 0) {  // generations ran out: start the words afresh
    for (std::size_t i = 0; i < kWords; ++i) gen_of_[i] = 0;
    gen_ = 1;
  }
}

NonDupeCollection::PhoneSlot& NonDupeCollection::SlotOf(std::string_view phone, std::uint64_t hash) {
  const std::size_t mask = by_phone.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    PhoneSlot& slot = by_phone[i];
    if (slot.key_row == 0) return slot;
    if (slot.hash == static_cast<std::uint32_t>(hash) && pcstring::SameText(rows[slot.key_row - 1].phone.view(), phone)) {
      return slot;
    }
  }
}

void NonDupeCollection::Add(std::string_view adr, std::string_view sysop, std::string_view phone, Count line) {
  const auto index = static_cast<std::uint32_t>(rows.size());
  Row& row = rows.Append();
  row.adr.Set(adr);
  row.sysop.Set(sysop);
  row.phone.Set(phone);
  row.alive = true;
  row.next_same_phone = 0;
  lines.push_back(line);
  ++alive;
  if (straightforward) return;
  const std::string_view stored = rows[index].phone.view();
  SetFilterBit(stored);
  const std::uint64_t hash = key_->Text(stored);
  PhoneSlot* slot = &SlotOf(stored, hash);
  if (slot->key_row == 0) {
    if ((phones + 1) * 2 > by_phone.size()) {
      // Grow: every phone into a table twice the size.
      std::vector<PhoneSlot> old(by_phone.size() * 2);
      old.swap(by_phone);
      for (const PhoneSlot& p : old) {
        if (p.key_row != 0) SlotOf(rows[p.key_row - 1].phone.view(), p.hash) = p;
      }
      slot = &SlotOf(stored, hash);
    }
    *slot = PhoneSlot{static_cast<std::uint32_t>(hash), index + 1, 0};
    ++phones;
  }
  rows[index].next_same_phone = slot->last;
  slot->last = index + 1;
}

void NonDupeCollection::StrikeCollected(std::string_view phone) {
  if (straightforward) {
    const std::size_t before = rows.size();
    KeepRowsIf([phone](const Row& row) { return row.phone.view() != phone; });
    alive -= static_cast<Count>(before - rows.size());
    return;
  }
  if (phone.size() > FWID) return;
  PhoneSlot& slot = SlotOf(phone, key_->Text(phone));
  if (slot.key_row == 0 || slot.last == 0) return;
  for (std::uint32_t i = slot.last; i != 0; i = rows[i - 1].next_same_phone) {
    Row& row = rows[i - 1];
    if (row.alive) {
      row.alive = false;
      --alive;
    }
  }
  slot.last = 0;
  const std::size_t dead = rows.size() - static_cast<std::size_t>(alive);
  if (dead >= 4096 && 2 * dead > static_cast<std::size_t>(alive)) Sweep();
}

void NonDupeCollection::Sweep() {
  KeepRowsIf([](const Row& row) { return row.alive; });
  std::size_t size = 64;
  while (size < 2 * rows.size()) size *= 2;
  by_phone.assign(size, PhoneSlot{});
  phones = 0;
  filter_.assign(filter_.size(), 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string_view phone = rows[i].phone.view();
    SetFilterBit(phone);
    const std::uint64_t hash = key_->Text(phone);
    PhoneSlot& slot = SlotOf(phone, hash);
    if (slot.key_row == 0) {
      slot = PhoneSlot{static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(i + 1), 0};
      ++phones;
    }
    rows[i].next_same_phone = slot.last;
    slot.last = static_cast<std::uint32_t>(i + 1);
  }
}

}  // namespace nvet
