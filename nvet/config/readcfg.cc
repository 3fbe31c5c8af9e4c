#include "nvet/config/readcfg.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "nvet/io/files.h"
#include "nvet/io/channels.h"
#include "nvet/io/linereader.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

using pcstring::TRIM;

// A value as a table holds it: cut to 32 characters, or whole (with --fts,
// as the standards removed the limit).
std::string_view Held(std::string_view v, bool whole) { return whole ? v : Cut(v, FWID); }

std::string FlagValue(bool case_sensitive, std::string_view v, bool whole) {
  std::string out(Held(v, whole));
  if (!case_sensitive) pcstring::UpcaseInPlace(out);
  return out;
}

// "A B", "A -> B", "A B C D" (gives A and "C D"), "A" (gives "" and A).
Pair SplitPair(bool case_sensitive, std::string_view value, bool whole) {
  const std::size_t p = value.find(' ');
  const std::string_view first = p == std::string_view::npos ? std::string_view() : TRIM(value.substr(0, p));
  const std::string_view rest = p == std::string_view::npos ? value : TRIM(value.substr(p));
  const std::size_t q = rest.find(' ');
  const std::string_view second = q == std::string_view::npos ? rest : TRIM(rest.substr(q));
  return {FlagValue(case_sensitive, first, whole), FlagValue(case_sensitive, second, whole)};
}

// Stable sort by the first value, then of every run of equal first values
// only the last one stays. The order is found on indices, so that no pair
// is moved more than once.
void SortAndKeepLast(std::vector<Pair>& table) {
  std::vector<std::uint32_t> order(table.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&table](std::uint32_t a, std::uint32_t b) {
    return pcstring::BytesBefore(table[a].first, table[b].first);
  });
  std::vector<Pair> kept;
  kept.reserve(table.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && table[order[i + 1]].first == table[order[i]].first) continue;
    kept.push_back(std::move(table[order[i]]));
  }
  table = std::move(kept);
}

// Whether `word` is `upper` (upper-case letters) when upper-cased.
bool IsKeyword(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (pcstring::UpcaseByte(word[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool TakeConfigLine(ConfigTables& t, std::string_view line, bool case_sensitive, bool whole_values) {
  const std::size_t sp = line.find(' ');
  const std::string_view keyword = sp == std::string_view::npos ? std::string_view() : TRIM(line.substr(0, sp));
  const std::string_view value = sp == std::string_view::npos ? std::string_view() : TRIM(line.substr(sp));
  if (IsKeyword(keyword, "VALID")) {
    t.VALID.push_back(FlagValue(case_sensitive, value, whole_values));
  } else if (IsKeyword(keyword, "SUGGEST")) {
    t.SUGGEST.push_back(SplitPair(case_sensitive, value, whole_values));
  } else if (IsKeyword(keyword, "EXCLUSIVE")) {
    t.EXCL.push_back(SplitPair(case_sensitive, value, whole_values));
  } else if (IsKeyword(keyword, "SPEED")) {
    t.SPEEDS.emplace_back(Held(value, whole_values));
  } else {
    return false;
  }
  return true;
}

void TidyConfig(ConfigTables& t, bool case_sensitive) {
  if (case_sensitive) return;
  if (!t.SUGGEST.empty()) {
    SortAndKeepLast(t.SUGGEST);
    std::erase_if(t.SUGGEST, [](const Pair& p) { return p.first == p.second; });
  }
  if (!t.EXCL.empty()) SortAndKeepLast(t.EXCL);
}

ConfigError READCFG(const std::string& name, bool case_sensitive, ConfigTables& t, bool whole_values) {
  t = ConfigTables{};
  ConfigError error;
  // Opened once: the handle that shows the file is there is the one read
  // (a pipe's data would be lost between two openings).
  const OpenedFile file = OpenForReading(name);
  if (file.failure != OpenedFile::Failure::kNone) {
    error.what = ConfigError::What::kNotFound;
    return error;
  }
  try {
    LineReader in(file.fd, "config file '" + name + "'", 1 << 16);
    in.SetLineEnds(LineReader::LineEnds::kAny);
    error.byte_order_mark = in.SkipByteOrderMark();
    Count lineno = 0;
    while (!in.AtEnd()) {
      ++lineno;
      const std::string_view line = in.ReadLine();
      if (line.empty() || line.find(';') != std::string_view::npos) continue;
      if (!TakeConfigLine(t, line, case_sensitive, whole_values)) {
        error.what = ConfigError::What::kBadLine;
        error.line = lineno;
        return error;
      }
    }
  } catch (const IoError& e) {
    error.what = ConfigError::What::kReadFailed;
    error.message = e.message;
    return error;
  }
  TidyConfig(t, case_sensitive);
  return error;
}

}  // namespace nvet
