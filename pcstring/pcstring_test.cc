#include "pcstring/pcstring.h"

#include <string>

#include <gtest/gtest.h>

namespace pcstring {
namespace {

TEST(PadTest, PadsButNeverCuts) {
  EXPECT_EQ(PAD("abc", 5), "abc  ");
  EXPECT_EQ(LEFTPADCH("7", '0', 2), "07");
  EXPECT_EQ(LEFTPADCH("123", '0', 2), "123");
  EXPECT_EQ(PADCH("", '-', 3), "---");
  EXPECT_EQ(PADCH("xy", '-', 0), "xy");
  EXPECT_EQ(PADCH("abcdef", '-', 3), "abcdef");
}

TEST(TrimTest, RemovesControlBytesAndBlanksAtBothEnds) {
  EXPECT_EQ(TRIM(" \t \t"), "");
  EXPECT_EQ(TRIM(" a b\r"), "a b");
  EXPECT_EQ(TRIM(std::string_view("\0x\x1f", 3)), "x");
  // Bytes of 127 and above are kept.
  EXPECT_EQ(TRIM("\x7f" "a\xff"), "\x7f" "a\xff");
}

TEST(UpstrTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(UPSTR("nodelist.a01"), "NODELIST.A01");
  EXPECT_EQ(UPSTR("\x82z{`"), "\x82Z{`");
}

}  // namespace
}  // namespace pcstring

#include "pcstring/words.h"

namespace pcstring {
namespace {

// The word tricks against the byte rules, for every byte value in every
// position of a word, next to neighbours that provoke carries.
TEST(BytesBeforeTest, OrdersAsStdString) {
  // Every pair of these, both ways: prefixes, empty texts, bytes above 0x7F
  // (after every ASCII byte), a NUL byte and a difference at the end.
  const std::string texts[] = {"",  "A",    "AB", "B",       "a",         std::string("A\0", 2),
                               "\x80", "\xFF", "V32B", "V32BIS", "V32b", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) EXPECT_EQ(BytesBefore(a, b), a < b) << a << " / " << b;
  }
}

TEST(WordsTest, AgreeWithTheByteRulesForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    for (const int neighbour : {0x00, 0x20, 0x2C, 0x61, 0x7F, 0x80, 0xFF}) {
      for (int at = 0; at < 8; ++at) {
        char bytes[8];
        for (char& c : bytes) c = static_cast<char>(neighbour);
        bytes[at] = static_cast<char>(b);
        const std::uint64_t w = LoadWord(bytes);
        char up[8];
        StoreWord(up, UpcaseWord(w));
        const std::uint64_t comma = BytesEqual(w, ',');
        const std::uint64_t range = OutOfRangeBytes(w);
        const std::uint64_t lower = LowerBytes(w);
        for (int k = 0; k < 8; ++k) {
          const auto u = static_cast<unsigned char>(bytes[k]);
          ASSERT_EQ(up[k], UpcaseByte(bytes[k])) << b << " " << neighbour << " " << at;
          ASSERT_EQ((comma >> (8 * k + 7)) & 1, u == ',' ? 1u : 0u) << b << " " << neighbour;
          ASSERT_EQ((range >> (8 * k + 7)) & 1, (u < 0x20 || u > 0x7E) ? 1u : 0u) << b << " " << neighbour;
          ASSERT_EQ((lower >> (8 * k + 7)) & 1, (u >= 'a' && u <= 'z') ? 1u : 0u) << b << " " << neighbour;
        }
      }
    }
  }
}

TEST(WordsTest, SameBytesFindsADifferenceAnywhere) {
  const std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t n = 0; n <= a.size(); ++n) {
    EXPECT_TRUE(SameBytes(a.data(), a.data(), n));
    for (std::size_t at = 0; at < n; ++at) {
      std::string b = a;
      b[at] = static_cast<char>(b[at] ^ 0x01);
      EXPECT_FALSE(SameBytes(a.data(), b.data(), n)) << n << " " << at;
    }
  }
  EXPECT_FALSE(SameText("CM", "CMX"));
  EXPECT_TRUE(SameText("", ""));
}

}  // namespace
}  // namespace pcstring
