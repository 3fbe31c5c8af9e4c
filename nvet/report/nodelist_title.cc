/*
 * Takes the date and day number out of a nodelist's first line by working backwards from its last
 * colon. Each step cuts a piece off the end: the digits, the words before them, then the "--". A
 * step that fails returns what has been found so far. The results are views into the caller's
 * line, so they last only as long as its text.
 */
#include "nvet/report/nodelist_title.h"

#include <cstddef>

namespace nvet {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// `tail` must be lower-case, since only `s` is folded.
bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  s = s.substr(s.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

NodelistTitle ReadNodelistTitle(std::string_view line) {
  NodelistTitle t;
  if (line.empty() || line[0] != ';') return t;
  const std::size_t colon = line.rfind(':');
  if (colon == std::string_view::npos) return t;
  std::string_view before = line.substr(0, colon);
  while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < before.size() && before[before.size() - 1 - digits] >= '0' &&
         before[before.size() - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits == 0) return t;
  std::string_view rest = Trim(before.substr(0, before.size() - digits));
  if (!EndsWithNoCase(rest, "day number")) return t;
  // Stored before the "--" is looked for, so a line without it still gives its day number with an
  // empty date.
  t.day_number = before.substr(before.size() - digits);
  rest = Trim(rest.substr(0, rest.size() - 10));
  if (!rest.ends_with("--")) return t;
  // The ';' is still in front, so taking one character off below stays in range.
  rest = rest.substr(0, rest.size() - 2);
  // The comment's flag: ";A", ";S", ... or nothing but the semicolon.
  std::string_view body = rest.substr(1);
  if (!body.empty() && body[0] != ' ') body.remove_prefix(1);
  const std::size_t for_at = body.find(" for ");
  if (for_at != std::string_view::npos) body = body.substr(for_at + 5);
  t.date = Trim(body);
  return t;
}

}  // namespace nvet
