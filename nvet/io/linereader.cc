#include "nvet/io/linereader.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "nvet/io/channels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nvet {
namespace {
constexpr char kEof = 0x1A;

struct EndCounts {
  std::size_t lf = 0, cr = 0, pairs = 0;  // pairs: a CR with a LF right behind it
};

// The line end bytes among the `n` at `b`, in one pass; a pair counts only
// when its LF lies among the `n` too.
EndCounts CountLineEnds(const char* b, std::size_t n) {
  EndCounts k;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes and the byte behind each at a time, counted per byte lane
  // (at most 255 rounds before the lanes are added up).
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  const auto sum = [zero](__m128i lanes) {
    const __m128i s = _mm_sad_epu8(lanes, zero);
    return static_cast<std::size_t>(_mm_cvtsi128_si64(s) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
  };
  while (i + 17 <= n) {
    __m128i crs = zero, lfs = zero, pairs = zero;
    for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 1));
      const __m128i is_cr = _mm_cmpeq_epi8(v, cr);
      crs = _mm_sub_epi8(crs, is_cr);
      lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(v, lf));
      pairs = _mm_sub_epi8(pairs, _mm_and_si128(is_cr, _mm_cmpeq_epi8(next, lf)));
    }
    k.cr += sum(crs);
    k.lf += sum(lfs);
    k.pairs += sum(pairs);
  }
#endif
  for (; i < n; ++i) {
    if (b[i] == '\n') ++k.lf;
    if (b[i] == '\r') {
      ++k.cr;
      if (i + 1 < n && b[i + 1] == '\n') ++k.pairs;
    }
  }
  return k;
}

}  // namespace

LineReader::LineReader(int fd, std::string what, std::size_t buffer_size)
    : LineReader(std::make_unique<FdSource>(fd, std::move(what)), buffer_size) {}

LineReader::LineReader(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source)),
      buf_(new char[std::max<std::size_t>(buffer_size, 1 << 16)]),
      cap_(std::max<std::size_t>(buffer_size, 1 << 16)),
      index_(cap_),
      line_index_(kMaxLine) {}

LineReader::~LineReader() = default;

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  pos_ = end_ = 0;
  Ready();
  if (eof_) return false;
  if (before_refill_) before_refill_();
  if (before_read_) before_read_();
  const std::size_t n = source_->Read(buf_.get(), cap_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ = n;
  indexed_ = false;
  Ready();
  any_byte_ = true;
  return true;
}

void LineReader::Gather(std::size_t want) {
  if (before_refill_) before_refill_();
  if (pos_ > 0 && pos_ < end_) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  } else if (pos_ >= end_) {
    pos_ = end_ = 0;
  }
  while (!eof_ && end_ < want) {
    const std::size_t n = source_->Read(buf_.get() + end_, cap_ - end_);
    if (n == 0) {
      eof_ = true;
      break;
    }
    end_ += n;
  }
  indexed_ = false;
  Ready();
}

bool LineReader::SkipByteOrderMark() {
  Gather(3);
  const bool mark = end_ - pos_ >= 3 && std::memcmp(buf_.get() + pos_, "\xEF\xBB\xBF", 3) == 0;
  if (mark) pos_ += 3;
  any_byte_ = any_byte_ || end_ > pos_;
  return mark;
}

bool LineReader::LooksLikeUnixLineEnds() {
  // Gather up to 64 KiB at the front of the buffer without consuming it.
  constexpr std::size_t kWindow = 1 << 16;
  Gather(kWindow);
  any_byte_ = any_byte_ || end_ > 0;
  // More lone LFs than CR LF pairs and lone CRs together: with `pairs` CR LF
  // pairs, lf - pairs > pairs + (cr - pairs), that is lf > cr + pairs.
  const EndCounts k = CountLineEnds(buf_.get(), std::min(end_, kWindow));
  return k.lf > k.cr + k.pairs;
}

std::uint64_t LineReader::BytesAfterEnd() { return ReadRest().other; }

void LineReader::ReadToEnd() {
  if (before_refill_) before_refill_();
  pos_ = end_ = 0;
  skip_lf_ = false;
  Ready();
  while (!eof_) eof_ = source_->Read(buf_.get(), cap_) == 0;
}

void LineReader::SkipPendingLf() {
  if (!skip_lf_) return;
  skip_lf_ = false;
  Ready();
  if (Fill() && buf_[pos_] == '\n') {
    ++pos_;
    last_end_ = LineEnd::kCrLf;
  }
}

LineReader::Rest LineReader::ReadRest() {
  Rest rest;
  SkipPendingLf();
  if (!Fill() || buf_[pos_] != kEof) return rest;
  rest.eof_char = true;
  ++pos_;
  do {
    for (const char* p = buf_.get() + pos_; p < buf_.get() + end_; ++p) {
      rest.other += *p != kEof && *p != '\r' && *p != '\n' ? 1 : 0;
    }
    rest.after += end_ - pos_;
    pos_ = end_;
  } while (Fill());
  return rest;
}

bool LineReader::AtEndAfterRead() {
  SkipPendingLf();
  if (!Fill()) return true;
  return buf_[pos_] == kEof;
}

void LineReader::Prepare() {
  SkipPendingLf();
  if (Fill() && !indexed_) {
    index_.Build(buf_.get(), end_, lf_ends_lines_);
    indexed_ = true;
    Ready();
  }
}

std::string_view LineReader::ReadGathered() {
  // line_ may hold the line read last, which a caller keeps until the hook.
  if (before_refill_) before_refill_();
  std::size_t kept = 0;  // bytes gathered in line_
  if (keep_whole_) whole_line_.clear();
  last_end_ = LineEnd::kNone;
  while (Fill()) {
    if (!indexed_) {
      index_.Build(buf_.get(), end_, lf_ends_lines_);
      indexed_ = true;
      Ready();
    }
    const char* p = buf_.get() + pos_;
    const std::size_t stop = index_.NextEnd(pos_);
    const std::size_t chunk = stop - pos_;
    const std::size_t take = std::min(chunk, kMaxLine - kept);
    std::memcpy(line_ + kept, p, take);
    kept += take;
    if (keep_whole_) whole_line_.append(p, chunk);
    pos_ = stop;
    if (stop != end_) {
      EndAt(stop);
      break;
    }
  }
  if (keep_whole_) {
    whole_ = whole_line_;
    whole_in_buffer_ = false;
  }
  // The line was put together from more than one read: its marks come from
  // the bytes gathered (they hold no line end).
  line_index_.Build(line_, kept, lf_ends_lines_);
  line_index_.MarksOf(0, kept, marks_);
  return std::string_view(line_, kept);
}

}  // namespace nvet
