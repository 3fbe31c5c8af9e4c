// A hash table of short byte-string keys (up to 32 bytes stored inline, longer
// ones in a TextTable of their own), open addressing with linear probing,
// hashed with the run's keyed hash. Emptying it is O(1): every slot carries
// the generation it was written in, and a slot of an older generation is
// empty. Nothing is ever erased; callers keep a "nothing here" value instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "nvet/core/keyed_hash.h"
#include "pcstring/words.h"
#include <vector>

namespace nvet {

// Texts of any length mapped to small records of type V, kept one after the
// other and found through slots of 8 bytes: where a record is and 32 bits of
// its text's hash, so that the slots of a large table take few pages and a
// probe that meets another text rarely looks at it. The caller hashes (with
// HashKey::Text, never 0). A record's address holds until the next Insert.
template <class V>
class TextTable {
 public:
  TextTable() { Clear(); }

  V* Find(std::string_view key, std::uint64_t h) { return const_cast<V*>(std::as_const(*this).Find(key, h)); }
  const V* Find(std::string_view key, std::uint64_t h) const {
    const std::size_t mask = slots_.size() - 1;
    const auto check = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot s = slots_[i];
      if (s.record == 0) return nullptr;
      if (s.check != check) continue;
      const Record& r = records_[s.record - 1];
      if (r.hash == h && r.len == key.size() && pcstring::SameBytes(keys_.data() + r.at, key.data(), key.size())) {
        return &r.value;
      }
    }
  }

  void Insert(std::string_view key, std::uint64_t h, const V& value) {
    records_.push_back(Record{h, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size()), value});
    keys_.append(key);
    if (records_.size() * 2 > slots_.size()) {
      Grow();
    } else {
      Place(h, records_.size());
    }
  }

  // Calls f(value) for the record of every text, in the order of insertion.
  template <class F>
  void ForEachValue(F f) {
    for (Record& r : records_) f(r.value);
  }

  void Clear() {
    slots_.assign(64, Slot{});
    records_.clear();
    keys_.clear();
  }

  // Room for `records` records and `text` bytes of their texts, taken at
  // once: room not written to takes no memory, and a table that stays within
  // it never copies its records or texts to grow.
  void Reserve(std::size_t records, std::size_t text) {
    records_.reserve(records);
    keys_.reserve(text);
  }

  std::size_t size() const { return records_.size(); }
  // The bytes its slots, records and texts take.
  std::size_t bytes() const {
    return slots_.capacity() * sizeof(Slot) + records_.capacity() * sizeof(Record) + keys_.capacity();
  }
  // The bytes an Insert of a text of `n` bytes may add at most.
  std::size_t GrowthFor(std::size_t n) const {
    const std::size_t slots = (records_.size() + 1) * 2 > slots_.size() ? slots_.size() * sizeof(Slot) : 0;
    const std::size_t records =
        records_.size() + 1 > records_.capacity() ? (records_.capacity() > 0 ? records_.capacity() : 1) * sizeof(Record) : 0;
    const std::size_t text = keys_.size() + n > keys_.capacity() ? keys_.capacity() + n : 0;
    return slots + records + text;
  }

 private:
  struct Slot {
    std::uint32_t check = 0;   // the top half of the text's hash
    std::uint32_t record = 0;  // 1 + the record's index; 0: empty
  };
  struct Record {
    std::uint64_t hash;
    std::uint32_t at, len;  // the text in keys_
    V value;
  };

  void Place(std::uint64_t h, std::size_t record) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (slots_[i].record != 0) i = (i + 1) & mask;
    slots_[i] = Slot{static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(record)};
  }

  void Grow() {
    slots_.assign(slots_.size() * 2, Slot{});
    for (std::size_t n = 0; n < records_.size(); ++n) Place(records_[n].hash, n + 1);
  }

  std::vector<Slot> slots_;
  std::vector<Record> records_;
  std::string keys_;
};


// The `n` bytes at `p` (n at most 8) as a word, the first byte lowest and
// zeros above the last: two overlapping loads, no loop.
inline std::uint64_t ShortWord(const char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return std::uint64_t{lo} | std::uint64_t{hi} << (8 * (n - 4));
  }
  if (n >= 2) {
    std::uint16_t lo, hi;
    std::memcpy(&lo, p, 2);
    std::memcpy(&hi, p + n - 2, 2);
    return std::uint64_t{lo} | std::uint64_t{hi} << (8 * (n - 2));
  }
  return n == 1 ? std::uint64_t{static_cast<unsigned char>(p[0])} : 0;
}

// A key padded with zero bytes to 32, as four words: hashing and comparing
// it takes a few instructions and no library call.
struct PaddedKey {
  std::uint64_t w[4] = {0, 0, 0, 0};
  std::uint8_t len = 0;

