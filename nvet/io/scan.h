// One pass over the bytes of a read buffer that finds everything the reader
// and the entry checker look for: where the lines end, their commas, their
// bytes out of range and their lower-case letters. It works 16 bytes at a
// time (SSE2, always there on x86-64) or 32 (AVX2, used where the processor
// has it, chosen at run time), with a portable path of eight-byte words for
// other processors. Every path gives the same marks for the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace nvet {

// What the pass found in one line. Only the first kMarkedBytes bytes of a line
// are marked (the reader hands out no more of a line).
struct LineMarks {
  static constexpr std::size_t kMarkedBytes = 255;
  static constexpr std::uint8_t kNone = 0xFF;  // no such byte among the marked

  std::size_t length = 0;           // the bytes of the line, in front of its end
  std::uint8_t commas = 0;          // the commas among the marked bytes, at most 7
  std::uint8_t comma[7] = {};       // their places, the first `commas` of them
  std::uint8_t last_odd = kNone;    // the last byte below 0x20 or above 0x7E
  std::uint8_t last_lower = kNone;  // the last 'a' to 'z'

  bool HasOdd() const { return last_odd != kNone; }
  // Whether a lower-case letter lies at or behind `from`.
  bool LowerFrom(std::size_t from) const { return last_lower != kNone && last_lower >= from; }
};

// The ways the pass can run.
enum class ScanPath { kPortable, kSse2, kAvx2 };

// The paths this processor can run, the portable one first; the last is the
// fastest.
std::span<const ScanPath> AvailableScanPaths();

// The marks of `line`, every byte of it taken as part of the line (it holds
// no line end); for a line that does not come from a LineIndex.
void MarkLine(std::string_view line, LineMarks& marks);

// The bytes of a buffer, marked in one pass: the line ends (CR and 0x1A
// always, a LF too in the Unix line end mode), the commas, the bytes out of
// range and the lower-case letters, one bit per byte. Lines are then found
// and their marks taken from the bits, without looking at the bytes again.
class LineIndex {
 public:
  // Room for buffers of up to `capacity` bytes, allocated here once.
  explicit LineIndex(std::size_t capacity);  // the fastest path
  LineIndex(std::size_t capacity, ScanPath path);  // `path` must be available
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;

  // Marks the `n` bytes at `b` (n <= capacity); `lf_ends_lines` is the Unix
  // line end mode. The bytes are not kept. Behind them an end bit is set, so
  // that every walk over the end bits stops there.
  void Build(const char* b, std::size_t n, bool lf_ends_lines);
  // The place of the first line end at or behind `from`, or the size built
  // when there is none.
  std::size_t NextEnd(std::size_t from) const;
  // The marks of the line that is the bytes [from, end), which hold no line
  // end; places are counted from `from`.
  void MarksOf(std::size_t from, std::size_t end, LineMarks& marks) const;
  // NextEnd and MarksOf in one walk over the bits (after a Build, `from` at
  // most the size built): the end of the line that starts at `from` and its
  // marks (places counted from `from`, `length` the whole line). The walk
  // stops at the line end; behind the marked bytes it looks at the line end
  // bits only.
  inline std::size_t TakeLine(std::size_t from, LineMarks& marks) const;
  // TakeLine for a line that does not end within 128 bytes of `from`.
  std::size_t TakeLongLine(std::size_t from, LineMarks& marks) const;

  ScanPath path() const { return path_; }

  // The bits of 64 bytes: bit k stands for byte k.
  struct Word {
    std::uint64_t end, comma, odd, lower;
  };

 private:
  ScanPath path_;
  void (*build_)(const char*, std::size_t, bool, Word*);
  std::size_t capacity_;
  std::unique_ptr<Word[]> words_;
  std::size_t size_ = 0;
};

// Inline: the reader calls it for every line. Nearly every line ends within
// 128 bytes of its start: its bits are then taken as two words from its
// start on, and its commas, its last odd and lower-case bytes and its end
// found by a fixed sequence of steps, without a branch that depends on where
// the commas fall. A longer line is walked word by word (TakeLongLine). The
// end bit behind the bytes built (see Build) stops the walk at the latest
// there; the words behind it that the window reads are allocated and zeroed.
inline std::size_t LineIndex::TakeLine(std::size_t from, LineMarks& m) const {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const Word* x = words_.get() + from / 64;
  const unsigned s = static_cast<unsigned>(from % 64);
  // The bits of the 128 bytes from `from` on: byte k of them in bit k of lo
  // (k < 64) or bit k - 64 of hi.
  struct Window {
    std::uint64_t lo, hi;
  };
  const auto window = [x, s](std::uint64_t Word::*bits) {
    const std::uint64_t a = x[0].*bits, b = x[1].*bits, c = x[2].*bits;
    return Window{(a >> s) | ((b << 1) << (63 - s)), (b >> s) | ((c << 1) << (63 - s))};
  };
  const Window e = window(&Word::end);
  if ((e.lo | e.hi) == 0) [[unlikely]] return TakeLongLine(from, m);
  const std::uint64_t in_lo = (e.lo & (0 - e.lo)) - 1;  // all of them when e.lo is 0
  const std::uint64_t in_hi = e.lo != 0 ? 0 : (e.hi & (0 - e.hi)) - 1;
  const std::uint64_t end = e.lo != 0 ? static_cast<unsigned>(__builtin_ctzll(e.lo | kTop))
                                 : 64u + static_cast<unsigned>(__builtin_ctzll(e.hi | kTop));
  const Window c = window(&Word::comma);
  std::uint64_t lo = c.lo & in_lo, hi = c.hi & in_hi;
  unsigned commas = 0;
  for (int k = 0; k < 7; ++k) {
    const unsigned at = lo != 0 ? static_cast<unsigned>(__builtin_ctzll(lo | kTop))
                                : 64u + static_cast<unsigned>(__builtin_ctzll(hi | kTop));
    m.comma[k] = static_cast<std::uint8_t>(at);
    commas += at < end ? 1u : 0u;
    hi = lo != 0 ? hi : hi & (hi - 1);
    lo &= lo - 1;
  }
  const auto last = [in_lo, in_hi](Window w) {
    const std::uint64_t l = w.lo & in_lo, h = w.hi & in_hi;
    const unsigned low = l != 0 ? 63u ^ static_cast<unsigned>(__builtin_clzll(l | 1)) : LineMarks::kNone;
    return static_cast<std::uint8_t>(h != 0 ? 127u ^ static_cast<unsigned>(__builtin_clzll(h | 1)) : low);
  };
  m.last_odd = last(window(&Word::odd));
  m.last_lower = last(window(&Word::lower));
  m.length = static_cast<std::size_t>(end);
  m.commas = static_cast<std::uint8_t>(commas);
  return from + static_cast<std::size_t>(end);
}

}  // namespace nvet
