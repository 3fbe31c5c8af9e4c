// The standards' checks (--fts) on a thread of their own against the same
// checks on the main thread: every output byte for byte, over every sink,
// for a list read from a file and from a pipe, with the line ends and marks
// the reader has to set up alike.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/core/lcg_testutil.h"
#include "tests/testutil.h"

namespace nvet::testing {
namespace {

// A list with findings of most of the standards' kinds in many shapes, long
// enough for many read buffers and many hand-overs between the threads:
// lines longer than 255 bytes and than a read buffer's rest, coordinator
// flags in changing zones, regions and nets, bytes out of range.
std::string StandardsNodelist(int entries, const std::string& end) {
  const char* flags[] = {"CM",        "XA",         "XB",          "XX",     "V32B",       "V22",    "V32",
                         "MO",        "U",          "UZEC",        "ZEC",    "REC",        "NEC",    "NC",
                         "#02",       "!09",        "#02#09",      "Txy",    "TAB",        "TZz",    "IBN",
                         "IBN:24554", "IBN:24555",  "INA:f.org",   "INA",    "ITN:23",     "IEM:a@b", "IEM:x",
                         "IBN:[::1]", "INA:1.2.3",  "IFC:0",       "V90C",   "V90S",       "X2C",    "X2S",
                         "ZYX",       "HST",        "ICM",         "U,NEC",  "UVERYLONGUSERFLAGTEXTLONGERTHAN32",
                         "Z19",       "IMI:a@b.org", "ITX"};
  const char* kinds[] = {"", "", "", "", "", "", "Hub", "Host", "Pvt", "Hold", "Down", "Region", "Zone", "Bogus", ";"};
  const char* phones[] = {"1-555-1212", "-Unpublished-", "000-1-2-3-4", "12", "1-2-3-x", "49-30-123456"};
  const char* speeds[] = {"300", "9600", "33600", "2400"};
  Lcg rng(2026);
  std::string out = ";A FidoNet Nodelist for Friday, June 5, 1998 -- Day number 156 : 12345" + end;
  for (int i = 0; i < entries; ++i) {
    const char* kind = kinds[rng.Next(sizeof kinds / sizeof *kinds)];
    if (kind[0] == ';') {
      out += ";S comment " + std::to_string(i);
      if (rng.Next(50) == 0) out += std::string(300, 'c');
      out += end;
      continue;
    }
    out += kind;
    out += "," + std::to_string(rng.Next(40));
    out += ",Sys_" + std::to_string(i) + (rng.Next(30) == 0 ? "\x01" : "") + ",Town,Sys_op" +
           std::to_string(rng.Next(90)) + ",";
    out += phones[rng.Next(6)];
    out += std::string(",") + speeds[rng.Next(4)];
    const int n = static_cast<int>(rng.Next(10));
    for (int f = 0; f < n; ++f) out += std::string(",") + flags[rng.Next(sizeof flags / sizeof *flags)];
    if (rng.Next(40) == 0) out += ",INA:" + std::string(200 + rng.Next(70000) % 300, 'h') + ".example.org";
    out += end;
  }
  out += "\x1A";
  return out;
}

// The run of `args` with the list `text` read from the file `list` and from
// a pipe ("-" in its place), each with the standards' checks on their own
// thread and on the main thread: the two alike, `extra_files` (written by
// the run) too.
void ExpectSameRuns(const std::vector<std::string>& args, const std::string& list, const std::string& text,
                    const std::vector<std::string>& extra_files = {}) {
  for (const bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "from a pipe" : "from a file");
    RunResult runs[2];
    std::string files[2];
    for (const bool own_thread : {true, false}) {
      std::vector<std::string> a = args;
      a.push_back(piped ? "-" : list);
      int fds[2] = {-1, -1};
      std::thread writer;
      if (piped) {
        ASSERT_EQ(::pipe(fds), 0);
        writer = std::thread([fd = fds[1], &text] {
          for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(fd, text.data() + at, std::min<std::size_t>(text.size() - at, 5000));
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
          }
          ::close(fd);
        });
      }
      runs[own_thread ? 0 : 1] = RunInProcess(a, false, 0, own_thread, piped ? fds[0] : 0);
      if (piped) {
        writer.join();
        ::close(fds[0]);
      }
      for (const std::string& f : extra_files) files[own_thread ? 0 : 1] += ReadFile(f) + "\n--\n";
    }
    EXPECT_EQ(runs[0].status, runs[1].status) << runs[0].console;
    EXPECT_TRUE(runs[0].report == runs[1].report);
    EXPECT_TRUE(runs[0].console == runs[1].console);
    EXPECT_TRUE(files[0] == files[1]);
    // The standards' checks found something.
    EXPECT_NE(runs[0].report.find("implied"), std::string::npos) << runs[0].console;
  }
}

class FtsThreadTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string cfg_ = "-c" + dir_.Write("nvet.cfg", Crlf({"VALID CM", "VALID XA", "VALID MO", "VALID IBN:*",
                                                        "VALID INA:*", "SPEED 300", "SPEED 9600", "SPEED 33600"}));
};

TEST_F(FtsThreadTest, EverySinkGivesTheSameRun) {
  const std::string text = StandardsNodelist(30000, "\r\n");
  const std::string list = dir_.Write("nodelist.156", text);
  const std::string json = dir_.path() + "/run.json", html = dir_.path() + "/run.html";
  ExpectSameRuns({"--fts", "-a", "-p", "-h", "-k", cfg_}, list, text);
  ExpectSameRuns({"--fts", "--line-numbers", "-k", cfg_}, list, text);
  ExpectSameRuns({"--fts", "--json=-", "--line-numbers", cfg_}, list, text);
  ExpectSameRuns({"--fts", "-a", "--json=" + json, "--html=" + html, cfg_}, list, text, {json, html});
  ExpectSameRuns({"--fts", "-s", "--strict", cfg_}, list, text);
}

TEST_F(FtsThreadTest, LineEndsAndByteOrderMarkAreSetUpAlike) {
  // A mark in front and lone LFs (the reader takes them as line ends), and
  // CRs at the end of lines here and there.
  std::string text = "\xEF\xBB\xBF" + StandardsNodelist(3000, "\n");
  for (std::size_t at = 100; at < text.size(); at += 997) {
    if (text[at] == '\n') text.insert(at, "\r");
  }
  const std::string list = dir_.Write("nodelist.156", text);
  ExpectSameRuns({"--fts", "-a", "-p", cfg_}, list, text);
  // Nothing after the data's end but bytes of no line: a list cut short.
  const std::string cut = text.substr(0, text.size() / 2);
  ExpectSameRuns({"--fts", "--json=-", cfg_}, dir_.Write("cut.156", cut), cut);
}

TEST_F(FtsThreadTest, RunStoppedBeforeTheListIsOpenEndsAlike) {
  // A list that is not there stops the run before any thread is started; a
  // configuration that is not there stops it with the thread started and
  // reading the list: it goes with the run.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--fts", "-a", cfg_, dir_.path() + "/nodelist.999"},
        std::vector<std::string>{"--fts", "-c" + dir_.path() + "/none.cfg", dir_.Write("nodelist.156", StandardsNodelist(50, "\r\n"))}}) {
    const RunResult own = RunInProcess(args, false, 0, true);
    const RunResult main = RunInProcess(args, false, 0, false);
    EXPECT_EQ(own.status, 1) << own.console;
    EXPECT_EQ(own.status, main.status);
    EXPECT_TRUE(own.report == main.report);
    EXPECT_TRUE(own.console == main.console) << own.console;
  }
}

TEST_F(FtsThreadTest, DamagedArchiveGivesTheSameRunUpToTheDamage) {
  // The member's lines read before the damage are checked and reported as
  // on one thread, then the same failure.
  const std::string text = StandardsNodelist(20000, "\r\n");
  const std::string list = dir_.Write("nodelist.156", text);
  if (std::system(("gzip -c '" + list + "' > '" + list + ".gz' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no gzip";
  }
  const std::string packed = ReadFile(list + ".gz");
  const std::string damaged = dir_.Write("nodelist.gz", packed.substr(0, packed.size() / 2));
  const RunResult own = RunInProcess({"--fts", "-a", cfg_, damaged}, false, 0, true);
  const RunResult main = RunInProcess({"--fts", "-a", cfg_, damaged}, false, 0, false);
  EXPECT_EQ(own.status, 1) << own.console;
  EXPECT_EQ(own.status, main.status);
  EXPECT_TRUE(own.report == main.report);
  EXPECT_TRUE(own.console == main.console);
  EXPECT_NE(own.report.find("implied"), std::string::npos);
}

}  // namespace
}  // namespace nvet::testing
