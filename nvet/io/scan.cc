#include "nvet/io/scan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pcstring/words.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace nvet {
namespace {

constexpr std::size_t kMarked = LineMarks::kMarkedBytes;
constexpr char kEof = 0x1A;

unsigned Low(std::uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }
unsigned High(std::uint64_t bits) { return 63u - static_cast<unsigned>(__builtin_clzll(bits)); }

// The high bits of the bytes of a word as one bit per byte, byte 0 in bit 0.
inline std::uint64_t ByteBits(std::uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080ull) >> 56;
}

using Word = LineIndex::Word;

// Each path's bits of the 64 bytes at `at`.
template <bool kLf>
inline void PortableMasks(const char* at, Word* out) {
  using namespace pcstring;
  Word k{};
  for (unsigned j = 0; j < 8; ++j) {
    const std::uint64_t w = LoadWord(at + 8 * j);
    std::uint64_t ends = BytesEqual(w, '\r') | BytesEqual(w, kEof);
    if constexpr (kLf) ends |= BytesEqual(w, '\n');
    k.end |= ByteBits(ends) << (8 * j);
    k.comma |= ByteBits(BytesEqual(w, ',')) << (8 * j);
    k.odd |= ByteBits(OutOfRangeBytes(w)) << (8 * j);
    k.lower |= ByteBits(LowerBytes(w)) << (8 * j);
  }
  *out = k;
}

#if defined(__x86_64__)
// Signed compares. A byte is out of range when one more than it lies below
// 0x21 (0x7F and the bytes from 0x80 up turn negative); it is 'a' to 'z' when
// moved by 0x1F it lies in -128 to -103.
template <bool kLf>
inline void Sse2Masks(const char* at, Word* out) {
  Word k{};
  for (unsigned j = 0; j < 4; ++j) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * j));
    __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8(kEof)));
    if constexpr (kLf) ends = _mm_or_si128(ends, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const __m128i comma = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
    const __m128i odd = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x21));
    const __m128i lower = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(-102));
    k.end |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(ends))} << (16 * j);
    k.comma |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(comma))} << (16 * j);
    k.odd |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(odd))} << (16 * j);
    k.lower |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lower))} << (16 * j);
  }
  *out = k;
}

// The masks of 32 bytes go straight into the halves of the words (x86-64 is
// little-endian). Without LF line ends, a CR or 0x1A is a byte equal to the
// entry of its low four bits in a table that holds them (the table gives 0
// for the bytes from 0x80 up).
template <bool kLf>
__attribute__((target("avx2"))) inline void Avx2Masks(const char* at, Word* out) {
  const __m256i ends_by_low_bits = _mm256_setr_epi8(
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEof, -1, -1, '\r', -1, -1,
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEof, -1, -1, '\r', -1, -1);
  for (unsigned j = 0; j < 2; ++j) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * j));
    __m256i ends;
    if constexpr (kLf) {
      ends = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
                                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kEof))),
                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')));
    } else {
      ends = _mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(ends_by_low_bits, v));
    }
    const __m256i comma = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(','));
    const __m256i odd = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), _mm256_add_epi8(v, _mm256_set1_epi8(1)));
    const __m256i lower = _mm256_cmpgt_epi8(_mm256_set1_epi8(-102), _mm256_add_epi8(v, _mm256_set1_epi8(0x1F)));
    const std::uint32_t masks[4] = {
        static_cast<std::uint32_t>(_mm256_movemask_epi8(ends)), static_cast<std::uint32_t>(_mm256_movemask_epi8(comma)),
        static_cast<std::uint32_t>(_mm256_movemask_epi8(odd)), static_cast<std::uint32_t>(_mm256_movemask_epi8(lower))};
    std::memcpy(reinterpret_cast<char*>(&out->end) + 4 * j, &masks[0], 4);
    std::memcpy(reinterpret_cast<char*>(&out->comma) + 4 * j, &masks[1], 4);
    std::memcpy(reinterpret_cast<char*>(&out->odd) + 4 * j, &masks[2], 4);
    std::memcpy(reinterpret_cast<char*>(&out->lower) + 4 * j, &masks[3], 4);
  }
}
#endif

