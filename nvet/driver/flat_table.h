// A hash table of short byte-string keys (at most 32 bytes, stored inline),
// open addressing with linear probing. Emptying it is O(1): every slot carries
// the generation it was written in, and a slot of an older generation is
// empty. Nothing is ever erased; callers keep a "nothing here" value instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace nvet {

inline std::uint64_t HashBytes(std::string_view s) {
  // 64-bit multiply-mix over 8-byte words; plenty for keys of 32 bytes.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  const char* p = s.data();
  std::size_t n = s.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0x94D049BB133111EBull;
    h ^= h >> 29;
  }
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

template <class V>
class FlatTable {
 public:
  static constexpr std::size_t kMaxKey = 32;

  FlatTable() { slots_.resize(16); }

  // The value stored under `key`, or null.
  V* Find(std::string_view key) {
    if (key.size() > kMaxKey) return nullptr;
    const std::size_t i = Probe(key, HashBytes(key));
    return slots_[i].gen == gen_ ? &slots_[i].value : nullptr;
  }

  // The value under `key`, inserted as V{} when missing. `key` must not be
  // longer than 32 bytes.
  V& FindOrInsert(std::string_view key) { return Insert(key).first; }

  // As FindOrInsert; the second answer is true when the key was missing.
  std::pair<V&, bool> Insert(std::string_view key) {
    const std::uint64_t h = HashBytes(key);
    std::size_t i = Probe(key, h);
    if (slots_[i].gen == gen_) return {slots_[i].value, false};
    if ((size_ + 1) * 4 > slots_.size() * 3) {
      Grow();
      i = Probe(key, h);
    }
    Slot& s = slots_[i];
    s.gen = gen_;
    s.len = static_cast<std::uint8_t>(key.size());
    std::memcpy(s.key, key.data(), key.size());
    s.value = V{};
    ++size_;
    return {s.value, true};
  }

  void Clear() {
    size_ = 0;
    if (++gen_ == 0) {  // generations ran out: start the slots afresh
      for (Slot& s : slots_) s.gen = 0;
      gen_ = 1;
    }
  }

  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t gen = 0;
    std::uint8_t len = 0;
    char key[kMaxKey];
    V value{};
  };

  std::size_t Probe(std::string_view key, std::uint64_t h) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    for (;;) {
      const Slot& s = slots_[i];
      if (s.gen != gen_) return i;
      if (s.len == key.size() && std::memcmp(s.key, key.data(), key.size()) == 0) return i;
      i = (i + 1) & mask;
    }
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::uint32_t old_gen = gen_;
    for (Slot& s : old) {
      if (s.gen != old_gen) continue;
      const std::string_view key(s.key, s.len);
      Slot& d = slots_[Probe(key, HashBytes(key))];
      d = s;
    }
  }

  std::vector<Slot> slots_;
  std::uint32_t gen_ = 1;  // slots start at generation 0: empty
  std::size_t size_ = 0;
};

}  // namespace nvet
