// SPDX-License-Identifier: MIT
// The parser's messages as findings, by their codes: each code is the rule
// it stands for, worded from what the message names (its subject and
// detail). A message of a code that no rule knows is still reported, with
// the parser's own text.
#include <string>
#include <string_view>

#include "lint/checks.h"
#include "lint/text_util.h"

namespace params {
namespace lint_engine {

namespace {

const std::string kStops = "; the parse stops here";

Finding Make(RuleId rule, const MessageView &m, std::string text) {
    Finding f;
    f.rule = rule;
    f.level = RuleOf(rule).level;
    f.code = m.code;
    f.where = m.where;
    f.text = std::move(text);
    return f;
}

// A message that no rule knows, as it came: an error when it stopped the
// parse.
Finding ParserMessage(const MessageView &m) {
    std::string_view body = m.body;
    if (!body.empty() && body.back() == '\n')
        body.remove_suffix(1);
    Finding f = Make(RuleId::kParserMessage, m, std::string(body));
    f.level = m.level == 0 ? PARAMS_LINT_ERROR : PARAMS_LINT_WARNING;
    return f;
}

// A CR LF file's empty lines hold a carriage return, which is no blank:
// each is such a line, and worth a rule of its own.
Finding LineWithoutEquals(const MessageView &m) {
    if (m.subject == "\r")
        return Make(RuleId::kBlankCrLine, m,
                    "line holding only a carriage return is ignored as a "
                    "line without \"=\"");
    return Make(RuleId::kLineWithoutEquals, m,
                "line without \"=\" is ignored: " + Quote(m.subject));
}

// The file the parse names is about the whole file (line 0); an include's
// file stands on the include's line.
Finding CannotOpen(const MessageView &m) {
    const std::string reason =
        m.detail.empty() ? "" : ": " + std::string(m.detail);
    if (m.where.line == 0)
        return Make(RuleId::kCannotOpen, m, "cannot open the file" + reason);
    return Make(RuleId::kIncludeNotFollowed, m,
                "include " + Quote(m.subject) +
                    " not followed: cannot open it" + reason);
}

} // namespace

std::optional<Finding> FindingOf(const MessageView &m) {
    switch (m.code) {
    case PARAMS_MSG_PROCESSING_FILE:
    case PARAMS_MSG_PARSE_FAILED:
        // Progress is no problem, and the summary repeats what stopped the
        // parse.
        return std::nullopt;
    case PARAMS_MSG_EMPTY_SECTION_NAME:
        return Make(RuleId::kEmptySectionName, m,
                    "empty section name" + kStops);
    case PARAMS_MSG_HEADER_CUT_BY_NEWLINE:
        return Make(RuleId::kHeaderCutByNewline, m,
                    "header " + Quote("[" + std::string(m.subject)) +
                        " has no \"]\" before the line ends" + kStops);
    case PARAMS_MSG_HEADER_CUT_BY_EOF:
        return Make(RuleId::kHeaderCutByEof, m,
                    "header " + Quote("[" + std::string(m.subject)) +
                        " has no \"]\" before the end of the file or a NUL "
                        "byte" +
                        kStops);
    case PARAMS_MSG_EMPTY_PARAMETER_NAME:
        return Make(RuleId::kEmptyParameterName, m,
                    "line starts with \"=\": the parameter has no name" +
                        kStops);
    case PARAMS_MSG_LINE_WITHOUT_EQUALS:
        return LineWithoutEquals(m);
    case PARAMS_MSG_EOF_IN_NAME:
        return Make(RuleId::kEofInName, m,
                    Quote(m.subject) +
                        " is cut off by the end of the file or a NUL byte "
                        "before any \"=\", and ignored");
    case PARAMS_MSG_BUFFER_ALLOCATION_FAILED:
    case PARAMS_MSG_SECTION_GROWTH_FAILED:
    case PARAMS_MSG_PARAMETER_GROWTH_FAILED:
        return Make(RuleId::kOutOfMemory, m, "memory ran out" + kStops);
    case PARAMS_MSG_CANNOT_OPEN:
        return CannotOpen(m);
    case PARAMS_MSG_INCLUDE_LOOP:
    case PARAMS_MSG_INCLUDE_TOO_DEEP:
    case PARAMS_MSG_INCLUDE_NOT_REGULAR:
    case PARAMS_MSG_INCLUDE_COUNT_LIMIT:
    case PARAMS_MSG_INCLUDE_SIZE_LIMIT:
        return Make(RuleId::kIncludeNotFollowed, m,
                    "include \"" + std::string(m.subject) +
                        "\" not followed: " + std::string(m.detail));
    default:
        return ParserMessage(m);
    }
}

} // namespace lint_engine
} // namespace params
