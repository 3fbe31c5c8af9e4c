// Small helpers on byte strings: padding, trimming and upper-casing.
// All of them work on bytes, never on locale-dependent characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pcstring {

// `s` followed by as many `ch` as needed to make it `len` long; a longer
// string comes back unchanged, never cut.
std::string PADCH(std::string_view s, char ch, std::size_t len);
// PADCH with the blank.
std::string PAD(std::string_view s, std::size_t len);
// As many `ch` as needed in front of `s` to make it `len` long.
std::string LEFTPADCH(std::string_view s, char ch, std::size_t len);
// `s` without the bytes of code 0 to 32 at both ends.
std::string_view TRIM(std::string_view s);
// `s` with 'a'..'z' turned into 'A'..'Z'; every other byte unchanged.
std::string UPSTR(std::string_view s);
// In-place form of UPSTR.
void UpcaseInPlace(std::string& s);

inline char UpcaseByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Whether `a` sorts before `b` in byte order (the order of std::string's
// operator<), comparing short texts without a library call.
inline bool BytesBefore(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

}  // namespace pcstring
