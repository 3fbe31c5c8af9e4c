/*
 * Builds whole HTML pages through HtmlReport and checks the resulting string, partly with plain
 * searches and partly with regular expressions that pull out group headings, table rows and chart
 * labels. Each test keeps the same order: Begin with the run's facts, then the findings if it has
 * any, then Page with the totals. The totals are set by hand rather than summed from the findings,
 * so the two may differ, and some checks depend on that. The HTML5 checker comes last in each
 * test; without it the test is reported as skipped, but only after its other expectations have
 * run.
 */
#include "nvet/report/html_report.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/html_check.h"

namespace nvet {
namespace {

using testing::Html5CheckerAvailable;
using testing::Html5Problems;

// Month, day, hour, minute and second have one digit each, so a missing leading zero would show:
// the page must give 1995-03-07T09:05:03.
HtmlRunInfo Info() {
  HtmlRunInfo info;
  info.version = "2.7";
  info.nodelist = "nodelist.smp";
  info.config = "nvet.cfg";
  info.switches = {{"ascii check", true}, {"count report", false}};
  info.run_date = {1995, 3, 7, 9, 5, 3, 0};
  return info;
}

HtmlTotals Totals() {
  HtmlTotals t;
  t.first_line = ";A Sample Nodelist for Friday, January 9, 2026 -- Day number 009 : 04579";
  t.entries = 40;
  t.error_entries = 3;
  t.errors = 4;
  t.hosts = 8;
  t.non_dupe_hosts = 1;
  // One slot for each kind, since the lines below index by the kind's numeric value. The two
  // counts, 3 and 1, add up to the 4 errors set above.
  t.by_kind.assign(kKindCount, 0);
  t.by_kind[static_cast<std::size_t>(Kind::kUnknownFlag)] = 3;
  t.by_kind[static_cast<std::size_t>(Kind::kNonDupeHost)] = 1;
  return t;
}

// The level follows from the kind, so a test gets a warning or an error by its choice of kind.
// Texts that belong to certain kinds only, such as flag, phone and detail, are left for the caller
// to fill in.
Finding Make(Kind kind, Count line, std::string_view address, std::string_view sysop) {
  Finding f;
  f.kind = kind;
  f.level = LevelOf(kind);
  f.line = line;
  f.address = address;
  f.sysop = sysop;
  return f;
}

// The summary lines of the groups, in page order.
std::vector<std::string> Groups(const std::string& page) {
  std::vector<std::string> out;
  // The third capture stops at the next tag, which cuts a heading just before its count, as in
  // "Zone 1 (". The count is then added from data-n, which gives "zone Zone 1 (4" without a
  // closing bracket.
  const std::regex group("<details class=\"group (zone|net)\" data-n=\"([0-9]+)\"><summary>([^<]*)");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), group); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str() + " " + (*it)[3].str() + (*it)[2].str());
  }
  return out;
}

std::vector<std::string> LinesOfRows(const std::string& page) {
  std::vector<std::string> out;
  // The line number may be empty: a finding about no line comes out as " crc-mismatch", with the
  // blank in front. The [^>]* lets rows through that carry a further attribute, such as the class
  // of a warning.
  const std::regex row("<tr data-k=\"([a-z-]+)\"[^>]*><td class=\"num\">([0-9]*)</td>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[2].str() + " " + (*it)[1].str());
  }
  return out;
}

