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

namespace fields_detail {

inline bool IsKeywordAt(const char* p, std::size_t n) {
  const std::string_view k(p, n);
  switch (n) {
    case 3: return k == "Hub" || k == "Pvt";
    case 4: return k == "Zone" || k == "Host" || k == "Hold" || k == "Down";
    case 6: return k == "Region";
    default: return false;
  }
}

#if defined(__SSE2__)
// One bit a byte of the 16 bytes at `p`: the digits and the dashes.
inline std::uint32_t DigitBits(const char* p, std::uint32_t& dashes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  dashes = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
  const __m128i above = _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8('0')), _mm_set1_epi8(9));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
}
#endif

// The phone of `n` bytes (3 to 29) ending in front of `end`, at least 32
// bytes of the line standing in front of `end` (16 when n is at most 16):
// DigitsWithDashes with one or two 16-byte tests; without SSE2
// DigitsWithDashes itself.
inline bool PhoneDigitsWithDashes(const char* end, std::size_t n) {
#if defined(__SSE2__)
  // One bit a byte, the phone's the top n of the 32.
  std::uint32_t s, d;
  if (n <= 16) {
    d = DigitBits(end - 16, s) << 16;
    s <<= 16;
  } else {
    std::uint32_t s_high;
    d = DigitBits(end - 32, s) | DigitBits(end - 16, s_high) << 16;
    s |= s_high << 16;
  }
  const std::uint32_t in = ~std::uint32_t{0} << (32 - n);
  const std::uint32_t ends = (std::uint32_t{1} << (32 - n)) | (std::uint32_t{1} << 31);
  return ((d | s) & in) == in && (s & in) != 0 && (s & (s >> 1) & in) == 0 && (s & ends) == 0;
#else
  return DigitsWithDashes(std::string_view(end - n, n));
#endif
}

}  // namespace fields_detail

[[gnu::always_inline]] inline bool UsualFieldsPass(std::string_view line, const std::uint8_t* comma) {
  const char* const p = line.data();
  const std::size_t c0 = comma[0], c1 = comma[1], c3 = comma[3], c4 = comma[4], c5 = comma[5];
  if (c0 != 0 && !fields_detail::IsKeywordAt(p, c0)) return false;
  // The number: 1 to 5 digits (a word from its first byte on), not 0, at
  // most 32767.
  const std::size_t digits = c1 - c0 - 1;
  if (digits - 1 >= kMaxNumberLength || c0 + 9 > line.size()) return false;  // 0 wraps
  static_assert(kMaxNumberLength <= 8 && kMinNumber == 1);
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t t = (pcstring::LoadWord(p + c0 + 1) ^ 0x3030303030303030ull) &
                          (~std::uint64_t{0} >> (64 - 8 * digits));  // digits are now 0 to 9
  if (((((t & kLow7) + 0x7676767676767676ull) | t) & pcstring::kHigh) != 0 || t == 0) return false;
  if (digits == kMaxNumberLength) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < digits; ++i) v = v * 10 + static_cast<std::uint32_t>(t >> (8 * i) & 0xFF);
    if (v > kMaxNumber) return false;
  }
  static_assert(kMinSysopLength == 1);
  if (c4 - c3 - 2 >= kMaxSysopLength) return false;  // 1 to 36 bytes; 0 wraps
  // The phone: digits and dashes; "-Unpublished-" and the 000- form only
  // with a speed of 300 and not the IP form.
  const std::size_t phone = c5 - c4 - 1;
  const char first = p[c4 + 1];
  if (first == '-' || first == '0') {
    const std::size_t speed = comma[6] - c5 - 1;
    return std::string_view(p + c4 + 1, phone) == kUnpublished && std::string_view(p + c5 + 1, speed) == kNoPstnSpeed;
  }
  if (phone - kMinPhoneLength > kMaxPhoneLength - kMinPhoneLength) return false;
  static_assert(kMaxPhoneLength <= 32);
  return c5 >= (phone <= 16 ? 16u : 32u) ? fields_detail::PhoneDigitsWithDashes(p + c5, phone)
                                         : DigitsWithDashes(std::string_view(p + c4 + 1, phone));
}

inline void CheckLineLength(std::string_view line, FtsList& out) {
  if (line.size() > kMaxLineLength) AddLongLine(line, out);
}

inline void CheckCharacters(std::string_view line, std::size_t odd, FtsList& out) {
  if (odd < line.size()) AddBadChar(line, odd, out);
}

}  // namespace nvet::fts
