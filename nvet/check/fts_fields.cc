/*
 * Splits an entry line at its first seven commas and tests the resulting fields, adding one
 * finding for each broken rule. SplitEntry finds the commas and FieldsAt turns their places into
 * views of the line, so the line must outlive them. CheckFields then judges those views
 * independently, so one bad field does not hide another.
 */
#include "nvet/check/fts_fields.h"

#include <cstdio>
#include <string>

#include "nvet/check/fts_address.h"
#include "nvet/check/fts_tables.h"
#include "pcstring/words.h"

namespace nvet::fts {
namespace {

bool Printable(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= kFirstPrintable && b <= kLastPrintable;
}

void AppendNumber(std::string& s, std::size_t n) { s.append(std::to_string(n)); }

bool IsKeyword(std::string_view k) {
  if (k.empty()) return true;
  for (const std::string_view w : kKeywords) {
    if (k == w) return true;
  }
  return false;
}

bool IsNodeNumber(std::string_view n) {
  // The length limit comes first, so v cannot overflow. Leading zeros are accepted: "00001" counts
  // as 1, while "0" falls below the minimum.
  if (n.empty() || n.size() > kMaxNumberLength) return false;
  std::uint32_t v = 0;
  for (const char c : n) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - '0';
    if (d > 9) return false;
    v = v * 10 + d;
  }
  return v >= kMinNumber && v <= kMaxNumber;
}

}  // namespace

// Eight bytes at a time for phones of eight bytes or more (words at every
// seventh byte, so that each pair of neighbours lies in one of them, and
// the last eight bytes).
bool DigitsWithDashes(std::string_view p) {
  const std::size_t n = p.size();
  const char* const d = p.data();
  if (d[0] == '-' || d[n - 1] == '-') return false;
  if (n < 8) {
    bool dash = false, last_dash = false;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = d[i];
      if (c == '-') {
        if (last_dash) return false;
        dash = last_dash = true;
      } else if (static_cast<unsigned>(static_cast<unsigned char>(c) - '0') > 9u) {
        return false;
      } else {
        last_dash = false;
      }
    }
    return dash;
  }
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  std::uint64_t any_dash = 0;
  const auto word = [&](std::size_t at) {
    const std::uint64_t w = pcstring::LoadWord(d + at);
    const std::uint64_t t = w ^ 0x3030303030303030ull;  // a digit's byte is now 0 to 9
    // Adding 0x76 takes 9 to 0x7F but 10 to 0x80, so the high bit marks a non-digit. Masking to
    // seven bits first keeps the sum from carrying into the next byte; or-ing t back in catches
    // bytes that had the high bit already. A dash is marked as well, hence the & ~dash below.
    const std::uint64_t not_digit = (((t & kLow7) + 0x7676767676767676ull) | t) & kHigh;
    const std::uint64_t dash = pcstring::BytesEqual(w, '-');
    any_dash |= dash;
    return (not_digit & ~dash) != 0 || (dash & (dash >> 8)) != 0;
  };
  for (std::size_t at = 0; at + 8 <= n; at += 7) {
    if (word(at)) return false;
  }
  // The loop may stop short of the end: for 10 bytes it reads only 0 to 7, and this word covers 2
  // to 9. Bytes read twice do no harm.
  if (word(n - 8)) return false;
  return any_dash != 0;
}

bool IsPhone(std::string_view p) {
  if (p.size() < kMinPhoneLength || p.size() > kMaxPhoneLength) return p == kUnpublished;
  static_assert(kMinPhoneParts == 2, "one dash at least");
  // "-Unpublished-" is itself within the length limits but fails the digit test on its leading
  // dash, so it is compared here again.
  return DigitsWithDashes(p) || p == kUnpublished;
}

std::size_t LastOdd(std::string_view line) {
  for (std::size_t i = line.size(); i-- > 0;) {
    if (!Printable(line[i])) return i;
  }
  return std::string_view::npos;
}

EntryFields FieldsAt(std::string_view line, const std::size_t* comma, std::size_t found) {
  return FieldsFrom(line, comma, found);
}

EntryFields SplitEntry(std::string_view line) {
  std::size_t comma[7];
  std::size_t found = 0;
  std::size_t i = 0;
  for (; i + 8 <= line.size() && found < 7; i += 8) {  // eight bytes at a time
    // Each pass clears the lowest mark, giving commas in line order: a first word of ",1,N,L,S"
    // yields 0, 2, 4 and 6. Stopping at seven leaves later commas inside the flags.
    for (std::uint64_t hits = pcstring::BytesEqual(pcstring::LoadWord(line.data() + i), ',');
         hits != 0 && found < 7; hits &= hits - 1) {
      comma[found++] = i + pcstring::FirstMarked(hits);
    }
  }
  for (; i < line.size() && found < 7; ++i) {
    if (line[i] == ',') comma[found++] = i;
  }
  return FieldsAt(line, comma, found);
}

void AddLongLine(std::string_view line, FtsList& out) {
  std::string& d = out.Add(Kind::kLongLine);
  AppendNumber(d, line.size());
  d.append(" characters");
}

void AddBadChar(std::string_view line, std::size_t odd, FtsList& out) {
  char hex[8];
  // Without the unsigned cast a byte from 80h up could be sign-extended and print as more than two
  // digits.
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(line[odd]));
  std::string& d = out.Add(Kind::kBadChar);
  d.append(hex);
  d.append(" at column ");
  AppendNumber(d, odd + 1);
}

bool HasNoPstnLine(std::string_view phone) {
  return phone == kUnpublished || phone.substr(0, kIpPhonePrefix.size()) == kIpPhonePrefix;
}

void CheckFields(const EntryFields& e, FtsList& out) {
  if (!IsKeyword(e.keyword)) out.Add(Kind::kBadKeyword, e.keyword);
  if (!IsNodeNumber(e.number)) out.Add(Kind::kBadNumber, e.number);
  if (e.sysop.size() < kMinSysopLength || e.sysop.size() > kMaxSysopLength) {
    out.Add(Kind::kBadSysop, e.sysop);
  }
  if (!IsPhone(e.phone)) {
    out.Add(Kind::kBadPhone, e.phone);
  } else if (e.phone[0] == '0' && IsIpPhone(e.phone)) {
    out.Add(Kind::kIpPhone, e.phone);
  }
  // Only "-Unpublished-" and the 000- form begin with '-' or "00".
  if ((!e.phone.empty() && (e.phone[0] == '-' || e.phone[0] == '0')) && HasNoPstnLine(e.phone) &&
      e.speed != kNoPstnSpeed) {
    // Speeds are compared as text. This does not depend on the phone being valid: "000-x" with
    // speed 9600 gives both bad-phone and speed-300.
    out.Add(Kind::kSpeed300, e.speed);
  }
}

}  // namespace nvet::fts
