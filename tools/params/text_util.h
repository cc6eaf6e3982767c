/* SPDX-License-Identifier: MIT */
// Small text helpers of the lint: quoting bytes into a message, and
// escaping control bytes for a terminal.
#ifndef PARAMS_LINT_TEXT_UTIL_H
#define PARAMS_LINT_TEXT_UTIL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace params_lint {

// `bytes` in double quotes, cut after about `max` bytes (never inside a
// UTF-8 character) with "..." to say so. The bytes stay as they are.
std::string Quote(std::string_view bytes, std::size_t max = 60);

// Tab, CR and LF as \t, \r and \n, every other control byte (and DEL) as
// \xHH; everything else, non-ASCII bytes included, as it is.
std::string EscapeControls(std::string_view bytes);

// "1 problem", "2 problems": `count` and `noun`, plural unless one.
std::string CountOf(std::size_t count, std::string_view noun);

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace params_lint

#endif // PARAMS_LINT_TEXT_UTIL_H
