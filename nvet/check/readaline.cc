// Reading one nodelist line: fields, kind of entry, counts, phone check.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "nvet/check/check.h"
#include "nvet/check/checker.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

// The text up to the next comma (all of it when there is none); `rest` is
// left behind that comma (empty, at its end, when there is none).
std::string_view TakeField(std::string_view& rest) {
  const std::size_t c = rest.find(FS);
  if (c == std::string_view::npos) {
    const std::string_view all = rest;
    rest.remove_prefix(rest.size());
    return all;
  }
  const std::string_view field = rest.substr(0, c);
  rest.remove_prefix(c + 1);
  return field;
}

// The phone field holds at least two '-' and does not begin with one; the
// standard's "-Unpublished-" passes too.
[[gnu::always_inline]] inline bool PhoneLooksRight(std::string_view p) {
  if (p.size() >= 9) {
    // Most phones: the first byte, then bytes 1 to 8 at once, a high bit
    // marking each '-' among them.
    if (p[0] == '-') return p == "-Unpublished-";
    std::uint64_t w;
    std::memcpy(&w, p.data() + 1, 8);
    const std::uint64_t x = w ^ 0x2D2D2D2D2D2D2D2Dull;
    const std::uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t dash = ~(((x & low) + low) | x | low);
    if ((dash & (dash - 1)) != 0) return true;  // two of them at least
  } else if (p.empty() || p[0] == '-') {
    return false;  // too short to be "-Unpublished-"
  }
  bool one = false;
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (p[i] != '-') continue;
    if (one) return true;
    one = true;
  }
  return false;
}

void NoteDuplicate(Count equal, bool& indicator) {
  if (equal != 0) indicator = true;
}

// The keyword field of an entry that is no ordinary node.
enum class Lead { kOther, kPvt, kHold, kDown, kZone, kRegion, kHost, kHub };

Lead LeadOf(std::string_view lead) {
  switch (lead.size()) {
    case 3:
      if (lead == "Pvt") return Lead::kPvt;
      if (lead == "Hub") return Lead::kHub;
      break;
    case 4:
      if (lead == "Hold") return Lead::kHold;
      if (lead == "Down") return Lead::kDown;
      if (lead == "Zone") return Lead::kZone;
      if (lead == "Host") return Lead::kHost;
      break;
    case 6:
      if (lead == "Region") return Lead::kRegion;
      break;
    default:
      break;
  }
  return Lead::kOther;
}

// How many bytes from `field` on belong to `line`, of which `field` is a
// part (a missing field too is an empty view into the line).
std::size_t ReadableIn(std::string_view line, std::string_view field) {
  return static_cast<std::size_t>(line.data() + line.size() - field.data());
}

// Zone, Region, Host and Hub entries: the new number, the tables below it
// emptied, the number entered in its own table.
void TakeCoordinator(const CheckContext& c, Entry& e, Hierarchy& h, Totals& t, Lead lead, std::string_view num,
                     std::size_t readable) {
  e.NEEDDUPE = lead == Lead::kHub || c.options.NEEDALLDUPE;
  ++t.HOSTCOUNT;
  if (lead == Lead::kHub) {
    if (h.LASTWASHUB) {
      e.BADHUB = true;
    } else {
      h.LASTWASHUB = true;
    }
    h.SaveEarlier();
    h.SetNode(num, readable);
    h.SAVHUBLINE = h.HUBLINE;
    h.HUBLINE = e.LINE;
    ++t.HUBCOUNT;
    NoteDuplicate(h.HUBS.Enter(h.NODE), e.HUBSERROR);
    return;
  }
  h.LASTWASHUB = false;
  static constexpr char kZero[] = "0";
  h.SetNode(std::string_view(kZero, 1), sizeof kZero);
  h.HUBS.Reset();
  h.NODES.Reset();
  if (lead == Lead::kZone) {
    h.SetZone(num);
    h.REGIONS.Reset();
    h.HOSTS.Reset();
    ++t.ZONECOUNT;
    NoteDuplicate(h.ZONES.Enter(h.ZONE), e.ZONESERROR);
  } else if (lead == Lead::kRegion) {
    h.SetHost(num);
    h.HOSTS.Reset();
    ++t.REGIONCOUNT;
    NoteDuplicate(h.REGIONS.Enter(h.HOST), e.REGIONSERROR);
  } else {  // Host
    h.SetHost(num);
    ++t.NETCOUNT;
    NoteDuplicate(h.HOSTS.Enter(h.HOST), e.HOSTSERROR);
  }
}

