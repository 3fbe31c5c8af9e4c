/*
 * Checks the in-place writers at lengths on both sides of their word and block edges, and runs the
 * default and the portable byte tests on the same input. The buffers have kSlack bytes beyond the
 * text, because some writers store, and the byte tests read, past its end.
 */
#include "nvet/report/in_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nvet::in_place {
namespace {

// A source of every length up to 80 with distinct bytes, and a target
// buffer with the slack the writers may use.
std::string Source(std::size_t n) {
  std::string s;
  // The letters start again at 'A' after 26 bytes. None is an underscore, a quote or a backslash,
  // so the tests place those themselves.
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

TEST(InPlaceTest, CopyWritesExactlyTheBytes) {
  for (std::size_t n = 0; n <= 80; ++n) {
    const std::string s = Source(n);
    std::vector<char> out(n + kSlack + 8, '#');
    // Starting at offset 3 leaves a byte in front to watch and makes the target unaligned.
    char* end = Copy(out.data() + 3, s.data(), n);
    EXPECT_EQ(end, out.data() + 3 + n);
    EXPECT_EQ(std::string(out.data() + 3, n), s) << n;
    EXPECT_EQ(out[2], '#');
    // Copy itself stores nothing beyond its `n` bytes, even though other writers may use the
    // slack.
    EXPECT_EQ(out[3 + n], '#') << "Copy wrote past " << n;
  }
}

TEST(InPlaceTest, RightAlignsWithoutCutting) {
  for (std::size_t n = 0; n <= 24; ++n) {
    const std::string s = Source(n);
    std::vector<char> out(64 + kSlack, '#');
    char* end = Right<18>(out.data(), s);
    const std::string want = n < 18 ? std::string(18 - n, ' ') + s : s;
    EXPECT_EQ(std::string(out.data(), static_cast<std::size_t>(end - out.data())), want) << n;
    // The head counts towards the width: with n = 15 the 16 places are full and no blank is
    // written.
    end = Right<16>(out.data(), 'U', s);
    const std::string with_u = "U" + s;
    const std::string want_u = with_u.size() < 16 ? std::string(16 - with_u.size(), ' ') + with_u : with_u;
    EXPECT_EQ(std::string(out.data(), static_cast<std::size_t>(end - out.data())), want_u) << n;
  }
}

TEST(InPlaceTest, UnderscoresBecomeBlanksAtEveryPlace) {
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      std::string s = Source(n);
      s[at] = '_';
      if (at + 2 < n) s[at + 2] = '_';
      std::string want = s;
      for (char& c : want) c = c == '_' ? ' ' : c;
      for (const auto blanks : {&UnderscoresAsBlanks, &UnderscoresAsBlanksPortable}) {
        std::vector<char> out(n + kSlack);
        Copy(out.data(), s.data(), n);
        blanks(out.data(), n);
        EXPECT_EQ(std::string(out.data(), n), want) << n << " " << at;
      }
    }
  }
}

TEST(InPlaceTest, FirstByteJsonCannotTakeIsFound) {
  // The last two are negative as signed chars, which the SSE2 form catches with its signed
  // comparison.
  const char specials[] = {'"', '\\', '\x00', '\x1f', '\x7f', '\x80', '\xff'};
  for (std::size_t n = 0; n <= 40; ++n) {
    std::vector<char> out(n + kSlack, '"');  // what lies beyond the text does not count
    const std::string s = Source(n);
    Copy(out.data(), s.data(), n);
    EXPECT_EQ(FirstNotJsonPlain(out.data(), n), n);
    for (std::size_t at = 0; at < n; ++at) {
      for (const char c : specials) {
        Copy(out.data(), s.data(), n);
        out[at] = c;
        // A second hit right behind shows that the first one is reported.
        if (at + 1 < n) out[at + 1] = '"';
        EXPECT_EQ(FirstNotJsonPlain(out.data(), n), at) << n << " " << at << " " << int(c);
        EXPECT_EQ(FirstNotJsonPlainPortable(out.data(), n), at) << n << " " << at << " " << int(c);
      }
    }
  }
  // Blank and '~' are the lowest and highest bytes that JSON takes unchanged here.
  const std::string edges = " ~!/09AZaz{}";
  std::vector<char> room(edges.size() + kSlack);
  std::copy(edges.begin(), edges.end(), room.begin());
  EXPECT_EQ(FirstNotJsonPlain(room.data(), edges.size()), edges.size());
  EXPECT_EQ(FirstNotJsonPlainPortable(room.data(), edges.size()), edges.size());
}

}  // namespace
}  // namespace nvet::in_place
