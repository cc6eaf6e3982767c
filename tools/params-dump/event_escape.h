/* SPDX-License-Identifier: MIT */
// The quoting of the events format.
#ifndef PARAMS_DUMP_EVENT_ESCAPE_H
#define PARAMS_DUMP_EVENT_ESCAPE_H

#include <string>
#include <string_view>

namespace params_dump {

// `bytes` in double quotes: printable ASCII (0x20-0x7e) as itself except
// '\' and '"', written \\ and \", and every other byte as \xHH with two
// lowercase hex digits. The result is plain ASCII, one line.
//
// This is part of the events format, which programs read back byte for
// byte (its goldens pin it), not the escaping of diagnostics for people
// (present.h's EscapeControls): it quotes, escapes non-ASCII bytes and
// writes a tab as \x09, none of which a diagnostic does, and neither may
// change for the other's sake.
std::string QuoteEventString(std::string_view bytes);

} // namespace params_dump

#endif // PARAMS_DUMP_EVENT_ESCAPE_H
