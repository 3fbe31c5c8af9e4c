// Whole runs on nodelists as they are distributed: archived, compressed, and
// rebuilt from last week's list and a nodediff (--apply), and the copy of the
// checked list (--write).
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/io/nodelist_crc.h"
#include "tests/testutil.h"

namespace nvet::testing {
namespace {

namespace fs = std::filesystem;

// The shell's command -v looks the tool up on the PATH. Callers leave out their archive cases when
// this returns false, so a machine without the tool passes the tests, with only the printed line
// to tell of it.
bool Have(const std::string& tool) {
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0) return true;
  std::printf("%s not found: its archives are not tried\n", tool.c_str());
  return false;
}

// The braces put the whole command list under one redirection, while a redirection inside the
// command, such as gzip's into sample.gz, still takes effect. The ASSERT leaves only this
// function: after a failed command the calling test goes on. The directory stands between single
// quotes, so its path must not contain one.
void Sh(const std::string& dir, const std::string& command) {
  ASSERT_EQ(std::system(("cd '" + dir + "' && { " + command + "; } >/dev/null 2>&1").c_str()), 0) << command;
}

std::string Config() { return "-c" + SourceDir() + "/nvet.cfg"; }

// The report and console with the nodelist's name taken out.
std::string WithoutListName(const std::string& s) {
  // The class [^\r]* stops at the carriage return, so just the path on this one line is replaced
  // and the rest of the text still takes part in the comparison. Being static, the pattern is
  // compiled once.
  static const std::regex line(" using nodelist   : [^\r]*\r\n");
  return std::regex_replace(s, line, " using nodelist   : -\r\n");
}

// Pads with zeros on the left, so 42 becomes 00042. The value must not exceed 99999: with six
// digits the unsigned 5 - s.size() would wrap around to a huge count.
std::string FiveDigits(unsigned v) {
  std::string s = std::to_string(v);
  return std::string(5 - s.size(), '0') + s;
}

// The sample nodelist in a ZIP, a gzip and a 7-Zip file gives the report of
// the plain file; only the nodelist line differs and names the member.
TEST(ArchiveRunTest, ArchivedListsGiveThePlainReport) {
  TempDir dir;
  // The list is written under the name NODELIST.362, which is also the member name that each
  // archive made below carries.
  const std::string list = ReadFile(SourceDir() + "/sample/nodelist.smp");
  dir.Write("NODELIST.362", list);
  const RunResult plain = RunInProcess({"-a", "-p", "-h", "-k", Config(), dir.path() + "/NODELIST.362"});
  ASSERT_EQ(plain.status, 0);
  const struct {
    const char* tool;
    const char* command;
    const char* file;
  } cases[] = {
      {"zip", "zip -q NODELIST.Z62 NODELIST.362", "NODELIST.Z62"},
      {"gzip", "gzip -c NODELIST.362 > sample.gz", "sample.gz"},
      {"7z", "7z a -bd NODELIST.762 NODELIST.362", "NODELIST.762"},
  };
  // Each tool is tried on its own, so a missing 7z does not keep the zip and gzip cases from
  // running.
  for (const auto& c : cases) {
    if (!Have(c.tool)) continue;
    Sh(dir.path(), c.command);
    const std::string path = dir.path() + "/" + c.file;
    const RunResult got = RunInProcess({"-a", "-p", "-h", "-k", Config(), path});
    EXPECT_EQ(got.status, 0) << c.file;
    EXPECT_EQ(WithoutListName(got.report), WithoutListName(plain.report)) << c.file;
    EXPECT_EQ(WithoutListName(got.console), WithoutListName(plain.console)) << c.file;
    // The member name comes from inside the archive, not from the archive's file name: gzip stores
    // the original name in its header, so even sample.gz has to be shown with NODELIST.362.
    const std::string shown = " using nodelist   : " + path + " (NODELIST.362)\r\n";
    EXPECT_NE(got.report.find(shown), std::string::npos) << c.file;
    EXPECT_NE(got.console.find(shown), std::string::npos) << c.file;
  }
}

// Failure stops: the line on the report and the console, exit 1, nothing else
// on the report.
TEST(ArchiveRunTest, FailureStops) {
  TempDir dir;
  const std::string list = ReadFile(SourceDir() + "/sample/nodelist.smp");
  dir.Write("NODELIST.362", list);
  dir.Write("NODELIST.355", list);
  // The length is given because the text ends in NUL bytes, which a plain C string would lose: 2
  // leading bytes, 12 of the name and 4 NULs make 18.
  dir.Write("NODELIST.A62", std::string("\x1a\x08NODELIST.362\0\0\0\0", 18));
  const std::string arc = dir.path() + "/NODELIST.A62";
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{Config(), arc},
       " nvet v2.7 error - nodelist '" + arc +
           "' is an ARC archive, which nvet cannot read: unpack it first (Debian's nomarch package does)"},
      {{Config(), "--apply=" + dir.path() + "/missing", dir.path() + "/NODELIST.362"},
       " nvet v2.7 error - nodediff '" + dir.path() + "/missing' not found"},
      {{Config(), "--write=" + dir.path() + "/no/such/folder/x", dir.path() + "/NODELIST.362"},
       " nvet v2.7 error - cannot write '" + dir.path() + "/no/such/folder/x': No such file or directory"},
  };
  for (const auto& c : cases) {
    const RunResult got = RunInProcess(c.args);
    EXPECT_EQ(got.status, 1) << c.line;
    // The report is compared as a whole, so any further line on it fails the test; the console may
    // hold other text and is only searched.
    EXPECT_EQ(got.report, c.line + "\r\n");
    EXPECT_NE(got.console.find(c.line + "\r\n"), std::string::npos) << got.console;
  }
  // A switch without its file name: the command line's failure, on the console.
  for (const std::vector<std::string>& args : {std::vector<std::string>{Config(), "--write"},
                                               std::vector<std::string>{"--write=", dir.path() + "/NODELIST.362"},
                                               std::vector<std::string>{"--apply", "-k", dir.path() + "/NODELIST.362"}}) {
    // The three argument lists cover a switch at the very end, an empty name after the equals
    // sign, and a following switch, -k, that must not be taken for the file name. Unlike the
    // failures above, these leave the report empty.
    const RunResult got = RunInProcess(args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.report, "");
    EXPECT_NE(got.console.find(" names no file\r\n"), std::string::npos) << got.console;
  }
  if (Have("zip")) {
    Sh(dir.path(), "zip -q two.zip NODELIST.362 NODELIST.355");
    const RunResult got = RunInProcess({Config(), dir.path() + "/two.zip"});
    EXPECT_EQ(got.status, 1);
    // The members are expected in the order in which they were given to zip, not sorted: 362 comes
    // before 355.
    EXPECT_EQ(got.report, " nvet v2.7 error - nodelist '" + dir.path() +
                              "/two.zip' holds no single nodelist; its members: 'NODELIST.362', 'NODELIST.355'\r\n");
  }
}

