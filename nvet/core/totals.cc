#include "nvet/core/totals.h"

namespace nvet {

void Totals::SizeCounts(std::size_t valid, std::size_t exclusive, std::size_t speeds) {
  VALIDCOUNT.assign(valid, 0);
  EXCLCOUNT.assign(exclusive, 0);
  SPEEDCOUNT.assign(speeds, 0);
}

namespace {

// Counts a classic finding by kind (a false 'U' once per entry, `false_u`
// telling whether the entry had one already); a listed duplicate number is
// one more entry in error.
inline void TakeClassic(Totals& t, const Finding& f, bool& false_u) {
  switch (f.kind) {
    case Kind::kFalseU:
      ++t.false_u_findings;
      if (false_u) return;
      false_u = true;
      break;
    case Kind::kDupeZone:
    case Kind::kDupeRegion:
    case Kind::kDupeHost:
    case Kind::kDupeHub:
    case Kind::kDupeNode:
      ++t.ERRNODES;
      break;
    default:
      break;
  }
  ++t.by_kind[static_cast<std::size_t>(f.kind)];
}

}  // namespace

void Totals::TakeEntry(std::span<const Finding> findings) {
  const Finding* f = findings.data();
  const Finding* const end = f + findings.size();
  bool false_u = false;
  if (f != end && !IsFtsKind(f->kind)) {  // the classic findings come first
    ISERROR = true;
    ++ERRNODES;
    for (; f != end && !IsFtsKind(f->kind); ++f) TakeClassic(*this, *f, false_u);
  }
  // A classic one after the standards' ones, which the checker does not
  // make, still counts as above.
  for (; f != end; ++f) {
    if (!IsFtsKind(f->kind)) TakeClassic(*this, *f, false_u);
  }
}

void Totals::TakeFtsCounts(std::span<const Count, kKindCount> by_kind_made) {
  for (std::size_t k = static_cast<std::size_t>(kFirstFtsKind); k < kKindCount; ++k) by_kind[k] += by_kind_made[k];
}

void Totals::TakeNonDupeHost(const Finding& host) {
  ++by_kind[static_cast<std::size_t>(host.kind)];
  ++ERRNODES;
}

void Totals::TakeFile(std::span<const Finding> findings) {
  for (const Finding& f : findings) ++by_kind[static_cast<std::size_t>(f.kind)];
}

Count Totals::ERRCOUNT() const {
  Count sum = 0;
  for (const KindInfo& k : kKinds) {
    if (!IsFtsKind(k.kind)) sum += by_kind[static_cast<std::size_t>(k.kind)];
  }
  return sum;
}

Count Totals::Errors() const {
  Count sum = false_u_findings;
  for (const KindInfo& k : kKinds) {
    if (k.level == Level::kError && k.kind != Kind::kFalseU) sum += by_kind[static_cast<std::size_t>(k.kind)];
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
