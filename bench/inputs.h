// Benchmark inputs, generated from a fixed seed so that every run (and every
// peer in the side-by-side comparison) sees exactly the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace params_bench {

// A small, fast generator whose output is the same on every platform
// (unlike the standard distributions, which may differ between libraries).
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    std::size_t Range(std::size_t lo, std::size_t hi) {
        return lo + static_cast<std::size_t>(Next() % (hi - lo + 1));
    }
    bool Chance(unsigned percent) { return Next() % 100 < percent; }

  private:
    std::uint64_t state_;
};

// A server-style configuration of at least `bytes` bytes: a commented
// header, then sections of tens of parameters each, with comments, blank
// lines, some indented sections and some values continued over two or three
// lines. Every physical line is shorter than 200 bytes, names are unique
// within their section, sections are unique in the file, and comments start
// with "#", so that every peer in the comparison can read it.
std::string Typical(std::size_t bytes, std::uint64_t seed);

// One section holding one parameter whose value is `value_bytes` long, on a
// single line.
std::string LongLine(std::size_t value_bytes, std::uint64_t seed);

// One section holding one value continued over `lines` physical lines. The
// text holds two-byte Shift JIS characters, so that a multibyte code page has
// characters to walk over; no line's final backslash follows a lead byte, so
// the file reads the same with the code page on and off.
std::string Continued(int lines, std::uint64_t seed);

// The 1,000 (or `count`) small files of the many-small case, about 2 KB
// each.
std::vector<std::string> ManySmall(int count, std::uint64_t seed);

// A main file that includes `parts` others through "include = NAME" lines;
// `names[i]` is the name used for `texts[i]`, and entry 0 is the main file.
struct FileSet {
    std::vector<std::string> names;
    std::vector<std::string> texts;
};
FileSet Nested(int parts, std::size_t part_bytes, std::uint64_t seed);

constexpr std::uint64_t kSeed = 20261223;

} // namespace params_bench
