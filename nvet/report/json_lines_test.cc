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
