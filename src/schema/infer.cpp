// SPDX-License-Identifier: MIT
// A starting schema from files: their sections and names (no others), for
// each name the narrowest type that all its values read as, and an enum
// where a name takes few values often.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "schema_impl.h"

namespace params::schema_detail {
namespace {

using ordered = nlohmann::ordered_json;

// An enum for a name with at most this many values, seen at least so often.
constexpr std::size_t enum_most_values = 5;
constexpr std::size_t enum_least_seen = 3;

struct seen_name {
    std::string name; // as first spelt
    std::vector<std::string> values;
};
struct seen_section {
    std::string name;
    std::vector<seen_name> names;
    std::unordered_map<std::string, std::size_t> by_key;
};

template <class T>
bool all_read(const std::vector<std::string> &values, T read) {
    for (const std::string &v : values)
        if (!read(v))
            return false;
    return true;
}

std::string narrowest_type(const std::vector<std::string> &values) {
    const bool booleans = all_read(values, [](const std::string &v) {
        bool b = false;
        return detail::read_boolean(v, b) == detail::read_fault::none;
    });
    const bool only_digits = all_read(
        values, [](const std::string &v) { return v == "0" || v == "1"; });
    if (booleans && !only_digits)
        return "boolean";
    if (all_read(values, [](const std::string &v) {
            std::int64_t n = 0;
            return detail::read_integer(v, n) == detail::read_fault::none;
        }))
        return "integer";
    if (all_read(values, [](const std::string &v) {
            double x = 0;
            return detail::read_floating(v, x) == detail::read_fault::none &&
                   std::isfinite(x);
        }))
        return "number";
    return "string";
}

ordered name_schema(const seen_name &n) {
    const std::string type = narrowest_type(n.values);
    ordered out = {{"type", type}};
    if (type == "boolean" || n.values.size() < enum_least_seen)
        return out;
    const json type_schema = {{"type", type}};
    std::vector<json> distinct;
    for (const std::string &v : n.values) {
        const json value = converted(&type_schema, v);
        if (std::find(distinct.begin(), distinct.end(), value) ==
            distinct.end())
            distinct.push_back(value);
        if (distinct.size() > enum_most_values)
            return out;
    }
    out["enum"] = ordered::array();
    for (const json &v : distinct)
        out["enum"].push_back(ordered::parse(v.dump()));
    return out;
}

std::vector<seen_section> gather(const std::vector<document> &documents) {
    std::vector<seen_section> sections;
    std::unordered_map<std::string, std::size_t> by_key;
    for (const document &doc : documents)
        for (const section_block &block : doc.blocks()) {
            const auto [it, added] =
                by_key.emplace(match_key(block.name, false), sections.size());
            if (added)
                sections.push_back(seen_section{block.name, {}, {}});
            seen_section &sec = sections[it->second];
            for (const setting &s : block.settings) {
                const auto [nit, nadded] = sec.by_key.emplace(
                    match_key(s.name, false), sec.names.size());
                if (nadded)
                    sec.names.push_back(seen_name{s.name, {}});
                sec.names[nit->second].values.push_back(s.value);
            }
        }
    return sections;
}

} // namespace
} // namespace params::schema_detail

namespace params {

std::string schema::infer(const std::vector<document> &documents) {
    using namespace schema_detail;
    ordered root = {{"$schema", "http://json-schema.org/draft-07/schema#"},
                    {"type", "object"},
                    {"properties", ordered::object()},
                    {"additionalProperties", false}};
    for (const seen_section &sec : gather(documents)) {
        ordered names = ordered::object();
        for (const seen_name &n : sec.names)
            names[n.name] = name_schema(n);
        root["properties"][sec.name] = {{"type", "object"},
                                        {"properties", std::move(names)},
                                        {"additionalProperties", false}};
    }
    return root.dump(2) + '\n';
}

} // namespace params