TEST(HtmlReportTest, FindingsGroupedByZoneThenNetInFileOrder) {
  HtmlReport html;
  html.Begin(Info());
  const struct {
    Kind kind;
    Count line;
    const char* address;
  } rows[] = {
      {Kind::kBadSpeed, 3, "100/1"},  // before the first zone line
      {Kind::kUnknownFlag, 10, "1:100/1"},
      {Kind::kSuggest, 10, "1:100/1"},
      {Kind::kDupeNode, 12, "1:200/7"},
      {Kind::kEmptyFlag, 20, "2:2/0"},      // a region's own entry
      {Kind::kIsolatedHub, 25, "1:100/5"},  // back in an earlier net
      {Kind::kNodeZero, 30, "2:250/0"},
  };
  for (const auto& r : rows) {
    const Finding f = Make(r.kind, r.line, r.address, "Joe_Sysop");
    html.EntryFindings({&f, 1});
  }
  Finding host = Make(Kind::kNonDupeHost, 40, "2:250/1", "Hub_Sysop");
  host.phone = "1-555-1212";
  html.NonDupeHost(host);
  // Findings of the standards' rules: a warning in an entry, an error about
  // the file.
  const Finding warning = Make(Kind::kLongLine, 31, "2:250/2", "Long_Liner");
  html.EntryFindings({&warning, 1});
  Finding crc = Make(Kind::kCrcMismatch, 0, "", "");
  crc.detail = "04579 given, 12345 computed";
  html.FileFindings({&crc, 1});
  HtmlTotals totals = Totals();
  totals.fts = true;
  const std::string page = html.Page(totals);

  EXPECT_EQ(Groups(page), (std::vector<std::string>{
                              "zone Before the first zone (1",
                              "net Net 100 (1",
                              "zone Zone 1 (4",
                              "net Net 1:100 (3",
                              "net Net 1:200 (1",
                              "zone Zone 2 (3",
                              "net Net 2:2 (1",
                              "net Net 2:250 (2",
                          }));
  EXPECT_EQ(LinesOfRows(page), (std::vector<std::string>{"3 bad-speed", "10 unknown-flag", "10 suggest",
                                                         "25 isolated-hub", "12 dupe-node", "20 empty-flag",
                                                         "30 node-zero", "31 long-line", "40 non-dupe-host",
                                                         " crc-mismatch"}));  // about no line
  EXPECT_NE(page.find("<tr data-k=\"long-line\" class=\"warn\"><td class=\"num\">31</td><td>2:250/2</td>"
                      "<td>long line (warning)</td>"),
            std::string::npos);
  // by_kind holds zero for both kinds, so these ones come from the findings handed over.
  EXPECT_NE(page.find("<th>FTS errors</th><td>1</td></tr>\n<tr><th>FTS warnings</th><td>1</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2>Findings about the file (1)</h2>"), std::string::npos);
  // No group starts out unfolded.
  EXPECT_EQ(page.find("<details open"), std::string::npos);
  // Sysops with blanks, the filter offers each kind found once with its count.
  EXPECT_NE(page.find("<td>Joe Sysop</td>"), std::string::npos);
  EXPECT_NE(page.find("<option value=\"dupe-node\">dupe node (1)</option>"), std::string::npos);
  EXPECT_NE(page.find("<option value=\"non-dupe-host\">non dupe host (1)</option>"), std::string::npos);
  // A kind without findings is not offered in the filter.
  EXPECT_EQ(page.find("<option value=\"embedded-space\">"), std::string::npos);
  // Header facts from the nodelist's first line.
  EXPECT_NE(page.find("<th>Nodelist date</th><td>Friday, January 9, 2026</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Day number</th><td>009</td>"), std::string::npos);
  EXPECT_NE(page.find("<time datetime=\"1995-03-07T09:05:03\">"), std::string::npos);
  // 3 of 40 entries is 7.5 percent, shown with two decimals.
  EXPECT_NE(page.find("<th>Entries in error</th><td>3 (7.50%)</td>"), std::string::npos);
  // Errors by kind, the most frequent first.
  const std::size_t unknown = page.find("<title>unknown flag: 3</title>");
  ASSERT_NE(unknown, std::string::npos);
  EXPECT_LT(unknown, page.find("<title>non dupe host: 1</title>"));
  if (!Html5CheckerAvailable()) GTEST_SKIP() << testing::kNoHtml5Checker;
  EXPECT_EQ(Html5Problems(page), "");
}

