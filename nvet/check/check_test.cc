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

}  // namespace
}  // namespace nvet::testing
