#include "nvet/check/fts_entry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nvet::fts {
namespace {

// Each line checked in turn: "address: kind detail" per finding. Each is
// checked twice, once with the marks the reader gives and once taken apart
// here, and must give the same findings both ways.
std::string CheckAll(const std::vector<std::string>& lines) {
  EntryCheck check, marked_check;
  FtsList out, marked_out;
  std::string s, marked;
  for (const std::string& line : lines) {
    LineMarks marks;
    MarkLine(line.substr(0, LineMarks::kMarkedBytes), marks);
    marked_check.Check(line, marked_out, &marks);
    for (const FtsFinding& f : marked_out.all()) {
      marked.append(marked_check.address()).append(": ").append(KindName(f.kind)).append(" ").append(f.text());
      marked.push_back('\n');
    }
    check.Check(line, out);
    for (const FtsFinding& f : out.all()) {
      s.append(check.address());
      s.append(": ");
      s.append(KindName(f.kind));
      s.push_back(' ');
      s.append(f.text());
      s.push_back('\n');
    }
  }
  EXPECT_EQ(marked, s);
  return s;
}

TEST(FtsEntryTest, EveryEntryWithItsOwnAddress) {
  EXPECT_EQ(CheckAll({
                ",1,Before,L,S,1-2-3,300,CM,ICM",
                "Zone,2,Z,L,S,1-2-3,300,CM,ICM",
                ",3,N,L,S,1-2-3,300,CM,ICM",
                "Region,24,R,L,S,1-2-3,300,CM,ICM",
                "Host,240,H,L,S,1-2-3,300,CM,ICM",
                "Hub,100,H,L,S,1-2-3,300,CM,ICM",
                "Pvt,101,P,L,S,-Unpublished-,9600,CM,ICM",
                "Hold,102,P,L,S,1-2-3,300,CM,ICM",
                "Down,0,P,L,S,1-2-3,300",
                ";S a comment is no entry: ,0,,,,",
            }),
            "/1: implied-flag ICM by CM\n"  // no net before the first Zone entry
            "2:2/0: implied-flag ICM by CM\n"
            "2:2/3: implied-flag ICM by CM\n"
            "2:24/0: implied-flag ICM by CM\n"
            "2:240/0: implied-flag ICM by CM\n"
            "2:240/100: implied-flag ICM by CM\n"
            "2:240/101: speed-300 9600\n"
            "2:240/101: implied-flag ICM by CM\n"
            "2:240/102: implied-flag ICM by CM\n"
            "2:240/0: bad-number 0\n");
}

TEST(FtsEntryTest, LineChecksInFrontOfTheFields) {
  const std::string long_comment = ";S " + std::string(160, 'x');
  const std::string long_entry = ",1,N,L,S,1-2-3,300," + std::string(150, 'A');
  // "VMS": a line without a number field, whose address is the prefix alone.
  EXPECT_EQ(CheckAll({long_comment, long_entry, ",2,N\t,L,S,1-2-3,300", "Bad,0,N,L,,x,300", "VMS"}),
            ": long-line 163 characters\n"
            "/1: long-line 169 characters\n"
            "/2: bad-char 0x09 at column 5\n"
            "/0: bad-keyword Bad\n"
            "/0: bad-number 0\n"
            "/0: bad-sysop \n"
            "/0: bad-phone x\n"
            "/: bad-keyword VMS\n"
            "/: bad-number \n"
            "/: bad-sysop \n"
            "/: bad-phone \n");
}

TEST(FtsEntryTest, LinesOfAnyLengthTakenApartAlike) {
  // Up to 255 bytes the line scanner takes a line apart, beyond it a plain
  // loop: the same fields, the same last byte out of range.
  for (const std::size_t pad : {std::size_t{0}, std::size_t{100}, std::size_t{300}}) {
    const std::string name = std::string(pad, 'n') + "\x7F";
    const std::string line = "Pvt,7," + name + ",Loc\t,A_Sysop,000-192-0-2-1,9600,CM,IBN:x..y";
    const std::string col = std::to_string(line.find('\t') + 1);
    std::string want = "/7: bad-char 0x09 at column " + col + "\n/7: ip-phone 000-192-0-2-1\n/7: speed-300 9600\n" +
                       "/7: ip-address IBN:x..y\n";
    if (line.size() > 157) want = "/7: long-line " + std::to_string(line.size()) + " characters\n" + want;
    EXPECT_EQ(CheckAll({line}), want) << pad;
  }
}

// The usual entry is told sound by word-wide tests and its address made from
// its line; every line that fails one of them is looked at field by field.
// Both ways must give what the unmarked line gives (see CheckAll).
TEST(FtsEntryTest, UsualEntriesAndTheirNeighbours) {
  EXPECT_EQ(CheckAll({
                ",123456789012,N,L,S,1-2-3,300,CM,ICM",  // a number longer than a word
                ",7,N,L,S,1-2-3,300,CM,ICM",             // shorter again: nothing of it behind
                "Point,8,N,L,S,1-2-3,300",               // no keyword, the rest sound
                ",32767,Some Name,Some Place,S,49-30-1234567-8901234,300,CM,ICM",
                ",32768,Some Name,Some Place,S,49-30-1234567--901234,300",
                ",1,,,,,,",  // seven commas, too short for the word-wide tests
                "Host,5,Some Name,Some Place,S,1-2-3,300,CM,ICM",
                "Hub,60,Some Name,Some Place,S,-Unpublished-,300,CM,ICM",
                ",61,Some Name,Some Place,S,-Unpublished-,9600",
            }),
            "/123456789012: bad-number 123456789012\n"
            "/123456789012: implied-flag ICM by CM\n"
            "/7: implied-flag ICM by CM\n"
            "/8: bad-keyword Point\n"
            "/32767: implied-flag ICM by CM\n"
            "/32768: bad-number 32768\n"
            "/32768: bad-phone 49-30-1234567--901234\n"
            "/1: bad-sysop \n"
            "/1: bad-phone \n"
            "5/0: implied-flag ICM by CM\n"
            "5/60: implied-flag ICM by CM\n"
            "5/61: speed-300 9600\n");
}

TEST(FtsEntryTest, CoordinatorFlagsOncePerScope) {
  EXPECT_EQ(CheckAll({
                "Zone,2,Z,L,S,1-2-3,300,U,ZEC",
                "Region,24,R,L,S,1-2-3,300,U,REC,RPK",
                "Host,240,H,L,S,1-2-3,300,U,NEC,NPK",
                ",1,N,L,S,1-2-3,300,U,ZEC,REC,NEC,NPK,RPK",
                "Hub,10,N,L,S,1-2-3,300,U,NEC",
                "Host,241,H,L,S,1-2-3,300,U,NEC,NC",  // a new net: NEC again is fine
                ",1,N,L,S,1-2-3,300,U,NC",             // NC is for the net's NC away from the Host entry
                "Region,25,R,L,S,1-2-3,300,U,REC",     // a new region
                ",1,N,L,S,1-2-3,300,U,ZEC",            // the same zone
                "Zone,3,Z,L,S,1-2-3,300,U,ZEC",        // a new zone
                ",1,N,L,S,1-2-3,300,UZEC,ZEC",         // twice in one entry counts once
            }),
            "2:240/1: coordinator-flag ZEC also at 2:2/0\n"
            "2:240/1: coordinator-flag REC also at 2:24/0\n"
            "2:240/1: coordinator-flag RPK also at 2:24/0\n"
            "2:240/1: coordinator-flag NEC also at 2:240/0\n"
            "2:240/1: coordinator-flag NPK also at 2:240/0\n"
            "2:240/10: coordinator-flag NEC also at 2:240/0\n"
            "2:241/0: coordinator-flag NC on the Host entry\n"
            "2:25/1: coordinator-flag ZEC also at 2:2/0\n"
            "3:3/1: glued-u UZEC\n"
            "3:3/1: coordinator-flag ZEC also at 3:3/0\n");
}

}  // namespace
}  // namespace nvet::fts
