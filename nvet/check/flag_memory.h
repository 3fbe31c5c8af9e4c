// What the checker remembers of the flags it has seen: what a flag text
// matches, what the analysis of a whole flag field came to, and which
// configured speed a speed text is. Remembering changes no result. A memory made in the plain-scan mode
// remembers nothing and works every answer out afresh.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nvet/config/config_index.h"
#include "nvet/core/flat_table.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/core/totals.h"
#include "nvet/core/types.h"

namespace nvet {

class FlagMemory {
 public:
  // What matching a flag text gives: the VALID entries whose counts it raises
  // (in order, an entry twice when both its '?' and '*' rules match; without
  // KEEPCOUNT only the first, as nothing is counted) and how many EXCL pairs
  // it is the first flag of, listed (in table order) when they are at most
  // kFewPairs. The lists are valid until the next BeginEntry.
  static constexpr std::uint32_t kFewPairs = 8;
  struct FlagInfo {
    // With at most kFewPairs pairs: the FlagBit of each pair's second flag
    // of up to 8 bytes, together (0 when it opens none).
    std::uint64_t second_bits = 0;
    std::uint32_t valid_at = 0, valid_len = 0;
    std::uint32_t first_valid = 0;  // the first of those entries, when there is one
    std::uint32_t excl_at = 0, excl_pairs = 0;
    bool isdn = false;  // the flag holds "ISDN", in any case
  };
  // One of 64 bits for a flag of up to 8 bytes, `word` its ShortWord: two
  // flags with different bits differ.
  static std::uint64_t FlagBit(std::uint64_t word, std::size_t len) {
    return std::uint64_t{1} << (((word + len) * 0x9E3779B97F4A7C15ull) >> 58);
  }

  // The bytes each cache of remembered results (the flags with their lists,
  // the flag fields with their outcomes) may take; when one is full, what it
  // does not hold is worked out again each time it is needed.
  static constexpr std::size_t kCacheBytes = std::size_t{16} << 20;

  // `index` and `key` must outlive the memory. With `all_matches` a flag's
  // every VALID match is worked out (they are counted), else its first.
  FlagMemory(const ConfigIndex& index, TableMode mode, const HashKey& key, bool all_matches);

  // Before the flags of an entry are looked up: drops the lists of the flags
  // of an entry before that were worked out but not remembered.
  void BeginEntry() { flag_lists_.resize(flag_lists_kept_); }

  // What `flag` matches.
  FlagInfo LookUp(std::string_view flag) {
    return LookUp(flag, flag.size() <= 8 ? ShortWord(flag.data(), flag.size()) : 0);
  }
  // The same, with `word` the flag's first eight bytes (ShortWord).
  FlagInfo LookUp(std::string_view flag, std::uint64_t word) {
    if (remember_ && flag.size() <= 8) {
      // Most flags stand in their first slot.
      const ShortFlag& s = short_flags_[ShortFlagSlot(word, flag.size())];
      if (s.word == word && s.len == flag.size()) return s.info;
    }
    return LookUpAgain(flag);
  }
  // The same as LookUp, read in place: valid until the next call of the
  // memory.
  const FlagInfo& Find(std::string_view flag, std::uint64_t word) {
    if (remember_ && flag.size() <= 8) {
      const ShortFlag& s = short_flags_[ShortFlagSlot(word, flag.size())];
      if (s.word == word && s.len == flag.size()) return s.info;
    }
    looked_up_ = LookUpAgain(flag);
    return looked_up_;
  }
  // Find for a flag of up to 8 bytes in a memory that remembers.
  const FlagInfo& FindShort(std::string_view flag, std::uint64_t word) {
    const ShortFlag& s = short_flags_[ShortFlagSlot(word, flag.size())];
    if (s.word == word && s.len == flag.size()) return s.info;
    looked_up_ = LookUpAgain(flag);
    return looked_up_;
  }
  std::span<const std::uint32_t> ValidOf(const FlagInfo& info) const {
    return {flag_lists_.data() + info.valid_at, info.valid_len};
  }
  // The EXCL pairs of a flag with at most kFewPairs of them.
  std::span<const std::uint32_t> ExclusiveOf(const FlagInfo& info) const {
    return {flag_lists_.data() + info.excl_at, info.excl_pairs};
  }

