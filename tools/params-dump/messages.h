/* SPDX-License-Identifier: MIT */
// How messages look on standard error.
#ifndef PARAMS_DUMP_MESSAGES_H
#define PARAMS_DUMP_MESSAGES_H

#include <string>
#include <string_view>

#include "output.h"

namespace params_dump {

// "error" for level 0, "warning" for 1, "note" above.
const char *LevelName(int level);

// The gcc form of `m`, one line: "FILE:LINE:COLUMN: LEVEL: TEXT\n", where
// TEXT is the body without its final newline. Without a column it is
// "FILE:LINE: LEVEL: TEXT", for a whole file (line 0) "FILE: LEVEL: TEXT".
// File and text have their control bytes escaped.
std::string GccMessage(const Message &m);

} // namespace params_dump

#endif // PARAMS_DUMP_MESSAGES_H
