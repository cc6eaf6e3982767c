// SPDX-License-Identifier: MIT
#include "event_escape.h"

namespace params_dump {

std::string QuoteEventString(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\\' || b == '"') {
            out += '\\';
            out += ch;
        } else if (b >= 0x20 && b <= 0x7e) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0x0f];
        }
    }
    out += '"';
    return out;
}

} // namespace params_dump