  explicit PaddedKey(std::string_view s) {
    // Whole words by fixed-size copies, the last few bytes by shifts: keys are
    // short, and a library copy of a variable length costs more than this.
    len = static_cast<std::uint8_t>(s.size());
    const char* p = s.data();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) std::memcpy(&w[i / 8], p + i, 8);
    std::uint64_t tail = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
      tail |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * (k - i));
    }
    if (i < s.size()) w[i / 8] = tail;
  }
};

template <class V>
class FlatTable {
 public:
  static constexpr std::size_t kMaxKey = 32;

  // `key` must outlive the table.
  explicit FlatTable(const HashKey& key) : key_(&key) { slots_.resize(16); }

  // The value stored under `key`, or null.
  V* Find(std::string_view key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
  const V* Find(std::string_view key) const {
    if (key.size() > kMaxKey) return long_ == nullptr ? nullptr : long_->Find(key, key_->Text(key));
    const PaddedKey k(key);
    const std::size_t i = Probe(k, key_->Words(k.w, k.len));
    return slots_[i].gen == gen_ ? &slots_[i].value : nullptr;
  }

  // The value under `key`, inserted as V{} when missing. Keys longer than
  // 32 bytes (flags and configuration values are not cut with --fts) go to a
  // table of their own.
  V& FindOrInsert(std::string_view key) { return Insert(key).first; }

  // As FindOrInsert; the second answer is true when the key was missing.
  std::pair<V&, bool> Insert(std::string_view key) {
    if (key.size() > kMaxKey) return InsertLong(key);
    const PaddedKey k(key);
    const std::uint64_t h = key_->Words(k.w, k.len);
    std::size_t i = Probe(k, h);
    if (slots_[i].gen == gen_) return {slots_[i].value, false};
    if ((size_ + 1) * 4 > slots_.size() * 3) {
      Grow();
      i = Probe(k, h);
    }
    Slot& s = slots_[i];
    s.gen = gen_;
    s.len = k.len;
    std::memcpy(s.key, k.w, sizeof s.key);
    s.value = V{};
    ++size_;
    return {s.value, true};
  }

  // Room for `n` keys of at most 32 bytes, taken at once: inserting them
  // then never grows the table.
  void Reserve(std::size_t n) {
    std::size_t want = slots_.size();
    while (n * 4 > want * 3) want *= 2;
    if (want != slots_.size()) GrowTo(want);
  }

  void Clear() {
    size_ = 0;
    if (long_ != nullptr) long_->Clear();
    if (++gen_ == 0) {  // generations ran out: start the slots afresh
      for (Slot& s : slots_) s.gen = 0;
      gen_ = 1;
    }
  }

  std::size_t size() const { return size_; }
  // The bytes its slots take.
  std::size_t bytes() const { return slots_.size() * sizeof(Slot) + (long_ == nullptr ? 0 : long_->bytes()); }
  // The bytes the next Insert of a missing key may add.
  std::size_t GrowthFor() const { return (size_ + 1) * 4 > slots_.size() * 3 ? 2 * bytes() : 0; }

 private:
  struct Slot {
    std::uint64_t key[4] = {0, 0, 0, 0};  // zero-padded
    std::uint32_t gen = 0;
    std::uint8_t len = 0;
    V value{};
  };

  std::size_t Probe(const PaddedKey& k, std::uint64_t h) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    for (;;) {
      const Slot& s = slots_[i];
      if (s.gen != gen_) return i;
      if (s.len == k.len && s.key[0] == k.w[0] && s.key[1] == k.w[1] && s.key[2] == k.w[2] &&
          s.key[3] == k.w[3]) {
        return i;
      }
      i = (i + 1) & mask;
    }
  }

  void Grow() { GrowTo(slots_.size() * 2); }

  void GrowTo(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    const std::uint32_t old_gen = gen_;
    for (Slot& s : old) {
      if (s.gen != old_gen) continue;
      PaddedKey k{std::string_view()};
      std::memcpy(k.w, s.key, sizeof k.w);
      k.len = s.len;
      slots_[Probe(k, key_->Words(k.w, k.len))] = s;
    }
  }

  std::pair<V&, bool> InsertLong(std::string_view key) {
    if (long_ == nullptr) long_ = std::make_unique<TextTable<V>>();
    const std::uint64_t h = key_->Text(key);
    if (const V* found = long_->Find(key, h)) return {const_cast<V&>(*found), false};
    long_->Insert(key, h, V{});
    ++size_;
    return {const_cast<V&>(*long_->Find(key, h)), true};
  }

  const HashKey* key_;
  std::vector<Slot> slots_;
  std::uint32_t gen_ = 1;  // slots start at generation 0: empty
  std::size_t size_ = 0;
  std::unique_ptr<TextTable<V>> long_;  // keys longer than kMaxKey
};

}  // namespace nvet
