// SPDX-License-Identifier: MIT
#include "parser_diagnostic.h"

#include <cstring>

#include "params/lint.hpp"

namespace params_tools {

namespace {

// The shared last step of both public overloads: they have the lint judge the message, and this
// turns its finding, if there is one, into a Diagnostic.
std::optional<Diagnostic>
DiagnosticOf(const std::optional<params::lint_finding> &f) {
    if (!f)
        return std::nullopt;
    Diagnostic d;
    d.file = f->where.file;
    d.line = f->where.line;
    d.column = f->where.column;
    // Any level other than error becomes a warning.
    d.level =
        f->level == params::lint_level::error ? Level::kError : Level::kWarning;
    d.text = f->text;
    d.rule = f->rule;
    return d;
}

// Only a count of exactly 1 goes without the "s": "0 bytes", "1 byte", "2 bytes".
std::string Plural(std::size_t count, const char *noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

std::optional<Diagnostic> DiagnosticOf(const params_message &m) {
    return DiagnosticOf(params::lint_message(m));
}

std::optional<Diagnostic> DiagnosticOf(const params::recorded_message &m,
                                       const params::recording &r) {
    return DiagnosticOf(params::lint_message(m, r));
}

Diagnostic CannotOpen(const std::string &file, int error) {
    // The message is built by hand and put through the lint, so the wording has one source. It
    // borrows the characters of `file` and of strerror's buffer, so it must not outlive this call.
    params_message m{};
    m.level = 0;
    m.text = m.body = m.func = m.source = "";
    m.file = file.c_str();
    m.code = PARAMS_MSG_CANNOT_OPEN;
    m.subject = file.c_str();
    m.detail = std::strerror(error);
    // Every cannot-open message has its finding.
    return *DiagnosticOf(m);
}

Diagnostic NulByteEnded(const std::string &file, std::size_t line,
                        std::size_t unread) {
    // No parser message is involved here, so the rule and the text are set directly.
    Diagnostic d;
    d.file = file;
    d.line = line;
    d.level = Level::kWarning;
    d.text = "NUL byte: the parse ends here, and the remaining " +
             Plural(unread, "byte") + " of the file are not read";
    d.rule = "nul-byte";
    return d;
}

} // namespace params_tools
