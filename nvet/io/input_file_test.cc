/*
 * Checks how InputFile tells, opens and reads plain, compressed and archived lists, and tests the
 * helpers that pick or name a member on their own. Most tests go one way: Pack stages members on
 * disk and runs an outside packer over them, then OpenAndRead opens the result and gathers the
 * error, member name and bytes for comparison. SampleList supplies the content that must come back
 * unchanged. Archives are made at run time, so cases whose packer is missing from the PATH are
 * mostly passed over instead of failing. Each test works in its own temporary directory and shares
 * no state with the others.
 */
#include "nvet/io/input_file.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace nvet {
namespace {

using testing::TempDir;

// One entry for Pack to stage. Entries are made in list order, so a folder has to stand before the
// members inside it, as "a" does before "a/NET.362".
struct Member {
  std::string name;
  std::string data;
  bool folder = false;
};

// True when `tool` is on the PATH; says so when it is not.
bool Have(const std::string& tool) {
  // The shell answers status 0 only when it finds the tool.
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0) return true;
  std::printf("%s not found: its archives are not tried\n", tool.c_str());
  return false;
}

// Runs a shell command inside `dir` and answers the raw status of std::system, 0 for success. The
// braces group the command so that the redirection silences all of it, even when it has several
// parts. `dir` is put in single quotes and so must not contain one.
int Sh(const std::string& dir, const std::string& command) {
  return std::system(("cd '" + dir + "' && { " + command + "; } >/dev/null 2>&1").c_str());
}

// Packs `members` with a standard tool into dir/`file`; `command` is the
// tool's command line with @ for the archive's path and * for the members.
// Answers the path, or nothing when the tool is missing.
std::string Pack(const TempDir& dir, const std::string& tool, const std::string& command,
                 const std::string& file, const std::vector<Member>& members) {
  if (!Have(tool)) return {};
  // The stage directory carries the archive's name, so one TempDir can serve several Pack calls as
  // long as each `file` is different; a repeated name would make mkdir fail.
  const std::string stage = dir.path() + "/stage-" + file;
  std::string names;
  EXPECT_EQ(::mkdir(stage.c_str(), 0700), 0);
  for (const Member& m : members) {
    const std::string at = stage + "/" + m.name;
    if (m.folder) {
      EXPECT_EQ(::mkdir(at.c_str(), 0700), 0);
    } else {
      const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      EXPECT_EQ(::write(fd, m.data.data(), m.data.size()), static_cast<ssize_t>(m.data.size()));
      ::close(fd);
    }
    names += " '" + m.name + "'";
  }
  // The archive path goes in first and needs an @ in the command, since replace throws when find
  // answers npos. The * is optional: "tar czf @ dir" names its folder itself.
  std::string c = command;
  c.replace(c.find('@'), 1, "'" + dir.path() + "/" + file + "'");
  if (const std::size_t star = c.find('*'); star != std::string::npos) c.replace(star, 1, names);
  // The tool runs inside the stage directory, so the archive stores relative names such as
  // "dir/nodelist.362". The archive itself lands one level up, outside what is being packed.
  EXPECT_EQ(Sh(stage, c), 0) << c;
  return dir.path() + "/" + file;
}

// A list of some size with every byte value in it, 0x1A last, and bytes
// after the 0x1A (they belong to the file all the same).
std::string SampleList() {
  std::string s = ";A Sample list -- Day number 362 : 00000\r\n";
  for (int i = 0; i < 3000; ++i) s += ",";
  // These lines bring the list to about 191 KB, so reading it takes many rounds of OpenAndRead's
  // 4096-byte buffer.
  for (int i = 0; i < 5000; ++i) s += "," + std::to_string(i) + ",Node,Town,Sysop,1-555-" + std::to_string(i) + ",300\r\n";
  for (int b = 0; b < 256; ++b) {
    // 0x1A is left out here so that the one near the end is the first in the list.
    if (b != 0x1A) s += static_cast<char>(b);
  }
  s += "\r\n\x1a tail";
  return s;
}

