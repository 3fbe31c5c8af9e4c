// Reading one nodelist line: fields, kind of entry, counts, phone check.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "nvet/check/check.h"
#include "nvet/check/listing.h"
#include "pcstring/pcstring.h"
#include "pcstring/words.h"

namespace nvet {
namespace {

// The index + 1 of the first SPEEDS entry equal to `speed`, 0 for none.
std::size_t FirstSpeed(RunState& r, std::string_view speed) {
  if (r.STRAIGHTFORWARD) {
    for (std::size_t i = 0; i < r.SPEEDS.size(); ++i) {
      if (r.SPEEDS[i] == speed) return i + 1;
    }
    return 0;
  }
  const std::size_t* first = r.CFGINDEX.speed_first.Find(speed);
  return first == nullptr ? 0 : *first;
}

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

void ShowProgress(RunState& r) {
  r.CON.Put(r.PROGRESS.Next());
  r.CON.FlushPaced();
}

// The phone field holds at least two '-' and does not begin with one; the
// standard's "-Unpublished-" passes too.
bool PhoneLooksRight(std::string_view p) {
  if (p == "-Unpublished-") return true;
  if (p.empty() || p[0] == '-') return false;
  const std::size_t first = p.find('-');
  return first != std::string_view::npos && p.find('-', first + 1) != std::string_view::npos;
}

bool OutOfRange(char c) { return static_cast<unsigned char>(c - 0x20) > 0x5E; }

// One pass over the line, eight bytes at a time: the positions of its first
// seven commas (answers how many there are) and, when `range` is set, whether
// any character is out of range (below the blank or above '~').
std::size_t ScanLine(std::string_view line, std::size_t (&pos)[7], bool range, bool& out_of_range) {
  using namespace pcstring;
  std::size_t found = 0;
  std::uint64_t odd = 0;
  std::size_t i = 0;
  for (; i + 8 <= line.size(); i += 8) {
    const std::uint64_t w = LoadWord(line.data() + i);
    if (range) odd |= OutOfRangeBytes(w);
    for (std::uint64_t hits = BytesEqual(w, FS); hits != 0 && found < 7; hits &= hits - 1) {
      pos[found++] = i + FirstMarked(hits);
    }
    if (found == 7 && (!range || odd != 0)) {
      out_of_range = odd != 0;
      return found;  // nothing more to learn from the rest of the line
    }
  }
  bool any = odd != 0;
  for (; i < line.size(); ++i) {
    if (line[i] == FS && found < 7) pos[found++] = i;
    if (range && OutOfRange(line[i])) any = true;
  }
  out_of_range = any;
  return found;
}

// The last out-of-range character of the line is the one shown.
void NoteRange(RunState& r, std::string_view line) {
  for (std::size_t k = line.size(); k-- > 0;) {
    if (OutOfRange(line[k])) {
      r.ISOOR = true;
      r.OORCHAR = line[k];
      return;
    }
  }
}

void NoteDuplicate(RunState& r, Count equal, Count& total, bool& indicator) {
  if (equal == 0) return;
  total += equal;
  r.ISERROR = true;
  indicator = true;
}

// Zone, Region, Host and Hub entries: the new number, the tables below it
// emptied, the number entered in its own table.
void TakeCoordinator(RunState& r, std::string_view num) {
  r.NEEDDUPE = r.LEAD == "Hub" || r.NEEDALLDUPE;
  ++r.HOSTCOUNT;
  if (r.LEAD == "Hub") {
    if (r.LASTWASHUB) {
      r.BADHUB = true;
    } else {
      r.LASTWASHUB = true;
    }
    std::swap(r.SAVNODE, r.NODE);
    r.NODE.assign(num);
    ++r.HUBCOUNT;
    NoteDuplicate(r, r.HUBS.Enter(r.NODE), r.BADHUBS, r.HUBSERROR);
    return;
  }
  r.LASTWASHUB = false;
  r.NODE.assign(1, '0');
  r.HUBS.Reset();
  r.NODES.Reset();
  if (r.LEAD == "Zone") {
    r.ZONE.assign(num);
    r.HOST.assign(num);
    r.REGIONS.Reset();
    r.HOSTS.Reset();
    ++r.ZONECOUNT;
    NoteDuplicate(r, r.ZONES.Enter(r.ZONE), r.BADZONES, r.ZONESERROR);
  } else if (r.LEAD == "Region") {
    r.HOST.assign(num);
    r.HOSTS.Reset();
    ++r.REGIONCOUNT;
    NoteDuplicate(r, r.REGIONS.Enter(r.HOST), r.BADREGIONS, r.REGIONSERROR);
  } else {  // Host
    r.HOST.assign(num);
    ++r.NETCOUNT;
    NoteDuplicate(r, r.HOSTS.Enter(r.HOST), r.BADHOSTS, r.HOSTSERROR);
  }
}

// After the flag analysis: collect a coordinator, or strike out the collected
// ones that this entry's phone repeats.
void TrackNonDupe(RunState& r) {
  if (r.NEEDDUPE) {
    SETADR(r);
    r.NODUPE.Add(r.ADR, r.SYSOP, r.PHONE);
  } else {
    r.NODUPE.StrikePhone(r.PHONE);
  }
}

// An ISDN entry given as 300 baud counts apart from the 300 baud entries.
void CountIsdnAt300(RunState& r) {
  if (r.SPEED != "300") return;
  bool found = r.PLAINFIELD != nullptr && r.PLAINFIELD->isdn;
  if (r.ISFLAG) {
    for (const std::string_view f : r.FLAGS) found = found || HoldsIsdn(f);
  }
  if (!found && r.ISU) {
    for (const std::string_view f : r.UFLAGS) found = found || HoldsIsdn(f);
  }
  if (!found) return;
  ++r.ISDNCOUNT;
  if (r.KEEPCOUNT) {
    if (const std::size_t first = FirstSpeed(r, "300"); first != 0) --r.SPEEDCOUNT[first - 1];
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

void ResetEntry(RunState& r) {
  r.ISNODE = r.ISVANILLA = r.ISOOR = r.ISTRAIL = false;
  r.ISPHONE = r.ISZERO = r.BADHUB = r.LASTHUB = false;
  r.ZONESERROR = r.REGIONSERROR = r.HOSTSERROR = r.HUBSERROR = r.NODESERROR = false;
  r.ISFLAG = r.ISEMPTY = r.ISEMBEDDED = r.ISDUPE = r.DOUBLEX = false;
  r.ISU = r.ISMULTU = r.NAKEDU = r.LONGU = r.ISFALSEU = false;
  r.ISEXCL = r.ISBAD = false;
  r.BADSPEED = true;
  r.NEEDDUPE = false;
  r.LEAD = r.NAME = r.LOC = r.PHONE = r.SPEED = r.FLAGFIELD = std::string_view();
  r.FLAGS.clear();
  r.UFLAGS.clear();
  r.BADFLAGS.clear();
  r.FALSEUFLAGS.clear();
  r.FEXCL.clear();
  r.FLAGINFO.clear();
  r.PLAINFIELD = nullptr;
}

void CHECKSPEEDS(RunState& r) {
  if (r.STRAIGHTFORWARD) {
    const std::size_t first = FirstSpeed(r, r.SPEED);
    if (first == 0) return;
    r.BADSPEED = false;
    if (r.KEEPCOUNT) ++r.SPEEDCOUNT[first - 1];
    return;
  }
  // Most entries give the speed of the entry before.
  ConfigIndex& ix = r.CFGINDEX;
  if (r.SPEED != ix.last_speed) {
    ix.last_speed.assign(r.SPEED);
    ix.last_speed_first = FirstSpeed(r, r.SPEED);
  }
  if (ix.last_speed_first == 0) return;
  r.BADSPEED = false;
  if (r.KEEPCOUNT) ++r.SPEEDCOUNT[ix.last_speed_first - 1];
}

void READALINE(RunState& r) {
  const std::string_view line = r.NDLFIL->ReadLine();
  r.ASTR = line;
  ++r.LINECOUNT;
  ShowProgress(r);

  if (!line.empty() && line[0] == ';') {
    // A comment right after a hub (but not an ";E" comment) leaves it isolated.
    if ((line.size() < 2 || line[1] != 'E') && r.LASTWASHUB) {
      r.SAVNODE = r.NODE;
      r.SAVSYSOP = r.SYSOP;
      r.LASTHUB = true;
    }
    return;
  }

  ++r.NODECOUNT;
  if (line.size() < r.SHORTLEN) {
    r.SHORTEST.assign(line);
    r.SHORTLEN = line.size();
  }
  if (line.size() > r.LONGLEN) {
    r.LONGEST.assign(line);
    r.LONGLEN = line.size();
  }
  if (!line.empty() && line.back() == FS) r.ISTRAIL = true;

  // Fields 1 to 6 lie in front of the sixth comma, the speed behind it, the
  // flags behind the seventh.
  std::size_t comma[7];
  bool out_of_range = false;
  const std::size_t commas = ScanLine(line, comma, r.CHECKASCII, out_of_range);
  if (out_of_range) NoteRange(r, line);
  const std::size_t sixth = commas == 0 ? 0 : comma[std::min<std::size_t>(commas, 6) - 1] + 1;
  const std::string_view info = commas == 0 ? std::string_view() : line.substr(0, sixth - 1);
  if (commas == 7) {
    r.SPEED = line.substr(sixth, comma[6] - sixth);
    r.FLAGFIELD = line.substr(comma[6] + 1);
  } else {
    r.SPEED = line.substr(sixth);
    r.FLAGFIELD = std::string_view();
  }
  if (!r.SPEEDS.empty()) CHECKSPEEDS(r);

  r.ISNODE = true;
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
  // An ordinary node: its keyword field in front of the first comma is empty
  // (a line of a single comma at its start has no such field at all).
  const bool ordinary = commas >= 2 && comma[0] == 0;
  if (ordinary) {
    r.ISVANILLA = true;
    ++r.VANILLACOUNT;
    r.LASTWASHUB = false;
    std::swap(r.SAVNODE, r.NODE);
    r.NODE.assign(field[1]);
    if (r.NODE == "0") r.ISZERO = true;
  } else {
    r.LEAD = field[0];
    if (r.LEAD == "Pvt" || r.LEAD == "Hold" || r.LEAD == "Down") {
      r.LASTWASHUB = false;
      if (r.LEAD == "Pvt") {
        ++r.PVTCOUNT;
      } else if (r.LEAD == "Hold") {
        ++r.HOLDCOUNT;
      } else {
        ++r.DOWNCOUNT;
      }
      return;
    }
    r.NEEDDUPE = false;
    if (r.LEAD == "Zone" || r.LEAD == "Region" || r.LEAD == "Host" || r.LEAD == "Hub") {
      TakeCoordinator(r, field[1]);
    }
  }

  r.NAME = field[2];
  r.LOC = field[3];
  std::swap(r.SAVSYSOP, r.SYSOP);  // the sysop of the entry before
  r.SYSOP.assign(field[4]);
  r.PHONE = field[5];

  if (r.CHECKPHONE && !PhoneLooksRight(r.PHONE)) r.ISPHONE = true;

  if (r.FLAGFIELD.empty()) {
    // Nothing behind the speed: no flags, and a comma right behind the speed
    // is no trailing comma.
    r.ISTRAIL = false;
    return;
  }
  AnalyseFlags(r);
  TrackNonDupe(r);
  if (r.ISVANILLA) NoteDuplicate(r, r.NODES.Enter(r.NODE), r.BADNODES, r.NODESERROR);
  CountIsdnAt300(r);
}

}  // namespace nvet
