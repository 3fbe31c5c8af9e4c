// Smoke runs of the built program on the real nodelists, when they are at
// hand beside the project: every one runs to the end of its report.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace nvet::testing {
namespace {

namespace fs = std::filesystem;

TEST(RealDataTest, EveryRealNodelistRunsToTheEnd) {
  const fs::path data = RealNodelists();
  if (data.empty()) GTEST_SKIP() << "NVET_REAL_NODELISTS names no directory of real nodelists";
  const std::regex ending(" === Elapsed Time [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9] -{50}\r\n\r\n$");
  TempDir dir;
  int runs = 0;
  for (const auto& e : fs::directory_iterator(data)) {
    const RunResult r = RunProgram(NvetBinary(), {"-a", "-p", "-h", "-k", "-c" + SourceDir() + "/nvet.cfg",
                                                  e.path().string()},
                                   dir.path());
    EXPECT_EQ(r.status, 0) << e.path() << "\n" << r.console;
    EXPECT_TRUE(std::regex_search(r.report.substr(r.report.size() > 200 ? r.report.size() - 200 : 0), ending))
        << e.path();
    EXPECT_NE(r.report.find(" === Error Totals "), std::string::npos) << e.path();
    ++runs;
  }
  EXPECT_GE(runs, 1);
}

// A real list turned into a Unix one (LF line ends) with a stray CR in its
// first line is read with the same entries and gives the same findings.
TEST(RealDataTest, UnixCopyWithAStrayCrReadsTheSameEntries) {
  const fs::path data = RealNodelists();
  if (data.empty()) GTEST_SKIP() << "NVET_REAL_NODELISTS names no directory of real nodelists";
  TempDir dir;
  int runs = 0;
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string bytes = ReadFile(e.path().string());
    if (bytes.find("\r\n") == std::string::npos) continue;
    std::string unix_copy;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      unix_copy.push_back(bytes[i]);
    }
    unix_copy.insert(unix_copy.find('\n'), "\r");  // the first line ends in CR LF after all
    const std::string copy = dir.Write("unix-copy", unix_copy);
    const std::vector<std::string> sw = {"-k", "-c" + SourceDir() + "/nvet.cfg"};
    std::vector<std::string> a = sw, b = sw;
    a.push_back(e.path().string());
    b.push_back(copy);
    const RunResult original = RunInProcess(a), unix_run = RunInProcess(b);
    const auto totals = [](const std::string& report) {
      // The line "N Total Lines" of the Totals Count Report.
      const std::size_t end = report.find(" Total Lines\r\n");
      if (end == std::string::npos) return std::string();
      const std::size_t at = report.rfind('\n', end) + 1;
      return report.substr(at, end - at);
    };
    EXPECT_FALSE(totals(original.report).empty()) << e.path();
    EXPECT_EQ(totals(unix_run.report), totals(original.report)) << e.path();
    EXPECT_EQ(FlagReportOf(unix_run.report), FlagReportOf(original.report)) << e.path();
    ++runs;
  }
  EXPECT_GE(runs, 1);
}

}  // namespace
}  // namespace nvet::testing
