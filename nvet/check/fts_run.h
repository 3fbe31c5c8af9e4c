// The standards' checks over one run (--fts), fed by the reading loop: every
// line as it stands in the file goes to the entry checks and the file
// checks; the file's findings come once the data has ended.
#pragma once

#include <string_view>

#include "nvet/check/fts_entry.h"
#include "nvet/check/fts_file.h"
#include "nvet/core/fts_list.h"
#include "nvet/core/types.h"
#include "nvet/io/linereader.h"

namespace nvet {

class FtsRun {
 public:
  // `file_name`: the nodelist's name (its extension gives the day).
  explicit FtsRun(std::string_view file_name) : file_(file_name) {}

  // Before the next line is read from `in` (`lines_read` lines so far, the
  // reader keeping whole lines): the end of the line before is known now.
  void BeforeLine(const LineReader& in, Count lines_read);
  // The line just read, whole, and its number: its findings, valid until the
  // next line.
  const FtsList& Line(std::string_view whole, Count number);
  // The address and the sysop field (as written) of the last entry.
  std::string_view address() { return entry_.address(); }
  std::string_view sysop() const { return entry_.sysop(); }
  // Once `in` is at its end: the findings about the file.
  const FtsList& Finish(LineReader& in, Count lines_read);

 private:
  fts::EntryCheck entry_;
  fts::FileCheck file_;
  FtsList entry_list_;
  FtsList file_list_;
};

}  // namespace nvet
