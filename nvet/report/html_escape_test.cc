#include "nvet/report/html_escape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nvet {
namespace {

TEST(HtmlEscapeTest, MarkupAndByteCases) {
  const struct {
    std::string bytes;
    const char* want;
  } cases[] = {
      {"plain 1:2/3 Joe_Sysop, V32B", "plain 1:2/3 Joe_Sysop, V32B"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a&b \"q\" &amp;", "a&amp;b &quot;q&quot; &amp;amp;"},
      {std::string("\0", 1), "&#x2400;"},
      {"\x01\x07\x09\x0A\x0D\x1A\x1B\x1F", "&#x263A;&#x2022;&#x25CB;&#x25D9;&#x266A;&#x2192;&#x2190;&#x25BC;"},
      {"\x7F", "&#x2302;"},
      {"M\x81ller \x8E\xE1", "M&#xFC;ller &#xC4;&#xDF;"},
      {"\xB0\xC9\xCD\xBB\xDB", "&#x2591;&#x2554;&#x2550;&#x2557;&#x2588;"},
      {"\xE0\xE3\xF9\xFA\xFB\xFC\xFD\xFE\xFF", "&#x3B1;&#x3C0;&#x2219;&#xB7;&#x221A;&#x207F;&#xB2;&#x25A0;&#xA0;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Html(c.bytes), c.want) << c.want;
}

// Every byte value has a glyph of its own, none of them a control character
// of Unicode, and the escaped form of any byte is ASCII without a character
// that could end a text or an attribute value.
TEST(HtmlEscapeTest, EveryByteHasItsOwnVisibleGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t g = Cp437Glyph(static_cast<unsigned char>(b));
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " shares its glyph";
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(g, static_cast<char32_t>(b));
    }
    const std::string e = Html(std::string(1, static_cast<char>(b)));
    for (const char c : e) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u < 0x7F) << "byte " << b;
      EXPECT_TRUE(c != '<' && c != '>' && c != '"' && c != '\'') << "byte " << b;
    }
    if (e.size() > 1) {
      EXPECT_EQ(e.back(), ';') << "byte " << b;
    }
  }
}

}  // namespace
}  // namespace nvet
