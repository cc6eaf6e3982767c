// SPDX-License-Identifier: MIT
//
// params fmt's layout on arbitrary files. Input: byte 0 picks the style
// (bits 0-1 the equals mode, modulo 3; bits 2-4 the indent, 7 for the
// file's own) and, bit 5, the file's LF line ends made CR LF; the rest is
// the file. Checked:
//   - a file formatted parses into the same sections and parameters,
//     names and values, in the same order, and to the same end;
//   - formatting it again changes nothing and is never refused;
//   - a refused file is given back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format_layout.h"
#include "params/record.hpp"

namespace {

params::recording Read(std::string_view text) {
    params::options o = params::record_options();
    o.follow_includes = false;
    return params::record(params::text(text, "fuzz"), o);
}

[[noreturn]] void Fail(const char *what) {
    std::fprintf(stderr, "fuzz_format: %s\n", what);
    std::abort();
}

void SameMeaning(std::string_view before, std::string_view after) {
    const params::recording a = Read(before), b = Read(after);
    if (a.items.size() != b.items.size())
        Fail("item count");
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i].kind != b.items[i].kind ||
            a.items[i].name != b.items[i].name ||
            a.items[i].value != b.items[i].value)
            Fail("item");
    if (a.outcome.result != b.outcome.result)
        Fail("outcome");
}

std::string WithCrLf(std::string_view t) {
    std::string out;
    for (std::size_t p = 0; p < t.size(); ++p) {
        if (t[p] == '\n' && (p == 0 || t[p - 1] != '\r'))
            out += '\r';
        out += t[p];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    params_cli::LayoutStyle style;
    style.equals =
        static_cast<params_cli::LayoutStyle::Equals>((data[0] & 3) % 3);
    const int indent = (data[0] >> 2) & 7;
    style.indent = indent == 7 ? -1 : indent;
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] & 32)
        text = WithCrLf(text);
    const params_cli::Formatted once = params_cli::FormatLayout(text, style);
    if (!once.refusal.empty()) {
        if (once.text != text)
            Fail("refused, yet changed");
        return 0;
    }
    SameMeaning(text, once.text);
    const params_cli::Formatted twice =
        params_cli::FormatLayout(once.text, style);
    if (!twice.refusal.empty() || twice.text != once.text)
        Fail("not idempotent");
    return 0;
}
