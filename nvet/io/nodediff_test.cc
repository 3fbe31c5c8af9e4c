/*
 * Runs a nodediff against an old list held in strings and compares the rebuilt bytes or the exact
 * error text with what is wanted. Crlf and HeaderFor build the inputs; Apply feeds them through
 * two StringSources into a NodediffSource and drains it, turning an InputError into text.
 * HeaderFor works out check values with NodelistCrc, so list lines can change here without new
 * numbers by hand. WholeLineReader is also tested alone, since both inputs are read through it.
 */
#include "nvet/io/nodediff.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvet/io/input_file.h"
#include "nvet/io/nodelist_crc.h"

namespace nvet {
namespace {

// Hands out a string in pieces of `step` bytes, so that lines span reads.
class StringSource : public ByteSource {
 public:
  // `step` must be at least 1: with 0 the first Read would return 0, which stands for the end of
  // the data.
  explicit StringSource(std::string s, std::size_t step = 3) : s_(std::move(s)), step_(step) {}
  std::size_t Read(char* buf, std::size_t n) override {
    // The smallest of the caller's room, the step and what is left. Once the string is used up the
    // last term is 0, so further calls keep returning 0.
    const std::size_t take = std::min({n, step_, s_.size() - pos_});
    std::memcpy(buf, s_.data() + pos_, take);
    pos_ += take;
    return take;
  }

