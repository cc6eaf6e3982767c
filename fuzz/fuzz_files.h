// SPDX-License-Identifier: MIT
//
// The files of a fuzz input that holds several: separated by a line "~~",
// the first named "main", the next ones "a", "b", "c", ... (at most 27).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace params_fuzz {

// Name and bytes; the first file is the one parsed.
using Files = std::vector<std::pair<std::string, std::string>>;

inline Files SplitFiles(const std::string &all) {
    static const std::string sep = "\n~~\n";
    Files files;
    std::string name = "main";
    size_t from = 0;
    char next = 'a';
    for (;;) {
        const size_t at = all.find(sep, from);
        files.emplace_back(name, all.substr(from, at == std::string::npos
                                                      ? std::string::npos
                                                      : at - from));
        if (at == std::string::npos || next > 'z')
            break;
        name = std::string(1, next++);
        from = at + sep.size();
    }
    return files;
}

} // namespace params_fuzz
