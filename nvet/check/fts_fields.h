// The standards' checks of a nodelist line and of an entry's first seven
// fields (FTS-5000 §5 and §5.3), each on the text as it stands in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nvet/check/fts_tables.h"
#include "nvet/core/fts_list.h"
#include "pcstring/words.h"

namespace nvet::fts {

// The fields of an entry line, split at every comma: fields 1 to 7 (empty
// when the line has fewer) and the flags, everything after the seventh
// comma.
struct EntryFields {
  std::string_view keyword, number, name, location, sysop, phone, speed, flags;
  std::size_t fields = 0;  // how many fields the line has (commas + 1)
};
EntryFields SplitEntry(std::string_view line);
// The same, given the places of the line's first `found` commas (at most 7;
// fewer only when the line has no more).
EntryFields FieldsAt(std::string_view line, const std::size_t* comma, std::size_t found);
// The same with the places as the line's marks hold them (lines of up to
// 255 bytes).
inline EntryFields FieldsAt(std::string_view line, const std::uint8_t* comma, std::size_t found);

// The place of the last byte outside 20h-7Eh; npos when there is none.
std::size_t LastOdd(std::string_view line);

// "long-line" for a line (comment lines too) longer than 157 characters.
inline void CheckLineLength(std::string_view line, FtsList& out);

// "bad-char" once for an entry line holding a byte outside 20h-7Eh, the last
// of them at `odd` (as LastOdd finds it); the detail names that byte and its
// column.
inline void CheckCharacters(std::string_view line, std::size_t odd, FtsList& out);
// Their findings, once the rule is known to be broken.
void AddLongLine(std::string_view line, FtsList& out);
void AddBadChar(std::string_view line, std::size_t odd, FtsList& out);

// The keyword, number, sysop, phone and speed fields: "bad-keyword",
// "bad-number", "bad-sysop", "bad-phone", "ip-phone" and "speed-300".
void CheckFields(const EntryFields& e, FtsList& out);

// A phone of digits and dashes, 3 to 29 characters, two or more numeric
// parts; or exactly "-Unpublished-".
bool IsPhone(std::string_view phone);

// The entry lists no PSTN line: "-Unpublished-" or the 000- form.
bool HasNoPstnLine(std::string_view phone);

// Digits and dashes only, beginning and ending with a digit, no two dashes
// together, one dash at least (`p` not empty).
bool DigitsWithDashes(std::string_view p);

// The usual entry, all seven commas found (their places at `comma`): true
// when its keyword, number, sysop, phone and speed break none of the rules
// of CheckFields, told by a few word-wide tests that read only bytes of the
// line; false when one may be broken (CheckFields then tells which).
inline bool UsualFieldsPass(std::string_view line, const std::uint8_t* comma);

// The places of the seven commas of an entry line, each read once.
struct CommaPlaces {
  std::size_t c0, c1, c2, c3, c4, c5, c6;
  explicit CommaPlaces(const std::uint8_t* comma)
      : c0(comma[0]), c1(comma[1]), c2(comma[2]), c3(comma[3]), c4(comma[4]), c5(comma[5]), c6(comma[6]) {}
};
// UsualFieldsPass with the places read already.
inline bool UsualFieldsPass(std::string_view line, const CommaPlaces& at);
// The same without the keyword: its number, sysop, phone and speed.
inline bool UsualNodeFieldsPass(std::string_view line, const CommaPlaces& at);
// Whether the `n` bytes at `p` are one of the keywords (not empty).
inline bool IsKeywordAt(const char* p, std::size_t n);

// ---- inline definitions

// The fields from the places of the line's first `found` commas.
template <class Place>
inline EntryFields FieldsFrom(std::string_view line, const Place* comma, std::size_t found) {
  const char* const p = line.data();
  if (found == 7) {  // the usual entry: every field there
    const auto at = [&](std::size_t k) { return static_cast<std::size_t>(comma[k]); };
    const auto between = [&](std::size_t k) { return std::string_view(p + at(k) + 1, at(k + 1) - at(k) - 1); };
    return EntryFields{std::string_view(p, at(0)),
                       between(0),
                       between(1),
                       between(2),
                       between(3),
                       between(4),
                       between(5),
                       std::string_view(p + at(6) + 1, line.size() - at(6) - 1),
                       8};
  }
  EntryFields e;
  e.fields = found + 1;
  std::string_view* const field[7] = {&e.keyword, &e.number, &e.name, &e.location,
                                      &e.sysop,   &e.phone,  &e.speed};
  std::size_t start = 0;
  for (std::size_t k = 0; k < found; ++k) {
    *field[k] = std::string_view(p + start, comma[k] - start);
    start = comma[k] + 1;
  }
  if (found < 7) {
    *field[found] = std::string_view(p + start, line.size() - start);
  } else {
    e.flags = std::string_view(p + start, line.size() - start);
  }
  return e;
}

inline EntryFields FieldsAt(std::string_view line, const std::uint8_t* comma, std::size_t found) {
  return FieldsFrom(line, comma, found);
}

inline bool IsKeywordAt(const char* p, std::size_t n) {
  const std::string_view k(p, n);
  switch (n) {
    case 3: return k == "Hub" || k == "Pvt";
    case 4: return k == "Zone" || k == "Host" || k == "Hold" || k == "Down";
    case 6: return k == "Region";
    default: return false;
  }
}

namespace fields_detail {

// The low `n` bytes of a word set, for n = 0 to 8.
inline constexpr std::uint64_t kLowBytes[9] = {0,
                                               0xFF,
                                               0xFFFF,
                                               0xFFFFFF,
                                               0xFFFFFFFF,
                                               0xFFFFFFFFFF,
                                               0xFFFFFFFFFFFF,
                                               0xFFFFFFFFFFFFFF,
                                               ~std::uint64_t{0}};

// A number of 1 to 8 bytes at `p`, eight bytes readable there: all digits,
// not all of them zeros. (Each byte less '0' is a digit when 0x76 more has
// no high bit; no carry crosses a byte unless the byte has its high bit set
// already, and then the number is bad anyway.)
inline bool DigitsNotZero(const char* p, std::size_t n) {
  const std::uint64_t t = (pcstring::LoadWord(p) ^ 0x3030303030303030ull) & kLowBytes[n];
  return (((t + 0x7676767676767676ull) | t) & pcstring::kHigh) == 0 && t != 0;
}

// The value of a number of digits that DigitsNotZero passed.
inline std::uint32_t DigitsValue(const char* p, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + static_cast<std::uint32_t>(p[i] - '0');
  return v;
}

#if defined(__SSE2__)
// One bit a byte of the 16 bytes at `p`: the digits and the dashes.
inline std::uint32_t DigitBits(const char* p, std::uint32_t& dashes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  dashes = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
  const __m128i above = _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8('0')), _mm_set1_epi8(9));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
}

