// The standards' checks of an entry's flag field (FTS-5001): the Internet
// flags' arguments (§5.9), the mail period and online time flags (§5.6,
// §5.7), redundant and incompatible flags (§5.11) and the user flags (§6.1).
// The coordinator flags of §6.2 span entries: FlagCheck only says which an
// entry carries (fts_entry.h keeps their holders).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/fts_list.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/check/fts_tables.h"
#include "pcstring/words.h"

namespace nvet::fts {

// A flag field the checker's flag memory has numbered (see
// FlagMemory::last_field): its text, a view of the line as the checker read
// it, and its number; kNone for no field.
struct KnownField {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::string_view text;
  std::uint32_t number = kNone;
};

// A bit for each comma among the 64 bytes at `s`, the first byte's lowest:
// eight bytes at a time, as on any machine; and as the flag check finds them
// (with vector instructions where the machine has them).
std::uint64_t PortableCommaBits(const char* s);
std::uint64_t FastCommaBits(const char* s);

class FlagCheck {
 public:
  // The bytes a FlagCheck may take to remember flag fields, unless told.
  static constexpr std::size_t kDefaultMemoryCap = std::size_t{16} << 20;

  // Works out every field afresh.
  FlagCheck();
  // Remembers what each flag field gave (hashed with `key`, which must
  // outlive it) and answers a field seen before from that: the same
  // findings, only the "no-address" of the protocol flags worked out again
  // for the entry's own system name and phone. A field seen first is put
  // together from what each of its flag texts means, also remembered. Once
  // the memory would take more than `memory_cap` bytes, new fields are
  // worked out and not kept.
  explicit FlagCheck(const HashKey& key, std::size_t memory_cap = kDefaultMemoryCap);

  // Checks the flag field `flags` (everything after the seventh comma, as
  // written) of an entry whose system name and phone fields are `name` and
  // `phone` (where a protocol flag's address may stand instead). Findings go
  // to `out` (their details valid until the next Check) in this order: the
  // user flags' "glued-u" and "user-flag-length" in field order; per flag in
  // field order "ip-address", "ip-port", "default-port", "no-address" (INA),
  // "time-flag"; then "no-address" for the protocol flags, "cm-time",
  // "implied-flag" and "incompatible".
  //
  // `known`, when its text is `flags` itself (the same bytes of the same
  // line), tells the field's number: a field checked before under that
  // number is answered from what it gave without looking for its text.
  [[gnu::always_inline]] void Check(std::string_view flags, std::string_view name, std::string_view phone,
                                    FtsList& out, const KnownField& known = {}) {
    if (known.number == KnownField::kNone || known.text.data() != flags.data() || known.text.size() != flags.size()) {
      CheckText(flags, name, phone, out);
      return;
    }
    const std::vector<std::uint32_t>& refs = by_number_[known.number & 1];
    const std::size_t at = known.number >> 1;
    if (at >= refs.size() || refs[at] == 0) {
      CheckNumbered(flags, name, phone, out, known.number);
      return;
    }
    if (refs[at] == kGivesNothing) {
      present_ = 0;
      return;
    }
    const char* text = TextOf(refs[at]);
    if (text[-1] == 0) {
      present_ = 0;  // the usual field: nothing to hand on
      return;
    }
    Replay(text, name, phone, out);
  }

  // Whether the entry last checked carries the coordinator flag of
  // kCoordinatorFlags[i], and the NC flag.
  bool HasCoordinatorFlag(std::size_t i) const;
  bool HasNetCoordinatorFlag() const;
  // Whether it carries any of them.
  bool HasAnyCoordinatorFlag() const { return (present_ & coordinator_names_) != 0; }