  // The outcome of the analysis of the flag field `field` (as read), as the
  // words the analysis laid it out in, or an empty span when the field is
  // not remembered. Valid until the next KeepField. The top half of an
  // outcome's first word tells how many VALID entries follow it: each time
  // FindField finds it, their counts are raised once more, not at once but by
  // AddFoundCounts. The first word is also found_head(): a caller that reads
  // no more of the outcome than its first word need not look at the span's
  // words at all (they lie elsewhere in memory).
  std::span<const std::uint32_t> FindField(std::string_view field) {
    if (!remember_) return {};
    if (field.size() <= kShortField) {
      // Most fields are short: they are kept in a table of their own, by
      // their bytes as four words, and never hashed as text.
      std::uint64_t w[4];
      ShortField::WordsOf(field, w);
      const std::uint64_t h = ShortFieldHash(w, field.size());
      last_short_hash_ = h;
      const std::uint32_t check = static_cast<std::uint32_t>(h >> 32);
      const std::size_t mask = short_slots_.size() - 1;
      for (std::size_t i = h >> short_shift_;; i = (i + 1) & mask) {
        const ShortSlot s = short_slots_[i];
        if (s.field == 0) {
          short_free_ = i;  // where KeepField puts it
          last_field_ = kNoField;
          return {};
        }
        if (s.check == check) {
          ShortField& f = short_fields_[s.field - 1];
          if (f.len == field.size() && f.w[0] == w[0] && f.w[1] == w[1] && f.w[2] == w[2] && f.w[3] == w[3]) {
            return Found(f.kept, (s.field - 1) << 1);
          }
        }
      }
    }
    return FindFieldAgain(field);
  }
  // The first word of the outcome FindField last found.
  std::uint32_t found_head() const { return found_head_; }
  // Each field remembered has a number of its own, the same for the whole
  // run: the number of the field FindField last found, or of the field
  // KeepField or KeepOutcome remembered since; kNoField when FindField last
  // found nothing and nothing was remembered since (and always in the
  // plain-scan mode). The fields of up to kShortField bytes are numbered 0,
  // 2, 4, ... and the longer ones 1, 3, 5, ..., each in the order they
  // were remembered, so that a table by number (halved) stays dense.
  static constexpr std::uint32_t kNoField = UINT32_MAX;
  static constexpr std::size_t kShortField = 32;
  std::uint32_t last_field() const { return last_field_; }
  // Where the outcome of a field is put together before KeepField.
  std::vector<std::uint32_t>& FieldScratch() { return field_scratch_; }
  // Remembers FieldScratch() (never empty) as the outcome of `field`, the
  // field FindField last looked for, while the cache has room.
  void KeepField(std::string_view field);
  // Room for the outcome of `field` (the field FindField last looked for),
  // of `words` words, to be put together in place of FieldScratch(): among
  // the remembered outcomes while the cache has room for it, else in
  // FieldScratch(). Valid until the next call of the memory but KeepOutcome.
  std::uint32_t* OutcomeRoom(std::string_view field, std::size_t words) {
    room_words_ = words;
    room_kept_ = remember_ && HasRoomFor(field, words);
    if (room_kept_) return field_words_.Room(words);
    field_scratch_.resize(words);
    return field_scratch_.data();
  }
  // Remembers the outcome put together in OutcomeRoom(field, ...) as the
  // outcome of `field`, when it was put among the remembered ones.
  void KeepOutcome(std::string_view field);
  // Whether fields are remembered at all (not in the plain-scan mode).
  bool Remembers() const { return remember_; }
  // Adds to `t` the VALID counts of the outcomes FindField found since the
  // last call (see FindField). Call it before the counts are read.
  void AddFoundCounts(Totals& t);

  // The VALID entries that equal the user flag `upper` (upper-cased, of up
  // to 8 bytes, `word` its ShortWord) when both are upper-cased, in table
  // order. Valid until the next call.
  std::span<const std::uint32_t> ValidUpper(std::string_view upper, std::uint64_t word) {
    if (remember_) {
      const ShortUser& s = short_users_[ShortUserSlot(word, upper.size())];
      if (s.word == word && s.len == upper.size()) return {user_lists_.data() + s.at, s.count};
    }
    return ValidUpperAgain(upper, word);
  }

