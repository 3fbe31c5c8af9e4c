// Reads a text file line by line through a large buffer.
//
// A line ends at CR; one LF right behind the CR belongs to the line end. In
// the "any" mode a lone LF ends a line too. A 0x1A byte ends the data even if
// more bytes follow. Of a longer line only the first 255 bytes are returned;
// the rest of it is skipped. Bytes are never interpreted otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "nvet/io/byte_source.h"
#include "nvet/io/scan.h"

namespace nvet {

class LineReader {
 public:
  enum class LineEnds { kCarriageReturn, kAny };
  static constexpr std::size_t kMaxLine = 255;

  // Takes ownership of `fd`. `what` names the file in error messages, e.g.
  // "nodelist 'x.ndl'".
  LineReader(int fd, std::string what, std::size_t buffer_size = std::size_t{1} << 16);
  // Reads the bytes of `source` (a file, an archive member, a rebuilt list).
  explicit LineReader(std::unique_ptr<ByteSource> source,
                      std::size_t buffer_size = std::size_t{1} << 16);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  void SetLineEnds(LineEnds ends) {
    lf_ends_lines_ = ends == LineEnds::kAny;
    indexed_ = false;
    Ready();
  }
  // Called before every read of the file that may have to wait for data;
  // the progress counter is shown there, so that it is up to date while the
  // input is slow to come.
  void SetBeforeRead(std::function<void()> hook) { before_read_ = std::move(hook); }
  // Looks at the first 64 KiB: true when they hold more lone LFs (not right
  // behind a CR) than CR LF pairs and lone CRs together.
  bool LooksLikeUnixLineEnds();
  // Before the first line: steps over a UTF-8 byte order mark (EF BB BF) at
  // the start of the file and answers whether there was one. The bytes of the
  // mark do not count for AnyByte.
  bool SkipByteOrderMark();

  // True when no byte is left or the next byte is 0x1A.
  bool AtEnd() {
    if (pos_ < ready_end_) return buf_[pos_] == 0x1A;
    return AtEndAfterRead();
  }
  // The next line, at most 255 bytes; valid until the next call of AtEnd or
  // ReadLine. Throws IoError when reading fails.
  std::string_view ReadLine() {
    if (pos_ >= ready_end_) Prepare();
    if (pos_ < ready_end_) {
      // The line and its marks in one walk over the buffer's bits; it is
      // handed out as a view when its end lies in the buffer.
      const std::size_t from = pos_;
      const std::size_t stop = index_.TakeLine(from, marks_);
      if (stop < end_) {
        const char* p = buf_.get() + from;
        EndAt(stop);
        if (keep_whole_) {
          whole_ = std::string_view(p, stop - from);
          whole_in_buffer_ = true;
        }
        if (marks_.length > kMaxLine) marks_.length = kMaxLine;
        return std::string_view(p, marks_.length);
      }
    }
    return ReadGathered();
  }
  // What the one pass over the buffer found in the line last read (its
  // commas, its bytes out of range and lower-case letters); `length` is the
  // size of the line handed out. Like the line, only until the next call of
  // AtEnd or ReadLine.
  const LineMarks& Marks() const { return marks_; }
  // Once AtEnd is true: reads what follows the first 0x1A to the physical
  // end and answers how many of those bytes are neither 0x1A, CR nor LF (0
  // when the data ended at the physical end).
  std::uint64_t BytesAfterEnd();
  // Whether the file has given any byte so far.
  bool AnyByte() const { return any_byte_; }

  // For checks that need each line as it stands in the file: from now on
  // the reader keeps every line whole as well (WholeLine) and notes how it
  // ended (last_end).
  void KeepWholeLines() { keep_whole_ = true; }
  // The line last read, not cut; valid as long as ReadLine's view.
  std::string_view WholeLine() const { return whole_; }
  // Whether WholeLine is a view of the read buffer (the line did not span a
  // refill): then it and the bytes in front of it stay in place until the
  // hook of SetBeforeRefill runs.
  bool WholeLineInBuffer() const { return whole_in_buffer_; }
  // Called right before the buffer's bytes, or those of the last line put
  // together across a refill, are overwritten or moved.
  void SetBeforeRefill(std::function<void()> hook) { before_refill_ = std::move(hook); }
  // How the line last read ended; a CR is known to be CR LF once the reader
  // has looked behind it: right away when the next byte is in the buffer,
  // else at the next AtEnd or ReadLine. kNone: the data ended.
  enum class LineEnd : std::uint8_t { kCrLf, kCr, kLf, kNone };
  LineEnd last_end() const { return last_end_; }
  // Once AtEnd: whether a 0x1A ended the data, how many bytes follow it and
  // how many of those are neither 0x1A, CR nor LF (all of them are read).
  struct Rest {
    bool eof_char = false;
    std::uint64_t after = 0;
    std::uint64_t other = 0;
  };
  Rest ReadRest();
  // Reads what is left of the source to its very end (past a 0x1A too) and
  // drops it, so that an archive member is read whole and its checks are
  // made, and a copy of the list gets every byte. AtEnd is true afterwards.
  void ReadToEnd();

 private:
  bool Fill();  // false at the physical end
  // Moves what is left to the front of the buffer and reads until at least
  // `want` bytes are there or the file ends.
  void Gather(std::size_t want);
  void SkipPendingLf();
  bool AtEndAfterRead();
  // Sets ready_end_ after a change of end_, indexed_ or skip_lf_.
  void Ready() { ready_end_ = indexed_ && !skip_lf_ ? end_ : 0; }
  // Steps over a pending LF, reads when the buffer is used up and marks the
  // buffer's bytes.
  void Prepare();
  // The line when its end does not lie in the buffer: gathered across reads.
  std::string_view ReadGathered();
  // Steps over the line end found at `stop` (a CR, LF or 0x1A); the LF of a
  // CR LF too when it lies in the buffer.
  void EndAt(std::size_t stop) {
    if (buf_[stop] == '\r' && stop + 1 < end_ && buf_[stop + 1] == '\n') {
      pos_ = stop + 2;
      last_end_ = LineEnd::kCrLf;
      return;
    }
    pos_ = stop;
    last_end_ = LineEnd::kNone;
    const char c = buf_[stop];
    if (c == 0x1A) return;  // the data ends here; the 0x1A stays for AtEnd
    ++pos_;
    if (c != '\r') {
      last_end_ = LineEnd::kLf;
    } else {
      skip_lf_ = pos_ == end_;  // then the next read shows whether a LF follows
      Ready();
      last_end_ = LineEnd::kCr;
    }
  }

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;
  bool lf_ends_lines_ = false;
  LineIndex index_;        // of buf_[0, end_) when indexed_
  bool indexed_ = false;
  // end_ when the buffer is marked and no LF is pending, else 0: the lines
  // from pos_ on are taken straight from the marks while pos_ lies below it.
  std::size_t ready_end_ = 0;
  LineIndex line_index_;   // of a line gathered in line_
  LineMarks marks_;  // of the line last read
  bool any_byte_ = false;
  std::function<void()> before_read_;
  char line_[kMaxLine];
  bool keep_whole_ = false;
  std::string whole_line_;  // a whole line that spanned a refill
  std::string_view whole_;
  bool whole_in_buffer_ = false;
  std::function<void()> before_refill_;
  LineEnd last_end_ = LineEnd::kNone;
};

}  // namespace nvet
