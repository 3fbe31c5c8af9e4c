// The entry checker on its own: nodelist lines in, findings out, with no
// files and no report. Every case runs with both table modes.
#include "nvet/check/checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nvet/config/config_index.h"
#include "nvet/config/readcfg.h"
#include "nvet/io/byte_source.h"
#include "nvet/io/linereader.h"

namespace nvet {
namespace {

// A finding as one line of text: kind, line number, address, sysop and the
// texts it holds.
std::string Describe(const Finding& f) {
  std::string s = std::string(KindName(f.kind)) + "@" + std::to_string(f.line) + " " + std::string(f.address);
  const auto add = [&s](const char* key, std::string_view v) {
    if (!v.empty()) s += " " + std::string(key) + "=" + std::string(v);
  };
  add("sysop", f.sysop);
  add("flag", f.flag);
  add("checked", f.flag_checked);
  add("second", f.second);
  add("second_checked", f.second_checked);
  add("suggest", f.suggest);
  add("valid", f.valid);
  add("char", f.character);
  add("speed", f.speed);
  add("phone", f.phone);
  add("number", f.number);
  return s;
}

// A checker with the parts it works on, made from the configuration
// `tables` for one table mode. `o`, `tables` and `key` must outlive it.
struct CheckerRig {
  CheckerRig(const Options& o, const ConfigTables& tables, TableMode mode, const HashKey& key)
      : index(tables, mode, key),
        totals(SizedTotals(tables)),
        memory(index, mode, key, o.KEEPCOUNT),
        hierarchy(key, mode),
        checker(o, index, memory, hierarchy, totals, entry) {}
  static Totals SizedTotals(const ConfigTables& tables) {
    Totals t;
    t.SizeCounts(tables.VALID.size(), tables.EXCL.size(), tables.SPEEDS.size());
    return t;
  }
  const ConfigIndex index;
  Totals totals;
  FlagMemory memory;
  Hierarchy hierarchy;
  Entry entry;
  Checker checker;
};

struct Switches {
  bool ascii = false, phone = false, all_hosts = false, count = false, case_sensitive = false, fts = false;
};

// Checks `lines` in order and answers every finding of every line, then the
// non-dupe hosts.
// With `counts`, the counts of the run follow: VALID, EXCL, SPEED and the
// ISDN entries at 300 baud.
std::vector<std::string> Check(const std::vector<std::string>& config, const std::vector<std::string>& lines,
                               Switches sw, TableMode mode, bool counts = false) {
  Options o;
  o.CHECKASCII = sw.ascii;
  o.CHECKPHONE = sw.phone;
  o.NEEDALLDUPE = sw.all_hosts;
  o.KEEPCOUNT = sw.count;
  o.CASESENSITIVE = sw.case_sensitive;
  o.FTS = sw.fts;
  ConfigTables tables;
  for (const std::string& line : config) EXPECT_TRUE(TakeConfigLine(tables, line, o.CASESENSITIVE)) << line;
  TidyConfig(tables, o.CASESENSITIVE);
  const HashKey key(/*seed=*/7);
  CheckerRig rig(o, tables, mode, key);
  Checker& checker = rig.checker;
  const Totals& totals = rig.totals;
  std::vector<std::string> got;
  for (const std::string& line : lines) {
    checker.CheckLine(line);
    for (const Finding& f : checker.findings()) got.push_back(Describe(f));
  }
  checker.Finish();
  checker.NonDupeHosts().ForEachHost([&got](const Finding& f) { got.push_back(Describe(f)); });
  if (counts) {
    const auto add = [&got](const char* name, const std::vector<Count>& v) {
      std::string s = name;
      for (const Count n : v) s += " " + std::to_string(n);
      got.push_back(s);
    };
    add("valid", totals.VALIDCOUNT);
    add("exclusive", totals.EXCLCOUNT);
    add("speed", totals.SPEEDCOUNT);
    got.push_back("isdn " + std::to_string(totals.ISDNCOUNT));
  }
  return got;
}

const std::vector<std::string> kConfig = {
    "VALID CM",      "VALID XA",          "VALID XB",   "VALID V34", "VALID ZEC", "VALID IBN:*",
    "VALID V?Z",     "SUGGEST V32BIS V32B", "EXCLUSIVE XA XB", "SPEED 9600", "SPEED 300"};

struct Case {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> want;
  Switches sw = {};
};

TEST(CheckerTest, LinesToFindings) {
  const std::string node = ",1,Sys,Town,Ann_Bo,1-2-3,9600,";
  const Case cases[] = {
      {"a clean node", {node + "CM,XA,V34,IBN:24554,V1Z"}, {}},
      {"bad speed", {",1,Sys,Town,Ann_Bo,1-2-3,2400,CM"}, {"bad-speed@1 /1 sysop=Ann_Bo speed=2400"}},
      {"unknown flag with and without a suggestion",
       {node + "CM,v32bis,Foo"},
       {"suggest@1 /1 sysop=Ann_Bo flag=v32bis checked=V32BIS suggest=V32B",
        "unknown-flag@1 /1 sysop=Ann_Bo flag=Foo checked=FOO"}},
      {"a duplicate is the second copy as written",
       {node + "CM,XA,cm"},
       {"duplicate-flag@1 /1 sysop=Ann_Bo flag=cm checked=CM"}},
      {"embedded space, empty flag, trailing comma",
       {node + "CM,C M,,XA,"},
       {"embedded-space@1 /1 sysop=Ann_Bo flag=C M checked=C M", "empty-flag@1 /1 sysop=Ann_Bo",
        "trailing-comma@1 /1 sysop=Ann_Bo"}},
      {"multiple 'X' and an exclusive pair, both flags as written",
       {node + "xa,XB"},
       {"multiple-x@1 /1 sysop=Ann_Bo flag=xa checked=XA second=XB second_checked=XB",
        "exclusive@1 /1 sysop=Ann_Bo flag=xa checked=XA second=XB second_checked=XB"}},
      {"user flags: naked, glued false 'U', a second 'U'",
       {node + "CM,U", ",2,Sys,Town,Ann_Bo,1-2-3,9600,CM,Uzec", ",3,Sys,Town,Ann_Bo,1-2-3,9600,CM,U,ZEC,UV34"},
       {"naked-u@1 /1 sysop=Ann_Bo", "false-u@2 /2 sysop=Ann_Bo flag=Uzec checked=ZEC valid=ZEC",
        "multiple-u@3 /3 sysop=Ann_Bo", "false-u@3 /3 sysop=Ann_Bo flag=ZEC checked=ZEC valid=ZEC",
        "false-u@3 /3 sysop=Ann_Bo flag=UV34 checked=V34 valid=V34"}},
      {"node zero and out of range", {",0,Sys,Town,Ann_Bo,1-2-3,9600,CM\x7f"},
       {"node-zero@1 /0 sysop=Ann_Bo number=0", "out-of-range@1 /0 sysop=Ann_Bo char=\x7f",
        "unknown-flag@1 /0 sysop=Ann_Bo flag=CM\x7f checked=CM\x7f"},
       {.ascii = true}},
      {"phone error", {",1,Sys,Town,Ann_Bo,123,9600,CM"}, {"phone-error@1 /1 sysop=Ann_Bo phone=123"},
       {.phone = true}},
      {"zone and duplicate numbers, addresses with the zone",
       {"Zone,2,Z,T,Zed_Z,1-1-1,9600,CM", "Host,5,N,T,Hal,1-1-2,9600,CM", ",7,S,T,A,1-1-3,9600,CM",
        ",7,S,T,B,1-1-4,9600,CM", "Host,5,N,T,Hal,1-1-5,9600,CM"},
       {"dupe-node@4 2:5/7 sysop=B number=7", "dupe-host@5 2:5/0 sysop=Hal number=5"}},
      {"a hub after a hub leaves the first isolated: its own line, address and sysop",
       {"Host,5,N,T,Hal,1-1-2,9600,CM", ";A", "Hub,10,H,T,Hub_A,1-1-3,9600,CM", "Hub,20,H,T,Hub_B,1-1-4,9600,CM",
        ",21,S,T,A,1-1-5,9600,CM"},
       {"isolated-hub@3 5/10 sysop=Hub_A", "non-dupe-host@3 5/10 sysop=Hub_A phone=1-1-3",
        "non-dupe-host@4 5/20 sysop=Hub_B phone=1-1-4"}},
      {"a comment right after a hub leaves it isolated",
       {"Host,5,N,T,Hal,1-1-2,9600,CM", "Hub,10,H,T,Hub_A,1-1-3,9600,CM", ";S nothing", ",11,S,T,A,1-1-3,9600,CM"},
       {"isolated-hub@2 5/10 sysop=Hub_A"}},
      {"a Pvt entry is listed with the address and sysop of the entry before",
       {",1,Sys,Town,Ann_Bo,1-2-3,9600,CM", "Pvt,2,Sys,Town,Cy_Do,-Unpublished-,2400,CM"},
       {"bad-speed@2 /1 sysop=Ann_Bo speed=2400"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> indexed = Check(kConfig, c.lines, c.sw, TableMode::kIndexed);
    EXPECT_EQ(indexed, c.want);
    EXPECT_EQ(Check(kConfig, c.lines, c.sw, TableMode::kPlainScan), indexed);
  }
}

// The speed counts are kept in the remembered speeds' slots until the lines
// are checked: more speeds than slots, given in changing orders, so that
// slots holding counts are thrown out, keep every count. Each configured
// speed is given three times; the unconfigured ones count nothing.
TEST(CheckerTest, SpeedCountsSurviveSlotsThrownOut) {
  std::vector<std::string> config = {"VALID CM"}, speeds;
  for (int i = 0; i < 600; ++i) speeds.push_back(std::to_string(1000 + i * 7));
  speeds.push_back("12345678");  // too long for a slot
  speeds.push_back("1234567");
  std::string want = "speed";
  for (std::size_t i = 0; i < speeds.size(); i += 2) {
    config.push_back("SPEED " + speeds[i]);
    want += " 3";
  }
  std::vector<std::string> lines;
  int number = 0;
  for (const std::size_t step : {1, 3, 5}) {  // each a new order of all the speeds
    for (std::size_t i = 0; i < speeds.size(); ++i) {
      const std::string& speed = speeds[i * step % speeds.size()];
      lines.push_back("," + std::to_string(++number) + ",Sys,Town,Ann_Bo,1-2-3," + speed + ",CM");
    }
  }
  const std::vector<std::string> indexed = Check(config, lines, {.count = true}, TableMode::kIndexed, /*counts=*/true);
  EXPECT_EQ(indexed, Check(config, lines, {.count = true}, TableMode::kPlainScan, /*counts=*/true));
  const auto counts =
      std::find_if(indexed.begin(), indexed.end(), [](const std::string& f) { return f.starts_with("speed "); });
  ASSERT_NE(counts, indexed.end());
  EXPECT_EQ(*counts, want);
}

// The phone check around its word-at-a-time step over bytes 1 to 8: at least
// two '-', not the first byte, or "-Unpublished-". Each phone is given by an
// ordinary node and by a hub (whose line is read the long way).
TEST(CheckerTest, PhoneShapes) {
  const struct {
    const char* phone;
    bool right;
  } phones[] = {
      {"1-2-3", true},         {"", false},           {"-", false},          {"1-2", false},
      {"12345678", false},     {"1-234567", false},   {"1-2-3456", true},    {"1-2345678", false},
      {"1234567-9", false},    {"1-2-345678", true},  {"-1-2-3456", false},  {"123456789-0-1", true},
      {"12345678-0", false},   {"12345678-0-", true}, {"-Unpublished-", true}, {"-Unpublished", false},
      {"1--", true},           {"--1", false},        {"1234567--", true},  {"123456789012345-", false},
  };
  for (const char* lead : {"", "Hub"}) {
    std::vector<std::string> lines, want;
    int n = 0;
    for (const auto& p : phones) {
      ++n;
      const std::string number = std::to_string(n);
      lines.push_back(std::string(lead) + "," + number + ",Sys,Town,Ann_Bo," + p.phone + ",9600,CM");
      const std::string shown = *p.phone == '\0' ? "" : std::string(" phone=") + p.phone;  // empty: not shown
      if (!p.right) want.push_back("phone-error@" + number + " /" + number + " sysop=Ann_Bo" + shown);
    }
    std::vector<std::string> got = Check(kConfig, lines, {.phone = true}, TableMode::kIndexed);
    std::erase_if(got, [](const std::string& f) { return !f.starts_with("phone-error"); });
    EXPECT_EQ(got, want) << "lead '" << lead << "'";
  }
}

// Repeats `flag` `n` times, comma-separated.
std::string Flags(const std::string& flag, int n) {
  std::string s = flag;
  for (int i = 1; i < n; ++i) s += "," + flag;
  return s;
}

// More than 33 elements in the flag field (user flags and empty ones
// counted, a final comma's empty one not): the entry's first line names how
// many, and only the first 33 are looked at.
TEST(CheckerTest, TooManyFlags) {
  const std::string node = ",1,Sys,Town,Ann_Bo,1-2-3,9600,";
  // 33 distinct known flags (V?Z matches V0Z ... V9Z, VAZ ... VWZ).
  const std::string middles = "0123456789ABCDEFGHIJKLMNOPQRSTUVW";
  std::string known;
  for (const char m : middles) known += std::string(known.empty() ? "" : ",") + "V" + m + "Z";
  const std::string node2 = ",2,Sys,Town,Ann_Bo,1-2-3,9600,";
  const Case cases[] = {
      {"33 elements are as many as fit", {node + known}, {}},
      {"a 34th element is left out, a final comma does not count",
       {node + known + ",Foo", node2 + known + ","},
       {"too-many-flags@1 /1 sysop=Ann_Bo number=34", "trailing-comma@2 /2 sysop=Ann_Bo"}},
      {"empty and user flags count; the trailing comma line stays",
       {node + Flags("CM", 30) + ",,U,ZEC,Foo,"},
       {"too-many-flags@1 /1 sysop=Ann_Bo number=34", "duplicate-flag@1 /1 sysop=Ann_Bo flag=CM checked=CM",
        "empty-flag@1 /1 sysop=Ann_Bo", "trailing-comma@1 /1 sysop=Ann_Bo", "false-u@1 /1 sysop=Ann_Bo flag=ZEC checked=ZEC valid=ZEC"}},
      {"it comes first, before an embedded space",
       {node + "C M," + Flags("XA", 40)},
       {"too-many-flags@1 /1 sysop=Ann_Bo number=41", "embedded-space@1 /1 sysop=Ann_Bo flag=C M checked=C M",
        "duplicate-flag@1 /1 sysop=Ann_Bo flag=XA checked=XA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> indexed = Check(kConfig, c.lines, c.sw, TableMode::kIndexed);
    // The many copies of one flag give many duplicate and multiple 'X'
    // lines; only their kinds matter here, once each.
    std::vector<std::string> once;
    for (const std::string& f : indexed) {
      if (std::find(once.begin(), once.end(), f) == once.end()) once.push_back(f);
    }
    std::erase_if(once, [](const std::string& f) {
      return f.starts_with("multiple-x") || f.starts_with("exclusive");
    });
    EXPECT_EQ(once, c.want);
    EXPECT_EQ(Check(kConfig, c.lines, c.sw, TableMode::kPlainScan), indexed);
  }
}

// A line handed over longer than the reader's 255 bytes is checked as its
// first 255, long user and Internet flags included (the rules of the
// standards cut no flag, so such a flag reaches the end of the line).
TEST(CheckerTest, LongerLinesAreCheckedAsTheirFirst255Bytes) {
  const std::string node = ",1,Sys,Town,Ann_Bo,1-2-3,9600,CM,";
  const std::string lines[] = {node + "U" + std::string(400, 'q'), node + "U,ZEC," + std::string(400, 'z'),
                               node + "IBN:" + std::string(400, 'h'), node + std::string(400, 'F')};
  for (const bool fts : {false, true}) {
    for (const std::string& line : lines) {
      SCOPED_TRACE(line.substr(node.size(), 8) + (fts ? " with the standards' rules" : ""));
      const Switches sw{.count = true, .fts = fts};
      for (const TableMode mode : {TableMode::kIndexed, TableMode::kPlainScan}) {
        EXPECT_EQ(Check(kConfig, {line}, sw, mode, /*counts=*/true),
                  Check(kConfig, {line.substr(0, 255)}, sw, mode, /*counts=*/true));
      }
    }
  }
}

// A field met again is taken as remembered: its findings are the same, the
// flags as written included.
TEST(CheckerTest, RememberedFieldsGiveTheSameFindings) {
  const std::string field = ",Sys,Town,Ann_Bo,1-2-3,9600,cm,Foo,V34";
  const std::vector<std::string> got =
      Check(kConfig, {",1" + field, ",2" + field, ",3" + field}, {}, TableMode::kIndexed);
  const std::vector<std::string> want = {"unknown-flag@1 /1 sysop=Ann_Bo flag=Foo checked=FOO",
                                         "unknown-flag@2 /2 sysop=Ann_Bo flag=Foo checked=FOO",
                                         "unknown-flag@3 /3 sysop=Ann_Bo flag=Foo checked=FOO"};
  EXPECT_EQ(got, want);
}

// An empty user flag that matches an empty VALID entry is listed as the
// flag it was written as (a second bare 'U'), the field met again too.
TEST(CheckerTest, RememberedEmptyFalseUFlagKeepsItsPlace) {
  const std::vector<std::string> config = {"VALID ", "SPEED 9600"};
  const std::string field = ",S,L,J,1-2-3,9600,U,U,V32B";
  const std::vector<std::string> want = {"multiple-u@1 /1 sysop=J", "false-u@1 /1 sysop=J flag=U",
                                         "multiple-u@2 /2 sysop=J", "false-u@2 /2 sysop=J flag=U"};
  for (const TableMode mode : {TableMode::kIndexed, TableMode::kPlainScan}) {
    EXPECT_EQ(Check(config, {",1" + field, ",2" + field}, {}, mode), want);
  }
}

// Every field is met three times: first at 9600 baud, then again at 9600
// and at 300 baud, as remembered. Each time its findings are those of the
// first, and every finding and count is that of the plain scans, which
// remember nothing.
TEST(CheckerTest, RememberedOutcomesAreThoseOfAFreshAnalysis) {
  const std::vector<std::string> config = {
      "VALID CM",   "VALID XA",        "VALID XB",          "VALID X*",         "VALID V34",
      "VALID ZEC",  "VALID IBN:*",     "VALID V?Z",         "VALID ISDN",       "VALID V3*",
      "VALID cm",   "SUGGEST V32BIS V32B", "SUGGEST Foo Bar", "EXCLUSIVE XA XB", "EXCLUSIVE CM ISDN",
      "EXCLUSIVE XA XB", "SPEED 9600", "SPEED 300", "SPEED 300"};
  std::string many;
  for (int i = 0; i < 40; ++i) many += std::string(i == 0 ? "" : ",") + (i % 3 == 0 ? "XA" : "V" + std::to_string(i % 10) + "Z");
  const std::string fields[] = {
      "CM,XA,V34",
      "cm,Foo,v32bis,IBN:24554,V1Z,V3x",
      "CM,XA,cm,CM",
      "xa,XB,XA,xb",
      "CM,C M,,XA,",
      "CM,",
      ",,",
      "CM,U",
      "CM,Uzec,ISDN",
      "CM,U,ZEC,UV34,Ucm",
      "CM,U,ABCDEFGHIJ,KLMNOPQRSTU,VWXYZ012345,isdn",
      "CM,UISDN",
      "CM,#02,!09,XA,#02",
      "isdn,CM,XB",
      "XA,XB,XX,XA",
      many,
      many + ",",
  };
  std::vector<std::string> lines;
  int number = 0;
  for (const std::string& f : fields) {
    for (const char* speed : {"9600", "9600", "300"}) {
      lines.push_back("," + std::to_string(++number) + ",Sys,Town,Ann_Bo,1-2-3," + speed + "," + f);
    }
  }
  const Switches switches[] = {{}, {.count = true}, {.case_sensitive = true}, {.count = true, .case_sensitive = true}};
  for (const Switches& sw : switches) {
    SCOPED_TRACE("count " + std::to_string(sw.count) + ", case-sensitive " + std::to_string(sw.case_sensitive));
    const std::vector<std::string> indexed = Check(config, lines, sw, TableMode::kIndexed, /*counts=*/true);
    EXPECT_EQ(indexed, Check(config, lines, sw, TableMode::kPlainScan, /*counts=*/true));
    // Each entry alone, on a fresh checker: the same findings.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string at = "@" + std::to_string(i + 1) + " ";
      std::vector<std::string> in_list;
      for (const std::string& f : indexed) {
        if (f.find(at) != std::string::npos) in_list.push_back(f);
      }
      std::vector<std::string> alone;
      for (std::string f : Check(config, {lines[i]}, sw, TableMode::kIndexed)) {
        f.replace(f.find("@1 "), 3, at);
        alone.push_back(f);
      }
      EXPECT_EQ(in_list, alone) << lines[i];
    }
  }
}

// Fields at the edges of the shape most fields have (MAXFLAGS elements,
// regular flags of 8 bytes, user flags of 32, one 'X' flag, no duplicate,
// no broken pair, no empty element, no blank, matches that fit in an
// outcome), each on either side of it, met twice: every finding and count
// is that of the plain scans.
TEST(CheckerTest, FieldsAtTheEdgesOfTheCommonShape) {
  std::vector<std::string> config = {
      "VALID CM",  "VALID XA", "VALID XB",  "VALID X2C", "VALID ICM", "VALID ISDN", "VALID V3?",
      "VALID #0?", "VALID ZEC", "VALID ABCDEFGH", "VALID ABCDEFGHI", "VALID AB??",
      "EXCLUSIVE CM ICM", "EXCLUSIVE CM #02", "EXCLUSIVE XA ABCDEFGHI", "EXCLUSIVE V34 V34",
      "SPEED 9600", "SPEED 300"};
  // Flags beginning with 'M' match more patterns than an outcome holds.
  for (int i = 0; i < 600; ++i) config.push_back("VALID M" + std::string(i % 3 == 0 ? "*" : "?*"));
  const auto elements = [](int n, const std::string& flag) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i == 0 ? "" : ",") + flag + std::to_string(i);
    return s;
  };
  std::vector<std::string> fields = {
      elements(33, "V"), elements(33, "V") + ",", elements(34, "V"), elements(32, "V") + ",U,ZEC",
      "ABCDEFGH,CM", "ABCDEFGHI,CM", "abcdefgh,cm", "CM,ABCD", "ABCD,CM",
      "U" + std::string(31, 'Q'), "U" + std::string(32, 'Q'), "CM,U," + std::string(31, 'Q'),
      "CM,UZEC,UCM,UISDN", "CM,U", "U", "U,U", "UU,ZEC", "CM,u,zec", "CM,U,u", "CM,UABC,uCM",
      "XA,XB", "XA,X2C", "X2C,X2S", "CM,XA,V34", "XA,ABCDEFGHI", "XA,ABCDEFGH",
      "CM,ICM", "ICM,CM", "CM,#02", "#02,CM,#02", "#02,#03", "V34", "V34,CM",
      "CM,FOO,isdn,BAR", "CM,X A", "CM,,XA", ",CM", "CM,", "CM,V31,V32,V33,V31",
      "MA,MB", "MA,CM,U,CM", "CM,U,MA,MB",
  };
  // Long fields, their commas and their user flags at every place around
  // the 64th and 128th bytes.
  for (int shift = 1; shift <= 8; ++shift) {
    const std::string lead(static_cast<std::size_t>(shift), 'Q');
    fields.push_back(lead + "," + elements(30, "CM"));
    fields.push_back(lead + "," + elements(20, "V3") + "," + elements(5, "UZEC") + ",");
  }
  // Fields of 8 to 33 bytes (those read as four words and the first read
  // otherwise), a comma or a blank at every place.
  for (std::size_t n = 8; n <= 33; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      for (const char c : {',', ' '}) {
        std::string f(n, 'Q');
        f[at] = c;
        fields.push_back(f);
      }
    }
  }
  std::vector<std::string> lines;
  int number = 0;
  for (const char* speed : {"9600", "300"}) {
    for (const std::string& f : fields) {
      lines.push_back("," + std::to_string(++number) + ",Sys,Town,Ann_Bo,1-2-3," + speed + "," + f);
    }
  }
  const Switches switches[] = {{}, {.count = true}, {.case_sensitive = true}, {.fts = true},
                               {.count = true, .fts = true}};
  for (const Switches& sw : switches) {
    SCOPED_TRACE("count " + std::to_string(sw.count) + ", case-sensitive " + std::to_string(sw.case_sensitive) +
                 ", fts " + std::to_string(sw.fts));
    EXPECT_EQ(Check(config, lines, sw, TableMode::kIndexed, /*counts=*/true),
              Check(config, lines, sw, TableMode::kPlainScan, /*counts=*/true));
  }
}

// More short flags and user flags than the memory holds in its tables of
// them (the others are found by their text), each met twice, the common
// ones between: what each matches is what the plain scans find.
TEST(CheckerTest, ManyShortFlagsMatchAsFirstWorkedOut) {
  const std::vector<std::string> config = {"VALID CM", "VALID XA", "VALID F?", "VALID F1*", "VALID F17",
                                           "VALID f17", "VALID F9999", "EXCLUSIVE CM F12", "SPEED 9600"};
  std::vector<std::string> lines;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 18000; ++i) {
      lines.push_back("," + std::to_string(lines.size() + 1) + ",Sys,Town,Ann_Bo,1-2-3,9600,CM,F" +
                      std::to_string(i) + (i % 2 == 0 ? ",XA" : ",XA,F" + std::to_string(i / 2)) + ",UF" +
                      std::to_string(i % 10 == 7 ? i % 100 : i) + ",G" + std::to_string(i));
    }
  }
  EXPECT_EQ(Check(config, lines, {.count = true}, TableMode::kIndexed, /*counts=*/true),
            Check(config, lines, {.count = true}, TableMode::kPlainScan, /*counts=*/true));
}

