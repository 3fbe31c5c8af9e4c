// Bad input of every kind: each gives a clear answer on the right channel
// and the right exit status, never a crash, and loses nothing.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace nvet::testing {
namespace {

const std::string kElapsedEnd = " === Elapsed Time 00:00:05.3 " + std::string(50, '-') + "\r\n\r\n";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string RandomBytes(std::size_t n, std::uint64_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(seed >> 56);
  }
  return s;
}

std::string Config() { return Crlf({"VALID CM", "VALID XA", "VALID A", "SPEED 9600", "SPEED 300"}); }

// A whole run that has to end normally with its report complete.
RunResult ExpectCompleteRun(const std::string& nodelist_bytes, const std::vector<std::string>& switches = {}) {
  TempDir dir;
  const std::string ndl = dir.Write("nodelist", nodelist_bytes);
  const std::string cfg = dir.Write("nvet.cfg", Config());
  std::vector<std::string> args = switches;
  args.push_back("-c" + cfg);
  args.push_back(ndl);
  RunResult r = RunInProcess(args);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(EndsWith(r.report, kElapsedEnd));
  return r;
}

TEST(BadNodelistTest, EmptyAndDegenerateFilesRunToTheEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* shortest;  // the line-length summary
  };
  const Case cases[] = {
      {"empty file", "", " shortest  255 \r\n longest     0 \r\n"},
      {"only 0x1A", "\x1a", " shortest  255 \r\n longest     0 \r\n"},
      {"only comments", ";A one\r\n;S two\r\n", " shortest  255 \r\n longest     0 \r\n"},
      {"only CR", "\r\r\r", " shortest    0 \r\n longest     0 \r\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = ExpectCompleteRun(c.bytes, {"-a", "-p", "-h", "-k"});
    EXPECT_NE(r.report.find(c.shortest), std::string::npos) << c.name << "\n" << r.report;
  }
}

TEST(BadNodelistTest, LineEndStyles) {
  // LF only: read line by line.
  RunResult r = ExpectCompleteRun(",1,A,B,C,1-2-3,9600,CM\n,2,A,B,C,1-2-4,9600,QQ\n", {"-k"});
  EXPECT_NE(r.report.find("       2 Total Lines"), std::string::npos);
  EXPECT_NE(r.report.find("              QQ            ????"), std::string::npos);
  // CR LF with a lone LF inside: it stays a character of its line.
  r = ExpectCompleteRun(",1,A,B,C,1-2-3,9600,CM\r\n,2,A\nB,B,C,1-2-4,9600,CM\r\n", {"-a", "-k"});
  EXPECT_NE(r.report.find("       2 Total Lines"), std::string::npos);
  EXPECT_NE(r.report.find("    out of range               \n C"), std::string::npos);
}

TEST(BadNodelistTest, OneStrayCrLeavesAUnixListUnixAndWarningsTellWhatWasNotRead) {
  // A Unix list of 2,000 entries with one CR in its first line: the lone LFs
  // dominate, so it is still read line by line.
  std::string unix_list = ",1,A,B,C,1-2-3,9600,CM\r";
  for (int i = 2; i <= 2000; ++i) unix_list += "," + std::to_string(i) + ",A,B,C,1-2-3,9600,CM\n";
  RunResult r = ExpectCompleteRun(unix_list, {"-k"});
  EXPECT_NE(r.report.find("    2000 Total Lines"), std::string::npos);
  EXPECT_NE(r.report.find("Congratulations!  No flag errors found!"), std::string::npos);

  // The console says what was left unread, after the counter's line and
  // before the elapsed time.
  const std::string entry = ",1,A,B,C,1-2-3,9600,CM\r\n";
  const std::string unread = " warning - 22 bytes after the end-of-file mark not read\r\n";
  const std::string none = " warning - no entries read\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string warnings;
  } cases[] = {
      {"an entry", entry, ""},
      {"padding behind the mark", entry + "\x1a\r\n\x1a\x1a\x1a\n", ""},
      {"an entry behind the mark", entry + "\x1a" + entry + "\x1a", unread},
      {"only the mark", "\x1a", none},
      {"only comments", ";A one\r\n;S two\r\n", none},
      {"data behind a mark at the start", "\x1a" + entry, unread + none},
      {"an empty file", "", ""},
  };
  for (const auto& c : cases) {
    r = ExpectCompleteRun(c.bytes);
    const std::size_t at = r.console.find("\r\n elapsed time");
    ASSERT_NE(at, std::string::npos) << c.name;
    const std::size_t counter = r.console.find(" reading line #   : ");
    ASSERT_NE(counter, std::string::npos) << c.name;
    const std::size_t counter_end = r.console.find("\r\n", counter) + 2;
    EXPECT_EQ(r.console.substr(counter_end, at + 2 - counter_end), c.warnings) << c.name;
  }
}

