// SPDX-License-Identifier: MIT
// The parser's messages as the tools tell them: in the words of
// `params lint` (params::lint_message), so that one fault reads the same
// in every subcommand, and as present.h's diagnostics.
//
//   for (const params::recorded_message &m : recording.messages)
//       if (auto d = params_tools::DiagnosticOf(m, recording))
//           params_tools::PrintDiagnostic(stderr, *d);
#ifndef PARAMS_TOOLS_PARSER_DIAGNOSTIC_H
#define PARAMS_TOOLS_PARSER_DIAGNOSTIC_H

#include <cstddef>
#include <optional>
#include <string>

#include "params/params.h"
#include "params/record.hpp"
#include "present.h"

namespace params_tools {

// The lint's finding for `m`, with its rule and the finding's level; or
// nothing for a message that is no problem: progress, and the "Failed."
// summary, which repeats the error before it.
std::optional<Diagnostic> DiagnosticOf(const params_message &m);
std::optional<Diagnostic> DiagnosticOf(const params::recorded_message &m,
                                       const params::recording &r);

// A file the tool itself could not open or read (`error`: its errno), as
// the lint words the parser's own "cannot open": missing, a directory,
// too large.
Diagnostic CannotOpen(const std::string &file, int error);

// A NUL byte that ended the parse of `file` on `line`, `unread` bytes of
// the file after it, as the lint's nul-byte rule words it. The parser
// tells the line of that byte but not its column.
Diagnostic NulByteEnded(const std::string &file, std::size_t line,
                        std::size_t unread);

} // namespace params_tools

#endif // PARAMS_TOOLS_PARSER_DIAGNOSTIC_H
