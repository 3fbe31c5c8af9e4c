/*
 * Runs the whole checker on small nodelists and configurations written into temporary folders, and
 * compares exit status, standard output and console with expected text. Many tests are tables: a
 * loop lays out files for a row, expands "{d}" in its texts, runs the checker and builds the
 * expected output from the row's remaining fields. Runs go through RunInProcess, through RunNvet
 * with a hand-made RunIo where clock, console or configuration places matter, or through the real
 * binary where standard input or the environment does. The default configuration is found relative
 * to the current directory, so helpers and tests change that directory around a run and put it
 * back afterwards.
 */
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
  // Built from the same function the checker offers, so the expected text holds for whatever
  // folder the build was given.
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
      " Switch '--apply path/nodediff' will apply the nodediff to the nodelist",
      "                              (last week's) and check the list it makes.",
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
      " Switch '--write path/list' will keep a copy of the checked list.",
      "",
      " A nodelist of '-' is read from standard input.",
      " A nodelist or nodediff may be archived or compressed (NODELIST.Z62,",
      " .gz, ...): it is read in place.",
      " Switches/Parameters are neither case nor order sensitive.",
      "",
      " See sample " + installed + " for config explanation.",
  };
}

// Runs with the current directory set to `dir`, so that the default
// configuration name "nvet.cfg" refers to a file of the test.
RunResult RunIn(const std::string& dir, const std::vector<std::string>& args) {
  // The current directory belongs to the whole process, so it is saved and put back here;
  // otherwise the next case would start from this one's folder. Names in `args` that are not
  // absolute resolve against `dir` during the run.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  RunResult r = RunInProcess(args);
  std::filesystem::current_path(before);
  return r;
}

// "{d}" in a text stands for the directory of the case, with a final '/'.
std::string Expand(std::string s, const std::string& dir) {
  // The search restarts at the beginning after each replacement and ends when no mark is left, so
  // `dir` itself must not contain "{d}". With dir "/tmp/x", "{d}a.txt" becomes "/tmp/x/a.txt"; a
  // text without the mark comes back unchanged.
  for (std::size_t p; (p = s.find("{d}")) != std::string::npos;) s.replace(p, 3, dir + "/");
  return s;
}

// Each outcome has its own pattern: kRun ends with 0 and writes both outputs, kUsage ends with 0
// and leaves the console empty, kNoNodelist ends with 1 and puts the error on both outputs,
// kNoConfig ends with 1 and leaves the report empty.
enum class Outcome { kRun, kUsage, kNoNodelist, kNoConfig };

// The rows fill this aggregate by position, so a new member belongs at the end with a default; put
// in between, it would shift the values of existing rows.
struct Case {
  const char* name;
  std::vector<std::string> args;
  // Files written into the directory of the case ("sub/" makes a directory).
  std::vector<std::string> files;
  // Decides which of the members below are compared; a kUsage row can leave them all at their
  // defaults.
  Outcome outcome;
  // kRun: the five settings in their order (ascii, phone, full host, count,
  // case), 1 for on.
  const char* settings = "00000";
  // The name the run is expected to print, not an input: what is passed stands in `args`. It is
  // empty where the command line yields no nodelist, and the error then shows ''.
  const char* nodelist = "";
  // The configuration name expected in the output: plain "nvet.cfg" when the default is taken, the
  // name as given with -c otherwise.
  const char* config = "";
  // Console lines behind the version line.
  std::vector<std::string> warnings = {};
  // kNoNodelist: the end of the error line.
  const char* why = "not found";
};

// Kept unexpanded, because each case has a folder of its own; it serves both as a parameter and as
// the expected name.
const char* const kNodelist = "{d}nodelist.123";

// Builds the block of five setting lines that console and report share. `on` needs five
// characters: "11010" gives ascii on, phone on, full host off, count on and case sensitivity off.
std::string Settings(const std::string& on) {
  const char* labels[] = {" ascii check      : ", " phone check      : ", " full host check  : ",
                          " count report     : ", " case sensitivity : "};
  std::string s;
  for (int i = 0; i < 5; ++i) s += std::string(labels[i]) + (on[i] == '1' ? "on" : "off") + "\r\n";
  return s;
}

