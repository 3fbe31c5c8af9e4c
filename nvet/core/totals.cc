#include "nvet/core/totals.h"

namespace nvet {

void Totals::SizeCounts(std::size_t valid, std::size_t exclusive, std::size_t speeds) {
  VALIDCOUNT.assign(valid, 0);
  EXCLCOUNT.assign(exclusive, 0);
  SPEEDCOUNT.assign(speeds, 0);
}

void Totals::TakeEntry(std::span<const Finding> findings) {
  if (findings.empty()) return;
  if (!IsFtsKind(findings.front().kind)) {  // the classic findings come first
    ISERROR = true;
    ++ERRNODES;
  }
  bool false_u = false;
  for (const Finding& f : findings) {
    ++by_level[static_cast<std::size_t>(f.level)];
    switch (f.kind) {
      case Kind::kFalseU:
        // One per entry, however many of its user flags are known ones.
        if (!false_u) ++by_kind[static_cast<std::size_t>(f.kind)];
        false_u = true;
        continue;
      case Kind::kDupeZone:
      case Kind::kDupeRegion:
      case Kind::kDupeHost:
      case Kind::kDupeHub:
      case Kind::kDupeNode:
        ++ERRNODES;
        break;
      default:
        break;
    }
    ++by_kind[static_cast<std::size_t>(f.kind)];
  }
}

void Totals::TakeNonDupeHost(const Finding& host) {
  ++by_kind[static_cast<std::size_t>(host.kind)];
  ++by_level[static_cast<std::size_t>(host.level)];
  ++ERRNODES;
}

void Totals::TakeFile(std::span<const Finding> findings) {
  for (const Finding& f : findings) {
    ++by_kind[static_cast<std::size_t>(f.kind)];
    ++by_level[static_cast<std::size_t>(f.level)];
  }
}

Count Totals::ERRCOUNT() const {
  Count sum = 0;
  for (const KindInfo& k : kKinds) {
    if (!IsFtsKind(k.kind)) sum += by_kind[static_cast<std::size_t>(k.kind)];
  }
  return sum;
}

Count Totals::FtsCount(Level level) const {
  Count sum = 0;
  for (const KindInfo& k : kKinds) {
    if (IsFtsKind(k.kind) && k.level == level) sum += by_kind[static_cast<std::size_t>(k.kind)];
  }
  return sum;
}

}  // namespace nvet
