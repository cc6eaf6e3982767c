// SPDX-License-Identifier: MIT
// params list FILE...: every parameter (or section) a line, or JSON.
#include <cstdio>
#include <functional>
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

// What a listing shows of each item of one file, as the parse delivers
// it: its errors on standard error, and the items asked for as lines (or
// into the JSON array, which is written whole at the end).
class Lister {
  public:
    Lister(const ListRequest &request, json *all)
        : request_(request), all_(all),
          listed_(request.sections ? item_kind::section
                                   : item_kind::parameter) {}

    void operator()(const params::recording &r, const params::record_event &e) {
        const params::recorded_item *item = ItemOrShowError(r, e);
        if (item == nullptr || item->kind != listed_)
            return;
        if (request_.json)
            AddJson(r, *item);
        else
            Write(Line(r, *item));
    }

  private:
    std::string Line(const params::recording &r,
                     const params::recorded_item &item) const {
        std::string line;
        if (request_.show_origin)
            line += OriginField(OriginOf(r, item));
        if (request_.sections)
            return line + EscapeField(item.name) + "\n";
        return line + EscapeField(r.section_of(item)) + "\t" +
               EscapeField(item.name) + "\t" + EscapeField(item.value) + "\n";
    }

    void AddJson(const params::recording &r,
                 const params::recorded_item &item) {
        const Origin origin = OriginOf(r, item);
        json entry{{"file", origin.file}, {"line", origin.line}};
        if (!request_.sections)
            entry["section"] = r.section_of(item);
        entry["name"] = item.name;
        if (!request_.sections)
            entry["value"] = item.value;
        all_->push_back(std::move(entry));
    }

    const ListRequest &request_;
    json *all_;
    item_kind listed_;
};

} // namespace

int RunList(const ListRequest &request) {
    bool all_read = true;
    json all = json::array();
    Lister lister(request, &all);
    for (const std::string &file : request.files) {
        const params::outcome result = params::record_each(
            QuerySource(file), std::ref(lister), QueryOptions(request.read));
        all_read = all_read && static_cast<bool>(result);
    }
    if (request.json)
        Write(all.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
    return all_read ? kExitFound : kExitUnreadable;
}

} // namespace params_cli
