#include "nvet/io/linereader.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "nvet/io/channels.h"

namespace nvet {
namespace {
constexpr char kEof = 0x1A;
}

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
  const std::size_t look = std::min(end_, kWindow);
  const char* b = buf_.get();
  const auto lf = static_cast<std::size_t>(std::count(b, b + look, '\n'));
  const auto cr = static_cast<std::size_t>(std::count(b, b + look, '\r'));
  if (lf <= cr) return false;
  std::size_t pairs = 0;
  for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\r', look - (p - b)))) != nullptr;) {
    ++p;
    if (p < b + look && *p == '\n') ++pairs;
  }
  return lf > cr + pairs;
}

std::uint64_t LineReader::BytesAfterEnd() { return ReadRest().other; }

void LineReader::ReadToEnd() {
  if (before_refill_) before_refill_();
  pos_ = end_ = 0;
  skip_lf_ = false;
  while (!eof_) eof_ = source_->Read(buf_.get(), cap_) == 0;
}

void LineReader::SkipPendingLf() {
  if (!skip_lf_) return;
  skip_lf_ = false;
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

bool LineReader::AtEnd() {
  SkipPendingLf();
  if (!Fill()) return true;
  return buf_[pos_] == kEof;
}

std::string_view LineReader::ReadLine() {
  SkipPendingLf();
  std::size_t kept = 0;       // bytes gathered in line_
  bool gathering = false;     // the line spans a buffer refill
  if (keep_whole_) whole_line_.clear();
  last_end_ = LineEnd::kNone;
  while (Fill()) {
    if (!indexed_) {
      index_.Build(buf_.get(), end_, lf_ends_lines_);
      indexed_ = true;
    }
    const std::size_t from = pos_;
    const char* p = buf_.get() + from;
    const char* e = buf_.get() + end_;
    const char* stop = buf_.get() + index_.NextEnd(from);
    const std::size_t chunk = static_cast<std::size_t>(stop - p);
    pos_ += chunk;
    if (stop != e && !gathering) {
      // The whole line lies in the buffer: hand out a view of it.
      EndAt(*stop);
      if (keep_whole_) {
        whole_ = std::string_view(p, chunk);
        whole_in_buffer_ = true;
      }
      marks_.length = std::min(chunk, kMaxLine);
      marks_from_ = from;
      return std::string_view(p, marks_.length);
    }
    const std::size_t take = std::min(chunk, kMaxLine - kept);
    std::memcpy(line_ + kept, p, take);
    kept += take;
    if (keep_whole_) whole_line_.append(p, chunk);
    gathering = true;
    if (stop != e) {
      EndAt(*stop);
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
  marks_from_ = kMarksTaken;
  return std::string_view(line_, kept);
}

void LineReader::EndAt(char c) {
  if (c == kEof) return;  // the data ends here; the 0x1A stays for AtEnd
  ++pos_;
  if (c == '\r') {
    skip_lf_ = true;
    last_end_ = LineEnd::kCr;
  } else {
    last_end_ = LineEnd::kLf;
  }
}

}  // namespace nvet