// Each row is one command line with its files and what must come out. The rows also fix
// precedence: help wins over an otherwise complete command line, and a missing nodelist is
// reported without the version line or the echo of names.
TEST(CommandLineTest, SwitchesNodelistAndConfigChoice) {
  const std::vector<std::string> std_files = {"nodelist.123", "nvet.cfg"};
  // The rows for -c belong together. Followed by a switch or by nothing, it is ignored with a
  // warning and an earlier -c still holds; followed by a name, it takes that name even if no
  // nodelist is left. A -c naming a missing file fails although nvet.cfg is there, so there is no
  // fallback.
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
    // A new folder for each row, so that a file left by one row cannot make a "not found" row
    // succeed.
    TempDir dir;
    for (const std::string& f : c.files) {
      if (f.back() == '/') {
        std::filesystem::create_directory(dir.path() + "/" + f);
      } else {
        // Anything not named .cfg is written empty. The expected console of kRun relies on that:
        // with no lines read, nothing follows " reading line #   : ".
        dir.Write(f, f.ends_with(".cfg") ? "VALID CM\r\n" : "");
      }
    }
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(a, dir.path()));
    const RunResult got = RunIn(dir.path(), args);
    const std::string nodelist = Expand(c.nodelist, dir.path());
    const std::string config = Expand(c.config, dir.path());
    // Warnings are expected in the order of the parameters that caused them, between the version
    // line and the echoed names.
    std::string warnings;
    for (const std::string& w : c.warnings) warnings += Expand(w, dir.path()) + "\r\n";
    const std::string echo = " nvet version     : 2.7\r\n" + warnings + " using nodelist   : " + nodelist +
                             "\r\n using config     : " + config + "\r\n";
    switch (c.outcome) {
      case Outcome::kRun: {
        EXPECT_EQ(got.status, 0);
        // The elapsed time here and the date in the header below are constants, so they hold only
        // while RunInProcess gives the run the same clock readings.
        EXPECT_EQ(got.console, echo + Settings(c.settings) +
                                   " reading line #   : \r\n elapsed time     | 00:00:05.3\r\n");
        const std::string head = "\r\n nvet v2.7 Mar 7, 1995 9:05.03 - FidoNet nodelist checker\r\n\r\n"
                                 " using nodelist   : " + nodelist + "\r\n using config     : " + config +
                                 "\r\n" + Settings(c.settings) + "\r\n";
        // Only the opening is compared; what the report says after the settings is not checked
        // here.
        EXPECT_EQ(got.report.substr(0, head.size()), head);
        break;
      }
      // No version line and no warnings are expected on the console, even when other parameters
      // came before the '?' or --help.
      case Outcome::kUsage:
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.report, Crlf(Usage()));
        EXPECT_EQ(got.console, "");
        break;
      case Outcome::kNoNodelist:
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.report, " nvet v2.7 error - nodelist '" + nodelist + "' " + c.why + "\r\n");
        // The error appears on both outputs, and on the console the warnings stand in front of it.
        // `echo` is not used, as the run ends before it prints the version line.
        EXPECT_EQ(got.console, warnings + got.report);
        break;
      // Here the nodelist was accepted, so both names are echoed before the error. The places are
      // listed only for the default name; a file named with -c is expanded to a full path and
      // never equals "nvet.cfg".
      case Outcome::kNoConfig:
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.report, "");
        // Searched for (in-process runs look only in the current directory):
        // the places are named.
        EXPECT_EQ(got.console, echo + " error - config file '" + config + "' not found\r\n" +
                                   (config == "nvet.cfg" ? " looked in: nvet.cfg\r\n" : ""));
        break;
    }
  }
}

TEST(CommandLineTest, UsageTextIsExact) {
  const RunResult got = RunInProcess({});
  EXPECT_EQ(got.report, Crlf(Usage()));
  EXPECT_EQ(got.console, "");
  EXPECT_EQ(got.status, 0);
  // The usage comparison takes the folder from this same function and would pass with a wrong one,
  // so its form is checked separately: an absolute path ending in "/nvet".
  EXPECT_TRUE(InstalledDataDir().starts_with("/")) << InstalledDataDir();
  EXPECT_TRUE(InstalledDataDir().ends_with("/nvet")) << InstalledDataDir();
}