// The nodelist or the configuration is a FIFO whose writer is already
// waiting: it is opened once, so the run neither hangs nor loses the data.
TEST(BadNodelistTest, FifoWhoseWriterIsWaiting) {
  const std::string entries = ",1,S,T,O,1-2-3,9600,CM\r\n,2,S,T,O,1-2-3,9600,XA\r\n";
  for (const char* fifo_name : {"nodelist", "nvet.cfg"}) {
    for (int round = 0; round < 5; ++round) {
      TempDir dir;
      const std::string fifo = dir.path() + "/" + fifo_name;
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      if (std::string(fifo_name) == "nodelist") {
        dir.Write("nvet.cfg", Config());
      } else {
        dir.Write("nodelist", entries);
      }
      const std::string bytes = std::string(fifo_name) == "nodelist" ? entries : Config();
      const pid_t writer = fork();
      ASSERT_GE(writer, 0);
      if (writer == 0) {
        signal(SIGPIPE, SIG_IGN);
        const int fd = open(fifo.c_str(), O_WRONLY);
        const bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        _exit(ok ? 0 : 1);
      }
      usleep(20 * 1000);  // the writer waits in its open
      const RunResult r = RunProgram("/usr/bin/timeout", {"10", FixedClockBinary(), "-k", "nodelist"}, dir.path());
      kill(writer, SIGKILL);
      waitpid(writer, nullptr, 0);
      EXPECT_EQ(r.status, 0) << fifo_name << " round " << round << ": " << r.console.substr(0, 300);
      EXPECT_NE(r.report.find("       2 Total Lines"), std::string::npos) << fifo_name << " round " << round;
      EXPECT_NE(r.report.find("       1 - XA"), std::string::npos) << fifo_name << " round " << round;
    }
  }
}

TEST(BadNodelistTest, LongLinesAreCutAt255) {
  const std::string entry = ",1,Sys,Town,Op,1-2-3,9600,CM," + std::string(10000, 'A') + "\r\n";
  RunResult r = ExpectCompleteRun(entry + entry);
  EXPECT_NE(r.report.find(" longest   255 ,1,Sys"), std::string::npos);
  // One line of 50 MB without any line end.
  r = ExpectCompleteRun(std::string(50u << 20, 'x'));
  EXPECT_NE(r.report.find(" longest   255 xxx"), std::string::npos);
}

TEST(BadNodelistTest, RandomBytesAndEveryByteValue) {
  ExpectCompleteRun(RandomBytes(10u << 20, 7), {"-a", "-p", "-h", "-k"});
  ExpectCompleteRun(RandomBytes(10u << 20, 8), {"-s"});
  std::string every;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == 0x1a) continue;
    every += ",1,Sys" + std::string(1, static_cast<char>(b)) + ",Town,Op,1-2-3,9600,CM," +
             std::string(1, static_cast<char>(b)) + "X,U" + std::string(1, static_cast<char>(b)) + "\r\n";
  }
  ExpectCompleteRun(every, {"-a", "-p", "-h", "-k"});
  ExpectCompleteRun(every, {"-s"});
}

TEST(BadNodelistTest, LargeNetsHubsAndFlagLists) {
  std::string net = "Host,1,Net,Town,Op,1-2-3,9600,CM\r\n";
  for (int i = 1; i <= 200000; ++i) net += "," + std::to_string(i) + ",S,T,O,1-2-" + std::to_string(i) + ",9600,CM\r\n";
  net += ",77,S,T,O,1-2-3,9600,CM\r\n";  // one duplicate at the end
  RunResult r = ExpectCompleteRun(net, {"-k"});
  EXPECT_NE(r.report.find("         1 Node Dupes"), std::string::npos);
  EXPECT_NE(r.report.find("  200001 Nodes"), std::string::npos);

  std::string hubs = "Host,1,Net,Town,Op,1-2-3,9600,CM\r\n";
  for (int i = 1; i <= 5000; ++i) {
    hubs += "Hub," + std::to_string(i) + ",H,T,O,9-9-" + std::to_string(i) + ",9600,CM\r\n";
    const int phone = i <= 4000 ? i : 0;
    hubs += "," + std::to_string(i) + ",N,T,O,9-9-" + std::to_string(phone) + ",9600,CM\r\n";
  }
  r = ExpectCompleteRun(hubs);
  // Hubs 4001 to 5000 have phones no later entry repeats.
  EXPECT_NE(r.report.find("  -Total-    5001   1000  20.00%"), std::string::npos);

  std::string many = ",1,S,T,O,1-2-3,9600";
  while (many.size() + 2 <= 255) many += ",A";
  r = ExpectCompleteRun(many + "\r\n" + many + ",A\r\n", {"-k"});
  // 118 flags on each line (the cut at 255 leaves the second line the
  // same): of each only the first 33 are looked at.
  EXPECT_NE(r.report.find("                /1  too many flags             118 O\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("      66 - A\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("      1056 Duplicate\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("         2 Too Many Flags\r\n"), std::string::npos);
}

TEST(BadConfigTest, MissingDirectoryRandomAndHuge) {
  TempDir dir;
  const std::string ndl = dir.Write("nodelist", ",1,S,T,O,1-2-3,9600,CM\r\n");
  RunResult r = RunInProcess({"-c" + dir.path() + "/missing.cfg", ndl});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.report, "");
  EXPECT_NE(r.console.find(" error - config file '" + dir.path() + "/missing.cfg' not found\r\n"), std::string::npos);
  r = RunInProcess({"-c" + dir.path(), ndl});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" error - config file '" + dir.path() + "' not found\r\n"), std::string::npos);

  // Random bytes: the run stops at the first line whose keyword is none of
  // the four; here the very first line holds no blank-separated keyword.
  const std::string random_cfg = dir.Write("random.cfg", "\x01\x02zz\r\n" + RandomBytes(4096, 3));
  r = RunInProcess({"-c" + random_cfg, ndl});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" error in " + random_cfg + " line 1\r\n"), std::string::npos) << r.console;
  EXPECT_EQ(r.report, "");

  // 100,000 VALID and 50,000 SUGGEST lines, and a line of 100,000 characters.
  std::string big;
  for (int i = 0; i < 100000; ++i) big += "VALID F" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 50000; ++i) big += "suggest g" + std::to_string(50000 - i) + " -> F" + std::to_string(i) + "\r\n";
  big += "VALID " + std::string(100000, 'L') + "\r\n";
  const std::string big_cfg = dir.Write("big.cfg", big);
  const auto start = std::chrono::steady_clock::now();
  r = RunInProcess({"-k", "-c" + big_cfg, ndl});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_LT(seconds, 20.0);  // sorting is n log n; a quadratic tidy would take minutes
  EXPECT_NE(r.report.find("       0 - Total\r\n"), std::string::npos);
}