  // How many flag fields are remembered, and the bytes that takes.
  std::size_t fields_kept() const { return fields_kept_; }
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
  static constexpr std::uint8_t kStartsWithU = 8;   // begins with 'U' or 'u': may begin the user flags
  struct Meaning {
    std::int8_t name = -1;  // index into names_, -1 for a name of no table
    std::uint8_t busy = 0;  // count | traits: not 0 when there is more to do than note the name
    std::uint8_t count = 0;
    Kind kinds[kMaxOwnFindings] = {};  // "ip-address", "ip-port", "default-port", "no-address" (INA), "time-flag"
    std::uint8_t traits = 0;           // kGivesAddress, kBareProtocol, kTimeFlag, kStartsWithU
  };
  static const Meaning kNoMeaning;  // of the 'U' by itself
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
  // The same for a text of up to kMemoText bytes given also as two words
  // (its bytes, zeros behind them), with a memory to look in.
  [[gnu::always_inline]] inline const Meaning& MeaningOfWords(const char* text, std::size_t length,
                                                              std::uint64_t w0, std::uint64_t w1);
  // MeaningOf past the memory: works it out into `into`, or into
  // worked_out_ when null.
  [[gnu::noinline]] const Meaning& Learn(const char* text, std::size_t length, Meaning* into);
  // Puts the findings of the field in block_ and block_items_: those that
  // depend on the field alone in front of and behind those of the protocol
  // flags that need an address from elsewhere (none when the field gives
  // one).
  void Analyse(std::string_view field);
  // For Analyse, a flag at `p` of `length` bytes: what its meaning `m`
  // (busy) gives besides its name: the user flags begin at it when it is
  // the first to begin with 'U' (then the meaning of the flag glued to the
  // 'U' is answered instead of `m`, or kNoMeaning for the 'U' itself), its
  // findings, its traits.
  [[gnu::noinline]] const Meaning& TakeBusy(const Meaning& m, const char* p, std::size_t length);
  // The same for a flag not looked up by Analyse itself: its meaning, and
  // what it gives.
  [[gnu::noinline]] const Meaning& TakeOther(const char* p, std::size_t length);
  // Whether the protocol flags without an address find none in the entry.
  static bool NoAddressFor(std::string_view name, std::string_view phone);
  // A field not found in the memory: analysed, kept in slot `free` of
  // table_ while there is room (`tag`: its hash's top bits), its findings
  // handed on.
  // With a `number` (KnownField) the field is kept under that number and
  // not put in table_. Answers its ref (1 + its index in texts_), 0 when it
  // is not kept.
  inline std::uint32_t CheckFresh(std::string_view field, std::uint32_t tag, std::size_t free,
                                             std::string_view name, std::string_view phone, FtsList& out,
                                             std::uint32_t number = KnownField::kNone);
  // CheckFresh for CheckText, out of line (the lookup's path stays short).
  [[gnu::noinline]] void CheckNew(std::string_view field, std::uint32_t tag, std::size_t free, std::string_view name,
                                  std::string_view phone, FtsList& out);
  // Keeps the field last analysed (block_ and block_items_), in table_ in
  // slot `free` when `in_table`; answers its ref, 0 when there is no room.
  std::uint32_t Remember(std::string_view field, bool in_table, std::uint32_t tag, std::size_t free);
  // Whether the memory stays within its cap when the table doubles (`grow`),
  // a chunk of `chunk` bytes is added to the arena and a chunk to the
  // texts' index (`new_texts`).
  [[gnu::noinline]] bool RoomToGrow(bool grow, std::size_t chunk, bool new_texts) const;
  // The findings of a remembered field (see Slot).
  void Replay(const char* text, std::string_view name, std::string_view phone, FtsList& out);
  // Check of a field by its text (inlined: the path of a field met before
  // is a few loads and a comparison).
  [[gnu::always_inline]] inline void CheckText(std::string_view field, std::string_view name, std::string_view phone, FtsList& out);
  // Check of a field of `number` met for the first time under it.
  [[gnu::noinline]] void CheckNumbered(std::string_view field, std::string_view name, std::string_view phone,
                                       FtsList& out, std::uint32_t number);
  // Notes `ref` as the field of `number`, while the memory has room.
  void NoteNumber(std::uint32_t number, std::uint32_t ref);
  // Room in `refs` (of by_number_) for index `at`: false, nothing changed,
  // when it would take the memory past its cap.
  [[gnu::noinline]] bool GrowNumbers(std::vector<std::uint32_t>& refs, std::size_t at);
  // The hash of a flag field: of up to kShortField bytes from its bytes as
  // four words, else of its text.
  [[gnu::always_inline]] inline std::uint64_t FieldHash(std::string_view field) const;

