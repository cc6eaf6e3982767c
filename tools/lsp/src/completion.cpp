// SPDX-License-Identifier: MIT
// Completion: section names after "[", the names of the cursor's section
// at the start of a line, and allowed values after "=": from the schema
// and from what the file and its includes already hold.
#include <set>

#include "lsp_features.h"
#include "query.h"

namespace params_lsp {

namespace {

// Answers a completion request from the part of the line before the cursor, which selects one of
// three lists: section names, parameter names or values. Each list merges what the schema declares
// with what the recording holds, gathered in sets so that a label comes once and in sorted order.
// AddAll then turns a set into protocol items of one kind. Without a schema the recorded items
// alone supply the labels.
enum Kind { kModule = 9, kProperty = 10, kValue = 12, kEnumMember = 20 };

// The object at key `key` of `j`, or null.
const json *Member(const json &j, const char *key) {
    // Anything missing or of another type gives null, so lookups can be chained through a schema
    // of unexpected shape. The pointer refers into `j` and lives no longer than it.
    if (!j.is_object())
        return nullptr;
    const auto it = j.find(key);
    return it != j.end() && it->is_object() ? &*it : nullptr;
}

void AddAll(json *items, const std::set<std::string> &labels, int kind,
            const char *detail) {
    for (const std::string &label : labels)
        items->push_back(
            {{"label", label}, {"kind", kind}, {"detail", detail}});
}

json SectionNames(const Analysis &a) {
    std::set<std::string> names;
    if (a.schema)
        if (const json *sections = Member(a.schema->Resolved(), "properties"))
            for (const auto &[name, s] : sections->items())
                names.insert(name);
    // Sections of included files are offered too.
    for (const params::recorded_item &item : a.recording.items)
        if (item.kind == params::item_kind::section)
            names.insert(item.name);
    json items = json::array();
    AddAll(&items, names, kModule, "section");
    return items;
}

json ParameterNames(const Analysis &a, const std::string &section) {
    std::set<std::string> names;
    if (a.schema)
        if (const json *sections = Member(a.schema->Resolved(), "properties"))
            if (const json *s = Member(*sections, section.c_str()))
                if (const json *props = Member(*s, "properties"))
                    for (const auto &[name, p] : props->items())
                        names.insert(name);
    for (const params::recorded_item &item : a.recording.items)
        if (item.kind == params::item_kind::parameter &&
            params_cli::SameName(
                params_cli::NormaliseName(a.recording.section_of(item)),
                section, true))
            names.insert(item.name);
    json items = json::array();
    // The temporary string lives until the call returns, and AddAll copies its characters into the
    // items.
    AddAll(&items, names, kProperty, ("in [" + section + "]").c_str());
    return items;
}

json Values(const Analysis &a, const std::string &section,
            const std::string &name) {
    std::set<std::string> schema_values, file_values;
    if (a.schema) {
        const json p = a.schema->ParameterSchema(section, name);
        // Entries that are not strings are offered as their JSON text, so the number 3 becomes
        // "3".
        if (p.is_object() && p.contains("enum") && p["enum"].is_array())
            for (const json &v : p["enum"])
                schema_values.insert(v.is_string() ? v.get<std::string>()
                                                   : v.dump());
        if (p.is_object() && p.value("type", json()) == "boolean")
            schema_values.insert({"yes", "no"});
    }
    // A value the schema already lists is left out here, otherwise it would appear twice. The
    // comparison is exact, so another spelling of it is still offered.
    for (const params::recorded_item *item : Occurrences(a, section, name))
        if (!item->value.empty() && schema_values.count(item->value) == 0)
            file_values.insert(item->value);
    json items = json::array();
    AddAll(&items, schema_values, kEnumMember, "allowed by the schema");
    // Added after the schema's values, so the two groups stay apart, each sorted in itself.
    AddAll(&items, file_values, kValue, "set in the files");
    return items;
}

} // namespace

json Completion(Document &doc, const Settings &settings, const json &params) {
    const Position at = PositionParam(params);
    const std::string_view line = doc.lines.Line(doc.text, at.line);
    // The cursor's character counts units of the agreed encoding, so it is converted to bytes
    // before cutting. Text after the cursor has no influence: in "mode = fast" with the cursor
    // after "mo", names are offered, not values.
    const std::string_view before =
        line.substr(0, BytesFor(line, at.character, settings.encoding));
    const std::size_t first = before.find_first_not_of(" \t");
    const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
    json items;
    // Tested ahead of the "=", so a bracketed line that contains one still completes as a section.
    if (first != std::string_view::npos && before[first] == '[')
        items = SectionNames(*a);
    else if (const std::size_t eq = before.find('=');
             eq != std::string_view::npos)
        items = Values(*a, SectionAtLine(*a, at.line),
                       params_cli::NormaliseName(before.substr(0, eq)));
    else
        items = ParameterNames(*a, SectionAtLine(*a, at.line));
    // The list is not narrowed by what has been typed. Marked complete, it can be filtered by the
    // client as typing goes on, without a new request.
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

} // namespace params_lsp
