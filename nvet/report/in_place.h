// Writing text in place, into room handed out by TextOut::Room: short copies
// by words rather than library calls, blank padding by words, and the byte
// tests of the report and JSON sixteen bytes at a time where the processor
// has SSE2 (every x86-64), with a portable path elsewhere.
//
// Every writer here may store up to kSlack bytes beyond the end of what it
// writes (never reading beyond its source): ask for that much more room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define NVET_INLINE [[gnu::always_inline]] inline

namespace nvet::in_place {

inline constexpr std::uint64_t kBlankWord = 0x2020202020202020u;
// Text written in place is given this much room beyond its length, for the
// word-wide stores below.
inline constexpr std::size_t kSlack = 32;

NVET_INLINE std::uint64_t LoadWord(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
NVET_INLINE void StoreWord(char* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// Copies `n` bytes to `o`; texts of up to 64 bytes (the cells, the fixed
// texts of a row) without a library call.
NVET_INLINE char* Copy(char* o, const char* s, std::size_t n) {
  if (n > 64) {
    std::memcpy(o, s, n);
  } else if (n > 32) {
    // The first and the last 32 bytes, overlapping in the middle.
    std::uint64_t w[8];
    for (std::size_t i = 0; i < 4; ++i) w[i] = LoadWord(s + 8 * i);
    for (std::size_t i = 0; i < 4; ++i) w[4 + i] = LoadWord(s + n - 32 + 8 * i);
    for (std::size_t i = 0; i < 4; ++i) StoreWord(o + 8 * i, w[i]);
    for (std::size_t i = 0; i < 4; ++i) StoreWord(o + n - 32 + 8 * i, w[4 + i]);
  } else if (n >= 16) {
    const std::uint64_t a = LoadWord(s), b = LoadWord(s + 8);
    const std::uint64_t c = LoadWord(s + n - 16), d = LoadWord(s + n - 8);
    StoreWord(o, a);
    StoreWord(o + 8, b);
    StoreWord(o + n - 16, c);
    StoreWord(o + n - 8, d);
  } else if (n >= 8) {
    const std::uint64_t a = LoadWord(s), b = LoadWord(s + n - 8);
    StoreWord(o, a);
    StoreWord(o + n - 8, b);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(o, &a, 4);
    std::memcpy(o + n - 4, &b, 4);
  } else if (n > 0) {
    o[0] = s[0];
    o[n / 2] = s[n / 2];
    o[n - 1] = s[n - 1];
  }
  return o + n;
}

// `s` right-aligned in `width` with leading blanks, never cut. Writes blanks
// up to `width` rounded up to eight.
template <std::size_t width>
NVET_INLINE char* Right(char* o, std::string_view s) {
  if (s.size() < width) {
    for (std::size_t i = 0; i < width; i += 8) StoreWord(o + i, kBlankWord);
    o += width - s.size();
  }
  return Copy(o, s.data(), s.size());
}

// The same for `head` followed by `s`.
template <std::size_t width>
NVET_INLINE char* Right(char* o, char head, std::string_view s) {
  if (s.size() + 1 < width) {
    for (std::size_t i = 0; i < width; i += 8) StoreWord(o + i, kBlankWord);
    o += width - s.size() - 1;
  }
  *o++ = head;
  return Copy(o, s.data(), s.size());
}

// The portable forms of the two byte tests below (the only ones where the
// processor has no SSE2; kept callable so that tests compare both).
NVET_INLINE void UnderscoresAsBlanksPortable(char* o, std::size_t n) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu, kHigh = 0x8080808080808080u;
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t w = LoadWord(o + i);
    const std::uint64_t x = w ^ 0x5F5F5F5F5F5F5F5Fu;  // zero bytes where '_'
    const std::uint64_t nonzero = ((x & kLow7) + kLow7) | x;
    const std::uint64_t zero = ~nonzero & kHigh;
    StoreWord(o + i, w ^ ((zero >> 7) * ('_' ^ ' ')));
  }
}

inline std::size_t FirstNotJsonPlainPortable(const char* o, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(o[i]);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return i;
  }
  return n;
}

// The `n` bytes at `o` with every '_' turned into a blank, a word at a time
// (the bytes up to `n` rounded up to sixteen are rewritten, blanks for '_').
NVET_INLINE void UnderscoresAsBlanks(char* o, std::size_t n) {
#if defined(__SSE2__)
  const __m128i underscore = _mm_set1_epi8('_'), flip = _mm_set1_epi8('_' ^ ' ');
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + i));
    const __m128i hit = _mm_cmpeq_epi8(w, underscore);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_xor_si128(w, _mm_and_si128(hit, flip)));
  }
#else
  UnderscoresAsBlanksPortable(o, n);
#endif
}

// The index of the first byte of the `n` at `o` that JSON cannot take as it
// is (below 0x20, 0x7F and above, '"' and '\\'); `n` when there is none.
// Reads up to `n` rounded up to sixteen; what lies beyond `n` does not count.
NVET_INLINE std::size_t FirstNotJsonPlain(const char* o, std::size_t n) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + i));
    // Signed bytes: 0x80 and above are below 0x20 too.
    const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi8(blank, w), _mm_cmpeq_epi8(w, del)),
                                     _mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bad));
    if (n - i < 16) mask &= (1u << (n - i)) - 1;  // the bytes beyond the text do not count
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return n;
#else
  return FirstNotJsonPlainPortable(o, n);
#endif
}

}  // namespace nvet::in_place
