// The run as one HTML page (--html=FILE): a coordinator publishes it or opens
// it in a browser.
//
// The page is one self-contained HTML5 file: styles and scripts inline, no
// network access, readable without JavaScript (the small scripts only filter
// the findings by kind or by a search text and sort tables). It holds
//   - a header: nodelist, its date and day number from its first line,
//     configuration, switches, the run's date;
//   - a summary: entries, entries in error and their share, errors by kind
//     as a bar chart, the errors and warnings of the standards' rules when
//     they ran;
//   - the findings grouped by zone and then by net (a region's own entries
//     are the net of the region's number), groups in the order they first
//     appear in the file and findings in file order, each group a closed
//     <details> with its count;
//   - the non-dupe hosts and the findings about the whole file;
//   - with the count reports: charts of the VALID counts (the top 30 and the
//     rest), the speeds and the exclusive-flag errors, each with a table of
//     its numbers.
// Every outside text is written through AppendHtml (html_escape.h).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nvet/core/finding.h"
#include "nvet/core/types.h"
#include "timer/timer.h"

namespace nvet {

// What the header tells about the run. The views need to live only while
// Begin runs.
struct HtmlRunInfo {
  std::string_view version;
  std::string_view nodelist;  // the name as given
  std::string_view config;    // the configuration file used
  struct Switch {
    std::string_view name;  // "ascii check", ...
    bool on = false;
  };
  std::vector<Switch> switches;
  timer::ClockReading run_date;
};

// The totals of the run, handed over when the whole file has been read. The
// views need to live only while Page runs.
struct HtmlTotals {
  std::string_view first_line;  // the nodelist's first line, without its end
  Count entries = 0;            // entry lines read
  Count error_entries = 0;      // entries in error, the non-dupe hosts included
  Count errors = 0;             // all errors counted
  Count hosts = 0;              // coordinator entries read
  Count non_dupe_hosts = 0;
  struct Row {
    std::string_view label;
    Count count = 0;
  };
  // The findings of each kind, indexed by Kind (missing ones count 0).
  std::vector<Count> by_kind;
  bool fts = false;  // the rules of the standards ran (--fts)

  // The count reports (-k).
  bool counts = false;
  std::vector<Row> entry_kinds;  // the Totals Count Report's lines
  std::vector<Row> valid;        // every VALID entry with its count, in configuration order
  std::vector<Row> speeds;       // every speed with its count, in configuration order, then ISDN
  Count speed_base = 0;          // the base of the speed shares
  struct PairRow {
    std::string_view first, second;
    Count count = 0;
  };
  std::vector<PairRow> exclusive;  // every EXCLUSIVE pair with its count
};

class HtmlReport {
 public:
  void Begin(const HtmlRunInfo& info);
  // The findings of one entry, in file order.
  void EntryFindings(std::span<const Finding> findings);
  // Findings about the file as a whole.
  void FileFindings(std::span<const Finding> findings);
  void NonDupeHost(const Finding& host);
  // The whole page.
  std::string Page(const HtmlTotals& totals) const;

 private:
  struct Net {
    std::string name;  // the net number as in the addresses
    Count count = 0;
    std::string rows;  // the rendered table rows
  };
  struct Zone {
    std::string name;  // empty before the first zone of the file
    Count count = 0;
    std::vector<Net> nets;
    std::unordered_map<std::string, std::size_t> net_index;
  };
  Net& GroupOf(std::string_view address);
  void Counted(const Finding& f);
  void AppendHeader(std::string& out, const HtmlTotals& totals) const;
  void AppendSummary(std::string& out, const HtmlTotals& totals) const;
  void AppendFindings(std::string& out) const;
  void AppendCounts(std::string& out, const HtmlTotals& totals) const;

  std::string version_, nodelist_, config_, switches_;
  timer::ClockReading run_date_;
  std::vector<Zone> zones_;
  std::unordered_map<std::string, std::size_t> zone_index_;
  Count listed_ = 0;  // findings in the groups
  std::string file_rows_, host_rows_;
  Count file_count_ = 0, host_count_ = 0;
  std::vector<Count> by_kind_ = std::vector<Count>(kKindCount);
  Count fts_by_level_[2] = {};  // findings of the standards' rules per Level
};

}  // namespace nvet