// In the second command line an unknown switch and a nodelist that was never written stand behind
// --version; neither may cause a warning or change the status.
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
  // Three separate processes are compared byte for byte, including the header's date and the
  // elapsed time, so the times printed must not depend on when each one runs.
  const std::string program = testing::FixedClockBinary();
  RunResult want = testing::RunProgram(program, {"-k", "-a", "nodelist"}, dir.path());
  ASSERT_EQ(want.status, 0);
  // Makes sure the sample produces findings; otherwise the comparison could pass on reports with
  // nothing in them.
  ASSERT_NE(want.report.find("Flag Report"), std::string::npos);
  // The echoed name is the one allowed difference, so it is exchanged in the expected report and
  // console before comparing.
  for (std::string* text : {&want.report, &want.console}) {
    const std::string from = " using nodelist   : nodelist\r\n";
    const std::size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos);
    text->replace(at, from.size(), " using nodelist   : -\r\n");
  }
  const RunResult from_file = testing::RunProgram(program, {"-k", "-a", "-"}, dir.path(), "", nodelist);
  // With sh -c the first argument behind the script becomes $0, so the program's path reaches the
  // script without being quoted into it. Unlike the redirected file, a pipe cannot be rewound or
  // asked for its size.
  const RunResult from_pipe =
      testing::RunProgram("/bin/sh", {"-c", "cat nodelist | exec \"$0\" -k -a -", program}, dir.path());
  for (const RunResult* got : {&from_file, &from_pipe}) {
    EXPECT_EQ(got->status, 0);
    EXPECT_EQ(got->report, want.report);
    EXPECT_EQ(got->console, want.console);
  }
}

// Without -c the first configuration place that is there is read; none there:
// the places tried are named. With -c only the file named is tried.
TEST(ConfigSearchTest, FirstPlaceThatIsThere) {
  const struct {
    const char* name;
    std::vector<std::string> files;  // of cwd/, xdg/, home/, etc/ and share/
    std::vector<std::string> args;   // besides the nodelist
    const char* used;                // "" when none is found
    // True where the error must list the places tried, which is the case without -c.
    bool looked_in;
  } cases[] = {
      {"the current directory first", {"cwd/nvet.cfg", "xdg/nvet/nvet.cfg", "etc/nvet.cfg"}, {}, "nvet.cfg", false},
      {"then XDG_CONFIG_HOME", {"xdg/nvet/nvet.cfg", "etc/nvet.cfg", "share/nvet.cfg"}, {}, "{d}xdg/nvet/nvet.cfg",
       false},
      {"then /etc", {"etc/nvet.cfg", "share/nvet.cfg"}, {}, "{d}etc/nvet.cfg", false},
      {"then the installed copy", {"share/nvet.cfg"}, {}, "{d}share/nvet.cfg", false},
      {"a directory does not count", {"cwd/nvet.cfg/", "share/nvet.cfg"}, {}, "{d}share/nvet.cfg", false},
      {"none there", {}, {}, "", true},
      {"-c: only that file", {"share/nvet.cfg"}, {"-c", "{d}none.cfg"}, "", false},
      {"-c found", {"cwd/nvet.cfg", "my.cfg"}, {"-c{d}my.cfg"}, "{d}my.cfg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string d = dir.path() + "/";
    // create_directory makes one level at a time, so "xdg" has to come before "xdg/nvet".
    for (const char* sub : {"cwd", "xdg", "xdg/nvet", "etc", "share"}) std::filesystem::create_directory(d + sub);
    for (const std::string& f : c.files) {
      if (f.back() == '/') {
        std::filesystem::create_directory(d + f);
      } else {
        dir.Write(f, "VALID CM\r\n");
      }
    }
    const std::string nodelist = dir.Write("cwd/nodelist", "");
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(a, dir.path()));
    args.push_back(nodelist);
    StringSink report, console;
    timer::ClockReading start{1995, 3, 7, 9, 5, 3, 0};
    timer::ScriptedClock clock({start, start, start});
    // RunIo holds references to the two sinks and the clock, so they are declared before it and
    // must live until RunNvet returns.
    RunIo io{report, console, clock, -1};
    // The order is what is tested. The first entry is relative and means cwd/nvet.cfg only because
    // the current directory is changed before RunNvet is called.
    io.config_places = {"nvet.cfg", d + "xdg/nvet/nvet.cfg", d + "etc/nvet.cfg", d + "share/nvet.cfg"};
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(d + "cwd");
    const int status = RunNvet(args, io);
    std::filesystem::current_path(before);
    const std::string used = Expand(c.used, dir.path());
    if (!used.empty()) {
      EXPECT_EQ(status, 0);
      // Requiring " ascii check" directly behind the name shows that places passed over on the
      // way, such as a directory called nvet.cfg, leave no message.
      EXPECT_NE(console.text.find(" using config     : " + used + "\r\n ascii check"), std::string::npos)
          << console.text;
      EXPECT_NE(report.text.find(" using config     : " + used + "\r\n"), std::string::npos);
      continue;
    }
    EXPECT_EQ(status, 1);
    // When nothing is found, the first place is the name shown. args[1] is valid because the one
    // failing row with -c gives the file name as a separate parameter; the row with "-c{d}my.cfg"
    // has already left through `continue`.
    const std::string tried = c.args.empty() ? "nvet.cfg" : Expand(c.args[1], dir.path());
    std::string want = " using config     : " + tried + "\r\n error - config file '" + tried + "' not found\r\n";
    if (c.looked_in) {
      want += " looked in: nvet.cfg, " + d + "xdg/nvet/nvet.cfg, " + d + "etc/nvet.cfg, " + d + "share/nvet.cfg\r\n";
    }
    // Comparing the end of the console also proves that no " looked in" line follows when -c named
    // the file.
    EXPECT_TRUE(console.text.ends_with(want)) << console.text;
  }
}

