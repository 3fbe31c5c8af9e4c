#include "nvet/io/channels.h"

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace nvet {

bool FdSink::Write(const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool FdSink::IsTerminal() const { return ::isatty(fd_) == 1; }

void TextOut::PutRight(std::string_view s, std::size_t width) {
  if (s.size() < width) buf_.append(width - s.size(), ' ');
  buf_.append(s);
  Written();
}

void TextOut::Row(std::initializer_list<Cell> cells, std::string_view tail, bool underscores_as_blanks) {
  std::size_t n = tail.size() + 2;
  for (const Cell& c : cells) n += c.text.size() < c.width ? c.width : c.text.size();
  const std::size_t at = buf_.size();
  buf_.resize(at + n);
  char* o = buf_.data() + at;
  for (const Cell& c : cells) {
    if (c.text.size() < c.width) {
      std::memset(o, ' ', c.width - c.text.size());
      o += c.width - c.text.size();
    }
    if (!c.text.empty()) std::memcpy(o, c.text.data(), c.text.size());
    o += c.text.size();
  }
  if (!tail.empty()) std::memcpy(o, tail.data(), tail.size());
  if (underscores_as_blanks) {
    for (std::size_t i = 0; i < tail.size(); ++i) {
      if (o[i] == '_') o[i] = ' ';
    }
  }
  o += tail.size();
  o[0] = '\r';
  o[1] = '\n';
  Written();
}

void TextOut::PutRight(std::int64_t v, std::size_t width) {
  char tmp[24];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
  PutRight(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)), width);
}

ReportChannel::ReportChannel(ByteSink& sink, std::size_t capacity, std::string what)
    : sink_(sink), capacity_(capacity), what_(std::move(what)) {
  buf_.reserve(capacity_ + 512);
}

void ReportChannel::Flush() {
  if (buf_.empty()) return;
  const bool ok = sink_.Write(buf_.data(), buf_.size());
  const int err = errno;
  buf_.clear();
  if (!ok) {
    throw IoError{" error - cannot write " + what_ + ": " +
                  std::strerror(err)};
  }
}

ConsoleChannel::ConsoleChannel(ByteSink& sink, ReportChannel* report_on_same_screen)
    : sink_(sink), report_(report_on_same_screen) {
  buf_.reserve(1 << 16);
}

void ConsoleChannel::Flush() {
  if (buf_.empty()) return;
  if (report_ != nullptr) report_->Flush();
  if (!failed_ && !sink_.Write(buf_.data(), buf_.size())) failed_ = true;
  buf_.clear();
}

void ConsoleChannel::FlushPaced() {
  if (report_ != nullptr) {
    Flush();
    return;
  }
  // Looking at the clock costs too, so only every 64th call does.
  if ((++paced_calls_ & 63u) != 0) return;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  if (now - last_flush_ns_ >= 50'000'000) {
    Flush();
    last_flush_ns_ = now;
  }
}

}  // namespace nvet

namespace nvet {

LineCounter::LineCounter() : first_digit_(kDigits) {
  std::memset(text_, ' ', kDigits);
  std::memset(text_ + kDigits, '\b', 6);
}

std::string_view LineCounter::Next() {
  std::size_t i = kDigits;
  while (i > first_digit_ && text_[i - 1] == '9') text_[--i] = '0';
  if (i == first_digit_) {
    text_[--first_digit_] = '1';
  } else {
    ++text_[i - 1];
  }
  const std::size_t digits = kDigits - first_digit_;
  const std::size_t from = kDigits - (digits < 6 ? 6 : digits);
  return std::string_view(text_ + from, kDigits + 6 - from);
}

}  // namespace nvet
