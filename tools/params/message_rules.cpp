// SPDX-License-Identifier: MIT
// The parser's messages as lint problems. The library's texts are matched
// by their fixed beginnings; a message that matches none is still
// reported, as it came.
#include <optional>
#include <string>
#include <string_view>

#include "checks.h"
#include "text_util.h"

namespace params_lint {

namespace {

// The rest of `body` after `prefix`, its final newline dropped; nothing
// when it does not start so.
std::optional<std::string_view> After(std::string_view body,
                                      std::string_view prefix) {
    if (body.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view rest = body.substr(prefix.size());
    if (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    return rest;
}

std::string WithoutFinalNewline(std::string_view text) {
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return std::string(text);
}

// The file and the reason of "Unable to open configuration file "F":\n\tR".
struct OpenFailure {
    std::string file;
    std::string reason;
};

std::optional<OpenFailure> ParseOpenFailure(std::string_view body) {
    const auto rest = After(body, "Unable to open configuration file \"");
    if (!rest)
        return std::nullopt;
    const std::size_t end = rest->rfind("\":\n\t");
    if (end == std::string_view::npos)
        return OpenFailure{std::string(*rest), ""};
    return OpenFailure{std::string(rest->substr(0, end)),
                       std::string(rest->substr(end + 4))};
}

const std::string kStops = "; the parse stops here";

// A message that no rule knows, as it came: an error when it stopped the
// parse.
void AddParserMessage(const ParseMessage &m, const Location &at,
                      std::vector<Problem> *out) {
    AddProblem(out, rule::kParserMessage, at, WithoutFinalNewline(m.body));
    out->back().severity = m.level == 0 ? Severity::kError : Severity::kWarning;
}

void CheckSectionMessage(const ParseMessage &m, const Location &at,
                         std::vector<Problem> *out) {
    const std::string_view body = m.body;
    if (After(body, "Empty section name"))
        AddProblem(out, rule::kEmptySectionName, at,
                   "empty section name" + kStops);
    else if (const auto name =
                 After(body, "Badly formed line in configuration file: "))
        AddProblem(out, rule::kHeaderCutByNewline, at,
                   "header " + Quote("[" + std::string(*name)) +
                       " has no \"]\" before the line ends" + kStops);
    else if (const auto cut =
                 After(body, "Unexpected EOF in the configuration file: "))
        AddProblem(out, rule::kHeaderCutByEof, at,
                   "header " + Quote("[" + std::string(*cut)) +
                       " has no \"]\" before the end of the file or a NUL "
                       "byte" +
                       kStops);
    else if (After(body, "Memory re-allocation failure"))
        AddProblem(out, rule::kOutOfMemory, at, "memory ran out" + kStops);
    else
        AddParserMessage(m, at, out);
}

// A CR LF file's empty lines hold a carriage return, which is no blank:
// each is such a line, and worth a rule of its own.
void AddLineWithoutEquals(std::string_view line, const Location &at,
                          std::vector<Problem> *out) {
    if (line == "\r")
        AddProblem(out, rule::kBlankCrLine, at,
                   "line holding only a carriage return is ignored as a "
                   "line without \"=\"");
    else
        AddProblem(out, rule::kLineWithoutEquals, at,
                   "line without \"=\" is ignored: " + Quote(line));
}

void CheckParameterMessage(const ParseMessage &m, const Location &at,
                           std::vector<Problem> *out) {
    const std::string_view body = m.body;
    if (After(body, "Invalid parameter name"))
        AddProblem(out, rule::kEmptyParameterName, at,
                   "line starts with \"=\": the parameter has no name" +
                       kStops);
    else if (const auto line = After(
                 body, "Ignoring badly formed line in configuration file: "))
        AddLineWithoutEquals(*line, at, out);
    else if (const auto cut = After(body, "Unexpected end-of-file at: "))
        AddProblem(out, rule::kEofInName, at,
                   Quote(*cut) +
                       " is cut off by the end of the file or a NUL byte "
                       "before any \"=\", and ignored");
    else if (After(body, "Memory re-allocation failure"))
        AddProblem(out, rule::kOutOfMemory, at, "memory ran out" + kStops);
    else
        AddParserMessage(m, at, out);
}

// Line 0 is the file that the parse names; an include's failure stands on
// the include's line.
void CheckOpenMessage(const ParseMessage &m, const Location &at,
                      std::vector<Problem> *out) {
    const auto failure = ParseOpenFailure(m.body);
    if (!failure) {
        AddParserMessage(m, at, out);
        return;
    }
    const std::string reason =
        failure->reason.empty() ? "" : ": " + failure->reason;
    if (at.line == 0)
        AddProblem(out, rule::kCannotOpen, at, "cannot open the file" + reason);
    else
        AddProblem(out, rule::kIncludeNotFollowed, at,
                   "include " + Quote(failure->file) +
                       " not followed: cannot open it" + reason);
}

void CheckMessage(const ParseMessage &m, std::vector<Problem> *out) {
    const Location at{m.file, m.line, m.column};
    if (m.func == "Section") {
        CheckSectionMessage(m, at, out);
    } else if (m.func == "Parameter") {
        CheckParameterMessage(m, at, out);
    } else if (m.func == "OpenConfFile") {
        CheckOpenMessage(m, at, out);
    } else if (m.func == "Include") {
        const auto rest = After(m.body, "Include ");
        AddProblem(out, rule::kIncludeNotFollowed, at,
                   "include " + (rest ? std::string(*rest)
                                      : WithoutFinalNewline(m.body)));
    } else if (m.func == "pm_process" && After(m.body, "memory allocation")) {
        AddProblem(out, rule::kOutOfMemory, at, "memory ran out" + kStops);
    } else if (m.func == "pm_process" &&
               (After(m.body, "Failed.") || After(m.body, "Processing "))) {
        // The summary repeats what stopped the parse, and progress is no
        // problem.
    } else {
        AddParserMessage(m, at, out);
    }
}

} // namespace

void CheckMessages(const std::vector<ParseMessage> &messages,
                   std::vector<Problem> *out) {
    for (const ParseMessage &m : messages)
        CheckMessage(m, out);
}

} // namespace params_lint
