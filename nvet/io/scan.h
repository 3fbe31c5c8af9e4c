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
  ScanPath path_;
  void (*build_)(const char*, std::size_t, bool, Word*);
  std::size_t capacity_;
  std::unique_ptr<Word[]> words_;
  std::size_t size_ = 0;
};

// Inline: the reader calls it for every line. The end bit behind the bytes
// built (see Build) stops the walk at the latest there.
inline std::size_t LineIndex::TakeLine(std::size_t from, LineMarks& m) const {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  constexpr std::int64_t kMarked = LineMarks::kMarkedBytes;
  const Word* x = words_.get() + from / 64;
  // The place of bit 0 of *x, counted from `from` (so at most 0).
  std::int64_t base = -static_cast<std::int64_t>(from % 64);
  std::uint8_t* comma = m.comma;
  std::uint8_t* const comma_end = m.comma + 7;
  // The last odd and lower-case places; kNone (255, past the marked bytes)
  // while there is none.
  std::int64_t last_odd = LineMarks::kNone, last_lower = LineMarks::kNone;
  // The marks of the line's bytes `in` of word *x.
  const auto mark = [&](std::uint64_t in) {
    for (std::uint64_t c = x->comma & in; c != 0 && comma != comma_end; c &= c - 1) {
      *comma++ = static_cast<std::uint8_t>(base + __builtin_ctzll(c));
    }
    if (const std::uint64_t o = x->odd & in; o != 0) last_odd = base + (__builtin_clzll(o) ^ 63);
    if (const std::uint64_t l = x->lower & in; l != 0) last_lower = base + (__builtin_clzll(l) ^ 63);
  };
  // The bytes of the line in a word are those in front of its first end
  // (all of them when there is none). The first three words hold no byte
  // behind the marked ones.
  const std::uint64_t keep = kAll << (from % 64);
  std::uint64_t e = x->end & keep;
  mark(keep & ((e & (0 - e)) - 1));
  for (int k = 1; e == 0 && k < 3; ++k) {
    base += 64;
    ++x;
    e = x->end;
    mark((e & (0 - e)) - 1);
  }
  while (e == 0) {
    base += 64;
    ++x;
    e = x->end;
    if (const std::int64_t room = kMarked - base; room > 0) {
      mark(((e & (0 - e)) - 1) & (room >= 64 ? kAll : kAll >> (64 - room)));
    }
  }
  const std::int64_t end = base + __builtin_ctzll(e);
  m.length = static_cast<std::size_t>(end);
  m.commas = static_cast<std::uint8_t>(comma - m.comma);
  m.last_odd = static_cast<std::uint8_t>(last_odd);
  m.last_lower = static_cast<std::uint8_t>(last_lower);
  return from + static_cast<std::size_t>(end);
}

}  // namespace nvet