// The program takes the places from XDG_CONFIG_HOME and HOME; an empty
// XDG_CONFIG_HOME counts as not set.
TEST(ConfigSearchTest, ProgramFollowsTheEnvironment) {
  // cwd gets no nvet.cfg, as that would be taken first. Both other configurations exist in every
  // row, so the name printed shows which variable was followed.
  TempDir dir;
  const std::string d = dir.path() + "/";
  for (const char* sub : {"cwd", "xdg", "xdg/nvet", "home", "home/.config", "home/.config/nvet"}) {
    std::filesystem::create_directory(d + sub);
  }
  dir.Write("cwd/nodelist", "");
  dir.Write("xdg/nvet/nvet.cfg", "VALID CM\r\n");
  dir.Write("home/.config/nvet/nvet.cfg", "VALID CM\r\n");
  const struct {
    // Parameters for /usr/bin/env, put in front of the program: assignments, or "-u NAME" to
    // remove a variable the test process may have inherited. The option has to stand before the
    // assignments.
    std::vector<std::string> env;
    std::string used;
  } cases[] = {
      {{"XDG_CONFIG_HOME=" + d + "xdg", "HOME=" + d + "home"}, d + "xdg/nvet/nvet.cfg"},
      {{"XDG_CONFIG_HOME=", "HOME=" + d + "home"}, d + "home/.config/nvet/nvet.cfg"},
      {{"-u", "XDG_CONFIG_HOME", "HOME=" + d + "home"}, d + "home/.config/nvet/nvet.cfg"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.env;
    args.push_back(testing::NvetBinary());
    args.push_back("nodelist");
    const RunResult got = testing::RunProgram("/usr/bin/env", args, d + "cwd");
    EXPECT_EQ(got.status, 0);
    EXPECT_NE(got.console.find(" using config     : " + c.used + "\r\n"), std::string::npos) << got.console;
  }
}

// On a terminal the counter shows every line; on any other console only the
// last count, so that the console ends as on a terminal.
TEST(ConsoleCounterTest, EveryLineOnlyOnATerminal) {
  // Changes only the answer to IsTerminal; the text is still collected by StringSink.
  struct TerminalSink : StringSink {
    bool IsTerminal() const override { return true; }
  };
  TempDir dir;
  const std::string cfg = dir.Write("nvet.cfg", "VALID CM\r\n");
  // Six backspaces, one for each column of the right-aligned count ("     1" is five blanks and a
  // digit), so the next count overwrites the last.
  const std::string b = "\b\b\b\b\b\b";
  const struct {
    int lines;
    bool terminal;
    std::string counter;  // what follows " reading line #   : "
  } cases[] = {
      {3, true, "     1" + b + "     2" + b + "     3" + b},
      {3, false, "     3" + b},
      {0, false, ""},
      {0, true, ""},
  };
  for (const auto& c : cases) {
    std::string body;
    for (int i = 1; i <= c.lines; ++i) body += ",1,S,T,O,1-2-3,9600,CM\r\n";
    const std::string nodelist = dir.Write("nodelist", body);
    StringSink report;
    TerminalSink terminal;
    StringSink plain;
    // Both branches are lvalues, so this refers to the chosen sink itself and not to a copy; the
    // IsTerminal override stays in effect.
    StringSink& console = c.terminal ? terminal : plain;
    timer::ClockReading start{1995, 3, 7, 9, 5, 3, 0};
    timer::ScriptedClock clock({start, start, start});
    RunIo io{report, console, clock, -1};
    ASSERT_EQ(RunNvet({"-c" + cfg, nodelist}, io), 0);
    const std::string from = " reading line #   : ";
    const std::size_t at = console.text.find(from);
    ASSERT_NE(at, std::string::npos);
    // Two characters more than the counter are taken, so that the line end must follow at once.
    // Without a terminal, three lines must give only "     3" and its backspaces, and an empty
    // list nothing at all.
    EXPECT_EQ(console.text.substr(at + from.size(), c.counter.size() + 2), c.counter + "\r\n")
        << c.lines << (c.terminal ? " on a terminal" : "");
  }
}

// A UTF-8 byte order mark at the start of the nodelist or the configuration
// is skipped with a warning right after the file's " using " line; the run is
// that of the file without it.
TEST(ByteOrderMarkTest, SkippedWithAWarning) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string nodelist = ";A header comment\r\n,1,S,T,O,1-2-3,9600,CM\r\n";
  const std::string config = "VALID CM\r\nSPEED 9600\r\n";
  TempDir dir;
  const std::string plain_ndl = dir.Write("plain.ndl", nodelist);
  const std::string marked_ndl = dir.Write("marked.ndl", mark + nodelist);
  const std::string plain_cfg = dir.Write("plain.cfg", config);
  const std::string marked_cfg = dir.Write("marked.cfg", mark + config);
  const std::string bad_cfg = dir.Write("bad.cfg", mark + "NOTAKEYWORD x\r\n");
  const auto warning = [](const std::string& name) {
    return " warning - byte order mark at the start of '" + name + "' skipped\r\n";
  };
  // The search goes on behind the inserted text. This matters when `from` and `to` are equal, as
  // for the file without a mark: starting again at the same position would find the same name for
  // ever.
  const auto rename = [](std::string s, const std::string& from, const std::string& to) {
    for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
    return s;
  };
  // The run without any mark is the model; the expected outputs below are made from it by
  // exchanging file names and adding warnings.
  const RunResult want = RunInProcess({"-k", "-c" + plain_cfg, plain_ndl});
  ASSERT_EQ(want.status, 0);
  const struct {
    bool nodelist, config;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nodelist) + std::to_string(c.config));
    const std::string ndl = c.nodelist ? marked_ndl : plain_ndl;
    const std::string cfg = c.config ? marked_cfg : plain_cfg;
    const RunResult got = RunInProcess({"-k", "-c" + cfg, ndl});
    EXPECT_EQ(got.status, 0);
    // The report must match apart from the names, so the warning belongs to the console alone.
    EXPECT_EQ(got.report, rename(rename(want.report, plain_ndl, ndl), plain_cfg, cfg));
    std::string console = rename(rename(want.console, plain_ndl, ndl), plain_cfg, cfg);
    // Each warning is inserted behind its own file's line, so with both files marked the
    // nodelist's comes before the " using config" line and the other one after it.
    if (c.nodelist) {
      const std::string line = " using nodelist   : " + ndl + "\r\n";
      console.insert(console.find(line) + line.size(), warning(ndl));
    }
    if (c.config) {
      const std::string line = " using config     : " + cfg + "\r\n";
      console.insert(console.find(line) + line.size(), warning(cfg));
    }
    EXPECT_EQ(got.console, console);
  }
  // A bad line still counts its number from the first line.
  const RunResult bad = RunInProcess({"-c" + bad_cfg, plain_ndl});
  // The mark must not hide the error: the warning is printed first, then the unknown keyword is
  // reported and ends the run with 1.
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.console.ends_with(" using config     : " + bad_cfg + "\r\n" + warning(bad_cfg) + " error in " +
                                    bad_cfg + " line 1\r\n"))
      << bad.console;
}

