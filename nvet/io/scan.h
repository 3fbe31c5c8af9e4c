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

  ScanPath path() const { return path_; }

  // The bits of 64 bytes: bit k stands for byte k.
  struct Word {
    std::uint64_t end, comma, odd, lower;
  };

 private:
  // TakeLine for a line that does not end within 128 bytes of `from`.
  std::size_t TakeLongLine(std::size_t from, LineMarks& marks) const;
  // TakeLine for a line whose first seven commas do not lie as most do.
  std::size_t TakeOtherLine(std::size_t from, LineMarks& marks) const;

  static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  // The bits of one mark for the 128 bytes from a line's start on: byte k in
  // bit k of lo (k < 64) or bit k - 64 of hi.
  struct Window {
    std::uint64_t lo, hi;
  };
  // The window of the line that starts at byte `s` (below 64) of *x: each
  // half the 64 bits from bit s of two words side by side, one double-word
  // shift on x86-64.
  static std::uint64_t Funnel(std::uint64_t low, std::uint64_t high, unsigned s) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("shrdq %%cl, %1, %0" : "+r"(low) : "r"(high), "c"(s) : "cc");
    return low;
#else
    return (low >> s) | ((high << 1) << (63 - s));
#endif
  }
  static Window WindowOf(const Word* x, unsigned s, std::uint64_t Word::*bits) {
    const std::uint64_t a = x[0].*bits, b = x[1].*bits, c = x[2].*bits;
    return Window{Funnel(a, b, s), Funnel(b, c, s)};
  }
  // The line's bytes in a window (those in front of its first end) and the
  // place of its end, from the window of the end bits (not empty).
  struct LineBits {
    std::uint64_t lo, hi;
    unsigned end;
  };
  static LineBits InLine(Window e) {
    if (e.lo != 0) return LineBits{(e.lo & (0 - e.lo)) - 1, 0, static_cast<unsigned>(__builtin_ctzll(e.lo))};
    return LineBits{~std::uint64_t{0}, (e.hi & (0 - e.hi)) - 1, 64u + static_cast<unsigned>(__builtin_ctzll(e.hi))};
  }
  // The place of the last bit of window `w` among the line's bytes, kNone
  // for none.
  static std::uint8_t LastIn(Window w, const LineBits& in) {
    const std::uint64_t l = w.lo & in.lo, h = w.hi & in.hi;
    if (h != 0) return static_cast<std::uint8_t>(127u ^ static_cast<unsigned>(__builtin_clzll(h)));
    return l != 0 ? static_cast<std::uint8_t>(63u ^ static_cast<unsigned>(__builtin_clzll(l))) : LineMarks::kNone;
  }

 public:

 private:
  ScanPath path_;
  void (*build_)(const char*, std::size_t, bool, Word*);
  std::size_t capacity_;
  std::unique_ptr<Word[]> words_;
  std::size_t size_ = 0;
};

// Inline: the reader calls it for every line. Nearly every line ends within
// 128 bytes of its start and has its first four commas in its first 64
// bytes, the three after them in the 64 bytes behind the fourth: the bits of
// each mark are then taken as two words from the line's start on (a window),
// the first four commas found in the first word and the next three in a word
// taken from behind the fourth, so that no step depends on where the commas
// fall. Any other line is taken by TakeOtherLine. The end bit behind the
// bytes built (see Build) stops the walk at the latest there; the words
// behind it that a window reads are allocated and zeroed.
inline std::size_t LineIndex::TakeLine(std::size_t from, LineMarks& m) const {
  const Word* x = words_.get() + from / 64;
  const unsigned s = static_cast<unsigned>(from % 64);
  const Window e = WindowOf(x, s, &Word::end);
  if ((e.lo | e.hi) == 0) [[unlikely]] return TakeLongLine(from, m);
  const LineBits in = InLine(e);
  const Window c = WindowOf(x, s, &Word::comma);
  // The guard bit (kTop) keeps a count of trailing zeros defined; where it
  // stands in for a missing bit the answer is not taken.
  const auto low = [](std::uint64_t w) { return static_cast<unsigned>(__builtin_ctzll(w | kTop)); };
  const std::uint64_t c0 = c.lo & in.lo, c1 = c0 & (c0 - 1), c2 = c1 & (c1 - 1), c3 = c2 & (c2 - 1);
  if (c3 == 0) [[unlikely]] return TakeOtherLine(from, m);
  const unsigned fourth = low(c3);
  // The 64 bytes behind the fourth comma (at most 63): the window shifted by
  // 1 to 64.
  const std::uint64_t rest = ((c0 >> fourth) >> 1) | ((c.hi & in.hi) << (63 - fourth));
  const unsigned base = fourth + 1;
  // A line whose commas behind the fourth are not all in those bytes.
  const std::uint64_t r1 = rest & (rest - 1), r2 = r1 & (r1 - 1);
  if (r2 == 0 && in.end > base + 63) [[unlikely]] return TakeOtherLine(from, m);
  m.comma[0] = static_cast<std::uint8_t>(low(c0));
  m.comma[1] = static_cast<std::uint8_t>(low(c1));
  m.comma[2] = static_cast<std::uint8_t>(low(c2));
  m.comma[3] = static_cast<std::uint8_t>(fourth);
  // A missing comma gives a place of base + 63 or more, not in front of the
  // end: the commas are those in front of it.
  unsigned commas = 4;
  for (const std::uint64_t r : {rest, r1, r2}) {
    const unsigned at = base + low(r);
    m.comma[commas] = static_cast<std::uint8_t>(at);
    commas += at < in.end ? 1u : 0u;
  }
  m.last_odd = LastIn(WindowOf(x, s, &Word::odd), in);
  m.last_lower = LastIn(WindowOf(x, s, &Word::lower), in);
  m.length = in.end;
  m.commas = static_cast<std::uint8_t>(commas);
  return from + in.end;
}

}  // namespace nvet
