// SPDX-License-Identifier: MIT
// Schemas that cannot be used: each a params::schema_error that names the
// schema file and the place in it. And the $refs that can.
#include <string>

#include <gtest/gtest.h>

#include "params/schema.hpp"
#include "support/temp_dir.h"

namespace {

// A row's text must fail to load. The place is compared whole and has three forms: "line:column"
// where the text is not JSON, a path of keys such as "/type" where it is JSON but wrong, and ""
// where the error is about the schema as a whole. The problem only has to occur somewhere in the
// message.
struct bad_schema {
    const char *what;
    const char *text;
    const char *place;   // schema_error::place()
    const char *problem; // a part of what()
};

// The first two places can be counted: "oops" stands on the third line after two blanks, so 3:3,
// and the cut short text has nine characters, so the error is at 1:10, just past its end. The
// recursive rows cover a cycle between two definitions and a "#" that leads back to the root from
// within.
const bad_schema bad_schemas[] = {
    {"not JSON", "{\n  \"type\": \"object\",\n  oops\n}", "3:3",
     "invalid JSON"},
    {"cut short", "{\"type\": ", "1:10", "invalid JSON"},
    {"not an object", "[1, 2]", "", "a schema is a JSON object"},
    {"a type that is none", "{\"properties\":{\"s\":{\"type\":\"int\"}}}",
     "/properties/s/type", "must name JSON types"},
    {"a type that is a number", "{\"type\":5}", "/type",
     "must name JSON types"},
    {"a bad pattern",
     "{\"properties\":{\"s\":{\"properties\":{\"n\":{\"pattern\":\"(a\"}}}}}",
     "/properties/s/properties/n/pattern", "not a valid regular expression"},
    {"a bad pattern key", "{\"patternProperties\":{\"[a-\":{}}}",
     "/patternProperties/[a-", "not a valid regular expression"},
    {"a $ref to nothing",
     "{\"properties\":{\"s\":{\"$ref\":\"#/definitions/x\"}}}",
     "/properties/s/$ref", "names nothing there"},
    {"a $ref to itself",
     "{\"definitions\":{\"a\":{\"$ref\":\"#/definitions/b\"},\"b\":{\"$ref\":"
     "\"#/definitions/a\"}},\"properties\":{\"s\":{\"$ref\":\"#/definitions/"
     "a\"}}}",
     "/definitions/a/$ref", "is recursive"},
    {"a schema inside itself",
     "{\"properties\":{\"s\":{\"properties\":{\"n\":{\"$ref\":\"#\"}}}}}",
     "/properties/s/properties/n/$ref", "is recursive"},
    {"a $ref to a file, from text", "{\"$ref\":\"other.json\"}", "/$ref",
     "no folder"},
    {"valijson refuses it", "{\"properties\":{\"s\":{\"minimum\":\"one\"}}}",
     "", "invalid schema"},
};

TEST(SchemaLoad, BadSchemas) {
    for (const bad_schema &b : bad_schemas) {
        SCOPED_TRACE(b.what);
        try {
            params::schema::load_text(b.text, "bad.json");
            // ADD_FAILURE rather than FAIL, so the rows after this one still run.
            ADD_FAILURE() << "loaded";
        } catch (const params::schema_error &e) {
            EXPECT_EQ(e.file(), "bad.json");
            EXPECT_EQ(e.place(), b.place);
            EXPECT_NE(std::string(e.what()).find(b.problem), std::string::npos)
                << e.what();
            // A line and column follow the file name directly, "bad.json:3:3", while a path or no
            // place comes after a colon and a blank. For an empty place *b.place is the closing
            // NUL, no digit, so it takes ": " too.
            const std::string after =
                *b.place >= '0' && *b.place <= '9' ? ":" : ": ";
            // rfind() with position 0 can match only at the start, so this checks the message's
            // beginning.
            EXPECT_EQ(std::string(e.what()).rfind("bad.json" + after, 0), 0u)
                << e.what();
        }
    }
}

// gtest makes a new fixture for each TEST_F, so each test has a dir of its own. Load() returns the
// error's message or "loaded"; a schema taken by mistake then shows up as a text that lacks the
// expected one. It writes the same main.json at each call, so a row's text replaces the one
// before.
struct SchemaRefs : ::testing::Test {
    params_test::TempDir dir;
    std::string Load(const std::string &main) {
        const std::string path = dir.Write("schemas/main.json", main);
        try {
            params::schema::load(path);
            return "loaded";
        } catch (const params::schema_error &e) {
            return e.what();
        }
    }
};

// A chain of two files: main.json refers to sub/share.json, which refers to "types.json". That
// file lies in schemas, not in schemas/sub, so a $ref is resolved from the main schema's folder
// and not from that of the file it stands in.
TEST_F(SchemaRefs, RefsToFilesInTheFolder) {
    dir.Write(
        "schemas/types.json",
        "{\"definitions\":{\"port\":{\"type\":\"integer\",\"maximum\":9}}}");
    dir.Write("schemas/sub/share.json",
              "{\"properties\":{\"port\":{\"$ref\":\"types.json#/definitions/"
              "port\"}}}");
    const std::string path =
        dir.Write("schemas/main.json",
                  "{\"properties\":{\"s\":{\"$ref\":\"sub/share.json\"}}}");
    const params::schema s = params::schema::load(path);
    EXPECT_EQ(s.type_of("s", "port"), params::schema_type::integer);
    // 10 is above the maximum of 9 in types.json, so the finding shows that the target's limits
    // came along with its type.
    const params::schema_report report =
        s.validate(params::text("[s]\nport = 10\n", "t.conf"));
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].finding.rule, "schema-range");
}

