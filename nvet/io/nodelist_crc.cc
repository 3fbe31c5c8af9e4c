#include "nvet/io/nodelist_crc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Sixteen bytes in one step.
unsigned Step16(unsigned crc, const unsigned char* p) {
  const auto& t = kTables;
  return t[15][(crc >> 8) ^ p[0]] ^ t[14][(crc & 0xFFu) ^ p[1]] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
         t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
         t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
}

#if defined(__x86_64__)
// x^k modulo the polynomial x^16 + x^12 + x^5 + 1.
constexpr std::uint64_t XPowerMod(unsigned k) {
  unsigned r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r <<= 1;
    if ((r & 0x10000u) != 0) r ^= 0x11021u;
  }
  return r;
}

// The fold constants: for r = 0 to 15, x^(64 + 8r) and x^(8r) modulo P
// (r = 16 is the whole block of the main loop).
struct FoldConstants {
  std::uint64_t high[17];
  std::uint64_t low[17];
};
constexpr FoldConstants MakeFoldConstants() {
  FoldConstants c{};
  for (unsigned r = 0; r <= 16; ++r) {
    c.high[r] = XPowerMod(64 + 8 * r);
    c.low[r] = XPowerMod(8 * r);
  }
  return c;
}
constexpr FoldConstants kFold = MakeFoldConstants();
// The same for a fold over 128 bytes.
constexpr std::uint64_t kFold128High = XPowerMod(64 + 8 * 128);
constexpr std::uint64_t kFold128Low = XPowerMod(8 * 128);

// Carry-less multiplication, for processors that have it: the bytes are
// read sixteen at a time as a 128-bit polynomial A (first byte highest) and
// each next block B of r bytes (16, the last one fewer) is folded in as
// A * x^(8r) + B, with A * x^(8r) taken modulo the polynomial as
// A_high * (x^(64+8r) mod P) + A_low * (x^(8r) mod P): the same remainder,
// in at most 128 bits. The CRC of the 16 bytes of the last A is the CRC of
// all of them. `crc` enters as the first two bytes' xor. n is at least 16.
__attribute__((target("pclmul,ssse3"))) inline __m128i FoldBlock(__m128i a, const unsigned char* b, std::size_t r) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i k = _mm_set_epi64x(static_cast<long long>(kFold.high[r]), static_cast<long long>(kFold.low[r]));
  const __m128i high = _mm_clmulepi64_si128(a, k, 0x11);
  const __m128i low = _mm_clmulepi64_si128(a, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(high, low),
                       _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), reverse));
}

// A block of 16 bytes as a 128-bit polynomial, the first byte highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i LoadBlock(const unsigned char* b) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), reverse);
}

// a * x^(8r) + b, with k the constants of r (as in FoldBlock).
__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00)), b);
}

// Two blocks of 16 bytes at `b` as two 128-bit polynomials (as LoadBlock),
// the earlier in the lower lane.
__attribute__((target("pclmul,avx2,vpclmulqdq"))) inline __m256i LoadTwoBlocks(const unsigned char* b,
                                                                                __m256i reverse) {
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), reverse);
}

// Fold for two lanes at once.
__attribute__((target("pclmul,avx2,vpclmulqdq"))) inline __m256i FoldTwo(__m256i a, __m256i k, __m256i b) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(a, k, 0x11), _mm256_clmulepi64_epi128(a, k, 0x00)),
                          b);
}

