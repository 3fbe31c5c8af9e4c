// The hashed tables against plain scans on large nodelists: a generated one
// full of hubs, duplicates and non-dupe hosts, and the real nodelists when
// they are at hand.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/core/lcg_testutil.h"
#include "tests/testutil.h"

namespace nvet::testing {
namespace {

namespace fs = std::filesystem;

// A nodelist whose numbers and phones repeat often: duplicate numbers at
// every level, hubs in a row, hubs whose phones come back or not, every kind
// of flag fault.
std::string GeneratedNodelist(int entries) {
  const char* flags[] = {"CM", "XA", "XB", "XX", "V34", "V32B", "V32BIS", "V42B", "MO", "U",
                         "UZEC", "ZEC", "ISDN", "#02", "!09", "", " XA", "V?Z", "IBN:24554",
                         "INA:example.org", "ICM", "V90C", "V90S", "cm", "h16", "UNEC,UREC"};
  const char* kinds[] = {"", "", "", "", "", "", "Hub", "Hub", "Host", "Pvt", "Hold", "Down",
                         "Region", "Zone", "hub", ";S", ";E", ";"};
  const char* speeds[] = {"9600", "300", "2400", "33600", "14400", "1200"};
  Lcg rng(12345);
  std::string out;
  for (int i = 0; i < entries; ++i) {
    const char* kind = kinds[rng.Next(sizeof kinds / sizeof *kinds)];
    if (kind[0] == ';') {
      out += kind;
      out += " comment\r\n";
      continue;
    }
    out += kind;
    const std::string k = kind;
    const std::uint32_t range = k == "Zone" ? 40 : (k == "Host" || k == "Region") ? 8 : 300;
    out += "," + std::to_string(rng.Next(range));
    out += ",Sys_" + std::to_string(i) + ",Town,Sysop_" + std::to_string(rng.Next(500));
    out += ",1-555-" + std::to_string(rng.Next(700));
    out += std::string(",") + speeds[rng.Next(6)];
    const int n = static_cast<int>(rng.Next(9));
    for (int f = 0; f < n; ++f) out += std::string(",") + flags[rng.Next(sizeof flags / sizeof *flags)];
    if (rng.Next(20) == 0) out += ",";
    out += "\r\n";
  }
  return out;
}

std::string Config() {
  return Crlf({"VALID CM", "VALID XA", "VALID XB", "VALID XX", "VALID V34", "VALID V32B", "VALID V42B",
               "VALID X*", "VALID V?Z", "VALID IBN:*", "VALID INA:*", "VALID ICM", "VALID MO",
               "VALID ZEC", "VALID V9*", "SUGGEST V32BIS V32B", "SUGGEST h16 H16",
               "EXCLUSIVE V90C V90S", "EXCLUSIVE CM ICM", "EXCLUSIVE XA XB", "SPEED 300",
               "SPEED 2400", "SPEED 9600", "SPEED 14400", "SPEED 33600"});
}

// The hashed run against the plain scans, and hashed runs with other seeds
// of the keyed hash against each other.
void ExpectSameRuns(const std::vector<std::string>& args) {
  const RunResult fast = RunInProcess(args, false, /*hash_seed=*/1);
  const RunResult plain = RunInProcess(args, /*straightforward=*/true);
  ASSERT_EQ(fast.status, 0) << fast.console;
  EXPECT_EQ(fast.status, plain.status);
  EXPECT_TRUE(fast.report == plain.report) << "reports differ for " << args.back();
  EXPECT_TRUE(fast.console == plain.console);
  for (const std::uint64_t seed : {2ull, 0xFFFFFFFFFFFFFFFFull}) {
    const RunResult other = RunInProcess(args, false, seed);
    EXPECT_TRUE(other.report == fast.report) << "seed " << seed << " changes the report of " << args.back();
    EXPECT_TRUE(other.console == fast.console) << "seed " << seed;
  }
}

TEST(SameResultTest, GeneratedNodelistWithManyRepeats) {
  TempDir dir;
  const std::string ndl = dir.Write("nodelist", GeneratedNodelist(20000));
  const std::string cfg = dir.Write("nvet.cfg", Config());
  for (const char* sw : {"-k", "-h", "-s"}) ExpectSameRuns({"-a", "-p", sw, "-k", "-c" + cfg, ndl});
  // The run has to find something of every kind for the comparison to count.
  const RunResult r = RunInProcess({"-a", "-p", "-h", "-k", "-c" + cfg, ndl});
  for (const char* kind : {" Suggest", " Unknown", " Exclusive", " Isolated Hub", " Non Dupe Host",
                           " Hub Dupes", " Node Dupes", " Host Dupes", " Zone Dupes", " False 'U'"}) {
    EXPECT_NE(r.report.find(std::string(kind) + "\r\n"), std::string::npos) << kind;
  }
}

// Patterns of every shape ('?' and '*' in either order, more than one, at
// the start, repeated lines, exact entries in front of and behind them) and
// exclusive pairs sharing first flags, against flags made of the same
// letters: the indexed rules give the counts and pairs of the plain scans.
TEST(SameResultTest, PatternShapesAndSharedExclusivePairs) {
  std::vector<std::string> cfg = {
      "VALID A*",   "VALID A?",   "VALID AB*", "VALID A?*",  "VALID A*?", "VALID ?B",  "VALID *",
      "VALID A??",  "VALID AB",   "VALID A*",  "VALID B?*?", "VALID ab*", "VALID ??",  "VALID B*B",
      "VALID a?",   "VALID ABC",  "VALID B",   "VALID *?",   "VALID ?",   "VALID BA*", "VALID AB??",
      "EXCLUSIVE A B", "EXCLUSIVE A AB", "EXCLUSIVE A b", "EXCLUSIVE AB A", "EXCLUSIVE A B",
      "EXCLUSIVE B A", "EXCLUSIVE A ABC", "EXCLUSIVE ab A", "SPEED 9600"};
  // Under -s all of these stay: A then opens more pairs than a few, itself
  // among their second flags.
  for (const char* second : {"A", "BA", "a", "B", "AB", "A", "b", "BB", "AA", "B"}) {
    cfg.push_back(std::string("EXCLUSIVE A ") + second);
  }
  const char* letters[] = {"A", "B", "a", "b", "?", "*"};
  Lcg rng(99);
  std::string ndl;
  for (int i = 0; i < 6000; ++i) {
    ndl += "," + std::to_string(i) + ",S,T,O,1-2-3,9600";
    const int flags = 1 + static_cast<int>(rng.Next(6));
    for (int f = 0; f < flags; ++f) {
      ndl += ",";
      const int len = 1 + static_cast<int>(rng.Next(4));
      for (int k = 0; k < len; ++k) ndl += letters[rng.Next(k == 0 ? 4 : 6)];
    }
    ndl += "\r\n";
  }
  TempDir dir;
  const std::string path = dir.Write("nodelist", ndl);
  const std::string config = "-c" + dir.Write("nvet.cfg", Crlf(cfg));
  for (const auto& sw : std::vector<std::vector<std::string>>{{"-k"}, {}, {"-k", "-s"}, {"-s"}}) {
    std::vector<std::string> args = sw;
    args.push_back(config);
    args.push_back(path);
    ExpectSameRuns(args);
  }
}

// Number fields of every shape (plain numbers at the edges of the range,
// leading zeros, signs, long texts) repeating within nets, zones and regions
// that come back, with hubs and comments between: the duplicates, isolated
// hubs and addresses of the plain scans.
TEST(SameResultTest, NumberShapesAcrossNetsAndZones) {
  const char* odd[] = {"0", "00", "01", "1", "32767", "32768", "65535", "99999", "", "-1", " 2", "2 ",
                       "1234567890123456789012345678901234"};
  Lcg rng(4242);
  std::string ndl;
  for (int i = 0; i < 30000; ++i) {
    const std::uint32_t k = rng.Next(100);
    std::string number = rng.Next(3) == 0 ? odd[rng.Next(sizeof odd / sizeof *odd)] : std::to_string(rng.Next(60));
    if (k < 2) {
      ndl += "Zone," + std::to_string(rng.Next(4));
    } else if (k < 4) {
      ndl += "Region," + std::to_string(rng.Next(30));
    } else if (k < 9) {
      ndl += "Host," + number;
    } else if (k < 14) {
      ndl += "Hub," + number;
    } else if (k < 16) {
      ndl += ";A comment\r\n";
      continue;
    } else if (k < 18) {
      ndl += "Pvt," + number;
    } else {
      ndl += "," + number;
    }
    ndl += ",Sys,Town,Op_" + std::to_string(rng.Next(50)) + ",1-2-" + std::to_string(rng.Next(400)) + ",9600,CM\r\n";
  }
  TempDir dir;
  const std::string path = dir.Write("nodelist", ndl);
  const std::string config = "-c" + dir.Write("nvet.cfg", Config());
  for (const char* sw : {"-h", "-k"}) ExpectSameRuns({"-a", "-p", sw, config, path});
  const RunResult r = RunInProcess({"-a", "-p", "-h", config, path});
  for (const char* kind : {" Node Dupes", " Hub Dupes", " Host Dupes", " Isolated Hub", " Non Dupe Host"}) {
    EXPECT_NE(r.report.find(std::string(kind) + "\r\n"), std::string::npos) << kind;
  }
}

TEST(SameResultTest, RealNodelists) {
  const fs::path data = RealNodelists();
  if (data.empty()) GTEST_SKIP() << "NVET_REAL_NODELISTS names no directory of real nodelists";
  for (const auto& e : fs::directory_iterator(data)) {
    ExpectSameRuns({"-a", "-p", "-h", "-k", "-c" + SourceDir() + "/nvet.cfg", e.path().string()});
  }
}

}  // namespace
}  // namespace nvet::testing
