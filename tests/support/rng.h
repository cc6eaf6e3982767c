/* SPDX-License-Identifier: MIT */
// A small, fast random generator (splitmix64) whose output is the same on
// every platform, unlike the standard distributions, which may differ
// between libraries: generated test and benchmark inputs stay reproducible.
#pragma once

#include <cstddef>
#include <cstdint>

namespace params_test {

class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::size_t Below(std::size_t n) {
        return static_cast<std::size_t>(Next() % n);
    }
    // Uniform in [lo, hi].
    std::size_t Range(std::size_t lo, std::size_t hi) {
        return lo + Below(hi - lo + 1);
    }
    bool Chance(unsigned percent) { return Next() % 100 < percent; }

  private:
    std::uint64_t state_;
};

} // namespace params_test
