#include "nvet/report/text_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/core/finding.h"
#include "nvet/core/fts_list.h"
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

// An entry's rows from its classic findings and its standards' findings in
// compact form are those of the same findings all made full, for every
// width of address, detail and sysop (the rows after the first copy parts
// of it in fixed widths while they fit).
TEST(TextReportTest, CompactStandardsRowsAreTheRowsOfTheFullFindings) {
  const std::string long_detail(70, 'd');
  const struct {
    const char* address;
    std::string sysop;
  } owners[] = {
      {"1:2/3", "Ann_Sysop"},
      {"", ""},                                            // a comment line
      {"2:5020/1042", std::string(29, '_')},               // behind the detail: 32 bytes
      {"2:5020/1042", std::string(30, 'b') + "_"},         // 34
      {"2:5020/1042", "Z" + std::string(60, '_')},         // 64
      {"2:5020/1042", std::string(62, 'c')},               // longer than every fixed copy
      {"123456789012345678", "Bo_Bo"},                     // the address fills its cell
      {"32767:32767/32767.65535@fidonet", "Bo"},           // 31
      {"32767:32767/32767.65535@fidonet.org", "Bo_Bo"},    // longer than its fixed copy
  };
  const std::vector<std::vector<Made>> entries = {
      {{Kind::kImpliedFlag, "V32b by V34"}},
      {{Kind::kGluedU, "0123456789abcdef"}, {Kind::kBadPhone, ""}, {Kind::kLongLine, long_detail.c_str()},
       {Kind::kIpPort, "x"}},
      {{Kind::kFalseU, ""}, {Kind::kUnknownFlag, ""}, {Kind::kSpeed300, "9600"}, {Kind::kCmTime, "0123456789abcde"}},
      {{Kind::kUnknownFlag, ""}},
  };
  for (const bool line_numbers : {false, true}) {
    for (const auto& owner : owners) {
      SCOPED_TRACE(testing::Message() << "'" << owner.address << "' '" << owner.sysop << "'"
                                      << (line_numbers ? " with line numbers" : ""));
      std::string written[2];
      for (const bool compact : {false, true}) {
        StringSink sink;
        {
          ReportChannel out(sink, 100);
          TextReport report(out, line_numbers);
          Count line = 7;
          for (const std::vector<Made>& e : entries) {
            FindingList classic;
            FtsList fts;
            for (const Made& m : e) {
              if (!IsFtsKind(m.kind)) {
                classic.Add(m.kind, line, owner.address, owner.sysop).flag_checked = "XYZZY";
              } else if (fts.size() % 2 == 0) {
                fts.Add(m.kind, m.detail);
              } else {
                fts.AddKept(m.kind, m.detail);
              }
            }
            const FtsEntryFindings more{line, owner.address, owner.sysop, fts.all()};
            if (compact) {
              report.EntryFindings(classic.all(), more);
            } else {
              for (const FtsFinding& item : fts.all()) {
                classic.Add(item.kind, line, owner.address, owner.sysop).detail = item.text();
              }
              report.EntryFindings(classic.all());
            }
            ++line;
          }
          out.Flush();
        }
        written[compact] = sink.text;
      }
      EXPECT_EQ(written[1], written[0]);
      EXPECT_NE(written[0].find("  speed not 300"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace nvet
