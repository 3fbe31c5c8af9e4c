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
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace nvet {

// The ways the check value can be worked out: sixteen table look-ups for
// sixteen bytes, or folding by carry-less multiplication (SSSE3 forms, AVX
// forms, or 256-bit forms where the processor has them).
enum class CrcPath { kTables, kClmul, kClmulAvx, kClmulWide };

// The paths this processor can run, the portable one first; the last is the
// fastest.
std::span<const CrcPath> AvailableCrcPaths();

// An incremental CRC-16/XMODEM: feed the bytes in any number of pieces.
class Crc16Xmodem {
 public:
  Crc16Xmodem();  // the fastest path
  explicit Crc16Xmodem(CrcPath path) : path_(path) {}  // `path` must be available
  void Update(const char* data, std::size_t n);
  void Update(std::string_view s) { Update(s.data(), s.size()); }
  // The same as Update(line) and then Update("\r\n").
  void UpdateLine(std::string_view line);
  std::uint16_t value() const { return crc_; }

 private:
  void Update(const char* data, std::size_t n, bool crlf);
  CrcPath path_;
  std::uint16_t crc_ = 0;
};

// The nodelist rule over whole lines: the first line given is the header and
// is left out; every later line counts with a CR LF after it. Lines are given
// without their line ends.
//
// Lines that stand in a read buffer may be given as views of it
// (AddBufferedLine): the lines that follow one another there with a CR LF
// between them are taken in one piece, once the buffer is about to change
// (BufferEnds) or another kind of line comes.
class NodelistCrc {
 public:
  // A line taken at once (it may go away after the call).
  void AddLine(std::string_view line);
  // A line in a buffer whose bytes stay in place, the bytes in front of it
  // included, until the next BufferEnds, AddLine or value.
  void AddBufferedLine(std::string_view line) {
    const char* p = line.data();
    if (run_begin_ != nullptr && p == run_end_ + 2 && std::memcmp(run_end_, "\r\n", 2) == 0) {
      run_end_ = p + line.size();  // the next line of the run
      return;
    }
    StartRun(line);
  }
  // The buffer of the lines given by AddBufferedLine is about to be
  // overwritten or moved.
  void BufferEnds() { TakeRun(); }
  // The check value of every line given so far.
  std::uint16_t value() {
    TakeRun();
    return crc_.value();
  }

 private:
  void TakeRun();
  void StartRun(std::string_view line);

  bool header_seen_ = false;
  Crc16Xmodem crc_;
  // Buffered lines not yet taken: [run_begin_, run_end_), the line ends
  // between them CR LF, the last line's end not included.
  const char* run_begin_ = nullptr;
  const char* run_end_ = nullptr;
};

// The check value of a header line (without its line end): its last field, a
// run of exactly five decimal digits after blanks or a colon, blanks after it
// allowed; nothing when the line ends in no such field or the number is above
// 65535.
std::optional<std::uint16_t> HeaderCrc(std::string_view first_line);

}  // namespace nvet
