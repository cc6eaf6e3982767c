// SPDX-License-Identifier: MIT
// The lint's problems and the schema's findings as the protocol's
// diagnostics: the same places as `params lint` prints, in the client's
// encoding; a problem in an include shown on the line that includes it.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "lint.h"
#include "lsp_features.h"

namespace params_lsp {

namespace {

using params_cli::Problem;

// For each included file (by name), the line of the document (from 1)
// whose include it was read through.
std::map<std::string, std::size_t> IncludeLines(const Document &doc,
                                                const Settings &settings) {
    // Built by reading the document again with a callback per event. The callback remembers the
    // line of the document's latest own item and gives that line to each included file when it is
    // first seen, so the result relies on events arriving in reading order.
    std::map<std::string, std::size_t> out;
    std::size_t last_line = 0;
    const auto note = [&](const params::recording &r, std::size_t file) {
        // File 0 is the document itself and gets no entry. As emplace leaves an existing key
        // alone, a file included twice keeps the line of its first include.
        if (file != 0 && file < r.files.size())
            out.emplace(r.files[file].name, last_line);
    };
    params::record_each(
        params::text(doc.text, doc.path),
        [&](const params::recording &r, const params::record_event &e) {
            if (e.what == params::record_event::kind::item) {
                const params::recorded_item &item = r.items[e.index];
                if (item.where.file == 0)
                    last_line = item.where.line;
                note(r, item.where.file);
            } else if (e.what == params::record_event::kind::message) {
                note(r, r.messages[e.index].where.file);
            } else {
                note(r, e.index);
            }
        },
        ParseOptions(settings));
    return out;
}

// A place in another file (an include), its column converted from the
// bytes of that file as it is on disk.
Position PlaceInFile(const params_cli::Location &where, Encoding e) {
    // A file that cannot be opened reads as empty text, so the column is then converted against no
    // lines at all. Binary mode keeps the bytes as they are, as columns count bytes.
    std::ifstream in(where.file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)),
                           std::istreambuf_iterator<char>());
    return TextLines(text).FromPlace(text, where.line, where.column, e);
}

// Builds one relatedInformation entry. A place in the document is converted with the client's
// current text, which may differ from the disk; another file has to be read for it. Both ranges
// are empty, marking a point.
json Related(const Document &doc, const params_cli::Location &where,
             const std::string &text, Encoding e) {
    json location;
    if (where.file == doc.path) {
        const Position p =
            doc.lines.FromPlace(doc.text, where.line, where.column, e);
        location = {{"uri", doc.uri}, {"range", RangeJson(p, p)}};
    } else {
        const Position p = PlaceInFile(where, e);
        location = {{"uri", UriOfPath(where.file)}, {"range", RangeJson(p, p)}};
    }
    return {{"location", location}, {"message", text}};
}

json DiagnosticOf(const Document &doc, const Problem &p,
                  const std::map<std::string, std::size_t> &includes,
                  Encoding e) {
    json d;
    // In the protocol 1 is an error and 2 a warning, so whatever is not an error is shown as a
    // warning.
    d["severity"] = p.severity == params_cli::Severity::kError ? 1 : 2;
    d["code"] = p.rule;
    d["source"] = "params";
    d["message"] = p.text;
    json related = json::array();
    std::size_t line = p.where.line;
    std::size_t column = p.where.column;
    if (p.where.file != doc.path) {
        const auto it = includes.find(p.where.file);
        line = it != includes.end() ? it->second : 0;
        column = 1;
        d["message"] =
            p.where.file + ":" + std::to_string(p.where.line) + ": " + p.text;
        related.push_back(Related(doc, p.where, "the problem is here", e));
    }
    if (p.related)
        related.push_back(Related(doc, p.related->where, p.related->text, e));
    const Position start = doc.lines.FromPlace(doc.text, line, column, e);
    const Position end =
        line == 0 ? start : doc.lines.LineEnd(doc.text, start.line, e);
    d["range"] = RangeJson(start, end);
    if (!related.empty())
        d["relatedInformation"] = std::move(related);
    return d;
}

// Lint problems come first, then the schema's findings, each group in the order it was made.
std::vector<Problem> Problems(Document &doc, const Settings &settings) {
    const params_cli::RuleSet rules;
    params_cli::LintInput in =
        params_cli::LintInput::Borrowed(doc.text, doc.path);
    in.follow_includes = settings.follow_includes;
    params_cli::LintReport report = params_cli::Lint(in, rules);
    std::vector<Problem> out = std::move(report.problems);
    // When something did not parse, the schema is not consulted: its findings would rest on an
    // incomplete recording.
    if (!report.all_parsed)
        return out;
    // Without a schema no recording is needed here, so a large document's
    // diagnostics cost only the lint.
    if (SchemaOf(doc, settings)) {
        const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
        if (a->schema)
            for (Problem &p : a->schema->Validate(a->recording))
                if (rules.IsEnabled(p.rule))
                    out.push_back(std::move(p));
    }
    return out;
}

} // namespace

namespace {

std::string Text(const json &j) {
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the default handler would throw and lose the whole message.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string DiagnosticsMessage(Document &doc, const Settings &settings) {
    std::vector<Problem> problems = Problems(doc, settings);
    // Finding the include lines costs another read of the document, so it is done only when some
    // problem lies outside it.
    const bool elsewhere =
        std::any_of(problems.begin(), problems.end(),
                    [&](const Problem &p) { return p.where.file != doc.path; });
    const std::map<std::string, std::size_t> includes =
        elsewhere ? IncludeLines(doc, settings)
                  : std::map<std::string, std::size_t>{};
    std::string out =
        R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics",)"
        R"("params":{"uri":)" +
        Text(doc.uri) + R"(,"version":)" + Text(doc.version) +
        R"(,"diagnostics":[)";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (i > 0)
            out += ',';
        out +=
            Text(DiagnosticOf(doc, problems[i], includes, settings.encoding));
        // Frees each problem's strings once written, so the list shrinks while the message grows.
        problems[i] = Problem{};
    }
    out += "]}}";
    return out;
}

} // namespace params_lsp
