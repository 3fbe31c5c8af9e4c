// The two output channels of a run.
//
// The report goes to standard output through a buffer of 64 KiB: a few
// writes for a large report, few pages of memory touched. The console
// (settings echo, progress counter, messages, elapsed time) goes to standard
// error. Both end their lines with CR LF and write bytes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace nvet {

// A failed read or write that ends the run; `message` is the one-line text
// shown on standard error.
struct IoError {
  std::string message;
};

// Where the bytes of a channel end up.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `n` bytes; false on failure, with errno set.
  virtual bool Write(const char* data, std::size_t n) = 0;
  virtual bool IsTerminal() const { return false; }
};

class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(const char* data, std::size_t n) override;
  bool IsTerminal() const override;
  int fd() const { return fd_; }

 private:
  int fd_;
};

class StringSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t n) override {
    text.append(data, n);
    return true;
  }
  std::string text;
};

// A growable byte buffer that, unlike std::string, hands out room to write
// into without filling it first. It only grows (doubling), so a channel that
// is flushed now and then allocates nothing once it has its size.
class OutBuffer {
 public:
  OutBuffer() { Reserve(256); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  // Makes room for `n` bytes in all.
  void Reserve(std::size_t n);
  void append(std::string_view s) {
    if (s.empty()) return;  // an empty view may have no data at all
    std::memcpy(Room(s.size()), s.data(), s.size());
    size_ += s.size();
  }
  void append(std::size_t n, char c) {
    std::memset(Room(n), c, n);
    size_ += n;
  }
  void push_back(char c) {
    *Room(1) = c;
    ++size_;
  }
  // Room for at least `n` more bytes, at the end of what is held; the bytes
  // written there count once SetEnd is told where they end.
  char* Room(std::size_t n) {
    if (n > capacity_ - size_) Grow(size_ + n);
    return data_.get() + size_;
  }
  // Takes what was written up to `end` (within the last Room) as held.
  void SetEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

 private:
  void Grow(std::size_t n);  // to at least `n`, at least doubling
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// Text formatting shared by both channels.
class TextOut {
 public:
  virtual ~TextOut() = default;
  void Put(std::string_view s) { buf_.append(s); Written(); }
  void Put(char c) { buf_.push_back(c); Written(); }
  // `s` right-aligned in `width` with leading blanks; never cut.
  void PutRight(std::string_view s, std::size_t width);
  void PutRight(std::int64_t v, std::size_t width);
  void EndLine() { Put("\r\n"); }
  void Line(std::string_view s) {
    buf_.append(s);
    EndLine();
  }
  // Writing in place, for text made in one step (a listing row, a record):
  // Room(n) answers where at least `n` bytes may be written, and Commit(end)
  // takes the bytes written up to `end` as output.
  char* Room(std::size_t n) { return buf_.Room(n); }
  void Commit(const char* end) {
    buf_.SetEnd(end);
    Written();
  }
  // Takes the bytes up to `end` as Commit does but leaves the channel's
  // flush test to the next Commit: for several rows written in a row, the
  // last of them committed.
  void Keep(const char* end) { buf_.SetEnd(end); }

 protected:
  virtual void Written() = 0;
  OutBuffer buf_;
};

// The report (standard output), fully buffered. A failed write throws IoError.
class ReportChannel : public TextOut {
 public:
  // `what` names the output in the message of a failed write.
  explicit ReportChannel(ByteSink& sink, std::size_t capacity = std::size_t{1} << 16,
                         std::string what = "the report to standard output");
  void Flush();
  bool Pending() const { return !buf_.empty(); }

 private:
  void Written() override {
    if (buf_.size() >= capacity_) Flush();
  }
  ByteSink& sink_;
  std::size_t capacity_;
  std::string what_;
};

// The console (standard error). What it cannot write is dropped: a console
// that fails never stops the run or costs the report.
class ConsoleChannel : public TextOut {
 public:
  // When the report is a terminal too, `report` is flushed before every
  // console write so that the screen shows both in the order of writing.
  ConsoleChannel(ByteSink& sink, ReportChannel* report_on_same_screen);
  void Flush();
  bool IsTerminal() const { return sink_.IsTerminal(); }
  // From now on the report is not flushed first (it has failed or is done).
  void DetachReport() { report_ = nullptr; }
  // Flushes when the report shares the screen, else only now and then: the
  // progress counter is written for every line but shown at most every 50 ms.
  void FlushPaced();

 private:
  void Written() override {
    if (buf_.size() >= (std::size_t{1} << 16)) Flush();
  }
  ByteSink& sink_;
  ReportChannel* report_;
  bool failed_ = false;
  std::int64_t last_flush_ns_ = 0;
  unsigned paced_calls_ = 0;
};

// The progress counter text of every line: the count right-aligned in 6
// (wider when it has more digits) followed by six backspaces, kept as text and
// counted up in place.
class LineCounter {
 public:
  LineCounter();
  // Counts one line and answers its text.
  std::string_view Next();

 private:
  static constexpr std::size_t kDigits = 20;
  char text_[kDigits + 6];
  std::size_t first_digit_;  // index of the count's first digit in text_
};

}  // namespace nvet
