// SPDX-License-Identifier: MIT
// Which subschema a section or a name falls under, and what the schema says
// of a parameter (its type, default, description).
#include <algorithm>
#include <regex>

#include "schema_impl.h"

namespace params::schema_detail {

// Both sides of a comparison must come through here with the same flag, or names that should match
// will miss. Blanks are folded even when case counts.
std::string match_key(std::string_view name, bool case_sensitive) {
    std::string key = detail::fold_blanks(name);
    if (!case_sensitive)
        for (char &c : key)
            c = detail::ascii_lower(c);
    return key;
}

// A null or non-object schema gives null, so look-ups can be chained without a test in between.
// The pointer leads into `schema` and lasts no longer than it does.
const json *keyword(const json *schema, const char *name) {
    if (schema == nullptr || !schema->is_object())
        return nullptr;
    const auto it = schema->find(name);
    return it == schema->end() ? nullptr : &*it;
}

bool flag(const json *schema, const char *name) {
    const json *value = keyword(schema, name);
    // Only a JSON true sets a flag; 1 or "true" leaves it unset.
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

namespace {

// The patterns are the schema's, compiled at its load (`patterns`); a
// pattern not among them (none are, for an object schema the load did
// not see) is compiled here.
property_index index_of(const json &object_schema, bool case_sensitive,
                        const compiled_patterns &patterns) {
    property_index index;
    // emplace keeps the first of two keys that fold to the same text. JSON objects iterate in
    // sorted order here, so "Port" wins over "port" when case does not count. The index points
    // into `object_schema`, which must outlive it.
    if (const json *props = keyword(&object_schema, "properties");
        props && props->is_object())
        for (const auto &[key, value] : props->items())
            index.by_key.emplace(match_key(key, case_sensitive),
                                 property_index::listed{key, &value});
    if (const json *pp = keyword(&object_schema, "patternProperties");
        pp && pp->is_object())
        for (const auto &[pattern, value] : pp->items()) {
            const auto known = patterns.find(pattern);
            index.patterns.emplace_back(
                known != patterns.end() ? known->second : std::regex(pattern),
                &value);
        }
    return index;
}

} // namespace

// Needs s.root in its final form, and s.case_sensitive and s.patterns already set. It covers the
// root and the schemas one level down; for others, find_property makes an index at each call.
void index_properties(schema::impl &s) {
    s.indexes.emplace(&s.root, index_of(s.root, s.case_sensitive, s.patterns));
    for (const char *where : {"properties", "patternProperties"})
        if (const json *sections = keyword(&s.root, where);
            sections && sections->is_object())
            for (const auto &[key, value] : sections->items())
                s.indexes.emplace(
                    &value, index_of(value, s.case_sensitive, s.patterns));
    if (const json *extra = keyword(&s.root, "additionalProperties");
        extra && extra->is_object())
        s.indexes.emplace(extra,
                          index_of(*extra, s.case_sensitive, s.patterns));
}

property_match find_property(const schema::impl &s, const json &object_schema,
                             std::string_view name) {
    const bool case_sensitive = s.case_sensitive;
    const auto indexed = s.indexes.find(&object_schema);
    // Filled only when no index is stored, and kept alive here so that `index` can refer to it.
    // The schema pointers returned lead into the schema itself, so they outlast `own`.
    const property_index own =
        indexed == s.indexes.end()
            ? index_of(object_schema, case_sensitive, s.patterns)
            : property_index{};
    const property_index &index =
        indexed == s.indexes.end() ? own : indexed->second;
    const std::string wanted = match_key(name, case_sensitive);
    if (const auto it = index.by_key.find(wanted); it != index.by_key.end())
        return property_match{it->second.key, it->second.schema, true};
    const std::string as_given(name);
    std::string key = as_given; // as `required` spells it, if it does
    // With "Max" in `required`, an unlisted "max" comes back under the key "Max". The loop runs to
    // its end, so the last matching entry decides.
    if (const json *req = keyword(&object_schema, "required");
        req && req->is_array())
        for (const json &each : *req)
            if (each.is_string() &&
                match_key(each.get<std::string>(), case_sensitive) == wanted)
                key = each.get<std::string>();
    // Patterns are searched in the name as given, neither folded nor lowered, and may match just a
    // part: "port" hits "my port 2" but misses "PORT", whatever the case flag. The first hit in
    // sorted pattern order wins.
    for (const auto &[pattern, value] : index.patterns)
        if (std::regex_search(as_given, pattern))
            return property_match{key, value, false};
    // Static, because its address is returned. A missing or true additionalProperties allows the
    // name without constraints, which callers must tell from null, the answer for false.
    static const json anything = json::object();
    const json *extra = keyword(&object_schema, "additionalProperties");
    if (extra == nullptr || (extra->is_boolean() && extra->get<bool>()))
        return property_match{key, &anything, false};
    if (extra->is_boolean())
        return property_match{key, nullptr, false};
    return property_match{key, extra, false};
}

std::vector<std::string> listed_names(const json &object_schema) {
    std::vector<std::string> out;
    if (const json *props = keyword(&object_schema, "properties");
        props && props->is_object())
        for (const auto &[key, value] : props->items())
            out.push_back(key);
    return out;
}

const json *parameter_schema(const schema::impl &s, std::string_view section,
                             std::string_view name) {
    // A section the root allows but does not describe gets the empty schema, which allows each
    // name in turn. So null means that additionalProperties is false at one of the two levels.
    const json *sec = find_property(s, s.root, section).schema;
    if (sec == nullptr)
        return nullptr;
    return find_property(s, *sec, name).schema;
}

namespace {

// A value whose schema gives no type of its own but alternatives
// (anyOf, oneOf) is read as the first of their types it converts to, so
// that "13" meets {"type": "integer"} and "never" meets {"const": "never"}.
// Text comes last: read first, it would keep "13" from the integer branch.
std::vector<schema_type> branch_types(const json *parameter) {
    std::vector<schema_type> out;
    bool text = false;
    for (const char *word : {"anyOf", "oneOf"}) {
        const json *branches = keyword(parameter, word);
        if (branches == nullptr || !branches->is_array())
            continue;
        for (const json &branch : *branches) {
            if (keyword(&branch, "type") == nullptr) {
                text = true;
                continue;
            }
            // The branch has a "type", so known_types does not come back to branch_types and the
            // recursion ends here.
            for (schema_type type : known_types(&branch))
                if (type == schema_type::string)
                    text = true;
                else if (std::find(out.begin(), out.end(), type) == out.end())
                    out.push_back(type);
        }
    }
    // A string branch followed by an integer one gives integer, then string. When text is the only
    // choice the list stays empty.
    if (text && !out.empty())
        out.push_back(schema_type::string);
    return out;
}

} // namespace

std::vector<schema_type> known_types(const json *parameter) {
    static const std::pair<std::string_view, schema_type> known[] = {
        {"string", schema_type::string},
        {"integer", schema_type::integer},
        {"number", schema_type::number},
        {"boolean", schema_type::boolean},
        {"array", schema_type::array}};
    std::vector<schema_type> out;
    const json *t = keyword(parameter, "type");
    if (t == nullptr)
        return branch_types(parameter);
    // Compared as strings: a comparison of JSON values would make each word
    // a JSON value first.
    const auto add = [&](const json &each) {
        if (!each.is_string())
            return;
        const std::string &name = each.get_ref<const std::string &>();
        for (const auto &[word, type] : known)
            if (name == word)
                out.push_back(type);
    };
    // ["null", "integer"] gives only integer, as words missing from the table are passed over. The
    // list's order is kept, and type_of reports its first entry.
    if (t->is_array())
        for (const json &each : *t)
            add(each);
    else
        add(*t);
    return out;
}

namespace {

// A JSON value as a file would spell it.
std::string as_text(const json &value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_array()) {
        std::string out;
        // [1, [2, 3], "a"] becomes "1, 2, 3, a": inner lists are flattened, and strings lose the
        // quotes that dump() would give them.
        for (const json &item : value)
            out += (out.empty() ? "" : ", ") + as_text(item);
        return out;
    }
    return value.dump();
}

} // namespace
} // namespace params::schema_detail