// Runs of the real program: channels that cannot be written.
TEST(BadOutputTest, ReportThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  dir.Write("nvet.cfg", Config());
  dir.Write("nodelist", ",1,S,T,O,1-2-3,9600,CM\r\n");
  RunResult r = RunProgram(NvetBinary(), {"nodelist"}, dir.path(), "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" error - cannot write the report to standard output: No space left on device\r\n"),
            std::string::npos)
      << r.console;
  r = RunProgram(NvetBinary(), {"nodelist"}, dir.path(), "&-");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" error - cannot write the report to standard output: Bad file descriptor\r\n"),
            std::string::npos)
      << r.console;
}

TEST(BadOutputTest, ConsoleThatCannotBeWrittenIsIgnored) {
  TempDir dir;
  dir.Write("nvet.cfg", Config());
  dir.Write("nodelist", ",1,S,T,O,1-2-3,9600,CM\r\n,0,S,T,O,1-2-3,9600,CM\r\n");
  const RunResult want = RunProgram(FixedClockBinary(), {"-k", "nodelist"}, dir.path());
  ASSERT_EQ(want.status, 0);
  for (const char* console : {"/dev/full", "&-"}) {
    const std::string cmd = "cd '" + dir.path() + "' && '" + FixedClockBinary() + "' -k nodelist >out 2>" + console;
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << console;
    EXPECT_EQ(WEXITSTATUS(rc), 0) << console;
    EXPECT_EQ(ReadFile(dir.path() + "/out"), want.report) << console;
  }
}

TEST(SignalTest, InterruptEndsTheRunAtOnce) {
  TempDir dir;
  dir.Write("nvet.cfg", Config());
  const std::string fifo = dir.path() + "/nodelist";
  for (const int sig : {SIGINT, SIGTERM}) {
    // The nodelist is a pipe that stays open: the run is in its reading loop
    // when the signal comes, waiting for more lines.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    std::string lines;
    int count = 0;
    for (; lines.size() < 100000; ++count) lines += ",1,S,T,O,1-2-3,9600,CM\r\n";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(99);
      const std::string out = dir.path() + "/out";
      const std::string err = dir.path() + "/err";
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(98);
      close(writer);
      execl(NvetBinary().c_str(), "nvet", "nodelist", static_cast<char*>(nullptr));
      _exit(97);
    }
    ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // Wait until the run has taken every line from the pipe and sleeps in its
    // next read.
    const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 1000; ++i) {
      int unread = -1;
      ioctl(writer, FIONREAD, &unread);
      const std::string stat = ReadFile(stat_path);
      const std::size_t paren = stat.rfind(") ");
      if (unread == 0 && paren != std::string::npos && stat[paren + 2] == 'S') break;
      usleep(10 * 1000);
    }
    usleep(20 * 1000);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    close(writer);
    unlink(fifo.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    const std::string console = ReadFile(dir.path() + "/err");
    // The count of the lines read, the line ended, and where the run stopped.
    const std::string n = std::to_string(count);
    EXPECT_TRUE(console.ends_with(" reading line #   : " + std::string(6 - n.size(), ' ') + n +
                                  "\r\n interrupted at line " + n + "\r\n"))
        << console.substr(console.size() > 200 ? console.size() - 200 : 0);
    // Not a terminal: no cursor sequences at all.
    EXPECT_EQ(console.find('\x1b'), std::string::npos);
  }
}

}  // namespace
}  // namespace nvet::testing
