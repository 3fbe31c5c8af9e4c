// What the checker finds: one Finding per listing line of the Flag Report and
// per non-dupe host. The checker fills them, the renderers print them; a
// finding knows nothing of how it is printed.
//
// A finding's texts are views: of the nodelist line just read, of the
// checker's per-entry buffers, of the configuration tables or of the
// non-dupe host collection. They stay valid while the sink that is handed the
// finding runs, and not longer: a sink that keeps findings copies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "nvet/core/types.h"

namespace nvet {

enum class Level : std::uint8_t { kError, kWarning };

// Every kind of finding. A new kind is a new enumerator and a new row of
// kKinds, in the same place.
enum class Kind : std::uint8_t {
  kEmbeddedSpace,
  kDuplicateFlag,
  kMultipleX,
  kEmptyFlag,
  kTrailingComma,
  kNakedU,
  kLongU,
  kMultipleU,
  kNodeZero,
  kIsolatedHub,
  kOutOfRange,
  kPhoneError,
  kBadSpeed,
  kSuggest,
  kUnknownFlag,
  kFalseU,
  kExclusive,
  kDupeZone,
  kDupeRegion,
  kDupeHost,
  kDupeHub,
  kDupeNode,
  kTooManyFlags,
  kNonDupeHost,
  // What the nodelist standards FTS-5000 and FTS-5001 make rules of; only
  // with --fts. The file as a whole:
  kCrcMismatch,
  kNoCrc,
  kDayMismatch,
  kEndOfFile,
  kLineEnds,
  // One entry (comment lines too, for the line length):
  kLongLine,
  kBadNumber,
  kBadKeyword,
  kBadSysop,
  kBadChar,
  kBadPhone,
  kIpPhone,
  kSpeed300,
  kIpAddress,
  kIpPort,
  kDefaultPort,
  kNoAddress,
  kTimeFlag,
  kCmTime,
  kImpliedFlag,
  kIncompatible,
  kGluedU,
  kUserFlagLength,
  kCoordinatorFlag,
};

struct KindInfo {
  Kind kind;
  std::string_view name;  // the name in machine-readable output
  Level level;
};

inline constexpr KindInfo kKinds[] = {
    {Kind::kEmbeddedSpace, "embedded-space", Level::kError},
    {Kind::kDuplicateFlag, "duplicate-flag", Level::kError},
    {Kind::kMultipleX, "multiple-x", Level::kError},
    {Kind::kEmptyFlag, "empty-flag", Level::kError},
    {Kind::kTrailingComma, "trailing-comma", Level::kError},
    {Kind::kNakedU, "naked-u", Level::kError},
    {Kind::kLongU, "long-u", Level::kError},
    {Kind::kMultipleU, "multiple-u", Level::kError},
    {Kind::kNodeZero, "node-zero", Level::kError},
    {Kind::kIsolatedHub, "isolated-hub", Level::kError},
    {Kind::kOutOfRange, "out-of-range", Level::kError},
    {Kind::kPhoneError, "phone-error", Level::kError},
    {Kind::kBadSpeed, "bad-speed", Level::kError},
    {Kind::kSuggest, "suggest", Level::kError},
    {Kind::kUnknownFlag, "unknown-flag", Level::kError},
    {Kind::kFalseU, "false-u", Level::kError},
    {Kind::kExclusive, "exclusive", Level::kError},
    {Kind::kDupeZone, "dupe-zone", Level::kError},
    {Kind::kDupeRegion, "dupe-region", Level::kError},
    {Kind::kDupeHost, "dupe-host", Level::kError},
    {Kind::kDupeHub, "dupe-hub", Level::kError},
    {Kind::kDupeNode, "dupe-node", Level::kError},
    {Kind::kTooManyFlags, "too-many-flags", Level::kError},
    {Kind::kNonDupeHost, "non-dupe-host", Level::kError},
    {Kind::kCrcMismatch, "crc-mismatch", Level::kError},
    {Kind::kNoCrc, "no-crc", Level::kWarning},
    {Kind::kDayMismatch, "day-mismatch", Level::kError},
    {Kind::kEndOfFile, "eof", Level::kError},
    {Kind::kLineEnds, "line-ends", Level::kError},
    {Kind::kLongLine, "long-line", Level::kWarning},
    {Kind::kBadNumber, "bad-number", Level::kError},
    {Kind::kBadKeyword, "bad-keyword", Level::kError},
    {Kind::kBadSysop, "bad-sysop", Level::kError},
    {Kind::kBadChar, "bad-char", Level::kError},
    {Kind::kBadPhone, "bad-phone", Level::kError},
    {Kind::kIpPhone, "ip-phone", Level::kWarning},
    {Kind::kSpeed300, "speed-300", Level::kError},
    {Kind::kIpAddress, "ip-address", Level::kError},
    {Kind::kIpPort, "ip-port", Level::kError},
    {Kind::kDefaultPort, "default-port", Level::kWarning},
    {Kind::kNoAddress, "no-address", Level::kError},
    {Kind::kTimeFlag, "time-flag", Level::kError},
    {Kind::kCmTime, "cm-time", Level::kError},
    {Kind::kImpliedFlag, "implied-flag", Level::kWarning},
    {Kind::kIncompatible, "incompatible", Level::kError},
    {Kind::kGluedU, "glued-u", Level::kWarning},
    {Kind::kUserFlagLength, "user-flag-length", Level::kError},
    {Kind::kCoordinatorFlag, "coordinator-flag", Level::kError},
};
inline constexpr std::size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

constexpr bool KindTableInOrder() {
  for (std::size_t i = 0; i < kKindCount; ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(KindTableInOrder(), "kKinds must list the kinds in the order of the enumeration");

// The kinds of the standards' rules (--fts) follow the classic ones.
inline constexpr Kind kFirstFtsKind = Kind::kCrcMismatch;
constexpr bool IsFtsKind(Kind k) {
  return k >= kFirstFtsKind && static_cast<std::size_t>(k) < kKindCount;
}

constexpr const KindInfo& InfoOf(Kind k) { return kKinds[static_cast<std::size_t>(k)]; }
constexpr std::string_view KindName(Kind k) { return InfoOf(k).name; }
constexpr Level LevelOf(Kind k) { return InfoOf(k).level; }
constexpr std::string_view LevelName(Level l) { return l == Level::kError ? "error" : "warning"; }

struct Finding {
  Kind kind = Kind::kUnknownFlag;
  Level level = Level::kError;
  // The 1-based number of the nodelist line the finding is about (comment
  // lines counted); 0 for a finding about no line.
  Count line = 0;
  std::string_view address;  // as the report prints it
  std::string_view sysop;    // as read (underscores kept)

  // A flag as written in the line (whole, case kept) and as the checker
  // compared it (upper-cased unless the run is case-sensitive, cut to 32).
  std::string_view flag, flag_checked;
  // The second flag of a pair (exclusive, multiple 'X'), the same two ways.
  std::string_view second, second_checked;
  std::string_view suggest;    // the suggested replacement
  std::string_view valid;      // the VALID entry a false 'U' flag equals
  std::string_view character;  // the out-of-range byte
  std::string_view speed;
  std::string_view phone;
  std::string_view number;  // the number field as written; for too many flags the elements
  std::string_view detail;  // a free text for kinds that need one
};

// The findings of one entry (or of the whole file), reused from entry to
// entry: clearing keeps the room, so filling it allocates nothing once it
// has grown to the most findings one entry had.
class FindingList {
 public:
  void Clear() { size_ = 0; }
  // A new finding of `kind` (its level from kKinds, every text empty).
  Finding& Add(Kind kind, Count line, std::string_view address, std::string_view sysop) {
    if (size_ == room_) [[unlikely]] return AddGrown(kind, line, address, sysop);
    Finding& f = items_[size_++];
    // The slot may hold an earlier finding: every text is emptied (member by
    // member, a few wide stores; the assertion below keeps the list whole).
    static_assert(sizeof(Finding) == 2 * sizeof(Count) + 13 * sizeof(std::string_view),
                  "a member added to Finding must be emptied here");
    f.flag = f.flag_checked = f.second = f.second_checked = f.suggest = f.valid = f.character = f.speed = f.phone =
        f.number = f.detail = std::string_view();
    f.kind = kind;
    f.level = LevelOf(kind);
    f.line = line;
    f.address = address;
    f.sysop = sysop;
    return f;
  }
  std::span<const Finding> all() const { return {items_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Finding& operator[](std::size_t i) const { return items_[i]; }

 private:
  // Add when every slot is taken: more room (all the vector's capacity at
  // once), then the finding. Kept out of Add's common path.
  [[gnu::noinline]] Finding& AddGrown(Kind kind, Count line, std::string_view address, std::string_view sysop) {
    items_.emplace_back();
    items_.resize(items_.capacity());
    room_ = items_.size();
    return Add(kind, line, address, sysop);
  }

  std::vector<Finding> items_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;  // items_.size()
};

struct RunHeader;  // nvet/core/totals.h
struct Summary;    // nvet/core/totals.h

// Where the findings of a run go: the text report, JSON Lines, HTML. The
// driver feeds every sink of the run in this order:
//   Begin          once, after the configuration has been read
//   EntryFindings  for every entry with findings, in file order
//   FileFindings   once, the findings about the file as a whole (may be none)
//   End            once, with the non-dupe hosts and the totals
//   Elapsed        once, last, with the run's time as text (hh:mm:ss.s)
// A sink writes nothing else and changes nothing it is handed.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void Begin(const RunHeader& header) = 0;
  virtual void EntryFindings(std::span<const Finding> findings) = 0;
  virtual void FileFindings(std::span<const Finding> findings) = 0;
  virtual void End(const Summary& summary) = 0;
  virtual void Elapsed(std::string_view text) = 0;
};

}  // namespace nvet
