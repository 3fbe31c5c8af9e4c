// The standards' checks of an entry's flag field (FTS-5001): the Internet
// flags' arguments (§5.9), the mail period and online time flags (§5.6,
// §5.7), redundant and incompatible flags (§5.11) and the user flags (§6.1).
// The coordinator flags of §6.2 span entries: FlagCheck only says which an
// entry carries (fts_entry.h keeps their holders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/fts_list.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/check/fts_tables.h"

namespace nvet::fts {

class FlagCheck {
 public:
  // The bytes a FlagCheck may take to remember flag fields, unless told.
  static constexpr std::size_t kDefaultMemoryCap = std::size_t{16} << 20;

  // Works out every field afresh.
  FlagCheck();
  // Remembers what each flag field gave (hashed with `key`, which must
  // outlive it) and answers a field seen before from that: the same
  // findings, only the "no-address" of the protocol flags worked out again
  // for the entry's own system name and phone. Once the memory would take
  // more than `memory_cap` bytes, new fields are worked out and not kept.
  explicit FlagCheck(const HashKey& key, std::size_t memory_cap = kDefaultMemoryCap);

  // Checks the flag field `flags` (everything after the seventh comma, as
  // written) of an entry whose system name and phone fields are `name` and
  // `phone` (where a protocol flag's address may stand instead). Findings go
  // to `out` (their details valid until the next Check) in this order: per flag in field order "glued-u",
  // "user-flag-length", "ip-address", "ip-port", "default-port",
  // "no-address" (INA), "time-flag"; then "no-address" for the protocol
  // flags, "cm-time", "implied-flag" and "incompatible".
  void Check(std::string_view flags, std::string_view name, std::string_view phone, FtsList& out);

  // Whether the entry last checked carries the coordinator flag of
  // kCoordinatorFlags[i], and the NC flag.
  bool HasCoordinatorFlag(std::size_t i) const;
  bool HasNetCoordinatorFlag() const;
  // Whether it carries any of them.
  bool HasAnyCoordinatorFlag() const { return (present_ & coordinator_names_) != 0; }

  // How many flag fields are remembered, and the bytes that takes.
  std::size_t fields_kept() const { return kept_.size(); }
  std::size_t memory_bytes() const;

 private:
  enum class Category : std::uint8_t { kOther, kProtocol, kServerAddress, kEmailProtocol, kEmailAddress };
  struct Name {
    std::string_view text;
    Category category = Category::kOther;
    std::uint32_t default_port = 0;
    std::uint64_t implies = 0;     // the names it implies, one bit per name
    std::uint64_t implied_by = 0;  // the names that imply it
  };
  // A flag's text (a glued 'U' taken off) taken apart.
  struct Flag {
    std::string_view text;
    std::string_view arg;  // after the first ':'
    bool has_arg = false;
    int name = -1;  // index into names_, -1 for a name of no table
  };
  // What a flag's text means to the checks, the same wherever it stands:
  // the findings about the flag by itself (their detail is the flag as
  // written) and what it gives to the checks of the whole field.
  static constexpr std::size_t kMaxOwnFindings = 3;
  static constexpr std::uint8_t kGivesAddress = 1;  // an Internet flag that gives a server address
  static constexpr std::uint8_t kBareProtocol = 2;  // a protocol flag that gives none
  static constexpr std::uint8_t kTimeFlag = 4;      // a mail period or online time flag
  struct Meaning {
    std::int8_t name = -1;  // index into names_, -1 for a name of no table
    std::uint8_t count = 0;
    Kind kinds[kMaxOwnFindings] = {};  // "ip-address", "ip-port", "default-port", "no-address" (INA), "time-flag"
    std::uint8_t traits = 0;           // kGivesAddress, kBareProtocol, kTimeFlag
  };
  // A few findings of kinds, for Meaning.
  struct Kinds {
    Kind kinds[kMaxOwnFindings] = {};
    std::uint8_t count = 0;
    void Add(Kind k) {
      if (count < kMaxOwnFindings) kinds[count++] = k;
    }
  };

