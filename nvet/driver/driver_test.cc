#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "nvet/io/channels.h"
#include "nvet/driver/driver.h"
#include "tests/testutil.h"
#include "timer/timer.h"

namespace nvet {
namespace {

using testing::Crlf;
using testing::RunInProcess;
using testing::RunResult;
using testing::TempDir;

// The usage text, line by line.
std::vector<std::string> Usage() {
  const std::string installed = std::string(InstalledDataDir()) + "/nvet.cfg";
  const std::string indent(30, ' ');
  return {
      "",
      " nvet v2.7 - FidoNet nodelist checker",
      "",
      " usage - nvet [-switch] [-switch] path/nodelist [> capture file]",
      "",
      " Switch '-a' will enable 'ASCII range checking'. Default is OFF.",
      " Switch '-c path/config' will look for an alternate Config file.",
      indent + "Default is the first found of ./nvet.cfg,",
      indent + "$XDG_CONFIG_HOME/nvet/nvet.cfg (without it",
      indent + "~/.config/nvet/nvet.cfg), /etc/nvet/nvet.cfg",
      indent + "and " + installed + ".",
      " Switch '-h' will enable 'full Host dupe checking'. Default is OFF.",
      " Switch '-k' will enable Keep count report. Default is OFF.",
      " Switch '-p' will enable 'phone format' checking. Default is OFF.",
      " Switch '-s' will enable 'case Sensitive' flag checking. Default is OFF.",
      " Switch '--fts' will also check the rules of the nodelist standards",
      "                              FTS-5000 and FTS-5001. Default is OFF.",
      " Switch '--help' (or '?') will show this text.",
      " Switch '--html=FILE' will also write the run as an HTML page to FILE.",
    " Switch '--json[=FILE]' will write JSON Lines (one finding a line) to",
    "                              FILE; without FILE (or with '-') on standard",
    "                              output in place of the report.",
    " Switch '--line-numbers' will begin each Flag Report line with the",
    "                              number of the nodelist line it is about.",
    " Switch '--strict' will end with status 2 when errors were found.",
      " Switch '--version' will show the version.",
      "",
      " A nodelist of '-' is read from standard input.",
      " Switches/Parameters are neither case nor order sensitive.",
      "",
      " See sample " + installed + " for config explanation.",
  };
}

// Runs with the current directory set to `dir`, so that the default
// configuration name "nvet.cfg" refers to a file of the test.
RunResult RunIn(const std::string& dir, const std::vector<std::string>& args) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  RunResult r = RunInProcess(args);
  std::filesystem::current_path(before);
  return r;
}

// "{d}" in a text stands for the directory of the case, with a final '/'.
std::string Expand(std::string s, const std::string& dir) {
  for (std::size_t p; (p = s.find("{d}")) != std::string::npos;) s.replace(p, 3, dir + "/");
  return s;
}

enum class Outcome { kRun, kUsage, kNoNodelist, kNoConfig };

struct Case {
  const char* name;
  std::vector<std::string> args;
  // Files written into the directory of the case ("sub/" makes a directory).
  std::vector<std::string> files;
  Outcome outcome;
  // kRun: the five settings in their order (ascii, phone, full host, count,
  // case), 1 for on.
  const char* settings = "00000";
  const char* nodelist = "";
  const char* config = "";
  // Console lines behind the version line.
  std::vector<std::string> warnings = {};
  // kNoNodelist: the end of the error line.
  const char* why = "not found";
};

const char* const kNodelist = "{d}nodelist.123";

std::string Settings(const std::string& on) {
  const char* labels[] = {" ascii check      : ", " phone check      : ", " full host check  : ",
                          " count report     : ", " case sensitivity : "};
  std::string s;
  for (int i = 0; i < 5; ++i) s += std::string(labels[i]) + (on[i] == '1' ? "on" : "off") + "\r\n";
  return s;
}

TEST(CommandLineTest, SwitchesNodelistAndConfigChoice) {
  const std::vector<std::string> std_files = {"nodelist.123", "nvet.cfg"};
  const Case cases[] = {
      {"three switches", {"-A", "-p", "-K", kNodelist}, std_files, Outcome::kRun, "11010", kNodelist, "nvet.cfg"},
      {"lower and upper case are the same switch",
       {"-a", "-h", "-s", kNodelist}, std_files, Outcome::kRun, "10101", kNodelist, "nvet.cfg"},
      {"all five", {"-S", "-k", "-H", "-P", "-a", kNodelist}, std_files, Outcome::kRun, "11111", kNodelist, "nvet.cfg"},
      {"-ab and -x are ignored with a warning", {"-ab", "-x", kNodelist}, std_files, Outcome::kRun, "00000",
       kNodelist, "nvet.cfg",
       {" warning - unknown switch '-ab' ignored", " warning - unknown switch '-x' ignored"}},
      {"a switch written twice", {"-k", "-K", kNodelist}, std_files, Outcome::kRun, "00010", kNodelist, "nvet.cfg"},
      {"the last name is the nodelist, the first is never opened",
       {"{d}a.txt", "{d}b.txt"}, {"b.txt", "nvet.cfg"}, Outcome::kRun, "00000", "{d}b.txt", "nvet.cfg",
       {" warning - nodelist '{d}a.txt' ignored: only the last one given is checked"}},
      {"the nodelist may stand before the switches",
       {kNodelist, "-k"}, std_files, Outcome::kRun, "00010", kNodelist, "nvet.cfg"},
      {"the last -c counts",
       {"-c{d}my.cfg", "-C{d}other.cfg", kNodelist}, {"nodelist.123", "other.cfg"}, Outcome::kRun, "00000",
       kNodelist, "{d}other.cfg"},
      {"-c with the file name as the next parameter",
       {"-c", "{d}other.cfg", kNodelist}, {"nodelist.123", "other.cfg"}, Outcome::kRun, "00000",
       kNodelist, "{d}other.cfg"},
      {"a last -C with nothing behind it is ignored",
       {"-c{d}other.cfg", kNodelist, "-C"}, {"nodelist.123", "other.cfg", "nvet.cfg"}, Outcome::kRun, "00000",
       kNodelist, "{d}other.cfg", {" warning - switch '-C' without a file name ignored"}},
      {"-c before a switch takes nvet.cfg", {"-c", "-k", kNodelist}, std_files, Outcome::kRun, "00010", kNodelist,
       "nvet.cfg", {" warning - switch '-c' without a file name ignored"}},
      {"-c takes the only name: no nodelist", {"-c", kNodelist}, std_files, Outcome::kNoNodelist, "", ""},
      {"-c alone and no nvet.cfg", {kNodelist, "-c"}, {"nodelist.123"}, Outcome::kNoConfig, "", kNodelist,
       "nvet.cfg", {" warning - switch '-c' without a file name ignored"}},
      {"no -c and no nvet.cfg", {kNodelist}, {"nodelist.123"}, Outcome::kNoConfig, "", kNodelist, "nvet.cfg"},
      {"-c naming a missing file", {"-c{d}none.cfg", kNodelist}, std_files, Outcome::kNoConfig, "", kNodelist,
       "{d}none.cfg"},
      {"empty and blank parameters are ignored, the others trimmed",
       {"", "\t-k ", kNodelist, " ", ""}, std_files, Outcome::kRun, "00010", kNodelist, "nvet.cfg"},
      {"more than nine parameters: the tenth and eleventh still count",
       {"-x1", "-x2", "-x3", "-x4", "-x5", "-x6", "-x7", "-x8", "-c{d}other.cfg", "-K", kNodelist},
       {"nodelist.123", "other.cfg"}, Outcome::kRun, "00010", kNodelist, "{d}other.cfg",
       {" warning - unknown switch '-x1' ignored", " warning - unknown switch '-x2' ignored",
        " warning - unknown switch '-x3' ignored", " warning - unknown switch '-x4' ignored",
        " warning - unknown switch '-x5' ignored", " warning - unknown switch '-x6' ignored",
        " warning - unknown switch '-x7' ignored", " warning - unknown switch '-x8' ignored"}},
      {"'?' in the nodelist name", {"{d}nodelist.?"}, std_files, Outcome::kUsage},
      {"'?' in a switch", {"-?", "x"}, std_files, Outcome::kUsage},
      {"'?' behind a complete command line", {"-k", kNodelist, "a?b"}, std_files, Outcome::kUsage},
      {"--help", {"--help"}, std_files, Outcome::kUsage},
      {"--help behind a nodelist", {kNodelist, "--help"}, std_files, Outcome::kUsage},
      {"no parameter", {}, std_files, Outcome::kUsage},
      {"only empty parameters", {"", " "}, std_files, Outcome::kNoNodelist, "", ""},
      {"only -a", {"-a"}, std_files, Outcome::kNoNodelist, "", ""},
      {"only switches and -c", {"-k", "-c{d}nvet.cfg"}, std_files, Outcome::kNoNodelist, "", ""},
      {"missing nodelist, warnings first", {"-x", "{d}none.lst"}, std_files, Outcome::kNoNodelist, "",
       "{d}none.lst", "", {" warning - unknown switch '-x' ignored"}},
      {"a directory is no nodelist", {"{d}sub"}, {"sub/", "nvet.cfg"}, Outcome::kNoNodelist, "", "{d}sub", "",
       {}, "is a directory"},
      {"a nodelist that cannot be opened", {"{d}nodelist.123/x"}, std_files, Outcome::kNoNodelist, "",
       "{d}nodelist.123/x", "", {}, "cannot be read: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string& f : c.files) {
      if (f.back() == '/') {
        std::filesystem::create_directory(dir.path() + "/" + f);
      } else {
        dir.Write(f, f.ends_with(".cfg") ? "VALID CM\r\n" : "");
      }
    }
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(a, dir.path()));
    const RunResult got = RunIn(dir.path(), args);
    const std::string nodelist = Expand(c.nodelist, dir.path());
    const std::string config = Expand(c.config, dir.path());
    std::string warnings;
    for (const std::string& w : c.warnings) warnings += Expand(w, dir.path()) + "\r\n";
    const std::string echo = " nvet version     : 2.7\r\n" + warnings + " using nodelist   : " + nodelist +
                             "\r\n using config     : " + config + "\r\n";
    switch (c.outcome) {
      case Outcome::kRun: {
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.console, echo + Settings(c.settings) +
                                   " reading line #   : \r\n elapsed time     | 00:00:05.3\r\n");
        const std::string head = "\r\n nvet v2.7 Mar 7, 1995 9:05.03 - FidoNet nodelist checker\r\n\r\n"
                                 " using nodelist   : " + nodelist + "\r\n using config     : " + config +
                                 "\r\n" + Settings(c.settings) + "\r\n";
        EXPECT_EQ(got.report.substr(0, head.size()), head);
        break;
      }
      case Outcome::kUsage:
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.report, Crlf(Usage()));
        EXPECT_EQ(got.console, "");
        break;
      case Outcome::kNoNodelist:
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.report, " nvet v2.7 error - nodelist '" + nodelist + "' " + c.why + "\r\n");
        EXPECT_EQ(got.console, warnings + got.report);
        break;
      case Outcome::kNoConfig:
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.report, "");
        EXPECT_EQ(got.console, echo + " error - config file '" + config + "' not found\r\n");
        break;
    }
  }
}

