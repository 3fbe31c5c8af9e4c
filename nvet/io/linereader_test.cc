#include "nvet/io/linereader.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/io/channels.h"
#include "tests/testutil.h"

namespace nvet {
namespace {

std::vector<std::string> ReadAll(const std::string& bytes, std::size_t buffer, bool detect = true) {
  testing::TempDir dir;
  const std::string path = dir.Write("f", bytes);
  LineReader in(::open(path.c_str(), O_RDONLY), "test file", buffer);
  if (detect && in.LooksLikeUnixLineEnds()) in.SetLineEnds(LineReader::LineEnds::kAny);
  std::vector<std::string> lines;
  while (!in.AtEnd()) lines.emplace_back(in.ReadLine());
  return lines;
}

using Lines = std::vector<std::string>;

struct Case {
  const char* name;
  std::string bytes;
  Lines want;
};

TEST(LineReaderTest, LineEndsAndEndOfData) {
  const std::string long_line = std::string(300, 'a') + "b";
  const Case cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"cr only", "a\rb\r", {"a", "b"}},
      {"lone lf stays a character", "a\nb\r\nc\r\n", {"a\nb", "c"}},
      {"no end on the last line", "a\r\nb", {"a", "b"}},
      {"only one lf belongs to the end", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"ctrl-z ends the data", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
      {"ctrl-z at a line start", "a\r\n\x1a\r\nb\r\n", {"a"}},
      {"empty file", "", {}},
      {"only ctrl-z", "\x1a", {}},
      {"only cr", "\r\r\r", {"", "", ""}},
      {"unix line ends", "a\nb\n\nc", {"a", "b", "", "c"}},
      {"long line cut, rest skipped", long_line + "\r\nx\r\n", {std::string(255, 'a'), "x"}},
      {"nul and 0xff are bytes", std::string("\0\xff,\r\n", 5), {std::string("\0\xff,", 3)}},
  };
  for (const Case& c : cases) {
    for (const std::size_t buffer : {std::size_t{1} << 16, std::size_t{1} << 20}) {
      EXPECT_EQ(ReadAll(c.bytes, buffer), c.want) << c.name;
    }
  }
}

TEST(LineReaderTest, LinesAcrossBufferRefills) {
  // Lines of every length around the refill boundary, CR and LF split apart.
  std::string bytes;
  Lines want;
  for (int i = 0; bytes.size() < 3 * 65536; ++i) {
    std::string line(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26));
    bytes += line + "\r\n";
    want.push_back(line.substr(0, 255));
  }
  EXPECT_EQ(ReadAll(bytes, 1 << 16), want);
}

// A line's view holds its bytes until the before-refill hook runs, also when
// the line was put together across a refill and the next one is too.
TEST(LineReaderTest, LineViewsLastUntilTheRefillHook) {
  std::string bytes;
  Lines lines;
  auto add = [&](std::string line) {
    bytes += line + "\r\n";
    lines.push_back(std::move(line));
  };
  add("start");
  add(std::string(65536 - 20 - bytes.size(), 'p'));  // the next line starts 20 bytes before the edge
  add("," + std::string(298, 'a'));                     // spans the first refill
  add("Pvt," + std::string(75000, 'b'));               // spans the next one too
  add(",40,S,L,J,1-2-3,9600,CM");
  testing::TempDir dir;
  const std::string path = dir.Write("f", bytes);
  LineReader in(::open(path.c_str(), O_RDONLY), "test file", std::size_t{1} << 16);
  std::string_view last;
  std::string last_copy;
  bool kept = true;
  std::size_t n = 0;
  in.SetBeforeRefill([&] {
    // The hook is where a caller copies what it still needs of the line.
    if (!kept) {
      EXPECT_EQ(last, last_copy) << "line " << n - 1 << " overwritten before the hook ran";
    }
    kept = true;
  });
  while (!in.AtEnd()) {
    const std::string_view line = in.ReadLine();
    if (!kept) {
      EXPECT_EQ(last, last_copy) << "line " << n - 1 << " overwritten before the hook ran";
    }
    ASSERT_LT(n, lines.size());
    EXPECT_EQ(line, std::string_view(lines[n]).substr(0, 255)) << n;
    last = line;
    last_copy = std::string(line);
    kept = false;
    ++n;
  }
  EXPECT_EQ(n, lines.size());
}