  int NameOf(std::string_view text) const;
  int NameOfKey(std::uint64_t key) const;  // 0: no name of a table
  int Register(std::string_view text);
  void RegisterGroup(std::string_view names, std::vector<int>& ids);
  // The Internet flag checks of one flag; true when it gives an address.
  bool CheckInternet(const Flag& f, Kinds& out) const;
  static void CheckPort(const Name& n, std::string_view port, Kinds& out);
  // The time flag checks; true for a flag of a time flag's shape.
  static bool CheckTime(std::string_view text, Kinds& out);
  // What `text` means, worked out; and the same through the memory of flag
  // texts (`end`: the end of the field `text` stands in, the bytes that may
  // be read).
  Meaning WorkOut(std::string_view text) const;
  [[gnu::always_inline]] inline const Meaning& MeaningOf(const char* text, std::size_t length);
  // MeaningOf past the memory: works it out into `into`, or into
  // worked_out_ when null.
  [[gnu::noinline]] const Meaning& Learn(const char* text, std::size_t length, Meaning* into);
  // Puts the findings of the field in block_ and block_items_: those that
  // depend on the field alone in front of and behind those of the protocol
  // flags that need an address from elsewhere (none when the field gives
  // one).
  void Analyse(std::string_view field);
  // Whether the protocol flags without an address find none in the entry.
  static bool NoAddressFor(std::string_view name, std::string_view phone);
  // Whether it kept the field (block_ and block_items_).
  bool Remember(std::string_view field, std::uint64_t hash);

  // What a remembered field gave: its text is texts_[key_at, key_at +
  // key_length), its findings items_[first, first + before + bare + after),
  // their details in texts_ too.
  struct Kept {
    std::uint64_t hash = 0;
    std::uint32_t key_at = 0, key_length = 0;
    std::uint32_t first = 0;
    std::uint32_t before = 0, bare = 0, after = 0;
    std::uint64_t coordinator = 0;  // present_ & coordinator_names_
  };
  struct Item {
    Kind kind;
    std::uint32_t at, length;  // in texts_
  };
  const Kept* Find(std::string_view field, std::uint64_t hash) const;
  const HashKey* key_ = nullptr;  // null: nothing remembered
  std::size_t memory_cap_ = 0;
  std::vector<Kept> kept_;
  // Open addressing by hash: 1 + the index in kept_, 0 for an empty slot;
  // at most half of them in use.
  std::vector<std::uint32_t> kept_slots_;
  std::vector<Item> items_;
  std::string texts_;
  // In front of that table, the fields of up to 24 bytes last found, by
  // their bytes as three words (zeros after the field): a slot is taken over
  // by the next field that falls on it, so that a field is found without
  // hashing its text, and fields that fall on one slot only cost a hash.
  static constexpr std::size_t kFrontField = 24;
  struct Front {
    std::uint64_t w[3] = {0, 0, 0};
    std::uint32_t length = 0;
    std::uint32_t kept = 0;  // 1 + the index in kept_, 0 for an empty slot
  };
  std::vector<Front> front_;
  unsigned front_shift_ = 64;
  std::uint64_t front_multiplier_ = 0;

  // The meanings of the flag texts of up to 16 bytes last worked out, by
  // their bytes as two words (zeros after the text), one slot per hash
  // value: a text that falls on a taken slot takes it over. Empty when
  // nothing is remembered.
  static constexpr std::size_t kMemoText = 16;
  struct MemoSlot {
    std::uint64_t w[2] = {0, 0};
    std::uint8_t length = 0;  // 0: an empty slot (no flag is empty)
    Meaning meaning;
  };
  std::vector<MemoSlot> memo_;
  unsigned memo_shift_ = 64;
  Meaning worked_out_;  // a meaning not remembered

  // The field last analysed: its text, kPad zeros, then the details made
  // for its findings; and its findings (before_ + bare_ + after_ of them),
  // their details in block_.
  static constexpr std::size_t kPad = 8;
  struct Span {
    std::size_t at, length;  // in block_
  };
  struct BlockItem {
    Kind kind;
    std::size_t at, length;  // in block_
  };
  std::string block_;
  std::vector<BlockItem> block_items_;
  std::size_t before_ = 0, bare_ = 0, after_ = 0;
  std::vector<BlockItem> own_items_, bare_items_;  // per entry, reused

  std::vector<Name> names_;
  // The names by their packed upper-cased text, open addressing.
  static constexpr std::size_t kSlots = 256;
  std::pair<std::uint64_t, int> slots_[kSlots] = {};
  std::vector<std::pair<int, int>> incompatible_;  // name pairs, in table order
  std::uint64_t incompatible_names_ = 0;           // every name of those pairs
  std::uint64_t partners_[64] = {};                // per name, the names it makes a pair with
  std::uint64_t coordinator_names_ = 0;            // the coordinator flags and NC
  int cm_ = -1, nc_ = -1;
  int coordinator_[std::size(kCoordinatorFlags)] = {};

  // Per entry, reused.
  // Per name present (see present_): its first flag as written and where it
  // stands in the field; and the names in the order of their first flags.
  std::vector<Span> first_written_;
  std::vector<std::uint32_t> first_at_;
  std::vector<std::uint8_t> order_;
  std::vector<Span> time_flags_;  // as written
  std::uint64_t present_ = 0;                 // one bit per name
};

}  // namespace nvet::fts
