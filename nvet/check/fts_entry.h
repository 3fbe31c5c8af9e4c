// The standards' checks of one nodelist line after another (--fts): the
// line and field checks of fts_fields.h, the flag checks of fts_flags.h and
// the coordinator flags of FTS-5001 §6.2, which need the zone, region and
// net an entry stands in. Every entry is checked, Pvt, Hold and Down ones
// too, with its own address.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "nvet/check/fts_fields.h"
#include "nvet/check/fts_flags.h"
#include "nvet/core/fts_list.h"
#include "nvet/io/scan.h"
#include "nvet/check/fts_tables.h"
#include "pcstring/words.h"

namespace nvet::fts {

class EntryCheck {
 public:
  // Works out every flag field afresh.
  EntryCheck() = default;
  // Remembers what each flag field gave (see FlagCheck); `key` must outlive
  // the check.
  explicit EntryCheck(const HashKey& key) : flags_(key) {}

  // Checks the next line of the file, as it stands there (not cut, without
  // its line end); `out` is cleared first. A comment line is checked for its
  // length only. `marks`, when given, are those of the line's first 255 bytes
  // (as the reader found them): a line no longer is not scanned again.
  // `known`: the flag field as the checker's flag memory numbered it (see
  // FlagCheck::Check).
  void Check(std::string_view line, FtsList& out, const LineMarks* marks = nullptr, const KnownField& known = {});

  // The address of the entry last checked: zone:net/node, or net/node before
  // the first Zone entry; a Zone, Region or Host entry is its net's node 0.
  // Empty after a comment line. Valid until the next line.
  std::string_view address() {
    if (comment_) return {};
    return MakeAddress();
  }

  // The sysop field of the entry last checked, as written (a view of its
  // line); empty after a comment line.
  std::string_view sysop() const { return usual_ != nullptr ? UsualField(3) : sysop_; }

 private:
  // The holder of a coordinator flag in the current zone, region or net.
  struct Holder {
    bool held = false;
    std::string address;
  };
  void NewScope(Scope s);
  // The address of the entry last checked, made in address_ behind the
  // prefix (see there).
  inline std::string_view MakeAddress();
  [[gnu::noinline]] void MakePrefix();
  [[gnu::noinline]] void GrowAddress(std::size_t size);
  // Check for every line but the usual entry (out of line: that one's path
  // stays short): a comment line, an entry the reader gave no marks of, one
  // without seven commas, too long, with a byte out of range or with a field
  // that breaks a rule (or may).
  [[gnu::noinline]] void CheckOther(std::string_view line, FtsList& out, const LineMarks* given, const KnownField& known);
  // The line is an entry with these fields: its address and scope follow.
  void TakeEntry(std::string_view keyword, std::string_view number, std::string_view sysop) {
    usual_ = nullptr;
    sysop_ = sysop;
    number_ = number;
    comment_ = false;
    coordinator_entry_ = false;
    if (!keyword.empty()) TakeKeyword(keyword, number);  // else a node: the usual entry
  }
  // A Zone, Region or Host entry begins a new scope. False when `keyword`
  // (not empty) is none of the standard's.
  bool TakeKeyword(std::string_view keyword, std::string_view number);
  // The entry is the node 0 of a new zone, region or net `number`; true.
  [[gnu::noinline]] bool TakeScope(Scope scope, std::string_view number);
  // The fields of a line the reader gave no marks of.
  EntryFields SplitUnmarked(std::string_view line, std::size_t& odd);
  void CheckCoordinatorFlags(std::string_view keyword, FtsList& out);
  // Field k + 1 of the usual entry (k = 0 the number, 3 the sysop), the
  // one between its comma k and comma k + 1.
  std::string_view UsualField(unsigned k) const {
    const unsigned from = places_ >> (8 * k + 8) & 0xFF, to = places_ >> (8 * k + 16) & 0xFF;
    return std::string_view(usual_ + from + 1, to - from - 1);
  }
  std::string_view number() const { return usual_ != nullptr ? UsualField(0) : number_; }

