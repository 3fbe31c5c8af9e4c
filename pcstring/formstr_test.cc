#include "pcstring/formstr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace pcstring {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tables write a blank as "·" so that leading and trailing blanks
// can be seen.
std::string Blanks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "\xC2\xB7") {
      out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A share as the reports compute it: the product in 32-bit integers, then
// divided as a real.
double Share(std::int32_t count, std::int32_t base) {
  return static_cast<double>(count * 100) / static_cast<double>(base);
}

struct FormCase {
  std::string_view mask;
  double value;
  std::string_view expected;
};

TEST(FormstrTest, MaskTable) {
  const FormCase cases[] = {
      // Percent shares.
      {"###.##", 12.5, "·12.50"},
      {"###.##", 100, "100.00"},
      {"###.##", 999.994, "999.99"},
      {"###.##", 999.996, "***.**"},
      {"###.##", 3.125, "··3.13"},
      {"###.##", 0, "··0.00"},
      {"###.##", -12.5, "-12.50"},
      // Elapsed-time parts.
      {"@@", 5, "05"},
      {"@@", 123, "**"},
      {"@@.@", 5.25, "05.3"},
      {"@@.@", 59.96, "60.0"},
      // Floating dollar and minus.
      {"$###.##", 12.5, "·$12.50"},
      {"$####", -5, "··-$5"},
      {"$###.##", 1234.5, "****.**"},
      {"*$###.##", 12.5, "**$12.50"},
      // Grouping separators.
      {"***,***.**", 1234.5, "**1,234.50"},
      {"***,***.**", 12.5, "*****12.50"},
      {"###,###.##", -12.5, "····-12.50"},
      // Sign places and fills.
      {"####-", -12, "··12-"},
      {"####-", 12, "··12·"},
      {"+####", -12, "-··12"},
      {"@@@@", -12, "0012"},
      {"####", -12, "·-12"},
      {"####", -1234, "****"},
      {"###,###", 1234, "***,***"},
      // Text around the field.
      {"Total:·###·items", 42, "Total:··42·items"},
      {"##·x·##", 7, "·7·x·##"},
      {"abc", 5, "abc"},

      // The share's double lies just below 2.675: no rounding up.
      {"###.##", Share(107, 4000), "··2.67"},
      {"###.##", Share(1, 800), "··0.13"},
      // Not finite or far too large: the field does not fit.
      {"###.##", 1e300, "***.**"},
      {"###.##", kInf, "***.**"},
      {"###.##", kNaN, "***.**"},
      {"+###", -kInf, "-***"},
      {"$##-", -kInf, "***-"},
      // Negative zero is not below zero.
      {"###.##", -0.0, "··0.00"},
      {"+##", -0.0, "+·0"},
      {"+####", 12, "+··12"},
      // Either separator can be the decimal one; the last one is.
      {"#.###,##", 1234.5, "1.234,50"},
      {"#.###,##", 12.5, "···12,50"},
      {"###,###", 12, "·12,000"},
      // The later of "*" and "@" decides the fill.
      {"*@##", 5, "0005"},
      {"@*##", 5, "***5"},
      // With zero fill the "$" is a plain digit place.
      {"@$##", 5, "0005"},
      // A sign place suppresses the floating minus, not the floating dollar.
      {"-$###", -5, "-··$5"},
      // Room for the "$" but not for the "-" as well.
      {"$###", -123, "****"},
      {"$###", 123, "$123"},
      // With "*" fill a negative number shows no sign.
      {"*****", -12, "***12"},
      // The field starts at the first picture character.
      {"Net-###", 5, "Net···5"},
      {"Net-###", -5, "Net-··5"},
      // Only the first field is formatted.
      {"##/##", 5, "·5/##"},
      {"##x#", 12, "12x#"},
      // A field with digit places only behind the separator never fits.
      {".##", 0.5, ".**"},
      // The conversion writes at most 11 decimals; placed from the right,
      // they shift by one place, and the decimal separator still stays.
      {"#.############", 0.5, "·.050000000000"},
      // Twelve significant digits are cut, eleven kept.
      {"#############", 123456789014999.0 / 100, "1234567890100"},
      {"", 5, ""},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(FORMSTR(Blanks(c.mask), c.value), Blanks(c.expected))
        << "mask \"" << Blanks(c.mask) << "\" value " << c.value;
  }
}

struct FixedCase {
  double magnitude;
  int width;
  int places;
  std::string_view expected;
};

TEST(FixedPointTest, ConversionTable) {
  const FixedCase cases[] = {
      // Halves go away from zero, judged on the exact binary value.
      {3.125, 0, 2, "3.13"},
      {2.5, 0, 0, "3"},
      {0.5, 0, 0, "1"},
      {Share(107, 4000), 0, 2, "2.67"},
      {1.005, 0, 2, "1.00"},
      // Carry through all retained digits.
      {99.96, 0, 1, "100.0"},
      {9.9996, 0, 3, "10.000"},
      // Below 1 and zero.
      {0, 0, 2, "0.00"},
      {0, 0, 0, "0"},
      {0.005, 0, 2, "0.01"},
      {0.004, 0, 2, "0.00"},
      {0.0004, 0, 2, "0.00"},
      {5e-324, 0, 2, "0.00"},
      // The 12th digit rounds the 11 retained ones; later digits are
      // dropped before, so they cannot push it up to 5.
      {123456789015.0, 0, 0, "123456789020"},
      {123456789014999.0, 0, 0, "123456789010000"},
      {2.4999999999995, 0, 11, "2.50000000000"},
      // More than 11 decimals count as 11.
      {0.1, 0, 15, "0.10000000000"},
      // Right-aligned in the width, never cut.
      {5, 4, 1, "·5.0"},
      {123, 2, 0, "123"},
      {12.5, 6, 2, "·12.50"},
      {1e20, 0, 0, "100000000000000000000"},
      // The sign is not written.
      {-12.5, 0, 1, "12.5"},
      // Not a number of digits: one character more than the width.
      {kInf, 3, 0, "****"},
      {kNaN, 0, 2, "*"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FixedPoint(c.magnitude, c.width, c.places), Blanks(c.expected))
        << c.magnitude << " width " << c.width << " places " << c.places;
  }
}

// The decimals of FixedPoint by the rule written out on the value's exact
// decimal expansion (every double has one of at most 1074 decimals): the
// digits down to `places`, one more when the next digit is 5 or above. Empty
// when more than 11 digits would be kept (the rule then cuts them).
std::string ByTheRule(double v, int places) {
  std::vector<char> buf(1500);
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 1100);
  const std::string exact(buf.data(), r.ptr);
  const std::size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(places));
  const bool up = exact[point + 1 + static_cast<std::size_t>(places)] >= '5';
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > 11) return std::string();
  std::uint64_t q = digits.empty() ? 0 : std::stoull(digits);
  std::string scaled = std::to_string(q + (up ? 1 : 0));
  const std::size_t p = static_cast<std::size_t>(places);
  if (scaled.size() < p + 1) scaled.insert(0, p + 1 - scaled.size(), '0');
  return p == 0 ? scaled : scaled.substr(0, scaled.size() - p) + "." + scaled.substr(scaled.size() - p);
}

