// Eight bytes at a time: the word tricks that the reader and the entry
// checker use to look at lines without a loop per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pcstring {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ull;

inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline void StoreWord(char* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// A high bit in every byte of `x` that is zero, and nowhere else.
inline std::uint64_t ZeroBytes(std::uint64_t x) { return ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh); }

// A high bit in every byte of `w` that equals `c`.
inline std::uint64_t BytesEqual(std::uint64_t w, char c) {
  return ZeroBytes(w ^ (kOnes * static_cast<unsigned char>(c)));
}

// The index of the first byte marked by a high bit; `hits` must not be 0.
inline std::size_t FirstMarked(std::uint64_t hits) { return static_cast<std::size_t>(__builtin_ctzll(hits)) / 8; }

// A high bit in every byte of `w` that is 'a' to 'z'.
inline std::uint64_t LowerBytes(std::uint64_t w) {
  const std::uint64_t low7 = w & ~kHigh;
  return (low7 + kOnes * (0x80 - 'a')) & ~(low7 + kOnes * (0x7F - 'z')) & ~w & kHigh;
}

// `w` with every byte 'a' to 'z' turned into 'A' to 'Z'.
inline std::uint64_t UpcaseWord(std::uint64_t w) {
  return w ^ (LowerBytes(w) >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

// A high bit in every byte below the blank, of 0x7F, or of 0x80 and above.
inline std::uint64_t OutOfRangeBytes(std::uint64_t w) {
  // Bytes of 0x80 and above, bytes whose low seven bits stay below 0x20 (no
  // carry crosses a byte: 0x7F + 0x60 < 0x100), and 0x7F.
  const std::uint64_t below = ~(((w & ~kHigh) + kOnes * (0x80 - 0x20)) | w) & kHigh;
  return below | BytesEqual(w, 0x7F) | (w & kHigh);
}

// Whether `n` bytes at `a` and `b` are the same; words where it can, so that
// short texts need no library call.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      if (LoadWord(a + i) != LoadWord(b + i)) return false;
    }
    return LoadWord(a + n - 8) == LoadWord(b + n - 8);  // the last, overlapping word
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

}  // namespace pcstring
