/*
 * Runs ReadCommandLine on lists of parameters and compares the settings, names, warnings and
 * failure message it gives back. Each test is a table of cases and one loop over it. The parser
 * only stores the names it is given and opens no file, so the names need not exist and the cases
 * do not depend on each other. The lists hold the parameters alone, without the program's name.
 * Messages are compared whole, so a change of wording in the parser has to be made here too.
 */
#include "nvet/driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nvet {
namespace {

// Settings in their order (ascii, phone, full host, count, case), 1 for on.
std::string SettingsOf(const Options& o) {
  // One digit per switch, in the order of the list below: "00010" means that only KEEPCOUNT is on.
  // The tables rely on this order.
  std::string s;
  for (const bool on : {o.CHECKASCII, o.CHECKPHONE, o.NEEDALLDUPE, o.KEEPCOUNT, o.CASESENSITIVE}) {
    s += on ? '1' : '0';
  }
  return s;
}

// Single-letter switches are compared whole, so "-ab" is unknown and not "-a" with "-b"; only -c
// may have text joined to it. A "-c" in front of the only name takes it and leaves no nodelist.
TEST(ReadCommandLineTest, SwitchesNodelistConfigAndWarnings) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* settings;
    const char* nodelist;
    const char* config;  // "" when none was named
    // In the order of the parameters. Dropped nodelists are known only after the last parameter,
    // so the parser sorts by place: 'a' at 0 comes before '-x' at 1.
    std::vector<std::string> warnings;
  } cases[] = {
      {"five switches in either case", {"-S", "-k", "-H", "-P", "-a", "n.1"}, "11111", "n.1", "", {}},
      {"-cfile", {"-cmy.cfg", "n.1"}, "00000", "n.1", "my.cfg", {}},
      {"-c file", {"-c", "my.cfg", "n.1"}, "00000", "n.1", "my.cfg", {}},
      {"-C file", {"n.1", "-C", "dir/my.cfg"}, "00000", "n.1", "dir/my.cfg", {}},
      {"the last -c counts", {"-ca.cfg", "-C", "b.cfg", "n.1"}, "00000", "n.1", "b.cfg", {}},
      {"-c before a switch", {"-c", "-k", "n.1"}, "00010", "n.1", "",
       {" warning - switch '-c' without a file name ignored"}},
      {"-c at the end", {"n.1", "-C"}, "00000", "n.1", "",
       {" warning - switch '-C' without a file name ignored"}},
      {"-c without a name leaves an earlier -c", {"-ca.cfg", "-c"}, "00000", "", "a.cfg",
       {" warning - switch '-c' without a file name ignored"}},
      {"-c does not take '-'", {"-c", "-"}, "00000", "-", "",
       {" warning - switch '-c' without a file name ignored"}},
      {"-c takes the only name", {"-c", "n.1"}, "00000", "", "n.1", {}},
      {"'-' is a nodelist", {"-k", "-"}, "00010", "-", "", {}},
      {"unknown switches, in order",
       {"-x", "-ab", "n.1", "--jsn", "--Version=2", "---"}, "00000", "n.1", "",
       {" warning - unknown switch '-x' ignored", " warning - unknown switch '-ab' ignored",
        " warning - unknown switch '--jsn' ignored",
        " warning - switch '--version' takes no value, '--Version=2' ignored",
        " warning - unknown switch '---' ignored"}},
      {"dropped nodelists stand in the order of the parameters",
       {"a", "-x", "b", "-", "c"}, "00000", "c", "",
       {" warning - nodelist 'a' ignored: only the last one given is checked",
        " warning - unknown switch '-x' ignored",
        " warning - nodelist 'b' ignored: only the last one given is checked",
        " warning - nodelist '-' ignored: only the last one given is checked"}},
      {"parameters are trimmed, empty ones left out", {"", " -k\t", " n.1 ", " "}, "00010", "n.1", "", {}},
      {"only switches", {"-a"}, "10000", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine got = ReadCommandLine(c.args);
    EXPECT_FALSE(got.usage);
    // Holds for "--Version=2" as well: an option that takes no value is warned about and not
    // applied when it is given one.
    EXPECT_FALSE(got.version);
    EXPECT_EQ(SettingsOf(got.options), c.settings);
    EXPECT_EQ(got.options.NDLNAME, c.nodelist);
    EXPECT_EQ(got.options.CFGNAME, c.config);
    EXPECT_EQ(got.warnings, c.warnings);
  }
}

// The name is matched in either case, but needs both dashes: "-fts" is read as a single-letter
// switch and is unknown. "--fts=on" leaves the rules off, since the warning comes before the
// option is applied.
TEST(ReadCommandLineTest, FtsRules) {
  const struct {
    std::vector<std::string> args;
    bool fts;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"--fts", "n.1"}, true, {}},
      {{"n.1", "--FTS", "-k"}, true, {}},
      {{"n.1"}, false, {}},
      {{"--fts=on", "n.1"}, false, {" warning - switch '--fts' takes no value, '--fts=on' ignored"}},
      {{"-fts", "n.1"}, false, {" warning - unknown switch '-fts' ignored"}},
  };
  for (const auto& c : cases) {
    const CommandLine got = ReadCommandLine(c.args);
    // The first parameter tells the cases apart in a failure message, so no list here may be
    // empty.
    EXPECT_EQ(got.options.FTS, c.fts) << c.args[0];
    EXPECT_EQ(got.options.NDLNAME, "n.1") << c.args[0];
    EXPECT_EQ(got.warnings, c.warnings) << c.args[0];
  }
}

