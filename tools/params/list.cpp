// SPDX-License-Identifier: MIT
// params list FILE...: every parameter (or section) a line, or JSON.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "command.h"
#include "present.h"
#include "read_files.h"

namespace params_cli {

namespace {

using json = nlohmann::json;

void Write(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

using params::item_kind;

// One field of a line: control bytes and backslashes escaped, so that a
// line is always one record and reads back unambiguously.
std::string EscapeField(std::string_view bytes) {
    return params_tools::EscapeControls(bytes, /*backslashes=*/true);
}

std::string OriginField(const Origin &origin) {
    return EscapeField(origin.file) + ":" + std::to_string(origin.line) + "\t";
}

void ListText(const params::recording &listing, const ListRequest &request) {
    const item_kind listed =
        request.sections ? item_kind::section : item_kind::parameter;
    std::string out;
    for (const params::recorded_item &item : listing.items) {
        if (item.kind != listed)
            continue;
        if (request.show_origin)
            out += OriginField(OriginOf(listing, item));
        if (request.sections)
            out += EscapeField(item.name) + "\n";
        else
            out += EscapeField(listing.section_of(item)) + "\t" +
                   EscapeField(item.name) + "\t" + EscapeField(item.value) +
                   "\n";
    }
    Write(out);
}

void AddJson(const params::recording &listing, const ListRequest &request,
             json *all) {
    const item_kind listed =
        request.sections ? item_kind::section : item_kind::parameter;
    for (const params::recorded_item &item : listing.items) {
        if (item.kind != listed)
            continue;
        const Origin origin = OriginOf(listing, item);
        json entry{{"file", origin.file}, {"line", origin.line}};
        if (!request.sections)
            entry["section"] = listing.section_of(item);
        entry["name"] = item.name;
        if (!request.sections)
            entry["value"] = item.value;
        all->push_back(std::move(entry));
    }
}

} // namespace

int RunList(const ListRequest &request) {
    bool all_read = true;
    json all = json::array();
    for (const std::string &file : request.files) {
        const params::recording listing = ReadForQuery(file, request.read);
        all_read = all_read && ReadWhole(listing);
        if (request.json)
            AddJson(listing, request, &all);
        else
            ListText(listing, request);
    }
    if (request.json)
        Write(all.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
    return all_read ? kExitFound : kExitUnreadable;
}

} // namespace params_cli
