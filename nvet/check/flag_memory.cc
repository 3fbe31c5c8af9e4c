#include "nvet/check/flag_memory.h"

#include <algorithm>

#include "nvet/check/check.h"

namespace nvet {
namespace {

// The bytes of `v` once `extra` elements have been added.
template <class T>
std::size_t BytesWith(const std::vector<T>& v, std::size_t extra) {
  const std::size_t n = v.size() + extra;
  return (n > v.capacity() ? std::max(n, 2 * v.capacity()) : v.capacity()) * sizeof(T);
}

// Twice the slots for an open-addressing table of short words (records with
// `word` and `len`, `free_len` marking a free slot, the slot chosen by the top
// bits of (word ^ len) * multiplier, `shift` giving how many): false, and
// nothing changed, when they would take more than `max_bytes`.
template <class Slot>
bool DoubleSlots(std::vector<Slot>& slots, unsigned& shift, std::uint64_t multiplier, std::size_t max_bytes,
                 std::uint8_t free_len) {
  if (2 * slots.size() * sizeof(Slot) > max_bytes) return false;
  std::vector<Slot> old(2 * slots.size());
  old.swap(slots);
  --shift;
  const std::size_t mask = slots.size() - 1;
  for (const Slot& s : old) {
    if (s.len == free_len) continue;
    std::size_t i = static_cast<std::size_t>(((s.word ^ s.len) * multiplier) >> shift);
    while (slots[i].len != free_len) i = (i + 1) & mask;
    slots[i] = s;
  }
  return true;
}

}  // namespace

FlagMemory::FlagMemory(const ConfigIndex& index, TableMode mode, const HashKey& key, bool all_matches)
    : index_(index),
      remember_(mode == TableMode::kIndexed),
      key_(key),
      all_matches_(all_matches),
      flag_cache_(key),
      short_flags_(1024),
      short_multiplier_(key.Multiplier()),
      short_slots_(remember_ ? 1024 : 0),
      short_users_(256),
      speeds_found_(index.tables().SPEEDS.size(), 0) {
  // The outcomes get room for those of a whole world nodelist at once
  // (about a quarter of it): room not written to takes no memory, and a
  // list of that size never copies them to grow.
  if (remember_) {
    field_words_.Reserve(kFirstFieldWords);
    short_fields_.reserve(kFirstShortFields);
    fields_.Reserve(kFirstLongFields, kFirstLongFields * 32);
  }
  // Four odd multipliers from the one of the run's seed.
  std::uint64_t m = short_multiplier_;
  for (std::uint64_t& f : field_multiplier_) {
    m = (m ^ (m >> 29)) * 0xBF58476D1CE4E5B9ull;
    f = m | 1;
  }
}

std::span<const std::uint32_t> FlagMemory::FindFieldAgain(std::string_view field) {
  last_field_hash_ = key_.Text(field);
  LongField* kept = fields_.Find(field, last_field_hash_);
  if (kept == nullptr) {
    last_field_ = kNoField;
    return {};
  }
  return Found(kept->kept, kept->number);
}

void FlagMemory::KeepShortField(std::string_view field, const Span& kept) {
  // Filled in where it stays (put together on the stack and copied, it is
  // read back in other widths than it was written in, which stalls).
  ShortField& f = short_fields_.emplace_back();
  ShortField::WordsOf(field, f.w);
  f.len = static_cast<std::uint32_t>(field.size());
  f.kept = kept;
  const auto number = static_cast<std::uint32_t>(short_fields_.size());
  last_field_ = (number - 1) << 1;
  if (number * 4 <= short_slots_.size() * 3) {
    // The slot FindField found free is where the field's probe ends.
    const std::uint64_t h = last_short_hash_;
    std::size_t i = short_free_;
    if (short_slots_[i].field != 0) {
      i = h >> short_shift_;
      while (short_slots_[i].field != 0) i = (i + 1) & (short_slots_.size() - 1);
    }
    short_slots_[i] = ShortSlot{static_cast<std::uint32_t>(h >> 32), number};
    return;
  }
  // More slots: each field's slot is picked by the top bits of its hash,
  // which its old slot holds (the table never has 2^32 slots), so the
  // fields themselves are not looked at again.
  std::vector<ShortSlot> old(short_slots_.size() * kShortGrowth);
  old.swap(short_slots_);
  short_shift_ -= kShortGrowthBits;
  const unsigned check_shift = short_shift_ - 32;
  const std::size_t mask = short_slots_.size() - 1;
  const auto place = [&](ShortSlot s) {
    std::size_t i = s.check >> check_shift;
    while (short_slots_[i].field != 0) i = (i + 1) & mask;
    short_slots_[i] = s;
  };
  for (const ShortSlot s : old) {
    if (s.field != 0) place(s);
  }
  place(ShortSlot{static_cast<std::uint32_t>(last_short_hash_ >> 32), number});
}

std::size_t FlagMemory::ShortFieldBytes(std::size_t more) const {
  const std::size_t fields = short_fields_.size() + more;
  const std::size_t slots =
      fields * 4 > short_slots_.size() * 3 ? short_slots_.size() * kShortGrowth : short_slots_.size();
  return BytesWith(short_fields_, more) + slots * sizeof(ShortSlot);
}

FlagMemory::FlagInfo FlagMemory::WorkOut(std::string_view flag) {
  FlagInfo info;
  info.valid_at = static_cast<std::uint32_t>(flag_lists_.size());
  index_.AppendMatches(flag, !all_matches_, flag_lists_, scratch_);
  info.valid_len = static_cast<std::uint32_t>(flag_lists_.size()) - info.valid_at;
  if (info.valid_len != 0) info.first_valid = flag_lists_[info.valid_at];
  info.excl_pairs = index_.CountExclusive(flag);
  info.excl_at = static_cast<std::uint32_t>(flag_lists_.size());
  if (info.excl_pairs <= kFewPairs) {
    index_.AppendExclusivePairs(flag, flag_lists_);
    for (const std::uint32_t j : ExclusiveOf(info)) {
      const std::string_view second = index_.tables().EXCL[j].second;
      if (second.size() <= 8) info.second_bits |= FlagBit(ShortWord(second.data(), second.size()), second.size());
    }
  }
  info.isdn = HoldsIsdn(flag);
  return info;
}

std::span<const std::uint32_t> FlagMemory::ValidUpperAgain(std::string_view upper, std::uint64_t word) {
  std::size_t i = 0;
  if (remember_) {
    const std::size_t mask = short_users_.size() - 1;
    for (i = ShortUserSlot(word, upper.size());; i = (i + 1) & mask) {
      const ShortUser& s = short_users_[i];
      if (s.word == word && s.len == upper.size()) return {user_lists_.data() + s.at, s.count};
      if (s.len == kNoFlag) break;
    }
  }
  user_scratch_.clear();
  index_.ForEachValidUpper(upper, [this](std::size_t v) { user_scratch_.push_back(static_cast<std::uint32_t>(v)); });
  if (!remember_) return user_scratch_;
  if ((short_user_count_ + 1) * 2 > short_users_.size()) {
    // Twice the slots, while the table stays within its bytes.
    if (!DoubleSlots(short_users_, short_user_shift_, short_multiplier_, kShortFlagBytes, kNoFlag)) return user_scratch_;
    const std::size_t new_mask = short_users_.size() - 1;
    for (i = ShortUserSlot(word, upper.size()); short_users_[i].len != kNoFlag;) i = (i + 1) & new_mask;
  }
  ShortUser& slot = short_users_[i];
  slot = ShortUser{word, static_cast<std::uint32_t>(user_lists_.size()), static_cast<std::uint32_t>(user_scratch_.size()),
                   static_cast<std::uint8_t>(upper.size())};
  user_lists_.insert(user_lists_.end(), user_scratch_.begin(), user_scratch_.end());
  ++short_user_count_;
  return {user_lists_.data() + slot.at, slot.count};
}

std::size_t FlagMemory::SpeedAgain(std::string_view speed) {
  const std::size_t first = index_.FirstSpeed(speed);
  if (remember_ && speed.size() <= kSlotSpeed) {
    const std::uint64_t key = SpeedKey(speed);
    ShortSpeed& slot = speeds_[SpeedSlot(key)];
    // The count it took stays (an unknown speed's counts nothing).
    if (slot.first != 0) speeds_found_[slot.first - 1] += slot.found;
    slot = ShortSpeed{key, first, 0};
  }
  return first;
}

bool FlagMemory::CountSpeedAgain(std::string_view speed, Count count) {
  const std::size_t first = SpeedAgain(speed);
  if (first == 0) return false;
  speeds_found_[first - 1] += count;
  return true;
}

void FlagMemory::AddSpeedCounts(Totals& t) {
  for (ShortSpeed& slot : speeds_) {
    if (slot.found == 0) continue;
    if (slot.first != 0) t.SPEEDCOUNT[slot.first - 1] += slot.found;  // an unknown speed counts nothing
    slot.found = 0;
  }
  for (std::size_t i = 0; i < speeds_found_.size(); ++i) {
    if (speeds_found_[i] == 0) continue;
    t.SPEEDCOUNT[i] += speeds_found_[i];
    speeds_found_[i] = 0;
  }
}

void FlagMemory::KeepShortFlag(std::uint64_t word, std::size_t len, const FlagInfo& info) {
  if ((short_flag_count_ + 1) * 2 > short_flags_.size()) {
    // Twice the slots, while the table stays within its bytes.
    if (!DoubleSlots(short_flags_, short_flag_shift_, short_multiplier_, kShortFlagBytes, kNoFlag)) return;
  }
  const std::size_t mask = short_flags_.size() - 1;
  std::size_t i = ShortFlagSlot(word, len);
  while (short_flags_[i].len != kNoFlag) i = (i + 1) & mask;
  short_flags_[i] = ShortFlag{word, static_cast<std::uint8_t>(len), info};
  ++short_flag_count_;
}

FlagMemory::FlagInfo FlagMemory::LookUpAgain(std::string_view flag) {
  if (!remember_) return WorkOut(flag);
  if (flag.size() <= 8) {
    // Past the first slot.
    const std::uint64_t word = ShortWord(flag.data(), flag.size());
    const std::size_t mask = short_flags_.size() - 1;
    for (std::size_t i = ShortFlagSlot(word, flag.size());; i = (i + 1) & mask) {
      const ShortFlag& s = short_flags_[i];
      if (s.word == word && s.len == flag.size()) return s.info;
      if (s.len == kNoFlag) break;
    }
  }
  const FlagInfo* known = flag_cache_.Find(flag);
  const FlagInfo info = known != nullptr ? *known : WorkOut(flag);
  if (known == nullptr) {
    // Remembered only while the cache has room; else its list lasts until
    // the next entry.
    const std::size_t bytes =
        flag_cache_.bytes() + flag_cache_.GrowthFor() + flag_lists_.size() * sizeof(std::uint32_t);
    if (bytes > kCacheBytes) return info;
    flag_cache_.FindOrInsert(flag) = info;
    flag_lists_kept_ = flag_lists_.size();
  }
  // A short flag not in the table: it had no room for it when the flag was
  // remembered, or the flag was remembered just now.
  if (flag.size() <= 8) KeepShortFlag(ShortWord(flag.data(), flag.size()), flag.size(), info);
  return info;
}

bool FlagMemory::HasRoomGrowing(std::string_view field, std::size_t words) const {
  const bool short_field = field.size() <= kShortField;
  const std::size_t bytes = fields_.bytes() + (short_field ? 0 : fields_.GrowthFor(field.size())) +
                            ShortFieldBytes(short_field ? 1 : 0) + field_words_.BytesWith(words);
  return bytes <= kCacheBytes;
}

void FlagMemory::KeepSpan(std::string_view field, Span kept) {
  kept.head = field_words_.data()[kept.at];
  if (field.size() <= kShortField) {
    KeepShortField(field, kept);
  } else {
    last_field_ = static_cast<std::uint32_t>(fields_.size() << 1 | 1);
    fields_.Insert(field, last_field_hash_, LongField{kept, last_field_});
  }
}

void FlagMemory::KeepField(std::string_view field) {
  if (!remember_ || field_scratch_.empty() || !HasRoomFor(field, field_scratch_.size())) return;
  const Span kept{static_cast<std::uint32_t>(field_words_.size()), static_cast<std::uint32_t>(field_scratch_.size())};
  std::uint32_t* to = field_words_.Room(field_scratch_.size());
  std::memcpy(to, field_scratch_.data(), field_scratch_.size() * sizeof(std::uint32_t));
  field_words_.Take(field_scratch_.size());
  KeepSpan(field, kept);
}

void FlagMemory::KeepOutcome(std::string_view field) {
  if (!room_kept_) return;
  room_kept_ = false;
  const Span kept{static_cast<std::uint32_t>(field_words_.size()), static_cast<std::uint32_t>(room_words_)};
  field_words_.Take(room_words_);
  KeepSpan(field, kept);
}

void FlagMemory::Words::Grow(std::size_t capacity) {
  // Left unfilled: room not written to takes no memory.
  std::unique_ptr<std::uint32_t[]> more(new std::uint32_t[capacity]);
  if (size_ != 0) std::memcpy(more.get(), words_.get(), size_ * sizeof(std::uint32_t));
  words_ = std::move(more);
  capacity_ = capacity;
}

void FlagMemory::AddCounts(Span& kept, Totals& t) {
  const Count times = kept.found;
  if (times == 0) return;
  kept.found = 0;
  const std::uint32_t* w = field_words_.data() + kept.at;
  for (const std::uint32_t *v = w + 1, *end = w + 1 + (w[0] >> 16); v != end; ++v) t.VALIDCOUNT[*v] += times;
}

void FlagMemory::AddFoundCounts(Totals& t) {
  for (ShortField& s : short_fields_) AddCounts(s.kept, t);
  fields_.ForEachValue([&](LongField& f) { AddCounts(f.kept, t); });
}

}  // namespace nvet
