/* SPDX-License-Identifier: MIT */
// Small text helpers of the lint's formats: escaping control bytes for a
// terminal, counting in words.
#ifndef PARAMS_CLI_TEXT_UTIL_H
#define PARAMS_CLI_TEXT_UTIL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace params_cli {

// Tab, CR and LF as \t, \r and \n, every other control byte (and DEL) as
// \xHH; everything else, non-ASCII bytes included, as it is.
std::string EscapeControls(std::string_view bytes);

// "1 problem", "2 problems": `count` and `noun`, plural unless one.
std::string CountOf(std::size_t count, std::string_view noun);

} // namespace params_cli

#endif // PARAMS_CLI_TEXT_UTIL_H
