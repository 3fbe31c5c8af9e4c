/*
 * Feeds configuration texts to the reader and compares the tables or errors that come back. The
 * table-driven tests write a row's bytes to a temporary file and pass it through READCFG, or
 * through a whole in-process run where the console messages matter. The last test needs no file:
 * it calls TakeConfigLine and then TidyConfig, so that the state between taking and tidying can be
 * checked.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "nvet/config/readcfg.h"
#include "tests/testutil.h"

namespace nvet {
namespace {

using testing::RunInProcess;
using testing::RunResult;
using testing::TempDir;

using Strings = std::vector<std::string>;
using Pairs = std::vector<Pair>;

// The rows below fill these members by position, in the order VALID, SUGGEST, EXCL, SPEEDS.
// Swapping valid and speeds would still compile, as both are Strings.
struct Tables {
  Strings valid;
  Pairs suggest;
  Pairs excl;
  Strings speeds;
};

// Reads `bytes` as the configuration file with READCFG.
Tables ReadConfig(const std::string& bytes, bool case_sensitive) {
  TempDir dir;
  ConfigTables t;
  const ConfigError error = READCFG(dir.Write("t.cfg", bytes), case_sensitive, t);
  // Not an ASSERT, which cannot be used in a function that returns a value. After a bad line the
  // caller still gets the lines taken before it, untidied.
  EXPECT_EQ(error.what, ConfigError::What::kNone) << "the file was refused at line " << error.line;
  return {t.VALID, t.SUGGEST, t.EXCL, t.SPEEDS};
}

struct Case {
  const char* name;
  std::string bytes;
  // Decides the tidying as well as the case: when true, SUGGEST and EXCL keep their file order,
  // duplicates and self-pairs.
  bool case_sensitive;
  Tables want;
};

// The HST rows fix the order of tidying. "HST H16" then "hst HST" become {HST,H16} and {HST,HST};
// the stable sort keeps that order, the last of the equal first values stays, and as a self-pair
// it is then erased, leaving nothing. Erasing self-pairs first would leave {HST,H16}.
TEST(ReadConfigTest, LinesAndValues) {
  // Eight characters over the limit of 32. The cut comes after the split, so each half of a pair
  // keeps its own 32, and the different letters show that the halves are not swapped.
  const std::string a40(40, 'a'), b40(40, 'b'), n40(40, '9');
  // In the row of the long line, "VALID " and 249 letters make 255 characters, so the ';' is the
  // 256th, is not read and makes no comment. In the pair forms, the word after the first blank is
  // skipped when another blank follows it: "A B C D" gives A and "C D". A tab is no blank, so
  // "A\tB" is one value with an empty first.
  const Case cases[] = {
      {"keyword in any case", "valid XA\r\nValid XB\r\nVALID XC\r\nvAlId XD\r\n", false,
       {{"XA", "XB", "XC", "XD"}, {}, {}, {}}},
      {"every keyword in lower case", "suggest a b\r\nexclusive c d\r\nspeed 9600\r\n", false,
       {{}, {{"A", "B"}}, {{"C", "D"}}, {"9600"}}},
      {"a ';' anywhere makes the line a comment",
       "VALID XA ; fax\r\n;VALID XB\r\nVALID X;C\r\nSPEED 2400;\r\nVALID XD\r\n", false, {{"XD"}, {}, {}, {}}},
      {"empty lines are ignored", "\r\n\r\nVALID XA\r\n\r\n", false, {{"XA"}, {}, {}, {}}},
      {"empty file", "", false, {}},
      {"flags upper-cased, speeds as written",
       "VALID xa\r\nSUGGEST v32bis v32b\r\nEXCLUSIVE xa xb\r\nSPEED hst\r\n", false,
       {{"XA"}, {{"V32BIS", "V32B"}}, {{"XA", "XB"}}, {"hst"}}},
      {"case sensitive: everything as written",
       "VALID xa\r\nSUGGEST v32bis v32b\r\nEXCLUSIVE xa xb\r\nSPEED hst\r\n", true,
       {{"xa"}, {{"v32bis", "v32b"}}, {{"xa", "xb"}}, {"hst"}}},
      {"only a to z change case", "VALID \xe9z{\r\n", false, {{"\xe9Z{"}, {}, {}, {}}},
      {"VALID takes the whole trimmed value, blanks and all; a lone blank gives an empty entry",
       "VALID  X  Y \t\r\nVALID \r\n", false, {{"X  Y", ""}, {}, {}, {}}},
      {"pair forms",
       "SUGGEST A B\r\nSUGGEST A -> B\r\nSUGGEST A to B\r\nSUGGEST A B C D\r\nSUGGEST A\r\n"
       "SUGGEST  A   B  \r\nSUGGEST V32BIS to V32B\r\nSUGGEST A\tB\r\n"
       "EXCLUSIVE XA XB\r\nEXCLUSIVE XA or XB\r\nEXCLUSIVE XA\r\n",
       true,
       {{},
        {{"A", "B"}, {"A", "B"}, {"A", "B"}, {"A", "C D"}, {"", "A"}, {"A", "B"}, {"V32BIS", "V32B"}, {"", "A\tB"}},
        {{"XA", "XB"}, {"XA", "XB"}, {"", "XA"}},
        {}}},
      {"sorted by the first value, a beginning first, bytes unsigned",
       "SUGGEST B 1\r\nSUGGEST \xe9 5\r\nSUGGEST AB 2\r\nSUGGEST A 3\r\nSUGGEST C 4\r\n"
       "EXCLUSIVE XC XA\r\nEXCLUSIVE XA XB\r\n",
       false, {{}, {{"A", "3"}, {"AB", "2"}, {"B", "1"}, {"C", "4"}, {"\xe9", "5"}}, {{"XA", "XB"}, {"XC", "XA"}}, {}}},
      {"of equal first values the latest line stays", "SUGGEST A 1\r\nSUGGEST B 2\r\nSUGGEST a 3\r\n", false,
       {{}, {{"A", "3"}, {"B", "2"}}, {}, {}}},
      {"case sensitive: no sorting, no removal", "SUGGEST B 2\r\nSUGGEST A 1\r\nSUGGEST A 3\r\n", true,
       {{}, {{"B", "2"}, {"A", "1"}, {"A", "3"}}, {}, {}}},
      {"HST: duplicate removal first, then the self-suggestion goes",
       "SUGGEST HST H16\r\nSUGGEST hst HST\r\n", false, {}},
      {"HST the other way round keeps the later pair", "SUGGEST hst HST\r\nSUGGEST HST H16\r\n", false,
       {{}, {{"HST", "H16"}}, {}, {}}},
      {"HST case sensitive", "SUGGEST HST H16\r\nSUGGEST hst HST\r\n", true,
       {{}, {{"HST", "H16"}, {"hst", "HST"}}, {}, {}}},
      {"a flag suggested for itself is dropped", "SUGGEST v32b V32B\r\n", false, {}},
      {"case sensitive keeps it", "SUGGEST v32b V32B\r\n", true, {{}, {{"v32b", "V32B"}}, {}, {}}},
      {"a single pair stays", "SUGGEST V32BIS V32B\r\n", false, {{}, {{"V32BIS", "V32B"}}, {}, {}}},
      {"exclusive pairs: only the first value decides", "EXCLUSIVE XA XB\r\nEXCLUSIVE XA XC\r\n", false,
       {{}, {}, {{"XA", "XC"}}, {}}},
      {"exclusive pairs case sensitive", "EXCLUSIVE XA XB\r\nEXCLUSIVE XA XC\r\n", true,
       {{}, {}, {{"XA", "XB"}, {"XA", "XC"}}, {}}},
      {"an exclusive pair of equal flags stays", "EXCLUSIVE XA xa\r\n", false, {{}, {}, {{"XA", "XA"}}, {}}},
      {"VALID and SPEED are never sorted or cleaned",
       "VALID XB\r\nVALID XA\r\nVALID xb\r\nSPEED 9600\r\nSPEED 2400\r\nSPEED 9600\r\nSPEED hst\r\n", false,
       {{"XB", "XA", "XB"}, {}, {}, {"9600", "2400", "9600", "hst"}}},
      {"values are cut to 32",
       "VALID " + a40 + "\r\nSUGGEST " + a40 + " " + b40 + "\r\nEXCLUSIVE " + b40 + " " + a40 + "\r\nSPEED " + n40 +
           "\r\n",
       true,
       {{a40.substr(0, 32)},
        {{a40.substr(0, 32), b40.substr(0, 32)}},
        {{b40.substr(0, 32), a40.substr(0, 32)}},
        {n40.substr(0, 32)}}},
      {"lines longer than 255: the rest is not read",
       "VALID " + std::string(249, 'A') + ";x\r\nVALID XB\r\n", false, {{std::string(32, 'A'), "XB"}, {}, {}, {}}},
      {"LF line ends", "VALID XA\nVALID XB\n\nSPEED 300", false, {{"XA", "XB"}, {}, {}, {"300"}}},
      {"CR line ends", "VALID XA\rVALID XB\r\rSPEED 300\r", false, {{"XA", "XB"}, {}, {}, {"300"}}},
      {"mixed line ends", "VALID XA\r\nVALID XB\nVALID XC\rVALID XD", false, {{"XA", "XB", "XC", "XD"}, {}, {}, {}}},
      {"control characters around the keyword are trimmed off", "VALID\t XA\r\n\tVALID XB\r\n", false,
       {{"XA", "XB"}, {}, {}, {}}},
      {"Ctrl-Z ends the file", "VALID XA\x1a" "B\r\nVALID XC\r\n", false, {{"XA"}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tables got = ReadConfig(c.bytes, c.case_sensitive);
    EXPECT_EQ(got.valid, c.want.valid);
    EXPECT_EQ(got.suggest, c.want.suggest);
    EXPECT_EQ(got.excl, c.want.excl);
    EXPECT_EQ(got.speeds, c.want.speeds);
  }
}

TEST(ReadConfigTest, TablesHaveNoCapacityLimit) {
  std::string bytes;
  Tables want;
  for (int i = 0; i < 300; ++i) {
    bytes += "VALID F" + std::to_string(i) + "\r\nSPEED " + std::to_string(i) + "\r\nEXCLUSIVE X" +
             std::to_string(i) + " Y\r\n";
    want.valid.push_back("F" + std::to_string(i));
    want.speeds.push_back(std::to_string(i));
    // The first values all differ, so the expected list also holds that no pair replaces another.
    want.excl.push_back({"X" + std::to_string(i), "Y"});
  }
  // Case-sensitive, so that EXCL stays in file order; sorting by bytes would put X10 in front of
  // X2 and the lists would differ.
  const Tables got = ReadConfig(bytes, true);
  EXPECT_EQ(got.valid, want.valid);
  EXPECT_EQ(got.speeds, want.speeds);
  EXPECT_EQ(got.excl, want.excl);
}

// The shipped configuration, which is also the manual of the format, claims
// no limit on the lines of any keyword: there is none.
TEST(ReadConfigTest, ShippedConfigurationClaimsNoLineLimit) {
  const std::string cfg = testing::ReadFile(testing::SourceDir() + "/nvet.cfg");
  // An empty text would hold no such claim and let the check below pass without testing anything.
  ASSERT_FALSE(cfg.empty());
  // Matches a phrase such as "at most 100 VALID lines", with single blanks between the words; one
  // broken over two lines is not found.
  const std::regex limit("[Aa]t most [0-9]+ (VALID|SUGGEST|EXCLUSIVE|SPEED) lines");
  std::smatch m;
  EXPECT_FALSE(std::regex_search(cfg, m, limit)) << m.str();
}

struct BadCase {
  const char* name;
  std::string bytes;
  int line;  // 0: the file is missing; -1: the name is a directory
};

// The first rows fail because the keyword is what stands before the first blank. "VALID" alone and
// "VALID\tXA" have no blank, and " VALID XB" has nothing before it, so the keyword is empty each
// time. Skipped lines still count: four comment or empty lines put the bad one at 5.
TEST(ReadConfigTest, BadLineOrMissingFileStopsTheRun) {
  const BadCase cases[] = {
      {"only the keyword", "VALID XA\r\nVALID\r\nVALID XB\r\n", 2},
      {"a blank in front of the keyword", "VALID XA\r\n VALID XB\r\n", 2},
      {"a line of blanks", "VALID XA\r\n   \r\n", 2},
      {"a tab does not separate", "VALID\tXA\r\n", 1},
      {"unknown keyword", "VALID XA\r\nSPEEDS 9600\r\n", 2},
      {"comment and empty lines count", ";a\r\n;b\r\n\r\n;d\r\nVALIDX XA\r\n", 5},
      {"LF line ends count", "VALID XA\n\nFLAG XB\n", 3},
      {"CR line ends count", "VALID XA\r\r\rSPEEDS 9600\r", 4},
      {"LF then CR are two line ends", "VALID XA\n\rBAD X\r\n", 3},
      {"missing file", "", 0},
      {"a directory is no config file", "", -1},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string nodelist = dir.Write("nodelist", "");
    // Zero names a file that was not written, a negative line passes the directory itself, and any
    // other row writes its bytes.
    const std::string cfg = c.line == 0    ? dir.path() + "/none.cfg"
                            : c.line < 0 ? dir.path()
                                         : dir.Write("my.cfg", c.bytes);
    const RunResult got = RunInProcess({"-c" + cfg, nodelist});
    // A directory gets the same message as a missing file, since READCFG answers kNotFound for
    // every failure to open.
    const std::string message = c.line <= 0 ? " error - config file '" + cfg + "' not found"
                                            : " error in " + cfg + " line " + std::to_string(c.line);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.report, "");
    // Compared whole, version line included, so a new version number has to be entered here too.
    EXPECT_EQ(got.console, " nvet version     : 2.7\r\n using nodelist   : " + nodelist +
                               "\r\n using config     : " + cfg + "\r\n" + message + "\r\n");
  }
}

// The reader answers what went wrong and writes nothing: the run's messages
// are the driver's.
TEST(ReadConfigTest, ErrorsAreAnswered) {
  TempDir dir;
  ConfigTables t;
  EXPECT_EQ(READCFG(dir.path() + "/none.cfg", false, t).what, ConfigError::What::kNotFound);
  EXPECT_EQ(READCFG(dir.path(), false, t).what, ConfigError::What::kNotFound);
  // The ';' line is skipped but counted, which makes the bad line number 3. The XA taken before it
  // is still in t afterwards.
  const ConfigError bad = READCFG(dir.Write("bad.cfg", "VALID XA\r\n;\r\nSPEEDS 1\r\n"), false, t);
  EXPECT_EQ(bad.what, ConfigError::What::kBadLine);
  EXPECT_EQ(bad.line, 3);
  const ConfigError good = READCFG(dir.Write("good.cfg", "VALID XA\r\n"), false, t);
  EXPECT_EQ(good.what, ConfigError::What::kNone);
  // One XA and not two: READCFG empties the tables before it reads, so nothing of bad.cfg is left.
  EXPECT_EQ(t.VALID, Strings{"XA"});
}

TEST(ReadConfigTest, TidyingWorksOnTheTablesAsTaken) {
  ConfigTables t;
  for (const char* line : {"SUGGEST HST H16", "SUGGEST hst HST", "SUGGEST V32BIS V32B", "EXCLUSIVE XB XA",
                           "EXCLUSIVE xa XB", "EXCLUSIVE XA XC"}) {
    EXPECT_TRUE(TakeConfigLine(t, line, false)) << line;
  }
  // Refused lines must leave the tables as they were, which the comparison of SUGGEST below relies
  // on. "Speeds" fails on its length alone, being one letter longer than SPEED.
  for (const char* line : {"VALID", " VALID X", "   ", "Speeds 300", "VALID\tX"}) {
    EXPECT_FALSE(TakeConfigLine(t, line, false)) << line;
  }
  // Before tidying: upper-cased already, but in the order taken, with the equal first values and
  // the self-pair still there.
  EXPECT_EQ(t.SUGGEST, (Pairs{{"HST", "H16"}, {"HST", "HST"}, {"V32BIS", "V32B"}}));
  TidyConfig(t, false);
  EXPECT_EQ(t.SUGGEST, (Pairs{{"V32BIS", "V32B"}}));
  // Sorted, the first values are XA, XA, XB; of the two XA pairs the later line, XC, stays.
  // {XB,XA} is kept because only first values are compared.
  EXPECT_EQ(t.EXCL, (Pairs{{"XA", "XC"}, {"XB", "XA"}}));
}

}  // namespace
}  // namespace nvet