  // The index + 1 of the first SPEEDS entry equal to `speed`, 0 for none.
  std::size_t SpeedOf(std::string_view speed) {
    // Speeds are short and few: one slot per hash value, a speed of up to
    // 7 bytes held as one word with its length (SpeedKey). In the plain-scan
    // mode no slot is ever filled.
    if (speed.size() <= kSlotSpeed) {
      const std::uint64_t key = SpeedKey(speed);
      const ShortSpeed& slot = speeds_[SpeedSlot(key)];
      if (slot.key == key) return slot.first;
    }
    return SpeedAgain(speed);
  }
  // Whether `speed` equals a SPEEDS entry. `count` (0 or 1) is added to the
  // count of the first entry it equals, not at once but by AddSpeedCounts.
  bool CountSpeed(std::string_view speed, Count count) {
    if (speed.size() <= kSlotSpeed) {
      const std::uint64_t key = SpeedKey(speed);
      ShortSpeed& slot = speeds_[SpeedSlot(key)];
      if (slot.key == key) {
        slot.found += count;
        return slot.first != 0;
      }
    }
    return CountSpeedAgain(speed, count);
  }
  // Adds to `t` the speed counts CountSpeed took since the last call. Call it
  // before the counts are read.
  void AddSpeedCounts(Totals& t);

 private:
  FlagInfo WorkOut(std::string_view flag);
  // LookUp, SpeedOf and FindField past their first slots.
  FlagInfo LookUpAgain(std::string_view flag);
  std::span<const std::uint32_t> FindFieldAgain(std::string_view field);
  std::span<const std::uint32_t> ValidUpperAgain(std::string_view upper, std::uint64_t word);
  std::size_t SpeedAgain(std::string_view speed);
  bool CountSpeedAgain(std::string_view speed, Count count);

  const ConfigIndex& index_;
  const bool remember_;
  const HashKey& key_;
  const bool all_matches_;

  FlatTable<FlagInfo> flag_cache_;
  std::vector<std::uint32_t> flag_lists_;
  std::size_t flag_lists_kept_ = 0;  // the lists of remembered flags come first
  std::vector<std::uint64_t> scratch_;
  FlagInfo looked_up_;  // what Find found past the first slot
  // In front of flag_cache_, the remembered flags of up to 8 bytes (most
  // are), each held as a word: open addressing with linear probing, at most
  // half full, grown while its bytes stay within kShortFlagBytes (the flags
  // it has no room for are found in flag_cache_). Each slot has a cache line
  // of its own: slots of 48 bytes put every other one across two lines, and
  // the few flags a list uses are looked up for every flag of every new field.
  static constexpr std::uint8_t kNoFlag = 0xFF;
  static constexpr std::size_t kShortFlagBytes = std::size_t{1} << 20;
  struct alignas(64) ShortFlag {
    std::uint64_t word = 0;
    std::uint8_t len = kNoFlag;
    FlagInfo info;
  };
  std::size_t ShortFlagSlot(std::uint64_t word, std::size_t len) const {
    return static_cast<std::size_t>(((word ^ len) * short_multiplier_) >> short_flag_shift_);
  }
  // Puts `flag` (of up to 8 bytes, as the word `word`, not in the table)
  // with `info` in the table while it has room.
  void KeepShortFlag(std::uint64_t word, std::size_t len, const FlagInfo& info);
  std::vector<ShortFlag> short_flags_;
  std::size_t short_flag_count_ = 0;
  unsigned short_flag_shift_ = 64 - 10;  // 64 - log2 of its slots
  const std::uint64_t short_multiplier_;  // odd, drawn from the run's seed

