// SPDX-License-Identifier: MIT
// The bundled schema against the bundled files: server.conf is clean, a
// file with a slip of each kind has each finding at its place; infer's
// schema for each bundled file validates that file clean.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "params/schema.hpp"

namespace {

// The std::string() around the macro matters: with two string literals joined by + the expression
// would be adding pointers and would not compile.
const std::string examples = std::string(PARAMS_SOURCE_DIR) + "/examples";

// One line for each finding, "line:column rule text", in the report's order, so a single
// comparison checks number, order, place and wording. A report without findings gives "", which
// the clean tests expect. The finding's file, level and suggestions are not in the text, so a test
// that cares for them must check them apart.
std::string describe(const params::schema_report &report) {
    std::string out;
    for (const params::schema_finding &f : report.findings)
        out += std::to_string(f.finding.where.line) + ':' +
               std::to_string(f.finding.where.column) + ' ' + f.finding.rule +
               ' ' + f.finding.text + '\n';
    return out;
}

TEST(SchemaExample, ServerConfIsClean) {
    const params::schema s =
        params::schema::load(examples + "/server.schema.json");
    const params::schema_report report =
        s.validate(params::file(examples + "/server.conf"));
    EXPECT_TRUE(report.valid);
    EXPECT_EQ(describe(report), "");
}

TEST(SchemaExample, EachSlipAtItsPlace) {
    const params::schema s =
        params::schema::load(examples + "/server.schema.json");
    const std::string conf =
        std::string(PARAMS_TEST_DATA_DIR) + "/server-typos.conf";
    const params::schema_report report = s.validate(params::file(conf));
    EXPECT_FALSE(report.valid);
    // An unknown or deprecated name is placed at the name, a value of the wrong type at the value.
    // With "smb port" starting at column 5 its eight characters end at 12, and " = " puts the
    // value at 16; "use sendfile" ends at 16, so its value is at 20.
    EXPECT_EQ(describe(report),
              "4:5 schema-unknown-name unknown name \"max conections\" in "
              "section \"global\"; did you mean \"max connections\"?\n"
              "5:16 schema-type \"smb port\" is not an integer: \"543x\"\n"
              "6:20 schema-type \"use sendfile\" is not a boolean: \"yse\"\n"
              "7:5 schema-deprecated \"domain master\" is deprecated\n");
    for (const params::schema_finding &f : report.findings)
        EXPECT_EQ(f.finding.where.file, conf);
    // ASSERT ends the test here when the report is empty, before findings[0] is read.
    ASSERT_FALSE(report.findings.empty());
    EXPECT_EQ(report.findings[0].suggestions,
              std::vector<std::string>{"max connections"});
    // The fourth finding is the deprecated "domain master": a warning.
    EXPECT_EQ(report.findings[3].finding.level, params::lint_level::warning);
}

TEST(SchemaExample, WhatTheSchemaSaysOfAName) {
    const params::schema s =
        params::schema::load(examples + "/server.schema.json");
    EXPECT_EQ(s.type_of("global", "max connections"),
              params::schema_type::integer);
    // Section and name are found whatever their case, and a run of blanks counts as one.
    EXPECT_EQ(s.type_of("Global", "MAX   connections"),
              params::schema_type::integer);
    EXPECT_EQ(s.type_of("scratch", "read only"), params::schema_type::boolean);
    EXPECT_EQ(s.type_of("scratch", "write list"), params::schema_type::array);
    EXPECT_EQ(s.type_of("global", "no such name"), std::nullopt);
    // default_of() gives text whatever the type, so an integer's default compares with "445" and a
    // boolean's with "false". A name without a default gives std::nullopt, not an empty string.
    EXPECT_EQ(s.default_of("global", "smb port"), "445");
    EXPECT_EQ(s.default_of("global", "use sendfile"), "false");
    EXPECT_EQ(s.default_of("global", "security"), "user");
    EXPECT_EQ(s.default_of("global", "server name"), std::nullopt);
    EXPECT_EQ(s.description_of("homes", "path"),
              "The shared folder, absolute.");
}

TEST(SchemaInfer, EachExampleValidatesCleanAgainstItsOwn) {
    std::vector<std::string> files;
    // The iterator's order is unspecified, which does no harm because each file is checked on its
    // own. It does not go down into subfolders.
    for (const auto &entry : std::filesystem::directory_iterator(examples))
        if (entry.path().extension() == ".conf")
            files.push_back(entry.path().string());
    // Without this floor an empty folder or a changed extension would let the loop below run zero
    // times and the test pass.
    ASSERT_GE(files.size(), 2u);
    // diagnostics.conf includes files that stop their parse on purpose.
    params::load_options load;
    // Includes are turned off twice, here for the document infer() reads and in the parse options
    // for the recording that is validated. Both have to agree, or one side would hold names the
    // other never saw.
    load.follow_includes = false;
    params::options parse = params::record_options();
    parse.follow_includes = false;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        // infer() returns the schema as JSON text, so it goes back through load_text() and has to
        // be loadable as well as right.
        const std::string inferred =
            params::schema::infer({params::document::load(file, load)});
        const params::schema s = params::schema::load_text(inferred);
        const params::schema_report report =
            s.validate(params::record(params::file(file), parse));
        EXPECT_TRUE(report.valid);
        EXPECT_EQ(describe(report), "");
    }
}

} // namespace
