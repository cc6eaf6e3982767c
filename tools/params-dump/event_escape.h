/* SPDX-License-Identifier: MIT */
// The quoting of the events format, and the escaping of message texts.
#ifndef PARAMS_DUMP_EVENT_ESCAPE_H
#define PARAMS_DUMP_EVENT_ESCAPE_H

#include <string>
#include <string_view>

namespace params_dump {

// `bytes` in double quotes: printable ASCII (0x20-0x7e) as itself except
// '\' and '"', written \\ and \", and every other byte as \xHH with two
// lowercase hex digits. The result is plain ASCII, one line.
std::string QuoteEventString(std::string_view bytes);

// `bytes` as they stand, except that each control byte (below 0x20, and
// 0x7f) is written \xHH as above, so that a message stays on one line and
// cannot move a terminal's cursor.
std::string EscapeControlBytes(std::string_view bytes);

} // namespace params_dump

#endif // PARAMS_DUMP_EVENT_ESCAPE_H
