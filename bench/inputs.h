/* SPDX-License-Identifier: MIT */
// Benchmark inputs, generated from a fixed seed so that every run (and every
// peer in the side-by-side comparison) sees exactly the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/rng.h"

namespace params_bench {

using Rng = params_test::Rng;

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
