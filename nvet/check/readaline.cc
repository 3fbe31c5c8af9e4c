// Reading one nodelist line: fields, kind of entry, counts, phone check.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "nvet/check/check.h"
#include "nvet/check/checker.h"
#include "pcstring/pcstring.h"

namespace nvet {
namespace {

// The text up to the next comma (all of it when there is none); `rest` is
// left behind that comma (empty when there is none).
std::string_view TakeField(std::string_view& rest) {
  const std::size_t c = rest.find(FS);
  if (c == std::string_view::npos) {
    const std::string_view all = rest;
    rest = std::string_view();
    return all;
  }
  const std::string_view field = rest.substr(0, c);
  rest.remove_prefix(c + 1);
  return field;
}

// The phone field holds at least two '-' and does not begin with one; the
// standard's "-Unpublished-" passes too.
bool PhoneLooksRight(std::string_view p) {
  if (p == "-Unpublished-") return true;
  if (p.empty() || p[0] == '-') return false;
  const std::size_t first = p.find('-');
  return first != std::string_view::npos && p.find('-', first + 1) != std::string_view::npos;
}

void NoteDuplicate(Count equal, bool& indicator) {
  if (equal != 0) indicator = true;
}

// Zone, Region, Host and Hub entries: the new number, the tables below it
// emptied, the number entered in its own table.
void TakeCoordinator(const CheckContext& c, Entry& e, Hierarchy& h, Totals& t, std::string_view num) {
  e.NEEDDUPE = e.LEAD == "Hub" || c.options.NEEDALLDUPE;
  ++t.HOSTCOUNT;
  if (e.LEAD == "Hub") {
    if (h.LASTWASHUB) {
      e.BADHUB = true;
    } else {
      h.LASTWASHUB = true;
    }
    std::swap(h.SAVNODE, h.NODE);
    h.NODE.assign(num);
    h.SAVHUBLINE = h.HUBLINE;
    h.HUBLINE = e.LINE;
    ++t.HUBCOUNT;
    NoteDuplicate(h.HUBS.Enter(h.NODE), e.HUBSERROR);
    return;
  }
  h.LASTWASHUB = false;
  h.NODE.assign(1, '0');
  h.HUBS.Reset();
  h.NODES.Reset();
  if (e.LEAD == "Zone") {
    h.ZONE.assign(num);
    h.HOST.assign(num);
    h.REGIONS.Reset();
    h.HOSTS.Reset();
    ++t.ZONECOUNT;
    NoteDuplicate(h.ZONES.Enter(h.ZONE), e.ZONESERROR);
  } else if (e.LEAD == "Region") {
    h.HOST.assign(num);
    h.HOSTS.Reset();
    ++t.REGIONCOUNT;
    NoteDuplicate(h.REGIONS.Enter(h.HOST), e.REGIONSERROR);
  } else {  // Host
    h.HOST.assign(num);
    ++t.NETCOUNT;
    NoteDuplicate(h.HOSTS.Enter(h.HOST), e.HOSTSERROR);
  }
}

// After the flag analysis: collect a coordinator, or strike out the collected
// ones that this entry's phone repeats.
void TrackNonDupe(Entry& e, Hierarchy& h) {
  if (e.NEEDDUPE) {
    h.NODUPE.Add(Address(e, h), h.SYSOP, e.PHONE, e.LINE);
  } else {
    h.NODUPE.StrikePhone(e.PHONE);
  }
}

// An ISDN entry given as 300 baud counts apart from the 300 baud entries.
void CountIsdnAt300(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t) {
  if (e.SPEED != "300") return;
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

}  // namespace

bool HoldsIsdn(std::string_view flag) {
  for (std::size_t i = 0; i + 4 <= flag.size(); ++i) {
    if (pcstring::UpcaseByte(flag[i]) == 'I' && pcstring::UpcaseByte(flag[i + 1]) == 'S' &&
        pcstring::UpcaseByte(flag[i + 2]) == 'D' && pcstring::UpcaseByte(flag[i + 3]) == 'N') {
      return true;
    }
  }
  return false;
}

void Entry::Reset() {
  ISNODE = ISVANILLA = ISOOR = ISTRAIL = false;
  ISPHONE = ISZERO = BADHUB = LASTHUB = false;
  ZONESERROR = REGIONSERROR = HOSTSERROR = HUBSERROR = NODESERROR = false;
  ISFLAG = ISEMPTY = ISEMBEDDED = ISDUPE = DOUBLEX = false;
  ISU = ISMULTU = NAKEDU = LONGU = ISFALSEU = false;
  ISEXCL = ISBAD = false;
  BADSPEED = true;
  NEEDDUPE = false;
  TOOMANY = false;
  ADRSET = false;
  LEAD = NAME = LOC = PHONE = SPEED = FLAGFIELD = NUMBER = OORCHAR = std::string_view();
  FLAGS.clear();
  UFLAGS.clear();
  BADFLAGS.clear();
  FALSEUFLAGS.clear();
  FEXCL.clear();
  FLAGINFO.clear();
  REPLAYED = FIELDISDN = false;
  findings.Clear();
}

std::string_view Entry::Written(std::string_view checked) const {
  std::size_t at = static_cast<std::size_t>(checked.data() - CHECKEDFIELD.data());
  if (at > FLAGFIELD.size()) at = FLAGFIELD.size();
  std::size_t from = at;
  while (from > 0 && FLAGFIELD[from - 1] != FS) --from;
  std::size_t to = FLAGFIELD.find(FS, at);
  if (to == std::string_view::npos) to = FLAGFIELD.size();
  return FLAGFIELD.substr(from, to - from);
}

void CHECKSPEEDS(const CheckContext& c, Entry& e, FlagMemory& m, Totals& t) {
  const std::size_t first = m.SpeedOf(e.SPEED);
  if (first == 0) return;
  e.BADSPEED = false;
  if (c.options.KEEPCOUNT) ++t.SPEEDCOUNT[first - 1];
}

void READALINE(const CheckContext& c, Entry& e, Hierarchy& h, FlagMemory& m, Totals& t, std::string_view line,
               const LineMarks& marks) {
  e.ASTR = line;
  e.LINE = ++t.LINECOUNT;

  if (!line.empty() && line[0] == ';') {
    // A comment right after a hub (but not an ";E" comment) leaves it isolated.
    if ((line.size() < 2 || line[1] != 'E') && h.LASTWASHUB) {
      h.SAVNODE = h.NODE;
      h.SAVSYSOP = h.SYSOP;
      e.LASTHUB = true;
    }
    return;
  }

  ++t.NODECOUNT;
  if (line.size() < t.SHORTLEN) {
    t.SHORTEST.assign(line);
    t.SHORTLEN = line.size();
  }
  if (line.size() > t.LONGLEN) {
    t.LONGEST.assign(line);
    t.LONGLEN = line.size();
  }
  if (!line.empty() && line.back() == FS) e.ISTRAIL = true;

  // Fields 1 to 6 lie in front of the sixth comma, the speed behind it, the
  // flags behind the seventh.
  // The reader's pass found the commas and the characters out of range
  // (below the blank or above '~'); the last of those is the one shown.
  const std::uint8_t* comma = marks.comma;
  const std::size_t commas = marks.commas;
  if (c.options.CHECKASCII && marks.HasOdd()) {
    e.ISOOR = true;
    e.OORCHAR = line.substr(marks.last_odd, 1);
  }
  const std::size_t sixth = commas == 0 ? 0 : comma[std::min<std::size_t>(commas, 6) - 1] + 1;
  const std::string_view info = commas == 0 ? std::string_view() : line.substr(0, sixth - 1);
  if (commas == 7) {
    e.SPEED = line.substr(sixth, comma[6] - sixth);
    e.FLAGFIELD = line.substr(comma[6] + 1);
    e.FLAGLOWER = line.size() > LineMarks::kMarkedBytes || marks.LowerFrom(comma[6] + 1u);
  } else {
    e.SPEED = line.substr(sixth);
    e.FLAGFIELD = std::string_view();
  }
  if (!c.config().SPEEDS.empty()) CHECKSPEEDS(c, e, m, t);

  e.ISNODE = true;
  // The six fields in front of the speed. With all six commas in place they
  // lie between them; a shorter line is taken field by field, a missing field
  // being empty.
  std::string_view field[6];
  if (commas >= 6) {
    field[0] = line.substr(0, comma[0]);
    for (std::size_t i = 1; i < 6; ++i) field[i] = line.substr(comma[i - 1] + 1, comma[i] - comma[i - 1] - 1);
  } else {
    std::string_view rest = info;
    for (std::size_t i = 0; i < 5; ++i) field[i] = TakeField(rest);
    field[5] = rest;
  }
  e.NUMBER = field[1];
  // An ordinary node: its keyword field in front of the first comma is empty
  // (a line of a single comma at its start has no such field at all).
  const bool ordinary = commas >= 2 && comma[0] == 0;
  if (ordinary) {
    e.ISVANILLA = true;
    ++t.VANILLACOUNT;
    h.LASTWASHUB = false;
    std::swap(h.SAVNODE, h.NODE);
    h.NODE.assign(field[1]);
    if (h.NODE == "0") e.ISZERO = true;
  } else {
    e.LEAD = field[0];
    if (e.LEAD == "Pvt" || e.LEAD == "Hold" || e.LEAD == "Down") {
      h.LASTWASHUB = false;
      if (e.LEAD == "Pvt") {
        ++t.PVTCOUNT;
      } else if (e.LEAD == "Hold") {
        ++t.HOLDCOUNT;
      } else {
        ++t.DOWNCOUNT;
      }
      // Its fields are not taken: it is listed with the address and sysop
      // of the entry before.
      return;
    }
    e.NEEDDUPE = false;
    if (e.LEAD == "Zone" || e.LEAD == "Region" || e.LEAD == "Host" || e.LEAD == "Hub") {
      TakeCoordinator(c, e, h, t, field[1]);
    }
  }
  e.NAME = field[2];
  e.LOC = field[3];
  std::swap(h.SAVSYSOP, h.SYSOP);  // the sysop of the entry before
  h.SYSOP.assign(field[4]);
  e.PHONE = field[5];

  if (c.options.CHECKPHONE && !PhoneLooksRight(e.PHONE)) e.ISPHONE = true;

  if (e.FLAGFIELD.empty()) {
    // Nothing behind the speed: no flags, and a comma right behind the speed
    // is no trailing comma.
    e.ISTRAIL = false;
    return;
  }
  AnalyseFlags(c, e, m, t, h);
  TrackNonDupe(e, h);
  if (e.ISVANILLA) NoteDuplicate(h.NODES.Enter(h.NODE), e.NODESERROR);
  CountIsdnAt300(c, e, m, t);
}

void Checker::CheckLine(std::string_view line) {
  LineMarks marks;
  MarkLine(line, marks);
  CheckLine(line, marks);
}

void Checker::CheckLine(std::string_view line, const LineMarks& marks) {
  entry_.Reset();
  READALINE(context_, entry_, hierarchy_, memory_, totals_, line, marks);
  LISTFINDINGS(context_, entry_, hierarchy_, memory_, totals_);
}

}  // namespace nvet