// Shares as the reports make them, exact halves and their neighbours, and
// values of every size: FixedPoint answers by the rule for each number of
// places.
TEST(FixedPointTest, AgreesWithTheRuleOnTheExactValue) {
  std::vector<double> values;
  for (std::int32_t base = 1; base <= 300; ++base) {
    for (std::int32_t count = 0; count <= base; count += 1 + base / 50) values.push_back(Share(count, base));
  }
  for (int j = 1; j <= 20; ++j) {
    for (int k = 1; k < 64; k += 2) {
      const double half = std::ldexp(k, -j);
      values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)});
    }
  }
  std::uint64_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0;
    values.push_back(std::ldexp(mantissa, static_cast<int>((state >> 3) % 90) - 50));
  }
  values.push_back(5e-324);
  values.push_back(std::ldexp(1.0, 52) - 0.5);
  std::size_t compared = 0;
  for (const double v : values) {
    for (int places = 0; places <= 11; ++places) {
      const std::string want = ByTheRule(v, places);
      if (want.empty()) continue;
      ++compared;
      ASSERT_EQ(FixedPoint(v, 0, places), want) << v << " places " << places;
    }
  }
  EXPECT_GT(compared, values.size());
}

TEST(FixedPointTest, HugeValuesWriteZerosBeyondRetainedDigits) {
  const std::string s = FixedPoint(1e300, 0, 0);
  EXPECT_EQ(s, "1" + std::string(300, '0'));
  const std::string max = FixedPoint(std::numeric_limits<double>::max(), 0, 2);
  EXPECT_EQ(max, "17976931349" + std::string(298, '0') + ".00");
}

TEST(FormstrTest, LongMasks) {
  // A mask is cut to 255 characters before it is formatted.
  EXPECT_EQ(FORMSTR(std::string(300, '#'), 5),
            std::string(254, ' ') + "5");
  EXPECT_EQ(FORMSTR(std::string(255, 'x') + "##", 5), std::string(255, 'x'));
  // The widest field holds 1e200 but not 1e300.
  const std::string wide(255, '#');
  EXPECT_EQ(FORMSTR(wide, 1e200),
            std::string(54, ' ') + "1" + std::string(200, '0'));
  EXPECT_EQ(FORMSTR(wide, 1e300), std::string(255, '*'));
  // Grouping separators all along a long field.
  std::string grouped;
  for (int i = 0; i < 63; ++i) grouped += "###,";
  grouped += "##";  // 254 characters; the last "," is the decimal separator
  const std::string out = FORMSTR(grouped, 1234.5);
  ASSERT_EQ(out.size(), grouped.size());
  EXPECT_EQ(out.substr(out.size() - 8), "1,234,50");
  EXPECT_EQ(out.substr(0, 246), std::string(246, ' '));
}

// Every mask of up to four characters drawn from the picture characters and
// one literal, with ordinary and extreme values: each result keeps the mask's
// length and its literal characters.
TEST(FormstrTest, EveryShortMaskKeepsItsShape) {
  const std::string_view alphabet = "#@*$-+,.x";
  const double values[] = {0,     -0.0,    0.004,   0.5,    -0.5, 7,
                           -7,    12.5,    -99.96,  1234.5, 1e15, -1e300,
                           kInf,  -kInf,   kNaN,    5e-324};
  std::vector<std::string> masks = {""};
  for (std::size_t n = 0; n < masks.size(); ++n) {
    if (masks[n].size() == 4) continue;
    for (char c : alphabet) masks.push_back(masks[n] + c);
  }
  for (const std::string& mask : masks) {
    for (double v : values) {
      const std::string out = FORMSTR(mask, v);
      ASSERT_EQ(out.size(), mask.size()) << mask << " " << v;
      for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == 'x') {
          ASSERT_EQ(out[i], 'x') << mask << " " << v;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pcstring
