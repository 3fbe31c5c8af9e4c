// The tables of the hierarchy check and of the non-dupe host collection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/flat_table.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/core/types.h"

namespace nvet {

// One table of numbers whose scope is a zone, region or net. It never holds
// a number twice once a reported duplicate has been taken out again, so it is
// kept as a count per stored text.
class NumberTable {
 public:
  explicit NumberTable(const HashKey& key) : counts_(key) {}
  // Stores `number` (cut to 32) and answers how many stored entries equal it.
  Count Enter(std::string_view number);
  // Takes out the entry that the last Enter stored.
  void DropLast();
  // Empties the table.
  void Reset();
  // Keeps the table as a plain list searched from its start, the simplest
  // form, against which the hashed one is checked.
  void MakeStraightforward() { straightforward_ = true; }

 private:
  FlatTable<Count> counts_;
  Count* last_ = nullptr;  // the count the last Enter raised
  bool straightforward_ = false;
  std::vector<std::string> list_;
};

// A short text stored inline: at most N bytes, longer values cut.
template <std::size_t N>
class InlineText {
 public:
  InlineText() = default;
  explicit InlineText(std::string_view s) {
    len_ = static_cast<std::uint8_t>(s.size() > N ? N : s.size());
    if (len_ > 0) std::memcpy(text_, s.data(), len_);
  }
  std::string_view view() const { return std::string_view(text_, len_); }

 private:
  char text_[N] = {};
  std::uint8_t len_ = 0;
};

// A list that grows in blocks of 1024 entries: no copying and no slack of
// doubling when it grows, one allocation per block.
template <class T>
class BlockList {
 public:
  static constexpr std::size_t kBlock = 1024;
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  void push_back(const T& v) {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<T[]>(kBlock));
    (*this)[size_++] = v;
  }
  // Keeps the entries for which `keep` answers true, in their order.
  template <class Pred>
  void KeepIf(Pred keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (keep((*this)[i])) (*this)[kept++] = (*this)[i];
    }
    size_ = kept;
    blocks_.resize((size_ + kBlock - 1) / kBlock);
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

// The coordinator entries collected for the non-dupe host report, in the
// order they were read. Entries struck out by a later phone are marked dead
// and swept out now and then, so that the rows stay about as many as the
// entries still alive.
struct NonDupeCollection {
  explicit NonDupeCollection(const HashKey& key) : key_(&key) {}
  struct Row {
    InlineText<ADRWID> adr;
    InlineText<FWID> sysop;
    InlineText<FWID> phone;
    bool alive = true;
    std::uint32_t next_same_phone = 0;  // row index + 1; 0 ends the chain
  };
  BlockList<Row> rows;
  // Per phone: the last row collected with it (row index + 1; 0: none
  // alive). The phone itself is not stored here but read from a row that
  // holds it, so a slot takes 16 bytes.
  struct PhoneSlot {
    std::uint64_t hash = 0;  // 0: empty
    std::uint32_t key_row = 0;
    std::uint32_t last = 0;
  };
  std::vector<PhoneSlot> by_phone = std::vector<PhoneSlot>(64);
  std::size_t phones = 0;
  Count alive = 0;

  void Add(std::string_view adr, std::string_view sysop, std::string_view phone);
  // Strikes out every collected entry whose phone equals `phone`.
  void StrikePhone(std::string_view phone);
  // Searches the rows one by one instead of through `by_phone`, and takes
  // struck-out rows out of `rows` at once.
  bool straightforward = false;

 private:
  void Sweep();
  PhoneSlot& SlotOf(std::string_view phone, std::uint64_t hash);
  const HashKey* key_;
};

}  // namespace nvet