// The main loop of FoldBody with 256-bit carry-less multiplication: the
// eight blocks two to a register, each still folded over the next 128
// bytes. Leaves fewer than 128 bytes at p.
[[gnu::noinline]] __attribute__((target("pclmul,avx2,vpclmulqdq"))) void FoldWide(__m128i* a, const unsigned char*& p,
                                                                                  std::size_t& n) {
  const __m256i reverse =
      _mm256_broadcastsi128_si256(_mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m256i k = _mm256_broadcastsi128_si256(
      _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low)));
  __m256i y0 = _mm256_set_m128i(a[1], a[0]), y1 = _mm256_set_m128i(a[3], a[2]), y2 = _mm256_set_m128i(a[5], a[4]),
          y3 = _mm256_set_m128i(a[7], a[6]);
  const unsigned char* q = p;
  std::size_t m = n;
  for (; m >= 128; q += 128, m -= 128) {
    y0 = FoldTwo(y0, k, LoadTwoBlocks(q, reverse));
    y1 = FoldTwo(y1, k, LoadTwoBlocks(q + 32, reverse));
    y2 = FoldTwo(y2, k, LoadTwoBlocks(q + 64, reverse));
    y3 = FoldTwo(y3, k, LoadTwoBlocks(q + 96, reverse));
  }
  p = q;
  n = m;
  a[0] = _mm256_castsi256_si128(y0);
  a[1] = _mm256_extracti128_si256(y0, 1);
  a[2] = _mm256_castsi256_si128(y1);
  a[3] = _mm256_extracti128_si256(y1, 1);
  a[4] = _mm256_castsi256_si128(y2);
  a[5] = _mm256_extracti128_si256(y2, 1);
  a[6] = _mm256_castsi256_si128(y3);
  a[7] = _mm256_extracti128_si256(y3, 1);
}

// `crlf`: a CR LF follows the n bytes; `wide`: the main loop takes 256-bit
// registers. Inlined into the entry points below, each compiled for its own
// instruction set.
template <bool wide>
[[gnu::always_inline]] __attribute__((target("pclmul,ssse3"))) inline unsigned FoldBody(unsigned crc,
                                                                                      const unsigned char* p,
                                                                                      std::size_t n, bool crlf) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
  a = _mm_xor_si128(a, _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0));
  p += 16;
  n -= 16;
  if (n >= 112 + 128) {
    // Eight blocks at a time: A0 * x^896 + A1 * x^768 + ... + A7, each Ai
    // folded over the next 128 bytes, then the eight folded into one.
    __m128i a1 = LoadBlock(p), a2 = LoadBlock(p + 16), a3 = LoadBlock(p + 32), a4 = LoadBlock(p + 48);
    __m128i a5 = LoadBlock(p + 64), a6 = LoadBlock(p + 80), a7 = LoadBlock(p + 96);
    p += 112;
    n -= 112;
    if constexpr (wide) {
      __m128i all[8] = {a, a1, a2, a3, a4, a5, a6, a7};
      FoldWide(all, p, n);
      a = all[0];
      a1 = all[1];
      a2 = all[2];
      a3 = all[3];
      a4 = all[4];
      a5 = all[5];
      a6 = all[6];
      a7 = all[7];
    } else {
      const __m128i k128 =
          _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
      for (; n >= 128; p += 128, n -= 128) {
        a = Fold(a, k128, LoadBlock(p));
        a1 = Fold(a1, k128, LoadBlock(p + 16));
        a2 = Fold(a2, k128, LoadBlock(p + 32));
        a3 = Fold(a3, k128, LoadBlock(p + 48));
        a4 = Fold(a4, k128, LoadBlock(p + 64));
        a5 = Fold(a5, k128, LoadBlock(p + 80));
        a6 = Fold(a6, k128, LoadBlock(p + 96));
        a7 = Fold(a7, k128, LoadBlock(p + 112));
      }
    }
    const __m128i k16 = _mm_set_epi64x(static_cast<long long>(kFold.high[16]), static_cast<long long>(kFold.low[16]));
    a = Fold(Fold(Fold(Fold(Fold(Fold(Fold(a, k16, a1), k16, a2), k16, a3), k16, a4), k16, a5), k16, a6), k16, a7);
  }
  for (; n >= 16; p += 16, n -= 16) a = FoldBlock(a, p, 16);
  // The last bytes, CR LF included, right-aligned in blocks of 16.
  unsigned char tail[32] = {};
  std::size_t m = n;
  std::memcpy(tail, p, n);
  if (crlf) {
    tail[m++] = '\r';
    tail[m++] = '\n';
  }
  if (m > 16) {
    a = FoldBlock(a, tail, 16);
    m -= 16;
    std::memmove(tail, tail + 16, m);
  }
  if (m > 0) {
    unsigned char block[16] = {};
    std::memcpy(block + 16 - m, tail, m);
    a = FoldBlock(a, block, m);
  }
  unsigned char last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(a, reverse));
  return Step16(0, last);
}