// A configuration file is read as it is, never unpacked: a zipped one is not
// the configuration inside it (its bytes make a bad line), so the run is not
// that of the file inside.
TEST(ArchiveRunTest, ConfigurationsAreNotUnpacked) {
  if (!Have("zip")) return;
  TempDir dir;
  dir.Write("nvet.cfg", ReadFile(SourceDir() + "/nvet.cfg"));
  dir.Write("NODELIST.362", ReadFile(SourceDir() + "/sample/nodelist.smp"));
  Sh(dir.path(), "zip -q cfg.zip nvet.cfg");
  const std::string cfg = dir.path() + "/cfg.zip";
  const RunResult zipped = RunInProcess({"-c" + cfg, dir.path() + "/NODELIST.362"});
  const RunResult plain = RunInProcess({"-c" + dir.path() + "/nvet.cfg", dir.path() + "/NODELIST.362"});
  // The two runs name different configuration paths, so this line would differ in any case. It is
  // removed because otherwise the inequality at the end would hold even if the zipped file had
  // been unpacked and used.
  static const std::regex config_line(" using config     : [^\r]*\r\n");
  const auto without_config = [](const std::string& s) { return std::regex_replace(s, config_line, ""); };
  // The plain run has to succeed first; two differing failures would prove nothing about the
  // configuration.
  ASSERT_EQ(plain.status, 0);
  EXPECT_NE(without_config(zipped.report), without_config(plain.report));
}

