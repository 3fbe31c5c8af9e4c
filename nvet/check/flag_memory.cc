#include "nvet/check/flag_memory.h"

#include "nvet/check/check.h"

namespace nvet {

FlagMemory::FlagMemory(const ConfigIndex& index, TableMode mode, const HashKey& key)
    : index_(index),
      remember_(mode == TableMode::kIndexed),
      key_(key),
      flag_cache_(key),
      short_flags_(1024),
      short_multiplier_(key.Multiplier()) {}

void FlagMemory::Forget() {
  flag_cache_.Clear();
  flag_lists_.clear();
  plain_fields_.Clear();
  plain_counts_.clear();
  plain_unknown_.clear();
  for (ShortFlag& f : short_flags_) f.len = 0xFF;
}

void FlagMemory::BeginEntry() {
  if (!remember_) {
    flag_lists_.clear();  // nothing refers to the lists of the entry before
    return;
  }
  constexpr std::size_t kMaxRemembered = std::size_t{1} << 14;
  if (flag_cache_.size() < kMaxRemembered && flag_lists_.size() < 8 * kMaxRemembered) return;
  Forget();
}

FlagMemory::FlagInfo FlagMemory::WorkOut(std::string_view flag) {
  FlagInfo info;
  info.filled = true;
  info.valid_at = static_cast<std::uint32_t>(flag_lists_.size());
  index_.AppendMatches(flag, flag_lists_);
  info.valid_len = static_cast<std::uint32_t>(flag_lists_.size()) - info.valid_at;
  info.excl_at = static_cast<std::uint32_t>(flag_lists_.size());
  index_.AppendExclusives(flag, flag_lists_);
  info.excl_len = static_cast<std::uint32_t>(flag_lists_.size()) - info.excl_at;
  return info;
}

FlagMemory::FlagInfo FlagMemory::LookUp(std::string_view flag) {
  if (!remember_) return WorkOut(flag);
  ShortFlag* front = nullptr;
  std::uint64_t word = 0;
  if (flag.size() <= 8) {
    for (std::size_t k = 0; k < flag.size(); ++k) {
      word |= std::uint64_t{static_cast<unsigned char>(flag[k])} << (8 * k);
    }
    front = &short_flags_[((word ^ flag.size()) * short_multiplier_) >> 54];
    if (front->word == word && front->len == flag.size()) return front->info;
  }
  FlagInfo& info = flag_cache_.FindOrInsert(flag);
  if (!info.filled) info = WorkOut(flag);
  if (front != nullptr) *front = ShortFlag{word, static_cast<std::uint8_t>(flag.size()), info};
  return info;
}

void FlagMemory::KeepPlainField(std::string_view field, std::string_view upper,
                                std::span<const std::string_view> flags, std::span<const FlagInfo> infos) {
  // The first many plain fields are kept (the common ones come early); a
  // nodelist of odd fields must not make them grow without end.
  constexpr std::size_t kMaxPlainFields = 16384;
  if (!remember_ || plain_fields_.size() >= kMaxPlainFields) return;
  PlainField kept;
  kept.counts_at = static_cast<std::uint32_t>(plain_counts_.size());
  kept.unknown_at = static_cast<std::uint32_t>(plain_unknown_.size());
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const FlagInfo& info = infos[i];
    for (const std::uint32_t v : ValidOf(info)) plain_counts_.push_back(v);
    if (info.valid_len == 0) {
      plain_unknown_.emplace_back(static_cast<std::uint8_t>(flags[i].data() - upper.data()),
                                  static_cast<std::uint8_t>(flags[i].size()));
    }
    kept.isdn = kept.isdn || HoldsIsdn(flags[i]);
  }
  kept.counts = static_cast<std::uint32_t>(plain_counts_.size()) - kept.counts_at;
  kept.unknown = static_cast<std::uint32_t>(plain_unknown_.size()) - kept.unknown_at;
  plain_fields_.Insert(field, last_field_hash_, kept);
}

}  // namespace nvet
