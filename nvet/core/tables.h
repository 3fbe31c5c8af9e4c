// The tables of the hierarchy check and of the non-dupe host collection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/finding.h"
#include "nvet/core/flat_table.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/core/types.h"

namespace nvet {

// A text of at most 255 bytes (longer ones cut) held in place, with room
// behind it, so that keeping a short field is a copy of a fixed size and no
// library call.
class HeldText {
 public:
  static constexpr std::size_t kCapacity = kMaxString;
  // The bytes behind the text that may be read: a HeldText is always
  // readable this far.
  static constexpr std::size_t kChunk = 32;

  // Copies `s`; `readable` (at least s.size()) bytes from s.data() on may
  // be read.
  void Assign(std::string_view s, std::size_t readable) {
    const std::size_t n = s.size() < kCapacity ? s.size() : kCapacity;
    if (n <= kChunk && readable >= kChunk) {
      std::memcpy(text_, s.data(), kChunk);  // a fixed size: a few moves
    } else if (n > 0) {
      std::memcpy(text_, s.data(), n);
    }
    len_ = n;
  }
  void Assign(const HeldText& o) { Assign(o.view(), kChunk); }
  // Adds `s` behind the text, as much of it as fits.
  void Append(std::string_view s, std::size_t readable) {
    const std::size_t room = kCapacity - len_;
    const std::size_t n = s.size() < room ? s.size() : room;
    if (n <= kChunk && readable >= kChunk) {
      std::memcpy(text_ + len_, s.data(), kChunk);  // a fixed size: a few moves
    } else if (n > 0) {
      std::memcpy(text_ + len_, s.data(), n);
    }
    len_ += n;
  }
  void Append(const HeldText& o) { Append(o.view(), kChunk); }
  std::string_view view() const { return std::string_view(text_, len_); }
  operator std::string_view() const { return view(); }

 private:
  char text_[kCapacity + kChunk];
  std::size_t len_ = 0;
};

// One table of numbers whose scope is a zone, region or net. It never holds
// a number twice once a reported duplicate has been taken out again, so it is
// kept as a count per stored text. Numbers written the plain way (digits
// without a leading zero, below 32768: nearly all of them) are kept as one
// bit each in a bitmap of 4 KiB that is emptied in O(1); any other text, and
// a plain number entered again while present, is counted in a hash table.
class NumberTable {
 public:
  // A plain-scan table is a plain list searched from its start.
  // `key` must outlive the table.
  NumberTable(const HashKey& key, TableMode mode);
  // Stores `number` (cut to 32) and answers how many stored entries equal it.
  Count Enter(std::string_view number) {
    if (!straightforward_) {
      if (const std::uint32_t v = DenseValue(number); v != kDense) {
        std::uint64_t& word = Word(v);
        const std::uint64_t bit = std::uint64_t{1} << (v % 64);
        if ((word & bit) == 0) {
          word |= bit;
          last_bit_ = v;  // last_ is then not looked at
          return 0;
        }
      }
    }
    return EnterOther(number);
  }
  // Takes out the entry that the last Enter stored.
  void DropLast();
  // Empties the table.
  void Reset();