 private:
  std::string s_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

// The last line gets its CR LF too. No 0x1A is added; callers that want one append it.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// `v` must have at most five digits, or 5 - s.size() would wrap round to a huge count. A 16-bit
// CRC is at most 65535, so it fits; 5060 gives "05060".
std::string FiveDigits(unsigned v) {
  std::string s = std::to_string(v);
  return std::string(5 - s.size(), '0') + s;
}

// The header line `prefix` followed by the check value of `rest`.
std::string HeaderFor(const std::string& prefix, const std::vector<std::string>& rest) {
  // NodelistCrc leaves out the first line it is given, so the prefix can go in before its digits
  // are known: they do not affect the value.
  NodelistCrc crc;
  crc.AddLine(prefix);
  for (const std::string& l : rest) crc.AddLine(l);
  return prefix + FiveDigits(crc.value());
}

// Both fields can be filled: bytes read before an InputError stay in `bytes`.
struct Applied {
  std::string bytes;
  std::string error;  // the InputError's text
};

// Other exceptions than InputError are not caught here and fail the test that called.
Applied Apply(const std::string& old_list, const std::string& diff, std::size_t step = 3) {
  NodediffSource s(std::make_unique<StringSource>(old_list, step), std::make_unique<StringSource>(diff, step),
                   "nodelist 'old'", "nodediff 'diff'");
  Applied a;
  try {
    // Shorter than the list lines, so a rebuilt line has to be handed out over several Read calls.
    char buf[7];
    for (std::size_t n; (n = s.Read(buf, sizeof buf)) > 0;) a.bytes.append(buf, n);
  } catch (const InputError& e) {
    a.error = e.text;
  }
  return a;
}

// Seven lines, so the C and D counts of a fitting nodediff add up to 7. The header's 00000 is not
// worked out from the body; the case that copies this header relies on a mismatch.
const std::vector<std::string> kOld = {
    ";A Test list for Friday, January 2, 2026 -- Day number 002 : 00000",
    ";S a comment",
    "Zone,1,Zone_One,Town,Sysop_One,1-555-1000,300,CM",
    "Host,10,Net_Ten,Town,Sysop_Ten,1-555-1010,300",
    ",1,Node_One,Town,Sysop_A,1-555-1011,300",
    ",2,Node_Two,Town,Sysop_B,1-555-1012,300",
    ";S end",
};

TEST(WholeLineReaderTest, LineEndsLongLinesAndTheEndOfData) {
  const std::string long_line(100000, 'x');
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lone cr and lone lf", "a\rb\nc", {"a", "b", "c"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"a long line is whole", long_line + "\r\nz", {long_line, "z"}},
      {"0x1A ends the data", "a\r\n\x1a" "b\r\n", {"a"}},
      {"0x1A right after a line", "a\x1a", {"a"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    // With pieces of 5 bytes, "a\r\nb\r\n" arrives as "a\r\nb\r" and "\n": the LF must be taken as
    // part of the line end before it, not as an empty line.
    WholeLineReader r(std::make_unique<StringSource>(c.bytes, 5));
    std::vector<std::string> got;
    std::string line;
    while (r.Next(&line)) got.push_back(line);
    EXPECT_EQ(got, c.want) << c.name;
    // The final Next that returned false must not be counted.
    EXPECT_EQ(r.count(), static_cast<long long>(c.want.size())) << c.name;
  }
}

TEST(NodediffTest, RebuildsTheNewListByteForByte) {
  const std::vector<std::string> new_body = {
      ";S a comment",
      "Zone,1,Zone_One,Town,Sysop_One,1-555-1000,300,CM",
      "Host,10,Net_Ten,Town,Sysop_Ten,1-555-1010,300",
      ",2,Node_Two,Town,Sysop_B,1-555-1012,300",
      ",3,Node_Three,Town,Sysop_C,1-555-1013,300",
      ";S end",
  };
  const std::string header = HeaderFor(";A Test list for Friday, January 9, 2026 -- Day number 009 : ", new_body);
  std::vector<std::string> new_list = {header};
  new_list.insert(new_list.end(), new_body.begin(), new_body.end());
  const std::string diff = Crlf({kOld[0], "D1", "A1", header, "C3", "D1", "C1", "A1",
                                 ",3,Node_Three,Town,Sysop_C,1-555-1013,300", "C1"});
  const std::string want = Crlf(new_list) + "\x1a";
  // Step 1 parts every CR from its LF; with 65536 the step is larger than either input and no
  // longer cuts it.
  for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
    const Applied a = Apply(Crlf(kOld) + "\x1a", diff, step);
    EXPECT_EQ(a.error, "") << step;
    EXPECT_EQ(a.bytes, want) << step;
  }
  // Line ends of the inputs do not matter: the rebuilt list has CR LF.
  std::string lf_old;
  // No 0x1A is appended this time, so the old list ends at the physical end of its data.
  for (const std::string& l : kOld) lf_old += l + "\n";
  std::string lf_diff = diff;
  // Erasing one byte at the match removes the CR and keeps the LF; the loop stops when no CR LF
  // pair is left.
  for (std::size_t at; (at = lf_diff.find("\r\n")) != std::string::npos;) lf_diff.erase(at, 1);
  EXPECT_EQ(Apply(lf_old, lf_diff).bytes, want);
}

// The fragment of FTS-5000 section 6: the first line of NODELIST.206, D2, A2
// with the new header and ";A", C5. The last old line is chosen so that the
// rebuilt list's CRC is the 05060 that the example's header gives.
TEST(NodediffTest, TheExampleOfTheStandard) {
  const std::string old_header = ";A Friday, July 25, 1986 -- Day number 206 : 27712";
  const std::string new_header = ";A Friday, August 1, 1986 -- Day number 213 : 05060";
  std::vector<std::string> old_list = {old_header, ";A", "Zone,1,North_America,Town,Sysop,1-555-1000,2400",
                                       "Host,100,Net_100,Town,Sysop,1-555-1001,2400",
                                       ",1,Node_1,Town,Sysop,1-555-1002,2400",
                                       ",2,Node_2,Town,Sysop,1-555-1003,2400"};
  // The CRC of the rebuilt list's lines between its header and the last line, worked out once so
  // that a trial below adds just one line. The new header is left out, as the check value does not
  // cover it.
  Crc16Xmodem before;
  before.Update(";A\r\n");
  // Starts at index 2 because D2 deletes the old header and the old ";A"; the ";A" fed above is
  // the one A2 adds.
  for (std::size_t i = 2; i < old_list.size(); ++i) before.Update(old_list[i] + "\r\n");
  std::string last;
  // Tries up to 26 * 26 * 95 * 95 = 6,100,900 endings against 65536 possible CRC values. A
  // non-empty `last` stops all four loops at the first hit.
  for (int a = 'A'; a <= 'Z' && last.empty(); ++a) {
    for (int b = 'A'; b <= 'Z' && last.empty(); ++b) {
      for (int c = 0x20; c < 0x7F && last.empty(); ++c) {
        for (int d = 0x20; d < 0x7F && last.empty(); ++d) {
          const std::string line = std::string(",3,Node_3,Town,Sysop,1-555-1004,2400,U,") +
                                   static_cast<char>(a) + static_cast<char>(b) + static_cast<char>(c) +
                                   static_cast<char>(d);
          // A copy, so that a failed trial leaves `before` as it was for the next.
          Crc16Xmodem crc = before;
          crc.Update(line + "\r\n");
          // Written without the header's leading zero, which would make it an octal literal.
          if (crc.value() == 5060) last = line;
        }
      }
    }
  }
  ASSERT_FALSE(last.empty());
  old_list.push_back(last);
  // The old list now has seven lines: D2 takes two and C5 the other five, the found line included.
  const std::string diff = Crlf({old_header, "D2", "A2", new_header, ";A", "C5"});
  const Applied a = Apply(Crlf(old_list) + "\x1a", diff);
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.bytes, Crlf({new_header, ";A", old_list[2], old_list[3], old_list[4], old_list[5], last}) + "\x1a");
}

TEST(NodediffTest, FaultsNameTheNodediffLine) {
  const std::string old_list = Crlf(kOld) + "\x1a";
  const std::vector<std::string> body(kOld.begin() + 1, kOld.end());
  const std::string good_header = HeaderFor(";A new : ", body);
  const struct {
    const char* name;
    std::string diff;
    std::string want;
  } cases[] = {
      {"empty nodediff", "", "nodediff 'diff' line 1: missing: a nodediff starts with the first line of nodelist 'old'"},
      {"first line differs", Crlf({";A another list : 00000", "C7"}),
       "nodediff 'diff' line 1: is not the first line of nodelist 'old'"},
      {"unknown command", Crlf({kOld[0], "C2", "X5"}),
       "nodediff 'diff' line 3: 'X5' is not a command: A, C or D with a count of 1 to 32767"},
      {"lower-case command", Crlf({kOld[0], "c7"}),
       "nodediff 'diff' line 2: 'c7' is not a command: A, C or D with a count of 1 to 32767"},
      {"count 0", Crlf({kOld[0], "C0"}),
       "nodediff 'diff' line 2: 'C0' is not a command: A, C or D with a count of 1 to 32767"},
      {"count 32768", Crlf({kOld[0], "D32768"}),
       "nodediff 'diff' line 2: 'D32768' is not a command: A, C or D with a count of 1 to 32767"},
      {"no count", Crlf({kOld[0], "A"}),
       "nodediff 'diff' line 2: 'A' is not a command: A, C or D with a count of 1 to 32767"},
      {"blank after the count", Crlf({kOld[0], "C7 "}),
       "nodediff 'diff' line 2: 'C7 ' is not a command: A, C or D with a count of 1 to 32767"},
      {"a long bad line is cut", Crlf({kOld[0], std::string(50, 'Z')}),
       "nodediff 'diff' line 2: '" + std::string(40, 'Z') +
           "...' is not a command: A, C or D with a count of 1 to 32767"},
      {"A past the end of the nodediff", Crlf({kOld[0], "D1", "A3", good_header, "x"}),
       "nodediff 'diff' line 3: 'A3' runs past the end of the nodediff"},
      {"C past the end of the old list", Crlf({kOld[0], "C5", "C3"}),
       "nodediff 'diff' line 3: 'C3' runs past the end of nodelist 'old'"},
      {"D past the end of the old list", Crlf({kOld[0], "D32767"}),
       "nodediff 'diff' line 2: 'D32767' runs past the end of nodelist 'old'"},
      {"old lines left over", Crlf({kOld[0], "D1", "A1", good_header, "C4"}),
       "nodediff 'diff' line 5: the nodediff ends with lines of nodelist 'old' left over, from its line 6"},
      {"wrong CRC", Crlf({kOld[0], "D1", "A1", ";A new : 12345", "C6"}),
       "nodediff 'diff' line 4: the rebuilt list's CRC is " + good_header.substr(good_header.size() - 5) +
           ", its first line says 12345"},
      {"header copied from the old list", Crlf({kOld[0], "C7"}),
       "nodediff 'diff' line 2: the rebuilt list's CRC is " +
           HeaderFor("", body).substr(0, 5) + ", its first line says 00000"},
      {"no check value", Crlf({kOld[0], "D1", "A1", ";A new header", "C6"}),
       "nodediff 'diff' line 4: the rebuilt list's first line holds no 5-digit check value"},
      {"empty rebuilt list", Crlf({kOld[0], "D7"}), "nodediff 'diff' line 2: the rebuilt list is empty"},
  };
  for (const auto& c : cases) {
    const Applied a = Apply(old_list, c.diff);
    EXPECT_EQ(a.error, c.want) << c.name;
  }
  // The counterpart of the faults: the "old lines left over" nodediff with C6 for C4 uses all
  // seven lines and must pass.
  EXPECT_EQ(Apply(old_list, Crlf({kOld[0], "D1", "A1", good_header, "C6"})).error, "");
  EXPECT_EQ(Apply("", Crlf({kOld[0], "C1"})).error,
            "nodediff 'diff' line 1: cannot match the first line of nodelist 'old', which is empty");
}

}  // namespace
}  // namespace nvet
