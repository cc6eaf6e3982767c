// SPDX-License-Identifier: MIT
#include "lint/text_util.h"

namespace params {
namespace lint_engine {

namespace {

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string Quote(std::string_view bytes, std::size_t max) {
    if (bytes.size() <= max)
        return "\"" + std::string(bytes) + "\"";
    std::size_t cut = max;
    // bytes[cut] is the first byte dropped, in range as the size exceeds max; a three-byte
    // character starting at 59 moves cut from 60 to 59 and is dropped whole.
    while (cut > 0 && IsUtf8Continuation(bytes[cut]))
        --cut;
    return "\"" + std::string(bytes.substr(0, cut)) + "...\"";
}

std::string Decimal(std::size_t n) {
    // Room enough for a 64-bit value's 20 digits.
    char digits[24];
    std::size_t i = sizeof digits;
    // Digits come lowest first, so they fill the buffer from its end; testing afterwards lets 0
    // give "0".
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return std::string(digits + i, sizeof digits - i);
}

std::string CountOf(std::size_t count, std::string_view noun) {
    // Zero takes the plural too, and only an "s" is ever added.
    return Decimal(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

} // namespace lint_engine
} // namespace params
