/*
 * Feeds small hand-made findings to Totals and compares its counters and sums. Findings of an
 * entry go in through TakeEntry, those about the file through TakeFile and a non-dupe host through
 * TakeNonDupeHost, while the standards' ones arrive as ready counts through TakeFtsCounts. The
 * counters only add up, so every case and test starts from a Totals of its own.
 */
#include "nvet/core/totals.h"

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/core/finding.h"
#include "nvet/core/fts_list.h"

namespace nvet {
namespace {

// The order of `kinds` matters: TakeEntry looks at the first finding to decide whether the entry
// is in error. The result is a vector because the list ends with this call.
std::vector<Finding> Entry(std::initializer_list<Kind> kinds) {
  FindingList list;
  for (const Kind k : kinds) list.Add(k, 1, "1:2/3", "A_Sysop");
  return {list.all().begin(), list.all().end()};
}

// What the totals hold after a run of entries.
struct Expected {
  // Filled by position, so a new member shifts the numbers in every case. `errors` has each false
  // 'U', `errcount` at most one per entry.
  Count errnodes, errors, errcount, fts_errors, fts_warnings, false_u, dupe_node, implied;
  bool iserror;
};

// Second case: three false 'U' in two entries and one unknown flag give Errors() 3 + 1 = 4, but
// ERRCOUNT() 2 + 1 = 3.
TEST(TotalsTest, CountsEntriesByKindAndLevel) {
  struct Case {
    const char* what;
    std::vector<std::vector<Finding>> entries;
    Expected want;
  };
  const Case cases[] = {
      {"no finding", {Entry({})}, {0, 0, 0, 0, 0, 0, 0, 0, false}},
      {"false 'U' counted once an entry, every one an error",
       {Entry({Kind::kFalseU, Kind::kFalseU, Kind::kUnknownFlag}), Entry({Kind::kFalseU})},
       {2, 4, 3, 0, 0, 2, 0, 0, true}},
      {"a listed duplicate is one more entry in error",
       {Entry({Kind::kDupeNode, Kind::kDupeNode})},
       {3, 2, 2, 0, 0, 0, 2, 0, true}},
      {"the standards' findings alone: not counted here, no entry in error",
       {Entry({Kind::kImpliedFlag, Kind::kImpliedFlag, Kind::kBadSysop})},
       {0, 0, 0, 0, 0, 0, 0, 0, false}},
      {"classic first, then the standards' ones",
       {Entry({Kind::kFalseU, Kind::kDupeHub, Kind::kImpliedFlag, Kind::kBadPhone, Kind::kFalseU})},
       {2, 3, 2, 0, 0, 1, 0, 0, true}},
      {"a classic finding behind the standards' ones",
       {Entry({Kind::kBadPhone, Kind::kFalseU})},
       {0, 1, 1, 0, 0, 1, 0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Totals t;
    // One call per entry, as the mark that an entry already had a false 'U' lasts for one call.
    for (const std::vector<Finding>& e : c.entries) t.TakeEntry(e);
    EXPECT_EQ(t.ERRNODES, c.want.errnodes);
    EXPECT_EQ(t.Errors(), c.want.errors);
    EXPECT_EQ(t.ERRCOUNT(), c.want.errcount);
    EXPECT_EQ(t.FtsCount(Level::kError), c.want.fts_errors);
    EXPECT_EQ(t.FtsCount(Level::kWarning), c.want.fts_warnings);
    EXPECT_EQ(t.Of(Kind::kFalseU), c.want.false_u);
    EXPECT_EQ(t.Of(Kind::kDupeNode), c.want.dupe_node);
    EXPECT_EQ(t.Of(Kind::kImpliedFlag), c.want.implied);
    EXPECT_EQ(t.ISERROR, c.want.iserror);
  }
}

// The standards' findings count where they are made: their list counts
// every one by kind across its clearings, the totals take those counts.
TEST(TotalsTest, StandardsFindingsCountAsTheirListCountedThem) {
  FtsList list;
  list.Add(Kind::kImpliedFlag, "V32b by V34");
  list.AddKept(Kind::kImpliedFlag, "V42 by V42b");
  // Clearing must not lose counts: one implied flag before and one kept flag still make 2 below.
  list.Clear();
  list.Add(Kind::kBadSysop).assign("x");
  list.AddKept(Kind::kGluedU, "UV34");
  Totals t;
  t.TakeEntry(Entry({Kind::kFalseU}));
  t.TakeFtsCounts(list.counts());
  EXPECT_EQ(t.Of(Kind::kImpliedFlag), 2);
  // Two implied flags and the glued 'U'.
  EXPECT_EQ(t.FtsCount(Level::kWarning), 3);
  EXPECT_EQ(t.FtsCount(Level::kError), 1);
  EXPECT_EQ(t.Errors(), 2);  // the false 'U' and the sysop
  EXPECT_EQ(t.ERRCOUNT(), 1);
  // Only the classic entry counts here; TakeFtsCounts leaves ERRNODES alone.
  EXPECT_EQ(t.ERRNODES, 1);
}

TEST(TotalsTest, FileFindingsAndNonDupeHostsCount) {
  Totals t;
  const std::vector<Finding> file = Entry({Kind::kNoCrc, Kind::kCrcMismatch});
  t.TakeFile(file);
  const std::vector<Finding> host = Entry({Kind::kNonDupeHost});
  t.TakeNonDupeHost(host.front());
  EXPECT_EQ(t.FtsCount(Level::kWarning), 1);
  EXPECT_EQ(t.FtsCount(Level::kError), 1);
  EXPECT_EQ(t.NODUPECOUNT(), 1);
  // From the host alone: TakeFile raises the counts by kind and no entry in error.
  EXPECT_EQ(t.ERRNODES, 1);
  EXPECT_EQ(t.Errors(), 2);  // the mismatch and the host
}

}  // namespace
}  // namespace nvet