// What one pass through InputFile gave. An empty `error` means success; an empty `member` goes
// with a plain file or a failed Open.
struct Opened {
  std::string error;       // Open's or Read's words, or the InputError's text
  std::string member;
  std::string bytes;
};

// Opens `path` and reads the whole text `reads` times. It stops early when Open or Read answers
// nullptr, with the reason in `error`.
Opened OpenAndRead(const std::string& path, int reads = 1) {
  Opened o;
  std::unique_ptr<InputFile> f = InputFile::Open(path, "nodelist", &o.error);
  if (!f) return o;
  o.member = f->member();
  for (int i = 0; i < reads; ++i) {
    std::unique_ptr<ByteSource> s = f->Read(&o.error);
    if (!s) return o;
    // Each round starts empty, so `bytes` holds the last read only. With two reads, a second one
    // that did not start again at the first byte would show as a mismatch.
    o.bytes.clear();
    try {
      char buf[4096];
      for (std::size_t n; (n = s->Read(buf, sizeof buf)) > 0;) o.bytes.append(buf, n);
    } catch (const InputError& e) {
      // Damage can show up after some bytes were handed out, so `bytes` may hold the part read
      // before the failure.
      o.error = e.text;
    }
  }
  return o;
}

TEST(InputFileTest, ArchivesGiveTheMemberByteForByte) {
  const std::string list = SampleList();
  const std::vector<Member> one = {{"NODELIST.362", list}};
  // The third case has two names with 3-digit extensions; "NODELIST.362" wins because 362 ends in
  // the 62 of "Z62" and 361 does not. In the fourth, "NET" is not the archive's base name, so
  // "a/NET.362" is picked as the only 3-digit extension. gzip -n stores no name, so there the
  // member name comes from the file name less ".gz".
  const struct {
    const char* tool;
    const char* command;
    const char* file;
    std::vector<Member> members;
    const char* member;
  } cases[] = {
      {"zip", "zip -q -9 @ *", "NODELIST.Z62", one, "NODELIST.362"},
      {"zip", "zip -q -0 @ *", "stored.zip", one, "NODELIST.362"},
      {"zip", "zip -q @ *", "NODELIST.Z62", {{"README", "x"}, {"NODELIST.362", list}, {"nodelist.361", "y"}},
       "NODELIST.362"},
      {"zip", "zip -q -r @ *", "NODELIST.Z62", {{"README.TXT", "x"}, {"a", "", true}, {"a/NET.362", list}},
       "a/NET.362"},
      {"gzip", "gzip -c * > @", "stored-name.gz", one, "NODELIST.362"},
      {"gzip", "gzip -n -c * > @", "nameless.362.gz", one, "nameless.362"},
      {"bzip2", "bzip2 -c * > @", "n.362.bz2", one, "n.362"},
      {"xz", "xz -c * > @", "n.362.XZ", one, "n.362"},
      {"xz", "xz -c * > @", "compressed-list", one, "compressed-list"},
      {"tar", "tar czf @ dir", "list.tgz", {{"dir", "", true}, {"dir/nodelist.362", list}}, "dir/nodelist.362"},
      {"tar", "tar cjf @ *", "list.tar.bz2", one, "NODELIST.362"},
      {"7z", "7z a -bd @ *", "NODELIST.762", one, "NODELIST.362"},
      {"lha", "lha -aq @ *", "NODELIST.L62", one, "NODELIST.362"},
  };
  for (const auto& c : cases) {
    // A new directory for each case, because "NODELIST.Z62" appears more than once and its stage
    // directory can be made only once.
    TempDir dir;
    const std::string path = Pack(dir, c.tool, c.command, c.file, c.members);
    if (path.empty()) continue;
    const Opened o = OpenAndRead(path, 2);  // the second read starts again
    EXPECT_EQ(o.error, "") << c.file;
    EXPECT_EQ(o.member, c.member) << c.file;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both lists in full; the size is
    // shown instead.
    EXPECT_TRUE(o.bytes == list) << c.file << ": " << o.bytes.size() << " bytes";
  }
}

