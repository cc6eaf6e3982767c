// SPDX-License-Identifier: MIT
// params list FILE... [--section NAME]: every parameter (or section header)
// a line, or NUL-terminated fields, or JSON.
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "command.h"
#include "params/convert.hpp"
#include "present.h"
#include "query.h"
#include "read_files.h"
#include "schema_use.h"

namespace params_cli {

namespace {

using json = nlohmann::json;

void Write(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

using params::item_kind;

// One field of a line: control bytes and backslashes escaped, so that a
// line is always one record and reads back unambiguously; with -z, where
// a NUL ends each field, as it is.
std::string Field(const ListRequest &request, std::string_view bytes) {
    return request.nul
               ? std::string(bytes) + '\0'
               : params_tools::EscapeControls(bytes, /*backslashes=*/true);
}

// What follows a field: a tab, or the newline after the last; with -z a
// NUL either way (Field's).
std::string After(const ListRequest &request, bool last) {
    return request.nul ? "" : last ? "\n" : "\t";
}

// What a listing shows of each item of one file, as the parse delivers
// it: its errors on standard error, and the items asked for as lines or
// as the JSON array's elements, each written as it comes.
class Lister {
  public:
    // `keep_names`: the parameters listed are remembered, for a schema's
    // defaults of those that no file gives; without a schema nothing is
    // kept, and a listing costs what one item does.
    Lister(const ListRequest &request, JsonArrayWriter *all, bool keep_names)
        : request_(request), all_(all), keep_names_(keep_names),
          listed_(request.sections ? item_kind::section
                                   : item_kind::parameter) {
        if (request.section)
            section_ = NormaliseName(*request.section);
    }

    void operator()(const params::recording &r, const params::record_event &e) {
        const params::recorded_item *item = ItemOrShowError(r, e, &cut_short_);
        if (item == nullptr || item->kind != listed_ || !InSection(r, *item))
            return;
        if (keep_names_ && item->kind == item_kind::parameter)
            seen_.insert(Key(r.section_of(*item), item->name));
        if (request_.json)
            AddJson(r, *item);
        else
            Write(Line(r, *item));
    }

    bool cut_short() const { return cut_short_; }

    // The schema's defaults of the names that no file listed gives, after
    // the files' items, in the schema's order.
    void AddDefaults(const Schema &schema) {
        if (request_.sections)
            return;
        for (const auto &[section, name] : schema.Defaulted()) {
            if (seen_.count(Key(section, name)) != 0 ||
                (request_.section &&
                 !SameName(section, section_, request_.ignore_case)))
                continue;
            const std::string value = *schema.Default(section, name);
            if (request_.json) {
                json one = ParameterJson(nullptr, section, name, value);
                one["default"] = true;
                all_->Add(one);
                continue;
            }
            std::string line;
            if (request_.show_origin)
                line +=
                    Field(request_, "schema:default") + After(request_, false);
            Write(line + Field(request_, section) + After(request_, false) +
                  Field(request_, name) + After(request_, false) +
                  Field(request_, value) + After(request_, true));
        }
    }

  private:
    // A section and name as a schema matches them: in any case.
    static std::string Key(std::string_view section, std::string_view name) {
        std::string key = std::string(section) + '\0' + std::string(name);
        for (char &c : key)
            c = params::detail::ascii_lower(c);
        return key;
    }

    bool InSection(const params::recording &r,
                   const params::recorded_item &item) const {
        if (!request_.section)
            return true;
        const std::string_view section = item.kind == item_kind::section
                                             ? std::string_view(item.name)
                                             : r.section_of(item);
        return SameName(section, section_, request_.ignore_case);
    }

    std::string Line(const params::recording &r,
                     const params::recorded_item &item) const {
        std::string line;
        if (request_.show_origin) {
            const Origin origin = OriginOf(r, item);
            line += Field(request_, std::string(origin.file) + ":" +
                                        std::to_string(origin.line)) +
                    After(request_, false);
        }
        if (request_.sections)
            return line + Field(request_, item.name) + After(request_, true);
        return line + Field(request_, r.section_of(item)) +
               After(request_, false) + Field(request_, item.name) +
               After(request_, false) + Field(request_, item.value) +
               After(request_, true);
    }

    void AddJson(const params::recording &r,
                 const params::recorded_item &item) {
        const Origin origin = OriginOf(r, item);
        if (request_.sections)
            all_->Add(json{{"file", origin.file},
                           {"line", origin.line},
                           {"name", item.name}});
        else
            all_->Add(ParameterJson(&origin, r.section_of(item), item.name,
                                    item.value));
    }

    const ListRequest &request_;
    JsonArrayWriter *all_;
    bool keep_names_;
    item_kind listed_;
    std::string section_;
    bool cut_short_ = false;
    std::set<std::string> seen_; // Key()s of the parameters listed
};

} // namespace

int RunList(const ListRequest &request) {
    bool failed = false;
    const std::optional<Schema> schema =
        SchemaFor(request.files.front(), request.schema, &failed);
    if (failed)
        return kExitUsage;
    bool all_read = true;
    JsonArrayWriter all;
    Lister lister(request, &all, schema.has_value());
    for (const std::string &file : request.files) {
        const params::outcome result = params::record_each(
            QuerySource(file), std::ref(lister), QueryOptions(request.read));
        all_read = all_read && static_cast<bool>(result);
    }
    all_read = all_read && !lister.cut_short();
    if (schema && all_read)
        lister.AddDefaults(*schema);
    if (request.json)
        all.Finish();
    return all_read ? kExitFound : kExitUnreadable;
}

} // namespace params_cli
