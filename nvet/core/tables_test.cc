#include "nvet/core/tables.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/core/lcg_testutil.h"

namespace nvet {
namespace {

// Numbers of every shape a number field holds: plain ones (kept as bits),
// the edges of the bit range, leading zeros, signs, blanks, long texts.
std::string SomeNumber(Lcg& rng) {
  static const char* const kOdd[] = {"", "0", "00", "01", "007", "32767", "32768", "65535", "99999", "100000",
                                     "-1", "+1", " 1", "1 ", "1a", "x", "\xB9", "123456789012345678901234567890123",
                                     "123456789012345678901234567890124"};
  switch (rng.Next(4)) {
    case 0:
      return kOdd[rng.Next(sizeof kOdd / sizeof *kOdd)];
    case 1:
      return std::to_string(rng.Next(32768));
    default:
      return std::to_string(rng.Next(40));  // repeats often
  }
}

TEST(NumberTableTest, BitsAndTextsAnswerAsAPlainList) {
  const HashKey key(3);
  NumberTable fast(key, TableMode::kIndexed), plain(key, TableMode::kPlainScan);
  Lcg rng(99);
  int duplicates = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t what = rng.Next(100);
    if (what == 0) {  // a new net
      fast.Reset();
      plain.Reset();
      continue;
    }
    const std::string n = SomeNumber(rng);
    const Count equal = fast.Enter(n);
    ASSERT_EQ(equal, plain.Enter(n)) << "entry " << i << " '" << n << "'";
    duplicates += equal != 0 ? 1 : 0;
    // The checker takes out each reported duplicate; now and then the last
    // entry goes whether it was one or not, and sometimes a duplicate stays.
    if ((equal != 0 && what > 10) || what == 1) {
      fast.DropLast();
      plain.DropLast();
    }
  }
  EXPECT_GT(duplicates, 10000);
}

TEST(NumberTableTest, DenseValueTakesOnlyPlainNumbers) {
  EXPECT_EQ(NumberTable::DenseValue("0"), 0u);
  EXPECT_EQ(NumberTable::DenseValue("7"), 7u);
  EXPECT_EQ(NumberTable::DenseValue("32767"), 32767u);
  for (const char* other : {"", "00", "01", "32768", "99999", "123456", "1a", "a1", "-1", " 1", "1/"}) {
    EXPECT_EQ(NumberTable::DenseValue(other), NumberTable::kDense) << other;
  }
  // Every length up to six, each place holding a byte just outside the digits.
  for (const char* number : {"4", "42", "421", "4213", "14213", "142139"}) {
    const std::string text = number;
    const std::uint32_t value = text.size() <= 5 ? static_cast<std::uint32_t>(std::stoul(text)) : NumberTable::kDense;
    EXPECT_EQ(NumberTable::DenseValue(text), value) << text;
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (const char bad : {'/', ':', '\0', '\xB0'}) {
        std::string other = text;
        other[at] = bad;
        EXPECT_EQ(NumberTable::DenseValue(other), NumberTable::kDense) << other;
      }
    }
  }
}

// What a plain number is, byte by byte.
std::uint32_t PlainValue(const std::string& text) {
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return NumberTable::kDense;
  std::uint32_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return NumberTable::kDense;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v < NumberTable::kDense ? v : NumberTable::kDense;
}

// Every short text against the rule above; the value must not depend on the
// bytes behind the text.
TEST(NumberTableTest, DenseValueOfEveryShortTextWhateverFollows) {
  std::vector<std::string> texts;
  std::uint32_t end = 1;
  for (std::size_t width = 1; width <= 6; ++width) {
    end *= 10;
    for (std::uint32_t v = 0; v < end; v += width < 5 ? 1 : 7) {
      const std::string t = std::to_string(v);
      texts.push_back(std::string(width - t.size(), '0') + t);  // with leading zeros, or none
    }
  }
  for (const char* base : {"7", "12", "305", "4096", "32767", "10000"}) {
    for (std::size_t at = 0; base[at] != '\0'; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string t = base;
        t[at] = static_cast<char>(byte);
        texts.push_back(t);
      }
    }
  }
  for (const std::string& text : texts) {
    const std::uint32_t want = PlainValue(text);
    ASSERT_EQ(NumberTable::DenseValue(text), want) << text;
    for (const char behind : {'\0', '0', '9', ',', '\x89', '\x8A', '\xFF'}) {
      std::string buffer = text + std::string(8, behind);
      ASSERT_EQ(NumberTable::DenseValue(std::string_view(buffer.data(), text.size())), want)
          << text << " + " << static_cast<int>(static_cast<unsigned char>(behind));
    }
  }
}