  FlagCheck flags_;
  std::string zone_ = "0";
  std::string net_;
  // zone:net/ of the entries now (its first prefix_length_ bytes), then the
  // number of the entry last checked; at least eight bytes behind the
  // prefix (so that a number is written there a word at a time).
  std::string address_;
  std::size_t prefix_length_ = 0;
  bool prefix_made_ = false;
  bool comment_ = true;  // the line last checked is no entry
  bool coordinator_entry_ = false;  // Zone, Region or Host: node 0
  // The fields of the entry last checked. The usual entry's are taken from
  // its line (usual_, the line's first byte) and the marks' count and places
  // of its commas (places_: byte 0 the count, byte k + 1 the place of comma
  // k) only when they are asked for; any other entry's are views (usual_
  // null). The usual entry's number has eight bytes of its line from its
  // first byte on.
  const char* usual_ = nullptr;
  std::uint64_t places_ = 0;
  std::string_view number_;
  std::string_view sysop_;
  std::array<Holder, std::size(kCoordinatorFlags)> holders_;
};

inline std::string_view EntryCheck::MakeAddress() {
  if (!prefix_made_) [[unlikely]] MakePrefix();
  // The number over whatever stood behind the prefix; the room only grows.
  const std::string_view node = coordinator_entry_ ? std::string_view("0") : number();
  const std::size_t n = node.size();
  if (address_.size() < prefix_length_ + n) [[unlikely]] GrowAddress(prefix_length_ + n);
  char* const o = address_.data() + prefix_length_;
  if (usual_ != nullptr && !coordinator_entry_ && n <= 8) [[likely]] {
    pcstring::StoreWord(o, pcstring::LoadWord(node.data()));  // eight bytes readable (see usual_)
  } else if (n != 0) {
    std::memcpy(o, node.data(), n);
  }
  return std::string_view(address_.data(), prefix_length_ + n);
}

// The usual entry's path, inlined into the per-line step of the run.
[[gnu::always_inline]] inline void EntryCheck::Check(std::string_view line, FtsList& out, const LineMarks* given,
                                                    const KnownField& known) {
  out.Clear();
  // The usual entry: marked whole, 9 to 157 bytes (so not too long), all
  // seven commas, no byte out of range, no comment, its fields told sound by
  // a few word-wide tests. Every other line goes to CheckOther, which looks
  // at the fields one by one.
  if (given == nullptr || given->length != line.size() || line.size() - 9 > kMaxLineLength - 9 ||
      given->commas != 7 || given->HasOdd() || line[0] == ';') [[unlikely]] {
    return CheckOther(line, out, given, known);
  }
  const CommaPlaces at(given->comma);
  if (!UsualNodeFieldsPass(line, at)) [[unlikely]] return CheckOther(line, out, given, known);
  const char* const p = line.data();
  const auto field = [&](std::size_t from, std::size_t to) { return std::string_view(p + from + 1, to - from - 1); };
  static_assert(offsetof(LineMarks, comma) == offsetof(LineMarks, commas) + 1 && sizeof(given->comma) == 7);
  std::memcpy(&places_, &given->commas, 8);
  usual_ = p;
  comment_ = false;
  coordinator_entry_ = false;
  if (at.c0 != 0) [[unlikely]] {
    // A keyword that is none of the standard's changes nothing here.
    if (!TakeKeyword(std::string_view(p, at.c0), field(at.c0, at.c1))) return CheckOther(line, out, given, known);
  }
  flags_.Check(field(at.c6, line.size()), field(at.c1, at.c2), field(at.c4, at.c5), out, known);
  if (flags_.HasAnyCoordinatorFlag()) [[unlikely]] CheckCoordinatorFlags(std::string_view(p, at.c0), out);
}

}  // namespace nvet::fts
