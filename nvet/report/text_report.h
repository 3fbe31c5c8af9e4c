// The text report: its header, the Flag Report and the closing reports.
//
// The Flag Report's listing lines:
//   columns  1-18  the address, right-aligned
//           19-34  the 'bad' column, right-aligned
//           35-50  the 'suggest' column, right-aligned
//           51     a blank
//           52-    the sysop
// A wider value pushes the rest of its line to the right; nothing is cut.
// With line numbers every listing line begins with the nodelist line number
// right-aligned in 7 and a blank, and the column-title line with 8 blanks.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "nvet/core/finding.h"
#include "nvet/core/fts_list.h"
#include "nvet/core/totals.h"
#include "nvet/io/channels.h"

namespace nvet {

// How a finding's sysop is printed: as read from the nodelist, or with its
// underscores shown as blanks.
enum class SysopForm { kAsRead, kSpaced };
constexpr SysopForm SysopFormOf(Kind kind) {
  return kind == Kind::kEmbeddedSpace || kind == Kind::kDuplicateFlag || kind == Kind::kTooManyFlags
             ? SysopForm::kAsRead
             : SysopForm::kSpaced;
}

class TextReport : public FindingSink {
 public:
  TextReport(TextOut& out, bool line_numbers) : out_(out), line_numbers_(line_numbers) {}

  // The run's header: version, date and time, nodelist and configuration.
  void Begin(const RunHeader& header) override;
  // One line of the settings block under the header.
  void Setting(std::string_view label, bool on);
  void EntryFindings(std::span<const Finding> findings) override;
  // The rows of an entry whose standards' findings come compact: its
  // classic `findings`, then `fts`; the same rows as EntryFindings writes
  // with the standards' findings made full and put behind the classic ones.
  void EntryFindings(std::span<const Finding> findings, const FtsEntryFindings& fts);
  // The rows of the standards' findings `fts` (one at least) as a report
  // without line numbers writes them, appended to `rows`: made ahead (on
  // another thread, say) for EntryRows.
  static void AppendFtsRows(OutBuffer& rows, const FtsEntryFindings& fts);
  // The rows of an entry, not with line numbers: its classic `findings`,
  // then `fts_rows`, the rows of its standards' findings as AppendFtsRows
  // made them (none when empty). The same rows as EntryFindings writes.
  void EntryRows(std::span<const Finding> findings, std::string_view fts_rows);
  void FileFindings(std::span<const Finding> findings) override;
  // The length report, the non-dupe host report, the count reports (-k) and
  // the error report.
  void End(const Summary& summary) override;
  void Elapsed(std::string_view text) override;

  // One listing line of the Flag Report (its header first when it is still
  // missing).
  void Listing(const Finding& f);

 private:
  void WriteFlagReportHeader();
  // How Row takes its texts: `bad` and `suggest` right-aligned in their
  // columns; the same with a 'U' before `bad`; or `bad` as the text of both
  // columns (`suggest` unused).
  enum class RowForm { kColumns, kFalseU, kLiteral };
  void Row(const Finding& f, std::string_view bad, std::string_view suggest, RowForm form);
  void Line(const Finding& f, std::string_view bad, std::string_view suggest);
  void Literal(const Finding& f, std::string_view literal);
  // The row of a false 'U' flag (the most frequent row): Row's kFalseU form,
  // written straight when no line number goes in front.
  void FalseURow(const Finding& f, std::string_view flag);
  // The row of a finding of the standards' rules: its kind's wording in the
  // 'bad' column, its detail in the 'suggest' column (as Line writes it).
  void FtsRow(const Finding& f);
  // The rows of a run of the standards' findings from `f` (one at least),
  // as FtsRow writes them, handed to the report at once; whatever classic
  // finding follows them as Listing writes it. Not with line numbers.
  void FtsRows(const Finding* f, const Finding* end);
  // The rows of `fts` (one at least) as FtsRow writes them, handed to the
  // report at once. Not with line numbers.
  void FtsRows(const FtsEntryFindings& fts);

  TextOut& out_;
  const bool line_numbers_;
  bool fts_ = false;  // --fts, taken from the header
  bool header_written_ = false;
  std::string shown_;  // room for a listed text too long for the stack
};

}  // namespace nvet