TEST_F(SchemaRefs, RefsThatCannotBeFollowed) {
    // outside.json does exist, so its row is refused for where it lies and not for being missing.
    // In broken.json the stray "}" is the seventh character, hence 1:7 in the table.
    dir.Write("outside.json", "{}");
    dir.Write("schemas/loop.json", "{\"$ref\":\"loop.json\"}");
    dir.Write("schemas/broken.json", "{\"a\": }");
    const std::string main_file = dir / "schemas/main.json";
    struct row {
        const char *ref, *expected;
    };
    const row rows[] = {
        {"missing.json", "/properties/s/$ref: $ref \"missing.json\" names a "
                         "missing file"},
        {"../outside.json", "/properties/s/$ref: $ref \"../outside.json\" is "
                            "outside the schema's folder"},
        {"/etc/passwd", "is outside the schema's folder"},
        {"loop.json", "/$ref: $ref \"loop.json\" is recursive"},
        {"broken.json", "broken.json:1:7: invalid JSON"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.ref);
        const std::string what =
            Load(std::string("{\"properties\":{\"s\":{\"$ref\":\"") + r.ref +
                 "\"}}}");
        EXPECT_NE(what.find(r.expected), std::string::npos) << what;
    }
    // The message opens with the full path of the schema that holds the failing $ref, here
    // main.json, not the file it asks for.
    EXPECT_EQ(Load("{\"properties\":{\"s\":{\"$ref\":\"missing.json\"}}}")
                  .rfind(main_file + ": ", 0),
              0u);
}

TEST_F(SchemaRefs, SizeLimit) {
    // 18 characters of JSON around 2000 of text make 2018 bytes, over the limit of 1000 set below
    // but within the default one.
    const std::string big =
        "{\"description\":\"" + std::string(2000, 'x') + "\"}";
    const std::string path = dir.Write("schemas/big.json", big);
    params::schema_load_options small;
    small.max_size = 1000;
    EXPECT_THROW(params::schema::load(path, small), params::schema_error);
    EXPECT_NO_THROW(params::schema::load(path));
    EXPECT_THROW(params::schema::load_text(big, "big.json", "", small),
                 params::schema_error);
    // $refs that multiply one another's size are held to the limit too.
    std::string doubling = "{\"definitions\":{\"d0\":{\"description\":\"x\"}";
    // Each definition refers twice to the one before, so d24 followed to the end holds 2^24 copies
    // of d0. Already d12 has 4096 of them, and at 19 bytes each that is 77824 bytes, more than the
    // 65536 allowed below. The text itself stays under 2000 bytes, so a check of the text's length
    // alone would let it through.
    for (int i = 1; i <= 24; ++i)
        doubling += ",\"d" + std::to_string(i) +
                    "\":{\"allOf\":[{\"$ref\":\"#/"
                    "definitions/d" +
                    std::to_string(i - 1) + "\"},{\"$ref\":\"#/definitions/d" +
                    std::to_string(i - 1) + "\"}]}";
    doubling += "}}";
    small.max_size = 1 << 16;
    EXPECT_THROW(
        params::schema::load_text(doubling, "doubling.json", "", small),
        params::schema_error);
}

// A file that cannot be opened gives the same exception type as a bad schema, with the path as it
// was passed.
TEST(SchemaLoad, MissingFile) {
    try {
        params::schema::load("/nonexistent/schema.json");
        ADD_FAILURE() << "loaded";
    } catch (const params::schema_error &e) {
        EXPECT_EQ(e.file(), "/nonexistent/schema.json");
        EXPECT_NE(std::string(e.what()).find("cannot be read"),
                  std::string::npos);
    }
}

} // namespace