// The top `n` of 16 bits set, for n = 0 to 16.
inline constexpr std::uint16_t kTopBits[17] = {0x0000, 0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00,
                                               0xFF80, 0xFFC0, 0xFFE0, 0xFFF0, 0xFFF8, 0xFFFC, 0xFFFE, 0xFFFF};
#endif

// The phone of `n` bytes (3 to 29) ending in front of `end`, its first byte
// no dash, `before` bytes of the line standing in front of `end`:
// DigitsWithDashes, with one 16-byte test when n is at most 16 and 16 bytes
// stand there.
[[gnu::always_inline]] inline bool PhoneDigitsWithDashes(const char* end, std::size_t n, std::size_t before) {
#if defined(__SSE2__)
  if (n <= 16 && before >= 16) [[likely]] {
    // One bit a byte, the phone's the top n of the 16.
    std::uint32_t s;
    const std::uint32_t d = DigitBits(end - 16, s);
    const std::uint32_t in = kTopBits[n];
    s &= in;
    // A byte neither digit nor dash, two dashes together, a dash at the
    // end; and one dash at least.
    const std::uint32_t bad = (~(d | s) & in) | (s & (s >> 1)) | (s >> 15);
    return bad == 0 && s != 0;
  }
#else
  (void)before;
#endif
  return DigitsWithDashes(std::string_view(end - n, n));
}

}  // namespace fields_detail

[[gnu::always_inline]] inline bool UsualNodeFieldsPass(std::string_view line, const CommaPlaces& at) {
  const char* const p = line.data();
  const std::size_t c0 = at.c0, c1 = at.c1, c3 = at.c3, c4 = at.c4, c5 = at.c5;
  // The number: 1 to 5 digits (a word from its first byte on), not 0, at
  // most 32767.
  const std::size_t digits = c1 - c0 - 1;
  if (digits - 1 >= kMaxNumberLength || c0 + 9 > line.size()) return false;  // 0 wraps
  static_assert(kMaxNumberLength <= 8 && kMinNumber == 1);
  if (!fields_detail::DigitsNotZero(p + c0 + 1, digits)) return false;
  if (digits == kMaxNumberLength && fields_detail::DigitsValue(p + c0 + 1, digits) > kMaxNumber) [[unlikely]] {
    return false;
  }
  static_assert(kMinSysopLength == 1);
  if (c4 - c3 - 2 >= kMaxSysopLength) return false;  // 1 to 36 bytes; 0 wraps
  // The phone: digits and dashes; "-Unpublished-" and the 000- form only
  // with a speed of 300 and not the IP form.
  const std::size_t phone = c5 - c4 - 1;
  const char first = p[c4 + 1];
  if (first == '-' || first == '0') [[unlikely]] {
    const std::size_t speed = at.c6 - c5 - 1;
    return std::string_view(p + c4 + 1, phone) == kUnpublished && std::string_view(p + c5 + 1, speed) == kNoPstnSpeed;
  }
  if (phone - kMinPhoneLength > kMaxPhoneLength - kMinPhoneLength) return false;
  return fields_detail::PhoneDigitsWithDashes(p + c5, phone, c5);
}

[[gnu::always_inline]] inline bool UsualFieldsPass(std::string_view line, const CommaPlaces& at) {
  return (at.c0 == 0 || IsKeywordAt(line.data(), at.c0)) && UsualNodeFieldsPass(line, at);
}

[[gnu::always_inline]] inline bool UsualFieldsPass(std::string_view line, const std::uint8_t* comma) {
  return UsualFieldsPass(line, CommaPlaces(comma));
}

inline void CheckLineLength(std::string_view line, FtsList& out) {
  if (line.size() > kMaxLineLength) AddLongLine(line, out);
}

inline void CheckCharacters(std::string_view line, std::size_t odd, FtsList& out) {
  if (odd < line.size()) AddBadChar(line, odd, out);
}

}  // namespace nvet::fts
