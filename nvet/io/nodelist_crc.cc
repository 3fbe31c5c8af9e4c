#include "nvet/io/nodelist_crc.h"

#include <array>

namespace nvet {
namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int b = 0; b < 8; ++b) c = (c & 0x8000u) != 0 ? (c << 1) ^ 0x1021u : c << 1;
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void Crc16Xmodem::Update(const char* data, std::size_t n) {
  unsigned crc = crc_;
  for (std::size_t i = 0; i < n; ++i) {
    crc = (crc << 8) ^ kTable[((crc >> 8) ^ static_cast<unsigned char>(data[i])) & 0xFFu];
  }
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
