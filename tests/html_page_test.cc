// Whole runs with --html: the page of each fixture in tests/html_golden/<case>/
// compared byte for byte and parsed as strict HTML5, the text report left as
// it is without the page, the failure stops, and the pages of the real
// nodelists.
//
// A fixture directory holds `args` (the parameters, one per line; the page is
// page.html), `expected.html`, and either its input files or `copy`, a list
// of files of the project (one per line) copied into the run's directory.
// NVET_UPDATE_GOLDEN=1 writes the actual page as the expected one.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/html_check.h"
#include "tests/testutil.h"

namespace nvet::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Copies the fixture's inputs into `run`.
void LayOut(const std::string& fixture, const TempDir& run) {
  for (const auto& e : fs::directory_iterator(fixture)) {
    const std::string name = e.path().filename().string();
    if (name == "args" || name == "copy" || name.starts_with("expected.")) continue;
    fs::copy_file(e.path(), run.path() + "/" + name);
  }
  if (fs::exists(fixture + "/copy")) {
    for (const std::string& f : Lines(fixture + "/copy")) {
      fs::copy_file(SourceDir() + "/" + f, run.path() + "/" + fs::path(f).filename().string());
    }
  }
}

class HtmlGoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HtmlGoldenTest, PageIsExactValidAndLeavesTheReport) {
  const std::string fixture = SourceDir() + "/tests/html_golden/" + GetParam();
  TempDir run;
  LayOut(fixture, run);
  const std::vector<std::string> args = Lines(fixture + "/args");
  const RunResult with = RunProgram(FixedClockBinary(), args, run.path());
  ASSERT_EQ(with.status, 0) << with.console;
  const std::string page = ReadFile(run.path() + "/page.html");
  if (std::getenv("NVET_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(fixture + "/expected.html", std::ios::binary) << page;
    return;
  }
  EXPECT_EQ(page, ReadFile(fixture + "/expected.html"));

  // The text report and the console are those of the run without the page.
  std::vector<std::string> plain;
  std::copy_if(args.begin(), args.end(), std::back_inserter(plain),
               [](const std::string& a) { return !a.starts_with("--html"); });
  const RunResult without = RunProgram(FixedClockBinary(), plain, run.path());
  EXPECT_EQ(with.report, without.report);
  EXPECT_EQ(with.console, without.console);

  if (!Html5CheckerAvailable()) GTEST_SKIP() << kNoHtml5Checker;
  EXPECT_EQ(Html5Problems(page), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HtmlGoldenTest, ::testing::ValuesIn(FixtureNames("tests/html_golden")));

// A page that cannot be written, or no name for it, stops the run with exit
// status 1 and one console line; a name that cannot be created stops it
// before the nodelist is read.
TEST(HtmlPageTest, FailureStops) {
  TempDir run;
  run.Write("nvet.cfg", "VALID CM\r\nSPEED 9600\r\n");
  run.Write("n.1", "Zone,1,Z,Somewhere,Zed,1-555-0100,9600,CM,XX\r\n");
  const struct {
    std::vector<std::string> html;
    std::string console_line;  // the last line of the console
    bool report_written;       // the text report is complete on standard output
  } cases[] = {
      {{"--html="}, " error - switch '--html=' names no file", false},
      {{"--html"}, " error - switch '--html' names no file", false},
      {{"--html=" + run.path() + "/no/such/dir/page.html"},
       " error - cannot write HTML page '" + run.path() + "/no/such/dir/page.html': No such file or directory",
       false},
      {{"--html", run.path()}, " error - cannot write HTML page '" + run.path() + "': Is a directory", false},
      {{"--html=/dev/full"}, " error - cannot write HTML page '/dev/full': No space left on device", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html.front());
    std::vector<std::string> args = {"-k", "-cnvet.cfg", "n.1"};
    args.insert(args.begin(), c.html.begin(), c.html.end());
    const RunResult r = RunProgram(FixedClockBinary(), args, run.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.console.ends_with(c.console_line + "\r\n")) << r.console;
    EXPECT_EQ(r.report.find(" === Elapsed Time ") != std::string::npos, c.report_written) << r.report;
    if (!c.report_written) {
      EXPECT_EQ(r.console.find(" reading line #"), std::string::npos);
    }
  }
}

// With JSON Lines beside it, or in place of the text report, the page is the
// same, and standard output holds nothing but what it holds without the page.
TEST(HtmlPageTest, CombinesWithJsonLines) {
  const std::string fixture = SourceDir() + "/tests/html_golden/hostile";
  TempDir run;
  LayOut(fixture, run);
  const std::vector<std::string> base = {"-a", "-p", "-h", "-k", "nodelist"};
  const auto with = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), base.begin(), base.end());
    return extra;
  };
  const RunResult page_only = RunProgram(FixedClockBinary(), with({"--html=page.html"}), run.path());
  const std::string page = ReadFile(run.path() + "/page.html");
  ASSERT_EQ(page_only.status, 0);
  for (const std::vector<std::string>& json : {std::vector<std::string>{"--json=f.jsonl"},
                                                std::vector<std::string>{"--json"}}) {
    SCOPED_TRACE(json.front());
    fs::remove(run.path() + "/page.html");
    std::vector<std::string> args = json;
    const RunResult without_page = RunProgram(FixedClockBinary(), with(args), run.path());
    const std::string jsonl = ReadFile(run.path() + "/f.jsonl");
    args.push_back("--html=page.html");
    const RunResult both = RunProgram(FixedClockBinary(), with(args), run.path());
    EXPECT_EQ(both.status, 0) << both.console;
    EXPECT_EQ(ReadFile(run.path() + "/page.html"), page);
    EXPECT_EQ(both.report, without_page.report);
    EXPECT_EQ(both.console, without_page.console);
    EXPECT_EQ(ReadFile(run.path() + "/f.jsonl"), jsonl);
  }
}

