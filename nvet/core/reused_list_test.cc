#include "nvet/core/reused_list.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace nvet {
namespace {

std::vector<int> Items(const ReusedList<int>& list) { return std::vector<int>(list.begin(), list.end()); }

TEST(ReusedListTest, EmptiedListKeepsItsRoomAndStartsAfresh) {
  ReusedList<int> list;
  for (int i = 0; i < 100; ++i) list.push_back(i);
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list[99], 99);
  const int* room = list.begin();
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  // Filling it again up to the longest so far reuses the same room, and the
  // old elements show nowhere.
  for (int i = 0; i < 3; ++i) list.push_back(-i);
  EXPECT_EQ(list.begin(), room);
  EXPECT_EQ(Items(list), (std::vector<int>{0, -1, -2}));
}

TEST(ReusedListTest, PushingAnElementOfItselfWhileGrowing) {
  ReusedList<std::string_view> list;
  list.push_back("first");
  // Each push of the front fills the room exactly at some point, so that
  // the list grows while the element pushed lies in its old room.
  for (int i = 0; i < 40; ++i) list.push_back(list.front());
  ASSERT_EQ(list.size(), 41u);
  for (const std::string_view s : list) EXPECT_EQ(s, "first");
}

TEST(ReusedListTest, EraseMovesTheRestUp) {
  ReusedList<int> list;
  for (int i = 0; i < 5; ++i) list.push_back(i);
  int* next = list.erase(list.begin());
  EXPECT_EQ(*next, 1);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3, 4}));
  list.erase(list.end() - 1);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3}));
  list.erase(list.begin() + 1);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 3}));
}

TEST(ReusedListTest, EmplaceBuildsTheElement) {
  ReusedList<std::pair<std::string_view, std::size_t>> list;
  for (std::size_t i = 0; i < 20; ++i) {
    auto& row = list.emplace_back("flag", i);
    EXPECT_EQ(row.second, i);
  }
  EXPECT_EQ(list[19].first, "flag");
  EXPECT_EQ(list[19].second, 19u);
}

}  // namespace
}  // namespace nvet