  struct Span {
    std::uint32_t at = 0, len = 0;
    std::uint32_t head = 0;  // the outcome's first word
    Count found = 0;  // times FindField found it since the last AddFoundCounts
  };
  std::span<const std::uint32_t> Found(Span& kept, std::uint32_t number) {
    last_field_ = number;
    found_head_ = kept.head;
    ++kept.found;
    return {field_words_.data() + kept.at, kept.len};
  }
  std::uint32_t found_head_ = 0;
  std::uint64_t last_short_hash_ = 0;  // of the short field FindField looked for
  // Adds the counts of `kept` (see AddFoundCounts).
  void AddCounts(Span& kept, Totals& t);
  // Whether the cache has room for `field` with an outcome of `words` words.
  // The outcomes are kept while they fit in the cache (the common fields
  // come early); a nodelist of odd fields must not make them grow without
  // end. The cache never holds more than its bytes, so while nothing of it
  // grows it has room.
  bool HasRoomFor(std::string_view field, std::size_t words) const {
    const bool grows = !field_words_.Fits(words) ||
                       (field.size() <= kShortField ? short_fields_.size() == short_fields_.capacity() ||
                                                          (short_fields_.size() + 1) * 4 > short_slots_.size() * 3
                                                    : fields_.GrowthFor(field.size()) != 0);
    return !grows || HasRoomGrowing(field, words);
  }
  bool HasRoomGrowing(std::string_view field, std::size_t words) const;
  // Finds `kept` by `field` from now on.
  void KeepSpan(std::string_view field, Span kept);
  std::size_t room_words_ = 0;  // of the last OutcomeRoom
  bool room_kept_ = false;      // it is among the remembered outcomes
  // Words appended one run after the other, with room taken as a vector
  // takes it (at least twice as much each time) but not filled in ahead.
  class Words {
   public:
    const std::uint32_t* data() const { return words_.get(); }
    std::uint32_t* data() { return words_.get(); }
    std::size_t size() const { return size_; }
    void Reserve(std::size_t n) {
      if (n > capacity_) Grow(n);
    }
    // Its bytes once `extra` more words are appended.
    std::size_t BytesWith(std::size_t extra) const {
      const std::size_t n = size_ + extra;
      return (n > capacity_ ? std::max(n, 2 * capacity_) : capacity_) * sizeof(std::uint32_t);
    }
    // Room for `extra` more words behind the last, taken by Take.
    std::uint32_t* Room(std::size_t extra) {
      if (size_ + extra > capacity_) Grow(std::max(size_ + extra, 2 * capacity_));
      return words_.get() + size_;
    }
    void Take(std::size_t extra) { size_ += extra; }
    // Whether `extra` more words fit without growing.
    bool Fits(std::size_t extra) const { return size_ + extra <= capacity_; }

   private:
    void Grow(std::size_t capacity);
    std::unique_ptr<std::uint32_t[]> words_;
    std::size_t size_ = 0, capacity_ = 0;
  };
  // A field of more than kShortField bytes: its outcome and its number (see
  // last_field).
  struct LongField {
    Span kept;
    std::uint32_t number = 0;
  };
  TextTable<LongField> fields_;  // of field_words_
  std::uint32_t last_field_ = kNoField;
  Words field_words_;       // the outcomes, one after the other
  static constexpr std::size_t kFirstFieldWords = std::size_t{1} << 18;
  std::vector<std::uint32_t> field_scratch_;
  std::uint64_t last_field_hash_ = 0;  // of the field FindField looked for
  // The fields of up to kShortField bytes, apart from fields_ (which holds
  // the longer ones), one after the other in short_fields_, found through
  // short_slots_: open addressing with linear probing, at most three
  // quarters full (so that the fields of a large list fit in fewer). A
  // slot of 8 bytes holds where its field is and 32 bits of the field's hash,
  // so that the slots of a large list take few pages and a probe that
  // meets another field rarely looks at it. The slots grow four times at
  // once, so that a list of many fields rehashes few.
  static constexpr unsigned kShortGrowthBits = 2;
  static constexpr std::size_t kShortGrowth = std::size_t{1} << kShortGrowthBits;
  // Room for the short fields of a whole world nodelist: room not written
  // to takes no memory, and such a list never copies them to grow.
  static constexpr std::size_t kFirstShortFields = std::size_t{1} << 14;
  static constexpr std::size_t kFirstLongFields = std::size_t{1} << 13;  // in fields_
  // A cache line each, so that finding one reads a single line.
  struct alignas(64) ShortField {
    std::uint64_t w[4] = {0, 0, 0, 0};  // see WordsOf
    Span kept;
    std::uint32_t len = 0;
    // A field of up to kShortField bytes as four words, each loaded from
    // within it: its first eight bytes, its last eight and two runs of eight
    // between them that leave no byte out; a field shorter than 8 bytes as
    // one zero-padded word. With the length they tell the field.
    static void WordsOf(std::string_view field, std::uint64_t (&w)[4]) {
      const char* p = field.data();
      const std::size_t n = field.size();
      if (n < 8) {
        w[0] = ShortWord(p, n);
        w[1] = w[2] = w[3] = 0;
        return;
      }
      // The middle two from a third of the way to the last one and back
      // from it (no gap between two of them: at most 24 bytes lie between
      // the first and the last), placed without a branch.
      const std::size_t last = n - 8;
      const std::size_t third = (last + 2) * 171 >> 9;  // last / 3, rounded up
      std::memcpy(&w[0], p, 8);
      std::memcpy(&w[1], p + third, 8);
      std::memcpy(&w[2], p + (last - third), 8);
      std::memcpy(&w[3], p + last, 8);
    }
  };
  struct ShortSlot {
    std::uint32_t check = 0;  // the top half of the field's hash
    std::uint32_t field = 0;  // 1 + its index in short_fields_; 0: empty
  };
  // The hash of a short field: the four words each times an odd multiplier
  // of the run's seed; its top bits pick the slot (multiply-shift hashing).
  std::uint64_t ShortFieldHash(const std::uint64_t (&w)[4], std::size_t len) const {
    return (w[0] * field_multiplier_[0]) ^ (w[1] * field_multiplier_[1]) ^ (w[2] * field_multiplier_[2]) ^
           (w[3] * field_multiplier_[3]) ^ len;
  }
  // Puts `field` (short, not kept yet, the field FindField last looked for)
  // with `kept` in the table.
  void KeepShortField(std::string_view field, const Span& kept);
  // The bytes the short fields take once `more` fields are added.
  std::size_t ShortFieldBytes(std::size_t more) const;
  std::vector<ShortField> short_fields_;
  std::vector<ShortSlot> short_slots_;
  std::size_t short_free_ = 0;  // the free slot FindField ended on
  unsigned short_shift_ = 64 - 10;  // 64 - log2 of its slots
  std::uint64_t field_multiplier_[4];  // odd, drawn from the run's seed

