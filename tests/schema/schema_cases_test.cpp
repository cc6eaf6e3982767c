// SPDX-License-Identifier: MIT
// The validation, keyword by keyword, each firing and not: a table of a
// schema, a file, and the findings (rule@line:column) it should give. The
// same table is then put to Python's jsonschema (Draft7Validator) on the
// instance the file reads as, and its verdict must be ours.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "params/schema.hpp"
#include "support/temp_dir.h"

namespace {

struct schema_case {
    const char *what;
    const char *schema;
    const char *conf;
    const char *findings; // "rule@line:column" each, joined by spaces
};

// A section "s" whose "port" has the schema PORT, nothing else allowed.
#define PORT(port)                                                             \
    "{\"properties\":{\"s\":{\"properties\":{\"port\":" port                   \
    "},\"additionalProperties\":false}},\"additionalProperties\":false}"

const schema_case cases[] = {
    {"integer", PORT("{\"type\":\"integer\"}"), "[s]\nport = 80\n", ""},
    {"integer with a sign", PORT("{\"type\":\"integer\"}"), "[s]\nport = +80\n",
     ""},
    {"not an integer", PORT("{\"type\":\"integer\"}"), "[s]\nport = 8o\n",
     "schema-type@2:8"},
    {"integer overflow", PORT("{\"type\":\"integer\"}"),
     "[s]\nport = 99999999999999999999\n", "schema-type@2:8"},
    {"a fraction is no integer", PORT("{\"type\":\"integer\"}"),
     "[s]\nport = 1.5\n", "schema-type@2:8"},
    {"number", PORT("{\"type\":\"number\"}"), "[s]\nport = -1.5e3\n", ""},
    {"not a number", PORT("{\"type\":\"number\"}"), "[s]\nport = 1.5x\n",
     "schema-type@2:8"},
    {"boolean", PORT("{\"type\":\"boolean\"}"), "[s]\nport = On\n", ""},
    {"not a boolean", PORT("{\"type\":\"boolean\"}"), "[s]\nport = yse\n",
     "schema-type@2:8"},
    {"either type", PORT("{\"type\":[\"boolean\",\"integer\"]}"),
     "[s]\nport = 7\n", ""},
    {"a string is anything", PORT("{\"type\":\"string\"}"), "[s]\nport = 7\n",
     ""},
    {"list of integers",
     PORT("{\"type\":\"array\",\"items\":{\"type\":\"integer\"}}"),
     "[s]\nport = 1, 2  3\n", ""},
    {"list with a word",
     PORT("{\"type\":\"array\",\"items\":{\"type\":\"integer\"}}"),
     "[s]\nport = 1, x\n", "schema-type@2:8"},
    {"list too long", PORT("{\"type\":\"array\",\"maxItems\":2}"),
     "[s]\nport = a b c\n", "schema-range@2:8"},
    {"enum", PORT("{\"enum\":[\"tcp\",\"udp\"]}"), "[s]\nport = udp\n", ""},
    {"not in the enum", PORT("{\"enum\":[\"tcp\",\"udp\"]}"),
     "[s]\nport = UDP\n", "schema-enum@2:8"},
    {"integer enum", PORT("{\"type\":\"integer\",\"enum\":[1,2]}"),
     "[s]\nport = +2\n", ""},
    {"const", PORT("{\"const\":\"x\"}"), "[s]\nport = y\n", "schema-enum@2:8"},
    {"in range", PORT("{\"type\":\"integer\",\"minimum\":1,\"maximum\":65535}"),
     "[s]\nport = 65535\n", ""},
    {"below the minimum",
     PORT("{\"type\":\"integer\",\"minimum\":1,\"maximum\":65535}"),
     "[s]\nport = 0\n", "schema-range@2:8"},
    {"above the maximum",
     PORT("{\"type\":\"integer\",\"minimum\":1,\"maximum\":65535}"),
     "[s]\nport = 65536\n", "schema-range@2:8"},
    {"exclusive maximum", PORT("{\"type\":\"number\",\"exclusiveMaximum\":10}"),
     "[s]\nport = 10\n", "schema-range@2:8"},
    {"exclusive minimum", PORT("{\"type\":\"number\",\"exclusiveMinimum\":10}"),
     "[s]\nport = 10.5\n", ""},
    {"multiple of", PORT("{\"type\":\"integer\",\"multipleOf\":4}"),
     "[s]\nport = 6\n", "schema-range@2:8"},
    {"too short", PORT("{\"minLength\":3}"), "[s]\nport = ab\n",
     "schema-range@2:8"},
    {"too long", PORT("{\"maxLength\":3}"), "[s]\nport = abcd\n",
     "schema-range@2:8"},
    {"pattern", PORT("{\"pattern\":\"^[a-z]+$\"}"), "[s]\nport = abc\n", ""},
    {"pattern unmatched", PORT("{\"pattern\":\"^[a-z]+$\"}"),
     "[s]\nport = ab1\n", "schema-pattern@2:8"},
    {"through a $ref",
     "{\"definitions\":{\"p\":{\"type\":\"integer\",\"maximum\":9}},"
     "\"properties\":{\"s\":{\"properties\":{\"port\":{\"$ref\":\"#/"
     "definitions/p\"}}}}}",
     "[s]\nport = 10\n", "schema-range@2:8"},
    {"unknown name", PORT("{}"), "[s]\nport = 1\nprot = 2\n",
     "schema-unknown-name@3:1"},
    {"every unknown name", PORT("{}"), "[s]\nfoo = 1\nport = 1\nbar = 2\n",
     "schema-unknown-name@2:1 schema-unknown-name@4:1"},
    {"unknown section", PORT("{}"), "[s]\nport = 1\n  [t]\nx = 1\n",
     "schema-unknown-section@3:3"},
    {"names before any header", PORT("{}"), "x = 1\n[s]\n",
     "schema-unknown-section@1:1"},
    {"the section before any header",
     "{\"properties\":{\"\":{\"properties\":{\"x\":{\"type\":\"integer\"}}}}}",
     "x = y\n", "schema-type@1:5"},
    {"sections by pattern",
     "{\"patternProperties\":{\"^share-\":{\"properties\":{\"path\":{"
     "\"pattern\":\"^/\"}}}},\"additionalProperties\":false}",
     "[share-a]\npath = /a\n[share-b]\npath = b\n[other]\n",
     "schema-pattern@4:8 schema-unknown-section@5:1"},
    {"sections by additionalProperties",
     "{\"properties\":{\"g\":{}},\"additionalProperties\":{\"properties\":{"
     "\"n\":{\"type\":\"integer\"}}}}",
     "[g]\nn = x\n[mine]\nn = y\n", "schema-type@4:5"},
    {"names in any case", PORT("{\"type\":\"integer\"}"), "[S]\nPORT = x\n",
     "schema-type@2:8"},
    {"blank runs folded",
     "{\"properties\":{\"s\":{\"properties\":{\"max  connections\":{\"type\":"
     "\"integer\"}},\"additionalProperties\":false}}}",
     "[s]\nmax \t connections = x\n", "schema-type@2:21"},
    {"case-sensitive schema",
     "{\"x-params-case-sensitive\":true,\"properties\":{\"s\":{\"properties\":"
     "{\"port\":{}},\"additionalProperties\":false}},"
     "\"additionalProperties\":false}",
     "[s]\nPort = 1\n[S]\n",
     "schema-unknown-name@2:1 schema-unknown-section@3:1"},
    {"required name", "{\"properties\":{\"s\":{\"required\":[\"port\"]}}}",
     "# c\n[s]\nx = 1\n", "schema-required@2:1"},
    {"required name present",
     "{\"properties\":{\"s\":{\"required\":[\"port\"]}}}", "[s]\nPort = 1\n",
     ""},
    {"required name without a header",
     "{\"properties\":{\"\":{\"required\":[\"port\"]}}}", "x = 1\n",
     "schema-required@0:0"},
    {"required section", "{\"required\":[\"s\"]}", "[t]\n",
     "schema-required@0:0"},
    {"deprecated name", PORT("{\"deprecated\":true}"), "[s]\nport = 1\n",
     "schema-deprecated@2:1"},
    {"deprecated section", "{\"properties\":{\"s\":{\"deprecated\":true}}}",
     "[s]\n", "schema-deprecated@1:1"},
    {"not deprecated", PORT("{\"deprecated\":false}"), "[s]\nport = 1\n", ""},
    {"repeat forbidden", PORT("{\"x-params-unique\":true}"),
     "[s]\nport = 1\nport = 2\n", "schema-duplicate@3:1"},
    {"section repeat forbidden",
     "{\"properties\":{\"s\":{\"x-params-unique\":true}}}", "[s]\n[t]\n[s]\n",
     "schema-duplicate@3:1"},
    {"repeat allowed", PORT("{}"), "[s]\nport = 1\nport = 2\n", ""},
    {"the last value counts", PORT("{\"type\":\"integer\"}"),
     "[s]\nport = 1\nport = x\n", "schema-type@3:8"},
    {"an earlier bad value is reported", PORT("{\"type\":\"integer\"}"),
     "[s]\nport = x\nport = y\nport = 1\n", "schema-type@2:8 schema-type@3:8"},
    {"a repeated header adds to its section",
     "{\"properties\":{\"s\":{\"required\":[\"a\",\"b\"]}}}",
     "[s]\na = 1\n[t]\n[s]\nb = 2\n", ""},
    {"not", PORT("{\"not\":{\"const\":\"x\"}}"), "[s]\nport = x\n",
     "schema-invalid@2:8"},
// Alternatives with types of their own: the value is read as the first
// type it converts to, text last.
#define EITHER                                                                 \
    PORT("{\"anyOf\":[{\"const\":\"never\"},{\"type\":\"integer\"}]}")
    {"anyOf: an integer", EITHER, "[s]\nport = 13\n", ""},
    {"anyOf: the text", EITHER, "[s]\nport = never\n", ""},
    {"anyOf: neither", EITHER, "[s]\nport = x\n", "schema-invalid@2:8"},
    {"oneOf: a number or a list",
     PORT("{\"oneOf\":[{\"type\":\"number\"},{\"type\":\"array\","
          "\"minItems\":2}]}"),
     "[s]\nport = 1.5\n", ""},
#undef EITHER
};

std::string describe(const params::schema_report &report) {
    std::string out;
    for (const params::schema_finding &f : report.findings)
        out += (out.empty() ? "" : " ") + f.finding.rule + '@' +
               std::to_string(f.finding.where.line) + ':' +
               std::to_string(f.finding.where.column);
    return out;
}

std::string texts(const params::schema_report &report) {
    std::string out;
    for (const params::schema_finding &f : report.findings)
        out += f.finding.text + '\n';
    return out;
}

params::recording record_text(const char *conf) {
    return params::record(params::text(conf, "test.conf"));
}

TEST(SchemaCases, EachKeyword) {
    for (const schema_case &c : cases) {
        SCOPED_TRACE(c.what);
        const params::schema s = params::schema::load_text(c.schema);
        const params::schema_report report = s.validate(record_text(c.conf));
        EXPECT_EQ(describe(report), c.findings) << texts(report);
    }
}

TEST(SchemaCases, FindingTexts) {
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
    ASSERT_EQ(report.findings.size(), 1u);
    ASSERT_TRUE(report.findings[0].finding.related);
    EXPECT_EQ(report.findings[0].finding.related->where.line, 2u);
    EXPECT_TRUE(report.valid); // a repeat is no JSON Schema matter
}

struct suggestion_case {
    const char *name;
    std::vector<std::string> expected;
};

TEST(SchemaCases, DidYouMean) {
    const params::schema s = params::schema::load_text(
        "{\"properties\":{\"s\":{\"properties\":{\"max connections\":{},"
        "\"max log size\":{},\"log level\":{},\"path\":{},\"port\":{}},"
        "\"additionalProperties\":false}}}");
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
    const params::document doc = params::document::load_text(
        "[s]\nn = 1\nn = -2\nf = 1.5\nf = 2\nb = yes\nb = 0\nd = 1\nd = 0\n"
        "w = a\nw = b\nw = a\nw = a\nmany = 1\nmany = 2\nmany = 3\nmany = 4\n"
        "many = 5\nmany = 6\nx = inf\n");
    const nlohmann::json inferred =
        nlohmann::json::parse(params::schema::infer({doc}));
    const nlohmann::json &names = inferred["properties"]["s"]["properties"];
    EXPECT_EQ(names["n"], nlohmann::json::parse(R"({"type":"integer"})"));
    EXPECT_EQ(names["f"], nlohmann::json::parse(R"({"type":"number"})"));
    EXPECT_EQ(names["b"], nlohmann::json::parse(R"({"type":"boolean"})"));
    EXPECT_EQ(names["d"], nlohmann::json::parse(R"({"type":"integer"})"));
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
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        out += buffer;
    return ::pclose(p) == 0 ? out : "";
#else
    (void)dir, (void)pairs;
    return "";
#endif
}

TEST(SchemaCases, SameVerdictAsPythonJsonschema) {
    const params_test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    nlohmann::json pairs = nlohmann::json::array();
    std::string ours;
    for (const schema_case &c : cases) {
        const params::schema s = params::schema::load_text(c.schema);
        const params::recording r = record_text(c.conf);
        pairs.push_back({nlohmann::json::parse(s.resolved_json()),
                         nlohmann::json::parse(s.instance_json(r))});
        ours += std::string(c.what) + ": " +
                (s.validate(r).valid ? "True" : "False") + '\n';
    }
    const std::string verdicts = python_verdicts(dir, pairs);
    if (verdicts.empty())
        GTEST_SKIP() << "python3 with jsonschema is not available "
                        "(Debian: apt-get install python3-jsonschema)";
    std::string theirs;
    std::size_t at = 0;
    for (const schema_case &c : cases) {
        const std::size_t end = verdicts.find('\n', at);
        const std::string verdict =
            at < verdicts.size() ? verdicts.substr(at, end - at) : "";
        theirs += std::string(c.what) + ": " + verdict + '\n';
        at = end == std::string::npos ? end : end + 1;
    }
    EXPECT_EQ(theirs, ours);
}

} // namespace