  // The remembered fields, open addressing by hash, at most three quarters
  // of the slots in use. A field's text stands in the arena, behind what it
  // gave: a byte of traits in front of the text (kHasFindings, and the
  // coordinator flags it carries as bits 1 to 6 in the order of
  // kCoordinatorFlags and NC), its length (a 32-bit word) in front of that,
  // in front of that, when it has findings, their counts (before, bare,
  // after: three 32-bit words) and in front of those the findings (Item);
  // their details stand behind the field's text.
  static constexpr unsigned char kHasFindings = 1;
  static constexpr std::size_t kShortField = 32;
  // (The text's place itself, and its length, so that a field is found and
  // compared without a look at texts_ or in front of the text.)
  struct Slot {
    const char* text = nullptr;  // the field's text (see TextOf), null for an empty slot
    std::uint32_t tag = 0;       // the top 32 bits of the field's hash
    std::uint32_t length = 0;    // the text's
  };
  // Where the text of the field of `ref` stands.
  const char* TextOf(std::uint32_t ref) const {
    const std::size_t i = ref - 1;
    return texts_[i >> texts_shift_][i & ((std::size_t{1} << texts_shift_) - 1)];
  }
  struct Item {
    std::uint32_t kind;
    std::uint32_t at, length;  // the detail's bytes, from the field's text
  };
  const HashKey* key_ = nullptr;  // null: nothing remembered
  std::size_t memory_cap_ = 0;
  std::vector<Slot> table_;
  unsigned table_bits_ = 0;
  std::size_t table_used_ = 0;  // the slots in use
  // The refs of the fields by their numbers (KnownField): by number / 2,
  // the even numbers' in the first, the odd ones' in the second; 0 for a
  // number not met yet, kGivesNothing for a field without findings and
  // without coordinator flags (nothing of it is kept).
  static constexpr std::uint32_t kGivesNothing = UINT32_MAX;
  std::vector<std::uint32_t> by_number_[2];
  std::size_t fields_kept_ = 0;
  // The fields' texts by their index, in chunks of 2^texts_shift_.
  std::vector<std::unique_ptr<const char*[]>> texts_;
  unsigned texts_shift_ = 12;
  std::uint64_t field_multipliers_[4] = {};
  // The arena: chunks of chunk_bytes_ (a block larger than that has a chunk
  // of its own), filled one after the other.
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* arena_at_ = nullptr;
  std::size_t arena_left_ = 0;
  std::size_t arena_bytes_ = 0;
  std::size_t chunk_bytes_ = 0;

  // The meanings of the flag texts of up to 16 bytes, by their bytes as two
  // words (zeros after the text), open addressing; once half of the slots
  // are taken, further texts are worked out each time. Empty when nothing
  // is remembered.
  static constexpr std::size_t kMemoText = 16;
  struct MemoSlot {
    std::uint64_t w[2] = {0, 0};
    std::uint8_t length = 0;  // 0: an empty slot (no flag is empty)
    Meaning meaning;
  };
  std::vector<MemoSlot> memo_;
  unsigned memo_shift_ = 64;
  std::size_t memo_mask_ = 0;  // its slots - 1
  std::size_t memo_used_ = 0;
  // In front of memo_, the meanings of the texts of up to kTinyText bytes
  // (most flags), each by one word: its bytes with its length in the top
  // byte (TinyKey); the same filling rule.
  static constexpr std::size_t kTinyText = 7;
  static std::uint64_t TinyKey(std::uint64_t bytes, std::size_t length) { return bytes | std::uint64_t{length} << 56; }
  struct TinySlot {
    std::uint64_t key = 0;  // 0: an empty slot
    Meaning meaning;
  };
  // MeaningOf for a text of 1 to kTinyText bytes given also by its key.
  [[gnu::always_inline]] inline const Meaning& MeaningOfTiny(const char* text, std::size_t length,
                                                             std::uint64_t key);
  // MeaningOfTiny past the key's first slot `i`.
  [[gnu::noinline]] const Meaning& TinyAgain(const char* text, std::size_t length, std::uint64_t key, std::size_t i);
  std::vector<TinySlot> tiny_;
  // Where a key's first slot is looked for: tiny_, or when it is empty one
  // empty slot that every key finds (multiplier 0) and goes past.
  const TinySlot* tiny_slots_ = nullptr;
  std::uint64_t tiny_multiplier_ = 0;
  unsigned tiny_shift_ = 63;
  std::size_t tiny_mask_ = 0;
  std::size_t tiny_used_ = 0;
  Meaning worked_out_;  // a meaning not remembered

