/* SPDX-License-Identifier: MIT */
// Small text helpers of the lint: quoting bytes into a finding's text,
// counting in words.
#ifndef PARAMS_LINT_ENGINE_TEXT_UTIL_H
#define PARAMS_LINT_ENGINE_TEXT_UTIL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace params {
namespace lint_engine {

// `bytes` in double quotes, cut after about `max` bytes (never inside a
// UTF-8 character) with "..." to say so. The bytes stay as they are.
std::string Quote(std::string_view bytes, std::size_t max = 60);

// `n` in decimal (std::to_string would leave a standard-library symbol of
// its own in the library).
std::string Decimal(std::size_t n);

// "1 byte", "2 bytes": `count` and `noun`, plural unless one.
std::string CountOf(std::size_t count, std::string_view noun);

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace lint_engine
} // namespace params

#endif // PARAMS_LINT_ENGINE_TEXT_UTIL_H
