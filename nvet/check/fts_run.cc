#include "nvet/check/fts_run.h"

namespace nvet {

inline void FtsRun::AddEntryFindings(Count number, FindingList& findings) {
  const std::string_view address = entry_.address();
  const std::string_view sysop = entry_.sysop();
  for (const FtsFinding& f : entry_list_.all()) findings.Add(f.kind, number, address, sysop).detail = f.text();
}

void FtsRun::Line(const LineReader& in, Count number, FindingList& findings, const fts::KnownField& known) {
  const std::string_view whole = in.WholeLine();
  const LineMarks& marks = in.Marks();
  // A line feed is a byte out of range: only a line whose marks show one,
  // or do not cover it whole, may hold it.
  file_.Line(whole, number, marks.length != whole.size() || marks.HasOdd(), in.WholeLineInBuffer());
  end_pending_ = in.last_end() != LineReader::LineEnd::kCrLf;
  entry_.Check(whole, entry_list_, &marks, known);
  if (whole_ && !entry_list_.empty()) AddEntryFindings(number, findings);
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