// The marks of each line agree with its bytes: lines that lie in the buffer,
// lines put together across a refill, cut lines, both line end modes.
TEST(LineReaderTest, MarksOfEveryLine) {
  std::string crlf, lf;
  for (int i = 0; crlf.size() < 3 * 65536; ++i) {
    std::string line = ",1,Sys" + std::to_string(i) + ",Town,Op,1-2-3,9600,CM,V32b";
    line += std::string(static_cast<std::size_t>(i * 7 % 280), i % 5 == 0 ? ',' : 'q');
    if (i % 11 == 0) line[static_cast<std::size_t>(i) % line.size()] = static_cast<char>(0x80 + i % 100);
    crlf += line + "\r\n";
    lf += line + "\n";
  }
  for (const std::string* bytes : {&crlf, &lf}) {
    testing::TempDir dir;
    const std::string path = dir.Write("f", *bytes);
    LineReader in(::open(path.c_str(), O_RDONLY), "test file");
    if (in.LooksLikeUnixLineEnds()) in.SetLineEnds(LineReader::LineEnds::kAny);
    std::size_t lines = 0;
    while (!in.AtEnd()) {
      const std::string_view line = in.ReadLine();
      const LineMarks& m = in.Marks();
      LineMarks want;
      want.length = line.size();
      for (std::size_t k = 0; k < line.size(); ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        if (c == ',' && want.commas < 7) want.comma[want.commas++] = static_cast<std::uint8_t>(k);
        if (c < 0x20 || c > 0x7E) want.last_odd = static_cast<std::uint8_t>(k);
        if (c >= 'a' && c <= 'z') want.last_lower = static_cast<std::uint8_t>(k);
      }
      ASSERT_EQ(m.length, want.length) << lines;
      ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(m.comma), m.commas),
                std::string_view(reinterpret_cast<const char*>(want.comma), want.commas))
          << lines;
      ASSERT_EQ(m.last_odd, want.last_odd) << lines;
      ASSERT_EQ(m.last_lower, want.last_lower) << lines;
      ++lines;
    }
    EXPECT_GT(lines, 1000u);
  }
}

// The line end guess on random mixtures of CR, LF and other bytes, short and
// across the 64 KiB looked at, against the rule counted byte by byte.
TEST(LineReaderTest, UnixLineEndGuessCountsEveryByte) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = round % 50 == 0 ? 65536 - 20 + rng() % 40 : rng() % 300;
    std::string bytes(size, 'x');
    const unsigned cr_share = 1 + rng() % 6, lf_share = 1 + rng() % 6;
    for (char& c : bytes) {
      const unsigned r = rng() % 16;
      c = r < cr_share ? '\r' : r < cr_share + lf_share ? '\n' : 'x';
    }
    const std::size_t look = std::min<std::size_t>(size, 65536);
    std::size_t lone_lf = 0, lone_cr = 0, pairs = 0;
    for (std::size_t i = 0; i < look; ++i) {
      if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++lone_lf;
      if (bytes[i] == '\r') ++(i + 1 < look && bytes[i + 1] == '\n' ? pairs : lone_cr);
    }
    testing::TempDir dir;
    const std::string path = dir.Write("f", bytes);
    LineReader in(::open(path.c_str(), O_RDONLY), "test file");
    EXPECT_EQ(in.LooksLikeUnixLineEnds(), lone_lf > pairs + lone_cr) << round << " size " << size;
  }
}

TEST(LineReaderTest, UnixLineEndsWhenLoneLfsDominate) {
  // Unix line ends when the first 64 KiB hold more lone LFs than CR LF pairs
  // and lone CRs together; then a lone LF ends a line as a CR does.
  const struct {
    const char* bytes;
    Lines want;
  } cases[] = {
      {"a\nb\rc\n", {"a", "b", "c"}},               // one stray CR among LFs
      {"a\nb\nc\r\n", {"a", "b", "c"}},             // two lone LFs, one pair
      {"a\r\nb\r\nc\nd\n", {"a", "b", "c\nd\n"}},  // as many lone LFs as pairs
      {"a\rb\rc\nd\n", {"a", "b", "c\nd\n"}},      // as many lone LFs as lone CRs
      {"a\r\nb\nc\n", {"a", "b", "c"}},             // two lone LFs, one pair
      {"a\rb", {"a", "b"}},                         // no LF at all
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.bytes, 1 << 16), c.want) << c.bytes;
  // CR LF lines filling the first 64 KiB, lone LFs behind them: CR rules.
  std::string crlf;
  while (crlf.size() < (1 << 16)) crlf += "0123456789\r\n";
  EXPECT_EQ(ReadAll(crlf + "x\ny\nz\nw\n", 1 << 16).back(), "x\ny\nz\nw\n");
  // A CR only behind the first 64 KiB: LF line ends.
  const std::string head(70000, 'x');
  const Lines got = ReadAll("a\n" + head + "\n\r", 1 << 16);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "a");
  EXPECT_EQ(got[2], "");
}