TEST(RunHeaderTest, DateAndTimeOfTheRun) {
  const struct {
    // Handed to the run in this order: the header shows the second reading, and the elapsed time
    // is the third less the first. In the first row that is 23:59:58 to 00:00:02 across the year's
    // end, 4 seconds, while the header still shows Dec 31.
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
    // The report begins with an empty line, so the search starts at 2 to pass its line end and
    // find that of the header; adding 2 keeps the header's own.
    EXPECT_EQ(report.text.substr(0, report.text.find("\r\n", 2) + 2), std::string("\r\n") + c.header + "\r\n");
    EXPECT_NE(console.text.find(std::string(" elapsed time     | ") + c.elapsed + "\r\n"), std::string::npos)
        << console.text;
  }
}

// A private entry is listed with the node number and sysop of the entry in
// front of it, also when the reader's 64 KiB buffer is refilled between the
// two lines or in the middle of either.
TEST(ReadBufferTest, EntryBeforeKeptAcrossARefill) {
  const std::string config = "VALID CM\r\nSPEED 9600\r\n";
  // The node's line is neither the shortest nor the longest entry so far.
  const std::string host = "Host,5,Net_Of_Some_Length,Place,Host_Sysop,1-2-3-4,9600,CM\r\n";
  const std::string other = ",36,X,P,S,1-2-3-6,9600,CM\r\n";
  const std::string node = ",37,Some_Node,Place,Alma_Sysop,1-2-3-5,9600,CM\r\n";
  // The speed 2400 is not among the configured ones (only 9600 is), which brings up the "bad
  // speed" row that the test looks for.
  const std::string pvt = "Pvt,38,Private,Place,Other_Sysop,-Unpublished-,2400,CM\r\n";
  TempDir dir;
  const std::string cfg = dir.Write("list.cfg", config);
  for (const std::string switches : {"-k", "--fts"}) {
    SCOPED_TRACE(switches);
    // The row of the private entry's bad speed, from a list that fits one read.
    const RunResult small = RunInProcess({"-c" + cfg, switches, dir.Write("small.ndl", host + other + node + pvt)});
    ASSERT_EQ(small.status, 0);
    const std::size_t at = small.report.find("bad speed");
    ASSERT_NE(at, std::string::npos) << small.report;
    // Cuts out the whole row around "bad speed", line end included. Were it the first line, rfind
    // would give npos, and adding 1 wraps to 0, the start of the text.
    const std::size_t from = small.report.rfind('\n', at) + 1;
    const std::string row = small.report.substr(from, small.report.find('\n', at) + 1 - from);
    // The small list must itself name the entry in front: net 5 from the Host line, node 37, and
    // its sysop with the underscore shown as a blank. Only then is the row a fit model for the big
    // lists.
    ASSERT_NE(row.find("5/37"), std::string::npos) << row;
    ASSERT_NE(row.find("Alma Sysop"), std::string::npos) << row;
    // Has to equal the size of the reader's buffer; with another value the entries would no longer
    // lie at its end.
    constexpr std::size_t kBuffer = std::size_t{1} << 16;
    // The node's line ends `shift` bytes before the buffer does. At 0 it fills the buffer exactly
    // and the private entry starts the next read; from 1 up to one less than the private entry's
    // 56 bytes, that entry is cut in two.
    for (std::size_t shift = 0; shift < node.size() + pvt.size() + 4; ++shift) {
      SCOPED_TRACE(shift);
      // Comments up to where the node's line and the private entry lie across
      // the buffer's end, `shift` bytes in front of it.
      std::string list = host + other;
      const std::size_t head = kBuffer - shift - node.size();  // in front of the node's line
      while (list.size() + 150 < head) list += ";" + std::string(97, 'x') + "\r\n";
      // The filler lines above are 100 bytes each and are added while more than 150 are missing,
      // so 51 to 150 bytes remain. Less the ';' and the line end, that is 48 to 147 letters; the
      // unsigned count cannot fall below zero, and the node's line starts exactly at `head`.
      list += ";" + std::string(head - list.size() - 3, 'y') + "\r\n";
      list += node + pvt;
      // Guards the arithmetic above: if a test line or the filler changes length wrongly, this
      // fails instead of quietly testing another position.
      ASSERT_EQ(list.size(), kBuffer + pvt.size() - shift);
      // More behind, so that the next read overwrites the whole buffer.
      while (list.size() < 3 * kBuffer) list += ";" + std::string(97, 'z') + "\r\n";
      const RunResult big = RunInProcess({"-c" + cfg, switches, dir.Write("big.ndl", list)});
      ASSERT_EQ(big.status, 0);
      // The row must be the same as in the small list, so a node number or sysop lost or
      // overwritten by the refill makes the search fail.
      EXPECT_NE(big.report.find(row), std::string::npos) << big.report.substr(big.report.find("bad speed") - 80, 160);
    }
  }
}

}  // namespace
}  // namespace nvet
