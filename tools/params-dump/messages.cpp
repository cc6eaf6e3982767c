// SPDX-License-Identifier: MIT
#include "messages.h"

#include "event_escape.h"

namespace params_dump {

const char *LevelName(int level) {
    if (level <= 0)
        return "error";
    return level == 1 ? "warning" : "note";
}

std::string GccMessage(const Message &m) {
    std::string_view body = m.body;
    // One newline is removed before escaping, because the line gets its own at the end.
    if (!body.empty() && body.back() == '\n')
        body.remove_suffix(1);
    std::string line = EscapeControlBytes(m.file);
    if (m.line != 0) {
        line += ":" + std::to_string(m.line);
        if (m.column != 0)
            line += ":" + std::to_string(m.column);
    }
    line += ": ";
    line += LevelName(m.level);
    line += ": ";
    line += EscapeControlBytes(body);
    line += '\n';
    return line;
}

} // namespace params_dump