  // The numbers kept as bits: 0 to kDense - 1.
  static constexpr std::uint32_t kDense = 32768;
  // The value of a number written the plain way, or kDense for any other text.
  // One step for each length: no loop over the digits.
  static std::uint32_t DenseValue(std::string_view number) {
    const auto* p = reinterpret_cast<const unsigned char*>(number.data());
    const auto digit = [p](std::size_t i) { return static_cast<std::uint32_t>(p[i]) - '0'; };
    // The first of two or more digits is 1 to 9: one test for both bounds.
    const auto lead = [p]() { return static_cast<std::uint32_t>(p[0]) - '1'; };
    switch (number.size()) {
      case 1: {
        const std::uint32_t d0 = digit(0);
        return d0 <= 9 ? d0 : kDense;
      }
      case 2: {
        const std::uint32_t d0 = lead(), d1 = digit(1);
        if (d0 > 8 || d1 > 9) return kDense;
        return (d0 + 1) * 10 + d1;
      }
      case 3: {
        const std::uint32_t d0 = lead(), d1 = digit(1), d2 = digit(2);
        if (d0 > 8 || d1 > 9 || d2 > 9) return kDense;
        return (d0 + 1) * 100 + d1 * 10 + d2;
      }
      case 4: {
        const std::uint32_t d0 = lead(), d1 = digit(1), d2 = digit(2), d3 = digit(3);
        if (d0 > 8 || d1 > 9 || d2 > 9 || d3 > 9) return kDense;
        return (d0 + 1) * 1000 + d1 * 100 + d2 * 10 + d3;
      }
      case 5: {
        const std::uint32_t d0 = lead(), d1 = digit(1), d2 = digit(2), d3 = digit(3), d4 = digit(4);
        if (d0 > 8 || d1 > 9 || d2 > 9 || d3 > 9 || d4 > 9) return kDense;
        const std::uint32_t v = (d0 + 1) * 10000 + d1 * 1000 + d2 * 100 + d3 * 10 + d4;
        return v < kDense ? v : kDense;
      }
      default:  // empty, or more than five digits
        return kDense;
    }
  }

 private:
  static constexpr std::size_t kWords = kDense / 64;
  // Enter for what the bitmap does not take.
  Count EnterOther(std::string_view number);
  // A word of the bitmap, which holds something only when its gen == gen_;
  // both side by side, so that the step for a bit is one look-up.
  struct Bits {
    std::uint64_t word;
    std::uint64_t gen;
  };
  std::uint64_t& Word(std::uint32_t value) {
    Bits& b = bits_[value / 64];
    if (b.gen != gen_) {
      b.gen = gen_;
      b.word = 0;
    }
    return b.word;
  }

  FlatTable<Count> counts_;
  std::uint32_t last_bit_ = kDense;   // the bit the last Enter set
  Count* last_ = nullptr;             // else the count it raised
  std::unique_ptr<Bits[]> bits_;
  std::uint64_t gen_ = 1;
  bool straightforward_ = false;
  std::vector<std::string> list_;
};

// A list that grows in blocks of 1024 entries: no copying and no slack of
// doubling when it grows, one allocation per block. A block is not filled
// when it is allocated, so the memory of the entries not yet used is not
// touched.
template <class T>
class BlockList {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  static constexpr std::size_t kBlock = 1024;
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return *std::launder(reinterpret_cast<T*>(&blocks_[i / kBlock][i % kBlock])); }
  const T& operator[](std::size_t i) const {
    return *std::launder(reinterpret_cast<const T*>(&blocks_[i / kBlock][i % kBlock]));
  }
  void push_back(const T& v) { Append() = v; }
  // A new entry at the end, to be filled in (it may hold what an entry
  // dropped earlier held).
  T& Append() {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique_for_overwrite<Room[]>(kBlock));
    if (size_ == made_) {
      ::new (static_cast<void*>(&blocks_[size_ / kBlock][size_ % kBlock])) T();
      ++made_;
    }
    return (*this)[size_++];
  }
  // Keeps the entries for which `keep` answers true, in their order;
  // `moved(from, to)` is told where each kept entry went.
  template <class Pred, class Moved>
  void KeepIf(Pred keep, Moved moved) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (!keep((*this)[i])) continue;
      (*this)[kept] = (*this)[i];
      moved(i, kept++);
    }
    Shrink(kept);
  }
  // Drops the entries from `n` on.
  void Shrink(std::size_t n) {
    if (n >= size_) return;
    size_ = n;
    blocks_.resize((size_ + kBlock - 1) / kBlock);
    if (made_ > blocks_.size() * kBlock) made_ = blocks_.size() * kBlock;
  }

 private:
  // The room of one entry, made an entry when first appended.
  struct Room {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  std::vector<std::unique_ptr<Room[]>> blocks_;
  std::size_t size_ = 0;
  std::size_t made_ = 0;  // the entries made so far (from the first on)
};