TEST(CommandLineTest, UsageTextIsExact) {
  const RunResult got = RunInProcess({});
  EXPECT_EQ(got.report, Crlf(Usage()));
  EXPECT_EQ(got.console, "");
  EXPECT_EQ(got.status, 0);
  EXPECT_TRUE(InstalledDataDir().starts_with("/")) << InstalledDataDir();
  EXPECT_TRUE(InstalledDataDir().ends_with("/nvet")) << InstalledDataDir();
}

TEST(CommandLineTest, VersionOnStandardOutput) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"-k", "--version", "-x", "none.lst"}}) {
    const RunResult got = RunInProcess(args);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.report, "nvet 2.7\r\n");
    EXPECT_EQ(got.console, "");
  }
}

// "-" as the nodelist reads standard input, from a file or a pipe, with the
// run of the file itself.
TEST(CommandLineTest, DashReadsStandardInput) {
  TempDir dir;
  const std::string nodelist = dir.Write("nodelist", testing::ReadFile(testing::SourceDir() + "/sample/nodelist.smp"));
  dir.Write("nvet.cfg", testing::ReadFile(testing::SourceDir() + "/nvet.cfg"));
  const std::string program = testing::FixedClockBinary();
  RunResult want = testing::RunProgram(program, {"-k", "-a", "nodelist"}, dir.path());
  ASSERT_EQ(want.status, 0);
  ASSERT_NE(want.report.find("Flag Report"), std::string::npos);
  for (std::string* text : {&want.report, &want.console}) {
    const std::string from = " using nodelist   : nodelist\r\n";
    const std::size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos);
    text->replace(at, from.size(), " using nodelist   : -\r\n");
  }
  const RunResult from_file = testing::RunProgram(program, {"-k", "-a", "-"}, dir.path(), "", nodelist);
  const RunResult from_pipe =
      testing::RunProgram("/bin/sh", {"-c", "cat nodelist | exec \"$0\" -k -a -", program}, dir.path());
  for (const RunResult* got : {&from_file, &from_pipe}) {
    EXPECT_EQ(got->status, 0);
    EXPECT_EQ(got->report, want.report);
    EXPECT_EQ(got->console, want.console);
  }
}