// Phones of every length around the filter's word loads, many alike.
std::string SomePhone(Lcg& rng) {
  std::string p;
  const std::uint32_t len = rng.Next(rng.Next(4) == 0 ? 40 : 6);
  for (std::uint32_t k = 0; k < len; ++k) p.push_back("0123-"[rng.Next(rng.Next(3) == 0 ? 5 : 2)]);
  return p;
}

TEST(NonDupeCollectionTest, StruckPhonesAsAPlainScan) {
  const HashKey key(5);
  NonDupeCollection fast(key, TableMode::kIndexed), plain(key, TableMode::kPlainScan);
  Lcg rng(7);
  std::size_t added = 0;
  std::map<int, std::tuple<std::string, std::string, std::string>> texts;
  for (int i = 0; i < 30000; ++i) {
    const std::string phone = SomePhone(rng);
    if (rng.Next(3) == 0) {
      ++added;
      // Addresses and sysops of every length up to beyond their widths.
      const std::string adr = "1:2/" + std::to_string(i) + std::string(rng.Next(20), '.');
      const std::string sysop = std::string(rng.Next(40), 'S') + std::to_string(i);
      fast.Add(adr, sysop, phone, i);
      plain.Add(adr, sysop, phone, i);
      texts[i] = {adr.substr(0, ADRWID), sysop.substr(0, FWID), phone.substr(0, FWID)};
    } else {
      fast.StrikePhone(phone);
      plain.StrikePhone(phone);
    }
  }
  using Host = std::tuple<Count, std::string, std::string, std::string>;
  std::vector<Host> a, b;
  const auto take = [](std::vector<Host>& to) {
    return [&to](const Finding& f) {
      to.emplace_back(f.line, std::string(f.address), std::string(f.sysop), std::string(f.phone));
    };
  };
  fast.ForEachHost(take(a));
  plain.ForEachHost(take(b));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a.empty());
  // Each kept its texts, cut to their widths, across the sweeps.
  for (const auto& [line, adr, sysop, phone] : a) {
    const auto& [want_adr, want_sysop, want_phone] = texts.at(static_cast<int>(line));
    ASSERT_EQ(adr, want_adr);
    ASSERT_EQ(sysop, want_sysop);
    ASSERT_EQ(phone, want_phone);
  }
  EXPECT_EQ(fast.alive, plain.alive);
  EXPECT_LT(fast.rows.size(), added) << "the struck-out rows were never swept";
}

// Texts of every length, some equal in all but their last byte, answer as a
// map does, across growth, with room reserved or not, and after Clear.
TEST(TextTableTest, AnswersAsAMap) {
  const HashKey key(11);
  for (const bool reserved : {false, true}) {
    TextTable<std::uint32_t> table;
    if (reserved) table.Reserve(100, 1000);
    for (int round = 0; round < 2; ++round) {
      std::map<std::string, std::uint32_t> model;
      Lcg rng(static_cast<std::uint64_t>(round) + 1);
      for (std::uint32_t i = 0; i < 3000; ++i) {
        std::string text(rng.Next(70), 'f');
        if (!text.empty()) text.back() = static_cast<char>(rng.Next(256));
        text += std::to_string(rng.Next(900));
        const std::uint64_t h = key.Text(text);
        const std::uint32_t* found = table.Find(text, h);
        const auto it = model.find(text);
        ASSERT_EQ(found != nullptr, it != model.end()) << text;
        if (found != nullptr) {
          ASSERT_EQ(*found, it->second);
          continue;
        }
        table.Insert(text, h, i);
        model.emplace(text, i);
      }
      EXPECT_EQ(table.size(), model.size());
      std::uint64_t sum = 0, model_sum = 0;
      table.ForEachValue([&sum](std::uint32_t v) { sum += v; });
      for (const auto& [text, v] : model) model_sum += v;
      EXPECT_EQ(sum, model_sum);
      table.Clear();
      EXPECT_EQ(table.Find(model.begin()->first, key.Text(model.begin()->first)), nullptr);
    }
  }
}

// Entries appended, kept in part, shrunk and appended again hold what was
// put in, across blocks.
TEST(BlockListTest, KeepsItsEntriesAcrossBlocks) {
  BlockList<std::uint64_t> list;
  std::vector<std::uint64_t> model;
  for (std::uint64_t i = 0; i < 3000; ++i) {
    list.push_back(i * 7);
    model.push_back(i * 7);
  }
  list.KeepIf([](std::uint64_t v) { return v % 3 == 0; }, [](std::size_t, std::size_t) {});
  std::erase_if(model, [](std::uint64_t v) { return v % 3 != 0; });
  list.Shrink(900);
  model.resize(900);
  for (std::uint64_t i = 0; i < 2000; ++i) {
    list.Append() = i;
    model.push_back(i);
  }
  ASSERT_EQ(list.size(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << i;
}

}  // namespace
}  // namespace nvet
