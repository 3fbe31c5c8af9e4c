// A small seeded generator for tests that draw many cases: the same seed
// gives the same cases on every machine and compiler.
#pragma once

#include <cstdint>

namespace nvet {

class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : x_(seed) {}
  // A number below `n` (n > 0).
  std::uint32_t Next(std::uint32_t n) {
    x_ = x_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((x_ >> 33) % n);
  }

 private:
  std::uint64_t x_;
};

}  // namespace nvet