TEST(RunHeaderTest, DateAndTimeOfTheRun) {
  const struct {
    timer::ClockReading start, now, stop;
    const char* header;
    const char* elapsed;
  } cases[] = {
      {{1999, 12, 31, 23, 59, 58, 0}, {1999, 12, 31, 23, 59, 59, 50}, {2000, 1, 1, 0, 0, 2, 0},
       " nvet v2.7 Dec 31, 1999 23:59.59 - FidoNet nodelist checker", "00:00:04.0"},
      {{2001, 1, 2, 0, 0, 7, 0}, {2001, 1, 2, 0, 0, 7, 0}, {2001, 1, 2, 0, 0, 7, 4},
       " nvet v2.7 Jan 2, 2001 0:00.07 - FidoNet nodelist checker", "00:00:00.0"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string nodelist = dir.Write("nodelist", "");
    const std::string cfg = dir.Write("my.cfg", "VALID CM\r\n");
    StringSink report, console;
    timer::ScriptedClock clock({c.start, c.now, c.stop});
    RunIo io{report, console, clock, -1};
    EXPECT_EQ(RunNvet({"-c" + cfg, nodelist}, io), 0);
    EXPECT_EQ(report.text.substr(0, report.text.find("\r\n", 2) + 2), std::string("\r\n") + c.header + "\r\n");
    EXPECT_NE(console.text.find(std::string(" elapsed time     | ") + c.elapsed + "\r\n"), std::string::npos)
        << console.text;
  }
}

}  // namespace
}  // namespace nvet
