// Last week's nodelist and a nodediff (FTS-5000 section 6) make this week's
// list, rebuilt as a stream.
//
// The nodediff's first line is a copy of the old list's first line; then come
// commands, each on a line of its own: "Ann" adds the nn nodediff lines that
// follow, "Cnn" copies nn lines of the old list, "Dnn" deletes nn lines of the
// old list; nn is 1 to 32767. The commands work through the old list from its
// first line and must use all of it. In both files a line ends at CR LF, a
// lone CR or a lone LF, and a 0x1A ends the data; lines are taken whole.
//
// The rebuilt list has every line ended by CR LF and one 0x1A after the last.
// Its first line carries the check value of the rest (see nodelist_crc.h),
// which is checked at the end: a list that does not match is never handed out
// as good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "nvet/io/byte_source.h"
#include "nvet/io/nodelist_crc.h"

namespace nvet {

// Whole lines of a text, however long, without their line ends.
class WholeLineReader {
 public:
  explicit WholeLineReader(std::unique_ptr<ByteSource> source);
  // The next line into *line; false at the end of the data.
  bool Next(std::string* line);
  // How many lines Next has given.
  long long count() const { return count_; }

 private:
  bool Fill();

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool done_ = false;      // the physical end or a 0x1A
  bool skip_lf_ = false;   // the last line ended with CR; an LF next belongs to it
  long long count_ = 0;
};

class NodediffSource : public ByteSource {
 public:
  // `old_name` and `diff_name` name the two files in messages, e.g.
  // "nodelist 'NODELIST.Z62 (NODELIST.362)'", "nodediff 'NODEDIFF.069'".
  NodediffSource(std::unique_ptr<ByteSource> old_list, std::unique_ptr<ByteSource> diff,
                 std::string old_name, std::string diff_name);
  // The rebuilt list's bytes. Throws InputError, naming the nodediff's line,
  // when the nodediff does not fit the old list (first line, a command, a
  // count running past the end of either file, old lines left over) or the
  // rebuilt list's check value is wrong or missing; IoError as its sources do.
  std::size_t Read(char* buf, std::size_t n) override;

 private:
  // Puts the next rebuilt line (or the final 0x1A) into out_; false at the end.
  bool Produce();
  void Emit(const std::string& line, long long diff_line);
  [[noreturn]] void Fail(long long diff_line, const std::string& words) const;
  bool NextOld();  // the next old line into old_line_, unless one is waiting
  void Finish();

  WholeLineReader old_;
  WholeLineReader diff_;
  std::string old_name_;
  std::string diff_name_;
  bool started_ = false;
  bool finished_ = false;
  bool old_waiting_ = false;  // old_line_ is read and not yet used
  std::string old_line_;
  std::string diff_line_;
  char command_ = 0;          // the command at work, and how many lines it has left
  long command_left_ = 0;
  std::string command_text_;
  long long command_line_ = 0;
  std::string out_;
  std::size_t out_pos_ = 0;
  // The first rebuilt line, the nodediff line that gave it, and the CRC.
  bool have_header_ = false;
  std::string header_;
  long long header_line_ = 0;
  NodelistCrc crc_;
};

}  // namespace nvet
