// The findings of an entry once its fields and flags have been taken apart,
// in the order of the Flag Report.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "nvet/check/check.h"

namespace nvet {
namespace {

Finding& Add(Entry& e, const Hierarchy& h, Kind kind) {
  return e.findings.Add(kind, e.LINE, Address(e, h), h.SYSOP);
}

void AddIf(Entry& e, const Hierarchy& h, bool indicator, Kind kind) {
  if (indicator) Add(e, h, kind);
}

// The unknown flags, with their suggestion when one exists.
void TRYSUGGEST(const CheckContext& c, Entry& e, const Hierarchy& h) {
  for (const std::string_view f : e.BADFLAGS) {
    const Pair* suggestion = c.index.Suggestion(f);
    Finding& found = Add(e, h, suggestion != nullptr ? Kind::kSuggest : Kind::kUnknownFlag);
    found.flag = e.Written(f);
    found.flag_checked = f;
    if (suggestion != nullptr) found.suggest = suggestion->second;
  }
}

void ListDuplicate(Entry& e, const Hierarchy& h, bool indicator, NumberTable& table, Kind kind) {
  if (!indicator) return;
  table.DropLast();
  Add(e, h, kind).number = e.NUMBER;
}

}  // namespace

namespace {

// STRIPKNOWN for an entry with regular flags whose counts are not taken yet.
void StripFlags(const CheckContext& c, Entry& e, const FlagMemory& m, Totals& t) {
  const bool count = c.options.KEEPCOUNT;
  for (std::size_t i = 0; i < e.FLAGS.size(); ++i) {
    const std::span<const std::uint32_t> valid = m.ValidOf(e.FLAGINFO[i]);
    if (count) {
      for (const std::uint32_t v : valid) ++t.VALIDCOUNT[v];
    }
    if (!valid.empty()) continue;
    e.ISBAD = true;
    e.BADFLAGS.push_back(e.FLAGS[i]);
  }
}

}  // namespace

void STRIPKNOWN(const CheckContext& c, Entry& e, const FlagMemory& m, Totals& t) {
  // An entry whose unknown flags and counts were taken with its outcome
  // (COUNTED) has nothing left to strip.
  if (e.ISFLAG && !e.COUNTED) StripFlags(c, e, m, t);
}

namespace {

[[gnu::noinline]] void ListAll(const CheckContext& c, Entry& e, Hierarchy& h) {
  if (e.ISNODE) {
    if (e.ISTRAIL && !e.ISFLAG && !e.ISU) e.ISTRAIL = false;
    AddIf(e, h, e.ISEMPTY, Kind::kEmptyFlag);
    AddIf(e, h, e.ISTRAIL, Kind::kTrailingComma);
    AddIf(e, h, e.NAKEDU, Kind::kNakedU);
    AddIf(e, h, e.LONGU, Kind::kLongU);
    AddIf(e, h, e.ISMULTU, Kind::kMultipleU);
    if (e.ISZERO) Add(e, h, Kind::kNodeZero).number = e.NUMBER;
    if (e.BADHUB) {
      // The hub before this one had no node under it.
      SETADR(h, h.SAVNODE, e.EARLIER);
      e.findings.Add(Kind::kIsolatedHub, h.SAVHUBLINE, e.EARLIER, h.SAVSYSOP);
    }
    if (e.ISOOR) Add(e, h, Kind::kOutOfRange).character = e.OORCHAR;
    if (e.ISPHONE) Add(e, h, Kind::kPhoneError).phone = e.PHONE;
    if (e.BADSPEED) Add(e, h, Kind::kBadSpeed).speed = e.SPEED;
    TRYSUGGEST(c, e, h);
    for (const auto& [flag, v] : e.FALSEUFLAGS) {
      Finding& found = Add(e, h, Kind::kFalseU);
      found.flag = e.Written(flag);
      found.flag_checked = flag;
      found.valid = c.config().VALID[v];
    }
    for (const Entry::Broken& b : e.FEXCL) {
      const Pair& pair = c.config().EXCL[b.pair];
      Finding& found = Add(e, h, Kind::kExclusive);
      found.flag = e.Written(b.first);
      found.flag_checked = pair.first;
      found.second = e.Written(b.second);
      found.second_checked = pair.second;
    }
  }
  if (e.LASTHUB) {
    // A comment right behind a hub: that hub has no node under it.
    e.findings.Add(Kind::kIsolatedHub, h.HUBLINE, Address(e, h), h.SAVSYSOP);
  }
  ListDuplicate(e, h, e.ZONESERROR, h.ZONES, Kind::kDupeZone);
  ListDuplicate(e, h, e.REGIONSERROR, h.REGIONS, Kind::kDupeRegion);
  ListDuplicate(e, h, e.HOSTSERROR, h.HOSTS, Kind::kDupeHost);
  ListDuplicate(e, h, e.HUBSERROR, h.HUBS, Kind::kDupeHub);
  ListDuplicate(e, h, e.NODESERROR, h.NODES, Kind::kDupeNode);
}

}  // namespace

void LISTFINDINGS(const CheckContext& c, Entry& e, Hierarchy& h, const FlagMemory& m, Totals& t) {
  if (FlagsToStrip(e)) StripFlags(c, e, m, t);  // STRIPKNOWN
  if (AnythingToList(e)) ListAll(c, e, h);
}

}  // namespace nvet
