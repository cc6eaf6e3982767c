// SPDX-License-Identifier: MIT
// A recording as a JSON instance: an object of sections, each an object of
// names, each value its text, or what the text reads as by the conversion
// rules of convert.hpp where the schema gives the name a type.
#include <cmath>
#include <cstdint>

#include "schema_impl.h"

namespace params::schema_detail {
namespace {

// The number of the entry for `key`, added when there is none.
template <class Map, class Entry>
std::size_t entry_for(Map &by_key, std::vector<Entry> &entries,
                      const std::string &key, const property_match &match) {
    const auto [it, added] = by_key.emplace(key, entries.size());
    if (added) {
        entries.emplace_back();
        entries.back().match = match;
    }
    return it->second;
}

// One type's reading of the text, or null when the text is not of it.
json read_as(const json &type, const json *schema, const std::string &text) {
    if (type == "integer") {
        std::int64_t n = 0;
        if (detail::read_integer(text, n) == detail::read_fault::none)
            return n;
    } else if (type == "number") {
        double x = 0;
        if (detail::read_floating(text, x) == detail::read_fault::none &&
            std::isfinite(x))
            return x;
    } else if (type == "boolean") {
        bool b = false;
        if (detail::read_boolean(text, b) == detail::read_fault::none)
            return b;
    } else if (type == "array") {
        json items = json::array();
        const json *item_schema = keyword(schema, "items");
        for (const std::string &item : detail::read_list(text))
            items.push_back(converted(item_schema, item));
        return items;
    } else if (type == "string") {
        return text;
    }
    return nullptr;
}

} // namespace

json converted(const json *schema, const std::string &text) {
    const json *type = keyword(schema, "type");
    if (type == nullptr)
        return text;
    for (const json &each : type->is_array() ? *type : json::array({*type})) {
        json value = read_as(each, schema, text);
        if (!value.is_null())
            return value;
    }
    return text;
}

config_model build_model(const schema::impl &s, const recording &r) {
    config_model m;
    m.from = &r;
    // A header's items come together, so its section is looked up once
    // (a patternProperties key is a regex to run).
    std::size_t header = 0, open = 0;
    bool first = true;
    for (const recorded_item &item : r.items) {
        if (first || item.section != header) {
            const property_match sm =
                find_property(s, s.root, r.section_of(item));
            open = entry_for(m.by_key, m.sections,
                             match_key(sm.key, s.case_sensitive), sm);
            header = item.section;
            first = false;
        }
        section_entry &sec = m.sections[open];
        if (item.kind == item_kind::section) {
            sec.headers.push_back(&item);
            continue;
        }
        const property_match nm =
            sec.match.schema == nullptr
                ? property_match{item.name, nullptr, false}
                : find_property(s, *sec.match.schema, item.name);
        sec.names[entry_for(sec.by_key, sec.names,
                            match_key(nm.key, s.case_sensitive), nm)]
            .occurrences.push_back(&item);
    }
    return m;
}

json instance_of(const config_model &m, std::size_t back) {
    json out = json::object();
    for (const section_entry &sec : m.sections) {
        json names = json::object();
        for (const name_entry &n : sec.names)
            if (n.occurrences.size() > back)
                names[n.match.key] = converted(
                    n.match.schema,
                    n.occurrences[n.occurrences.size() - 1 - back]->value);
        if (back == 0 || !names.empty())
            out[sec.match.key] = std::move(names);
    }
    return out;
}

} // namespace params::schema_detail

namespace params {

std::string schema::instance_json(const recording &r) const {
    using namespace schema_detail;
    return instance_of(build_model(*impl_, r), 0).dump();
}

} // namespace params
