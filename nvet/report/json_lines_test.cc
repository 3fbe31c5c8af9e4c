#include "nvet/report/json_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "nvet/io/channels.h"

namespace nvet {
namespace {

std::string Json(std::string_view text) {
  StringSink sink;
  ReportChannel out(sink);
  PutJsonString(out, text);
  out.Flush();
  return sink.text;
}

TEST(JsonStringTest, EveryByteComesBackAsOneCodePoint) {
  const struct {
    std::string text;
    const char* want;
  } cases[] = {
      {"V32B", R"("V32B")"},
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\r\n", R"("\u0009\u000d\u000a")"},
      {std::string(1, '\0') + "x", R"("\u0000x")"},
      {"\x7f\x80\xe9\xff", R"("\u007f\u0080\u00e9\u00ff")"},
      {" ~/", R"(" ~/")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(c.text), c.want) << c.want;
  // Every byte value: printable ASCII as itself, the rest as \u00xx.
  for (int b = 0; b < 256; ++b) {
    const std::string got = Json(std::string(1, static_cast<char>(b)));
    if (b >= 0x20 && b <= 0x7e && b != '"' && b != '\\') {
      EXPECT_EQ(got, "\"" + std::string(1, static_cast<char>(b)) + "\"") << b;
    } else if (b != '"' && b != '\\') {
      char want[16];
      std::snprintf(want, sizeof want, "\"\\u%04x\"", b);
      EXPECT_EQ(got, want) << b;
    }
  }
}

// The escaping at every place of texts of every length up to 40, the
// sixteen-byte steps of the plain-byte scan and their ends included.
TEST(JsonStringTest, EscapesAtEveryPlace) {
  const auto model = [](std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += ch;
      } else if (c < 0x20 || c > 0x7e) {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", c);
        out += u;
      } else {
        out += ch;
      }
    }
    return out + "\"";
  };
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(Json(text), model(text)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      for (const char c : {'"', '\x01', '\xe9'}) {
        std::string t = text;
        t[at] = c;
        EXPECT_EQ(Json(t), model(t)) << n << " " << at;
      }
    }
  }
}

// The sysop as the report prints it, escaped: its underscores are blanks on
// both sides of a byte that needs escaping.
TEST(JsonRecordTest, SpacedSysopWithEscapes) {
  StringSink sink;
  ReportChannel out(sink);
  JsonLines json(out);
  Finding f;
  f.kind = Kind::kPhoneError;
  f.line = 7;
  f.address = "1:2/3";
  f.sysop = "A_very_long_sysop_name\x82_and_so_on_";
  f.phone = "1-\"2\"";
  json.Record(f);
  out.Flush();
  EXPECT_EQ(sink.text,
            "{\"kind\":\"phone-error\",\"level\":\"error\",\"line\":7,\"address\":\"1:2/3\","
            "\"sysop\":\"A very long sysop name\\u0082 and so on \",\"phone\":\"1-\\\"2\\\"\"}\n");
}

// A finding's record: the keys of its kind, in their order.
TEST(JsonRecordTest, KeysInTheirOrder) {
  StringSink sink;
  ReportChannel out(sink);
  JsonLines json(out);
  Finding f;
  f.kind = Kind::kExclusive;
  f.line = 12;
  f.address = "2:5/7";
  f.sysop = "Ann_Bo";
  f.flag = "v90c";
  f.second = "V90S";
  json.Record(f);
  f = Finding{};
  f.kind = Kind::kDuplicateFlag;
  f.line = 3;
  f.address = "5/1";
  f.sysop = "Ann_Bo";
  f.flag = "cm";
  json.Record(f);
  out.Flush();
  EXPECT_EQ(sink.text,
            "{\"kind\":\"exclusive\",\"level\":\"error\",\"line\":12,\"address\":\"2:5/7\",\"sysop\":\"Ann Bo\","
            "\"pair\":[\"v90c\",\"V90S\"]}\n"
            "{\"kind\":\"duplicate-flag\",\"level\":\"error\",\"line\":3,\"address\":\"5/1\",\"sysop\":\"Ann_Bo\","
            "\"flag\":\"cm\"}\n");
}

}  // namespace
}  // namespace nvet