// Before the flag analysis: what TrackNonDupe needs of the non-dupe hosts,
// fetched while the flags are taken apart.
[[gnu::always_inline]] inline std::uint64_t NonDupeAhead(const Entry& e, const Hierarchy& h) {
  return e.NEEDDUPE ? h.NODUPE.AddAhead(e.PHONE) : h.NODUPE.StrikeAhead(e.PHONE);
}

// After the flag analysis: collect a coordinator, or strike out the collected
// ones that this entry's phone repeats.
[[gnu::always_inline]] inline void TrackNonDupe(Entry& e, Hierarchy& h, std::uint64_t ahead) {
  if (e.NEEDDUPE) {
    h.NODUPE.Add(Address(e, h), h.SYSOP, e.PHONE, e.LINE, ahead);
  } else {
    h.NODUPE.StrikePhone(e.PHONE, ahead);
  }
}

// An ISDN entry given as 300 baud counts apart from the 300 baud entries:
// CountIsdnAt300, with the rest here for an entry given as 300 baud.
[[gnu::noinline]] void CountIsdnAt300Baud(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t) {
  bool found = e.FIELDISDN;
  if (e.ISFLAG) {
    for (const std::string_view f : e.FLAGS) found = found || HoldsIsdn(f);
  }
  if (!found && e.ISU) {
    for (const std::string_view f : e.UFLAGS) found = found || HoldsIsdn(f);
  }
  if (!found) return;
  ++t.ISDNCOUNT;
  if (c.options.KEEPCOUNT) {
    if (const std::size_t first = m.SpeedOf("300"); first != 0) --t.SPEEDCOUNT[first - 1];
  }
}

[[gnu::always_inline]] inline void CountIsdnAt300(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t) {
  if (e.SPEED == "300") [[unlikely]] CountIsdnAt300Baud(c, e, m, t);
}

}  // namespace

bool HoldsIsdn(std::string_view flag) {
  // Four bytes at a time, folded to lower case: setting bit 5 turns only
  // 'I', 'S', 'D' and 'N' into the letters looked for.
  std::uint32_t isdn;
  std::memcpy(&isdn, "isdn", 4);
  for (std::size_t i = 0; i + 4 <= flag.size(); ++i) {
    std::uint32_t w;
    std::memcpy(&w, flag.data() + i, 4);
    if ((w | 0x20202020u) == isdn) return true;
  }
  return false;
}

void Entry::Reset() {
  static const EntryFields kFresh;
  static_cast<EntryFields&>(*this) = kFresh;  // one block copy
  FLAGS.clear();
  UFLAGS.clear();
  BADFLAGS.clear();
  FALSEUFLAGS.clear();
  FEXCL.clear();
  FLAGINFO.clear();
  findings.Clear();
}

std::string_view Entry::Written(std::string_view checked) const {
  std::size_t at = static_cast<std::size_t>(checked.data() - CHECKEDFIELD.data());
  if (at > FLAGFIELD.size()) at = FLAGFIELD.size();
  std::size_t from = at;
  while (from > 0 && FLAGFIELD[from - 1] != FS) --from;
  // Most flags are checked whole: the comma (or the field's end) stands right
  // behind them.
  std::size_t to = at + checked.size();
  if (to > FLAGFIELD.size() || (to < FLAGFIELD.size() && FLAGFIELD[to] != FS)) {
    to = FLAGFIELD.find(FS, at);
    if (to == std::string_view::npos) to = FLAGFIELD.size();
  }
  return FLAGFIELD.substr(from, to - from);
}

namespace {

// CHECKSPEEDS, inlined into READALINE: a speed met before costs a table slot,
// and its count is kept there until the lines are checked.
[[gnu::always_inline]] inline void CheckSpeed(const CheckContext& c, Entry& e, FlagMemory& m) {
  e.BADSPEED = !m.CountSpeed(e.SPEED, c.keep_count);
}

}  // namespace

void CHECKSPEEDS(const CheckContext& c, Entry& e, FlagMemory& m, Totals&) { CheckSpeed(c, e, m); }