// With whole lines kept: each line uncut, how it ended, and what follows the
// data; as "line|end" per line, then "eof:N" or "end".
std::string ReadWhole(const std::string& bytes) {
  testing::TempDir dir;
  const std::string path = dir.Write("f", bytes);
  LineReader in(::open(path.c_str(), O_RDONLY), "test file");
  if (in.LooksLikeUnixLineEnds()) in.SetLineEnds(LineReader::LineEnds::kAny);
  in.KeepWholeLines();
  static constexpr const char* kEnds[] = {"crlf", "cr", "lf", "none"};
  std::string s;
  bool first = true;
  while (!in.AtEnd()) {
    if (!first) s += std::string("|") + kEnds[static_cast<int>(in.last_end())] + "\n";
    first = false;
    const std::string_view cut = in.ReadLine();
    EXPECT_EQ(cut, in.WholeLine().substr(0, 255));
    s += in.WholeLine().size() > 20 ? std::to_string(in.WholeLine().size()) : std::string(in.WholeLine());
  }
  if (!first) s += std::string("|") + kEnds[static_cast<int>(in.last_end())] + "\n";
  const LineReader::Rest rest = in.ReadRest();
  s += rest.eof_char ? "eof:" + std::to_string(rest.after) : std::string("end");
  return s;
}

TEST(LineReaderTest, WholeLinesTheirEndsAndTheRest) {
  const std::string huge(100000, 'h');
  const struct {
    std::string bytes, want;
  } cases[] = {
      {"a\r\nb\r\n\x1a", "a|crlf\nb|crlf\neof:0"},
      {"a\rb\r\n", "a|cr\nb|crlf\nend"},
      {"a\nb", "a|lf\nb|none\nend"},
      {"a\r\nb\x1a\r\nxyz", "a|crlf\nb|none\neof:5"},
      {"\x1a\x1a", "eof:1"},
      {"", "end"},
      {std::string(300, 'x') + "\r\n" + huge + "\r\n" + huge + "\x1a", "300|crlf\n100000|crlf\n100000|none\neof:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadWhole(c.bytes), c.want) << c.bytes.substr(0, 20);
  // A CR at the very end of a buffer, its LF in the next one.
  const std::string edge = std::string(65535, 'e') + "\r\nz\r\n";
  EXPECT_EQ(ReadWhole(edge), "65535|crlf\nz|crlf\nend");
}

// A UTF-8 byte order mark at the very start is stepped over, and only there;
// also when a pipe hands the file over a byte at a time.
TEST(LineReaderTest, ByteOrderMarkAtTheStart) {
  const struct {
    const char* name;
    std::string bytes;
    bool mark;
    Lines want;
    bool any_byte;
  } cases[] = {
      {"mark and lines", "\xEF\xBB\xBF" "a\r\nb\r\n", true, {"a", "b"}, true},
      {"mark and unix line ends", "\xEF\xBB\xBF" "a\nb\n", true, {"a", "b"}, true},
      {"only the mark", "\xEF\xBB\xBF", true, {}, false},
      {"no mark", "a\r\n", false, {"a"}, true},
      {"part of a mark", "\xEF\xBB", false, {"\xEF\xBB"}, true},
      {"a mark further on stays", "a\r\n\xEF\xBB\xBF\r\n", false, {"a", "\xEF\xBB\xBF"}, true},
      {"two marks: the second stays", "\xEF\xBB\xBF\xEF\xBB\xBF\r\n", true, {"\xEF\xBB\xBF"}, true},
      {"empty file", "", false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool pipe : {false, true}) {
      testing::TempDir dir;
      const std::string path = dir.Write("f", c.bytes);
      int fd = -1;
      FILE* writer = nullptr;
      if (pipe) {
        // One byte per write: the reader sees the mark arrive in pieces.
        writer = ::popen(("for b in $(od -An -v -to1 '" + path + "'); do printf \"\\\\$b\"; sleep 0.001; done").c_str(), "r");
        ASSERT_NE(writer, nullptr);
        fd = ::dup(::fileno(writer));
      } else {
        fd = ::open(path.c_str(), O_RDONLY);
      }
      LineReader in(fd, "test file", 1 << 16);
      EXPECT_EQ(in.SkipByteOrderMark(), c.mark);
      if (in.LooksLikeUnixLineEnds()) in.SetLineEnds(LineReader::LineEnds::kAny);
      Lines got;
      while (!in.AtEnd()) got.emplace_back(in.ReadLine());
      EXPECT_EQ(got, c.want) << (pipe ? "pipe" : "file");
      EXPECT_EQ(in.AnyByte(), c.any_byte) << (pipe ? "pipe" : "file");
      if (writer != nullptr) ::pclose(writer);
    }
  }
}

TEST(LineReaderTest, ReadErrorNamesTheFile) {
  testing::TempDir dir;
  LineReader in(::open(dir.path().c_str(), O_RDONLY), "nodelist 'x'");
  try {
    in.AtEnd();
    FAIL() << "reading a directory must fail";
  } catch (const IoError& e) {
    EXPECT_NE(e.message.find("nodelist 'x'"), std::string::npos) << e.message;
  }
}

}  // namespace
}  // namespace nvet
