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
const std::vector<std::string> kUsage = {
    "",
    " nvet v2.7 - FidoNet nodelist checker",
    "",
    R"( usage - nvet [-switch] [-switch] drive:\path\nodelist [> capture file])",
    "",
    " Switch '-a' will enable 'ASCII range checking'. Default is OFF.",
    R"( Switch '-cDrive:path\config' will look for an alternate Config file.)",
    "                              Default is 'nvet.cfg' in the current directory.",
    " Switch '-h' will enable 'full Host dupe checking'. Default is OFF.",
    " Switch '-k' will enable Keep count report. Default is OFF.",
    " Switch '-p' will enable 'phone format' checking. Default is OFF.",
    " Switch '-s' will enable 'case Sensitive' flag checking. Default is OFF.",
    "",
    " Switches/Parameters are neither case nor order sensitive.",
    "",
    " See sample nvet.cfg for config explanation.",
};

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
      {"-ab and -x are ignored", {"-ab", "-x", kNodelist}, std_files, Outcome::kRun, "00000", kNodelist, "nvet.cfg"},
      {"a switch written twice", {"-k", "-K", kNodelist}, std_files, Outcome::kRun, "00010", kNodelist, "nvet.cfg"},
      {"the last name is the nodelist, the first is never opened",
       {"{d}a.txt", "{d}b.txt"}, {"b.txt", "nvet.cfg"}, Outcome::kRun, "00000", "{d}b.txt", "nvet.cfg"},
      {"the nodelist may stand before the switches",
       {kNodelist, "-k"}, std_files, Outcome::kRun, "00010", kNodelist, "nvet.cfg"},
      {"the last -c counts",
       {"-c{d}my.cfg", "-C{d}other.cfg", kNodelist}, {"nodelist.123", "other.cfg"}, Outcome::kRun, "00000",
       kNodelist, "{d}other.cfg"},
      {"a last -C with nothing behind it takes nvet.cfg",
       {"-c{d}other.cfg", "-C", kNodelist}, {"nodelist.123", "other.cfg", "nvet.cfg"}, Outcome::kRun, "00000",
       kNodelist, "nvet.cfg"},
      {"-c alone takes nvet.cfg", {"-c", kNodelist}, std_files, Outcome::kRun, "00000", kNodelist, "nvet.cfg"},
      {"-c alone and no nvet.cfg", {"-c", kNodelist}, {"nodelist.123"}, Outcome::kNoConfig, "", kNodelist,
       "nvet.cfg"},
      {"no -c and no nvet.cfg", {kNodelist}, {"nodelist.123"}, Outcome::kNoConfig, "", kNodelist, "nvet.cfg"},
      {"-c naming a missing file", {"-c{d}none.cfg", kNodelist}, std_files, Outcome::kNoConfig, "", kNodelist,
       "{d}none.cfg"},
      {"empty and blank parameters are ignored, the others trimmed",
       {"", "\t-k ", kNodelist, " ", ""}, std_files, Outcome::kRun, "00010", kNodelist, "nvet.cfg"},
      {"more than nine parameters: the tenth and eleventh still count",
       {"-x1", "-x2", "-x3", "-x4", "-x5", "-x6", "-x7", "-x8", "-c{d}other.cfg", "-K", kNodelist},
       {"nodelist.123", "other.cfg"}, Outcome::kRun, "00010", kNodelist, "{d}other.cfg"},
      {"'?' in the nodelist name", {"{d}nodelist.?"}, std_files, Outcome::kUsage},
      {"'?' in a switch", {"-?", "x"}, std_files, Outcome::kUsage},
      {"'?' behind a complete command line", {"-k", kNodelist, "a?b"}, std_files, Outcome::kUsage},
      {"--help", {"--help"}, std_files, Outcome::kUsage},
      {"--help behind a nodelist", {kNodelist, "--help"}, std_files, Outcome::kUsage},
      {"no parameter", {}, std_files, Outcome::kUsage},
      {"only empty parameters", {"", " "}, std_files, Outcome::kNoNodelist, "", ""},
      {"only -a", {"-a"}, std_files, Outcome::kNoNodelist, "", ""},
      {"only switches and -c", {"-k", "-c{d}nvet.cfg"}, std_files, Outcome::kNoNodelist, "", ""},
      {"missing nodelist", {"-k", "{d}none.lst"}, std_files, Outcome::kNoNodelist, "", "{d}none.lst"},
      {"a directory is no nodelist", {"{d}sub"}, {"sub/", "nvet.cfg"}, Outcome::kNoNodelist, "", "{d}sub"},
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
    const std::string echo = " nvet version     : 2.7\r\n using nodelist   : " + nodelist +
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
        EXPECT_EQ(got.report, Crlf(kUsage));
        EXPECT_EQ(got.console, "");
        break;
      case Outcome::kNoNodelist:
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.report, " nvet v2.7 error - nodelist '" + nodelist + "' not found\r\n");
        EXPECT_EQ(got.console, "");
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
  const std::string want =
      "\r\n"
      " nvet v2.7 - FidoNet nodelist checker\r\n"
      "\r\n"
      " usage - nvet [-switch] [-switch] drive:\\path\\nodelist [> capture file]\r\n"
      "\r\n"
      " Switch '-a' will enable 'ASCII range checking'. Default is OFF.\r\n"
      " Switch '-cDrive:path\\config' will look for an alternate Config file.\r\n"
      "                              Default is 'nvet.cfg' in the current directory.\r\n"
      " Switch '-h' will enable 'full Host dupe checking'. Default is OFF.\r\n"
      " Switch '-k' will enable Keep count report. Default is OFF.\r\n"
      " Switch '-p' will enable 'phone format' checking. Default is OFF.\r\n"
      " Switch '-s' will enable 'case Sensitive' flag checking. Default is OFF.\r\n"
      "\r\n"
      " Switches/Parameters are neither case nor order sensitive.\r\n"
      "\r\n"
      " See sample nvet.cfg for config explanation.\r\n";
  const RunResult got = RunInProcess({});
  EXPECT_EQ(got.report, want);
  EXPECT_EQ(got.console, "");
  EXPECT_EQ(got.status, 0);
  // 16 lines; line 8 is 30 blanks and the default name.
  EXPECT_EQ(kUsage.size(), 16u);
  EXPECT_EQ(Crlf(kUsage), want);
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
