// Picture formatter: writes a real number through a picture mask such as
// "###.##" or "@@.@", the result always as long as the (cut) mask.
#pragma once

#include <string>
#include <string_view>

namespace pcstring {

// Formats `r` into the first field of picture characters ("#@*$-+,.") of
// `mask`; text outside that field is copied unchanged. A mask longer than
// 255 characters is cut to 255 first. A number that does not fit its field
// (including infinities and NaN) shows "*" in every digit place.
//
//   "#"  digit place            "*"  digit place, leading fill "*"
//   "@"  digit place, fill "0"  "$"  digit place, floating dollar
//   "+"  sign "+" or "-"        "-"  sign blank or "-"
//   "," "." separators; the last one in the field is the decimal separator,
//   the others group digits and turn into fill with no digit to their left.
std::string FORMSTR(std::string_view mask, double r);

// Plain decimal text of `magnitude` (its absolute value is used): integer
// digits ("0" below 1), then "." and exactly `places` decimals when `places`
// is above 0. The value is first cut (not rounded) to 12 significant digits of
// its exact binary value; of those, digits down to the last decimal asked for
// are kept, at most 11 significant ones, and the next digit rounds half away
// from zero. Integer positions beyond the kept digits are "0". More than 11
// places count as 11. Right-aligned with blanks in `width`; a longer text
// comes back whole. A non-finite magnitude gives `width` + 1 asterisks, a
// text that never fits.
std::string FixedPoint(double magnitude, int width, int places);

}  // namespace pcstring