// A ZIP whose member data is damaged is found out while it is read, or at
// its end by its CRC: the run stops with the library's reason and exit 1,
// without the closing reports.
TEST(ArchiveRunTest, DamageFoundWhileReading) {
  if (!Have("zip")) return;
  TempDir dir;
  std::string list = ReadFile(SourceDir() + "/sample/nodelist.smp");
  dir.Write("NODELIST.362", list);
  Sh(dir.path(), "zip -q -0 NODELIST.Z62 NODELIST.362");  // stored: a flipped byte keeps the data readable
  std::string zip = ReadFile(dir.path() + "/NODELIST.Z62");
  // Searching the archive for 40 bytes of the plain text works only because the member is stored
  // uncompressed. The list must be longer than 1000 bytes, or substr throws.
  const std::size_t at = zip.find(list.substr(1000, 40));
  ASSERT_NE(at, std::string::npos);
  // Flipping the lowest bit changes one byte and no length, so the archive's structure stays
  // intact and the checksum is what gives the damage away.
  zip[at] = static_cast<char>(zip[at] ^ 0x01);
  const std::string path = dir.Write("BAD.Z62", zip);
  const RunResult got = RunInProcess({Config(), path});
  EXPECT_EQ(got.status, 1);
  const std::string line = " nvet v2.7 error - nodelist '" + path + " (NODELIST.362)' cannot be read: ZIP bad CRC";
  // On failure only the last 300 bytes of the report are printed. The size is tested first because
  // the unsigned subtraction would wrap around for a shorter report.
  EXPECT_NE(got.report.find(line), std::string::npos) << got.report.substr(got.report.size() > 300 ? got.report.size() - 300 : 0);
  EXPECT_NE(got.console.find(line), std::string::npos);
  EXPECT_EQ(got.report.find(" === Error Totals"), std::string::npos);
}

// Last week's list, this week's list and the nodediff between them.
struct Week {
  // Each string holds the bytes of a complete file with CR LF line ends; the two lists also end
  // with the 0x1A mark, the nodediff does not.
  std::string old_list, new_list, diff;
};

// Builds both lists from one body, so that the nodediff below, written by hand, matches them line
// for line. A change to the bodies needs new counts in its commands.
Week MakeWeek() {
  const std::vector<std::string> body_old = {
      ";S",
      "Zone,1,Zone_One,Town,Sysop_One,1-555-1000,9600,CM,XA,V32B",
      "Host,10,Net_Ten,Town,Sysop_Ten,1-555-1010,9600,CM,XA",
      ",1,Node_One,Town,Sysop_A,1-555-1011,9600,XA",
      ",2,Node_Two,Town,Sysop_B,1-555-1012,9600,XA",
      ",3,Node_Three,Town,Sysop_C,1-555-1013,9600,XA",
  };
  // Index 4 is node 2, after the comment, zone, host and node 1 lines at 0 to 3.
  std::vector<std::string> body_new = body_old;
  body_new.erase(body_new.begin() + 4);                                   // node 2 leaves
  body_new.push_back(",4,Node_Four,Town,Sysop_D,1-555-1014,9600,XA,ZZ");  // node 4 comes, with a bad flag
  // The header carries the CRC, so its own text cannot be part of the sum: an empty line is added
  // first, then the body lines without their line ends.
  const auto header = [](const std::string& day, const std::vector<std::string>& body) {
    NodelistCrc crc;
    crc.AddLine("");
    for (const std::string& l : body) crc.AddLine(l);
    return ";A Test list -- Day number " + day + " : " + FiveDigits(crc.value());
  };
  Week w;
  std::vector<std::string> old_lines = {header("355", body_old)};
  old_lines.insert(old_lines.end(), body_old.begin(), body_old.end());
  std::vector<std::string> new_lines = {header("362", body_new)};
  new_lines.insert(new_lines.end(), body_new.begin(), body_new.end());
  w.old_list = Crlf(old_lines) + "\x1a";
  w.new_list = Crlf(new_lines) + "\x1a";
  // The first line repeats the old header, which ties the nodediff to its list. Then D1 drops that
  // header and A1 adds the new one, C4 copies the comment, zone, host and node 1, D1 drops node 2,
  // C1 copies node 3 and A1 adds node 4. The D and C counts, 1 + 4 + 1 + 1, use up all 7 old
  // lines.
  w.diff = Crlf({old_lines[0], "D1", "A1", new_lines[0], "C4", "D1", "C1", "A1", body_new.back()});
  return w;
}

