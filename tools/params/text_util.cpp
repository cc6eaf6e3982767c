// SPDX-License-Identifier: MIT
#include "text_util.h"

namespace params_cli {

// Plurals just append "s", zero included ("0 problems"), so pass singular, regular nouns.
std::string CountOf(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) +
           (count == 1 ? "" : "s");
}

} // namespace params_cli