  // The field last analysed: its text, pad_ bytes of room, then the details
  // made for its findings; and its findings (before_ + bare_ + after_ of
  // them), their details in block_.
  std::size_t pad_ = 0;
  struct Span {
    std::size_t at, length;  // in block_
  };
  struct BlockItem {
    Kind kind;
    std::size_t at, length;  // in block_
  };
  // A buffer that keeps its bytes as it grows; bytes past `size` are room.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0, capacity = 0;
    char* data() const { return bytes.get(); }
    // Room for `more` bytes behind the others, counted in size.
    char* Extend(std::size_t more) {
      if (more > capacity - size) Grow(size + more);
      char* p = bytes.get() + size;
      size += more;
      return p;
    }
    [[gnu::noinline]] void Grow(std::size_t need);
  };
  Buffer block_;
  std::vector<BlockItem> block_items_;
  std::size_t before_ = 0, bare_ = 0, after_ = 0;
  bool busy_ = false;           // TakeBusy or TakeOther put something in the lists since Analyse began
  bool user_found_ = false;     // Analyse has met the first user flag
  bool address_found_ = false;  // and an Internet flag that gives an address
  std::vector<BlockItem> user_items_, bare_items_;  // per entry, reused

  std::vector<Name> names_;
  // The names by their packed upper-cased text, open addressing.
  static constexpr std::size_t kSlots = 256;
  std::pair<std::uint64_t, int> slots_[kSlots] = {};
  std::vector<std::pair<int, int>> incompatible_;  // name pairs, in table order
  std::uint64_t incompatible_names_ = 0;           // every name of those pairs
  std::uint64_t partners_[64] = {};                // per name, the names it makes a pair with
  std::uint64_t implies_[64] = {};                 // per name, the names it implies (Name::implies)
  std::uint64_t coordinator_names_ = 0;            // the coordinator flags and NC
  int cm_ = -1, nc_ = -1;
  int coordinator_[std::size(kCoordinatorFlags)] = {};

  // Per entry, reused.
  // Per name present (see present_): its first flag as written and where it
  // stands in the field; and the names in the order of their first flags.
  static constexpr std::size_t kMaxNames = 64;
  Span first_written_[kMaxNames] = {};
  std::uint8_t order_[kMaxNames] = {};
  std::size_t ordered_ = 0;
  std::vector<Span> time_flags_;  // as written
  std::uint64_t present_ = 0;                 // one bit per name
};

inline std::uint64_t FlagCheck::FieldHash(std::string_view field) const {
  const std::size_t n = field.size();
  if (n > kShortField) return key_->Text(field);
  const char* p = field.data();
  std::uint64_t w[4] = {0, 0, 0, 0};
  if (n >= 8) {
    // Four words from places fixed by the length, the last eight bytes the
    // last word and no place past them: together they hold every byte.
    const std::size_t last = n - 8;
    w[0] = pcstring::LoadWord(p);
    w[1] = pcstring::LoadWord(p + std::min<std::size_t>(8, last));
    w[2] = pcstring::LoadWord(p + std::min<std::size_t>(16, last));
    w[3] = pcstring::LoadWord(p + last);
  } else {
    for (std::size_t i = 0; i < n; ++i) w[0] |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  return ((w[0] + n) * field_multipliers_[0]) ^ (w[1] * field_multipliers_[1]) ^ (w[2] * field_multipliers_[2]) ^
         (w[3] * field_multipliers_[3]);
}

inline void FlagCheck::CheckText(std::string_view field, std::string_view name, std::string_view phone, FtsList& out) {
  if (table_.empty()) return CheckNew(field, 0, 0, name, phone, out);  // nothing is remembered
  const auto tag = static_cast<std::uint32_t>(FieldHash(field) >> 32);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = tag >> (32 - table_bits_);; i = (i + 1) & mask) {
    const Slot& s = table_[i];
    if (s.text == nullptr) return CheckNew(field, tag, i, name, phone, out);
    if (s.tag != tag || s.length != field.size()) continue;
    const char* const text = s.text;
    if (pcstring::SameBytes(text, field.data(), field.size())) {
      const auto traits = static_cast<unsigned char>(text[-1]);
      if (traits == 0) {
        present_ = 0;  // the usual field: nothing to hand on
      } else {
        Replay(text, name, phone, out);
      }
      return;
    }
  }
}

}  // namespace nvet::fts
