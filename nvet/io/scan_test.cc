#include "nvet/io/scan.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nvet {
namespace {

// The rules byte by byte, as plainly as they can be written: the end of the
// line that starts at `from` and its marks.
std::size_t ByBytes(const std::string& bytes, std::size_t from, bool lf, LineMarks& m) {
  m = LineMarks{};
  std::size_t q = from;
  for (; q < bytes.size(); ++q) {
    const auto c = static_cast<unsigned char>(bytes[q]);
    if (c == '\r' || c == 0x1A || (lf && c == '\n')) break;
    const std::size_t at = q - from;
    if (at >= LineMarks::kMarkedBytes) continue;
    if (c == ',' && m.commas < 7) m.comma[m.commas++] = static_cast<std::uint8_t>(at);
    if (c < 0x20 || c > 0x7E) m.last_odd = static_cast<std::uint8_t>(at);
    if (c >= 'a' && c <= 'z') m.last_lower = static_cast<std::uint8_t>(at);
  }
  m.length = q - from;
  return q;
}

std::string Show(std::size_t end, const LineMarks& m) {
  std::string s = "end " + std::to_string(end) + " length " + std::to_string(m.length) + " commas";
  for (int k = 0; k < m.commas; ++k) s += " " + std::to_string(m.comma[k]);
  return s + " odd " + std::to_string(m.last_odd) + " lower " + std::to_string(m.last_lower);
}

// Every line of `bytes` from `from` on, as the reader walks them (each starts
// behind the end of the one before), shown one to a string.
std::vector<std::string> Walk(const std::string& bytes, bool lf, std::size_t from, ScanPath path) {
  // The bytes lie in a block of their own size, so that a read past their end
  // shows under the address sanitizer; the index is built from them only.
  auto copy = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  LineIndex index(bytes.size(), path);
  index.Build(copy.get(), bytes.size(), lf);
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = index.NextEnd(from);
    LineMarks m;
    index.MarksOf(from, end, m);
    lines.push_back(Show(end, m));
    // The reader's walk, line end and marks at once, gives the same.
    LineMarks taken;
    const std::size_t taken_end = index.TakeLine(from, taken);
    if (Show(taken_end, taken) != lines.back()) lines.push_back("TakeLine: " + Show(taken_end, taken));
    if (end >= bytes.size()) return lines;
    from = end + 1;
  }
}

std::vector<std::string> WalkByBytes(const std::string& bytes, bool lf, std::size_t from = 0) {
  std::vector<std::string> lines;
  for (;;) {
    LineMarks m;
    const std::size_t end = ByBytes(bytes, from, lf, m);
    lines.push_back(Show(end, m));
    if (end >= bytes.size()) return lines;
    from = end + 1;
  }
}

