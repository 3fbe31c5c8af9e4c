#include "nvet/check/fts_run.h"

namespace nvet {

void FtsRun::BeforeLine(const LineReader& in, Count lines_read) {
  if (lines_read > 0) file_.LineEnded(lines_read, in.last_end());
}

std::span<const Finding> FtsRun::Line(std::string_view whole, Count number, const LineMarks* marks,
                                      std::span<const Finding> classic, bool in_buffer) {
  entry_.Check(whole, entry_list_, marks);
  file_.Line(whole, number, entry_.MayHoldLineFeed(), in_buffer);
  if (entry_list_.empty()) return classic;
  findings_.Clear();
  for (const Finding& f : classic) findings_.Add(f.kind, f.line, f.address, f.sysop) = f;
  const std::string_view address = entry_.address();
  for (const FtsFinding& f : entry_list_.all()) {
    findings_.Add(f.kind, number, address, entry_.sysop()).detail = f.text();
  }
  return findings_.all();
}

std::span<const Finding> FtsRun::Finish(const LineReader::Rest& rest, Count lines_read,
                                        LineReader::LineEnd last_end) {
  if (lines_read > 0) file_.LineEnded(lines_read, last_end);
  file_.Finish(rest.eof_char, rest.after, file_list_);
  file_findings_.Clear();
  for (const FtsFinding& f : file_list_.all()) file_findings_.Add(f.kind, f.line, {}, {}).detail = f.text();
  return file_findings_.all();
}

}  // namespace nvet
