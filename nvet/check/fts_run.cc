#include "nvet/check/fts_run.h"

namespace nvet {

std::span<const Finding> FtsRun::Line(std::string_view whole, Count number, const LineMarks* marks,
                                      std::span<const Finding> classic, bool in_buffer) {
  entry_.Check(whole, entry_list_, marks);
  file_.Line(whole, number, entry_.MayHoldLineFeed(), in_buffer);
  if (entry_list_.empty()) return classic;
  findings_.assign(classic.begin(), classic.end());
  const std::string_view address = entry_.address();
  for (const FtsFinding& f : entry_list_.all()) {
    Finding& g = findings_.emplace_back();
    g.kind = f.kind;
    g.level = LevelOf(f.kind);
    g.line = number;
    g.address = address;
    g.sysop = entry_.sysop();
    g.detail = f.text();
  }
  return findings_;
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
