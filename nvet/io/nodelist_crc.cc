#include "nvet/io/nodelist_crc.h"

#include <array>

namespace nvet {
namespace {

// kTables[0][b]: the CRC of the byte b; kTables[k][b]: of b followed by k
// zero bytes. Sixteen bytes are then taken in one step (slicing by 16).
using Tables = std::array<std::array<std::uint16_t, 256>, 16>;
constexpr Tables MakeTables() {
  Tables t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int b = 0; b < 8; ++b) c = (c & 0x8000u) != 0 ? (c << 1) ^ 0x1021u : c << 1;
    t[0][i] = static_cast<std::uint16_t>(c);
  }
  for (std::size_t k = 1; k < 16; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned prev = t[k - 1][i];
      t[k][i] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  }
  return t;
}

constexpr Tables kTables = MakeTables();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void Crc16Xmodem::Update(const char* data, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  unsigned crc = crc_;
  const auto& t = kTables;
  for (; n >= 16; n -= 16, p += 16) {
    crc = t[15][(crc >> 8) ^ p[0]] ^ t[14][(crc & 0xFFu) ^ p[1]] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
          t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
          t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
  }
  for (; n >= 8; n -= 8, p += 8) {
    crc = kTables[7][(crc >> 8) ^ p[0]] ^ kTables[6][(crc & 0xFFu) ^ p[1]] ^ kTables[5][p[2]] ^
          kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = (crc << 8 & 0xFFFFu) ^ kTables[0][(crc >> 8) ^ *p];
  crc_ = static_cast<std::uint16_t>(crc);
}

void NodelistCrc::AddLine(std::string_view line) {
  if (!header_seen_) {
    header_seen_ = true;
    return;
  }
  crc_.Update(line);
  crc_.Update("\r\n", 2);
}

std::optional<std::uint16_t> HeaderCrc(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && IsBlank(line[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') --begin;
  if (end - begin != 5) return std::nullopt;
  if (begin > 0 && !IsBlank(line[begin - 1]) && line[begin - 1] != ':') return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = begin; i < end; ++i) v = v * 10 + static_cast<unsigned>(line[i] - '0');
  if (v > 0xFFFFu) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

}  // namespace nvet
