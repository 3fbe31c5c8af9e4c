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

// The findings of an entry about itself: its address (worked out once) and
// sysop, and the entry's line.
class EntryAdder {
 public:
  EntryAdder(Entry& e, const Hierarchy& h) : e_(e), address_(Address(e, h)), sysop_(h.SYSOP) {}
  Finding& operator()(Kind kind) const { return e_.findings.Add(kind, e_.LINE, address_, sysop_); }
  void If(bool indicator, Kind kind) const {
    if (indicator) (*this)(kind);
  }

 private:
  Entry& e_;
  const std::string_view address_, sysop_;
};

void ListDuplicate(const EntryAdder& add, Entry& e, bool indicator, NumberTable& table, Kind kind) {
  if (!indicator) return;
  table.DropLast();
  add(kind).number = e.NUMBER;
}

[[gnu::noinline]] void ListAll(const CheckContext& c, Entry& e, Hierarchy& h) {
  const EntryAdder add(e, h);
  if (e.ISNODE) {
    if (e.ISTRAIL && !e.ISFLAG && !e.ISU) e.ISTRAIL = false;
    add.If(e.ISEMPTY, Kind::kEmptyFlag);
    add.If(e.ISTRAIL, Kind::kTrailingComma);
    add.If(e.NAKEDU, Kind::kNakedU);
    add.If(e.LONGU, Kind::kLongU);
    add.If(e.ISMULTU, Kind::kMultipleU);
    if (e.ISZERO) add(Kind::kNodeZero).number = e.NUMBER;
    if (e.BADHUB) {
      // The hub before this one had no node under it.
      SETADR(h, h.SAVNODE, e.EARLIER);
      e.findings.Add(Kind::kIsolatedHub, h.SAVHUBLINE, e.EARLIER, h.SAVSYSOP);
    }
    if (e.ISOOR) add(Kind::kOutOfRange).character = e.OORCHAR;
    if (e.ISPHONE) add(Kind::kPhoneError).phone = e.PHONE;
    if (e.BADSPEED) add(Kind::kBadSpeed).speed = e.SPEED;
    // The unknown flags, with their suggestion when one exists (TRYSUGGEST).
    for (const std::string_view f : e.BADFLAGS) {
      const Pair* suggestion = c.index.Suggestion(f);
      Finding& found = add(suggestion != nullptr ? Kind::kSuggest : Kind::kUnknownFlag);
      found.flag = e.Written(f);
      found.flag_checked = f;
      if (suggestion != nullptr) found.suggest = suggestion->second;
    }
    for (const auto& [flag, v] : e.FALSEUFLAGS) {
      Finding& found = add(Kind::kFalseU);
      found.flag = e.Written(flag);
      found.flag_checked = flag;
      found.valid = c.config().VALID[v];
    }
    for (const Entry::Broken& b : e.FEXCL) {
      const Pair& pair = c.config().EXCL[b.pair];
      Finding& found = add(Kind::kExclusive);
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
  ListDuplicate(add, e, e.ZONESERROR, h.ZONES, Kind::kDupeZone);
  ListDuplicate(add, e, e.REGIONSERROR, h.REGIONS, Kind::kDupeRegion);
  ListDuplicate(add, e, e.HOSTSERROR, h.HOSTS, Kind::kDupeHost);
  ListDuplicate(add, e, e.HUBSERROR, h.HUBS, Kind::kDupeHub);
  ListDuplicate(add, e, e.NODESERROR, h.NODES, Kind::kDupeNode);
}

}  // namespace

void LISTFINDINGS(const CheckContext& c, Entry& e, Hierarchy& h, const FlagMemory& m, Totals& t) {
  if (FlagsToStrip(e)) StripFlags(c, e, m, t);  // STRIPKNOWN
  if (AnythingToList(e)) ListAll(c, e, h);
}

}  // namespace nvet
