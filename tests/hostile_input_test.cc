// Nodelists and configurations made to hurt: keys prepared against a fixed
// hash, many patterns, many exclusive pairs, many matches per flag. Each run
// has to take time in proportion to its size, measured against a control run
// of the same size and shape in the same test (ratios, not absolute times).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace nvet::testing {
namespace {

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `hostile` and `control` (same arguments, other files) by turns, three
// times each, and expects the hostile run's shortest time to be at most
// `ratio` times the control run's (runs of other tests at the same time
// make single timings noisy). Answers the hostile run's result.
RunResult ExpectProportional(const std::vector<std::string>& hostile, const std::vector<std::string>& control,
                             double ratio) {
  RunResult got;
  double t_hostile = 1e9, t_control = 1e9;
  for (int round = 0; round < 3; ++round) {
    t_hostile = std::min(t_hostile, Seconds([&] { got = RunInProcess(hostile); }));
    t_control = std::min(t_control, Seconds([&] { RunInProcess(control); }));
  }
  EXPECT_LT(t_hostile, ratio * t_control) << "hostile " << t_hostile << " s, control " << t_control << " s";
  EXPECT_EQ(got.status, 0) << got.console;
  return got;
}

// Modular inverse of an odd number modulo 2^64 (Newton's iteration).
std::uint64_t Inverse(std::uint64_t a) {
  std::uint64_t x = a;
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}

// Whether `bytes` can stand in a field of a nodelist line: no comma, no line
// end, no end-of-file mark.
bool FieldBytes(const std::string& bytes) {
  return bytes.find_first_of(std::string(",\r\n\x1a", 4)) == std::string::npos;
}

std::string WordText(std::uint64_t w, std::size_t len) {
  std::string s(len, '\0');
  for (std::size_t k = 0; k < len; ++k) s[k] = static_cast<char>(w >> (8 * k));
  return s;
}

// Texts of eight bytes that a fixed hash of the kind the number tables used
// (one multiplication, one shift) sends to slot 0 of every table of up to
// 2^20 slots: the hash inverted for the values i * 2^20.
std::vector<std::string> NumbersAgainstFixedHash(int n) {
  const std::uint64_t m = 0x9E3779B97F4A7C15ull, inverse = Inverse(m);
  std::vector<std::string> out;
  for (std::uint64_t i = 1; static_cast<int>(out.size()) < n; ++i) {
    const std::uint64_t h = i << 20;
    const std::uint64_t product = h ^ (h >> 32);  // x ^ (x >> 32) is its own inverse
    const std::string text = WordText((product * inverse) ^ (std::uint64_t{8} << 56), 8);
    if (FieldBytes(text)) out.push_back(text);
  }
  return out;
}

// Texts of seven bytes that a fixed text hash of the same kind (seeded by
// the length, one multiplication per word) sends to slot 0 of every table of
// up to 2^20 slots.
std::vector<std::string> PhonesAgainstFixedHash(int n) {
  const std::uint64_t start = 0x9E3779B97F4A7C15ull ^ (7 * 0xBF58476D1CE4E5B9ull);
  const std::uint64_t inverse = Inverse(0xD6E8FEB86659FD93ull);
  std::vector<std::string> out;
  for (std::uint64_t i = 1; static_cast<int>(out.size()) < n; ++i) {
    const std::uint64_t h = i << 20;
    const std::uint64_t tail = ((h ^ (h >> 32)) * inverse) ^ start;
    if (tail >> 56 != 0) continue;  // eight bytes would be needed
    const std::string text = WordText(tail, 7);
    if (FieldBytes(text)) out.push_back(text);
  }
  return out;
}

std::string Config() { return Crlf({"VALID CM", "VALID XA", "SPEED 9600"}); }

TEST(HostileInputTest, NodeNumbersPreparedAgainstAFixedHash) {
  constexpr int kNodes = 30000;
  std::string hostile = "Host,1,Net,Town,Op,1-2-3,9600,CM\r\n", control = hostile;
  const std::vector<std::string> numbers = NumbersAgainstFixedHash(kNodes);
  for (int i = 0; i < kNodes; ++i) {
    hostile += "," + numbers[i] + ",S,T,O,1-2-3,9600,CM\r\n";
    control += "," + std::to_string(10000000 + i) + ",S,T,O,1-2-3,9600,CM\r\n";
  }
  hostile += "," + numbers[77] + ",S,T,O,1-2-3,9600,CM\r\n";  // one duplicate at the end
  control += ",10000077,S,T,O,1-2-3,9600,CM\r\n";
  TempDir dir;
  const std::string cfg = "-c" + dir.Write("nvet.cfg", Config());
  const RunResult r = ExpectProportional({"-k", cfg, dir.Write("hostile", hostile)},
                                         {"-k", cfg, dir.Write("control", control)}, 5.0);
  EXPECT_NE(r.report.find("         1 Node Dupes\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("   30001 Nodes"), std::string::npos);
}

TEST(HostileInputTest, HubPhonesPreparedAgainstAFixedHash) {
  constexpr int kHubs = 30000;
  std::string hostile = "Host,1,Net,Town,Op,1-2-3,9600,CM\r\n", control = hostile;
  const std::vector<std::string> phones = PhonesAgainstFixedHash(kHubs);
  for (int i = 0; i < kHubs; ++i) {
    hostile += "Hub," + std::to_string(i) + ",H,T,O," + phones[i] + ",9600,CM\r\n";
    control += "Hub," + std::to_string(i) + ",H,T,O," + std::to_string(1000000 + i) + ",9600,CM\r\n";
  }
  // A node repeats the first hub's phone: every other hub is a non-dupe host.
  hostile += ",1,N,T,O," + phones[0] + ",9600,CM\r\n";
  control += ",1,N,T,O,1000000,9600,CM\r\n";
  TempDir dir;
  const std::string cfg = "-c" + dir.Write("nvet.cfg", Config());
  const RunResult r = ExpectProportional({cfg, dir.Write("hostile", hostile)},
                                         {cfg, dir.Write("control", control)}, 5.0);
  EXPECT_NE(r.report.find("  -Total-   30001  29999  99.99%"), std::string::npos) << r.report.substr(r.report.size() - 600);
}

std::string Entries(int n, const std::function<std::string(int)>& flags) {
  std::string out = "Host,1,Net,Town,Op,1-2-3,9600,CM\r\n";
  for (int i = 0; i < n; ++i) out += "," + std::to_string(i + 1) + ",S,T,O,1-2-3,9600," + flags(i) + "\r\n";
  return out;
}

TEST(HostileInputTest, ManyPatternsAndManyDistinctFlags) {
  // 4,000 '?' and '*' patterns that no flag matches, and 20,000 distinct
  // unknown flags: each flag has to meet only the patterns that can match it.
  std::vector<std::string> many = {"VALID CM", "VALID V3?", "VALID IBN:*"}, few = many;
  for (int i = 0; i < 2000; ++i) {
    many.push_back("VALID P" + std::to_string(i) + "*");
    many.push_back("VALID Q" + std::to_string(i) + "??");
  }
  many.push_back("VALID F7");  // an exact entry behind all the patterns
  few.push_back("VALID F7");
  TempDir dir;
  const std::string ndl = dir.Write("nodelist", Entries(20000, [](int i) { return "CM,V32,F" + std::to_string(i); }));
  const RunResult r = ExpectProportional({"-k", "-c" + dir.Write("many.cfg", Crlf(many)), ndl},
                                         {"-k", "-c" + dir.Write("few.cfg", Crlf(few)), ndl}, 5.0);
  EXPECT_NE(r.report.find("     19999 Unknown\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("   20000 - V3?\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("       1 - F7\r\n"), std::string::npos);
}

TEST(HostileInputTest, ManyExclusivePairsSharingAFirstFlag) {
  // Under -s the pairs are kept as written: 20,000 of them open with A. The
  // control run reads the same configuration, so that only the entries
  // differ: there the flag D opens no pair.
  std::vector<std::string> cfg = {"VALID A", "VALID D"};
  for (int i = 0; i < 20000; ++i) cfg.push_back("EXCLUSIVE A B" + std::to_string(i));
  TempDir dir;
  const auto entries = [](char first) {
    return Entries(10000, [first](int i) {
      return i == 0 ? std::string("A,B7,B7") : std::string(1, first) + ",C" + std::to_string(i);
    });
  };
  const std::string config = "-c" + dir.Write("many.cfg", Crlf(cfg));
  const RunResult r = ExpectProportional({"-s", "-k", config, dir.Write("a.ndl", entries('A'))},
                                         {"-s", "-k", config, dir.Write("d.ndl", entries('D'))}, 5.0);
  EXPECT_NE(r.report.find("         2 Exclusive\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("       2 - A B7\r\n"), std::string::npos);
}

TEST(HostileInputTest, AFlagMatchingVeryManyPatterns) {
  // 131,072 patterns match the flag A: once that many matches were held,
  // every one was forgotten at the start of each entry; one line fewer was
  // fast. Without -k nothing is counted, so an entry costs what any does.
  std::string many = "VALID CM\r\nSPEED 9600\r\n", fewer = many;
  for (int i = 0; i < 131072; ++i) many += "VALID A*\r\n";
  for (int i = 0; i < 131071; ++i) fewer += "VALID A*\r\n";
  TempDir dir;
  const std::string ndl = dir.Write("nodelist", Entries(2000, [](int) { return std::string("A"); }));
  const RunResult r = ExpectProportional({"-c" + dir.Write("many.cfg", many), ndl},
                                         {"-c" + dir.Write("fewer.cfg", fewer), ndl}, 5.0);
  EXPECT_NE(r.report.find("Congratulations!  No flag errors found!"), std::string::npos);
}

// A line of 118 'X' flags listed every pair of them, and an exclusive pair
// of X with itself every copy with every copy: a few MB of such lines made
// a report of many GB. Only the first 33 flags of an entry are looked at.
TEST(HostileInputTest, ReportOfManyFlagsStaysSmall) {
  std::string xs = ",1,S,T,O,1-2-3,9600";
  while (xs.size() + 2 <= 255) xs += ",X";
  TempDir dir;
  const std::string ndl = dir.Write("nodelist", xs + "\r\n");
  const std::string cfg = "-c" + dir.Write("nvet.cfg", Crlf({"VALID X", "EXCLUSIVE X X", "SPEED 9600"}));
  for (const char* sw : {"-k", "-s"}) {
    const RunResult r = RunInProcess({sw, cfg, ndl});
    const std::string flags = FlagReportOf(r.report);
    const auto lines = std::count(flags.begin(), flags.end(), '\n');
    // Header lines, then 528 duplicates, 528 multiple 'X', 33 * 33 pairs.
    EXPECT_EQ(lines, 4 + 1 + 528 + 528 + 1089) << sw;
    EXPECT_NE(flags.find("'bad'         suggest     sysop\r\n\r\n                /1  too many flags             118 O\r\n"),
              std::string::npos)
        << sw;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define NVET_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NVET_UNDER_ASAN 1
#endif
#endif

#ifndef NVET_UNDER_ASAN
// Runs the built program with -k on `cfg` and `ndl` within `limit_kb` KiB
// of address space, expects a normal end, and answers the report.
std::string ReportWithinAddressSpace(const std::string& cfg, const std::string& ndl, int limit_kb) {
  TempDir dir;
  dir.Write("nvet.cfg", cfg);
  dir.Write("nodelist", ndl);
  const std::string cmd = "cd '" + dir.path() + "' && ulimit -v " + std::to_string(limit_kb) + " && '" +
                          NvetBinary() + "' -k nodelist >report 2>console";
  const int rc = std::system(cmd.c_str());
  const std::string console = ReadFile(dir.path() + "/console");
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0)
      << "status " << rc << ": " << console.substr(console.size() > 100 ? console.size() - 100 : 0);
  return ReadFile(dir.path() + "/report");
}
#endif

TEST(HostileInputTest, RememberedFieldsStayWithinTheirBytes) {
#ifdef NVET_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#else
  // 2,000 patterns match each of the flags A1 to A13, and 4,096 entries hold
  // them in distinct orders. Remembering every field with every match it
  // counts would take 400 MB; the caches are bounded and the run has to end
  // normally within 256 MB of address space.
  std::string cfg = "SPEED 9600\r\n";
  for (int i = 0; i < 2000; ++i) cfg += "VALID A*\r\n";
  std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  std::uint64_t x = 5;
  std::string ndl;
  for (int i = 0; i < 4096; ++i) {
    for (std::size_t k = order.size() - 1; k > 0; --k) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      std::swap(order[k], order[(x >> 33) % (k + 1)]);
    }
    ndl += "," + std::to_string(i + 1) + ",S,T,O,1-2-3,9600";
    for (const int f : order) ndl += ",A" + std::to_string(f);
    ndl += "\r\n";
  }
  const std::string report = ReportWithinAddressSpace(cfg, ndl, 262144);
  EXPECT_NE(report.find("\r\n   53248 - A*\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n106496000 - Total\r\n"), std::string::npos);
#endif
}

TEST(HostileInputTest, DistinctLongFlagFieldsStayWithinTheirBytes) {
#ifdef NVET_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#else
  // 100,000 entries, each with a flag field of its own: an unknown flag that
  // only it has and 32 flags matching a pattern. Remembering every field's
  // outcome and every flag would take about 75 MB; the caches are bounded
  // (16 MB each), and the run has to end normally within 64 MB of address
  // space with every flag counted.
  std::string ndl;
  for (int i = 0; i < 100000; ++i) {
    ndl += "," + std::to_string(i + 1) + ",S,T,O,1-2-3,9600,G" + std::to_string(i);
    for (int k = 0; k < 32; ++k) ndl += ",F" + std::to_string(k) + "Z";
    ndl += "\r\n";
  }
  const std::string report = ReportWithinAddressSpace("SPEED 9600\r\nVALID F*\r\n", ndl, 65536);
  EXPECT_NE(report.find(" 3200000 - F*\r\n"), std::string::npos);
  EXPECT_NE(report.find("  100000 Unknown\r\n"), std::string::npos);
#endif
}

}  // namespace
}  // namespace nvet::testing