TEST(InputFileTest, PlainFilesAreHandedOnAsTheyAre) {
  TempDir dir;
  // The lone 0x1A begins like an ARC file but has no method byte, and "PK" is only the first half
  // of a ZIP signature. Both must pass as plain text.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a list longer than the look ahead", SampleList() + std::string(200000, 'x')},
      {"a lone 0x1A", "\x1a"},
      {"nothing", ""},
      {"one line without an end", ";A"},
      {"text that starts like no archive", "PK but not a zip\r\n"},
  };
  for (const auto& c : cases) {
    const Opened o = OpenAndRead(dir.Write("f", c.bytes), 2);
    EXPECT_EQ(o.error, "") << c.name;
    EXPECT_EQ(o.member, "") << c.name;
    EXPECT_TRUE(o.bytes == c.bytes) << c.name;
  }
  std::string error;
  EXPECT_EQ(InputFile::Open(dir.path() + "/missing", "nodelist", &error), nullptr);
  EXPECT_EQ(error, "not found");
  EXPECT_EQ(InputFile::Open(dir.path(), "nodelist", &error), nullptr);
  EXPECT_EQ(error, "is a directory");
}

TEST(InputFileTest, DamagedArchivesGiveTheLibrarysReason) {
  TempDir dir;
  const std::string list = SampleList();
  if (!Have("zip") || !Have("7z")) return;
  const std::vector<Member> one = {{"NODELIST.362", list}};
  const std::string zip = testing::ReadFile(Pack(dir, "zip", "zip -q @ *", "z.zip", one));
  const std::string gz = testing::ReadFile(Pack(dir, "gzip", "gzip -c * > @", "n.362.gz", one));
  const std::string seven = testing::ReadFile(Pack(dir, "7z", "7z a -bd @ *", "n.7z", one));
  const std::string bz = testing::ReadFile(Pack(dir, "bzip2", "bzip2 -c * > @", "n.362.bz2", one));
  const std::string xz = testing::ReadFile(Pack(dir, "xz", "xz -c * > @", "n.362.xz", one));
  // libarchive reads gzip without checking its CRC-32, so a flipped byte
  // there shows only where it breaks the deflate stream; bzip2 and xz check.
  const auto flip = [](std::string s) {
    // XOR with a nonzero value changes the byte whatever it was. The string is taken by copy, so
    // the whole archive stays usable for the other cases.
    s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x55);
    return s;
  };
  // The cuts hit different structures: half a ZIP loses the central directory at its end, 20 bytes
  // are less than a ZIP local header's fixed 30, 10 bytes off an xz file break its 12-byte footer,
  // and a 7-Zip file keeps its header at the end.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"zip cut short", zip.substr(0, zip.size() / 2)},
      {"zip with a flipped byte", flip(zip)},
      {"gzip cut short", gz.substr(0, gz.size() / 2)},
      {"bzip2 with a flipped byte", flip(bz)},
      {"xz with a flipped byte", flip(xz)},
      {"xz cut short", xz.substr(0, xz.size() - 10)},
      {"7-Zip cut short", seven.substr(0, seven.size() - 40)},
      {"zip header alone", zip.substr(0, 20)},
  };
  for (const auto& c : cases) {
    const Opened o = OpenAndRead(dir.Write(c.name, c.bytes));
    // Searched for, not compared whole, because Open's words begin with this phrase while an
    // InputError's text has the quoted file name before it.
    EXPECT_NE(o.error.find("cannot be read: "), std::string::npos) << c.name << ": " << o.error;
    EXPECT_EQ(o.error.find("cannot be read: not a complete archive"), std::string::npos)
        << c.name << ": the library gave no reason";
  }
}

