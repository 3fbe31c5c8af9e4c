// Whole runs with --fts: the classic rules the standards changed, and flags
// and configuration values longer than 32 characters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/core/flat_table.h"
#include "nvet/core/keyed_hash.h"
#include "tests/testutil.h"

namespace nvet::testing {
namespace {

RunResult RunList(const std::vector<std::string>& cfg, const std::vector<std::string>& lines, bool fts,
              bool straightforward = false) {
  TempDir dir;
  const std::string c = dir.Write("nvet.cfg", Crlf(cfg));
  const std::string n = dir.Write("nodelist", Crlf(lines) + "\x1a");
  std::vector<std::string> args = {"-c" + c, n};
  if (fts) args.insert(args.begin(), "--fts");
  return RunInProcess(args, straightforward);
}

bool Has(const RunResult& r, const std::string& text) { return r.report.find(text) != std::string::npos; }

TEST(FtsRunTest, ClassicRulesTheStandardsChanged) {
  const std::vector<std::string> cfg = {"VALID *", "SPEED 300"};
  const std::string head = ",1,N,L,S,1-2-3,300,";
  const struct {
    std::string flags;
    std::string classic, fts;  // a listing text in the classic run and in the --fts run ("" for none)
  } cases[] = {
      // multiple 'X' only among the file-request flags.
      {"XA,X2C", "    multiple 'X'          XA X2C", ""},
      {"X75,XX", "    multiple 'X'          X75 XX", ""},
      {"XA,XW", "    multiple 'X'           XA XW", "    multiple 'X'           XA XW"},
      // No long 'U' line: the limit is per user flag.
      {"U,AAAAAAAAAAAAAAAA,BBBBBBBBBBBBBBBB", "       long  'U'", ""},
  };
  for (const auto& c : cases) {
    const RunResult classic = RunList(cfg, {head + c.flags}, false);
    const RunResult fts = RunList(cfg, {head + c.flags}, true);
    EXPECT_TRUE(Has(classic, c.classic)) << c.flags << "\n" << classic.report;
    if (c.fts.empty()) {
      EXPECT_FALSE(Has(fts, c.classic)) << c.flags << "\n" << fts.report;
    } else {
      EXPECT_TRUE(Has(fts, c.fts)) << c.flags << "\n" << fts.report;
    }
    EXPECT_FALSE(Has(fts, "incompatible")) << c.flags;  // two X flags are no second finding
  }
}

TEST(FtsRunTest, LongFlagsAndValuesAreComparedWhole) {
  // Two INA flags alike in their first 32 characters: the classic run cuts
  // both and knows them; with --fts only the one configured is known, and
  // the configured EXCLUSIVE pair of long values is found.
  const std::string known = "INA:a-very-long-host-name.example.org";
  const std::string other = "INA:a-very-long-host-name.example.com";
  ASSERT_EQ(known.substr(0, 32), other.substr(0, 32));
  const std::vector<std::string> cfg = {"VALID CM", "VALID " + known, "VALID " + known + "X",
                                        "EXCLUSIVE " + known + " " + known + "X", "SPEED 300"};
  const std::vector<std::string> lines = {",1,N,L,S,1-2-3,300,CM," + other, ",2,N,L,S,1-2-3,300," + known + "," + known + "X"};
  for (const bool straightforward : {false, true}) {
    const RunResult classic = RunList(cfg, lines, false, straightforward);
    const RunResult fts = RunList(cfg, lines, true, straightforward);
    EXPECT_FALSE(Has(classic, "            ????")) << classic.report;
    EXPECT_TRUE(Has(fts, "/1 INA:A-VERY-LONG            ???? S")) << fts.report;
    EXPECT_TRUE(Has(fts, "excl. " + std::string("INA:A-VERY-LONG-HOST-NAME.EXAMPLE.ORG INA:A-VERY-LONG-HOST-NAME.EXAMPLE.ORGX")))
        << fts.report;
  }
}

// The standards' flag findings of a field met again are those of its own
// line, whether the checker analysed its flags (and remembered the field) or
// not: Pvt, Hold and Down entries, other names and phones, and lines longer
// than 255 bytes whose first 255 bytes end in a field met before. A run that
// remembers nothing gives the same report.
TEST(FtsRunTest, FlagFieldsMetAgainGiveTheFindingsOfTheirLine) {
  const std::vector<std::string> cfg = {"VALID *", "SPEED 300"};
  const std::string node = ",N,L,S,1-2-3,300,";
  const std::string head = ",9" + node;
  // A field that fills a line of `head` to 255 bytes exactly.
  const std::string full = "CM,IBN:h" + std::string(255 - head.size() - 8, 'x');
  ASSERT_EQ((head + full).size(), 255u);
  const std::vector<std::string> lines = {
      ",1" + node + "IBN,CM",
      "Pvt,2,bbs.example.com,L,S,-Unpublished-,300,IBN,CM",
      ",3,bbs.example.org,L,S,1-2-3,300,IBN,CM",
      "Down,4" + node + "IBN,XA,V32B,V32",
      ",5" + node + "IBN,XA,V32B,V32",
      ",6,N,L,S,000-192-0-2-1,300,IBN,XA,V32B,V32",
      ",7" + node + "ibn,cm",
      head + full,
      head + full + ",IBN,V32B,V32",  // the checker reads the first 255 bytes
      head + full,
      "Hold,10" + node + "IBN,CM",
      ",11" + node + "IBN,CM",
  };
  TempDir dir;
  const std::vector<std::string> args = {"--fts", "-c" + dir.Write("nvet.cfg", Crlf(cfg)),
                                         dir.Write("nodelist", Crlf(lines) + "\x1a")};
  const RunResult remembering = RunInProcess(args, false);
  const RunResult plain = RunInProcess(args, /*straightforward=*/true);
  EXPECT_EQ(remembering.report, plain.report);
  EXPECT_TRUE(Has(remembering, "V32 by V32B")) << remembering.report;
}

TEST(FtsRunTest, LineEndAtTheEndOfTheReadBuffer) {
  // A line whose CR is the last byte of the first 64 KiB read: its LF, if
  // any, is only seen once the buffer is refilled. A CR LF split so is no
  // fault; a lone CR there is one, of that line.
  const std::size_t kBuffer = std::size_t{1} << 16;
  const struct {
    std::string after_cr;  // what follows the CR
    bool found;
  } cases[] = {{"\n", false}, {"", true}};
  for (const auto& c : cases) {
    std::string bytes = ";A header\r\n";
    std::size_t lines = 1;
    const std::string node = ",1,N,L,S,1-2-3,300,CM";
    while (bytes.size() + 2 * node.size() + 4 < kBuffer) {
      bytes += node + "\r\n";
      ++lines;
    }
    // This line's CR is the buffer's last byte.
    bytes += node + std::string(kBuffer - 1 - bytes.size() - node.size(), 'X') + "\r" + c.after_cr;
    ++lines;
    ASSERT_EQ(bytes.find('\r', kBuffer - 1), kBuffer - 1);
    bytes += node + "\r\n" + node + "\r\n\x1a";
    TempDir dir;
    const std::string cfg = dir.Write("nvet.cfg", Crlf({"VALID CM", "SPEED 300"}));
    const std::string list = dir.Write("nodelist", bytes);
    const RunResult r = RunInProcess({"--fts", "-c" + cfg, list});
    const std::string row = std::to_string(lines) + "       line ends CR without LF";
    EXPECT_EQ(Has(r, row), c.found) << (c.found ? "missing: " : "not wanted: ") << row << "\n" << r.report;
    EXPECT_EQ(Has(r, "line ends"), c.found) << r.report;
  }
}

TEST(FlatTableTest, KeysLongerThan32Bytes) {
  const HashKey key(7);
  FlatTable<int> t(key);
  const std::string a(40, 'a'), b = std::string(39, 'a') + "b", shorter(32, 'a');
  t.FindOrInsert(a) = 1;
  t.FindOrInsert(b) = 2;
  t.FindOrInsert(shorter) = 3;
  ASSERT_NE(t.Find(a), nullptr);
  EXPECT_EQ(*t.Find(a), 1);
  EXPECT_EQ(*t.Find(b), 2);
  EXPECT_EQ(*t.Find(shorter), 3);
  EXPECT_EQ(t.Find(std::string(41, 'a')), nullptr);
  EXPECT_FALSE(t.Insert(a).second);
  EXPECT_EQ(t.size(), 3u);
  t.Clear();
  EXPECT_EQ(t.Find(a), nullptr);
  EXPECT_EQ(t.size(), 0u);
  EXPECT_TRUE(t.Insert(a).second);
}

}  // namespace
}  // namespace nvet::testing
