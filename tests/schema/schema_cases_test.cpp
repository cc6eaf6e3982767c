// SPDX-License-Identifier: MIT
// The validation, keyword by keyword, each firing and not (the table of
// schema_case_table.h); the same table is then put to Python's jsonschema
// (Draft7Validator) on the instance the file reads as, and its verdict must
// be ours.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "params/schema.hpp"
#include "schema_case_table.h"
#include "support/temp_dir.h"

namespace {

using params_test::schema_case;

// Gives the findings in the table's own form, such as "schema-type@2:8 schema-type@3:8". The blank
// goes in before each finding but the first, so a report without findings gives the empty string
// that the passing rows hold.
std::string describe(const params::schema_report &report) {
    std::string out;
    for (const params::schema_finding &f : report.findings)
        out += (out.empty() ? "" : " ") + f.finding.rule + '@' +
               std::to_string(f.finding.where.line) + ':' +
               std::to_string(f.finding.where.column);
    return out;
}

// One text a line, each with its newline, so a message that is missing or out of order changes the
// whole string. It also serves as the explanation when a table row fails.
std::string texts(const params::schema_report &report) {
    std::string out;
    for (const params::schema_finding &f : report.findings)
        out += f.finding.text + '\n';
    return out;
}

// The name given here is part of what is compared later: a finding carries its file's name, so the
// other ways of parsing must use "test.conf" too or their reports would differ.
params::recording record_text(const char *conf) {
    return params::record(params::text(conf, "test.conf"));
}

TEST(SchemaCases, EachKeyword) {
    for (const schema_case &c : params_test::schema_cases) {
        SCOPED_TRACE(c.what);
        const params::schema s = params::schema::load_text(c.schema);
        const params::schema_report report = s.validate(record_text(c.conf));
        EXPECT_EQ(describe(report), c.findings) << texts(report);
    }
}

// A validation handed the parse event by event (the parse's values lent
// for one call only) reports what the validation of the whole recording
// does, text for text: through record_each, and through the lint's parse
// as recorded events and as its C events.
TEST(SchemaCases, ValidationAsTheParseRuns) {
    // Writes out the verdict, place, text, suggestions and related line of a report. The shorter
    // form of describe() would let two reports pass as equal when only their wording or
    // suggestions differ.
    const auto all = [](const params::schema_report &r) {
        std::string out = r.valid ? "valid\n" : "invalid\n";
        for (const params::schema_finding &f : r.findings) {
            out += f.finding.rule + '@' + f.finding.where.file + ':' +
                   std::to_string(f.finding.where.line) + ':' +
                   std::to_string(f.finding.where.column) + ' ' +
                   f.finding.text;
            for (const std::string &near : f.suggestions)
                out += " ~" + near;
            // The related place is optional and is read only when it is there. A repeated name has
            // one, the line it was first given on.
            if (f.finding.related)
                out +=
                    " (" + std::to_string(f.finding.related->where.line) + ')';
            out += '\n';
        }
        return out;
    };
    for (const schema_case &c : params_test::schema_cases) {
        SCOPED_TRACE(c.what);
        const params::schema s = params::schema::load_text(c.schema);
        const std::string whole = all(s.validate(record_text(c.conf)));
        params::schema_validation each(s);
        // std::ref hands over the object itself. The validation gathers its state as the events
        // arrive, and finish() must be asked of the same object that was fed, not of one whose
        // copy was.
        params::record_each(params::text(c.conf, "test.conf"), std::ref(each));
        EXPECT_EQ(all(each.finish()), whole);
        params::schema_validation linted(s);
        // The braces set the fields not named below to zero. The length is that of the text
        // without its closing NUL.
        params_options input{};
        input.text = c.conf;
        input.length = std::strlen(c.conf);
        input.name = "test.conf";
        params::lint(input, {}, std::ref(linted));
        EXPECT_EQ(all(linted.finish()), whole);
        // A validation serves one parse: once finish() has given its report, a second call throws.
        // That is why each of the three ways of feeding it starts with a new object.
        EXPECT_THROW(linted.finish(), std::logic_error);
        params::schema_validation handled(s);
        params::lint(input, {}, handled.handlers());
        EXPECT_EQ(all(handled.finish()), whole);
    }
}

TEST(SchemaCases, FindingTexts) {
    // The first port, 0, is below the minimum and the second, 9, is in range but a repeat, so each
    // line of the file gives exactly one text, in the order of the file.
    const params::schema s = params::schema::load_text(
        PORT("{\"type\":\"integer\",\"minimum\":1,\"maximum\":65535,"
             "\"x-params-unique\":true}"));
    EXPECT_EQ(texts(s.validate(record_text("[s]\nport = 0\nport = 9\n"))),
              "\"port\" is out of range (minimum 1, maximum 65535): \"0\"\n"
              "\"port\" in section \"s\" is given more than once\n");
    const params::schema e =
        params::schema::load_text(PORT("{\"enum\":[\"tcp\",\"udp\"]}"));
    EXPECT_EQ(texts(e.validate(record_text("[s]\nport = x\n"))),
              "\"port\" is not one of \"tcp\", \"udp\": \"x\"\n");
    const params::schema l = params::schema::load_text(
        PORT("{\"type\":\"array\",\"items\":{\"type\":\"integer\"}}"));
    // Items count from 0: in "1, x" the item that is not an integer is the second, so the text
    // calls it item 1. The whole value is quoted after it.
    EXPECT_EQ(texts(l.validate(record_text("[s]\nport = 1, x\n"))),
              "\"port\" item 1 (\"x\") is not an integer: \"1, x\"\n");
    const params::schema r = params::schema::load_text(
        "{\"properties\":{\"s\":{\"required\":[\"port\"]}}}");
    EXPECT_EQ(texts(r.validate(record_text("[s]\n"))),
              "section \"s\" lacks the required \"port\"\n");
}

TEST(SchemaCases, DuplicateNamesItsFirst) {
    const params::schema s =
        params::schema::load_text(PORT("{\"x-params-unique\":true}"));
    const params::schema_report report =
        s.validate(record_text("[s]\nport = 1\n\nport = 2\n"));
    // The tests before the last two are ASSERTs because the lines after them index the list and
    // read the optional, which needs both to be there.
    ASSERT_EQ(report.findings.size(), 1u);
    ASSERT_TRUE(report.findings[0].finding.related);
    EXPECT_EQ(report.findings[0].finding.related->where.line, 2u);
    EXPECT_TRUE(report.valid); // a repeat is no JSON Schema matter
}

// The suggestions are compared as a list, so their order counts. An empty list means that no name
// is near enough, and then the text must not ask "did you mean" either.
struct suggestion_case {
    const char *name;
    std::vector<std::string> expected;
};

TEST(SchemaCases, DidYouMean) {
    const params::schema s = params::schema::load_text(
        "{\"properties\":{\"s\":{\"properties\":{\"max connections\":{},"
        "\"max log size\":{},\"log level\":{},\"path\":{},\"port\":{}},"
        "\"additionalProperties\":false}}}");
    // Nearness goes by the letters that differ, without regard to case. "pat" is one letter short
    // of "path" and two changes from "port"; "prt" is one letter short of "port" and further from
    // "path", so the same two names swap places. "max" starts two of the names but is too far from
    // both to suggest either.
    const suggestion_case rows[] = {
        {"max conections", {"max connections"}},
        {"MAX CONECTIONS", {"max connections"}},
        {"max log sise", {"max log size"}},
        {"log levl", {"log level"}},
        {"pat", {"path", "port"}}, // the nearer first
        {"prt", {"port", "path"}},
        {"colour", {}},
        {"max", {}},
    };
    for (const suggestion_case &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string conf = std::string("[s]\n") + row.name + " = 1\n";
        const params::schema_report report =
            s.validate(params::record(params::text(conf, "t.conf")));
        ASSERT_EQ(report.findings.size(), 1u);
        EXPECT_EQ(report.findings[0].suggestions, row.expected);
        // The text is checked for the first suggestion only; the full list was compared just
        // above.
        const std::string &text = report.findings[0].finding.text;
        if (row.expected.empty())
            EXPECT_EQ(text.find("did you mean"), std::string::npos) << text;
        else
            EXPECT_NE(text.find("did you mean \"" + row.expected[0] + '"'),
                      std::string::npos)
                << text;
    }
}

TEST(SchemaCases, InferNarrowestTypesAndEnums) {
    // Each name is given several values to show which type wins. All of n are integers, while 1.5
    // makes f a number although 2 is an integer. b is boolean because yes and 0 both are, but d,
    // with 1 and 0, is an integer: that type is tried before boolean. inf stays text and does not
    // make x a number.
    const params::document doc = params::document::load_text(
        "[s]\nn = 1\nn = -2\nf = 1.5\nf = 2\nb = yes\nb = 0\nd = 1\nd = 0\n"
        "w = a\nw = b\nw = a\nw = a\nmany = 1\nmany = 2\nmany = 3\nmany = 4\n"
        "many = 5\nmany = 6\nx = inf\n");
    // The inferred schema comes back as text and is parsed again, so the comparisons below are of
    // JSON values and do not depend on spacing or on the order of the keys.
    const nlohmann::json inferred =
        nlohmann::json::parse(params::schema::infer({doc}));
    const nlohmann::json &names = inferred["properties"]["s"]["properties"];
    EXPECT_EQ(names["n"], nlohmann::json::parse(R"({"type":"integer"})"));
    EXPECT_EQ(names["f"], nlohmann::json::parse(R"({"type":"number"})"));
    EXPECT_EQ(names["b"], nlohmann::json::parse(R"({"type":"boolean"})"));
    EXPECT_EQ(names["d"], nlohmann::json::parse(R"({"type":"integer"})"));
    // w has four values but two distinct ones, and the enum lists each once. many has six distinct
    // integers and gets its type without an enum, and so does n with its two.
    EXPECT_EQ(names["w"],
              nlohmann::json::parse(R"({"type":"string","enum":["a","b"]})"));
    EXPECT_EQ(names["many"], nlohmann::json::parse(R"({"type":"integer"})"));
    EXPECT_EQ(names["x"], nlohmann::json::parse(R"({"type":"string"})"));
    EXPECT_EQ(inferred["additionalProperties"], false);
}

// Python's verdict on each schema and instance, "True" or "False" a line,
// or "" when it cannot be had.
std::string python_verdicts(const params_test::TempDir &dir,
                            const nlohmann::json &pairs) {
#ifdef PARAMS_PYTHON
    // The pairs go through a file, so the schemas and instances need no shell quoting. The shell
    // sees only the script, which holds no single quote of its own, and the path that the script
    // reads as sys.argv[1].
    const std::string file = dir.Write("pairs.json", pairs.dump());
    const std::string command =
        std::string(PARAMS_PYTHON) +
        " -c 'import json, sys, jsonschema\n"
        "for s, i in json.load(open(sys.argv[1])):\n"
        "    print(jsonschema.Draft7Validator(s).is_valid(i))' " +
        file + " 2>/dev/null";
    FILE *p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        return "";
    std::string out;
    char buffer[256];
    // A line longer than the buffer arrives in pieces, which are joined again here, so the size of
    // the buffer does not matter to the result.
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        out += buffer;
    // A failed exit, such as when jsonschema cannot be imported, throws away what was printed
    // before it, so verdicts that break off halfway are not taken for an answer.
    return ::pclose(p) == 0 ? out : "";
#else
    (void)dir, (void)pairs;
    // Built without PARAMS_PYTHON, there is no interpreter to ask, and the empty answer makes the
    // caller skip its comparison.
    return "";
#endif
}

TEST(SchemaCases, SameVerdictAsPythonJsonschema) {
    const params_test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    nlohmann::json pairs = nlohmann::json::array();
    std::string ours;
    for (const schema_case &c : params_test::schema_cases) {
        const params::schema s = params::schema::load_text(c.schema);
        const params::recording r = record_text(c.conf);
        // Each entry is an array of two, the schema and the instance, which the Python loop takes
        // apart as s and i. Both come from the same schema object, since how a value is read
        // depends on the type the schema gives it.
        pairs.push_back({nlohmann::json::parse(s.resolved_json()),
                         nlohmann::json::parse(s.instance_json(r))});
        // The words are those Python prints for its booleans, so the two texts can be compared as
        // they are. Only valid counts here and not the findings: a repeated name is a finding but
        // leaves the report valid.
        ours += std::string(c.what) + ": " +
                (s.validate(r).valid ? "True" : "False") + '\n';
    }
    const std::string verdicts = python_verdicts(dir, pairs);
    if (verdicts.empty())
        GTEST_SKIP() << "python3 with jsonschema is not available "
                        "(Debian: apt-get install python3-jsonschema)";
    std::string theirs;
    std::size_t at = 0;
    for (const schema_case &c : params_test::schema_cases) {
        // The verdicts are taken one line for each row, in the order the pairs were written, so
        // both loops must run over the table in the same order.
        const std::size_t end = verdicts.find('\n', at);
        // The test on at comes first because substr throws when it starts past the end. A row
        // without a verdict gets an empty one and shows up as a difference under its own label.
        const std::string verdict =
            at < verdicts.size() ? verdicts.substr(at, end - at) : "";
        theirs += std::string(c.what) + ": " + verdict + '\n';
        // npos is kept as it is: adding 1 would wrap it to 0, and the rows left over would be
        // given the first verdicts again.
        at = end == std::string::npos ? end : end + 1;
    }
    EXPECT_EQ(theirs, ours);
}

} // namespace