// Thousands of different fields, short and long, each seen three times
// with others between: the remembered outcomes (their tables grown many
// times over) give what working each out afresh gives.
TEST(CheckerTest, ManyRememberedFieldsKeepTheirOutcomes) {
  const std::vector<std::string> config = {"VALID CM", "VALID XA", "VALID V3?", "VALID IBN:*", "EXCLUSIVE XA V34",
                                           "SPEED 9600"};
  std::vector<std::string> fields;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 6) {
      case 0: fields.push_back("CM,V3" + n.substr(n.size() - 1)); break;        // few, short
      case 1: fields.push_back("XA,V34,IBN:" + n); break;                       // short
      case 2: fields.push_back("CM,XA,IBN:" + n + ",Q" + n + ",CM"); break;     // up to 24 bytes
      case 3: fields.push_back("CM,XA,V32,IBN:" + n + ",UFOO,CM" + n); break;   // up to 32, user flags
      case 4:  // of 28 bytes, apart in bytes 16 to 18 alone: a known flag or not
        fields.push_back("CM,XA,ZYX,QQQQQ," + std::string(i % 4 == 0 ? "V3" : "Q3") + n.back() + ",QQQQ,ZEC");
        break;
      default: fields.push_back("CM,XA,V32,V34,ZYX,IBN:" + n + ",UFOO,CM" + n); break;  // long
    }
  }
  std::vector<std::string> lines;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      lines.push_back("," + std::to_string(lines.size() + 1) + ",Sys,Town,Ann_Bo,1-2-3,9600," +
                      fields[(i * 7 + round) % fields.size()]);
    }
  }
  for (const Switches sw : {Switches{}, Switches{.count = true}}) {
    EXPECT_EQ(Check(config, lines, sw, TableMode::kIndexed, /*counts=*/true),
              Check(config, lines, sw, TableMode::kPlainScan, /*counts=*/true));
  }
}

}  // namespace
}  // namespace nvet