// The pass of a path: whole blocks of 64 bytes, then the rest copied into a
// zeroed block, its bits behind the end cleared. (A macro, not a template:
// the AVX2 masks are inlined only into a function built for AVX2.)
#define NVET_BUILD(WordOf)                                         \
  std::size_t i = 0;                                               \
  for (; i + 64 <= n; i += 64) WordOf(b + i, out++);               \
  if (i < n) {                                                     \
    char block[64] = {};                                           \
    std::memcpy(block, b + i, n - i);                              \
    Word w;                                                        \
    WordOf(block, &w);                                             \
    const std::uint64_t keep = (std::uint64_t{1} << (n - i)) - 1;  \
    w.end &= keep;                                                 \
    w.comma &= keep;                                               \
    w.odd &= keep;                                                 \
    w.lower &= keep;                                               \
    *out = w;                                                      \
  }

void BuildPortable(const char* b, std::size_t n, bool lf, Word* out) {
  if (lf) {
    NVET_BUILD(PortableMasks<true>)
  } else {
    NVET_BUILD(PortableMasks<false>)
  }
}

#if defined(__x86_64__)
void BuildSse2(const char* b, std::size_t n, bool lf, Word* out) {
  if (lf) {
    NVET_BUILD(Sse2Masks<true>)
  } else {
    NVET_BUILD(Sse2Masks<false>)
  }
}

__attribute__((target("avx2"))) void BuildAvx2(const char* b, std::size_t n, bool lf, Word* out) {
  if (lf) {
    NVET_BUILD(Avx2Masks<true>)
  } else {
    NVET_BUILD(Avx2Masks<false>)
  }
}
#endif
#undef NVET_BUILD

struct Paths {
  std::array<ScanPath, 3> list{};
  std::size_t count = 0;
};

Paths FindPaths() {
  Paths paths;
  paths.list[paths.count++] = ScanPath::kPortable;
#if defined(__x86_64__)
  paths.list[paths.count++] = ScanPath::kSse2;
  if (__builtin_cpu_supports("avx2")) paths.list[paths.count++] = ScanPath::kAvx2;
#endif
  return paths;
}

auto BuildFor(ScanPath path) {
  switch (path) {
#if defined(__x86_64__)
    case ScanPath::kSse2:
      return BuildSse2;
    case ScanPath::kAvx2:
      return BuildAvx2;
#endif
    default:
      return BuildPortable;
  }
}

// The bits of word `w` that stand for bytes in [from, lim), lim > from.
std::uint64_t InRange(std::size_t w, std::size_t from, std::size_t lim) {
  const std::size_t lo = w * 64;
  const std::size_t a = from > lo ? from - lo : 0;
  const std::size_t z = lim - lo < 64 ? lim - lo : 64;
  const std::uint64_t below_z = z == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << z) - 1;
  return below_z & (~std::uint64_t{0} << a);
}

}  // namespace

std::span<const ScanPath> AvailableScanPaths() {
  static const Paths paths = FindPaths();  // set once, read only after
  return std::span<const ScanPath>(paths.list.data(), paths.count);
}

LineIndex::LineIndex(std::size_t capacity) : LineIndex(capacity, AvailableScanPaths().back()) {}

LineIndex::LineIndex(std::size_t capacity, ScanPath path)
    : path_(path),
      build_(BuildFor(path)),
      capacity_(capacity),
      // The sentinel word behind the bytes and the two words behind it that
      // TakeLine's window reads; zeroed, so that no byte read is undefined.
      words_(new Word[capacity / 64 + 3]()) {}

