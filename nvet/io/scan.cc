#include "nvet/io/scan.h"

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

// Takes the masks of one block of `count` bytes at `at` of the line (bit k
// stands for byte at + k; bits from `count` up are ignored). Answers true
// when the block holds the line end.
inline bool TakeBlock(std::size_t at, unsigned count, std::uint64_t stop, std::uint64_t comma,
                      std::uint64_t odd, std::uint64_t lower, LineMarks& m) {
  std::uint64_t valid = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  stop &= valid;
  if (stop != 0) valid = (stop & (0 - stop)) - 1;  // the bytes in front of the first end
  if (at < kMarked) {
    if (at + count > kMarked) valid &= (std::uint64_t{1} << (kMarked - at)) - 1;
    comma &= valid;
    odd &= valid;
    lower &= valid;
    for (; comma != 0 && m.commas < 7; comma &= comma - 1) {
      m.comma[m.commas++] = static_cast<std::uint8_t>(at + Low(comma));
    }
    if (odd != 0) m.last_odd = static_cast<std::uint8_t>(at + High(odd));
    if (lower != 0) m.last_lower = static_cast<std::uint8_t>(at + High(lower));
  }
  if (stop == 0) return false;
  m.length = at + Low(stop);
  return true;
}

// The high bits of the bytes of a word as one bit per byte, byte 0 in bit 0.
inline std::uint64_t ByteBits(std::uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080ull) >> 56;
}

// The masks of one block of a path, for `count` bytes at `at`, which is byte
// `i` of the line; then TakeBlock. A block reads `kWidth` bytes at `at`.
inline bool PortableBlock(const char* at, unsigned count, std::size_t i, char lf_byte, LineMarks& m) {
  using namespace pcstring;
  const std::uint64_t w = LoadWord(at);
  const std::uint64_t stop = ByteBits(BytesEqual(w, '\r') | BytesEqual(w, kEof) | BytesEqual(w, lf_byte));
  std::uint64_t comma = 0, odd = 0, lower = 0;
  if (i < kMarked) {
    comma = ByteBits(BytesEqual(w, ','));
    odd = ByteBits(OutOfRangeBytes(w));
    lower = ByteBits(LowerBytes(w));
  }
  return TakeBlock(i, count, stop, comma, odd, lower, m);
}

#if defined(__x86_64__)
// Signed compares: the bytes from 0x80 up count as below the blank.
inline bool Sse2Block(const char* at, unsigned count, std::size_t i, char lf_byte, LineMarks& m) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                 _mm_cmpeq_epi8(v, _mm_set1_epi8(kEof))),
                                    _mm_cmpeq_epi8(v, _mm_set1_epi8(lf_byte)));
  const std::uint64_t stop = static_cast<unsigned>(_mm_movemask_epi8(ends));
  std::uint64_t comma = 0, odd = 0, lower = 0;
  if (i < kMarked) {
    comma = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))));
    odd = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)))));
    lower = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)))));
  }
  return TakeBlock(i, count, stop, comma, odd, lower, m);
}

__attribute__((target("avx2"))) inline bool Avx2Block(const char* at, unsigned count, std::size_t i,
                                                      char lf_byte, LineMarks& m) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i ends = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
                                                       _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kEof))),
                                       _mm256_cmpeq_epi8(v, _mm256_set1_epi8(lf_byte)));
  const std::uint64_t stop = static_cast<std::uint32_t>(_mm256_movemask_epi8(ends));
  std::uint64_t comma = 0, odd = 0, lower = 0;
  if (i < kMarked) {
    comma = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(','))));
    odd = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
        _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)))));
    lower = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpgt_epi8(v, _mm256_set1_epi8('a' - 1)), _mm256_cmpgt_epi8(_mm256_set1_epi8('z' + 1), v))));
  }
  return TakeBlock(i, count, stop, comma, odd, lower, m);
}
#endif

// The loop of a path: whole blocks while they fit, then the rest copied into
// a zeroed block (its padding is ignored by TakeBlock).
#define NVET_SCAN_LOOP(kWidth, Block)                                      \
  m = LineMarks{};                                                          \
  const std::size_t n = static_cast<std::size_t>(e - p);                   \
  const char lf_byte = lf ? '\n' : '\r';                                   \
  std::size_t i = 0;                                                        \
  for (; i + (kWidth) <= n; i += (kWidth)) {                                \
    if (Block(p + i, (kWidth), i, lf_byte, m)) return p + m.length;         \
  }                                                                         \
  if (i < n) {                                                              \
    char tail[kWidth] = {};                                                 \
    std::memcpy(tail, p + i, n - i);                                        \
    if (Block(tail, static_cast<unsigned>(n - i), i, lf_byte, m)) return p + m.length; \
  }                                                                         \
  m.length = n;                                                             \
  return e;

const char* ScanPortable(const char* p, const char* e, bool lf, LineMarks& m) {
  NVET_SCAN_LOOP(8, PortableBlock)
}

#if defined(__x86_64__)
const char* ScanSse2(const char* p, const char* e, bool lf, LineMarks& m) {
  NVET_SCAN_LOOP(16, Sse2Block)
}

__attribute__((target("avx2"))) const char* ScanAvx2(const char* p, const char* e, bool lf, LineMarks& m) {
  NVET_SCAN_LOOP(32, Avx2Block)
}
#endif
#undef NVET_SCAN_LOOP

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

}  // namespace

std::span<const ScanPath> AvailableScanPaths() {
  static const Paths paths = FindPaths();  // set once, read only after
  return std::span<const ScanPath>(paths.list.data(), paths.count);
}

LineScanner::ScanFn LineScanner::FnFor(ScanPath path) {
  switch (path) {
#if defined(__x86_64__)
    case ScanPath::kSse2:
      return ScanSse2;
    case ScanPath::kAvx2:
      return ScanAvx2;
#endif
    default:
      return ScanPortable;
  }
}

LineScanner::LineScanner(bool lf_ends_lines) : LineScanner(AvailableScanPaths().back(), lf_ends_lines) {}

LineScanner::LineScanner(ScanPath path, bool lf_ends_lines)
    : path_(path), scan_(FnFor(path)), lf_ends_lines_(lf_ends_lines) {}

}  // namespace nvet
