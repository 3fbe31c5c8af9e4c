// Whole runs of the program on the fixtures in tests/golden/<case>/, compared
// byte for byte with the expected report and console.
//
// A fixture directory holds the input files (usually `nodelist` and
// `nvet.cfg`), `args` (the command-line parameters, one per line), and
// `expected.report`, `expected.console` and, when not 0, `expected.status`.
// The run happens inside the fixture directory with the fixed clock.
// NVET_UPDATE_GOLDEN=1 writes the actual outputs as the expected ones; read
// every such change before it is committed. "@DATADIR@" in an expected file
// stands for the folder of the installed sample configuration.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/driver/driver.h"
#include "tests/testutil.h"

namespace nvet::testing {
namespace {

namespace fs = std::filesystem;

// Replaces every `from` in `s` by `to`.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

const std::string kDataDir = "@DATADIR@";

std::string Expected(const std::string& path) {
  return ReplaceAll(ReadFile(path), kDataDir, std::string(InstalledDataDir()));
}

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, ReportAndConsoleAreExact) {
  const std::string dir = SourceDir() + "/tests/golden/" + GetParam();
  const RunResult got = RunProgram(FixedClockBinary(), FixtureArgs(dir), dir);
  const std::string status = std::to_string(got.status) + "\n";
  if (std::getenv("NVET_UPDATE_GOLDEN") != nullptr) {
    const std::string data_dir(InstalledDataDir());
    std::ofstream(dir + "/expected.report", std::ios::binary) << ReplaceAll(got.report, data_dir, kDataDir);
    std::ofstream(dir + "/expected.console", std::ios::binary) << ReplaceAll(got.console, data_dir, kDataDir);
    if (got.status != 0) {
      std::ofstream(dir + "/expected.status", std::ios::binary) << status;
    } else {
      fs::remove(dir + "/expected.status");
    }
    return;
  }
  const std::string want_status =
      fs::exists(dir + "/expected.status") ? ReadFile(dir + "/expected.status") : "0\n";
  EXPECT_EQ(status, want_status);
  EXPECT_EQ(got.report, Expected(dir + "/expected.report"));
  EXPECT_EQ(got.console, Expected(dir + "/expected.console"));
}

// The hashed tables and remembered flag matches give the report of plain
// scans over the tables, on every fixture.
TEST_P(GoldenTest, StraightforwardTablesGiveTheSameRun) {
  const std::string dir = SourceDir() + "/tests/golden/" + GetParam();
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const RunResult fast = RunInProcess(FixtureArgs(dir));
  const RunResult plain = RunInProcess(FixtureArgs(dir), /*straightforward=*/true);
  fs::current_path(back);
  EXPECT_EQ(fast.status, plain.status);
  EXPECT_EQ(fast.report, plain.report);
  EXPECT_EQ(fast.console, plain.console);
}

// The seed of the keyed hash orders the slots of the tables, nothing else:
// two runs with different seeds give the same bytes.
TEST_P(GoldenTest, OtherSeedsGiveTheSameRun) {
  const std::string dir = SourceDir() + "/tests/golden/" + GetParam();
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const RunResult one = RunInProcess(FixtureArgs(dir), false, /*hash_seed=*/1);
  const RunResult other = RunInProcess(FixtureArgs(dir), false, /*hash_seed=*/0x5EEDF00DCAFEull);
  fs::current_path(back);
  EXPECT_EQ(one.status, other.status);
  EXPECT_EQ(one.report, other.report);
  EXPECT_EQ(one.console, other.console);
}

// The standards' checks (--fts) give the same run on a thread of their own
// as on the main thread.
TEST_P(GoldenTest, StandardsThreadGivesTheSameRun) {
  const std::string dir = SourceDir() + "/tests/golden/" + GetParam();
  const std::vector<std::string> args = FixtureArgs(dir);
  if (std::find(args.begin(), args.end(), "--fts") == args.end()) GTEST_SKIP() << "no --fts";
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const RunResult own = RunInProcess(args, false, 0, /*fts_thread=*/true);
  const RunResult main = RunInProcess(args, false, 0, /*fts_thread=*/false);
  fs::current_path(back);
  EXPECT_EQ(own.status, main.status);
  EXPECT_EQ(own.report, main.report);
  EXPECT_EQ(own.console, main.console);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenTest, ::testing::ValuesIn(FixtureNames("tests/golden")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return n;
                         });

}  // namespace
}  // namespace nvet::testing