namespace {

// Every line: a comment, an entry of any kind and length. READALINE hands on
// here all but the most common lines.
[[gnu::noinline]] void ReadAnyLine(const CheckContext& c, Entry& e, Hierarchy& h, FlagMemory& m, Totals& t,
                                   std::string_view line, const LineMarks& marks) {
  const char* const text = line.data();
  const std::size_t size = line.size();

  if (size != 0 && text[0] == ';') {
    // A comment right after a hub (but not an ";E" comment) leaves it isolated.
    if ((size < 2 || text[1] != 'E') && h.LASTWASHUB) {
      h.SaveEarlier();
      e.LASTHUB = true;
    }
    return;
  }

  ++t.NODECOUNT;
  if (size < t.SHORTLEN) {
    t.SHORTEST.assign(line);
    t.SHORTLEN = size;
  }
  if (size > t.LONGLEN) {
    t.LONGEST.assign(line);
    t.LONGLEN = size;
  }
  if (size != 0 && text[size - 1] == FS) e.ISTRAIL = true;

  // Fields 1 to 6 lie in front of the sixth comma, the speed behind it, the
  // flags behind the seventh.
  // The reader's pass found the commas and the characters out of range
  // (below the blank or above '~'); the last of those is the one shown.
  const std::uint8_t* comma = marks.comma;
  const std::size_t commas = marks.commas;
  if (c.check_ascii && marks.HasOdd()) {
    e.ISOOR = true;
    e.OORCHAR = std::string_view(text + marks.last_odd, 1);
  }
  const std::size_t sixth = commas == 0 ? 0 : comma[std::min<std::size_t>(commas, 6) - 1] + 1;
  if (commas == 7) {
    e.SPEED = std::string_view(text + sixth, comma[6] - sixth);
    e.FLAGFIELD = std::string_view(text + comma[6] + 1, size - comma[6] - 1);
    e.FLAGLOWER = size > LineMarks::kMarkedBytes || marks.LowerFrom(comma[6] + 1u);
  } else {
    e.SPEED = std::string_view(text + sixth, size - sixth);
    e.FLAGFIELD = std::string_view();
  }
  if (c.check_speeds) CheckSpeed(c, e, m);

  e.ISNODE = true;
  // The fields in front of the speed that are looked at: the keyword (first),
  // number (second), sysop (fifth) and phone (sixth). With all six commas in
  // place they lie between them; a shorter line is taken field by field, a
  // missing field being empty.
  std::string_view keyword, number, sysop, phone;
  if (commas >= 6) {
    const std::size_t c0 = comma[0], c1 = comma[1], c3 = comma[3], c4 = comma[4], c5 = comma[5];
    keyword = std::string_view(text, c0);
    number = std::string_view(text + c0 + 1, c1 - c0 - 1);
    sysop = std::string_view(text + c3 + 1, c4 - c3 - 1);
    phone = std::string_view(text + c4 + 1, c5 - c4 - 1);
  } else {
    std::string_view rest(text, commas == 0 ? 0 : sixth - 1);
    keyword = TakeField(rest);
    number = TakeField(rest);
    TakeField(rest);  // name
    TakeField(rest);  // location
    sysop = TakeField(rest);
    phone = rest;
  }
  e.NUMBER = number;
  // An ordinary node: its keyword field in front of the first comma is empty
  // (a line of a single comma at its start has no such field at all).
  const bool ordinary = commas >= 2 && comma[0] == 0;
  if (ordinary) {
    ++t.VANILLACOUNT;
    h.LASTWASHUB = false;
    h.SetNode(number, ReadableIn(line, number));
    if (h.NODE == "0") e.ISZERO = true;
  } else {
    const Lead lead = LeadOf(keyword);
    switch (lead) {
      case Lead::kPvt:
      case Lead::kHold:
      case Lead::kDown:
        h.LASTWASHUB = false;
        if (lead == Lead::kPvt) {
          ++t.PVTCOUNT;
        } else if (lead == Lead::kHold) {
          ++t.HOLDCOUNT;
        } else {
          ++t.DOWNCOUNT;
        }
        // Its fields are not taken: it is listed with the address and sysop
        // of the entry before.
        return;
      case Lead::kOther:
        e.NEEDDUPE = false;
        break;
      default:
        TakeCoordinator(c, e, h, t, lead, number, ReadableIn(line, number));
        break;
    }
  }
  h.SetSysop(sysop, ReadableIn(line, sysop));
  e.PHONE = phone;

  if (c.check_phone && !PhoneLooksRight(e.PHONE)) e.ISPHONE = true;

  if (e.FLAGFIELD.empty()) {
    // Nothing behind the speed: no flags, and a comma right behind the speed
    // is no trailing comma.
    e.ISTRAIL = false;
    return;
  }
  const std::uint64_t ahead = NonDupeAhead(e, h);
  AnalyseFlags(c, e, m, t, h);
  e.analysed_line = e.LINE;
  TrackNonDupe(e, h, ahead);
  if (ordinary) NoteDuplicate(h.NODES.Enter(h.NODE), e.NODESERROR);
  CountIsdnAt300(c, e, m, t);
}

}  // namespace

