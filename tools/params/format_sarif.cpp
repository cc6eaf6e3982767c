// SPDX-License-Identifier: MIT
// SARIF 2.1.0: one run of the tool "params", its rules, one result per
// problem.
#include <cctype>
#include <string>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "format.h"

namespace params_cli {

namespace {

// Keeps the keys in the order written: "$schema", "version", "runs", ...
using json = nlohmann::ordered_json;

const char kSchema[] = "https://docs.oasis-open.org/sarif/sarif/v2.1.0/os/"
                       "schemas/sarif-schema-2.1.0.json";

// A file name as a URI reference: a relative name stays relative (to
// wherever the command ran), an absolute one becomes a file: URI; every
// byte but the unreserved ones and "/" is percent-encoded.
std::string UriOf(const std::string &file) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = !file.empty() && file[0] == '/' ? "file://" : "";
    for (const char c : file) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' ||
            c == '/')
            uri += c;
        else
            uri += {'%', hex[u >> 4], hex[u & 15]};
    }
    return uri;
}

json PhysicalLocation(const Location &where) {
    json physical = {{"artifactLocation", {{"uri", UriOf(where.file)}}}};
    if (where.line != 0)
        physical["region"] = {{"startLine", where.line},
                              {"startColumn", where.column}};
    return physical;
}

json Level(Severity severity) { return std::string(SeverityName(severity)); }

json Rules() {
    json rules = json::array();
    for (const RuleInfo &r : AllRules())
        rules.push_back(
            {{"id", std::string(r.name)},
             {"shortDescription", {{"text", std::string(r.summary)}}},
             {"defaultConfiguration",
              {{"level", Level(r.severity)}, {"enabled", r.on_by_default}}}});
    return rules;
}

std::size_t RuleIndex(const std::string &name) {
    const auto &rules = AllRules();
    std::size_t i = 0;
    while (i < rules.size() && rules[i].name != name)
        ++i;
    return i;
}

json Result(const Problem &p) {
    json result = {
        {"ruleId", p.rule},
        {"level", Level(p.severity)},
        {"message", {{"text", p.text}}},
        {"locations",
         json::array({{{"physicalLocation", PhysicalLocation(p.where)}}})}};
    if (const std::size_t index = RuleIndex(p.rule); index < AllRules().size())
        result["ruleIndex"] = index;
    if (p.related)
        result["relatedLocations"] = json::array(
            {{{"id", 0},
              {"physicalLocation", PhysicalLocation(p.related->where)},
              {"message", {{"text", p.related->text}}}}});
    return result;
}

} // namespace

// `j` as dump(2) writes it, each line after the first `depth` levels in,
// as it would stand at that depth of a larger document.
std::string Indented(const json &j, std::size_t depth) {
    const std::string text =
        j.dump(2, ' ', false, json::error_handler_t::replace);
    const std::string in(depth * 2, ' ');
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        out.append(text, at, stop - at);
        if (end == std::string::npos)
            break;
        out += '\n';
        out += in;
        at = end + 1;
    }
    return out;
}

void WriteSarif(std::ostream &out, const LintReport &report) {
    json driver = {{"name", "params"}, {"rules", Rules()}};
#ifdef PARAMS_LINT_VERSION
    driver["version"] = PARAMS_LINT_VERSION;
#endif
    const json log = {{"$schema", kSchema},
                      {"version", "2.1.0"},
                      {"runs", json::array({{{"tool", {{"driver", driver}}},
                                             {"results", json::array()}}})}};
    // A name or a quoted line may hold bytes that are no UTF-8: they become
    // U+FFFD rather than ending the output.
    const std::string frame =
        log.dump(2, ' ', false, json::error_handler_t::replace);
    // The results go where the frame has none, each written as it is made,
    // as dump(2) would have written them there: a lint of many findings
    // never holds them all as JSON.
    constexpr std::string_view kNone = "\"results\": []";
    const std::size_t none = frame.rfind(kNone);
    if (report.problems.empty() || none == std::string::npos) {
        out << frame << '\n';
        return;
    }
    out.write(frame.data(), static_cast<std::streamsize>(none));
    out << "\"results\": [";
    constexpr std::size_t kResultDepth = 4; // log, runs, the run, results
    const std::string in(kResultDepth * 2, ' ');
    bool first = true;
    for (const Problem &p : report.problems) {
        out << (first ? "\n" : ",\n") << in
            << Indented(Result(p), kResultDepth);
        first = false;
    }
    out << '\n' << std::string((kResultDepth - 1) * 2, ' ') << ']';
    out << std::string_view(frame).substr(none + kNone.size()) << '\n';
}

} // namespace params_cli