// Copies the `n` bytes at `from` (n at most 32) to `to` by two overlapping
// moves of a fixed size: no loop and no library call.
inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// The coordinator entries collected for the non-dupe host report, in the
// order they were read. Entries struck out by a later phone are marked dead
// and swept out now and then, so that the rows stay about as many as the
// entries still alive.
//
// A row is small and of a fixed size; its three texts (cut to their widths)
// stand one after the other in blocks of bytes of their own, only as long as
// they are, so that the memory taken grows with what the texts hold.
struct NonDupeCollection {
  // A plain-scan collection searches the rows one by one instead of through
  // the phone table, and takes struck-out rows out of `rows` at once.
  // `key` must outlive the collection.
  NonDupeCollection(const HashKey& key, TableMode mode) : straightforward(mode == TableMode::kPlainScan), key_(&key) {}

  struct Row {
    Count line = 0;          // its nodelist line
    std::uint64_t at = 0;    // where its texts start: phone, address, sysop
    std::uint32_t next_same_phone = 0;  // row index + 1; 0 ends the chain
    std::uint8_t phone_len = 0, adr_len = 0, sysop_len = 0;
    bool alive = true;
  };
  BlockList<Row> rows;
  Count alive = 0;

  void Add(std::string_view adr, std::string_view sysop, std::string_view phone, Count line) {
    Add(adr, sysop, phone, line, AddAhead(phone));
  }
  // The same, with AddAhead(phone) worked out before (nothing added or
  // struck out since).
  void Add(std::string_view adr, std::string_view sysop, std::string_view phone, Count line, std::uint64_t ahead);
  // What Add of `phone` needs of the phone table, worked out ahead: the
  // phone's hash, its slot fetched into the cache meanwhile, so that the
  // work done between the two calls hides the wait for it.
  std::uint64_t AddAhead(std::string_view phone) const {
    if (straightforward) return 0;
    const std::uint64_t hash = key_->Text(Cut(phone, FWID));
    Fetch(hash);
    return hash;
  }
  // Calls `f(finding)` for every collected entry still alive, in the order
  // they were read: a non-dupe host finding whose texts are views into the
  // collection.
  template <class F>
  void ForEachHost(F f) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      if (!row.alive) continue;
      const char* p = TextAt(row.at);
      Finding host;
      host.kind = Kind::kNonDupeHost;
      host.level = LevelOf(host.kind);
      host.line = row.line;
      host.phone = std::string_view(p, row.phone_len);
      host.address = std::string_view(p + row.phone_len, row.adr_len);
      host.sysop = std::string_view(p + row.phone_len + row.adr_len, row.sysop_len);
      f(static_cast<const Finding&>(host));
    }
  }
  // Strikes out every collected entry whose phone equals `phone`.
  void StrikePhone(std::string_view phone) { StrikePhone(phone, StrikeAhead(phone)); }
  // The same, with StrikeAhead(phone) worked out before (nothing added or
  // struck out since).
  void StrikePhone(std::string_view phone, std::uint64_t ahead) {
    if (ahead != 0) StrikeCollected(phone, ahead);
  }
  // What StrikePhone of `phone` needs, worked out ahead: 0 when the phone is
  // surely not collected, else its hash (never 0), its slot in the phone
  // table fetched into the cache meanwhile (see AddAhead).
  std::uint64_t StrikeAhead(std::string_view phone) const {
    if (alive == 0) return 0;
    if (straightforward) return 1;
    // Most phones are those of no collected entry: the filter tells so
    // without hashing the phone. A stored phone has at most FWID bytes.
    const FilterMark mark = FilterMarkOf(phone);
    if ((filter_[mark.word] & mark.bits) != mark.bits || phone.size() > FWID) return 0;
    const std::uint64_t hash = key_->Text(phone);
    Fetch(hash);
    return hash;
  }
  const bool straightforward;

 private:
  // The texts of a row take at most this many bytes; they never cross from
  // one block into the next.
  static constexpr std::size_t kRowText = FWID + ADRWID + FWID;
  static constexpr int kTextShift = 14;
  static constexpr std::size_t kTextBlock = std::size_t{1} << kTextShift;
  static_assert(kRowText <= kTextBlock);
  const char* TextAt(std::uint64_t at) const { return text_[at >> kTextShift].get() + (at & (kTextBlock - 1)); }
  char* TextAt(std::uint64_t at) { return text_[at >> kTextShift].get() + (at & (kTextBlock - 1)); }
  std::string_view PhoneOf(const Row& row) const { return std::string_view(TextAt(row.at), row.phone_len); }
  // Where texts of `n` bytes (at most kRowText) go at the end, a block
  // allocated when none has room.
  std::uint64_t TextEnd(std::size_t n) {
    if ((text_end_ & (kTextBlock - 1)) + n > kTextBlock) text_end_ = (text_end_ | (kTextBlock - 1)) + 1;
    if ((text_end_ >> kTextShift) == text_.size()) text_.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
    return text_end_;
  }

  // Per phone: the last row collected with it (row index + 1; 0: an empty
  // slot), and the low half of the phone's hash (all a table of up to 2^32
  // slots needs). The phone itself is read from that row; while the row is
  // dead, no row collected with the phone is alive.
  struct PhoneSlot {
    std::uint32_t hash = 0;
    std::uint32_t last = 0;
  };

  // Whether `phones` phones fill more than three quarters of `slots` slots:
  // the table is grown before that. The keyed hash spreads the phones, and
  // most phones that are not collected are told apart by the filter first.
  static bool Crowded(std::size_t phones, std::size_t slots) { return phones * 4 > slots * 3; }
  void Sweep();
  // Keeps the rows for which `keep` answers true and moves their texts
  // together; the blocks left empty are freed.
  template <class Pred>
  void KeepRowsIf(Pred keep);
  PhoneSlot& SlotOf(std::string_view phone, std::uint64_t hash);
  // Enters row `index` (whose phone is `phone`, of hash `hash`) into by_phone_.
  void Chain(std::uint32_t index, std::string_view phone, std::uint64_t hash);
  // StrikePhone past the filter; `hash` is the phone's (unused in the
  // plain-scan mode).
  void StrikeCollected(std::string_view phone, std::uint64_t hash);
  // Fetches the slot the phone of `hash` starts its probe at into the cache.
  void Fetch(std::uint64_t hash) const {
    if (!by_phone_.empty()) __builtin_prefetch(&by_phone_[hash & (by_phone_.size() - 1)]);
  }
  // The phone table and filter, made on the first Add.
  void Start();

  std::vector<std::unique_ptr<char[]>> text_;
  std::uint64_t text_end_ = 0;
  std::vector<PhoneSlot> by_phone_;
  std::size_t phones_ = 0;

  // Two bits per phone of a collected entry, in one word of the filter, set
  // by Add and renewed by Sweep; a phone with either bit clear is that of no
  // collected entry (two bits let through about a fifth of the phones one
  // bit lets through). The word and the bits are taken from the length and
  // the last eight bytes (the whole of a shorter phone), by two
  // multiplications whose top bits depend on all of them: a phone whose bits
  // are set by others (or on purpose) only costs the hashed look-up.
  static constexpr int kFilterWordShift = 10;  // 2^10 words, 64 Kbit
  struct FilterMark {
    std::size_t word;
    std::uint64_t bits;
  };
  static FilterMark FilterMarkOf(std::string_view phone) {
    const std::size_t n = phone.size();
    std::uint64_t w;
    if (n >= 8) {
      std::memcpy(&w, phone.data() + n - 8, 8);
    } else {
      w = ShortWord(phone.data(), n);
    }
    const std::uint64_t a = (w ^ n) * 0x9E3779B97F4A7C15ull, b = (w ^ n) * 0xC2B2AE3D27D4EB4Full;
    return {static_cast<std::size_t>(a >> (64 - kFilterWordShift)),
            (std::uint64_t{1} << (b >> 58)) | (std::uint64_t{1} << ((b >> 52) & 63))};
  }
  void SetFilterBit(std::string_view phone) {
    const FilterMark mark = FilterMarkOf(phone);
    filter_[mark.word] |= mark.bits;
  }
  std::vector<std::uint64_t> filter_;
  const HashKey* key_;
};

}  // namespace nvet