__attribute__((target("pclmul,ssse3"))) unsigned FoldClmul(unsigned crc, const unsigned char* p, std::size_t n,
                                                           bool crlf) {
  return FoldBody<false>(crc, p, n, crlf);
}

// The same with the three-operand AVX forms: no register copies, the loads
// taken into the byte shuffles.
__attribute__((target("pclmul,avx"))) unsigned FoldClmulAvx(unsigned crc, const unsigned char* p, std::size_t n,
                                                            bool crlf) {
  return FoldBody<false>(crc, p, n, crlf);
}

// The same with the main loop on 256-bit registers, half the instructions.
__attribute__((target("pclmul,avx2,vpclmulqdq"))) unsigned FoldClmulWide(unsigned crc, const unsigned char* p,
                                                                         std::size_t n, bool crlf) {
  return FoldBody<true>(crc, p, n, crlf);
}

#endif

struct Paths {
  std::array<CrcPath, 4> list{};
  std::size_t count = 0;
};

Paths FindPaths() {
  Paths p;
  p.list[p.count++] = CrcPath::kTables;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3")) {
    p.list[p.count++] = CrcPath::kClmul;
    if (__builtin_cpu_supports("avx")) p.list[p.count++] = CrcPath::kClmulAvx;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq")) {
      p.list[p.count++] = CrcPath::kClmulWide;
    }
  }
#endif
  return p;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::span<const CrcPath> AvailableCrcPaths() {
  static const Paths paths = FindPaths();  // set once, read only after
  return std::span<const CrcPath>(paths.list.data(), paths.count);
}

Crc16Xmodem::Crc16Xmodem() : path_(AvailableCrcPaths().back()) {}

void Crc16Xmodem::Update(const char* data, std::size_t n) { Update(data, n, false); }

void Crc16Xmodem::UpdateLine(std::string_view line) { Update(line.data(), line.size(), true); }

void Crc16Xmodem::Update(const char* data, std::size_t n, bool crlf) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  unsigned crc = crc_;
#if defined(__x86_64__)
  if (n >= 16 && path_ != CrcPath::kTables) {
    switch (path_) {
      case CrcPath::kClmulWide:
        crc_ = static_cast<std::uint16_t>(FoldClmulWide(crc, p, n, crlf));
        return;
      case CrcPath::kClmulAvx:
        crc_ = static_cast<std::uint16_t>(FoldClmulAvx(crc, p, n, crlf));
        return;
      default:
        crc_ = static_cast<std::uint16_t>(FoldClmul(crc, p, n, crlf));
        return;
    }
  }
#endif
  for (; n >= 16; n -= 16, p += 16) crc = Step16(crc, p);
  for (; n >= 8; n -= 8, p += 8) {
    crc = kTables[7][(crc >> 8) ^ p[0]] ^ kTables[6][(crc & 0xFFu) ^ p[1]] ^ kTables[5][p[2]] ^
          kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = (crc << 8 & 0xFFFFu) ^ kTables[0][(crc >> 8) ^ *p];
  if (crlf) {
    crc = (crc << 8 & 0xFFFFu) ^ kTables[0][(crc >> 8) ^ '\r'];
    crc = (crc << 8 & 0xFFFFu) ^ kTables[0][(crc >> 8) ^ '\n'];
  }
  crc_ = static_cast<std::uint16_t>(crc);
}
void NodelistCrc::AddLine(std::string_view line) {
  if (!header_seen_) {
    header_seen_ = true;
    return;
  }
  TakeRun();
  crc_.UpdateLine(line);
}

void NodelistCrc::StartRun(std::string_view line) {
  if (!header_seen_) {
    header_seen_ = true;
    return;
  }
  const char* p = line.data();
  TakeRun();
  run_begin_ = p;
  run_end_ = p + line.size();
}

void NodelistCrc::TakeRun() {
  if (run_begin_ == nullptr) return;
  crc_.UpdateLine(std::string_view(run_begin_, static_cast<std::size_t>(run_end_ - run_begin_)));
  run_begin_ = run_end_ = nullptr;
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
