#include "nvet/core/keyed_hash.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nvet {
namespace {

std::uint64_t WordsOf(const HashKey& key, std::string_view s) {
  std::uint64_t w[4] = {0, 0, 0, 0};
  std::memcpy(w, s.data(), s.size());
  return key.Words(w, s.size());
}

TEST(KeyedHashTest, TextAndPaddedWordsAgreeAndLengthCounts) {
  const HashKey key(12345);
  std::string s;
  for (int n = 0; n <= 32; ++n) {
    EXPECT_EQ(key.Text(s), WordsOf(key, s)) << n;
    s.push_back(static_cast<char>(0x80 + n));
  }
  // Zero bytes are bytes: a text and the same text with zeros behind differ.
  const std::string a = "A";
  const std::string a0("A\0", 2), a00("A\0\0", 3), zero("\0", 1);
  const std::set<std::uint64_t> distinct = {key.Text(""), key.Text(zero), key.Text(a), key.Text(a0), key.Text(a00)};
  EXPECT_EQ(distinct.size(), 5u);
}

TEST(KeyedHashTest, SameSeedSameHashOtherSeedOtherHash) {
  const HashKey one(1), same(1), two(2);
  int equal = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string s = std::to_string(i);
    EXPECT_EQ(one.Text(s), same.Text(s));
    equal += one.Text(s) == two.Text(s) ? 1 : 0;
  }
  EXPECT_EQ(equal, 0);
  EXPECT_NE(one.Multiplier(), two.Multiplier());
  EXPECT_EQ(one.Multiplier() & 1, 1u);
  EXPECT_NE(DrawHashSeed(), DrawHashSeed());
}

TEST(KeyedHashTest, LongTextsDependOnEveryByte) {
  const HashKey key(7);
  const std::string base(1000, 'x');
  std::set<std::uint64_t> seen = {key.Text(base)};
  for (const std::size_t at : {0u, 255u, 256u, 511u, 999u}) {
    std::string t = base;
    t[at] = 'y';
    EXPECT_TRUE(seen.insert(key.Text(t)).second) << at;
  }
  EXPECT_TRUE(seen.insert(key.Text(base.substr(0, 999))).second);
  EXPECT_NE(key.Text(std::string(256, 'x')), key.Text(std::string(257, 'x')));
}

// Sequential numbers, as a net numbers its nodes, fill the slots of a table
// evenly: no slot of 2^12 gets more than a few of 2^12 keys.
TEST(KeyedHashTest, NumbersSpreadOverTheSlots) {
  for (const std::uint64_t seed : {1ull, 99ull, 0xDEADBEEFull}) {
    const HashKey key(seed);
    std::vector<int> load(4096, 0);
    for (int i = 0; i < 4096; ++i) ++load[key.Text(std::to_string(i)) & 4095];
    EXPECT_LE(*std::max_element(load.begin(), load.end()), 9) << seed;
  }
}

}  // namespace
}  // namespace nvet
