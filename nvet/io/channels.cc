/*
 * Carries text to its sinks: it gathers in an OutBuffer and goes out when Written finds the buffer
 * full or Flush is called. The channels differ on failure: the report throws, the console goes
 * quiet. With a shared screen the console flushes the report first.
 */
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

void OutBuffer::Reserve(std::size_t n) {
  if (n <= capacity_) return;
  std::unique_ptr<char[]> data(new char[n]);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = n;
}

// From 256, a need of 300 gives 512 and a need of 1000 gives 1000.
void OutBuffer::Grow(std::size_t n) { Reserve(n > 2 * capacity_ ? n : 2 * capacity_); }

void TextOut::PutRight(std::string_view s, std::size_t width) {
  if (s.size() < width) buf_.append(width - s.size(), ' ');
  buf_.append(s);
  Written();
}

void TextOut::PutRight(std::int64_t v, std::size_t width) {
  char tmp[24];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
  PutRight(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)), width);
}

ReportChannel::ReportChannel(ByteSink& sink, std::size_t capacity, std::string what)
    : sink_(sink), capacity_(capacity), what_(std::move(what)) {
  // The flush test comes after the append, so text may run past `capacity_`; the slack takes up to
  // 512 bytes more without doubling the buffer.
  buf_.Reserve(capacity_ + 512);
}

void ReportChannel::Flush() {
  if (buf_.empty()) return;
  const bool ok = sink_.Write(buf_.data(), buf_.size());
  // Saved at once, since building the message may change errno.
  const int err = errno;
  buf_.clear();
  if (!ok) {
    throw IoError{" error - cannot write " + what_ + ": " +
                  std::strerror(err)};
  }
}

ConsoleChannel::ConsoleChannel(ByteSink& sink, ReportChannel* report_on_same_screen)
    : sink_(sink), report_(report_on_same_screen) {
  buf_.Reserve(1 << 16);
}

void ConsoleChannel::Flush() {
  if (buf_.empty()) return;
  // May throw, and then the console's text stays in its buffer.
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
  // Trailing nines become zeros and the digit before them goes up: 199 gives 200. With no digit
  // left, as in 999 or at the first call, a new leading 1 is set.
  std::size_t i = kDigits;
  while (i > first_digit_ && text_[i - 1] == '9') text_[--i] = '0';
  if (i == first_digit_) {
    text_[--first_digit_] = '1';
  } else {
    ++text_[i - 1];
  }
  const std::size_t digits = kDigits - first_digit_;
  // Count 123 starts at 14 and gives 12 characters, three of them blanks. The view is into
  // `text_`, which the next call changes.
  const std::size_t from = kDigits - (digits < 6 ? 6 : digits);
  return std::string_view(text_ + from, kDigits + 6 - from);
}

}  // namespace nvet
