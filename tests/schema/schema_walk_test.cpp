// SPDX-License-Identifier: MIT
// The validation's walk against valijson's own: for every schema case, a
// table of the properties keywords' corners, and random files, both must
// give the same verdict and the same errors (path and text) in the same
// order, round after round (a name's earlier occurrences), with and
// without errors asked for.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include "instance_adapter.h"
#include "params/record.hpp"
#include "schema_case_table.h"
#include "schema_impl.h"
#include "walk.h"

namespace {

using namespace params::schema_detail;

// The path's steps are joined without a separator, then the description, one error to a line. As
// the errors keep their order, comparing two such texts also compares the order in which the two
// walks found them.
std::string listed(const valijson::ValidationResults &results) {
    std::string out;
    for (const valijson::ValidationResults::Error &e : results) {
        for (const std::string &step : e.context)
            out += step;
        out += ": " + e.description + '\n';
    }
    return out;
}

// How many rounds had errors: a table whose every file passes proves
// little.
std::size_t expect_same_walk(const std::string &schema_text,
                             const std::string &conf) {
    // Both inputs go into the trace, so a mismatch in a random file can be run again from the
    // output alone.
    SCOPED_TRACE(schema_text + "\n" + conf);
    const auto schema = load_schema(schema_text, "t.json", "", {});
    const params::recording r = params::record(params::text(conf, "test.conf"));
    const config_model m = build_model(*schema, r);
    // Keeping one walk over all rounds means that anything left over from an earlier round would
    // show as a difference from valijson, whose validator is made anew in each round.
    instance_walk walk; // one for every round, as the validation keeps it
    std::size_t failing = 0;
    // back counts the steps back through a name's occurrences, 0 being the first round. The
    // results and the instance are made inside the loop so that no error of one round is listed in
    // the next.
    for (std::size_t back = 0; back < validation_rounds(m); ++back) {
        SCOPED_TRACE("round " + std::to_string(back));
        instance in;
        instance_of(m, back, in);
        valijson::Validator valijson_walk;
        valijson::ValidationResults theirs, ours;
        const bool their_verdict = valijson_walk.validate(
            schema->compiled, instance_adapter(in.root), &theirs);
        EXPECT_EQ(walk.validate(schema->compiled, in.root, &ours),
                  their_verdict);
        EXPECT_EQ(listed(ours), listed(theirs));
        // A new walk with no place for errors: it may take a shorter way through the schema, but
        // its verdict must not change.
        EXPECT_EQ(instance_walk().validate(schema->compiled, in.root, nullptr),
                  their_verdict);
        // Counted by valijson's verdict, the reference, so the callers' minimum does not depend on
        // the walk under test.
        failing += their_verdict ? 0 : 1;
    }
    return failing;
}

TEST(SchemaWalk, EverySchemaCase) {
    std::size_t failing = 0;
    for (const params_test::schema_case &c : params_test::schema_cases) {
        SCOPED_TRACE(c.what);
        failing += expect_same_walk(c.schema, c.conf);
    }
    // Agreement on files that all pass would say little, so the table must give more than 20
    // failing rounds in total.
    EXPECT_GT(failing, 20u);
}

// PropertiesCorners runs each schema with the conf beside it. RandomFiles picks a schema and makes
// its own conf, and LaterRoundsHoldWhatEachRoundWould takes row 2 by its index, so a row put in
// before that one changes the schema it uses.
struct walk_case {
    const char *what;
    const char *schema;
    const char *conf;
};

// Where the properties keywords' order and early ends show.
const walk_case corners[] = {
    {"a failing member ends the patterns",
     R"({"patternProperties":{"^a":{"properties":{"x":{"type":"integer"}}},
         "^b":{"properties":{"x":{"type":"integer"}}}},
         "additionalProperties":false})",
     "[a1]\nx = q\n[a2]\nx = r\n[b1]\nx = s\n"},
    {"a property and a pattern both apply",
     R"({"properties":{"s":{"required":["k"]}},
         "patternProperties":{"^s$":{"properties":{"k":{"type":"integer"}}},
                              "s":{"maxProperties":0}}})",
     "[s]\nk = x\n"},
    {"additionalProperties as a schema",
     R"({"properties":{"s":{"properties":{"a":{}},
         "additionalProperties":{"type":"integer"}}}})",
     "[s]\na = x\nb = y\nc = 1\nd = z\n"},
    {"a name the schema forbids",
     R"({"properties":{"s":{"properties":{"x":false}}}})", "[s]\nx = 1\n"},
    {"a section the schema forbids", R"({"properties":{"s":false}})",
     "[s]\nx = 1\n"},
    {"properties inside allOf",
     R"({"properties":{"s":{"allOf":[{"properties":{"x":{"type":"integer"}}}],
         "properties":{"y":{"maxLength":2}}}}})",
     "[s]\nx = a\ny = abc\n"},
    {"a section's own keywords",
     R"({"properties":{"s":{"dependencies":{"a":["b"]},
         "propertyNames":{"maxLength":3},"maxProperties":1,
         "properties":{"a":{"type":"integer"}}}}})",
     "[s]\na = x\nlong = 2\n"},
    {"alternatives at the top", R"({"anyOf":[{"required":["x"]},
         {"required":["y"]}],"properties":{"z":{"required":["q"]}}})",
     "[z]\nn = 1\n"},
    {"if, then, else on a section",
     R"({"properties":{"s":{"if":{"required":["mode"]},
         "then":{"properties":{"port":{"type":"integer"}}},
         "else":{"required":["path"]}}}})",
     "[s]\nmode = a\nport = x\n[t]\n"},
    {"unknown names after a failing pattern",
     R"({"patternProperties":{"^p":{"type":"integer"}},
         "additionalProperties":false,
         "properties":{"":{"patternProperties":{"^p":{"type":"integer"}},
                           "additionalProperties":false}}})",
     "pa = x\npb = y\nq = 1\n"},
    {"list items",
     R"({"properties":{"s":{"properties":{"l":{"type":"array",
         "items":{"type":"integer"},"maxItems":2}}}}})",
     "[s]\nl = a, 2, b\nl = 1\nl = x y\n"},
    {"a recursive pattern match over many sections",
     R"({"patternProperties":{"^share-[0-9]+$":{"properties":{
         "path":{"pattern":"^/"}},"required":["path"]}},
         "additionalProperties":false})",
     "[share-1]\npath = /a\n[share-2]\npath = b\n[share-3]\n[other]\n"},
};

