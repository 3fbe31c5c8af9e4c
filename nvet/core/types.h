// The basic types and widths shared by every part of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace nvet {

using Count = std::int64_t;  // every counter and total of a run; never wraps

inline constexpr std::string_view VERSION = "2.7";
inline constexpr std::string_view CREDIT = " - FidoNet nodelist checker";
inline constexpr std::size_t kMaxString = 255;  // a general string
inline constexpr std::size_t MAXULENGTH = 32;
// The elements a flag field may hold (the format's capacity); of a longer
// field only the first MAXFLAGS are looked at.
inline constexpr std::size_t MAXFLAGS = 33;
inline constexpr std::size_t FWID = 32;
inline constexpr std::size_t ADRWID = 18;
inline constexpr std::size_t ERRWID = 16;
inline constexpr std::size_t MSGWID = 15;
inline constexpr char FS = ',';

// The first `n` bytes of `s`: how a value is stored in a table of strings of
// at most `n` characters.
inline std::string_view Cut(std::string_view s, std::size_t n) {
  return s.size() > n ? s.substr(0, n) : s;
}

// A pair of configuration values (SUGGEST, EXCLUSIVE).
using Pair = std::pair<std::string, std::string>;

// How the tables of a run are built: hashed and remembered, or as plain scans
// in table order (the simplest form, against which the other is checked).
// Both give the same results; the mode is chosen once, where a run's parts
// are made.
enum class TableMode { kIndexed, kPlainScan };

}  // namespace nvet
