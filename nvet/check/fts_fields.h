// The standards' checks of a nodelist line and of an entry's first seven
// fields (FTS-5000 §5 and §5.3), each on the text as it stands in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nvet/check/fts_tables.h"
#include "nvet/core/fts_list.h"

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

inline void CheckLineLength(std::string_view line, FtsList& out) {
  if (line.size() > kMaxLineLength) AddLongLine(line, out);
}

inline void CheckCharacters(std::string_view line, std::size_t odd, FtsList& out) {
  if (odd < line.size()) AddBadChar(line, odd, out);
}

}  // namespace nvet::fts
