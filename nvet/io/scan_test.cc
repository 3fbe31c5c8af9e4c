#include "nvet/io/scan.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nvet {
namespace {

// The rules byte by byte, as plainly as they can be written.
const char* ScanByBytes(const char* p, const char* e, bool lf, LineMarks& m) {
  m = LineMarks{};
  const char* q = p;
  for (; q < e; ++q) {
    const auto c = static_cast<unsigned char>(*q);
    if (c == '\r' || c == 0x1A || (lf && c == '\n')) break;
    const std::size_t at = static_cast<std::size_t>(q - p);
    if (at >= LineMarks::kMarkedBytes) continue;
    if (c == ',' && m.commas < 7) m.comma[m.commas++] = static_cast<std::uint8_t>(at);
    if (c < 0x20 || c > 0x7E) m.last_odd = static_cast<std::uint8_t>(at);
    if (c >= 'a' && c <= 'z') m.last_lower = static_cast<std::uint8_t>(at);
  }
  m.length = static_cast<std::size_t>(q - p);
  return q;
}

std::string Show(const LineMarks& m) {
  std::string s = "length " + std::to_string(m.length) + " commas";
  for (int k = 0; k < m.commas; ++k) s += " " + std::to_string(m.comma[k]);
  s += " odd " + std::to_string(m.last_odd) + " lower " + std::to_string(m.last_lower);
  return s;
}

// Scans `bytes` from `from` with `path`; the bytes lie in a block of their
// own size, so that a read past their end shows under the address sanitizer.
std::pair<std::size_t, std::string> ScanWith(ScanPath path, const std::string& bytes, bool lf,
                                             std::size_t from = 0) {
  auto copy = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  const char* p = copy.get();
  LineMarks m;
  const char* end = LineScanner(path, lf).Scan(p + from, p + bytes.size(), m);
  return {static_cast<std::size_t>(end - p), Show(m)};
}

std::pair<std::size_t, std::string> Reference(const std::string& bytes, bool lf, std::size_t from = 0) {
  LineMarks m;
  const char* end = ScanByBytes(bytes.data() + from, bytes.data() + bytes.size(), lf, m);
  return {static_cast<std::size_t>(end - bytes.data()), Show(m)};
}

TEST(LineScannerTest, MarksWhatALineHolds) {
  struct Case {
    const char* name;
    std::string bytes;
    bool lf;
    std::size_t end;
    const char* marks;
  };
  const std::string wide = std::string(254, 'A') + "a,\x01" + "b\r";
  const Case cases[] = {
      {"empty", "", false, 0, "length 0 commas odd 255 lower 255"},
      {"an entry", ",1,Sys,Town,Op,1-2-3,9600,CM,XA\r\n", false, 31,
       "length 31 commas 0 2 6 11 14 20 25 odd 255 lower 13"},
      {"seven commas kept of ten", ",,,,,,,,,,\r", false, 10, "length 10 commas 0 1 2 3 4 5 6 odd 255 lower 255"},
      {"cr ends, lf is a byte", "a\nb\rc", false, 3, "length 3 commas odd 1 lower 2"},
      {"lf ends in the unix mode", "a\nb\rc", true, 1, "length 1 commas odd 255 lower 0"},
      {"0x1a ends", "x,y\x1a,z\r", false, 3, "length 3 commas 1 odd 255 lower 2"},
      {"no end", "Zone,1", false, 6, "length 6 commas 4 odd 255 lower 3"},
      {"the last odd byte", std::string("\x7f" "A\x80" "B\xff" "C\x00" "D", 8), false, 8, "length 8 commas odd 6 lower 255"},
      {"blank and tilde are in range", " ~ ~", false, 4, "length 4 commas odd 255 lower 255"},
      {"beyond 255 only the end counts", wide, false, 258, "length 258 commas odd 255 lower 254"},
  };
  for (const Case& c : cases) {
    for (const ScanPath path : AvailableScanPaths()) {
      const auto got = ScanWith(path, c.bytes, c.lf);
      EXPECT_EQ(got.first, c.end) << c.name << " path " << static_cast<int>(path);
      EXPECT_EQ(got.second, c.marks) << c.name << " path " << static_cast<int>(path);
    }
    EXPECT_EQ(Reference(c.bytes, c.lf).second, c.marks) << c.name;
  }
}

// Every byte value at every place of lines as long as one to three blocks of
// the widest path, around the 255th byte, and from every start in a block: the
// paths agree with the byte rules.
TEST(LineScannerTest, EveryPathAgreesWithTheByteRules) {
  const std::string base = ",Host,2:280/0,The Net,Town,Op,31-1-2,9600,CM,XA,V32b,u,";
  for (const bool lf : {false, true}) {
    for (const std::size_t length : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 254u, 255u,
                                     256u, 300u}) {
      std::string line;
      while (line.size() < length) line += base;
      line.resize(length);
      for (std::size_t at = 0; at < length; at += (length > 70 && at < length - 40 ? 7 : 1)) {
        for (int b = 0; b < 256; ++b) {
          std::string bytes = line;
          bytes[at] = static_cast<char>(b);
          bytes += "\r\nrest";
          const auto want = Reference(bytes, lf);
          for (const ScanPath path : AvailableScanPaths()) {
            ASSERT_EQ(ScanWith(path, bytes, lf), want)
                << "lf " << lf << " length " << length << " at " << at << " byte " << b << " path "
                << static_cast<int>(path);
          }
        }
      }
    }
  }
  std::string bytes(100, 'q');
  bytes[40] = ',';
  bytes[90] = '\r';
  for (std::size_t from = 0; from < 64; ++from) {
    for (const ScanPath path : AvailableScanPaths()) {
      ASSERT_EQ(ScanWith(path, bytes, false, from), Reference(bytes, false, from)) << from;
    }
  }
}

// Random lines made mostly of the bytes that matter.
TEST(LineScannerTest, EveryPathAgreesOnRandomBytes) {
  std::mt19937 rng(16);
  const char alphabet[] = {',', ',', ',', '\r', '\n', 0x1A, 'a', 'z', 'A', '`', '{', ' ', '~', 0x7F, 0x1F,
                           static_cast<char>(0x80), static_cast<char>(0xFF), 0, '0', 'U'};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(rng() % 400, ' ');
    for (char& c : bytes) c = rng() % 4 == 0 ? alphabet[rng() % sizeof alphabet] : static_cast<char>('B' + rng() % 20);
    const bool lf = round % 2 == 1;
    std::size_t from = 0;
    while (from <= bytes.size()) {
      const auto want = Reference(bytes, lf, from);
      for (const ScanPath path : AvailableScanPaths()) {
        ASSERT_EQ(ScanWith(path, bytes, lf, from), want) << round << " from " << from;
      }
      from = want.first + 1;
    }
  }
}

}  // namespace
}  // namespace nvet
