// SPDX-License-Identifier: MIT
// The table of schema cases, keyword by keyword, each firing and not: a
// schema, a file, and the findings (rule@line:column) it should give. The
// cases test puts it to the validation and to Python's jsonschema; the walk
// test puts it to valijson's own walk.
#ifndef PARAMS_TESTS_SCHEMA_CASE_TABLE_H
#define PARAMS_TESTS_SCHEMA_CASE_TABLE_H

namespace params_test {

// A row is four string literals, so it needs no construction of its own and the same table can
// serve several tests. The tests load the schema, parse the conf and compare the findings as text,
// so a change in how a position is counted shows up as a changed row and not as a changed test.
struct schema_case {
    // The label is what a failure is traced by, and it also starts the row's line when the
    // verdicts are compared with Python's. Two rows with one label would be hard to tell apart
    // there.
    const char *what;
    // The schema as JSON text. Most rows wrap the schema of a single value in PORT, which forbids
    // other names and sections, so a misspelt name in the conf would add a finding of its own.
    // Rows about the section itself, such as the required ones, write the schema out in full.
    const char *schema;
    // The whole file, newlines included, so the line numbers in the findings count from its first
    // byte. It is read as a C string and its length is taken with strlen, so a row cannot hold a
    // NUL: what came after it would be lost.
    const char *conf;
    // Lines and columns count from 1, and the findings are listed in the order they are reported.
    // A finding about a value points at the value: in "port = 8o" the 8 is the eighth character,
    // hence 2:8. One about a name, such as an unknown or repeated one, points at the name, in
    // column 1 unless it is indented. A missing name points at its section's header, or at 0:0
    // when there is no header to point at. An empty string means that no finding may appear.
    const char *findings; // "rule@line:column" each, joined by spaces
};

// A section "s" whose "port" has the schema PORT, nothing else allowed
// (the tests use it too).
#define PORT(port)                                                             \
    "{\"properties\":{\"s\":{\"properties\":{\"port\":" port                   \
    "},\"additionalProperties\":false}},\"additionalProperties\":false}"

// Being inline, the table is one object however many sources include this header. The rows come in
// pairs around a limit where they can: 65535 passes a maximum of 65535, and 65536 and 0 do not
// pass the range from 1. The twenty-digit value is too big for a 64-bit integer, so it fails as a
// type and not as a range. For the folded blanks the column is still that of the raw line: "max",
// a blank, a tab, a blank, "connections" and " = " take 20 characters, so the value is at 21.
inline const schema_case schema_cases[] = {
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

} // namespace params_test

#endif // PARAMS_TESTS_SCHEMA_CASE_TABLE_H