  // The user flags of up to 8 bytes met, with their VALID entries (of
  // user_lists_, which holds each VALID entry at most once): open addressing
  // with linear probing, at most half full, grown while its bytes stay
  // within kShortFlagBytes (then the others are worked out each time, their
  // entries in user_scratch_).
  struct ShortUser {
    std::uint64_t word = 0;
    std::uint32_t at = 0, count = 0;
    std::uint8_t len = kNoFlag;
  };
  std::size_t ShortUserSlot(std::uint64_t word, std::size_t len) const {
    return static_cast<std::size_t>(((word ^ len) * short_multiplier_) >> short_user_shift_);
  }
  std::vector<ShortUser> short_users_;
  std::size_t short_user_count_ = 0;
  unsigned short_user_shift_ = 64 - 8;
  std::vector<std::uint32_t> user_lists_, user_scratch_;

  // The longest speed kept in a slot, and its key there: its bytes as a
  // ShortWord (the top byte left zero) with its length in the top byte. A
  // free slot's key has the top byte 0xFF, the length of no speed.
  static constexpr std::size_t kSlotSpeed = 7;
  static std::uint64_t SpeedKey(std::string_view speed) {
    return ShortWord(speed.data(), speed.size()) | std::uint64_t{speed.size()} << 56;
  }
  static constexpr std::uint64_t kNoSpeed = ~std::uint64_t{0};
  // A slot of 32 bytes, so that its place is found by a shift.
  struct alignas(32) ShortSpeed {
    std::uint64_t key = kNoSpeed;
    std::size_t first = 0;
    // What CountSpeed added since the last AddSpeedCounts (for a speed of no
    // SPEEDS entry too: it counts nothing).
    Count found = 0;
  };
  std::size_t SpeedSlot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * short_multiplier_) >> (64 - kSpeedBits));
  }
  // (256 slots: the eight or so speeds most entries give then share a slot
  // in about one run of ten, not one of three, as the seed falls.)
  static constexpr unsigned kSpeedBits = 8;
  ShortSpeed speeds_[std::size_t{1} << kSpeedBits];
  // By SPEEDS entry: the counts of the speeds counted without a slot, and of
  // those put out of their slot, since the last AddSpeedCounts.
  std::vector<Count> speeds_found_;
};

}  // namespace nvet