// Usage is looked for in all parameters before any option is read, and ends the reading at once;
// that is why `version` stays false for "--version" with "--help". The value after '=' counts even
// behind an unknown name, as in "--jsn=--help". "--help=1" is neither form, so it only earns a
// warning.
TEST(ReadCommandLineTest, UsageComesFirstThenVersion) {
  const struct {
    std::vector<std::string> args;
    bool usage, version;
  } cases[] = {
      {{}, true, false},
      {{"--help"}, true, false},
      {{"--HELP"}, true, false},
      {{"-k", "n.1", "a?b"}, true, false},
      {{"-?"}, true, false},
      {{"--version", "-c", "x?.cfg"}, true, false},
      {{"--version", "--help"}, true, false},
      {{"--jsn=--help"}, true, false},
      {{"--version"}, false, true},
      {{"-k", "n.1", "--version", "-x"}, false, true},
      {{"--help=1"}, false, false},  // a value that no option takes
  };
  for (const auto& c : cases) {
    // The cases have no names, so the parameters themselves are shown.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine got = ReadCommandLine(c.args);
    EXPECT_EQ(got.usage, c.usage);
    EXPECT_EQ(got.version, c.version);
  }
}

// A missing name sets the error and the reading goes on, so the nodelist is still found. A later
// good "--html=b.html" sets the file but does not take the error back. Of two good names the last
// one counts.
TEST(ReadCommandLineTest, HtmlTakesAFileName) {
  const std::string no_name = " error - switch '--html' names no file";
  // The '=' is shown only when it was given, which tells an empty name from an absent one.
  const std::string empty_name = " error - switch '--html=' names no file";
  const struct {
    std::vector<std::string> args;
    const char* file;
    const char* nodelist;
    std::string failure;
  } cases[] = {
      {{"--html=report.html", "n.1"}, "report.html", "n.1", ""},
      {{"--html", "report.html", "n.1"}, "report.html", "n.1", ""},
      {{"n.1", "--HTML=dir/r.html"}, "dir/r.html", "n.1", ""},
      {{"--html=a.html", "--html=b.html", "n.1"}, "b.html", "n.1", ""},
      {{"--html=", "n.1"}, "", "n.1", empty_name},
      {{"n.1", "--html"}, "", "n.1", no_name},
      {{"--html", "-k", "n.1"}, "", "n.1", no_name},
      {{"--html=", "--html=b.html", "n.1"}, "b.html", "n.1", empty_name},
      {{"-k", "n.1"}, "", "n.1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine got = ReadCommandLine(c.args);
    EXPECT_EQ(got.options.html_file, c.file);
    EXPECT_EQ(got.options.NDLNAME, c.nodelist);
    EXPECT_EQ(got.error, c.failure);
    // A missing file name is a failure stop and not something ignored, so it must not show up as a
    // warning too.
    EXPECT_TRUE(got.warnings.empty());
  }
}

}  // namespace
}  // namespace nvet

namespace nvet {
namespace {

// Unlike -c, these options accept "-" as the next parameter. Any other parameter that begins with
// '-' is left to be read as a switch. With "--apply" followed by "--write" both lack a name, and
// the second message replaces the first, so only '--write' is named.
TEST(ReadCommandLineTest, ApplyAndWriteTakeAFileName) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* nodelist;
    const char* apply;
    const char* write;
    const char* failure;
  } cases[] = {
      {"separate values", {"--apply", "d.069", "--write", "n.069", "n.062"}, "n.062", "d.069", "n.069", ""},
      {"joined values", {"n.062", "--apply=d.069", "--write=out/n.069"}, "n.062", "d.069", "out/n.069", ""},
      {"'-' is a value", {"--apply", "-", "n.062"}, "n.062", "-", "", ""},
      {"--write at the end", {"n.062", "--write"}, "n.062", "", "", " error - switch '--write' names no file"},
      {"--write before a switch", {"--write", "-k", "n.062"}, "n.062", "", "", " error - switch '--write' names no file"},
      {"--apply= empty", {"--apply=", "n.062"}, "n.062", "", "", " error - switch '--apply=' names no file"},
      {"both without a name", {"--apply", "--write"}, "", "", "", " error - switch '--write' names no file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine got = ReadCommandLine(c.args);
    EXPECT_EQ(got.options.NDLNAME, c.nodelist);
    EXPECT_EQ(got.options.apply, c.apply);
    EXPECT_EQ(got.options.write, c.write);
    EXPECT_EQ(got.error, c.failure);
    // Also shows that a value was not counted as a nodelist: if "-" or "d.069" were, a warning
    // about an ignored nodelist would stand here.
    EXPECT_TRUE(got.warnings.empty());
  }
}

}  // namespace
}  // namespace nvet