TEST(ApplyRunTest, TheRebuiltListIsCheckedAndKept) {
  TempDir dir;
  const Week w = MakeWeek();
  const std::string old_path = dir.Write("NODELIST.355", w.old_list);
  const std::string new_path = dir.Write("NEW.362", w.new_list);
  const std::string diff_path = dir.Write("NODEDIFF.362", w.diff);
  // The reference is a run on this week's list itself; the rebuilt list has to give the same
  // report, including the complaint about node 4's flag.
  const RunResult want = RunInProcess({"-k", Config(), new_path});
  ASSERT_EQ(want.status, 0);
  const std::string kept = dir.path() + "/kept/NODELIST.362";
  // The copy gets a directory of its own, so that counting its entries afterwards shows any
  // temporary file left beside it.
  fs::create_directory(dir.path() + "/kept");
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"-k", Config(), "--apply", diff_path, "--write", kept, old_path},
           std::vector<std::string>{"--apply=" + diff_path, "-k", old_path, Config(), "--write=" + kept},
       }) {
    // Without this the second round could pass on the copy left by the first. Removing a file that
    // does not exist is no error.
    fs::remove(kept);
    const RunResult got = RunInProcess(args);
    EXPECT_EQ(got.status, 0) << got.console;
    EXPECT_EQ(WithoutListName(got.report), WithoutListName(want.report));
    const std::string shown = " using nodelist   : " + old_path + " + " + diff_path + "\r\n";
    EXPECT_NE(got.report.find(shown), std::string::npos) << got.report.substr(0, 300);
    // Compared byte for byte, line ends and final 0x1A included.
    EXPECT_TRUE(ReadFile(kept) == w.new_list) << "the kept list differs from this week's";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/kept"), fs::directory_iterator()), 1)
        << "a temporary file is left";
  }
  // Both files archived.
  if (Have("zip") && Have("gzip")) {
    // The -k switch makes gzip keep the plain nodediff beside the compressed one.
    Sh(dir.path(), "zip -q NODELIST.Z55 NODELIST.355 && gzip -k NODEDIFF.362");
    const std::string zold = dir.path() + "/NODELIST.Z55";
    const std::string zdiff = dir.path() + "/NODEDIFF.362.gz";
    const RunResult got = RunInProcess({"-k", Config(), "--apply", zdiff, zold});
    EXPECT_EQ(got.status, 0) << got.console;
    EXPECT_EQ(WithoutListName(got.report), WithoutListName(want.report));
    EXPECT_NE(got.report.find(" using nodelist   : " + zold + " (NODELIST.355) + " + zdiff + " (NODEDIFF.362)\r\n"),
              std::string::npos);
  }
}

