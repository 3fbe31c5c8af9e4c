#include "nvet/check/fts_fields.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/check/fts_shown_testutil.h"

namespace nvet::fts {
namespace {

std::string Fields(const std::string& line) {
  FtsList out;
  CheckFields(SplitEntry(line), out);
  return Shown(out);
}

TEST(FtsFieldsTest, SplitsSevenFieldsAndTheFlags) {
  const EntryFields e = SplitEntry("Hub,100,Name,Place,J_Sysop,1-800-555-0100,9600,CM,XA,U,ZEC");
  EXPECT_EQ(e.keyword, "Hub");
  EXPECT_EQ(e.number, "100");
  EXPECT_EQ(e.name, "Name");
  EXPECT_EQ(e.location, "Place");
  EXPECT_EQ(e.sysop, "J_Sysop");
  EXPECT_EQ(e.phone, "1-800-555-0100");
  EXPECT_EQ(e.speed, "9600");
  EXPECT_EQ(e.flags, "CM,XA,U,ZEC");
  EXPECT_EQ(e.fields, 8u);
  const EntryFields short_line = SplitEntry(",5,Name");
  EXPECT_EQ(short_line.number, "5");
  EXPECT_EQ(short_line.sysop, "");
  EXPECT_EQ(short_line.fields, 3u);
  EXPECT_EQ(SplitEntry(",1,N,L,S,1-2-3,300,").flags, "");
  EXPECT_EQ(SplitEntry(",1,N,L,S,1-2-3,300,").fields, 8u);
}

struct FieldCase {
  const char* line;
  const char* want;
};

TEST(FtsFieldsTest, KeywordNumberSysopPhoneAndSpeed) {
  const FieldCase cases[] = {
      // The standard's example phone (FTS-5000 §5.3 field 6).
      {",1,N,L,S,1-800-555-0100,9600", ""},
      {"Zone,2,N,L,S,-Unpublished-,300", ""},
      {"Pvt,3,N,L,S,-Unpublished-,300", ""},
      {"Hold,32767,N,L,S,49-30-1234,2400", ""},
      {"Down,1,N,L,S,1-2,300", ""},
      // Field 1: empty or one of the seven, case and all.
      {"Point,1,N,L,S,1-2-3,300", "bad-keyword Point\n"},
      {"zone,1,N,L,S,1-2-3,300", "bad-keyword zone\n"},
      {" Hub,1,N,L,S,1-2-3,300", "bad-keyword  Hub\n"},
      // Field 2: an integer 1 to 32767 of 1 to 5 digits.
      {",0,N,L,S,1-2-3,300", "bad-number 0\n"},
      {",32768,N,L,S,1-2-3,300", "bad-number 32768\n"},
      {",000001,N,L,S,1-2-3,300", "bad-number 000001\n"},
      {",01,N,L,S,1-2-3,300", ""},
      {",1a,N,L,S,1-2-3,300", "bad-number 1a\n"},
      {",,N,L,S,1-2-3,300", "bad-number \n"},
      {", 1,N,L,S,1-2-3,300", "bad-number  1\n"},
      // Field 5: 1 to 36 characters.
      {",1,N,L,,1-2-3,300", "bad-sysop \n"},
      {",1,N,L,Abcdefghij_Abcdefghij_Abcdefghij_Abcd,1-2-3,300", "bad-sysop Abcdefghij_Abcdefghij_Abcdefghij_Abcd\n"},
      {",1,N,L,Abcdefghij_Abcdefghij_Abcdefghij_Abc,1-2-3,300", ""},
      // Field 6: digits and dashes, 3 to 29, two or more parts; or -Unpublished-.
      {",1,N,L,S,1234,300", "bad-phone 1234\n"},
      {",1,N,L,S,1-,300", "bad-phone 1-\n"},
      {",1,N,L,S,-1-2,300", "bad-phone -1-2\n"},
      {",1,N,L,S,1--2,300", "bad-phone 1--2\n"},
      {",1,N,L,S,1-2,300", ""},
      {",1,N,L,S,1-234567890123456789012345678,300", ""},
      {",1,N,L,S,1-2345678901234567890123456789,300", "bad-phone 1-2345678901234567890123456789\n"},
      {",1,N,L,S,+1-800-555-0100,300", "bad-phone +1-800-555-0100\n"},
      {",1,N,L,S,1 800 555,300", "bad-phone 1 800 555\n"},
      {",1,N,L,S,-unpublished-,300", "bad-phone -unpublished-\n"},
      {",1,N,L,S,,300", "bad-phone \n"},
      // The IPv4 form of an IP-only node, which should be used only in
      // exceptional circumstances.
      {",1,N,L,S,000-192-0-2-1,300", "ip-phone 000-192-0-2-1\n"},
      // Field 7: 300 without a listed PSTN line.
      {",1,N,L,S,-Unpublished-,9600", "speed-300 9600\n"},
      {",1,N,L,S,000-192-0-2-1,33600", "ip-phone 000-192-0-2-1\nspeed-300 33600\n"},
      {",1,N,L,S,000-1-2,1200", "speed-300 1200\n"},
      {",1,N,L,S,-Unpublished-,300 ", "speed-300 300 \n"},
      // Several at once, in field order.
      {"Node,0,N,L,,1-,9600", "bad-keyword Node\nbad-number 0\nbad-sysop \nbad-phone 1-\n"},
      {"", "bad-number \nbad-sysop \nbad-phone \n"},
  };
  for (const FieldCase& c : cases) EXPECT_EQ(Fields(c.line), c.want) << c.line;
}

// The phone rule byte by byte, against IsPhone (which takes eight bytes at a
// time) for random phones of every length 0 to 32 made of digits, dashes and
// a few other bytes, and for every phone where one byte of a good one is
// changed.
TEST(FtsFieldsTest, PhonesAsTheRuleSaysByteByByte) {
  const auto rule = [](std::string_view p) {
    if (p == "-Unpublished-") return true;
    if (p.size() < 3 || p.size() > 29) return false;
    std::size_t parts = 0;
    std::size_t part_length = 0;
    for (const char c : p) {
      if (c >= '0' && c <= '9') {
        ++part_length;
      } else if (c == '-') {
        if (part_length == 0) return false;
        ++parts;
        part_length = 0;
      } else {
        return false;
      }
    }
    return part_length > 0 && parts + 1 >= 2;
  };
  std::mt19937 random(9);
  const std::string bytes = "0123456789------/:,+ \x80\xAD\x2D\xB0\x39";
  for (int i = 0; i < 200000; ++i) {
    const std::size_t n = random() % 33;
    std::string p;
    for (std::size_t k = 0; k < n; ++k) p.push_back(bytes[random() % (random() % 2 == 0 ? 16 : bytes.size())]);
    ASSERT_EQ(IsPhone(p), rule(p)) << p;
  }
  const std::string good = "49-30-1234567-890123-4567-89";
  for (std::size_t n = 3; n <= good.size(); ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      for (const char c : bytes) {
        std::string p = good.substr(0, n);
        p[at] = c;
        ASSERT_EQ(IsPhone(p), rule(p)) << p;
      }
    }
  }
}

// The few word-wide tests of the usual entry never let a finding through:
// random entries of every field shape, the phone ending near the line's
// start and far from it; and the usual sound entries do pass them.
TEST(FtsFieldsTest, UsualEntriesToldSoundOnlyWithoutFindings) {
  const auto commas = [](const std::string& line) {
    std::vector<std::uint8_t> c;
    for (std::size_t i = 0; i < line.size() && c.size() < 7; ++i) {
      if (line[i] == ',') c.push_back(static_cast<std::uint8_t>(i));
    }
    return c;
  };
  const auto pass = [&](const std::string& line) {
    const std::vector<std::uint8_t> c = commas(line);
    EXPECT_EQ(c.size(), 7u) << line;
    return c.size() == 7 && UsualFieldsPass(line, c.data());
  };
  for (const char* line : {",1,N,L,S,1-800-555-0100,9600,CM", "Hub,100,Some Name,Some Place,J_Sysop,1-2-3,9600,",
                           "Region,32767,R,L,S,49-30-1234-5678-9012-3456-789,300,CM,XA",
                           "Pvt,5,Some long name of a node,Far away,J_Sysop,-Unpublished-,300,CM",
                           "Zone,2,Z,L,S,1-2,300,", "Host,2,A rather long system name,L,S,1-2,300,"}) {
    EXPECT_TRUE(pass(line)) << line;
  }
  const std::vector<std::string> keywords = {"", "", "", "Hub", "Pvt", "Zone", "Host", "Hold", "Down", "Region",
                                             "Hu", "Hubb", "zone", "Regio", "Regionn", " ", "Point"};
  const std::vector<std::string> numbers = {"1",     "12",  "123", "1234", "32767", "32768", "99999", "0",
                                            "00",    "01",  "",    "1a",  " 1",   "123456", "10000", "0000",
                                            "00001", "/1",  ":1",  "1\x80"};
  const std::vector<std::string> sysops = {"S", "J_Sysop", "", std::string(36, 's'), std::string(37, 's')};
  const std::vector<std::string> speeds = {"300", "9600", "", "300 ", "30"};
  std::mt19937 random(12);
  const std::string phone_bytes = "0123456789----/: \x80";
  for (int i = 0; i < 300000; ++i) {
    std::string phone;
    const int shape = static_cast<int>(random() % 8);
    if (shape == 0) {
      phone = "-Unpublished-";
    } else if (shape == 1) {
      phone = "000-192-0-2-" + std::to_string(random() % 300);
    } else {
      const std::size_t n = random() % 33;
      for (std::size_t k = 0; k < n; ++k) {
        phone.push_back(phone_bytes[random() % (random() % 4 == 0 ? phone_bytes.size() : 11)]);
      }
    }
    const std::string line = keywords[random() % keywords.size()] + "," + numbers[random() % numbers.size()] + "," +
                             std::string(random() % 40, 'n') + "," + std::string(random() % 3, 'l') + "," +
                             sysops[random() % sysops.size()] + "," + phone + "," +
                             speeds[random() % speeds.size()] + "," + (random() % 2 == 0 ? "CM,XA" : "");
    if (commas(line).size() != 7) continue;  // a comma in the phone
    if (!pass(line)) continue;
    FtsList out;
    CheckFields(SplitEntry(line), out);
    ASSERT_EQ(Shown(out), "") << line;
  }
}

TEST(FtsFieldsTest, LineLengthAndCharacters) {
  const struct {
    std::string line;
    const char* want;
  } cases[] = {
      {std::string(157, 'a'), ""},
      {std::string(158, 'a'), "long-line 158 characters\n"},
      {std::string(1024, ';'), "long-line 1024 characters\n"},
      {"abc", ""},
      {std::string("a\tb\x01", 4), "bad-char 0x01 at column 4\n"},  // the last one
      {"caf\xC3\xA9", "bad-char 0xA9 at column 5\n"},
      {"del\x7F", "bad-char 0x7F at column 4\n"},
      {"lf\ninside", "bad-char 0x0A at column 3\n"},
      {std::string(" ~"), ""},
      // Behind the seventh comma, in a word and in the bytes after the last word.
      {",1,N,L,S,1-2-3,300,CM,XA,V32B,V42B\x01,XX", "bad-char 0x01 at column 35\n"},
      {",1,N,L,S,1-2-3,300,CM,XA,V32B,V42B,XX\x80", "bad-char 0x80 at column 38\n"},
      {",1,N,\x1BL,S,1-2-3,300,CM\x02", "bad-char 0x02 at column 23\n"},
      {std::string("\0", 1), "bad-char 0x00 at column 1\n"},
  };
  for (const auto& c : cases) {
    FtsList out;
    CheckLineLength(c.line, out);
    CheckCharacters(c.line, LastOdd(c.line), out);
    EXPECT_EQ(Shown(out), c.want) << c.line.size();
  }
}

}  // namespace
}  // namespace nvet::fts