namespace nvet {
namespace {

// The numbers the flag memory gives the flag fields it remembers, read
// after each line whose flags were analysed: one per distinct text, the
// fields of up to 32 bytes numbered 0, 2, 4, ... and the longer ones 1, 3,
// ... in the order they were first analysed; none where the flags were not
// analysed (comments, Pvt/Hold/Down, no flag field) or nothing is remembered.
TEST(CheckerTest, RememberedFieldsAreNumberedInTheOrderFirstSeen) {
  Options o;
  ConfigTables tables;
  for (const std::string& line : kConfig) ASSERT_TRUE(TakeConfigLine(tables, line, false)) << line;
  TidyConfig(tables, false);
  const HashKey key(/*seed=*/7);
  const std::string node = ",Sys,Town,Ann_Bo,1-2-3,9600,";
  const std::string long_field = "CM,XA,V34,IBN:12345,ZEC,V32B,V42B";  // more than 32 bytes
  ASSERT_GT(long_field.size(), FlagMemory::kShortField);
  constexpr std::uint32_t kNone = FlagMemory::kNoField;
  const struct {
    std::string line;
    std::uint32_t number;
  } cases[] = {
      {",1" + node + "CM,XA", 0},
      {",2" + node + long_field, 1},
      {",3" + node + "CM,XA", 0},
      {"; a comment,,,,,,,CM,XA", kNone},
      {"Pvt,4" + node + "CM,XA", kNone},
      {"Hold,5" + node + "V34", kNone},
      {",6,Sys,Town,Ann_Bo,1-2-3,9600", kNone},
      {",7" + node + "cm,xa", 2},  // another text, though the same flags
      {",8" + node + long_field, 1},
      {",9" + node + "Foo,CM,CM,U,ZEC", 4},  // a field with findings
      {",10" + node + long_field + ",Foo", 3},
      {",11" + node + "V34", 6},
      {",12" + node + "Foo,CM,CM,U,ZEC", 4},
      {",13" + node + long_field + ",Foo", 3},
  };
  for (const TableMode mode : {TableMode::kIndexed, TableMode::kPlainScan}) {
    CheckerRig rig(o, tables, mode, key);
    for (const auto& c : cases) {
      rig.checker.CheckLine(c.line);
      const std::uint32_t number = rig.entry.analysed_line == rig.entry.LINE ? rig.memory.last_field() : kNone;
      EXPECT_EQ(number, mode == TableMode::kIndexed ? c.number : kNone) << c.line;
    }
  }
}

// Thousands of fields, short and long, each met three times: every number
// stands for one text and every text has one number, the numbers of each
// kind dense.
TEST(CheckerTest, ManyRememberedFieldsKeepTheirNumbers) {
  Options o;
  ConfigTables tables;
  for (const std::string& line : kConfig) ASSERT_TRUE(TakeConfigLine(tables, line, false)) << line;
  TidyConfig(tables, false);
  const HashKey key(/*seed=*/7);
  CheckerRig rig(o, tables, TableMode::kIndexed, key);
  Checker& checker = rig.checker;
  const Entry& entry = rig.entry;
  const FlagMemory& memory = rig.memory;
  constexpr int kFields = 3000;
  std::vector<std::string> texts[2];  // by number / 2, of the short and the long fields
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kFields; ++i) {
      const int k = (i * 7 + round) % kFields;
      const std::string n = std::to_string(k);
      const std::string field = k % 2 == 0 ? "CM,IBN:" + n : "CM,XA,V34,V42B,V32B,ZEC,IBN:" + n + ",UFOO" + n;
      checker.CheckLine("," + std::to_string(i + 1) + ",Sys,Town,Ann_Bo,1-2-3,9600," + field);
      ASSERT_EQ(entry.analysed_line, entry.LINE);
      const std::uint32_t number = memory.last_field();
      ASSERT_EQ(number & 1, field.size() > FlagMemory::kShortField ? 1u : 0u) << field;
      std::vector<std::string>& kind = texts[number & 1];
      ASSERT_LE(number >> 1, kind.size()) << field;
      if ((number >> 1) == kind.size()) kind.push_back(field);
      ASSERT_EQ(kind[number >> 1], field);
    }
  }
  EXPECT_EQ(texts[0].size() + texts[1].size(), std::size_t{kFields});
}

