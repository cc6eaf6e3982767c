// SPDX-License-Identifier: MIT
#include "read_files.h"

#include <cstdint>
#include <cstdio>

#include "host/host.h"
#include "messages.h"

namespace params_cli {

namespace {

void ShowError(const params::recorded_message &m, const std::string &file) {
    if (m.level > 0)
        return;
    const params_dump::Message shown{m.level,        m.text, m.body,
                                     m.func,         file,   m.where.line,
                                     m.where.column, true};
    std::fflush(stdout);
    std::fputs(params_dump::GccMessage(shown).c_str(), stderr);
}

} // namespace

params::recording ReadForQuery(const std::string &path,
                               const ReadSettings &settings) {
    ReadOptions options;
    options.follow_includes = settings.follow_includes;
    options.max_file_size = MaxFileSize(settings);
    options.on_message = ShowError;
    return ReadListing(path, options);
}

bool ReadWhole(const params::recording &listing) { return listing.parsed(); }

std::string EscapeField(const std::string &bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (b < 0x20 || b == 0x7f) {
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace params_cli
