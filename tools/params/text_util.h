/* SPDX-License-Identifier: MIT */
// Counting in words, for the lint's summary.
#ifndef PARAMS_CLI_TEXT_UTIL_H
#define PARAMS_CLI_TEXT_UTIL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace params_cli {

// "1 problem", "2 problems": `count` and `noun`, plural unless one.
std::string CountOf(std::size_t count, std::string_view noun);

} // namespace params_cli

#endif // PARAMS_CLI_TEXT_UTIL_H
