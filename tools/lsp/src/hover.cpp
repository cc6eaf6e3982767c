// SPDX-License-Identifier: MIT
// Hover on a parameter: its effective value and where it comes from (this
// file, an include, the schema's default), every other place it is set,
// and what the schema says of it, as `params explain` words it.
#include "lsp_features.h"
#include "query.h"
#include "schema_explain.h"

namespace params_lsp {

namespace {

std::string Place(const Analysis &a, const params::recorded_item &item) {
    if (item.where.file == 0)
        return "this file, line " + std::to_string(item.where.line);
    return a.recording.file_of(item.where).name + ":" +
           std::to_string(item.where.line) + " (an include)";
}

// Expects section and name already normalised, as Hover passes them. The value shown is that of
// the last occurrence, or the schema's default when there is none.
std::string ParameterText(const Analysis &a, const std::string &section,
                          const std::string &name) {
    const auto found = Occurrences(a, section, name);
    std::string out = "**[" + section + "] " + name + "**";
    if (!found.empty()) {
        const params::recorded_item &last = *found.back();
        out += " = `" + last.value + "`\n\nfrom: " + Place(a, last) + "\n";
        for (std::size_t i = 0; i + 1 < found.size(); ++i)
            out += "\nalso set: " + Place(a, *found[i]) + ": `" +
                   found[i]->value + "` (overridden)\n";
    } else if (a.schema) {
        if (const auto d = a.schema->Default(section, name))
            out += " = `" + *d + "`\n\nfrom: the schema's default\n";
    }
    if (a.schema) {
        // Added whether or not the parameter is set; empty when the schema has nothing to say, and
        // then no code block is opened.
        const std::string about =
            params_cli::SchemaLines(*a.schema, section, name);
        if (!about.empty())
            out += "\n```\n" + about + "```\n";
    }
    return out;
}

// Counts over the whole recording, includes too, so a section opened by several headers is summed
// up as one. Repeated settings of one parameter count each time.
std::string SectionText(const Analysis &a, const std::string &name) {
    std::size_t headers = 0, parameters = 0;
    for (const params::recorded_item &item : a.recording.items) {
        if (item.kind == params::item_kind::section)
            headers += item.name == name ? 1 : 0;
        else if (a.recording.section_of(item) == name)
            ++parameters;
    }
    return "**[" + name + "]**: " + std::to_string(parameters) +
           " parameters under " + std::to_string(headers) + " header" +
           (headers == 1 ? "" : "s") + "\n";
}

} // namespace

json Hover(Document &doc, const Settings &settings, const json &params) {
    const Position at = PositionParam(params);
    const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
    // Only the line is used, so hovering over the value works as well as over the name. With no
    // item on the line the result is null, the protocol's answer for no hover.
    const params::recorded_item *item = ItemOnLine(*a, at.line);
    if (item == nullptr)
        return nullptr;
    // The range returned covers the name alone, wherever on the line the cursor is.
    const Span name = NameSpan(doc.text, *item);
    std::string text;
    if (item->kind == params::item_kind::section)
        text = SectionText(*a, item->name);
    else
        text = ParameterText(
            *a, params_cli::NormaliseName(a->recording.section_of(*item)),
            params_cli::NormaliseName(item->name));
    return {
        {"contents", {{"kind", "markdown"}, {"value", text}}},
        {"range", RangeOfBytes(doc, name.begin, name.end, settings.encoding)}};
}

} // namespace params_lsp
