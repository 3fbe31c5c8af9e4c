#include "nvet/core/tables.h"

#include "pcstring/words.h"

namespace nvet {

NumberTable::NumberTable(const HashKey& key, TableMode mode)
    : counts_(key), straightforward_(mode == TableMode::kPlainScan) {
  if (straightforward_) return;
  bits_ = std::make_unique<Bits[]>(kWords);  // all of gen 0: older than gen_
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
  if (last_bit_ != kDense) {
    Word(last_bit_) &= ~(std::uint64_t{1} << (last_bit_ % 64));
  } else if (last_ != nullptr) {
    --*last_;
  }
  last_bit_ = kDense;
  last_ = nullptr;
}

void NumberTable::Reset() {
  counts_.Clear();
  last_ = nullptr;
  last_bit_ = kDense;
  list_.clear();
  if (straightforward_) return;
  ++gen_;  // 64 bits: never runs out
}

void NonDupeCollection::Start() {
  by_phone_.assign(64, PhoneSlot{});
  filter_.assign(std::size_t{1} << kFilterWordShift, 0);
}

NonDupeCollection::PhoneSlot& NonDupeCollection::SlotOf(std::string_view phone, std::uint64_t hash) {
  const std::size_t mask = by_phone_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    PhoneSlot& slot = by_phone_[i];
    if (slot.last == 0) return slot;
    if (slot.hash == static_cast<std::uint32_t>(hash) && pcstring::SameText(PhoneOf(rows[slot.last - 1]), phone)) {
      return slot;
    }
  }
}

void NonDupeCollection::Chain(std::uint32_t index, std::string_view phone, std::uint64_t hash) {
  PhoneSlot* slot = &SlotOf(phone, hash);
  if (slot->last == 0) {
    if (Crowded(phones_ + 1, by_phone_.size())) {
      // Grow: every phone into a table twice the size. The phones differ,
      // so each goes to the first empty slot from its place on.
      std::vector<PhoneSlot> old(by_phone_.size() * 2);
      old.swap(by_phone_);
      const std::size_t mask = by_phone_.size() - 1;
      for (const PhoneSlot& p : old) {
        if (p.last == 0) continue;
        std::size_t i = p.hash & mask;
        while (by_phone_[i].last != 0) i = (i + 1) & mask;
        by_phone_[i] = p;
      }
      slot = &SlotOf(phone, hash);
    }
    slot->hash = static_cast<std::uint32_t>(hash);
    ++phones_;
    rows[index].next_same_phone = 0;
  } else {
    // A dead last row: every row collected with the phone was struck out.
    rows[index].next_same_phone = rows[slot->last - 1].alive ? slot->last : 0;
  }
  slot->last = index + 1;
}

void NonDupeCollection::Add(std::string_view adr, std::string_view sysop, std::string_view phone, Count line,
                            std::uint64_t ahead) {
  const auto index = static_cast<std::uint32_t>(rows.size());
  Row& row = rows.Append();
  row.line = line;
  row.phone_len = static_cast<std::uint8_t>(phone.size() < FWID ? phone.size() : FWID);
  row.adr_len = static_cast<std::uint8_t>(adr.size() < ADRWID ? adr.size() : ADRWID);
  row.sysop_len = static_cast<std::uint8_t>(sysop.size() < FWID ? sysop.size() : FWID);
  row.alive = true;
  row.next_same_phone = 0;
  const std::size_t n = std::size_t{row.phone_len} + row.adr_len + row.sysop_len;
  row.at = TextEnd(n);
  char* p = TextAt(row.at);
  CopyShort(p, phone.data(), row.phone_len);
  CopyShort(p + row.phone_len, adr.data(), row.adr_len);
  CopyShort(p + row.phone_len + row.adr_len, sysop.data(), row.sysop_len);
  text_end_ += n;
  ++alive;
  if (straightforward) return;
  if (by_phone_.empty()) Start();
  const std::string_view stored(p, row.phone_len);
  SetFilterBit(stored);
  Chain(index, stored, ahead);  // the hash of `stored`, the phone cut as it is
}

void NonDupeCollection::StrikeCollected(std::string_view phone, std::uint64_t hash) {
  if (straightforward) {
    const std::size_t before = rows.size();
    KeepRowsIf([this, phone](const Row& row) { return PhoneOf(row) != phone; });
    alive -= static_cast<Count>(before - rows.size());
    return;
  }
  const PhoneSlot& slot = SlotOf(phone, hash);
  if (slot.last == 0 || !rows[slot.last - 1].alive) return;
  for (std::uint32_t i = slot.last; i != 0; i = rows[i - 1].next_same_phone) {
    rows[i - 1].alive = false;
    --alive;
  }
  const std::size_t dead = rows.size() - static_cast<std::size_t>(alive);
  if (dead >= 4096 && 2 * dead > static_cast<std::size_t>(alive)) Sweep();
}

template <class Pred>
void NonDupeCollection::KeepRowsIf(Pred keep) {
  // Texts only move towards the start: a row's texts stand behind those of
  // the rows in front of it, and the end kept grows by the same rule.
  text_end_ = 0;
  rows.KeepIf(keep, [this](std::size_t, std::size_t to) {
    Row& row = rows[to];
    const std::size_t n = std::size_t{row.phone_len} + row.adr_len + row.sysop_len;
    const std::uint64_t at = TextEnd(n);
    if (at != row.at) std::memmove(TextAt(at), TextAt(row.at), n);
    row.at = at;
    text_end_ += n;
  });
  // The block the end falls in stays (a row of empty texts may point there).
  const std::size_t blocks = rows.size() == 0 ? 0 : static_cast<std::size_t>(text_end_ >> kTextShift) + 1;
  if (blocks < text_.size()) text_.resize(blocks);
}

void NonDupeCollection::Sweep() {
  KeepRowsIf([](const Row& row) { return row.alive; });
  std::size_t size = 64;
  while (Crowded(rows.size(), size)) size *= 2;
  by_phone_.assign(size, PhoneSlot{});
  phones_ = 0;
  filter_.assign(filter_.size(), 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string_view phone = PhoneOf(rows[i]);
    SetFilterBit(phone);
    Chain(static_cast<std::uint32_t>(i), phone, key_->Text(phone));
  }
}

}  // namespace nvet
