// One pass over the bytes of a line that finds everything the reader and the
// entry checker look for: where the line ends, its first seven commas, its
// bytes out of range and its lower-case letters. It works 16 bytes at a time
// (SSE2, always there on x86-64) or 32 (AVX2, used where the processor has
// it, chosen at run time), with a portable path of eight-byte words for other
// processors. Every path gives the same marks for the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nvet {

// What a scan found. Only the first kMarkedBytes bytes of a line are marked
// (the reader hands out no more of a line); the line end is found however far
// it lies.
struct LineMarks {
  static constexpr std::size_t kMarkedBytes = 255;
  static constexpr std::uint8_t kNone = 0xFF;  // no such byte among the marked

  std::size_t length = 0;        // the bytes in front of the line end
  std::uint8_t commas = 0;       // the commas among the marked bytes, at most 7
  std::uint8_t comma[7] = {};    // their places, the first `commas` of them
  std::uint8_t last_odd = kNone;   // the last byte below 0x20 or above 0x7E
  std::uint8_t last_lower = kNone;  // the last 'a' to 'z'

  bool HasOdd() const { return last_odd != kNone; }
  bool HasLower() const { return last_lower != kNone; }
  // Whether a lower-case letter lies at or behind `from`.
  bool LowerFrom(std::size_t from) const { return HasLower() && last_lower >= from; }
};

// The ways a scan can run.
enum class ScanPath { kPortable, kSse2, kAvx2 };

// The paths this processor can run, the portable one first; the last is the
// fastest.
std::span<const ScanPath> AvailableScanPaths();

// The bytes that end a line: CR and 0x1A always; with `lf_ends_lines` a lone
// LF too (the Unix line end mode of the reader).
class LineScanner {
 public:
  explicit LineScanner(bool lf_ends_lines = false);  // the fastest path
  LineScanner(ScanPath path, bool lf_ends_lines);    // `path` must be available

  void SetLfEndsLines(bool on) { lf_ends_lines_ = on; }
  ScanPath path() const { return path_; }

  // Scans [p, e) up to the first line end and fills `marks` with what lies in
  // front of it. Answers the line end's place, or `e` when there is none (then
  // `marks.length` is e - p). Reads no byte outside [p, e).
  const char* Scan(const char* p, const char* e, LineMarks& marks) const {
    return scan_(p, e, lf_ends_lines_, marks);
  }

 private:
  using ScanFn = const char* (*)(const char*, const char*, bool, LineMarks&);
  static ScanFn FnFor(ScanPath path);

  ScanPath path_;
  ScanFn scan_;
  bool lf_ends_lines_;
};

}  // namespace nvet