// Bytes handed out a few hundred at a time, so that lines span the reader's
// refills.
class ChunkedSource : public ByteSource {
 public:
  explicit ChunkedSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t k = std::min({n, bytes_.size() - at_, std::size_t{777}});
    std::memcpy(buf, bytes_.data() + at_, k);
    at_ += k;
    return k;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// The checker reading the lines itself stops at every entry with findings
// and at the end, with the findings CheckLine gives line by line: a list of
// more than one buffer, read a few hundred bytes at a time, whose entries
// with findings stand alone, in runs and at its very end, and whose
// private entries are listed with the texts of the line in front of them.
// Asked to stop at given lines too (every 97th here), it stops there as
// well, with the same findings.
TEST(CheckerTest, CheckLinesStopsAtEachEntryWithFindings) {
  std::vector<std::string> lines = {";A list", "Zone,2,Z,T,Zed_Z,1-1-1,9600,CM"};
  for (int net = 1; net <= 40; ++net) {
    lines.push_back("Host," + std::to_string(net) + ",N,T,Hal_" + std::to_string(net) + ",1-2-" + std::to_string(net) +
                    ",9600,CM,XA");
    for (int node = 1; node <= 40; ++node) {
      const std::string n = std::to_string(node);
      const char* speed = node % 7 == 0 || node == 20 || node == 21 ? "2400" : "9600";
      lines.push_back("," + n + ",A_System_Of_Some_Length,Some_Town_Or_Other,Sysop_" + n + "_" + std::to_string(net) +
                      ",1-3-" + n + "," + speed + ",CM,XA,V34");
      if (node % 13 == 0) lines.push_back(";S a comment");
      // Listed with the address and sysop of the node in front of it.
      if (node % 3 == 0) lines.push_back("Pvt,9" + n + ",P,T,Pvt_Sysop,-Unpublished-,2400,CM");
    }
  }
  lines.push_back(",40,S,T,Last_One,1-2-3,2400,CM");
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  ASSERT_GT(bytes.size(), std::size_t{1} << 17);
  const Switches sw{.phone = true, .all_hosts = true};

  for (const auto& [mode, stops_every] : {std::pair{TableMode::kIndexed, Count{0}},
                                           std::pair{TableMode::kPlainScan, Count{0}},
                                           std::pair{TableMode::kIndexed, Count{97}}}) {
    const Count every = stops_every;  // (a lambda below takes it)
    SCOPED_TRACE("stops every " + std::to_string(every) + " lines");
    const std::vector<std::string> want = Check(kConfig, lines, sw, mode);
    ASSERT_GT(want.size(), std::size_t{150});

    Options o;
    o.CHECKPHONE = sw.phone;
    o.NEEDALLDUPE = sw.all_hosts;
    ConfigTables tables;
    for (const std::string& line : kConfig) ASSERT_TRUE(TakeConfigLine(tables, line, false));
    TidyConfig(tables, false);
    const HashKey key(/*seed=*/7);
    CheckerRig rig(o, tables, mode, key);
    Checker& checker = rig.checker;
    LineReader reader(std::make_unique<ChunkedSource>(bytes));
    reader.SetBeforeRefill([&checker] { checker.KeepLineTexts(); });
    std::atomic<std::int64_t> lines_read{0};
    Count read = 0;
    std::vector<std::string> got;
    Count stops = 0;
    const auto stop = [&] { return every == 0 ? INT64_MAX : (read / every + 1) * every; };
    for (Count at = stop(); checker.CheckLines(reader, lines_read, read, at); at = stop()) {
      if (read == at) {
        ++stops;
      } else {
        ASSERT_LT(read, at);
        ASSERT_FALSE(checker.findings().empty());
      }
      for (const Finding& f : checker.findings()) got.push_back(Describe(f));
    }
    EXPECT_EQ(stops, every == 0 ? 0 : static_cast<Count>(lines.size()) / every);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(checker.CheckLines(reader, lines_read, read));
    checker.Finish();
    checker.NonDupeHosts().ForEachHost([&got](const Finding& f) { got.push_back(Describe(f)); });
    EXPECT_EQ(got, want);
    EXPECT_EQ(read, static_cast<Count>(lines.size()));
    EXPECT_EQ(lines_read.load(), read);
  }
}

// The remembered speeds answer what the configuration answers, whatever the
// seed makes of their hashes: many speeds (more than the remembered slots,
// so that some share them and throw each other out) looked up in changing
// orders, configured or not, of 7, 8 and 9 bytes, and two that differ only
// in a trailing zero byte.
TEST(SpeedMemoryTest, AnswersTheConfiguredSpeedForEverySeed) {
  ConfigTables tables;
  std::vector<std::string> speeds = {"12345678", "123456789", "0", ""};
  for (int i = 0; i < 150; ++i) speeds.push_back(std::to_string(300 + i * 300));
  speeds.push_back("1234567");
  speeds.push_back(std::string("0\0", 2));  // "0" is configured, this is not
  for (std::size_t i = 0; i < speeds.size(); i += 2) {
    if (!speeds[i].empty()) {
      ASSERT_TRUE(TakeConfigLine(tables, "SPEED " + speeds[i], false)) << speeds[i];
    }
  }
  TidyConfig(tables, false);
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const HashKey key(seed);
    const ConfigIndex index(tables, TableMode::kIndexed, key);
    FlagMemory memory(index, TableMode::kIndexed, key, /*all_matches=*/true);
    for (std::size_t round = 0; round < 4; ++round) {
      for (std::size_t i = 0; i < speeds.size(); ++i) {
        // Two common speeds in turn between the others.
        for (const std::string& s : {speeds[(i * (round + 1)) % speeds.size()], speeds[4], speeds[5], speeds[6]}) {
          ASSERT_EQ(memory.SpeedOf(s), index.FirstSpeed(s)) << "seed " << seed << " speed '" << s << "'";
        }
      }
    }
  }
}

}  // namespace
}  // namespace nvet
