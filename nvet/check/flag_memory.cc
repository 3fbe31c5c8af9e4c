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

}  // namespace

FlagMemory::FlagMemory(const ConfigIndex& index, TableMode mode, const HashKey& key, bool all_matches)
    : index_(index),
      remember_(mode == TableMode::kIndexed),
      key_(key),
      all_matches_(all_matches),
      flag_cache_(key),
      short_flags_(1024),
      short_multiplier_(key.Multiplier()) {}

FlagMemory::FlagInfo FlagMemory::WorkOut(std::string_view flag) {
  FlagInfo info;
  info.valid_at = static_cast<std::uint32_t>(flag_lists_.size());
  index_.AppendMatches(flag, !all_matches_, flag_lists_, scratch_);
  info.valid_len = static_cast<std::uint32_t>(flag_lists_.size()) - info.valid_at;
  info.excl_pairs = index_.CountExclusive(flag);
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
  if (front != nullptr) *front = ShortFlag{word, static_cast<std::uint8_t>(flag.size()), info};
  return info;
}

void FlagMemory::KeepPlainField(std::string_view field, std::string_view upper,
                                std::span<const std::string_view> flags, std::span<const FlagInfo> infos) {
  // The plain fields are kept while they fit in the cache (the common ones
  // come early); a nodelist of odd fields must not make them grow without
  // end.
  if (!remember_) return;
  std::size_t counts = 0, unknown = 0;
  for (const FlagInfo& info : infos) {
    counts += info.valid_len;
    unknown += info.valid_len == 0 ? 1 : 0;
  }
  const std::size_t bytes = plain_fields_.bytes() + plain_fields_.GrowthFor(field.size()) +
                            BytesWith(plain_counts_, counts) + BytesWith(plain_unknown_, unknown);
  if (bytes > kCacheBytes) return;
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