// A nodelist read from standard input: the page names it so and holds what
// the page of the file holds.
TEST(HtmlPageTest, StandardInput) {
  const std::string fixture = SourceDir() + "/tests/html_golden/hostile";
  TempDir run;
  LayOut(fixture, run);
  ASSERT_EQ(RunProgram(FixedClockBinary(), {"-k", "--html=file.html", "nodelist"}, run.path()).status, 0);
  ASSERT_EQ(RunProgram(FixedClockBinary(), {"-k", "--html=stdin.html", "-"}, run.path(), "", run.path() + "/nodelist")
                .status,
            0);
  const std::string from_file = ReadFile(run.path() + "/file.html");
  std::string from_stdin = ReadFile(run.path() + "/stdin.html");
  int names = 0;
  for (std::size_t at; (at = from_stdin.find("standard input")) != std::string::npos; ++names) {
    from_stdin.replace(at, 14, "nodelist");
  }
  EXPECT_EQ(names, 3);  // title, heading, header table
  EXPECT_TRUE(from_stdin == from_file);
}

// The pages of the real nodelists: valid, and under 10 MB (the 1996 list
// has 33,699 entries and thousands of findings).
TEST(HtmlPageTest, RealNodelistPagesAreValidAndSmall) {
  const fs::path data = RealNodelists();
  if (data.empty()) GTEST_SKIP() << "NVET_REAL_NODELISTS names no directory of real nodelists";
  TempDir run;
  int pages = 0;
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string page = run.path() + "/" + e.path().filename().string() + ".html";
    const RunResult r = RunProgram(NvetBinary(),
                                   {"-a", "-p", "-h", "-k", "-c" + SourceDir() + "/nvet.cfg", "--html=" + page,
                                    e.path().string()},
                                   run.path());
    ASSERT_EQ(r.status, 0) << e.path() << "\n" << r.console;
    EXPECT_LT(fs::file_size(page), 10u << 20) << e.path();
    if (Html5CheckerAvailable()) {
      EXPECT_EQ(Html5Problems(ReadFile(page)), "") << e.path();
    }
    ++pages;
  }
  EXPECT_GE(pages, 1);
}

}  // namespace
}  // namespace nvet::testing