TEST(LineScannerTest, MarksWhatALineHolds) {
  struct Case {
    const char* name;
    std::string bytes;
    bool lf;
    const char* marks;  // of the first line
  };
  const std::string wide = std::string(254, 'A') + "a,\x01" + "b\r";
  const std::string far_commas = std::string(6, ',') + std::string(122, 'x') + std::string(127, ',');
  const Case cases[] = {
      {"empty", "", false, "end 0 length 0 commas odd 255 lower 255"},
      {"an entry", ",1,Sys,Town,Op,1-2-3,9600,CM,XA\r\n", false, "end 31 length 31 commas 0 2 6 11 14 20 25 odd 255 lower 13"},
      {"seven commas kept of ten", ",,,,,,,,,,\r", false, "end 10 length 10 commas 0 1 2 3 4 5 6 odd 255 lower 255"},
      {"cr ends, lf is a byte", "a\nb\rc", false, "end 3 length 3 commas odd 1 lower 2"},
      {"lf ends in the unix mode", "a\nb\rc", true, "end 1 length 1 commas odd 255 lower 0"},
      {"0x1a ends", "x,y\x1a,z\r", false, "end 3 length 3 commas 1 odd 255 lower 2"},
      {"no end", "Zone,1", false, "end 6 length 6 commas 4 odd 255 lower 3"},
      {"the last odd byte", std::string("\x7f" "A\x80" "B\xff" "C\x00" "D", 8), false, "end 8 length 8 commas odd 6 lower 255"},
      {"blank and tilde are in range", " ~ ~", false, "end 4 length 4 commas odd 255 lower 255"},
      {"six commas, then many behind byte 128", far_commas, false, "end 255 length 255 commas 0 1 2 3 4 5 128 odd 255 lower 127"},
      {"beyond 255 only the end counts", wide, false, "end 258 length 258 commas odd 255 lower 254"},
      // The reader's walk takes most lines by fixed steps; these lines leave
      // them on each of its ways.
      {"a common entry", ",1234,Some_System_Name,Some_Town_Name,John_Sysop,1-234-567-8901,9600,CM,XA,V32b,V42b\r\n",
       false, "end 84 length 84 commas 0 5 22 37 48 63 68 odd 255 lower 83"},
      {"three commas in the first 64 bytes", "a,b,c" + std::string(70, 'X') + ",d,e,f,g\r", false,
       "end 83 length 83 commas 1 3 75 77 79 81 odd 255 lower 82"},
      {"the fifth comma 64 bytes behind the fourth", ",,,," + std::string(70, 'Y') + ",z,w,v\r", false,
       "end 80 length 80 commas 0 1 2 3 74 76 78 odd 255 lower 79"},
  };
  for (const Case& c : cases) {
    for (const ScanPath path : AvailableScanPaths()) {
      const std::vector<std::string> lines = Walk(c.bytes, c.lf, 0, path);
      EXPECT_EQ(lines.front(), c.marks) << c.name << " path " << static_cast<int>(path);
      // Walk adds a row where the reader's walk disagrees.
      for (const std::string& line : lines) EXPECT_EQ(line.rfind("TakeLine: ", 0), std::string::npos) << c.name << ": " << line;
    }
    EXPECT_EQ(WalkByBytes(c.bytes, c.lf).front(), c.marks) << c.name;
  }
}

// Every byte value at every place of lines as long as one to three blocks of
// 64, and around the 255th byte, and lines from every start in a block: the
// paths agree with the byte rules.
TEST(LineScannerTest, EveryPathAgreesWithTheByteRules) {
  const std::string base = ",Host,2:280/0,The Net,Town,Op,31-1-2,9600,CM,XA,V32b,u,";
  for (const bool lf : {false, true}) {
    for (const std::size_t length : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u,
                                     191u, 254u, 255u, 256u, 300u}) {
      std::string line;
      while (line.size() < length) line += base;
      line.resize(length);
      for (std::size_t at = 0; at < length; at += (length > 70 && at < length - 40 ? 7 : 1)) {
        for (int b = 0; b < 256; ++b) {
          std::string bytes = line;
          bytes[at] = static_cast<char>(b);
          bytes += "\r\nrest,x\r";
          const auto want = WalkByBytes(bytes, lf);
          for (const ScanPath path : AvailableScanPaths()) {
            ASSERT_EQ(Walk(bytes, lf, 0, path), want) << "lf " << lf << " length " << length << " at " << at
                                                      << " byte " << b << " path " << static_cast<int>(path);
          }
        }
      }
    }
  }
  std::string bytes(200, 'q');
  bytes[40] = ',';
  bytes[90] = '\r';
  bytes[150] = 'Q';
  for (std::size_t from = 0; from < 140; ++from) {
    for (const ScanPath path : AvailableScanPaths()) {
      ASSERT_EQ(Walk(bytes, false, from, path), WalkByBytes(bytes, false, from)) << from;
    }
  }
}

// Random buffers made mostly of the bytes that matter.
TEST(LineScannerTest, EveryPathAgreesOnRandomBytes) {
  std::mt19937 rng(16);
  const char alphabet[] = {',', ',', ',', '\r', '\n', 0x1A, 'a', 'z', 'A', '`', '{', ' ', '~', 0x7F, 0x1F,
                           static_cast<char>(0x80), static_cast<char>(0xFF), 0, '0', 'U'};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(rng() % 700, ' ');
    for (char& c : bytes) c = rng() % 4 == 0 ? alphabet[rng() % sizeof alphabet] : static_cast<char>('B' + rng() % 20);
    const bool lf = round % 2 == 1;
    const auto want = WalkByBytes(bytes, lf);
    for (const ScanPath path : AvailableScanPaths()) {
      ASSERT_EQ(Walk(bytes, lf, 0, path), want) << round;
    }
  }
}

}  // namespace
}  // namespace nvet