TEST(SchemaWalk, PropertiesCorners) {
    for (const walk_case &c : corners) {
        SCOPED_TRACE(c.what);
        // The count is of rounds, and a row may have several: in "list items" the name "l" occurs
        // three times. One failing round is enough for a row.
        EXPECT_GT(expect_same_walk(c.schema, c.conf), 0u); // each has errors
    }
}

// Random files over a few names, sections and values, against the
// corners' schemas: repeats, names in other cases, and sections both
// listed and matched by a pattern.
TEST(SchemaWalk, RandomFiles) {
    // Chosen to fit the corners' schemas: "a1" and "b2" match "^a" and "^b", "share-1" and
    // "share-22" match the share pattern, "s" is listed by name, and "S" and "X" repeat a name in
    // another case.
    const char *const sections[] = {"s",        "S", "a1", "b2",   "share-1",
                                    "share-22", "z", "",   "other"};
    const char *const names[] = {"x", "X",    "y",    "k",    "a",
                                 "b", "path", "port", "long", "l"};
    const char *const values[] = {"1",  "x",     "-5", "yes",  "a, b",
                                  "/p", "99999", "",   "1 2 3"};
    // The fixed seed gives the same sequence at each run, so a failure comes back when the test is
    // repeated.
    std::mt19937 random(2026);
    std::size_t failing = 0;
    for (int file = 0; file < 300; ++file) {
        std::string conf;
        const int lines = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            // About one line in four is a header. The 9, 10 and 9 in the remainders are the
            // lengths of the three arrays above and have to be changed along with them.
            if (random() % 4 == 0)
                conf += std::string("[") + sections[random() % 9] + "]\n";
            else
                conf += std::string(names[random() % 10]) + " = " +
                        values[random() % 9] + '\n';
        }
        const walk_case &c = corners[random() % std::size(corners)];
        SCOPED_TRACE(c.what);
        failing += expect_same_walk(c.schema, conf);
    }
    EXPECT_GT(failing, 50u);
}

// The later rounds' instances, made in turn with names dropping out as
// their occurrences run out, are the ones each round's own making gives.
TEST(SchemaWalk, LaterRoundsHoldWhatEachRoundWould) {
    // The schema serves only to build the model here; nothing is validated, only instances are
    // compared.
    const auto schema = load_schema(corners[2].schema, "t.json", "", {});
    std::mt19937 random(7);
    std::size_t compared = 0;
    for (int file = 0; file < 100; ++file) {
        std::string conf;
        // Thirty lines over three sections and four names make many names occur more than once,
        // and unevenly often. That gives several rounds for a file, with names that run out at
        // different ones.
        for (int i = 0; i < 30; ++i)
            conf += random() % 5 == 0
                        ? "[" + std::string(1, char('a' + random() % 3)) + "]\n"
                        : std::string(1, char('p' + random() % 4)) + " = " +
                              std::to_string(random() % 9) + '\n';
        SCOPED_TRACE(conf);
        const params::recording r =
            params::record(params::text(conf, "test.conf"));
        const config_model m = build_model(*schema, r);
        // One later_rounds serves the whole file and is asked for its rounds in rising order from
        // 1, as it carries state from one to the next. The free instance_of() builds each round
        // from the model alone and is the measure.
        later_rounds later(m);
        for (std::size_t back = 1; back < validation_rounds(m); ++back) {
            instance each, in_turn;
            instance_of(m, back, each);
            later.instance_of(back, in_turn);
            // Compared as JSON text, so a mismatch prints both instances in a readable form.
            EXPECT_EQ(to_json(in_turn.root), to_json(each.root));
            ++compared;
        }
    }
    // The inner loop does nothing for a file with a single round, so this makes sure that enough
    // rounds were compared.
    EXPECT_GT(compared, 100u);
}

} // namespace
