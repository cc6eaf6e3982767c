/* SPDX-License-Identifier: MIT */
// The quoting of event traces: printable ASCII as itself except \ and ",
// written \\ and \", and every other byte as \xHH (lowercase). Header-only,
// so that the fuzz targets, which link no test framework, share it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace params_test {

inline std::string Escape(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char b : bytes) {
        if (b == '\\' || b == '"') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b >= 0x20 && b <= 0x7e) {
            out += static_cast<char>(b);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    out += '"';
    return out;
}

} // namespace params_test