TEST(InputFileTest, AnArchiveWithoutOneNodelistListsItsMembers) {

  // In "two.zip" neither base name matches and both extensions have 3 digits, so no rule picks
  // one. In "NODELIST.Z62" both 362 and 062 end in 62, which is just as undecided. Folders are not
  // listed, hence "none".
  const struct {
    const char* file;
    std::vector<Member> members;
    std::string want;
  } cases[] = {
      {"two.zip", {{"NODELIST.362", "a"}, {"NODELIST.355", "b"}},
       "holds no single nodelist; its members: 'NODELIST.362', 'NODELIST.355'"},
      {"NODELIST.Z62", {{"NODELIST.362", "a"}, {"NODELIST.062", "b"}},
       "holds no single nodelist; its members: 'NODELIST.362', 'NODELIST.062'"},
      {"none.zip", {{"README", "a"}, {"FILE_ID.DIZ", "b"}}, "holds no single nodelist; its members: 'README', 'FILE_ID.DIZ'"},
      {"folders.zip", {{"a", "", true}, {"a/b", "", true}}, "holds no single nodelist; its members: none"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = Pack(dir, "zip", "zip -q -r @ *", c.file, c.members);
    if (path.empty()) return;
    const Opened o = OpenAndRead(path);
    EXPECT_EQ(o.error, c.want) << c.file;
  }
}

TEST(InputFileTest, ArcAndArjAreToldAndRefused) {
  const std::string arc = "is an ARC archive, which nvet cannot read: unpack it first (Debian's nomarch package does)";
  const std::string arj = "is an ARJ archive, which nvet cannot read: unpack it first (Debian's arj package does)";
  // Explicit lengths keep the NUL bytes in the heads. The name field covers offsets 2 to 14:
  // twelve letters put the NUL at 14, the last place allowed, while "NODELIST.362xx" pushes it to
  // 16 and is refused as ARC.
  const struct {
    const char* name;
    std::string head;
    std::string want;
  } cases[] = {
      {"ARC", std::string("\x1a\x08NODELIST.362\0rest", 20), arc},
      {"ARC method 1, name at the end of its field", std::string("\x1a\x01" "ABCDEFGHIJKL\0", 15), arc},
      {"ARC method 12 is no ARC", std::string("\x1a\x0cNODELIST.362\0", 15), ""},
      {"no NUL in the name field", std::string("\x1a\x08NODELIST.362xx\0", 17), ""},
      {"a lone 0x1A", "\x1a", ""},
      {"ARJ", "\x60\xea\x29\x00", arj},
      {"text", ";A list", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UnreadableArchiveWords(c.head), c.want) << c.name;

  TempDir dir;
  std::string error;
  EXPECT_EQ(InputFile::Open(dir.Write("NODELIST.A62", cases[0].head), "nodelist", &error), nullptr);
  EXPECT_EQ(error, arc);
  if (Have("arj")) {
    dir.Write("NODELIST.362", SampleList());
    // ASSERT, because the checks after it mean nothing without the archive.
    ASSERT_EQ(Sh(dir.path(), "arj a NODELIST.J62 NODELIST.362"), 0);
    EXPECT_EQ(InputFile::Open(dir.path() + "/NODELIST.J62", "nodelist", &error), nullptr);
    EXPECT_EQ(error, arj);
  }
}

// A pipe gives its bytes once: a compressed stream is read through it, an
// archive whose member must be chosen is refused.
TEST(InputFileTest, Pipes) {
  // A refused pipe is closed while its writer may still write.
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  const std::string list = SampleList();
  if (!Have("zip")) return;
  const std::vector<Member> one = {{"n.362", list}};
  const std::string gz = testing::ReadFile(Pack(dir, "gzip", "gzip -c * > @", "n.362.gz", one));
  const std::string zip = testing::ReadFile(Pack(dir, "zip", "zip -q @ *", "n.zip", one));
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"plain", list, ""},
      {"gzip", gz, ""},
      {"zip", zip,
       "is an archive, and its member can only be chosen in a file that can be read twice: give the "
       "file's name, or unpack it first"},
  };
  for (const auto& c : cases) {
    const std::string fifo = dir.path() + "/fifo";
    // Asserted before the thread starts: leaving the test with an unjoined std::thread would end
    // the whole process.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits until a reader opens it, and the other way round, so the
    // writer needs a thread of its own.
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      for (std::size_t at = 0; at < c.bytes.size();) {
        const ssize_t w = ::write(fd, c.bytes.data() + at, c.bytes.size() - at);
        // With SIGPIPE ignored, a write to a pipe whose reader is gone fails with -1 and ends the
        // loop.
        if (w <= 0) break;
        at += static_cast<std::size_t>(w);
      }
      ::close(fd);
    });
    Opened o;
    std::unique_ptr<InputFile> f = InputFile::Open(fifo, "nodelist", &o.error);
    if (f) {
      std::unique_ptr<ByteSource> s = f->Read(&o.error);
      char buf[4096];
      for (std::size_t n; (n = s->Read(buf, sizeof buf)) > 0;) o.bytes.append(buf, n);
      EXPECT_EQ(f->Read(&o.error), nullptr) << c.name << ": a pipe cannot be read twice";
      EXPECT_EQ(o.error, "cannot be read twice (it is not a file)");
      // The expected error of the second Read is cleared so that the check against the table sees
      // only errors from the first pass.
      o.error.clear();
    }
    // Joining relies on the reading end being drained or closed; a writer facing a full pipe that
    // is still open would wait forever.
    writer.join();
    ::unlink(fifo.c_str());
    EXPECT_EQ(o.error, c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(o.bytes == list) << c.name;
    }
  }
  std::signal(SIGPIPE, old_handler);
}

