// Entry lines of every length: how many commas a line has decides which of
// its fields exist and what kind of entry it is.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace nvet::testing {
namespace {

struct ShortLine {
  const char* line;
  const char* kind;   // the Totals Count Report line the entry counts in, or "" for none
  const char* speed;  // the bad-speed column of its listing line
};

TEST(ShortLineTest, FieldsAndKindByNumberOfCommas) {
  const ShortLine cases[] = {
      {",7", "", "7"},                // one comma: no keyword field at all
      {",7,", "       1 Nodes ", ""},  // two commas: an ordinary node 7
      {"Pvt,5", "       1 Pvt ", "5"},
      {"Hub,5,Name", "       1 Hubs ", "Name"},
      {"", "", ""},
      {"zone,1,Z,L,S,1-2-3,9600,CM", "", "9600"},
  };
  for (const ShortLine& c : cases) {
    TempDir dir;
    const std::string cfg = dir.Write("nvet.cfg", Crlf({"VALID CM", "SPEED 300"}));
    const std::string ndl = dir.Write("nodelist", Crlf({c.line}));
    const RunResult r = RunInProcess({"-k", "-c" + cfg, ndl});
    ASSERT_EQ(r.status, 0) << c.line;
    EXPECT_NE(r.report.find("       bad speed" + std::string(16 - std::string(c.speed).size(), ' ') + c.speed + " "),
              std::string::npos)
        << c.line << "\n" << r.report;
    const std::size_t totals = r.report.find("Totals Count Report");
    if (*c.kind != '\0') {
      EXPECT_NE(r.report.find(c.kind, totals), std::string::npos) << c.line;
    } else {
      EXPECT_EQ(r.report.find("Total Lines", totals), std::string::npos) << c.line;
    }
  }
}

// Texts stored in strings of limited length are cut where they are stored:
// a false-'U' row holds 32 characters with its "U", an address 255.
TEST(StoredTextTest, FalseURowAndAddressAreCut) {
  const std::string flag32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  TempDir dir;
  const std::string cfg = dir.Write("nvet.cfg", Crlf({"VALID CM", "VALID " + flag32, "SPEED 9600"}));
  const std::string ndl = dir.Write(
      "nodelist", Crlf({"Host," + std::string(200, '1') + ",a,b,Sy_H,1-2-3,9600,CM",
                        ",1,a,b,Sy_A,1-2-3,9600,CM,U," + flag32, "," + std::string(100, '2') + ",a,b,Sy_N,1-2-3,9601,CM"}));
  const RunResult r = RunInProcess({"-c" + cfg, ndl});
  const std::string net(200, '1');
  EXPECT_NE(r.report.find(net + "/1U" + flag32.substr(0, 31) + flag32 + " Sy A\r\n"), std::string::npos)
      << r.report;
  EXPECT_NE(r.report.find("\r\n" + net + "/" + std::string(54, '2') + "       bad speed            9601 Sy N\r\n"),
            std::string::npos)
      << r.report;
}

}  // namespace
}  // namespace nvet::testing
