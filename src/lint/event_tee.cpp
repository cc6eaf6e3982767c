// SPDX-License-Identifier: MIT
#include "lint/event_tee.h"

namespace params {
namespace lint_engine {

namespace {

// Passes parse events on to the C handlers in a params_options. Each Tell function does nothing
// without options or without its handler; otherwise it calls the handler with the options' user
// pointer and a C struct filled from the C++ event. Strings go over as bare pointers into the
// event's own views, neither copied nor given a length.
params_location CLocation(const location &at) {
    params_location c{};
    c.file = at.file.data();
    c.line = at.line;
    c.column = at.column;
    c.offset = at.offset;
    c.length = at.length;
    c.lines = at.lines;
    c.value_line = at.value_line;
    c.value_column = at.value_column;
    c.value_offset = at.value_offset;
    c.file_id = at.file_id;
    return c;
}

// The library's handlers take the names as the plain callbacks do, as
// writable strings; the lint has copied what it keeps before they run.
char *Writable(std::string_view s) { return const_cast<char *>(s.data()); }

} // namespace

void TellSection(const params_options *to, const section &s) {
    if (to == nullptr || to->on_section == nullptr)
        return;
    // A local that ends with this call, so a handler that keeps the location must copy the struct,
    // not the pointer.
    const params_location where = CLocation(s.where);
    to->on_section(to->user, Writable(s.name), &where);
}

void TellParameter(const params_options *to, const parameter &p) {
    if (to == nullptr || to->on_parameter == nullptr)
        return;
    const params_location where = CLocation(p.where);
    to->on_parameter(to->user, Writable(p.name), Writable(p.value), &where);
}

void TellMessage(const params_options *to, const message &m) {
    if (to == nullptr || to->on_message == nullptr)
        return;
    // Zeroed first, so a field not set below reaches the handler as 0 or null.
    params_message c{};
    c.level = m.level;
    c.text = m.text.data();
    c.body = m.body.data();
    c.func = m.func.data();
    c.file = m.file.data();
    c.line = m.line;
    c.column = m.column;
    c.source = m.source.data();
    c.source_line = m.source_line;
    c.code = m.code;
    c.subject = m.subject.data();
    c.detail = m.detail.data();
    c.file_id = m.file_id;
    to->on_message(to->user, &c);
}

void TellFile(const params_options *to, const file_event &e) {
    if (to == nullptr || to->on_file == nullptr)
        return;
    params_file_event c{};
    c.file = e.file.data();
    c.depth = e.depth;
    // The cast carries the number over unchanged, so both enums must give each result the same
    // value.
    c.result = static_cast<params_result>(e.result);
    c.error = e.error;
    c.stop = e.stop;
    c.file_id = e.file_id;
    c.parent_id = e.parent_id;
    to->on_file(to->user, &c);
}

} // namespace lint_engine
} // namespace params
