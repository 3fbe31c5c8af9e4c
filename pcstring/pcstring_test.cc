#include "pcstring/pcstring.h"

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
