// SPDX-License-Identifier: MIT
#include "event_escape.h"

namespace params_dump {

namespace {

// Appends b as \x and two digits, one for each half of the byte, so a tab (0x09) becomes \x09.
void AppendHex(std::string &out, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0x0f];
}

} // namespace

std::string QuoteEventString(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // The backslash is escaped as well as the quote; otherwise literal text such as \x09 would
        // read back as a tab.
        if (b == '\\' || b == '"') {
            out += '\\';
            out += ch;
        } else if (b >= 0x20 && b <= 0x7e) {
            out += ch;
        } else {
            AppendHex(out, b);
        }
    }
    out += '"';
    return out;
}

} // namespace params_dump
