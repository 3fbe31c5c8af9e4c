#include "nvet/check/fts_run.h"

namespace nvet {

void FtsRun::BeforeLine(const LineReader& in, Count lines_read) {
  if (lines_read > 0) file_.LineEnded(lines_read, in.last_end());
}

const FtsList& FtsRun::Line(std::string_view whole, Count number) {
  entry_.Check(whole, entry_list_);
  file_.Line(whole, number, entry_.MayHoldLineFeed());
  return entry_list_;
}

const FtsList& FtsRun::Finish(LineReader& in, Count lines_read) {
  if (lines_read > 0) file_.LineEnded(lines_read, in.last_end());
  const LineReader::Rest rest = in.ReadRest();
  file_.Finish(rest.eof_char, rest.after, file_list_);
  return file_list_;
}

}  // namespace nvet
