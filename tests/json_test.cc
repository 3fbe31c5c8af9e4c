// JSON Lines, --line-numbers and --strict on whole runs. The JSON is read by
// a real parser (python3's json module, tests/json_check.py), which also holds
// it against the line-numbered text report of the same run.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace nvet::testing {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the JSON checker; answers its message ("" when the JSON is right).
std::string CheckJson(const std::string& jsonl, const std::string& nodelist, const std::string& report_path) {
  TempDir out;
  const std::string cmd = "python3 " + Quote(SourceDir() + "/tests/json_check.py") + " " + Quote(jsonl) + " " +
                          Quote(nodelist) + " " + Quote(report_path) + " >" + Quote(out.path() + "/msg") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return rc == 0 ? "" : ReadFile(out.path() + "/msg") + " (status " + std::to_string(rc) + ")";
}

// The report without the line numbers of its Flag Report.
std::string WithoutLineNumbers(const std::string& report) {
  const std::string head = " === Flag Report ";
  std::size_t at = report.find("\r\n" + head);
  if (at == std::string::npos) return report;
  std::string out = report.substr(0, at + 2);
  std::size_t p = at + 2;
  // Header, blank, column titles, blank, then listing lines up to a blank.
  for (int n = 0;; ++n) {
    const std::size_t end = report.find("\r\n", p);
    std::string line = report.substr(p, end - p);
    if (n >= 4 && line.empty()) break;
    if (n == 2 || n >= 4) line.erase(0, std::min<std::size_t>(8, line.size()));
    out += line + "\r\n";
    p = end + 2;
  }
  return out + report.substr(p);
}

// The nodelist a fixture's run reads: its last parameter.
std::string NodelistOf(const std::string& dir, const std::vector<std::string>& args) {
  const std::string& last = args.back();
  return last.empty() || last[0] == '/' ? last : dir + "/" + last;
}

// Checks the JSON of a run of `program` with `args` in `dir`: the text report
// stays the same with --json=FILE, and the JSON agrees with the report.
void CheckRun(const std::string& program, std::vector<std::string> args, const std::string& dir,
              const std::string& nodelist, const std::string& want_report) {
  TempDir out;
  const std::string jsonl = out.path() + "/out.jsonl";
  std::vector<std::string> json_args = args;
  json_args.insert(json_args.begin(), "--json=" + jsonl);
  const RunResult plain = RunProgram(program, json_args, dir);
  if (want_report.find(" === Elapsed Time ") == std::string::npos) {
    // No run (usage, a failure): no JSON either.
    EXPECT_FALSE(fs::exists(jsonl) && fs::file_size(jsonl) > 0) << "JSON of a run that did not read";
    return;
  }
  EXPECT_EQ(plain.report, want_report) << "the text report changed with --json=FILE";
  json_args.insert(json_args.begin(), "--line-numbers");
  const RunResult numbered = RunProgram(program, json_args, dir);
  EXPECT_EQ(WithoutLineNumbers(numbered.report), want_report);
  const std::string report_path = out.Write("report", numbered.report);
  EXPECT_EQ(CheckJson(jsonl, nodelist, report_path), "");
}

class JsonFixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(JsonFixtureTest, JsonAgreesWithTheReport) {
  const std::string dir = SourceDir() + "/tests/golden/" + GetParam();
  const std::vector<std::string> args = FixtureArgs(dir);
  if (args.empty()) GTEST_SKIP() << "a run without parameters shows the usage";
  for (const std::string& a : args) {
    if (a.rfind("--json", 0) == 0 || a == "--line-numbers") GTEST_SKIP() << "the fixture is about " << a;
  }
  CheckRun(FixedClockBinary(), args, dir, NodelistOf(dir, args), ReadFile(dir + "/expected.report"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JsonFixtureTest, ::testing::ValuesIn(FixtureNames("tests/golden")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return n;
                         });

// The check value of a nodelist worked out here, one bit at a time: the
// lines behind the first, each ended by CR LF, up to the first 0x1A; -1 when
// the first line ends in no 5-digit value.
long HeaderValue(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1a'));
  const std::size_t end = data.find('\r');
  std::string header = data.substr(0, end);
  while (!header.empty() && header.back() == ' ') header.pop_back();
  if (header.size() < 6 || header.find_first_not_of("0123456789", header.size() - 5) != std::string::npos ||
      std::isdigit(static_cast<unsigned char>(header[header.size() - 6]))) {
    return -1;
  }
  return std::stol(header.substr(header.size() - 5));
}
unsigned BodyCrc(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1a'));
  std::size_t p = data.find('\r');
  if (p == std::string::npos) return 0;
  p += p + 1 < data.size() && data[p + 1] == '\n' ? 2 : 1;
  unsigned crc = 0;
  const auto feed = [&crc](unsigned char b) {
    crc ^= static_cast<unsigned>(b) << 8;
    for (int i = 0; i < 8; ++i) crc = ((crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1) & 0xFFFFu;
  };
  while (p < data.size()) {
    std::size_t e = data.find('\r', p);
    if (e == std::string::npos) e = data.size();
    for (std::size_t i = p; i < e; ++i) feed(static_cast<unsigned char>(data[i]));
    feed('\r');
    feed('\n');
    p = e + (e + 1 < data.size() && data[e + 1] == '\n' ? 2 : 1);
  }
  return crc;
}

// With --fts every real list runs, its JSON agrees with its report, and the
// check value is reported as not matching exactly when it does not.
TEST(JsonRealDataTest, EveryRealNodelistWithTheStandardsRules) {
  const fs::path data = RealNodelists();
  if (data.empty()) GTEST_SKIP() << "NVET_REAL_NODELISTS names no directory of real nodelists";
  TempDir dir;
  for (const auto& e : fs::directory_iterator(data)) {
    SCOPED_TRACE(e.path().string());
    const std::vector<std::string> args = {"--fts", "-c" + SourceDir() + "/nvet.cfg", e.path().string()};
    const RunResult text = RunProgram(FixedClockBinary(), args, dir.path());
    ASSERT_EQ(text.status, 0) << text.console;
    EXPECT_NE(text.report.find(" === FTS Counts "), std::string::npos);
    CheckRun(FixedClockBinary(), args, dir.path(), e.path().string(), text.report);
    const std::string bytes = ReadFile(e.path().string());
    if (bytes.rfind(";", 0) != 0 || bytes.find("\r\n") == std::string::npos) continue;
    const long given = HeaderValue(bytes);
    const bool mismatch = text.report.find("    crc mismatch ") != std::string::npos;
    const bool missing = text.report.find("          no crc ") != std::string::npos;
    EXPECT_EQ(missing, given < 0);
    EXPECT_EQ(mismatch, given >= 0 && static_cast<unsigned>(given) != BodyCrc(bytes)) << given << " " << BodyCrc(bytes);
  }
}

TEST(JsonRealDataTest, EveryRealNodelist) {
  const fs::path data = RealNodelists();
  if (data.empty()) GTEST_SKIP() << "NVET_REAL_NODELISTS names no directory of real nodelists";
  TempDir dir;
  for (const auto& e : fs::directory_iterator(data)) {
    SCOPED_TRACE(e.path().string());
    const std::vector<std::string> args = {"-a", "-p", "-h", "-k", "-c" + SourceDir() + "/nvet.cfg", e.path().string()};
    const RunResult text = RunProgram(FixedClockBinary(), args, dir.path());
    ASSERT_EQ(text.status, 0) << text.console;
    CheckRun(FixedClockBinary(), args, dir.path(), e.path().string(), text.report);
  }
}

// The two fixtures of the options read the same nodelist with the same
// switches: the JSON of the one agrees with the line-numbered report of the
// other.
TEST(JsonFixtureTest, OptionFixturesAgree) {
  const std::string json = SourceDir() + "/tests/golden/opt_json_stdout";
  const std::string text = SourceDir() + "/tests/golden/opt_line_numbers_strict";
  ASSERT_EQ(ReadFile(json + "/nodelist"), ReadFile(text + "/nodelist"));
  EXPECT_EQ(CheckJson(json + "/expected.report", json + "/nodelist", text + "/expected.report"), "");
}

const char* kNodelist =
    "Zone,1,Z,T,Zed,1-1-1,9600,CM\r\n"
    ",1,Sys,Town,Ann_Bo,1-2-3,9600,CM,Foo\r\n";

TEST(JsonStdoutTest, StandardOutputHoldsOnlyJson) {
  TempDir dir;
  const std::string cfg = dir.Write("nvet.cfg", Crlf({"VALID CM", "SPEED 9600"}));
  const std::string ndl = dir.Write("nodelist", kNodelist);
  const RunResult text = RunProgram(NvetBinary(), {"-c" + cfg, ndl}, dir.path());
  for (const char* json : {"--json", "--json=-", "--JSON"}) {
    SCOPED_TRACE(json);
    const RunResult got = RunProgram(NvetBinary(), {json, "-c" + cfg, ndl}, dir.path());
    EXPECT_EQ(got.status, 0);
    // The console is the text run's, but for the elapsed time.
    EXPECT_EQ(got.console.substr(0, got.console.find("elapsed")), text.console.substr(0, text.console.find("elapsed")));
    const std::string jsonl = dir.Write("out.jsonl", got.report);
    const std::string numbered =
        dir.Write("report", RunProgram(NvetBinary(), {"--line-numbers", "-c" + cfg, ndl}, dir.path()).report);
    EXPECT_EQ(CheckJson(jsonl, ndl, numbered), "");
    EXPECT_EQ(got.report.substr(0, got.report.find('\n') + 1),
              "{\"kind\":\"unknown-flag\",\"level\":\"error\",\"line\":2,\"address\":\"1:1/1\",\"sysop\":\"Ann Bo\","
              "\"flag\":\"Foo\"}\n");
  }
}

TEST(JsonStdoutTest, FailuresGoToTheConsoleOnly) {
  TempDir dir;
  const std::string cfg = dir.Write("nvet.cfg", Crlf({"VALID CM"}));
  const struct {
    std::vector<std::string> args;
    std::string console_has;
  } cases[] = {
      {{"--json", "-c" + cfg, dir.path() + "/none"}, "error - nodelist '" + dir.path() + "/none' not found"},
      {{"--json=", "-c" + cfg, dir.Write("n", kNodelist)}, " error - switch '--json=' names no file"},
      {{"--json=" + dir.path() + "/no/such/dir/x.jsonl", "-c" + cfg, dir.Write("n", kNodelist)},
       " error - cannot write JSON Lines to '" + dir.path() + "/no/such/dir/x.jsonl': "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult got = RunProgram(NvetBinary(), c.args, dir.path());
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.report, "");
    EXPECT_NE(got.console.find(c.console_has), std::string::npos) << got.console;
  }
}

// An output file that is one of the run's inputs (under any name) would be
// emptied before it is read: the run stops at once and the file is kept.
TEST(OutputFileTest, AnOutputThatIsAnInputIsRefused) {
  TempDir dir;
  const std::string cfg_text = Crlf({"VALID CM"});
  dir.Write("nvet.cfg", cfg_text);
  dir.Write("n", kNodelist);
  ASSERT_EQ(::symlink("n", (dir.path() + "/link").c_str()), 0);
  const struct {
    std::string option;
    std::string console_line;
  } cases[] = {
      {"--json=n", " error - cannot write JSON Lines to 'n': it is the nodelist"},
      {"--json=./link", " error - cannot write JSON Lines to './link': it is the nodelist"},
      {"--json=nvet.cfg", " error - cannot write JSON Lines to 'nvet.cfg': it is the configuration"},
      {"--html=link", " error - cannot write HTML page 'link': it is the nodelist"},
      {"--html=./nvet.cfg", " error - cannot write HTML page './nvet.cfg': it is the configuration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const RunResult got = RunProgram(NvetBinary(), {c.option, "-cnvet.cfg", "n"}, dir.path());
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(got.console.ends_with(c.console_line + "\r\n")) << got.console;
    EXPECT_EQ(ReadFile(dir.path() + "/n"), kNodelist);
    EXPECT_EQ(ReadFile(dir.path() + "/nvet.cfg"), cfg_text);
  }
}

TEST(StrictTest, ExitStatusTellsWhetherErrorsWereFound) {
  TempDir dir;
  const std::string cfg = dir.Write("nvet.cfg", Crlf({"VALID CM", "SPEED 9600"}));
  const struct {
    const char* name;
    std::string nodelist;
    std::vector<std::string> extra;
    int want;
  } cases[] = {
      {"clean", "Zone,1,Z,T,Zed,1-1-1,9600,CM\r\n,1,S,T,A,1-2-3,9600,CM\r\n", {"--strict"}, 0},
      {"an unknown flag", kNodelist, {"--strict"}, 2},
      {"only a non-dupe host", "Zone,1,Z,T,Zed,1-1-1,9600,CM\r\nHub,5,H,T,Hal,1-5-5,9600,CM\r\n,6,S,T,A,1-2-3,9600,CM\r\n",
       {"--strict"}, 2},
      {"with JSON to a file", kNodelist, {"--strict", "--json=" + dir.path() + "/x.jsonl"}, 2},
      {"without --strict errors end with 0", kNodelist, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.extra;
    args.push_back("-c" + cfg);
    args.push_back(dir.Write("nodelist", c.nodelist));
    EXPECT_EQ(RunInProcess(args).status, c.want);
  }
  // A failure stays 1.
  EXPECT_EQ(RunInProcess({"--strict", "-c" + cfg, dir.path() + "/none"}).status, 1);
}

}  // namespace
}  // namespace nvet::testing