void LineIndex::Build(const char* b, std::size_t n, bool lf_ends_lines) {
  size_ = std::min(n, capacity_);  // n <= capacity by contract
  build_(b, size_, lf_ends_lines, words_.get());
  Word& last = words_[size_ / 64];
  if (size_ % 64 == 0) last = Word{};
  last.end |= std::uint64_t{1} << (size_ % 64);
}

std::size_t LineIndex::NextEnd(std::size_t from) const {
  if (from >= size_) return size_;
  std::size_t w = from / 64;
  std::uint64_t bits = words_[w].end & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) bits = words_[++w].end;  // the end bit behind the bytes stops it
  return w * 64 + Low(bits);
}

namespace {

// The marks of the bytes [from, end) from their bits in `words`.
void MarksFromWords(const Word* words, std::size_t from, std::size_t end, LineMarks& m) {
  m = LineMarks{};
  m.length = end - from;
  const std::size_t lim = std::min(end, from + kMarked);
  if (lim <= from) return;
  unsigned commas = 0;
  std::size_t last_odd = 0, last_lower = 0;
  bool odd = false, lower = false;
  for (std::size_t w = from / 64; w * 64 < lim; ++w) {
    const std::uint64_t range = InRange(w, from, lim);
    const Word& word = words[w];
    for (std::uint64_t bits = word.comma & range; bits != 0 && commas < 7; bits &= bits - 1) {
      m.comma[commas++] = static_cast<std::uint8_t>(w * 64 + Low(bits) - from);
    }
    if (const std::uint64_t bits = word.odd & range; bits != 0) {
      odd = true;
      last_odd = w * 64 + High(bits);
    }
    if (const std::uint64_t bits = word.lower & range; bits != 0) {
      lower = true;
      last_lower = w * 64 + High(bits);
    }
  }
  m.commas = static_cast<std::uint8_t>(commas);
  if (odd) m.last_odd = static_cast<std::uint8_t>(last_odd - from);
  if (lower) m.last_lower = static_cast<std::uint8_t>(last_lower - from);
}

}  // namespace

void LineIndex::MarksOf(std::size_t from, std::size_t end, LineMarks& m) const {
  MarksFromWords(words_.get(), from, end, m);
}

std::size_t LineIndex::TakeOtherLine(std::size_t from, LineMarks& m) const {
  const Word* x = words_.get() + from / 64;
  const unsigned s = static_cast<unsigned>(from % 64);
  const LineBits in = InLine(WindowOf(x, s, &Word::end));  // the caller found an end in it
  const Window c = WindowOf(x, s, &Word::comma);
  std::uint64_t lo = c.lo & in.lo, hi = c.hi & in.hi;
  unsigned commas = 0;
  for (; commas < 7 && (lo | hi) != 0; ++commas) {
    if (lo != 0) {
      m.comma[commas] = static_cast<std::uint8_t>(Low(lo));
      lo &= lo - 1;
    } else {
      m.comma[commas] = static_cast<std::uint8_t>(64 + Low(hi));
      hi &= hi - 1;
    }
  }
  m.last_odd = LastIn(WindowOf(x, s, &Word::odd), in);
  m.last_lower = LastIn(WindowOf(x, s, &Word::lower), in);
  m.length = in.end;
  m.commas = static_cast<std::uint8_t>(commas);
  return from + in.end;
}

std::size_t LineIndex::TakeLongLine(std::size_t from, LineMarks& m) const {
  const std::size_t end = NextEnd(from);
  MarksFromWords(words_.get(), from, end, m);
  return end;
}

void MarkLine(std::string_view line, LineMarks& m) {
  // Only the first bytes are marked; their bits fit on the stack. The line
  // end bits are not looked at.
  const std::size_t n = std::min(line.size(), kMarked);
  Word words[(kMarked + 63) / 64];
  BuildFor(AvailableScanPaths().back())(line.data(), n, false, words);
  MarksFromWords(words, 0, n, m);
  m.length = line.size();
}

}  // namespace nvet
