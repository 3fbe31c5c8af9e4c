// The standards' checks of one nodelist line after another (--fts): the
// line and field checks of fts_fields.h, the flag checks of fts_flags.h and
// the coordinator flags of FTS-5001 §6.2, which need the zone, region and
// net an entry stands in. Every entry is checked, Pvt, Hold and Down ones
// too, with its own address.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "nvet/check/fts_fields.h"
#include "nvet/check/fts_flags.h"
#include "nvet/core/fts_list.h"
#include "nvet/io/scan.h"
#include "nvet/check/fts_tables.h"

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
    if (!address_made_) MakeAddress();
    return std::string_view(address_.data(), address_length_);
  }

  // Whether the line last checked may hold a line feed (a byte out of range).
  bool MayHoldLineFeed() const { return odd_ != std::string_view::npos; }
  // The sysop field of the entry last checked, as written (a view of its
  // line); empty after a comment line.
  std::string_view sysop() const { return sysop_; }

 private:
  // The holder of a coordinator flag in the current zone, region or net.
  struct Holder {
    bool held = false;
    std::string address;
  };
  void NewScope(Scope s);
  // The address of the entry last checked into address_.
  void MakeAddress();
  [[gnu::noinline]] void MakePrefix();
  [[gnu::noinline]] void GrowAddress();  // to address_length_
  // Check for a comment line, an entry the reader gave no marks of, or one
  // without seven commas (out of line: the usual entry's path stays short);
  // the line's length is checked already.
  [[gnu::noinline]] void CheckOther(std::string_view line, FtsList& out, const LineMarks* given, const KnownField& known);
  // CheckFields for an entry with all seven commas at `comma`.
  [[gnu::noinline]] static void CheckUsualFields(std::string_view line, const std::uint8_t* comma, FtsList& out);
  // The line is an entry with these fields: its address and scope follow.
  void TakeEntry(std::string_view keyword, std::string_view number, std::string_view sysop) {
    sysop_ = sysop;
    number_ = number;
    comment_ = false;
    address_made_ = false;
    coordinator_entry_ = false;
    if (!keyword.empty()) TakeKeyword(keyword, number);  // else a node: the usual entry
  }
  // A Zone, Region or Host entry begins a new scope.
  void TakeKeyword(std::string_view keyword, std::string_view number);
  // The fields of a line the reader gave no marks of; sets odd_.
  EntryFields SplitUnmarked(std::string_view line);
  void CheckCoordinatorFlags(std::string_view keyword, FtsList& out);

  FlagCheck flags_;
  std::string zone_ = "0";
  std::string net_;
  // zone:net/ of the entries now (its first prefix_length_ bytes), then the
  // number of the entry last checked (up to address_length_; bytes of
  // longer numbers before may stand behind it).
  std::string address_;
  std::size_t prefix_length_ = 0;
  std::size_t address_length_ = 0;
  bool prefix_made_ = false;
  bool address_made_ = false;
  bool comment_ = true;  // the line last checked is no entry
  bool coordinator_entry_ = false;  // Zone, Region or Host: node 0
  std::string_view number_;         // of the entry last checked
  std::string_view sysop_;
  std::size_t odd_ = 0;  // the first byte out of range, npos for none
  std::array<Holder, std::size(kCoordinatorFlags)> holders_;
};

// The usual entry's path, inlined into the per-line step of the run.
[[gnu::always_inline]] inline void EntryCheck::Check(std::string_view line, FtsList& out, const LineMarks* given,
                                                    const KnownField& known) {
  out.Clear();
  CheckLineLength(line, out);
  // The commas and the last byte out of range from the reader's marks (one
  // scan, 16 or 32 bytes at a time), else found here; a comment line is
  // looked at there too.
  if (given == nullptr || given->length != line.size() || given->commas != 7 || line[0] == ';') [[unlikely]] {
    return CheckOther(line, out, given, known);
  }
  // The usual entry: its fields told sound by a few word-wide tests, and
  // looked at one by one only when one of them fails.
  odd_ = given->HasOdd() ? given->last_odd : std::string_view::npos;
  CheckCharacters(line, odd_, out);
  const std::uint8_t* const c = given->comma;
  const char* const p = line.data();
  const auto field = [&](std::size_t k) { return std::string_view(p + c[k] + 1, c[k + 1] - c[k] - 1); };
  const std::string_view keyword(p, c[0]);
  TakeEntry(keyword, field(0), field(3));
  if (!UsualFieldsPass(line, c)) [[unlikely]] CheckUsualFields(line, c, out);
  flags_.Check(line.substr(c[6] + std::size_t{1}), field(1), field(4), out, known);
  if (flags_.HasAnyCoordinatorFlag()) CheckCoordinatorFlags(keyword, out);
}

}  // namespace nvet::fts
