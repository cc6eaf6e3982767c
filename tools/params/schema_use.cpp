// SPDX-License-Identifier: MIT
#include "schema_use.h"

#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>

#ifdef PARAMS_HAVE_SCHEMA
#include "params/convert.hpp"
#include "params/lint.hpp"
#include "params/schema.hpp"
#endif

namespace params_cli {

#ifdef PARAMS_HAVE_SCHEMA

// Adapts the schema library to the command's own types, or stands in for it when the build lacks
// the schema layer. SchemaFor picks a path, Load turns it into a Schema, and the methods then work
// on the library object in Data, which copies of a Schema share. Library findings become the
// lint's Problems through ProblemOf. Data also caches the resolved JSON, parsed on first use. The
// second half defines the same public functions with empty answers, so callers link either way.
struct Schema::Data {
    params::schema schema;
    // The schema with its $refs in place, read when first asked for: a
    // lint does not need it.
    const nlohmann::json &Resolved() const {
        if (!resolved)
            resolved = nlohmann::json::parse(schema.resolved_json());
        return *resolved;
    }
    mutable std::optional<nlohmann::json> resolved;
};

bool HaveSchemaSupport() { return true; }

namespace {

using json = nlohmann::json;

Location LocationOf(const params::lint_place &place) {
    return Location{place.file, place.line, place.column};
}

Problem ProblemOf(const params::lint_finding &f) {
    Problem p;
    p.where = LocationOf(f.where);
    // Any level other than error is shown as a warning.
    p.severity = f.level == params::lint_level::error ? Severity::kError
                                                      : Severity::kWarning;
    p.text = f.text;
    p.rule = f.rule;
    if (f.related)
        p.related =
            RelatedLocation{LocationOf(f.related->where), f.related->text};
    return p;
}

std::optional<Schema> Load(const std::string &path) {
    static std::map<std::string, std::shared_ptr<const Schema::Data>> loaded;
    // operator[] adds a null entry before the load. If the load throws, that null stays and the
    // next call for the path tries again; after a success, later calls share the same Data. The
    // key is the path as spelled, so two spellings of one file load twice.
    auto &data = loaded[path];
    if (!data) {
        data = std::make_shared<const Schema::Data>(
            Schema::Data{params::schema::load(path), std::nullopt});
    }
    return Schema(data);
}

} // namespace

std::optional<std::string> Schema::Default(const std::string &section,
                                           const std::string &name) const {
    return data_->schema.default_of(section, name);
}

std::optional<ValueType> Schema::Type(const std::string &section,
                                      const std::string &name) const {
    const auto t = data_->schema.type_of(section, name);
    if (!t)
        return std::nullopt;
    switch (*t) {
    case params::schema_type::integer:
        return ValueType::integer;
    case params::schema_type::number:
        return ValueType::number;
    case params::schema_type::boolean:
        return ValueType::boolean;
    case params::schema_type::array:
        return ValueType::list;
    // Shares the fallback after the switch, so a type with no case here counts as a string too. An
    // empty result is kept for when the library gives no type at all.
    case params::schema_type::string:
        break;
    }
    return ValueType::string;
}

std::optional<std::string> Schema::Description(const std::string &section,
                                               const std::string &name) const {
    return data_->schema.description_of(section, name);
}

json Schema::ParameterSchema(const std::string &section,
                             const std::string &name) const {
    // No text from the library becomes JSON null, so callers can test the result with is_null() or
    // is_object() and need not catch anything for an unknown parameter.
    const std::optional<std::string> text =
        data_->schema.parameter_json(section, name);
    return text ? json::parse(*text) : json(nullptr);
}

const json &Schema::Resolved() const { return data_->Resolved(); }

std::vector<std::pair<std::string, std::string>> Schema::Defaulted() const {
    std::vector<std::pair<std::string, std::string>> out;
    const json &top = data_->Resolved();
    // On a schema that is not an object, such as plain true, find() returns end(), so this test
    // covers that case as well as a missing "properties".
    const auto sections = top.find("properties");
    if (sections == top.end() || !sections->is_object())
        return out;
    // nlohmann::json keeps object keys sorted, which gives the order by section, then name. If
    // server has port with default 80 and host with none, only (server, port) is returned.
    for (const auto &[section, s] : sections->items()) {
        if (!s.is_object() || !s.contains("properties") ||
            !s["properties"].is_object())
            continue;
        for (const auto &[name, p] : s["properties"].items())
            if (p.is_object() && p.contains("default"))
                out.emplace_back(section, name);
    }
    return out;
}

std::vector<Problem> Schema::Validate(const params::recording &r) const {
    std::vector<Problem> out;
    for (const params::schema_finding &f : data_->schema.validate(r).findings)
        out.push_back(ProblemOf(f.finding));
    return out;
}

LintReport Schema::LintWith(const LintInput &in, const RuleSet &rules,
                            std::vector<Problem> *found) const {
    // Must outlive the Lint() call, because its handlers follow the parse as it runs; finish()
    // comes only after that.
    params::schema_validation check(data_->schema);
    LintReport report = Lint(in, rules, check.handlers());
    // After a parse that stopped early the rest of the file is unknown, so a parameter that seems
    // missing may still be there. The findings are dropped and *found is left alone.
    if (report.all_parsed)
        for (const params::schema_finding &f : check.finish().findings)
            found->push_back(ProblemOf(f.finding));
    return report;
}

std::optional<Schema> SchemaFor(const std::string &file,
                                const std::optional<std::string> &explicit_path,
                                bool *failed) {
    try {
        // An explicit path skips discovery, so a broken .params.json cannot fail a run that names
        // its own schema.
        const std::optional<std::string> path =
            explicit_path ? explicit_path : DiscoverSchema(file);
        if (!path)
            return std::nullopt;
        return Load(*path);
    } catch (const std::exception &e) { // schema_error, or .params.json's
        // Flushed first so that output already produced comes before the error when both streams
        // go to the same place.
        std::cout.flush();
        std::cerr << "params: " << e.what() << '\n';
        *failed = true;
        return std::nullopt;
    }
}

#else // no schema layer: no schema is found, and --schema is refused

// Empty because SchemaFor below creates no Schema in this build.
struct Schema::Data {};

bool HaveSchemaSupport() { return false; }

std::optional<std::string> Schema::Default(const std::string &,
                                           const std::string &) const {
    return std::nullopt;
}
std::optional<ValueType> Schema::Type(const std::string &,
                                      const std::string &) const {
    return std::nullopt;
}
std::optional<std::string> Schema::Description(const std::string &,
                                               const std::string &) const {
    return std::nullopt;
}
nlohmann::json Schema::ParameterSchema(const std::string &,
                                       const std::string &) const {
    return nullptr;
}
const nlohmann::json &Schema::Resolved() const {
    // Static because the result is returned by reference and has to outlive the call; a
    // default-constructed json is null.
    static const nlohmann::json none;
    return none;
}
std::vector<std::pair<std::string, std::string>> Schema::Defaulted() const {
    return {};
}
std::vector<Problem> Schema::Validate(const params::recording &) const {
    return {};
}
LintReport Schema::LintWith(const LintInput &in, const RuleSet &rules,
                            std::vector<Problem> *) const {
    // Plain lint without schema handlers; the caller's list of findings is left as it was.
    return Lint(in, rules);
}

std::optional<Schema> SchemaFor(const std::string &,
                                const std::optional<std::string> &explicit_path,
                                bool *failed) {
    // Only an explicit schema is an error. A "#:schema" line or a .params.json is not looked up
    // here, so such a file is handled as one without a schema.
    if (explicit_path) {
        std::cerr << "params: " << kNoSchemaSupport << '\n';
        *failed = true;
    }
    return std::nullopt;
}

#endif

} // namespace params_cli
