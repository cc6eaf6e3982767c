// SPDX-License-Identifier: MIT
#include "present.h"

namespace params_tools {

namespace {

// Turns a diagnostic into one printable line and decides whether it gets colour. FormatDiagnostic
// escapes the file name and the text first and wraps the place and the level in style codes
// afterwards, so the codes it adds are not escaped themselves. PrintDiagnostic writes that line
// uncoloured. UseColour stands apart: its result is for a caller to pass on as the colour flag.
const char kBold[] = "\x1b[1m";
const char kRed[] = "\x1b[1;31m";
const char kYellow[] = "\x1b[1;33m";
const char kReset[] = "\x1b[0m";

std::string Painted(const std::string &text, const char *style, bool colour) {
    return colour ? style + text + kReset : text;
}

const char *LevelStyle(Level level) {
    switch (level) {
    case Level::kError:
        return kRed;
    case Level::kWarning:
        return kYellow;
    case Level::kNote:
        // A note leaves the switch for the shared return below. With no default label, a
        // compiler's switch warnings can point out a level added later.
        break;
    }
    return kBold;
}

} // namespace

std::string_view LevelName(Level level) {
    switch (level) {
    case Level::kError:
        return "error";
    case Level::kWarning:
        return "warning";
    case Level::kNote:
        break;
    }
    return "note";
}

std::string EscapeControls(std::string_view bytes, bool backslashes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative, compare below
        // 0x20 and be escaped. As unsigned it passes through. For 0x1B the two digits are hex[1]
        // and hex[11], giving \x1b.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\' && backslashes)
            out += "\\\\";
        else if (u < 0x20 || u == 0x7F)
            out += {'\\', 'x', hex[u >> 4], hex[u & 15]};
        else
            out += c;
    }
    return out;
}

std::string FormatDiagnostic(const Diagnostic &d, bool colour) {
    std::string place = EscapeControls(d.file) + ":";
    if (d.line != 0) {
        place += std::to_string(d.line) + ":";
        if (d.column != 0)
            place += std::to_string(d.column) + ":";
    }
    std::string line = Painted(place, kBold, colour) + " " +
                       Painted(std::string(LevelName(d.level)) + ":",
                               LevelStyle(d.level), colour) +
                       " " + EscapeControls(d.text);
    if (!d.rule.empty())
        line += " [" + d.rule + "]";
    return line;
}

void PrintDiagnostic(std::FILE *out, const Diagnostic &d) {
    // NUL bytes of the file name and the text are \x00 by now, so they cannot end the string early
    // for fputs.
    const std::string line = FormatDiagnostic(d) + "\n";
    std::fflush(stdout);
    std::fputs(line.c_str(), out);
}

bool UseColour(std::string_view mode, bool output_is_terminal,
               const char *no_color) {
    if (mode == "always")
        return true;
    if (mode == "never")
        return false;
    // A mode that is neither "always" nor "never" is treated as "auto", a misspelt one too.
    return output_is_terminal && (no_color == nullptr || *no_color == '\0');
}

} // namespace params_tools
