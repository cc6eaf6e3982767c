// SPDX-License-Identifier: MIT
// schema::get(): a document's value read as the schema's type, the schema's
// default where the file lacks the name, and the errors of each.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "params/schema.hpp"

namespace {

using params::schema_value;
using strings = std::vector<std::string>;

// The last four names are the odd ones: "untyped" has a default but no type, "either" has two
// types but no default, and the last two have a string as the default of an integer. Such a
// default does not stop the schema from loading; it is converted when get() needs it.
const char *const schema_text = R"({
  "properties": {
    "global": {
      "properties": {
        "port": {"type": "integer", "default": 445},
        "ratio": {"type": "number", "default": 0.5},
        "sendfile": {"type": "boolean", "default": false},
        "hosts": {"type": "array", "items": {"type": "string"},
                  "default": ["a", "b"]},
        "name": {"type": "string", "default": "srv"},
        "untyped": {"default": 12},
        "either": {"type": ["integer", "string"]},
        "bad default": {"type": "integer", "default": "many"},
        "quoted default": {"type": "integer", "default": "80"}
      }
    }
  }
})";

const char *const conf_text = "[global]\n"
                              "port = 8080\n"
                              "ratio = 2.5\n"
                              "sendfile = Yes\n"
                              "hosts = x, y  z\n"
                              "name = 12\n"
                              "untyped = 7\n"
                              "either = many\n"
                              "extra = 1\n";

// The name given here is what a schema_error reports as its file.
params::schema test_schema() {
    return params::schema::load_text(schema_text, "test.schema.json");
}

// The name set in the options is the file a conversion_error reports, "t.conf", as the text comes
// from no file.
params::document test_document(const std::string &text = conf_text) {
    params::load_options o;
    o.name = "t.conf";
    return params::document::load_text(text, o);
}

struct value_case {
    const char *name;
    schema_value expected;
};

TEST(SchemaValue, TheFilesValueAsTheSchemasType) {
    // The type of each expected value counts as well: 8080LL is an integer, while "12" has to be a
    // std::string because the schema calls "name" a string. For "either" the integer is tried
    // first, "many" is not one, and the string takes it.
    const value_case cases[] = {
        {"port", 8080LL},
        {"ratio", 2.5},
        {"sendfile", true},
        {"hosts", strings{"x", "y", "z"}},
        {"name", std::string("12")},     // a string stays one
        {"untyped", std::string("7")},   // no type: the text
        {"either", std::string("many")}, // the first type that reads it
        {"extra", std::string("1")},     // unknown to the schema: the text
    };
    const params::schema s = test_schema();
    const params::document d = test_document();
    for (const value_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.get(d, "global", c.name), c.expected);
    }
}

TEST(SchemaValue, TheDefaultConvertedWhenTheFileLacksTheName) {
    // Defaults go through the same types as values: the JSON string "80" becomes the integer 80,
    // and the JSON number 12 without a type comes back as the text "12".
    const value_case cases[] = {
        {"port", 445LL},
        {"ratio", 0.5},
        {"sendfile", false},
        {"hosts", strings{"a", "b"}},
        {"name", std::string("srv")},
        {"untyped", std::string("12")},
        {"quoted default", 80LL},
    };
    const params::schema s = test_schema();
    // The section is there but empty, so each name in the table has to fall back to its default.
    const params::document d = test_document("[global]\n");
    for (const value_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.get(d, "global", c.name), c.expected);
    }
}

TEST(SchemaValue, NothingWhereNeitherHasTheName) {
    const params::schema s = test_schema();
    const params::document d = test_document();
    EXPECT_EQ(s.get(d, "global", "nowhere"), std::nullopt);
    EXPECT_EQ(s.get(d, "global", "either"), schema_value("many"));
    EXPECT_EQ(s.get(test_document("[global]\n"), "global", "either"),
              std::nullopt); // typed, but no default
    // The default of "port" belongs to the section "global" and is not lent to another section.
    EXPECT_EQ(s.get(d, "other", "port"), std::nullopt);
}

TEST(SchemaValue, AValueTheTypeRefusesIsLocatedInTheFile) {
    const params::schema s = test_schema();
    // "port" stands on the third line, which the error has to report. 1e999 is well formed but too
    // large for a double, so "ratio" must be refused too and not come back as infinity.
    const params::document d =
        test_document("[global]\nname = x\nport = 80a\nratio = 1e999\n");
    try {
        s.get(d, "global", "port");
        FAIL() << "no conversion_error";
    } catch (const params::conversion_error &e) {
        EXPECT_STREQ(e.what(), "t.conf:3: \"port\" is not an integer: \"80a\"");
        EXPECT_EQ(e.file(), "t.conf");
        EXPECT_EQ(e.line(), 3u);
        EXPECT_EQ(e.name(), "port");
    }
    EXPECT_THROW(s.get(d, "global", "ratio"), params::conversion_error);
}

TEST(SchemaValue, ADefaultTheTypeRefusesIsTheSchemas) {
    const params::schema s = test_schema();
    try {
        // The file lacks the name, so the fault lies with the default: a schema_error that names
        // the schema file, in place of a conversion_error that names the configuration file.
        s.get(test_document("[global]\n"), "global", "bad default");
        FAIL() << "no schema_error";
    } catch (const params::schema_error &e) {
        EXPECT_EQ(e.file(), "test.schema.json");
        EXPECT_STREQ(e.what(),
                     "test.schema.json: section \"global\": the default "
                     "\"bad default\" is not an integer: \"many\"");
    }
}

} // namespace
