// SPDX-License-Identifier: MIT
// The validation walk (walk.h). The properties constraint is applied as
// valijson's visit of it applies it, step for step: `properties` in the
// order of its names, then each pattern in the order of its text (the
// first member that fails a pattern ends the patterns), then
// additionalProperties for the members no other matched, with valijson's
// own error texts. The instance's members are sorted by key as valijson's
// map of properties is, so the members a property names come in its order.
#include "walk.h"

#include <utility>

#include <valijson/validation_visitor.hpp>

#include "instance_adapter.h"

namespace params::schema_detail {
namespace {

using visitor = valijson::ValidationVisitor<instance_adapter>;

// valijson's visitors are strict about types, as its Validator is by
// default.
constexpr bool strict_types = true;

} // namespace

bool instance_walk::validate(const valijson::Subschema &schema,
                             const instance_node &root,
                             valijson::ValidationResults *results) {
    // member() adds one entry for each object level below, so an error in the value of key `b`
    // under root key `a` has the path `<root>`, `[a]`, `[b]`.
    const context where(1, "<root>");
    return this->schema(schema, root, results == nullptr ? nullptr : &where,
                        results);
}

// An object's constraints are applied here one by one; other values go to value(). What a valijson
// visitor descends into, such as an array's elements, stays with valijson and does not come back
// to this walk.
bool instance_walk::schema(const valijson::Subschema &schema,
                           const instance_node &node, const context *where,
                           valijson::ValidationResults *results) {
    if (node.what != instance_node::kind::object)
        return value(schema, node, where, results);
    const instance_adapter target(node);
    // The flag is not a constraint, so applying the constraints would not notice it.
    if (schema.getAlwaysInvalid())
        return false;
    valijson::Subschema::ApplyFunction each =
        [&](const valijson::constraints::Constraint &c) {
            if (const auto *p = dynamic_cast<const properties_constraint *>(&c))
                return properties(*p, node, where, results);
            visitor v(target, where == nullptr ? context{} : *where,
                      strict_types, results, regexes_);
            return c.accept(v);
        };
    // applyStrict stops at the first failing constraint, enough for a bare verdict; apply runs
    // them all so that each can add its errors.
    return results == nullptr ? schema.applyStrict(each) : schema.apply(each);
}

// A remembered verdict carries no errors, so it is used only when nothing is recorded; otherwise
// valijson judges the value afresh.
bool instance_walk::value(const valijson::Subschema &schema,
                          const instance_node &node, const context *where,
                          valijson::ValidationResults *results) {
    const auto judge = [&] {
        return visitor(instance_adapter(node),
                       where == nullptr ? context{} : *where, strict_types,
                       results, regexes_)
            .validateSchema(schema);
    };
    if (results != nullptr)
        return judge();
    kind_verdicts &kinds = kinds_of(schema);
    if (!kinds.kind_only)
        return judge();
    // The kind is the index, so the enumerators of instance_node::kind must stay within 0 to 5,
    // the size of the table.
    signed char &verdict = kinds.verdict[static_cast<int>(node.what)];
    if (verdict < 0)
        verdict = judge() ? 1 : 0;
    return verdict == 1;
}

// Entries are keyed by the subschema's address, so the schema must stay in place, unchanged, for
// as long as the walk is used.
instance_walk::kind_verdicts &
instance_walk::kinds_of(const valijson::Subschema &schema) {
    const auto [at, added] = kinds_.try_emplace(&schema);
    kind_verdicts &kinds = at->second;
    if (!added)
        return kinds;
    // A subschema without constraints stays kind_only: it accepts every kind, so one verdict for
    // each still holds.
    kinds.kind_only = !schema.getAlwaysInvalid();
    valijson::Subschema::ApplyFunction each =
        [&](const valijson::constraints::Constraint &c) {
            const auto *type =
                dynamic_cast<const valijson::constraints::TypeConstraint *>(&c);
            // A `type` may also list whole schemas, which can look into the value; one of those is
            // enough to rule the shortcut out.
            std::size_t schema_types = 0;
            if (type != nullptr)
                type->applyToSchemaTypes([&](unsigned, const auto *) {
                    ++schema_types;
                    return true;
                });
            // One other keyword clears the flag for good: with `type` and `minLength` together,
            // two strings can get different verdicts.
            kinds.kind_only = kinds.kind_only && type && schema_types == 0;
            return true;
        };
    schema.apply(each);
    return kinds;
}

// Three passes share `plans`, `matched` and `matches`: listed names, patterns, then the members
// neither has matched. `where` must be set whenever `results` is.
bool instance_walk::properties(const properties_constraint &constraint,
                               const instance_node &object,
                               const context *where,
                               valijson::ValidationResults *results) {
    constraint_plan &plan = plan_of(constraint);
    const std::vector<instance_member> &members = object.members();
    std::vector<const member_plan *> plans(members.size());
    std::vector<bool> matched(members.size(), false);
    std::size_t matches = 0;
    bool validated = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The pointer stays good while later keys are added, because an unordered_map does not
        // move its elements when it grows.
        plans[i] = &plan_of(plan, members[i]);
        if (plans[i]->property == nullptr)
            continue;
        // Marked before it is judged, so a listed member that fails is not judged again as an
        // additional one.
        matched[i] = true, ++matches;
        if (member(*plans[i]->property, members[i], where, results))
            continue;
        if (results == nullptr)
            return false;
        // member() has already added the errors from inside the value, so this object's own error
        // follows them.
        results->pushError(*where, "Failed to validate against schema "
                                   "associated with property name '" +
                                       *members[i].key + "'.");
        validated = false;
    }
    for (std::size_t p = 0; p < plan.patterns.size(); ++p) {
        bool failed = false;
        for (std::size_t i = 0; i < members.size() && !failed; ++i) {
            if (!plans[i]->patterns[p])
                continue;
            // Counted once however many rules match: if `a` is listed and `^a` matches `a` and
            // `ab`, `matches` goes from 1 to 2, not 3.
            if (!matched[i])
                matched[i] = true, ++matches;
            if (member(*plan.pattern_schemas[p], members[i], where, results))
                continue;
            if (results != nullptr)
                results->pushError(*where, "Failed to validate against schema "
                                           "associated with pattern '" +
                                               plan.pattern_texts[p] + "'.");
            validated = false, failed = true;
        }
        // Members this pattern had not reached stay unmatched unless something earlier matched
        // them, and are then treated as additional.
        if (failed)
            break;
    }
    const valijson::Subschema *additional =
        constraint.getAdditionalPropertiesSubschema();
    // Without a subschema for the rest, one unmatched member fails the object, and only the first
    // such member is named in an error.
    if (additional == nullptr) {
        if (matches == members.size())
            return validated;
        for (std::size_t i = 0; results != nullptr && i < members.size(); ++i)
            if (!matched[i]) {
                results->pushError(
                    *where, "Object contains a property that could not be "
                            "validated using 'properties' or "
                            "'additionalProperties' constraints: '" +
                                *members[i].key + "'.");
                break;
            }
        return false;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (matched[i] || member(*additional, members[i], where, results))
            continue;
        if (results == nullptr)
            return false;
        results->pushError(
            *where, "Failed to validate against additional properties schema");
        validated = false;
    }
    return validated;
}