TEST(ChooseMemberTest, Rules) {
  using Names = std::vector<std::string>;
  // `want` is an index into `members`. For "dir/NodeList.z62" both members have 3-digit
  // extensions, but only 162 ends in 62, so the answer is 1, with folders and case disregarded.
  // Two matches give nothing, never the first of them.
  const struct {
    const char* archive;
    Names members;
    std::optional<std::size_t> want;
  } cases[] = {
      {"x.zip", {"anything.txt"}, 0},
      {"NODELIST.Z62", {"NODELIST.362", "NODEDIFF.362"}, 0},
      {"NODELIST.Z62", {"readme", "nodelist.062"}, 1},
      {"dir/NodeList.z62", {"NODELIST.355", "sub/NODELIST.162"}, 1},
      {"NODELIST.Z62", {"NODELIST.362", "NODELIST.062"}, std::nullopt},
      {"NODELIST.Z62", {"NODELIST.355", "NODELIST.356"}, std::nullopt},
      {"NODELIST.Z62", {"NODELIST.355", "README"}, 0},
      {"NET.ZIP", {"README", "NET.123"}, 1},
      {"NET.ZIP", {"NET.123", "NET.124"}, std::nullopt},
      {"NET.ZIP", {"README", "FILES.BBS"}, std::nullopt},
      {"NET.ZIP", {"N.12", "N.1234", "N.12A"}, std::nullopt},
      {"NET.ZIP", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseMember(c.archive, c.members), c.want) << c.archive;
}

TEST(StreamMemberNameTest, StoredNameElseTheFileNameWithoutItsSuffix) {
  // ".gz" stays whole: removing the suffix would leave an empty name, which InputFile::plain()
  // takes to mean a plain file. "G62" is not a compression suffix, so that name stays as well.
  const struct {
    const char* file;
    const char* stored;
    const char* want;
  } cases[] = {
      {"x.gz", "NODELIST.362", "NODELIST.362"},
      {"dir/nodelist.362.gz", "", "nodelist.362"},
      {"NODELIST.362.GZ", "", "NODELIST.362"},
      {"n.362.bz2", "", "n.362"},
      {"n.362.xz", "", "n.362"},
      {"n.362.zst", "", "n.362"},
      {"n.362.Z", "", "n.362"},
      {"NODELIST.G62", "", "NODELIST.G62"},
      {".gz", "", ".gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(StreamMemberName(c.file, c.stored), c.want) << c.file;
}

}  // namespace
}  // namespace nvet
