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
  if (n.size() > kMaxNumberLength || !AllDigits(n)) return false;
  std::uint32_t v = 0;
  for (const char c : n) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  return v >= kMinNumber && v <= kMaxNumber;
}

}  // namespace

std::size_t LastOdd(std::string_view line) {
  for (std::size_t i = line.size(); i-- > 0;) {
    if (!Printable(line[i])) return i;
  }
  return std::string_view::npos;
}

namespace {

template <class Place>
EntryFields FieldsFrom(std::string_view line, const Place* comma, std::size_t found) {
  EntryFields e;
  e.fields = found + 1;
  std::string_view* const field[7] = {&e.keyword, &e.number, &e.name, &e.location,
                                      &e.sysop,   &e.phone,  &e.speed};
  const char* const p = line.data();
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

}  // namespace

EntryFields FieldsAt(std::string_view line, const std::size_t* comma, std::size_t found) {
  return FieldsFrom(line, comma, found);
}

EntryFields FieldsAt(std::string_view line, const std::uint8_t* comma, std::size_t found) {
  return FieldsFrom(line, comma, found);
}

EntryFields SplitEntry(std::string_view line) {
  std::size_t comma[7];
  std::size_t found = 0;
  std::size_t i = 0;
  for (; i + 8 <= line.size() && found < 7; i += 8) {  // eight bytes at a time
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

void CheckLineLength(std::string_view line, FtsList& out) {
  if (line.size() <= kMaxLineLength) return;
  std::string& d = out.Add(Kind::kLongLine);
  AppendNumber(d, line.size());
  d.append(" characters");
}

void CheckCharacters(std::string_view line, std::size_t odd, FtsList& out) {
  if (odd >= line.size()) return;
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(line[odd]));
  std::string& d = out.Add(Kind::kBadChar);
  d.append(hex);
  d.append(" at column ");
  AppendNumber(d, odd + 1);
}

bool IsPhone(std::string_view p) {
  if (p.size() < kMinPhoneLength || p.size() > kMaxPhoneLength) return p == kUnpublished;
  std::size_t parts = 0;
  bool digits = false;  // the part so far holds a digit
  for (const char c : p) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '-' && digits) {
      ++parts;
      digits = false;
    } else {
      return p == kUnpublished;
    }
  }
  return digits && parts + 1 >= kMinPhoneParts;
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
