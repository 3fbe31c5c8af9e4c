#include "nvet/check/fts_fields.h"

#include <cstdio>
#include <string>

#include "nvet/check/fts_address.h"
#include "nvet/check/fts_tables.h"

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
  if (n.size() > kMaxNumberLength || !AllDigits(n)) return false;
  std::uint32_t v = 0;
  for (const char c : n) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  return v >= kMinNumber && v <= kMaxNumber;
}

}  // namespace

EntryFields SplitEntry(std::string_view line) {
  EntryFields e;
  std::string_view* const field[7] = {&e.keyword, &e.number, &e.name, &e.location,
                                      &e.sysop,   &e.phone,  &e.speed};
  std::size_t start = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    const std::size_t comma = line.find(',', start);
    ++e.fields;
    if (comma == std::string_view::npos) {
      *field[i] = line.substr(start);
      return e;
    }
    *field[i] = line.substr(start, comma - start);
    start = comma + 1;
  }
  e.flags = line.substr(start);
  ++e.fields;
  return e;
}

void CheckLineLength(std::string_view line, FtsList& out) {
  if (line.size() <= kMaxLineLength) return;
  std::string& d = out.Add(Kind::kLongLine);
  AppendNumber(d, line.size());
  d.append(" characters");
}

void CheckCharacters(std::string_view line, FtsList& out) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (Printable(line[i])) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(line[i]));
    std::string& d = out.Add(Kind::kBadChar);
    d.append(hex);
    d.append(" at column ");
    AppendNumber(d, i + 1);
    return;
  }
}

bool IsPhone(std::string_view p) {
  if (p == kUnpublished) return true;
  if (p.size() < kMinPhoneLength || p.size() > kMaxPhoneLength) return false;
  std::size_t parts = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dash = p.find('-', start);
    if (!AllDigits(p.substr(start, dash == std::string_view::npos ? p.npos : dash - start))) return false;
    ++parts;
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return parts >= kMinPhoneParts;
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
  } else if (IsIpPhone(e.phone)) {
    out.Add(Kind::kIpPhone, e.phone);
  }
  if (HasNoPstnLine(e.phone) && e.speed != kNoPstnSpeed) out.Add(Kind::kSpeed300, e.speed);
}

}  // namespace nvet::fts