TEST(ApplyRunTest, ANodediffThatDoesNotFitStopsTheRunBeforeAnyReport) {
  TempDir dir;
  const Week w = MakeWeek();
  const std::string old_path = dir.Write("NODELIST.355", w.old_list);
  std::string bad_crc = w.diff;
  bad_crc.replace(bad_crc.find(" : ", bad_crc.find("D1")), 8, " : 12345");
  const std::string kept = dir.path() + "/kept.362";
  const struct {
    const char* name;
    std::string diff;
    std::string words;
  } cases[] = {
      {"wrong list", Crlf({";A another list", "C7"}), "line 1: is not the first line of nodelist '" + old_path + "'"},
      {"bad CRC", bad_crc, "line 4: the rebuilt list's CRC is "},
      {"bad command", Crlf({w.old_list.substr(0, w.old_list.find('\r')), "C3", "E1"}),
       "line 3: 'E1' is not a command: A, C or D with a count of 1 to 32767"},
  };
  for (const auto& c : cases) {
    // Every case overwrites the same file name, which is why the directory must hold exactly two
    // files at the end: the old list and the last nodediff.
    const std::string diff_path = dir.Write("NODEDIFF.362", c.diff);
    const RunResult got = RunInProcess({Config(), "--apply", diff_path, "--write=" + kept, old_path});
    EXPECT_EQ(got.status, 1) << c.name;
    // Only the start of the line is compared, since the CRC message goes on with further text
    // after these words.
    const std::string start = " nvet v2.7 error - nodediff '" + diff_path + "' " + c.words;
    EXPECT_EQ(got.report.substr(0, start.size()), start) << c.name << ": " << got.report;
    // The first line end has to be the last two bytes of the report, which means there is exactly
    // one line.
    EXPECT_EQ(got.report.find("\r\n"), got.report.size() - 2) << c.name << ": the report is the failure line alone";
    EXPECT_NE(got.console.find(start), std::string::npos) << c.name;
    EXPECT_FALSE(fs::exists(kept)) << c.name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
      << "a temporary file is left";
}

TEST(WriteRunTest, TheCopyIsTheFileAsReadAndOnlyAfterARunThatEndedWell) {
  TempDir dir;
  std::string list = ReadFile(SourceDir() + "/sample/nodelist.smp");
  // These bytes are not part of the checked entries, but the copy still has to contain them.
  list += "bytes after the end-of-file mark";
  const std::string path = dir.Write("NODELIST.362", list);
  const std::string kept = dir.path() + "/copy.362";
  RunResult got = RunInProcess({Config(), "--write", kept, path});
  EXPECT_EQ(got.status, 0);
  EXPECT_TRUE(ReadFile(kept) == list) << "the copy of a plain list differs";
  // The report is today's: --write adds nothing to it.
  EXPECT_EQ(got.report, RunInProcess({Config(), path}).report);
  if (Have("gzip")) {
    // The plain list must stay, because the runs further down read it again.
    Sh(dir.path(), "gzip -k NODELIST.362");
    fs::remove(kept);
    got = RunInProcess({Config(), "--write=" + kept, path + ".gz"});
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(ReadFile(kept) == list) << "the unpacked copy differs";
  }
  // A run that fails (here: no configuration) leaves no copy and no temporary file.
  fs::remove(kept);
  got = RunInProcess({"-c" + dir.path() + "/missing.cfg", "--write=" + kept, path});
  EXPECT_EQ(got.status, 1);
  EXPECT_FALSE(fs::exists(kept));
  for (const auto& e : fs::directory_iterator(dir.path())) {
    // The leading dot matters: it matches a temporary name built around the copy's name, but not
    // copy.362 itself.
    EXPECT_EQ(e.path().filename().string().find(".copy.362"), std::string::npos) << e.path();
  }
  // The copy gets the modes of a new file, not those of a private temporary one.
  got = RunInProcess({Config(), "--write=" + kept, path});
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of
  // 022, for example, makes the expected mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Every real nodelist, zipped, gives the report of the plain file.
TEST(ArchiveRunTest, RealNodelistsZipped) {
  const std::string data = RealNodelists();
  if (data.empty()) GTEST_SKIP() << "NVET_REAL_NODELISTS names no directory of real nodelists";
  if (!Have("zip")) GTEST_SKIP() << "zip not found";
  TempDir dir;
  int runs = 0;
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string name = e.path().filename().string();
    const std::string zip = dir.path() + "/" + name + ".zip";
    // Running in the list's own directory with -j stores the bare file name as the member name.
    Sh(e.path().parent_path().string(), "zip -q -j '" + zip + "' '" + name + "'");
    const std::vector<std::string> switches = {"-a", "-p", "-h", "-k", Config()};
    std::vector<std::string> plain_args = switches, zip_args = switches;
    plain_args.push_back(e.path().string());
    zip_args.push_back(zip);
    const RunResult plain = RunInProcess(plain_args);
    const RunResult zipped = RunInProcess(zip_args);
    // The statuses are compared with each other, not with 0: a real list may fail, as long as it
    // does so both ways.
    EXPECT_EQ(zipped.status, plain.status) << name;
    EXPECT_TRUE(WithoutListName(zipped.report) == WithoutListName(plain.report)) << name;
    EXPECT_TRUE(WithoutListName(zipped.console) == WithoutListName(plain.console)) << name;
    ++runs;
  }
  // An empty directory would otherwise pass without having compared anything.
  EXPECT_GE(runs, 1);
}

}  // namespace
}  // namespace nvet::testing