namespace params {

std::optional<schema_type> schema::type_of(std::string_view section,
                                           std::string_view name) const {
    using namespace schema_detail;
    const json *p = parameter_schema(*impl_, section, name);
    // Tested first because known_types would otherwise fall back on anyOf and oneOf; a parameter
    // with only those has no type here. A "type" such as "object", which the table lacks, is
    // reported as string.
    if (keyword(p, "type") == nullptr)
        return std::nullopt;
    const std::vector<schema_type> types = known_types(p);
    return types.empty() ? schema_type::string : types.front();
}

std::optional<std::string> schema::default_of(std::string_view section,
                                              std::string_view name) const {
    using namespace schema_detail;
    const json *d = keyword(parameter_schema(*impl_, section, name), "default");
    // Only a missing keyword or a name not allowed gives nothing; a default of JSON null gives the
    // text "null".
    if (d == nullptr)
        return std::nullopt;
    return as_text(*d);
}

std::optional<std::string> schema::description_of(std::string_view section,
                                                  std::string_view name) const {
    using namespace schema_detail;
    const json *d =
        keyword(parameter_schema(*impl_, section, name), "description");
    if (d == nullptr || !d->is_string())
        return std::nullopt;
    return d->get<std::string>();
}

std::optional<std::string> schema::parameter_json(std::string_view section,
                                                  std::string_view name) const {
    const schema_detail::json *p =
        schema_detail::parameter_schema(*impl_, section, name);
    // Nothing is returned only for a name the schema forbids; one it allows but does not describe
    // gives "{}".
    if (p == nullptr)
        return std::nullopt;
    return p->dump();
}

} // namespace params
