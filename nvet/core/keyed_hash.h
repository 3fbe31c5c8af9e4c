// A keyed hash for the tables whose keys are read from outside input (the
// nodelist and the configuration): node numbers, phones, flags, flag fields,
// speeds.
//
// A fixed hash lets an input be prepared so that all its keys fall into one
// run of slots, which makes every lookup walk them all. Here the hash is
// drawn from a family by a seed chosen afresh for every run: the text is cut
// into 32-bit halves, each multiplied by its own 64-bit coefficient taken
// from the seed, the products summed (a multilinear hash, universal: two
// different texts of the same length give the same sum with a chance of at
// most 2^-32, whatever the texts are) and the sum mixed by a fixed bijection
// so that the low bits used as a slot index depend on all of it. An input
// cannot be prepared against a seed it does not know. Nothing a run reports
// may depend on the seed; only the order of the slots does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace nvet {

// A seed from the system's random source; when that fails (it should not),
// one made of the clock and an address, so a run never stops for it.
std::uint64_t DrawHashSeed();

class HashKey {
 public:
  // The bytes hashed in one block of coefficients.
  static constexpr std::size_t kBlock = 256;

  explicit HashKey(std::uint64_t seed);

  // The hash of a text of any length. Never 0. Texts longer than kBlock are
  // hashed kBlock bytes at a time, each block's sum mixed into the next.
  std::uint64_t Text(std::string_view s) const {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t carry = 0;
    while (n > kBlock) {
      carry = Mix(Sum(p, kBlock, carry));
      p += kBlock;
      n -= kBlock;
    }
    const std::uint64_t h = Mix(Sum(p, n, carry) + s.size() * length_);
    return h == 0 ? 1 : h;
  }

  // The hash of a key of at most 32 bytes given as its zero-padded words.
  std::uint64_t Words(const std::uint64_t (&w)[4], std::size_t len) const {
    std::uint64_t sum = offset_ + len * length_;
    for (std::size_t i = 0; i * 8 < len; ++i) sum += Half(w[i], i);
    return Mix(sum);
  }

  // A random odd multiplier for a key of one word: (word * Multiplier())
  // >> (64 - bits) picks one of 2^bits slots (multiply-shift hashing).
  std::uint64_t Multiplier() const { return multiplier_; }

 private:
  // The sum of the block of `n` bytes at `p` (n at most kBlock).
  std::uint64_t Sum(const char* p, std::size_t n, std::uint64_t carry) const {
    std::uint64_t sum = offset_ + carry;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      sum += Half(w, i / 8);
    }
    if (i < n) {
      std::uint64_t tail = 0;
      if (n >= 8) {
        // The last eight bytes, shifted so that the ones not yet hashed stand
        // at the bottom and zeros above them.
        std::memcpy(&tail, p + n - 8, 8);
        tail >>= 8 * (8 - (n - i));
      } else {
        for (std::size_t k = i; k < n; ++k) tail |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * (k - i));
      }
      sum += Half(tail, i / 8);
    }
    return sum;
  }
  // Word `i` of a block: its two 32-bit halves, each times its coefficient.
  std::uint64_t Half(std::uint64_t w, std::size_t i) const {
    return (w & 0xFFFFFFFFu) * coeff_[2 * i] + (w >> 32) * coeff_[2 * i + 1];
  }
  static std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    return x;
  }

  std::uint64_t coeff_[kBlock / 4];
  std::uint64_t offset_;
  std::uint64_t length_;
  std::uint64_t multiplier_;
};

}  // namespace nvet
