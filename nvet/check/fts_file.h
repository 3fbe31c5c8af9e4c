// The standards' checks of a nodelist file as a whole (FTS-5000 §4, §5,
// §5.2), fed the file line by line as it is read: the header's check value
// and day number, the end-of-file character and the line ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nvet/core/fts_list.h"
#include "nvet/core/types.h"
#include "nvet/io/linereader.h"
#include "nvet/io/nodelist_crc.h"

namespace nvet::fts {

class FileCheck {
 public:
  // `file_name`: the nodelist's name; a 3-digit extension (NODELIST.nnn) is
  // the day the header must give.
  explicit FileCheck(std::string_view file_name);

  // Every line in file order, as it stands in the file (not cut, without its
  // line end), numbered from 1; `may_hold_lf` false when the line is known
  // to hold no byte out of range. `in_buffer`: the line is a view of the
  // reader's buffer, whose bytes stay in place, those in front of the line
  // included, until the next BufferEnds (else the line may go away after
  // the call).
  void Line(std::string_view line, Count number, bool may_hold_lf = true, bool in_buffer = false) {
    if (number == 1 || (may_hold_lf && bad_end_line_ == 0)) LookAt(line, number);
    if (in_buffer) {
      crc_.AddBufferedLine(line);
    } else {
      crc_.AddLine(line);
    }
  }
  // The reader's buffer is about to be overwritten or moved.
  void BufferEnds() { crc_.BufferEnds(); }
  // How line `number` ended, once that is known.
  void LineEnded(Count number, LineReader::LineEnd end) {
    if (bad_end_line_ == 0 && end != LineReader::LineEnd::kCrLf) FirstBadEnd(number, end);
  }
  // After the last line: whether a 0x1A ended the data and how many bytes
  // follow it. Fills `out` (cleared first) with, in this order,
  // "crc-mismatch" or "no-crc", "day-mismatch", "eof" and "line-ends".
  void Finish(bool eof_char, std::uint64_t bytes_after, FtsList& out);

 private:
  // The header, and a line feed inside the line.
  void LookAt(std::string_view line, Count number);
  void FirstBadEnd(Count number, LineReader::LineEnd end);

  std::string day_;  // the file name's 3-digit extension, or empty
  std::string header_;
  bool has_header_ = false;
  NodelistCrc crc_;
  Count bad_end_line_ = 0;  // the first line whose end is not CR LF
  std::string_view bad_end_;
};

// The day number of a header line: the digits in front of its last colon
// (blanks between them allowed); empty when there are none.
std::string_view HeaderDay(std::string_view header);

}  // namespace nvet::fts
