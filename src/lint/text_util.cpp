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
    while (cut > 0 && IsUtf8Continuation(bytes[cut]))
        --cut;
    return "\"" + std::string(bytes.substr(0, cut)) + "...\"";
}

std::string CountOf(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) +
           (count == 1 ? "" : "s");
}

} // namespace lint_engine
} // namespace params
