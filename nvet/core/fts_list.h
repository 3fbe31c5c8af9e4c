// The findings of the standards' checks (--fts) for one entry or for the
// file: a kind and a detail text each. The list is reused from entry to
// entry: clearing keeps the room and the detail buffers, so filling it
// allocates nothing once it has grown to the most findings one entry had.
// A detail is either made for the finding or a view of a text kept
// elsewhere (the findings a flag field had when it was first seen). The list
// counts every finding added to it by kind, over all its uses.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/finding.h"

namespace nvet {

// How the text report names each kind of the standards' rules in its 'bad'
// column (at most 15 characters: a blank stays in front); empty for the
// classic kinds.
constexpr std::string_view FtsMessage(Kind k) {
  switch (k) {
    case Kind::kCrcMismatch: return "crc mismatch";
    case Kind::kNoCrc: return "no crc";
    case Kind::kDayMismatch: return "day mismatch";
    case Kind::kEndOfFile: return "end of file";
    case Kind::kLineEnds: return "line ends";
    case Kind::kLongLine: return "long line";
    case Kind::kBadNumber: return "bad number";
    case Kind::kBadKeyword: return "bad keyword";
    case Kind::kBadSysop: return "bad sysop";
    case Kind::kBadChar: return "bad char";
    case Kind::kBadPhone: return "bad phone";
    case Kind::kIpPhone: return "ip phone";
    case Kind::kSpeed300: return "speed not 300";
    case Kind::kIpAddress: return "bad ip address";
    case Kind::kIpPort: return "bad ip port";
    case Kind::kDefaultPort: return "default port";
    case Kind::kNoAddress: return "no ip address";
    case Kind::kTimeFlag: return "bad time flag";
    case Kind::kCmTime: return "cm with time";
    case Kind::kImpliedFlag: return "implied flag";
    case Kind::kIncompatible: return "incompatible";
    case Kind::kGluedU: return "glued 'U'";
    case Kind::kUserFlagLength: return "long user flag";
    case Kind::kCoordinatorFlag: return "coordinator";
    default: return {};  // no kind of the standards' rules
  }
}

struct FtsFinding {
  Kind kind = Kind::kCrcMismatch;
  std::string detail;  // the flag or field as written, or a short text
  std::string_view kept;  // the detail kept elsewhere, when `is_kept`
  bool is_kept = false;
  Count line = 0;      // for findings about the file: the line concerned, 0 for none

  // The detail, made or kept.
  std::string_view text() const { return is_kept ? kept : std::string_view(detail); }
};

// The standards' findings of one entry in their compact form, with what all
// of them share: the entry's line number, address and sysop (as the full
// findings made of them would hold them). Views, valid until the next line.
struct FtsEntryFindings {
  Count line = 0;
  std::string_view address, sysop;
  std::span<const FtsFinding> items;

  // The full finding of `item` (one of `items`).
  Finding Whole(const FtsFinding& item) const {
    Finding f;
    f.kind = item.kind;
    f.level = LevelOf(item.kind);
    f.line = line;
    f.address = address;
    f.sysop = sysop;
    f.detail = item.text();
    return f;
  }
};

class FtsList {
 public:
  void Clear() { size_ = 0; }
  // A new finding of `kind`; its detail is returned empty, to be filled.
  std::string& Add(Kind kind, Count line = 0) {
    if (size_ == items_.size()) items_.emplace_back();
    ++counts_[static_cast<std::size_t>(kind)];
    FtsFinding& f = items_[size_++];
    f.kind = kind;
    f.detail.clear();
    f.is_kept = false;
    f.line = line;
    return f.detail;
  }
  // A new finding whose detail is `kept`, a text that outlives the use of
  // this list's findings (until the list is next cleared).
  void AddKept(Kind kind, std::string_view kept) {
    if (size_ == items_.size()) items_.emplace_back();
    ++counts_[static_cast<std::size_t>(kind)];
    FtsFinding& f = items_[size_++];
    f.kind = kind;
    f.kept = kept;
    f.is_kept = true;
    f.line = 0;
  }
  void Add(Kind kind, std::string_view detail) { Add(kind).assign(detail); }
  std::span<const FtsFinding> all() const { return {items_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const FtsFinding& operator[](std::size_t i) const { return items_[i]; }
  // Every finding added since the list was made, by kind (Clear keeps them).
  std::span<const Count, kKindCount> counts() const { return counts_; }

 private:
  std::vector<FtsFinding> items_;
  std::size_t size_ = 0;
  Count counts_[kKindCount] = {};
};

}  // namespace nvet
