// Smoke runs of the built program on the real nodelists, when they are at
// hand beside the project: every one runs to the end of its report.
#include <filesystem>
#include <regex>
#include <string>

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

}  // namespace
}  // namespace nvet::testing
