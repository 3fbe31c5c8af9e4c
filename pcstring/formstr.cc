#include "pcstring/formstr.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace pcstring {
namespace {

constexpr std::size_t kMaxMask = 255;
constexpr std::string_view kFormChars = "#@*$-+,.";

// The conversion keeps 12 significant digits of the value, retains at most
// 11 of them and never writes more than 11 decimals.
constexpr int kCutDigits = 12;
constexpr int kMaxRetained = 11;
constexpr int kMaxPlaces = 11;

// A double's exact decimal expansion has at most 767 significant digits, so
// asking for 770 digits after the first one gives it without any rounding.
constexpr int kExactPrecision = 770;
constexpr std::size_t kExactBuffer = kExactPrecision + 16;

enum class Fill { kBlank, kAsterisk, kZero };

char FillChar(Fill f) {
  switch (f) {
    case Fill::kAsterisk:
      return '*';
    case Fill::kZero:
      return '0';
    case Fill::kBlank:
      break;
  }
  return ' ';
}

char PlusChar(bool negative) { return negative ? '-' : '+'; }
char MinusChar(bool negative) { return negative ? '-' : ' '; }

bool IsDigitPlace(char c) {
  return c == '#' || c == '@' || c == '*' || c == '$';
}
bool IsSeparator(char c) { return c == ',' || c == '.'; }

// The first kCutDigits significant digits of `v` (finite, above 0) and the
// decimal exponent of the first of them: v = 0.d1d2... * 10^(exponent + 1).
void ExactDigits(double v, std::string& digits, int& exponent) {
  char buf[kExactBuffer];
  const auto res = std::to_chars(buf, buf + sizeof buf, v,
                                 std::chars_format::scientific,
                                 kExactPrecision);
  const std::string_view text(buf, res.ec == std::errc() ? res.ptr - buf : 0);
  digits.clear();
  exponent = 0;
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e && i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9' &&
        digits.size() < static_cast<std::size_t>(kCutDigits)) {
      digits.push_back(text[i]);
    }
  }
  if (e != std::string_view::npos) {
    std::size_t p = e + 1;
    bool neg = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
      neg = text[p] == '-';
      ++p;
    }
    for (; p < text.size(); ++p) exponent = exponent * 10 + (text[p] - '0');
    if (neg) exponent = -exponent;
  }
  digits.resize(kCutDigits, '0');
}

// The digits of magnitude x 10^places (finite, above 0) rounded half up, as
// FixedPoint keeps them, worked out with integers: the value is m x 2^e, so
// its product with 10^places is an integer shifted right. False, and nothing
// written, when the integer part has more than kMaxRetained digits (the
// digits beyond them are then not kept) or the value is 2^52 or more.
bool ScaledByIntegers(double magnitude, int places, std::string& scaled) {
  __extension__ typedef unsigned __int128 Wide;
  static constexpr std::uint64_t kPow10[kMaxPlaces + 1] = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};
  static constexpr std::uint64_t kRetainedLimit = kPow10[kMaxRetained];
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52) & 0x7FF;
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;  // a subnormal value
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  if (e >= 0) return false;
  const Wide x = static_cast<Wide>(m) * kPow10[places];  // below 2^90
  const int k = -e;
  std::uint64_t q = 0;
  bool up = false;
  if (k < 127) {
    const Wide whole = x >> k;
    if (whole >= kRetainedLimit) return false;
    const Wide rest = x - (whole << k);
    q = static_cast<std::uint64_t>(whole);
    up = (rest >> (k - 1)) != 0;  // the rest is half a unit or more
  }  // else below 2^-37: nothing, and not half
  q += up ? 1 : 0;
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, q);
  scaled.assign(buf, r.ptr);
  return true;
}

}  // namespace

std::string FixedPoint(double magnitude, int width, int places) {
  width = std::max(width, 0);
  places = std::clamp(places, 0, kMaxPlaces);
  if (!std::isfinite(magnitude)) {
    return std::string(static_cast<std::size_t>(width) + 1, '*');
  }
  magnitude = std::fabs(magnitude);

  // `scaled` is the rounded value times 10^places, as integer digits.
  std::string scaled = "0";
  if (magnitude != 0 && !ScaledByIntegers(magnitude, places, scaled)) {
    std::string sig;
    int exponent = 0;
    ExactDigits(magnitude, sig, exponent);
    // Digits down to the position 10^-places, at most kMaxRetained of them.
    const int keep = std::min(exponent + places + 1, kMaxRetained);
    if (keep >= 0) {
      std::string kept = sig.substr(0, static_cast<std::size_t>(keep));
      if (sig[static_cast<std::size_t>(keep)] >= '5') {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i > 0) {
          ++kept[i - 1];
        } else {
          kept.insert(kept.begin(), '1');
        }
      }
      if (kept.empty()) {
        kept.push_back('0');
      } else {
        // Positions between the last retained digit and 10^-places.
        const int zeros = exponent - keep + 1 + places;
        kept.append(static_cast<std::size_t>(std::max(zeros, 0)), '0');
      }
      scaled = kept;
    }
  }

  const std::size_t p = static_cast<std::size_t>(places);
  if (scaled.size() < p + 1) scaled.insert(0, p + 1 - scaled.size(), '0');
  std::string out = scaled.substr(0, scaled.size() - p);
  if (p > 0) {
    out += '.';
    out += scaled.substr(scaled.size() - p);
  }
  const std::size_t w = static_cast<std::size_t>(width);
  if (out.size() < w) out.insert(0, w - out.size(), ' ');
  return out;
}