namespace {

// READALINE, inlined into the checker's step for each line.
[[gnu::always_inline]] inline void ReadLine(const CheckContext& c, Entry& e, Hierarchy& h, FlagMemory& m, Totals& t,
                                            std::string_view line, const LineMarks& marks) {
  e.LINE = ++t.LINECOUNT;
  const char* const text = line.data();
  const std::size_t size = line.size();
  const std::uint8_t* const comma = marks.comma;
  // Most lines are ordinary nodes with all seven commas, nothing out of range
  // to show, neither the shortest nor the longest entry so far: for them the
  // steps below are those of ReadAnyLine with its choices made.
  if (marks.commas != 7 || comma[0] != 0 || size < t.SHORTLEN || size > t.LONGLEN ||
      (c.check_ascii && marks.HasOdd())) [[unlikely]] {
    ReadAnyLine(c, e, h, m, t, line, marks);
    return;
  }
  ++t.NODECOUNT;
  if (text[size - 1] == FS) e.ISTRAIL = true;
  const std::size_t sixth = comma[5] + 1u, seventh = comma[6];
  e.SPEED = std::string_view(text + sixth, seventh - sixth);
  e.FLAGFIELD = std::string_view(text + seventh + 1, size - seventh - 1);
  e.FLAGLOWER = size > LineMarks::kMarkedBytes || marks.LowerFrom(seventh + 1u);
  if (c.check_speeds) CheckSpeed(c, e, m);
  e.ISNODE = true;
  const std::size_t c1 = comma[1], c3 = comma[3], c4 = comma[4];
  const std::string_view number(text + 1, c1 - 1);
  e.NUMBER = number;
  ++t.VANILLACOUNT;
  h.LASTWASHUB = false;
  // The node and sysop stay views of the line until the driver has the
  // hierarchy keep them (Checker::KeepLineTexts).
  h.SetNodeInLine(number, size - 1);
  if (h.NODE == "0") e.ISZERO = true;
  h.SetSysopInLine(std::string_view(text + c3 + 1, c4 - c3 - 1), size - c3 - 1);
  e.PHONE = std::string_view(text + c4 + 1, sixth - c4 - 2);
  if (c.check_phone && !PhoneLooksRight(e.PHONE)) e.ISPHONE = true;
  if (e.FLAGFIELD.empty()) {
    e.ISTRAIL = false;
    return;
  }
  // An ordinary node collects no host: it only strikes out.
  const std::uint64_t ahead = h.NODUPE.StrikeAhead(e.PHONE);
  AnalyseFlags(c, e, m, t, h);
  e.analysed_line = e.LINE;
  h.NODUPE.StrikePhone(e.PHONE, ahead);
  NoteDuplicate(h.NODES.Enter(h.NODE), e.NODESERROR);
  CountIsdnAt300(c, e, m, t);
}

}  // namespace

void READALINE(const CheckContext& c, Entry& e, Hierarchy& h, FlagMemory& m, Totals& t, std::string_view line,
               const LineMarks& marks) {
  ReadLine(c, e, h, m, t, line, marks);
}

inline void Checker::Check(std::string_view line, const LineMarks& marks) {
  if (line.size() > kMaxString) [[unlikely]] {
    CheckLine(line);  // cut as the reader cuts, with the marks of the cut line
    return;
  }
  entry_.Reset();
  ReadLine(context_, entry_, hierarchy_, memory_, totals_, line, marks);
  if (FlagsToStrip(entry_) || AnythingToList(entry_)) LISTFINDINGS(context_, entry_, hierarchy_, memory_, totals_);
}

[[gnu::noinline]] void Checker::CheckLine(std::string_view line) {
  if (line.size() > kMaxString) line = line.substr(0, kMaxString);
  LineMarks marks;
  MarkLine(line, marks);
  CheckLine(line, marks);
  KeepLineTexts();
}

void Checker::CheckLine(std::string_view line, const LineMarks& marks) { Check(line, marks); }

bool Checker::CheckLines(LineReader& reader, std::atomic<std::int64_t>& lines_read, Count& lines, Count stop) {
  while (!reader.AtEnd()) {
    const std::string_view line = reader.ReadLine();
    lines_read.store(++lines, std::memory_order_relaxed);
    Check(line, reader.Marks());
    if (!entry_.findings.all().empty() || lines >= stop) return true;
  }
  return false;
}

}  // namespace nvet