bool instance_walk::member(const valijson::Subschema &schema,
                           const instance_member &m, const context *where,
                           valijson::ValidationResults *results) {
    // A member that passes adds no error, so its verdict comes first, with
    // no path: nearly every member passes.
    if (this->schema(schema, m.value, nullptr, nullptr))
        return true;
    // This also guards the copy below, since `where` may be null when nothing is recorded.
    if (results == nullptr)
        return false;
    // The path is copied so that the caller's stays the same for the next member.
    context inner = *where;
    inner.push_back('[' + *m.key + ']');
    return this->schema(schema, m.value, &inner, results);
}

instance_walk::constraint_plan &
instance_walk::plan_of(const properties_constraint &constraint) {
    const auto [at, added] = plans_.try_emplace(&constraint);
    constraint_plan &plan = at->second;
    if (!added)
        return plan;
    constraint.applyToProperties(
        [&](const auto &name, const valijson::Subschema *schema) {
            plan.properties.emplace(std::string(name.c_str()), schema);
            return true;
        });
    constraint.applyToPatternProperties(
        [&](const auto &pattern, const valijson::Subschema *schema) {
            // The three vectors grow together: index p means the same pattern in each of them and
            // in every member_plan.
            plan.pattern_texts.emplace_back(pattern.c_str());
            plan.patterns.push_back(compiled(plan.pattern_texts.back()));
            plan.pattern_schemas.push_back(schema);
            return true;
        });
    return plan;
}

std::regex instance_walk::compiled(const std::string &pattern) const {
    if (patterns_ != nullptr)
        if (const auto known = patterns_->find(pattern);
            known != patterns_->end())
            return known->second; // a copy shares the compiled automaton
    return std::regex(pattern);
}

// Found by the key string's address, not its text: members pointing at one string share a plan,
// while an equal key stored elsewhere gets its own. The strings must outlive the walk's use, or a
// reused address would find another key's plan.
const instance_walk::member_plan &
instance_walk::plan_of(constraint_plan &plan, const instance_member &m) {
    const auto [at, added] = plan.members.try_emplace(m.key);
    member_plan &mine = at->second;
    if (!added)
        return mine;
    if (const auto p = plan.properties.find(*m.key); p != plan.properties.end())
        mine.property = p->second;
    mine.patterns.reserve(plan.patterns.size());
    // regex_search accepts a match anywhere in the key, so `port` also takes `export`; only an
    // anchored `^port` would not.
    for (const std::regex &pattern : plan.patterns)
        mine.patterns.push_back(std::regex_search(*m.key, pattern));
    return mine;
}

} // namespace params::schema_detail