std::string FORMSTR(std::string_view mask_in, double r) {
  // Positions below are 1-based, as in `at(i)`.
  std::string mask(mask_in.substr(0, std::min(mask_in.size(), kMaxMask)));
  const int len = static_cast<int>(mask.size());
  if (len == 0) return mask;
  auto at = [&mask](int i) -> char& {
    return mask[static_cast<std::size_t>(i - 1)];
  };

  Fill filler = Fill::kBlank;
  int dotpos = 0;
  int places = 0;
  int digits = 0;
  bool dollar = false;
  bool add_minus = true;

  const bool negative = r < 0;  // -0.0 is not below zero
  r = std::fabs(r);

  int startf = 1;
  while (startf <= len && kFormChars.find(at(startf)) == std::string_view::npos)
    ++startf;
  if (startf > len) return mask;

  // The field: the picture characters from startf up to the first other one.
  int endf = startf;
  for (int i = startf; i <= len; ++i) {
    const char c = at(i);
    if (kFormChars.find(c) == std::string_view::npos) break;
    switch (c) {
      case '*':
        filler = Fill::kAsterisk;
        break;
      case '@':
        filler = Fill::kZero;
        break;
      case '$':
        dollar = true;
        break;
      case '+':
      case '-':
        add_minus = false;
        break;
      case ',':
      case '.':
        dotpos = i;
        break;
      default:
        break;
    }
    endf = i;
  }

  if (filler == Fill::kZero) dollar = false;
  int extras = dollar ? 1 : 0;

  for (int i = startf; i <= endf; ++i) {
    if (!IsDigitPlace(at(i))) continue;
    ++digits;
    if (dotpos != 0 && i > dotpos) ++places;
  }
  if (places > 0) ++digits;  // room for the decimal point

  // A floating minus only with blank fill and no sign place in the field.
  if (negative && add_minus && filler == Fill::kBlank) {
    ++extras;
  } else {
    add_minus = false;
  }

  std::string s = FixedPoint(r, digits, places);
  const int s_len = static_cast<int>(s.size());
  int blanks = 0;
  while (blanks < s_len && s[static_cast<std::size_t>(blanks)] == ' ') ++blanks;
  const int firstdigit = blanks + 1;

  const bool wontfit = !std::isfinite(r) || blanks < extras || s_len > digits;
  if (wontfit) {
    for (int i = startf; i <= endf; ++i) {
      char& c = at(i);
      if (IsDigitPlace(c)) {
        c = '*';
      } else if (c == '+') {
        c = PlusChar(negative);
      } else if (c == '-') {
        c = MinusChar(negative);
      }
    }
    return mask;
  }

  // Leading blanks take the fill, then the floating "$" and "-" in front of
  // the digits; the fit test above guarantees room for both.
  auto sat = [&s](int i) -> char& { return s[static_cast<std::size_t>(i - 1)]; };
  if (blanks > 0) {
    for (int i = 1; i <= blanks; ++i) sat(i) = FillChar(filler);
    if (dollar) {
      sat(blanks) = '$';
      --blanks;
    }
    if (add_minus && blanks > 0) sat(blanks) = '-';
  }

  // Place the text from the right; the conversion's own point is skipped.
  int digitptr = s_len;
  for (int i = endf; i >= startf; --i) {
    char c = at(i);
    if (IsSeparator(c)) {
      // A grouping separator with no digit of the number to its left
      // becomes a digit place itself.
      if (digitptr < firstdigit && i < dotpos) {
        c = '#';
      } else {
        continue;
      }
    }
    if (IsDigitPlace(c)) {
      if (digitptr > 0) {
        at(i) = sat(digitptr);
        --digitptr;
        if (digitptr > 0 && sat(digitptr) == '.') --digitptr;
      } else {
        at(i) = FillChar(filler);
      }
    } else if (c == '+') {
      at(i) = PlusChar(negative);
    } else if (c == '-') {
      at(i) = MinusChar(negative);
    }
  }
  return mask;
}

}  // namespace pcstring
