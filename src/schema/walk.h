// SPDX-License-Identifier: MIT
// The instance's validation as valijson's Validator makes it: the same
// verdict and the same errors, in the same order. Every keyword but one is
// valijson's own visit; an object's properties, patternProperties and
// additionalProperties (valijson's PropertiesConstraint) are applied here,
// because valijson's way of applying them is what a file's validation
// spent most of its time on: it looks every name a schema lists up in
// every object, compiles each pattern again at every object, and copies a
// member's path on the way down whether or not the member fails. Here the
// subschemas a key takes are found once for each key and constraint, and
// a member's path is made only when the member has failed.
#ifndef PARAMS_SCHEMA_WALK_H
#define PARAMS_SCHEMA_WALK_H

#include <cstddef>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include <valijson/constraints/concrete_constraints.hpp>
#include <valijson/subschema.hpp>
#include <valijson/validation_results.hpp>

#include "schema_impl.h"

namespace params::schema_detail {

class instance_walk {
  public:
    // `patterns`: the schema's, compiled at its load (others are compiled
    // here).
    explicit instance_walk(const compiled_patterns *patterns = nullptr)
        : patterns_(patterns) {}

    // What valijson::Validator().validate(schema, instance_adapter(root),
    // results) returns, and the errors it adds to `results` (when set).
    // The walk keeps what it found of the schema's keys: one walk serves
    // any number of instances made from the same model.
    bool validate(const valijson::Subschema &schema, const instance_node &root,
                  valijson::ValidationResults *results);

  private:
    using context = std::vector<std::string>;
    using properties_constraint = valijson::constraints::PropertiesConstraint;

    // The subschemas of a constraint that one key takes.
    struct member_plan {
        const valijson::Subschema *property = nullptr; // from `properties`
        std::vector<bool> patterns;                    // each pattern's match
    };
    // A constraint's keywords as valijson parsed them: `patterns` in
    // valijson's order (its map's), and the plans of the keys seen so far,
    // by the instance's own key strings.
    struct constraint_plan {
        std::unordered_map<std::string, const valijson::Subschema *> properties;
        std::vector<std::string> pattern_texts;
        std::vector<std::regex> patterns;
        std::vector<const valijson::Subschema *> pattern_schemas;
        std::unordered_map<const std::string *, member_plan> members;
    };

    // A subschema whose verdict on a value depends on the value's kind
    // alone: its only keyword is a `type` of type names, as nearly every
    // name's schema is. valijson judges each kind the first time it comes.
    struct kind_verdicts {
        bool kind_only = false;
        signed char verdict[6] = {-1, -1, -1, -1, -1, -1}; // -1: not yet
    };

    // `where` is the node's path, or null when nothing is being recorded
    // (results null): then only the verdict counts.
    bool schema(const valijson::Subschema &schema, const instance_node &node,
                const context *where, valijson::ValidationResults *results);
    bool properties(const properties_constraint &constraint,
                    const instance_node &object, const context *where,
                    valijson::ValidationResults *results);
    bool value(const valijson::Subschema &schema, const instance_node &node,
               const context *where, valijson::ValidationResults *results);
    kind_verdicts &kinds_of(const valijson::Subschema &schema);
    bool member(const valijson::Subschema &schema, const instance_member &m,
                const context *where, valijson::ValidationResults *results);
    constraint_plan &plan_of(const properties_constraint &constraint);
    std::regex compiled(const std::string &pattern) const;
    const member_plan &plan_of(constraint_plan &plan, const instance_member &m);

    const compiled_patterns *patterns_;
    // valijson's cache of the `pattern` keyword's regexes, for its visits.
    std::unordered_map<std::string, std::regex> regexes_;
    std::unordered_map<const properties_constraint *, constraint_plan> plans_;
    std::unordered_map<const valijson::Subschema *, kind_verdicts> kinds_;
};

} // namespace params::schema_detail

#endif // PARAMS_SCHEMA_WALK_H
