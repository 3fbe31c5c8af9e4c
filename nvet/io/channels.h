// The two output channels of a run.
//
// The report goes to standard output through a large buffer; the console
// (settings echo, progress counter, messages, elapsed time) goes to standard
// error. Both end their lines with CR LF and write bytes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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
  // One listing row in a single step: each of `cells` right-aligned in its
  // width (never cut, like PutRight), then `tail` with every '_' shown as a
  // blank when `underscores_as_blanks`, then CR LF.
  struct Cell {
    std::string_view text;
    std::size_t width;
  };
  void Row(std::initializer_list<Cell> cells, std::string_view tail, bool underscores_as_blanks);

 protected:
  virtual void Written() = 0;
  std::string buf_;
};

// The report (standard output), fully buffered. A failed write throws IoError.
class ReportChannel : public TextOut {
 public:
  // `what` names the output in the message of a failed write.
  explicit ReportChannel(ByteSink& sink, std::size_t capacity = std::size_t{1} << 18,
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
