#include "nvet/check/fts_flags.h"

#include <string>

#include <gtest/gtest.h>

#include "nvet/check/fts_shown_testutil.h"

namespace nvet::fts {
namespace {

struct FlagCase {
  const char* flags;
  const char* want;
  const char* name = "Some_BBS";
  const char* phone = "1-800-555-0100";
};

// Every case is checked by a fresh-working FlagCheck and, twice, by one
// that remembers fields: the second time answers from the memory, and must
// give the same findings (the no-address ones with the entry's own name and
// phone).
void RunCases(const FlagCase* begin, const FlagCase* end) {
  FlagCheck check;  // one object for all: nothing may carry over
  const HashKey key(7);
  FlagCheck remembering(key);
  FtsList out;
  for (int round = 0; round < 2; ++round) {
    for (const FlagCase* c = begin; c != end; ++c) {
      out.Clear();
      check.Check(c->flags, c->name, c->phone, out);
      EXPECT_EQ(Shown(out), c->want) << c->flags << " / " << c->name << " / " << c->phone;
      out.Clear();
      remembering.Check(c->flags, c->name, c->phone, out);
      EXPECT_EQ(Shown(out), c->want) << "remembered, round " << round << ": " << c->flags;
    }
  }
  EXPECT_GT(remembering.fields_kept(), 0u);
}

TEST(FtsFlagsTest, InternetFlags) {
  const FlagCase cases[] = {
      // The standard's examples of multihomed systems (FTS-5001 §5.9).
      {"IBN:host1.example1.tld,IBN:host2.example2.tld", ""},
      {"INA:host1.example1.tld,INA:host2.example2.tld,IBN", ""},
      // The shorthand: the address once, ports elsewhere.
      {"INA:bbs.example.com,IBN:24555,ITN:2323", ""},
      {"IBN:bbs.example.com,ITN,IFC", ""},
      {"IBN:[2001:db8::1],IBN:192.0.2.1:24555,IBN:[2001:db8::1]:24556", ""},
      {"IP:bbs.example.com:80", ""},  // IP has no default port
      // No address anywhere ...
      {"IBN", "no-address IBN\n"},
      {"IBN:24555,ITN", "no-address IBN:24555\nno-address ITN\n"},
      {"INA", "no-address INA\n"},
      {"INA:,IBN", "no-address INA:\nno-address IBN\n"},
      {"IBN,IEM:sysop@example.com", "no-address IBN\n"},  // an e-mail address is no server address
      // ... but in the system name or as a 000- phone.
      {"IBN", "", "bbs.example.com"},
      {"IBN", "", "192.0.2.1"},
      {"IBN", "", "Some_BBS", "000-192-0-2-1"},
      {"IBN", "no-address IBN\n", "Some.BBS_Place"},
      // An address given, even a faulty one, is not missing.
      {"IBN:bbs_example.com,ITN", "ip-address IBN:bbs_example.com\n"},
      // Server addresses.
      {"IBN:", "ip-address IBN:\n"},
      {"IBN:localhost", "ip-address IBN:localhost\n"},
      {"IBN:192.0.2", "ip-address IBN:192.0.2\n"},
      {"IBN:2001:db8::1", "ip-address IBN:2001:db8::1\n"},
      {"IBN:[2001:db8::1", "ip-address IBN:[2001:db8::1\n"},
      {"IBN:[2001:db8::1]24554", "ip-address IBN:[2001:db8::1]24554\n"},
      {"IBN::24555", "ip-address IBN::24555\n"},
      {"INA:bbs.example.com:24554", "ip-address INA:bbs.example.com:24554\n"},
      {"INA:24554", "ip-address INA:24554\n"},
      // Ports.
      {"IBN:bbs.example.com:65536", "ip-port IBN:bbs.example.com:65536\n"},
      {"IBN:bbs.example.com:0", "ip-port IBN:bbs.example.com:0\n"},
      {"IBN:bbs.example.com:", "ip-port IBN:bbs.example.com:\n"},
      {"IBN:bbs.example.com:binkp", "ip-port IBN:bbs.example.com:binkp\n"},
      {"INA:bbs.example.com,IBN:99999", "ip-port IBN:99999\n"},
      {"IBN:bad_host:0", "ip-address IBN:bad_host:0\nip-port IBN:bad_host:0\n"},
      // The default ports of the standard's table, written out.
      {"IBN:bbs.example.com:24554", "default-port IBN:bbs.example.com:24554\n"},
      {"IFC:bbs.example.com:60179", "default-port IFC:bbs.example.com:60179\n"},
      {"IFT:bbs.example.com:21", "default-port IFT:bbs.example.com:21\n"},
      {"ITN:[::1]:23", "default-port ITN:[::1]:23\n"},
      {"INA:bbs.example.com,IVM:3141", "default-port IVM:3141\n"},
      {"ibn:bbs.example.com:24554", "default-port ibn:bbs.example.com:24554\n"},
      // E-mail flags.
      {"IEM:sysop@example.com,IMI,IUC,ITX:other@example.org", ""},
      {"IEM", ""},
      {"IEM:example.com", "ip-address IEM:example.com\n"},
      {"ISE:sysop", "ip-address ISE:sysop\n"},
      // Internet flags behind the 'U' count the same.
      {"CM,U,INA:bbs.example.com,IBN", ""},
      {"CM,U,IBN", "no-address IBN\n"},
      {"INO4,ICM,IBN:bbs.example.com", ""},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(FtsFlagsTest, MailPeriodAndOnlineTimes) {
  const FlagCase cases[] = {
      // The standard's examples (FTS-5001 §5.6, §5.7).
      {"#02,#08,#09,#17", ""},
      {"#02#09", ""},
      {"TuB", ""},
      {"TXH", ""},
      {"!23,#00,!02#09!17", ""},
      {"TAa,Txx,TaX", ""},
      {"#24", "time-flag #24\n"},
      {"#2", "time-flag #2\n"},
      {"#02#9", "time-flag #02#9\n"},
      {"#02,#02#", "time-flag #02#\n"},
      {"!ab", "time-flag !ab\n"},
      {"#", "time-flag #\n"},
      {"TZA", "time-flag TZA\n"},
      {"TAy", "time-flag TAy\n"},
      {"T1B", "time-flag T1B\n"},
      {"U,TYZ", "time-flag TYZ\n"},
      // TCP, TEL and TUX are flags, and Txy has exactly three characters.
      {"TCP,TEL,TUX,tel,Tcp,TABC,T", ""},
      {"tYZ", ""},
      // CM with a mail period or an online time.
      {"CM,#09", "cm-time CM #09\n"},
      {"CM,TuB,#02#09", "cm-time CM TuB\ncm-time CM #02#09\n"},
      {"cm,T1B", "time-flag T1B\ncm-time cm T1B\n"},
      {"CM,TCP", ""},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(FtsFlagsTest, RedundantAndIncompatibleFlags) {
  const FlagCase cases[] = {
      // The standard's table (FTS-5001 §5.11), compared without regard to case.
      {"V32B,V32,V22", "implied-flag V32 by V32B\nimplied-flag V22 by V32B\n"},
      {"V32b,V32", "implied-flag V32 by V32b\n"},
      {"V22,V32", "implied-flag V22 by V32\n"},
      {"V34,V32B,V42B,MNP", "implied-flag V32B by V34\nimplied-flag MNP by V42B\n"},
      {"H16,HST,H14,V42B", "implied-flag HST by H16\nimplied-flag H14 by H16\nimplied-flag V42B by H16\n"},
      {"Z19,ZYX,MNP", "implied-flag ZYX by Z19\nimplied-flag MNP by Z19\n"},
      {"X2C,V34", "implied-flag V34 by X2C\n"},
      {"VFC,V32T,V32B", "implied-flag V32B by VFC\n"},
      {"CM,ICM", "implied-flag ICM by CM\n"},
      {"V32,V32", ""},  // a duplicate is the classic finding
      {"V32B,V42B,HST,XA,CM", ""},
      {"V90C,V90S", "incompatible V90C V90S\n"},
      {"V90S,v90c", "incompatible v90c V90S\n"},
      {"X2C,X2S", "incompatible X2C X2S\n"},
      {"HST,ZYX", "incompatible HST ZYX\n"},
      {"ZYX,H16,X2S,Z19",
       "implied-flag ZYX by Z19\nincompatible H16 ZYX\nincompatible H16 Z19\nincompatible X2S ZYX\n"
       "incompatible X2S Z19\n"},
      {"XA,XB,XX", ""},  // two file request flags are the classic multiple 'X'
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(FtsFlagsTest, UserFlags) {
  const FlagCase cases[] = {
      // The standard's example (FTS-5001 §6.1).
      {"U,XXX,YYY,ZZZ", ""},
      {"CM,U,ZEC,NEC,ABCDEFGHIJ,ABCDEFGHIJ,ABCDEFGHIJ", ""},  // 32 is per user flag
      {"UZEC", "glued-u UZEC\n"},
      {"CM,uNEC,REC", "glued-u uNEC\n"},
      {"U,ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", ""},
      {"U,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "user-flag-length ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\n"},
      {"UABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "glued-u UABCDEFGHIJKLMNOPQRSTUVWXYZ012345\n"},
      {"UABCDEFGHIJKLMNOPQRSTUVWXYZ0123456",
       "glued-u UABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\nuser-flag-length UABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\n"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", ""},  // no user flag
      {"U", ""},
      {"CM,,U,,ZEC,", ""},  // empty flags are the classic findings
      // The user flags beginning past the field's first 64 bytes.
      {"CM,XA,V32B,V42B,IBN:host.example.org,INA:bbs.example.net,ITN:2323,Uabc,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456,#99",
       "glued-u Uabc\nuser-flag-length ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\ntime-flag #99\ncm-time CM #99\n"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

// A field seen again with another name and phone: the findings that depend
// on them are worked out for each entry; the coordinator flags come back.
TEST(FtsFlagsTest, RememberedFieldsGiveTheFindingsOfFreshOnes) {
  const char* const fields[] = {"IBN,ITN:2323,V32B,V32", "INA:,IBN", "CM,U,ZEC,NEC,IBN", "IBN:host.example.org",
                                "U,NC,REC,RPK,NPK,IBN:24554", "", "XA,IEM:x@y.org,IBN,#24"};
  const char* const names[] = {"Some_BBS", "bbs.example.com", "192.0.2.1"};
  const char* const phones[] = {"1-800-555-0100", "000-192-0-2-1", "-Unpublished-"};
  const HashKey key(11);
  FlagCheck fresh, remembering(key);
  FtsList a, b;
  for (int round = 0; round < 3; ++round) {
    for (const char* f : fields) {
      for (const char* n : names) {
        for (const char* p : phones) {
          a.Clear();
          b.Clear();
          fresh.Check(f, n, p, a);
          remembering.Check(f, n, p, b);
          EXPECT_EQ(Shown(b), Shown(a)) << f << " / " << n << " / " << p;
          EXPECT_EQ(remembering.HasAnyCoordinatorFlag(), fresh.HasAnyCoordinatorFlag()) << f;
          EXPECT_EQ(remembering.HasNetCoordinatorFlag(), fresh.HasNetCoordinatorFlag()) << f;
          for (std::size_t i = 0; i < std::size(kCoordinatorFlags); ++i) {
            EXPECT_EQ(remembering.HasCoordinatorFlag(i), fresh.HasCoordinatorFlag(i)) << f << " " << i;
          }
        }
      }
    }
  }
  EXPECT_EQ(remembering.fields_kept(), std::size(fields));
  // A line without a flag field has none, not even an empty text: seen
  // twice, it is remembered like the empty field.
  for (int round = 0; round < 2; ++round) {
    b.Clear();
    remembering.Check(std::string_view(), "N", "1-2-3", b);
    EXPECT_EQ(Shown(b), "");
  }
}

// Fields told by the number the checker's memory gave them (KnownField):
// met again under their number, in between also without one (lines whose
// flags the checker did not analyse), they give the findings of fresh ones,
// the name and phone of each entry taken afresh.
TEST(FtsFlagsTest, NumberedFieldsGiveTheFindingsOfFreshOnes) {
  const std::string fields[] = {"IBN,ITN:2323,V32B,V32", "INA:,IBN", "CM,U,ZEC,NEC,IBN", "IBN:host.example.org",
                                "U,NC,REC,RPK,NPK,IBN:24554", "", "XA,IEM:x@y.org,IBN,#24", "CM,XA,V32B,V42B,V32,V42",
                                "CM,XA", "XA,U,ZEC", "U,NC"};  // the last two: coordinator flags alone
  const char* const names[] = {"Some_BBS", "bbs.example.com"};
  const char* const phones[] = {"1-800-555-0100", "000-192-0-2-1"};
  const HashKey key(11);
  FlagCheck fresh, numbered(key);
  FtsList a, b;
  int call = 0;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      const std::string_view f = fields[i];
      // Numbers of both kinds (even and odd), given out in an order of
      // their own.
      const auto number = static_cast<std::uint32_t>((std::size(fields) - 1 - i) << 1 | (i & 1));
      for (const char* n : names) {
        for (const char* p : phones) {
          a.Clear();
          b.Clear();
          fresh.Check(f, n, p, a);
          const KnownField known = ++call % 3 == 0 ? KnownField{} : KnownField{f, number};
          numbered.Check(f, n, p, b, known);
          EXPECT_EQ(Shown(b), Shown(a)) << f << " / " << n << " / " << p;
          EXPECT_EQ(numbered.HasNetCoordinatorFlag(), fresh.HasNetCoordinatorFlag()) << f;
          for (std::size_t k = 0; k < std::size(kCoordinatorFlags); ++k) {
            EXPECT_EQ(numbered.HasCoordinatorFlag(k), fresh.HasCoordinatorFlag(k)) << f << " " << k;
          }
        }
      }
    }
  }
}

// A number stands only for the text it was given with: a field of other
// bytes (the checker read the line cut short, or it is another copy) is
// checked by its own text.
TEST(FtsFlagsTest, NumbersAreTakenOnlyForTheirOwnText) {
  const HashKey key(13);
  FlagCheck check(key);
  FtsList out;
  const std::string line = "IBN,CM,IBN:bad_host";
  const std::string copy = line;
  const std::string_view whole = line, cut = whole.substr(0, 6);  // "IBN,CM"
  check.Check(cut, "N", "1-2-3", out, KnownField{cut, 4});
  EXPECT_EQ(Shown(out), "no-address IBN\n");
  const struct {
    std::string_view field;
    KnownField known;
  } cases[] = {
      {whole, KnownField{cut, 4}},    // the checker's text is shorter
      {whole, KnownField{copy, 4}},   // a copy of the same bytes
      {whole, KnownField{whole, KnownField::kNone}},
  };
  for (const auto& c : cases) {
    out.Clear();
    check.Check(c.field, "N", "1-2-3", out, c.known);
    EXPECT_EQ(Shown(out), "ip-address IBN:bad_host\n") << c.known.text.size();
  }
  out.Clear();
  check.Check(cut, "N", "1-2-3", out, KnownField{cut, 4});
  EXPECT_EQ(Shown(out), "no-address IBN\n");
}

// Past its byte cap the memory keeps no more fields, and those are worked
// out afresh each time with the same findings.
TEST(FtsFlagsTest, MemoryStopsAtItsCap) {
  const HashKey key(3);
  FlagCheck fresh;
  FtsList a, b;
  // Fields by their text, then numbered fields: their table by number
  // counts too.
  for (const bool by_number : {false, true}) {
    FlagCheck small(key, 4096);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 2000; ++i) {
        const std::string field = "V32B,V32,U,X" + std::to_string(i);
        a.Clear();
        b.Clear();
        fresh.Check(field, "N", "1-2-3", a);
        if (by_number) {
          small.Check(field, "N", "1-2-3", b, KnownField{field, static_cast<std::uint32_t>(i)});
        } else {
          small.Check(field, "N", "1-2-3", b);
        }
        ASSERT_EQ(Shown(b), Shown(a)) << field << (by_number ? " (numbered)" : "");
      }
    }
    EXPECT_GT(small.fields_kept(), 0u);
    EXPECT_LT(small.fields_kept(), 2000u);
    EXPECT_LE(small.memory_bytes(), 4096u);
  }
}

// What a flag text means is remembered per text: texts that differ only in
// length (a zero byte at the end), in case, in the bytes past eight, or that
// stand glued to the 'U' or last in the field, each keep their own meaning;
// with a small memory (texts taking each other's slots) nothing changes.
TEST(FtsFlagsTest, FlagTextsKeepTheirOwnMeaning) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "IBN", "ibn", "IBN\0"s, "IB", "INA:a.example.org", "INA:a.example.orh", "INA:", "INA", "IBN:24554", "IBN:2455",
      "IBN:[::1]:24554", "ITN:host.example.org:23", "IEM:a@b.org", "IEM:ab.org", "V32B", "V32b", "V32B\0"s, "V32",
      "V22", "CM", "cm", "#02", "#02#09", "#24", "!0x", "TAb", "Tab", "TaB", "TCP", "T\0b"s, "ZYX", "HST", "X2C", "X2S",
      "XA", "NC", "ZEC", "ZECX", "U", "UCM", "uV32B", "12345678", "123456789", "1234567890123456", "12345678901234567",
      "IBN:x.example.org:1", "IFT:ftp.example.org:21", std::string(33, 'L'), "ITX", "ITX:not-mail",
  };
  const HashKey key(5);
  FlagCheck fresh, remembering(key), small(key, 4096);
  FtsList a, b, c;
  std::uint64_t state = 1;
  for (int round = 0; round < 400; ++round) {
    std::string field;
    const int flags = 1 + static_cast<int>(state % 7);
    for (int i = 0; i < flags; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      if (i > 0) field += ',';
      field += texts[(state >> 33) % std::size(texts)];
    }
    for (const char* phone : {"1-800-555-0100", "000-192-0-2-1"}) {
      a.Clear();
      b.Clear();
      c.Clear();
      fresh.Check(field, "N", phone, a);
      remembering.Check(field, "N", phone, b);
      small.Check(field, "N", phone, c);
      ASSERT_EQ(Shown(b), Shown(a)) << field;
      ASSERT_EQ(Shown(c), Shown(a)) << field;
    }
  }
}

// Both ways of finding the commas of a block agree with a byte-by-byte
// look, for every byte value beside commas at every place.
TEST(FtsFlagsTest, CommaBitsOfEveryPlace) {
  char block[64];
  std::uint64_t state = 3;
  for (int round = 0; round < 2000; ++round) {
    std::uint64_t want = 0;
    for (int i = 0; i < 64; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const auto b = static_cast<unsigned char>(state >> 56);
      block[i] = (b & 3) == 0 ? ',' : static_cast<char>(b);  // about a quarter commas, any other byte
      if (block[i] == ',') want |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(PortableCommaBits(block), want) << round;
    ASSERT_EQ(FastCommaBits(block), want) << round;
  }
}

TEST(FtsFlagsTest, ManyFlagsStayLinear) {
  // A hostile field of 200,000 flags: every check is one pass.
  std::string field = "CM";
  for (int i = 0; i < 100000; ++i) field += ",V32,#99";
  FlagCheck check;
  FtsList out;
  check.Check(field, "N", "1-2-3", out);
  std::size_t times = 0, cm = 0, implied = 0;
  for (const FtsFinding& f : out.all()) {
    times += f.kind == Kind::kTimeFlag;
    cm += f.kind == Kind::kCmTime;
    implied += f.kind == Kind::kImpliedFlag;
  }
  EXPECT_EQ(times, 100000u);
  EXPECT_EQ(cm, 100000u);
  EXPECT_EQ(implied, 0u);
  // Remembered (far more than one chunk of the memory), it comes back whole,
  // between short fields kept before and after it.
  const HashKey key(9);
  FlagCheck remembering(key);
  const std::string want = Shown(out);
  for (int round = 0; round < 2; ++round) {
    FtsList other;
    remembering.Check("V32B,V32", "N", "1-2-3", other);
    EXPECT_EQ(Shown(other), "implied-flag V32 by V32B\n") << round;
    out.Clear();
    remembering.Check(field, "N", "1-2-3", out);
    ASSERT_EQ(Shown(out), want) << round;
  }
  EXPECT_EQ(remembering.fields_kept(), 2u);
}

}  // namespace
}  // namespace nvet::fts
