#include "nvet/core/keyed_hash.h"

#include <chrono>
#include <sys/random.h>

namespace nvet {

std::uint64_t DrawHashSeed() {
  std::uint64_t seed = 0;
  char* p = reinterpret_cast<char*>(&seed);
  std::size_t got = 0;
  while (got < sizeof seed) {
    const ssize_t n = ::getrandom(p + got, sizeof seed - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof seed) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    seed ^= static_cast<std::uint64_t>(ticks) ^ reinterpret_cast<std::uintptr_t>(&seed);
  }
  return seed;
}

HashKey::HashKey(std::uint64_t seed) {
  // The coefficients: the seed expanded by SplitMix64, a generator whose
  // every output depends on all bits of the seed.
  std::uint64_t state = seed;
  const auto next = [&state] {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  for (std::uint64_t& c : coeff_) c = next();
  offset_ = next();
  length_ = next();
  multiplier_ = next() | 1;
}

}  // namespace nvet
