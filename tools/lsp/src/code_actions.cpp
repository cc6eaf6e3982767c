// SPDX-License-Identifier: MIT
// Quick fixes for the diagnostics the client hands back: a schema's "did
// you mean" applied, an earlier duplicate removed, a name's or a value's
// blanks made what the parser and the schema read.
#include "lsp_features.h"
#include "query.h"

namespace params_lsp {

namespace {

// Answers a code action request by going through the diagnostics the client sends back and
// offering edits for those whose source is "params". Each one is tied to an item of the current
// analysis by its start line, and its message and code then decide which fixes apply. A fix is a
// byte span of the document with its new text: Replace turns it into a protocol range and Action
// wraps it with the diagnostic it answers. Nothing is changed here; the client applies the edit.
json Action(const Document &doc, const std::string &title,
            const json &diagnostic, json edit) {
    return {
        {"title", title},
        {"kind", "quickfix"},
        {"diagnostics", json::array({diagnostic})},
        {"edit", {{"changes", {{doc.uri, json::array({std::move(edit)})}}}}}};
}

json Replace(const Document &doc, Span span, const std::string &text,
             Encoding e) {
    return {{"range", RangeOfBytes(doc, span.begin, span.end, e)},
            {"newText", text}};
}

// The suggestion of a 'did you mean "X"?'.
std::optional<std::string> Suggestion(const std::string &message) {
    const std::string marker = "did you mean \"";
    const std::size_t at = message.find(marker);
    // A message without the marker, or without a closing quote after it, gives no suggestion.
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t begin = at + marker.size();
    const std::size_t end = message.find('"', begin);
    if (end == std::string::npos)
        return std::nullopt;
    return message.substr(begin, end - begin);
}

// A section's name without its brackets.
Span InsideBrackets(Span header) {
    // A span under two bytes cannot hold both brackets and is returned as it is. For "[net]" at 10
    // to 15 the result is 11 to 14.
    if (header.end < header.begin + 2)
        return header;
    return Span{header.begin + 1, header.end - 1};
}

std::string FoldBlanks(std::string_view value) {
    return params_cli::NormaliseName(value);
}

// The schema's allowed value that `value` is but for its blanks.
std::optional<std::string>
AllowedButForBlanks(const Analysis &a, const params::recorded_item &item) {
    if (!a.schema)
        return std::nullopt;
    // The schema is asked with folded names, the form in which it matches sections and parameters.
    const json p = a.schema->ParameterSchema(
        params_cli::NormaliseName(a.recording.section_of(item)),
        params_cli::NormaliseName(item.name));
    if (!p.is_object() || !p.contains("enum") || !p["enum"].is_array())
        return std::nullopt;
    const std::string folded = FoldBlanks(item.value);
    // The value must differ from its folded form, otherwise the fix would replace it with itself.
    // Enum entries that are not strings are passed over.
    for (const json &v : p["enum"])
        if (v.is_string() && v.get<std::string>() == folded &&
            folded != item.value)
            return folded;
    return std::nullopt;
}

void ActionsFor(const Document &doc, const Analysis &a, const json &d,
                Encoding e, json *out) {
    // The protocol allows a number as code. It is read as an empty string, which matches no fix by
    // code but leaves the suggestion in the message usable.
    const std::string code = d.value("code", json("")).is_string()
                                 ? d.value("code", std::string())
                                 : std::string();
    const std::string message = d.value("message", std::string());
    // Throws when the range is missing or malformed, so the caller has to handle JSON exceptions.
    const std::size_t line =
        d.at("range").at("start").at("line").get<std::size_t>();
    const params::recorded_item *item = ItemOnLine(a, line);
    // The line may hold no item, for instance when it is blank or the text has changed since the
    // diagnostic was published.
    if (item == nullptr)
        return;
    const Span name = NameSpan(doc.text, *item);
    // The tests from here on are independent, so one diagnostic can yield several actions.
    if (const auto s = Suggestion(message)) {
        // A suggestion for a section is a bare name, so the brackets around the old one must stay.
        const Span target = item->kind == params::item_kind::section
                                ? InsideBrackets(name)
                                : name;
        out->push_back(Action(doc, "Change to \"" + *s + "\"", d,
                              Replace(doc, target, *s, e)));
    }
    if (code == "duplicate-name" &&
        item->kind == params::item_kind::parameter) {
        const std::size_t first = item->where.line - 1;
        const std::size_t lines = item->where.lines > 0 ? item->where.lines : 1;
        const Span whole{doc.lines.LibraryStart(first),
                         first + lines >= doc.lines.LibraryCount()
                             ? doc.text.size()
                             : doc.lines.LibraryStart(first + lines)};
        out->push_back(Action(doc, "Remove this earlier \"" + item->name + "\"",
                              d, Replace(doc, whole, "", e)));
    }
    if (code == "name-blanks-changed")
        out->push_back(Action(doc, "Write the name as \"" + item->name + "\"",
                              d, Replace(doc, name, item->name, e)));
    // Both codes can come from a value that is right but for its blanks; without such a match in
    // the enum nothing is offered.
    if (code == "schema-enum" || code == "schema-type")
        if (const auto v = AllowedButForBlanks(a, *item))
            out->push_back(
                Action(doc, "Write the value as \"" + *v + "\"", d,
                       Replace(doc, ValueSpan(doc.text, *item), *v, e)));
}

} // namespace

json CodeActions(Document &doc, const Settings &settings, const json &params) {
    // Held for the whole loop, because ActionsFor uses pointers into the recording and a large
    // document does not keep its analysis.
    const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
    json out = json::array();
    // A request without a context throws, while one without diagnostics gets an empty list.
    const json &context = params.at("context");
    for (const json &d : context.value("diagnostics", json::array()))
        if (d.is_object() && d.value("source", std::string()) == "params")
            ActionsFor(doc, *a, d, settings.encoding, &out);
    return out;
}

} // namespace params_lsp