// Texts of a nodelist and a configuration that try to break the page: markup,
// references, quotes that would end an attribute, and every byte that is not
// printable ASCII.
TEST(HtmlReportTest, HostileTextsAreEscapedEverywhere) {
  std::string every_byte;
  // The counters are ints because a char could not reach the bound 0x100. The bytes are pushed one
  // by one since the first is zero, which would end a string literal read as a C string.
  for (int b = 0; b < 0x20; ++b) every_byte.push_back(static_cast<char>(b));
  for (int b = 0x7F; b < 0x100; ++b) every_byte.push_back(static_cast<char>(b));
  const std::string script = "<script>alert(1)</script>";
  // The closing &amp; looks like a text that is already escaped; it must be escaped once more.
  const std::string quotes = "\"'><img src=x onerror=alert(2)>&amp;";
  const std::string address = "1:<b>/" + quotes;

  HtmlRunInfo info = Info();
  info.nodelist = script;
  info.config = quotes;
  HtmlReport html;
  html.Begin(info);
  const std::string sysop = script + every_byte;
  Finding f = Make(Kind::kSuggest, 7, address, sysop);
  f.flag = quotes;
  f.suggest = every_byte;
  Finding g = Make(Kind::kExclusive, 8, "1:2/3", quotes);
  g.flag = script;
  g.second = every_byte;
  Finding c = Make(Kind::kOutOfRange, 9, "1:2/3", "x");
  // Built by count and character, because a "\0" literal would convert to an empty string.
  const std::string nul(1, '\0');
  c.character = nul;
  const Finding entry[] = {f, g, c};
  html.EntryFindings(entry);
  Finding host = Make(Kind::kNonDupeHost, 11, address, script);
  const std::string phone = every_byte + quotes;
  host.phone = phone;
  html.NonDupeHost(host);
  Finding file = Make(Kind::kUnknownFlag, 0, "", quotes);
  const std::string detail = script + every_byte;
  file.detail = detail;
  html.FileFindings({&file, 1});

  HtmlTotals t = Totals();
  const std::string first_line = ";A " + every_byte + script;
  t.first_line = first_line;
  // The HTML sink fills the lists below only when counts is set, so with it the hostile texts
  // reach the count tables as well.
  t.counts = true;
  t.valid = {{script, 5}, {every_byte, 3}};
  t.speeds = {{quotes, 9}};
  t.speed_base = 9;
  t.exclusive = {{script, every_byte, 1}};
  t.entry_kinds = {{quotes, 40}};
  const std::string page = html.Page(t);

  // Our own script is the page's only script; no markup of the texts survives.
  EXPECT_EQ(page.find("<script>"), page.rfind("<script>"));
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<b>/"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // The input's own &amp; comes out as &amp;amp;, so a reader sees the text exactly as it was
  // given.
  EXPECT_NE(page.find("&quot;&#39;&gt;&lt;img src=x onerror=alert(2)&gt;&amp;amp;"), std::string::npos);
  EXPECT_NE(page.find("0x00 <span class=\"t\">&#x2400;</span>"), std::string::npos);
  // Unprintable bytes appear as their code page 437 characters, written as numeric references.
  // These are 0x00, 0x01 and 0x02, neighbours in every_byte; the next two checks take 0x7F to 0x81
  // and 0xFD to 0xFF.
  EXPECT_NE(page.find("&#x2400;&#x263A;&#x263B;"), std::string::npos);
  EXPECT_NE(page.find("&#x2302;&#xC7;&#xFC;"), std::string::npos);
  EXPECT_NE(page.find("&#xB2;&#x25A0;&#xA0;"), std::string::npos);
  // The page must be plain ASCII with newlines as its only control characters. The cast matters
  // where char is signed, as bytes from 0x80 on would be negative there.
  for (const char ch : page) {
    const auto u = static_cast<unsigned char>(ch);
    ASSERT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << "byte " << static_cast<int>(u);
  }
  if (!Html5CheckerAvailable()) GTEST_SKIP() << testing::kNoHtml5Checker;
  EXPECT_EQ(Html5Problems(page), "");
}

TEST(HtmlReportTest, FlagUseDrawsTheTop30AndTheRest) {
  HtmlReport html;
  html.Begin(Info());
  HtmlTotals t = Totals();
  t.counts = true;
  std::vector<std::string> names;
  for (int i = 0; i < 35; ++i) names.push_back("F" + std::to_string(i));
  // The names are complete before this loop starts, so no later growth of the vector can move a
  // string that t.valid may refer to.
  for (int i = 0; i < 35; ++i) t.valid.push_back({names[i], i == 3 ? 0 : 100 + i});  // F3 unused
  // Last in configuration order but with the highest count, so it leads the chart only if the bars
  // are sorted by count.
  t.valid.push_back({"LAST", 1000});
  const std::string page = html.Page(t);

  // The search starts at the heading, since the page can hold other charts before this one.
  const std::size_t chart = page.find("<svg class=\"chart\"", page.find("<h3>Flag use</h3>"));
  const std::string svg = page.substr(chart, page.find("</svg>", chart) - chart);
  std::vector<std::string> labels;
  const std::regex text("text-anchor=\"end\">([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
    labels.push_back((*it)[1].str());
  }
  // Thirty flags and one bar for the rest.
  ASSERT_EQ(labels.size(), 31u);
  EXPECT_EQ(labels[0], "LAST");
  EXPECT_EQ(labels[1], "F34");
  // After LAST, place k holds F(35 - k): F34 at 1 and F6 at 29.
  EXPECT_EQ(labels[29], "F6");
  // Left over: F0, F1, F2, F4, F5 (100 + 101 + 102 + 104 + 105).
  EXPECT_EQ(labels[30], "the other 5 flags");
  EXPECT_NE(svg.find("<title>the other 5 flags: 512</title>"), std::string::npos);
  // 36 entries were given and F3 was never matched, which leaves 35. F3 must be missing from the
  // list too.
  EXPECT_NE(page.find("Every VALID entry matched, in configuration order (35)"), std::string::npos);
  EXPECT_EQ(page.find("<td><span class=\"t\">F3</span></td>"), std::string::npos);
  if (!Html5CheckerAvailable()) GTEST_SKIP() << testing::kNoHtml5Checker;
  EXPECT_EQ(Html5Problems(page), "");
}

}  // namespace
}  // namespace nvet
