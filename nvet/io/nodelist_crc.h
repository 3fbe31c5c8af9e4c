// The check value of a nodelist (FTS-5000 section 5.2).
//
// A nodelist's first line ends with a 5-digit decimal check value: the
// CRC-16/XMODEM (polynomial 0x1021, start 0, not reflected, no final xor) of
// the file from the first byte of its second line up to, not including, the
// end-of-file character 0x1A, every line taken whole and ended by CR LF (the
// last one too), whatever line ends the file itself uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nvet {

// An incremental CRC-16/XMODEM: feed the bytes in any number of pieces.
class Crc16Xmodem {
 public:
  void Update(const char* data, std::size_t n);
  void Update(std::string_view s) { Update(s.data(), s.size()); }
  // The same as Update(line) and then Update("\r\n").
  void UpdateLine(std::string_view line);
  std::uint16_t value() const { return crc_; }

 private:
  void Update(const char* data, std::size_t n, bool crlf);
  std::uint16_t crc_ = 0;
};

// The nodelist rule over whole lines: the first line given is the header and
// is left out; every later line counts with a CR LF after it. Lines are given
// without their line ends.
class NodelistCrc {
 public:
  void AddLine(std::string_view line);
  std::uint16_t value() const { return crc_.value(); }

 private:
  bool header_seen_ = false;
  Crc16Xmodem crc_;
};

// The check value of a header line (without its line end): its last field, a
// run of exactly five decimal digits after blanks or a colon, blanks after it
// allowed; nothing when the line ends in no such field or the number is above
// 65535.
std::optional<std::uint16_t> HeaderCrc(std::string_view first_line);

}  // namespace nvet
