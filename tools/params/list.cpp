// SPDX-License-Identifier: MIT
// params list FILE...: every parameter (or section) a line, or JSON.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "command.h"
#include "read_files.h"

namespace params_cli {

namespace {

using json = nlohmann::json;

void Write(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string OriginField(const Origin &origin) {
    return EscapeField(origin.file) + ":" + std::to_string(origin.line) + "\t";
}

void ListText(const Listing &listing, const ListRequest &request) {
    std::string out;
    if (request.sections) {
        for (const SectionEntry &s : listing.sections)
            out += (request.show_origin ? OriginField(s.origin) : "") +
                   EscapeField(s.name) + "\n";
    } else {
        for (const ParameterEntry &p : listing.parameters)
            out += (request.show_origin ? OriginField(p.origin) : "") +
                   EscapeField(p.section) + "\t" + EscapeField(p.name) + "\t" +
                   EscapeField(p.value) + "\n";
    }
    Write(out);
}

json OriginJson(const Origin &origin) {
    return json{{"file", origin.file}, {"line", origin.line}};
}

void AddJson(const Listing &listing, const ListRequest &request, json *all) {
    if (request.sections) {
        for (const SectionEntry &s : listing.sections) {
            json item = OriginJson(s.origin);
            item["name"] = s.name;
            all->push_back(std::move(item));
        }
        return;
    }
    for (const ParameterEntry &p : listing.parameters) {
        json item = OriginJson(p.origin);
        item["section"] = p.section;
        item["name"] = p.name;
        item["value"] = p.value;
        all->push_back(std::move(item));
    }
}

} // namespace

int RunList(const ListRequest &request) {
    bool all_read = true;
    json all = json::array();
    for (const std::string &file : request.files) {
        const Listing listing = ReadForQuery(file, request.read);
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
