#include "nvet/io/nodelist_crc.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace nvet {
namespace {

TEST(Crc16XmodemTest, CheckValueAndPieces) {
  Crc16Xmodem whole;
  whole.Update("123456789");
  EXPECT_EQ(whole.value(), 0x31C3);  // the catalogued check value of CRC-16/XMODEM
  Crc16Xmodem pieces;
  for (const char* p : {"1", "2345", "", "6789"}) pieces.Update(p);
  EXPECT_EQ(pieces.value(), whole.value());
  Crc16Xmodem high;  // bytes above 0x7F are not sign-extended
  high.Update(std::string("\xFF\x80", 2));
  Crc16Xmodem high_ref;
  high_ref.Update(std::string("\xFF", 1));
  high_ref.Update(std::string("\x80", 1));
  EXPECT_EQ(high.value(), high_ref.value());
  EXPECT_EQ(high.value(), 0x9277);
}

TEST(Crc16XmodemTest, SixteenBytesAtATimeGiveTheBitwiseValue) {
  // The one-bit-at-a-time definition, against every length 0 to 40 fed
  // whole and split at every place.
  const auto bitwise = [](const std::string& s) {
    unsigned crc = 0;
    for (const unsigned char b : s) {
      crc ^= static_cast<unsigned>(b) << 8;
      for (int i = 0; i < 8; ++i) crc = ((crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1) & 0xFFFFu;
    }
    return crc;
  };
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::string s = bytes.substr(0, n);
    for (std::size_t cut = 0; cut <= n; ++cut) {
      Crc16Xmodem c;
      c.Update(s.substr(0, cut));
      c.Update(s.substr(cut));
      ASSERT_EQ(c.value(), bitwise(s)) << n << " " << cut;
    }
  }
}

TEST(Crc16XmodemTest, LongInputsGiveTheBitwiseValue) {
  // Longer inputs take the folding paths where the processor has them: on
  // every path this processor runs, random bytes of every length to 300 and
  // some beyond the eight-block fold (at every offset from the buffer's
  // start), fed whole, in two random pieces and as a line, and one of
  // 100000 bytes.
  const auto bitwise = [](std::string_view s) {
    unsigned crc = 0;
    for (const unsigned char b : s) {
      crc ^= static_cast<unsigned>(b) << 8;
      for (int i = 0; i < 8; ++i) crc = ((crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1) & 0xFFFFu;
    }
    return crc;
  };
  std::mt19937 random(12);
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t n = 360; n <= 1200; n += 71) lengths.push_back(n);
  for (const CrcPath path : AvailableCrcPaths()) {
    for (const std::size_t n : lengths) {
      const std::string_view s = std::string_view(bytes).substr(n % 300, n);
      Crc16Xmodem whole(path);
      whole.Update(s);
      ASSERT_EQ(whole.value(), bitwise(s)) << n;
      const std::size_t cut = random() % (n + 1);
      Crc16Xmodem pieces(path);
      pieces.Update(s.substr(0, cut));
      pieces.Update(s.substr(cut));
      ASSERT_EQ(pieces.value(), bitwise(s)) << n << " " << cut;
      Crc16Xmodem line(path);
      line.UpdateLine(s);
      ASSERT_EQ(line.value(), bitwise(std::string(s) + "\r\n")) << n;
    }
    Crc16Xmodem all(path);
    all.Update(bytes);
    EXPECT_EQ(all.value(), bitwise(bytes));
  }
}

TEST(NodelistCrcTest, LeavesOutTheHeaderAndEndsEveryLineWithCrLf) {
  NodelistCrc n;
  for (const char* line : {";A header : 00000", ";S second", "Zone,1,Z1,X,S,-Unpublished-,300"}) n.AddLine(line);
  Crc16Xmodem ref;
  ref.Update(";S second\r\nZone,1,Z1,X,S,-Unpublished-,300\r\n");
  EXPECT_EQ(n.value(), ref.value());
  NodelistCrc only_header;
  only_header.AddLine(";A header : 12345");
  EXPECT_EQ(only_header.value(), 0);
}

// Lines given as views of a buffer give the value of the same lines given
// one by one, whatever bytes stand between them (CR LF, a lone CR or LF, a
// CR CR, an empty line) and wherever the buffer ends or another line comes.
TEST(NodelistCrcTest, BufferedLinesGiveTheValueOfSingleLines) {
  std::mt19937 random(5);
  const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r", "\r\n\r\n", ""};
  for (int round = 0; round < 300; ++round) {
    // A buffer of random lines; the views of them as a reader hands them out.
    std::string buffer;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    const int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) {
      std::string line;
      const std::size_t len = random() % 3 == 0 ? random() % 3 : random() % 90;
      for (std::size_t k = 0; k < len; ++k) line.push_back("AZ,:-\x1A\xFF" "09"[random() % 9]);
      lines.emplace_back(buffer.size(), line.size());
      buffer += line;
      buffer += ends[random() % std::size(ends)];
    }
    NodelistCrc single, buffered;
    std::string copy;  // a line that is not in the buffer
    for (const auto& [at, len] : lines) {
      const std::string_view line(buffer.data() + at, len);
      single.AddLine(line);
      switch (random() % 8) {
        case 0:
          buffered.BufferEnds();
          buffered.AddBufferedLine(line);
          break;
        case 1:
          copy.assign(line);
          buffered.AddLine(copy);
          copy.assign("junk");
          break;
        default:
          buffered.AddBufferedLine(line);
      }
      if (random() % 16 == 0) {
        ASSERT_EQ(buffered.value(), single.value()) << round;
      }
    }
    ASSERT_EQ(buffered.value(), single.value()) << round;
  }
}

TEST(HeaderCrcTest, LastFieldOfTheFirstLine) {
  const struct {
    const char* line;
    std::optional<std::uint16_t> want;
  } cases[] = {
      {";A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : 15943", 15943},
      {";A Friday -- Day number 213 : 05060", 5060},
      {";A x : 00000", 0},
      {";A x : 65535", 65535},
      {";A x : 65536", std::nullopt},
      {";A x : 15943  \t", 15943},
      {";A x :12345", 12345},
      {";A x : 1234", std::nullopt},
      {";A x : 123456", std::nullopt},
      {";A x : a12345", std::nullopt},
      {";A x : 12345 trailing", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderCrc(c.line), c.want) << c.line;
}

}  // namespace
}  // namespace nvet
