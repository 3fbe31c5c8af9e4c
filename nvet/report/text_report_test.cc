#include "nvet/report/text_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/core/finding.h"
#include "nvet/io/channels.h"

namespace nvet {
namespace {

struct Made {
  Kind kind;
  const char* detail;
};

// The report of `entries` as EntryFindings writes it, or (`one_by_one`) as
// Listing writes every finding alone.
std::string Written(const std::vector<std::vector<Made>>& entries, bool line_numbers, bool one_by_one) {
  StringSink sink;
  {
    ReportChannel out(sink, 64);  // a small buffer: rows cross its flushes
    TextReport report(out, line_numbers);
    Count line = 1;
    for (const std::vector<Made>& e : entries) {
      FindingList list;
      for (const Made& m : e) {
        Finding& f = list.Add(m.kind, line * 1000, line % 2 ? "1:2/3" : "2:5020/1042.3456", "Ann_Sysop_of_a_long_name");
        f.detail = m.detail;
        f.flag_checked = "XYZZY";
      }
      if (one_by_one) {
        for (const Finding& f : list.all()) report.Listing(f);
      } else {
        report.EntryFindings(list.all());
      }
      ++line;
    }
    out.Flush();
  }
  return sink.text;
}

TEST(TextReportTest, EntryRowsAreTheRowsOfEachFinding) {
  const std::string long_detail(70, 'd');
  const std::vector<std::vector<std::vector<Made>>> cases = {
      // The standards' rows alone, the header written by the first of them.
      {{{Kind::kImpliedFlag, "V32b by V34"}, {Kind::kImpliedFlag, "V42 by V42b"}, {Kind::kBadPhone, ""}}},
      // After classic rows, one entry after another, details of every width.
      {{{Kind::kUnknownFlag, ""}, {Kind::kLongLine, long_detail.c_str()}},
       {{Kind::kGluedU, "0123456789abcdef"}, {Kind::kIpPort, "0123456789abcde"}},
       {{Kind::kFalseU, ""}}},
      // A classic finding after the standards' ones still gets its row.
      {{{Kind::kBadSysop, "x"}, {Kind::kUnknownFlag, ""}, {Kind::kCmTime, ""}}},
  };
  for (const bool line_numbers : {false, true}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "case " << i << (line_numbers ? " with line numbers" : ""));
      const std::string want = Written(cases[i], line_numbers, true);
      EXPECT_EQ(Written(cases[i], line_numbers, false), want);
      EXPECT_NE(want.find("Ann Sysop of a long name\r\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace nvet
