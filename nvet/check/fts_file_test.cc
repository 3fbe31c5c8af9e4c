#include "nvet/check/fts_file.h"

#include <fcntl.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace nvet::fts {
namespace {

// CRC-16/XMODEM one bit at a time, the way the standard describes it
// (FTS-5000 §5.2: the polynomial 2**16 + 2**12 + 2**5 + 2**0).
unsigned BitwiseCrc(const std::string& bytes) {
  unsigned crc = 0;
  for (const unsigned char b : bytes) {
    crc ^= static_cast<unsigned>(b) << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return crc;
}

std::string Five(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%05u", v);
  return s;
}

// Reads `bytes` as the file `name` the way a run does and answers the
// findings as "line kind detail" lines. `buffered`: the lines that lie in the
// read buffer are handed over as views of it, as a run does.
std::string CheckFileOnce(const std::string& bytes, const std::string& name, bool buffered) {
  testing::TempDir dir;
  const std::string path = dir.Write(name, bytes);
  LineReader in(::open(path.c_str(), O_RDONLY), "test file");
  if (in.LooksLikeUnixLineEnds()) in.SetLineEnds(LineReader::LineEnds::kAny);
  in.KeepWholeLines();
  FileCheck check(path);
  if (buffered) in.SetBeforeRefill([&check] { check.BufferEnds(); });
  Count n = 0;
  while (!in.AtEnd()) {
    if (n > 0) check.LineEnded(n, in.last_end());
    in.ReadLine();
    check.Line(in.WholeLine(), ++n, true, buffered && in.WholeLineInBuffer());
  }
  if (n > 0) check.LineEnded(n, in.last_end());
  const LineReader::Rest rest = in.ReadRest();
  FtsList out;
  check.Finish(rest.eof_char, rest.after, out);
  std::string s;
  for (const FtsFinding& f : out.all()) {
    s += std::to_string(f.line) + " " + std::string(KindName(f.kind)) + " " + std::string(f.text()) + "\n";
  }
  return s;
}

// Both ways, which must agree.
std::string CheckFile(const std::string& bytes, const std::string& name = "nodelist.184") {
  const std::string buffered = CheckFileOnce(bytes, name, true);
  EXPECT_EQ(buffered, CheckFileOnce(bytes, name, false)) << "the lines as views of the buffer";
  return buffered;
}

const std::string kBody = ";A\r\nZone,1,Z,L,S,1-2-3,300\r\n,2,N,L,S,1-2-3,300,CM\r\n";
const unsigned kBodyCrc = BitwiseCrc(kBody);
// The standard's header example (FTS-5000 §5.2), with this body's check value.
const std::string kHeader = ";A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : " + Five(kBodyCrc);

TEST(FtsFileTest, TheCheckValueOverTheLinesBehindTheHeader) {
  EXPECT_EQ(CheckFile(kHeader + "\r\n" + kBody + "\x1A"), "");
  // The header line itself is not covered.
  EXPECT_EQ(CheckFile(";S other words : " + Five(kBodyCrc) + "\r\n" + kBody + "\x1A"), "");
  const std::string wrong = ";A Day number 184 : 00000";
  EXPECT_EQ(CheckFile(wrong + "\r\n" + kBody + "\x1A"),
            "1 crc-mismatch header 00000, file " + Five(kBodyCrc) + "\n");
  // Lines ended by LF alone count as ended by CR LF, the last line without
  // an end too.
  std::string lf = kHeader + "\n" + kBody;
  for (std::size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
  EXPECT_EQ(CheckFile(lf + "\x1A"), "1 line-ends LF without CR\n");
  std::string unended = kHeader + "\r\n" + kBody;
  unended.resize(unended.size() - 2);
  EXPECT_EQ(CheckFile(unended + "\x1A"), "4 line-ends no line end\n");
  // A line longer than the read buffer counts whole.
  const std::string long_line = ",3,N,L,S,1-2-3,300," + std::string(70000, 'A') + "\r\n";
  EXPECT_EQ(CheckFile(";A : " + Five(BitwiseCrc(long_line)) + "\r\n" + long_line + "\x1A"), "");
  EXPECT_EQ(CheckFile(";A : 00000\r\n" + long_line + "\x1A"),
            "1 crc-mismatch header 00000, file " + Five(BitwiseCrc(long_line)) + "\n");
}

// A file of several read buffers, lines of every length (some longer than
// 255, some across a refill), mostly CR LF and now and then a CR alone: the
// check value is that of the lines each ended by CR LF.
TEST(FtsFileTest, TheCheckValueAcrossBufferRefills) {
  std::string body, normalized;
  for (int i = 0; body.size() < 5 * 65536; ++i) {
    const std::string line = ",1,N,L,S,1-2-3,300," + std::string(static_cast<std::size_t>(i * 37 % 400), 'a' + i % 26);
    body += line + (i % 29 == 5 ? "\r" : "\r\n");
    normalized += line + "\r\n";
  }
  const unsigned crc = BitwiseCrc(normalized);
  EXPECT_EQ(CheckFile(";A : " + Five(crc) + "\r\n" + body + "\x1A"), "7 line-ends CR without LF\n");
  EXPECT_EQ(CheckFile(";A : " + Five(crc ^ 1) + "\r\n" + body + "\x1A"),
            "1 crc-mismatch header " + Five(crc ^ 1) + ", file " + Five(crc) + "\n7 line-ends CR without LF\n");
}

TEST(FtsFileTest, HeaderWithoutCheckValue) {
  EXPECT_EQ(CheckFile(";A FidoNet Nodelist -- Day number 184\r\n" + kBody + "\x1A"),
            "1 no-crc no 5-digit check value in the header\n");
  EXPECT_EQ(CheckFile(";A Day number 184 : 1234\r\n" + kBody + "\x1A"),
            "1 no-crc no 5-digit check value in the header\n");
  // No header at all: the first line is an entry.
  EXPECT_EQ(CheckFile(kBody.substr(4) + "\x1A"), "");
}

TEST(FtsFileTest, DayNumberAndFileName) {
  const std::string file = kHeader + "\r\n" + kBody + "\x1A";
  EXPECT_EQ(CheckFile(file, "NODELIST.184"), "");
  EXPECT_EQ(CheckFile(file, "nodelist.185"), "1 day-mismatch header 184, file name 185\n");
  EXPECT_EQ(CheckFile(file, "nodelist.txt"), "");
  EXPECT_EQ(CheckFile(file, "nodelist.z84"), "");
  EXPECT_EQ(CheckFile(file, "nodelist.1840"), "");
  EXPECT_EQ(CheckFile(file, "nodelist"), "");
  EXPECT_EQ(HeaderDay(";A Friday -- Day number 067 : 62185"), "067");
  EXPECT_EQ(HeaderDay(";A Day 7:12345"), "7");
  EXPECT_EQ(HeaderDay(";A no colon 12345"), "");
  EXPECT_EQ(HeaderDay(";A no number : 12345"), "");
}

TEST(FtsFileTest, EndOfFileAndLineEnds) {
  const std::string file = kHeader + "\r\n" + kBody;
  EXPECT_EQ(CheckFile(file), "0 eof no end-of-file character\n");
  EXPECT_EQ(CheckFile(file + "\x1A\r\n"), "0 eof 2 bytes after the end-of-file character\n");
  EXPECT_EQ(CheckFile(file + "\x1A\x1A"), "0 eof 1 byte after the end-of-file character\n");
  EXPECT_EQ(CheckFile(""), "0 eof no end-of-file character\n");
  EXPECT_EQ(CheckFile("\x1A"), "");
  // The first line concerned, once.
  std::string cr = file;
  cr.replace(cr.find("\r\n", kHeader.size() + 2), 2, "\r");
  EXPECT_EQ(CheckFile(cr + "\x1A"), "2 line-ends CR without LF\n");
  std::string cr2 = cr;
  cr2.replace(cr2.rfind("\r\n"), 2, "\r");
  EXPECT_EQ(CheckFile(cr2 + "\x1A"), "2 line-ends CR without LF\n");
  // A lone LF in a file of CR LF ends is no line end to the reader, but is
  // one to others.
  std::string body = kBody;
  body.insert(body.find(",2,N"), "\n");
  EXPECT_EQ(CheckFile(kHeader + "\r\n" + body + "\x1A"),
            "1 crc-mismatch header " + Five(kBodyCrc) + ", file " + Five(BitwiseCrc(body)) + "\n" +
                "4 line-ends LF without CR inside the line\n");
}

}  // namespace
}  // namespace nvet::fts
