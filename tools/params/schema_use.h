// SPDX-License-Identifier: MIT
// What the commands ask of a schema (--schema, or the one a file names),
// behind one small class, so that the command builds without the schema
// layer (PARAMS_BUILD_SCHEMA=OFF): then no schema is ever found, and
// --schema is a usage error.
#ifndef PARAMS_CLI_SCHEMA_USE_H
#define PARAMS_CLI_SCHEMA_USE_H

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lint.h"
#include "params/record.hpp"

namespace params_cli {

// The usage error for a schema option in a command built without them.
inline constexpr const char *kNoSchemaSupport =
    "params was built without schema support";

bool HaveSchemaSupport();

enum class ValueType { string, integer, number, boolean, list };

class Schema {
  public:
    struct Data;
    explicit Schema(std::shared_ptr<const Data> data)
        : data_(std::move(data)) {}

    std::optional<std::string> Default(const std::string &section,
                                       const std::string &name) const;
    std::optional<ValueType> Type(const std::string &section,
                                  const std::string &name) const;
    std::optional<std::string> Description(const std::string &section,
                                           const std::string &name) const;
    // The parameter's own schema (its $refs in place), or null.
    nlohmann::json ParameterSchema(const std::string &section,
                                   const std::string &name) const;
    // The whole schema with its $refs in place (null without the layer).
    const nlohmann::json &Resolved() const;
    // (section, name) of each parameter of a named section with a default,
    // sorted by section, then name.
    std::vector<std::pair<std::string, std::string>> Defaulted() const;
    // The findings, as the lint's problems.
    std::vector<Problem> Validate(const params::recording &r) const;
    // Lints `in`, validating the lint's own parse as it runs (the input is
    // read once, and the parse is not kept): the lint's report, and the
    // findings in *found when the parse reached its end.
    LintReport LintWith(const LintInput &in, const RuleSet &rules,
                        std::vector<Problem> *found) const;

  private:
    std::shared_ptr<const Data> data_;
};

// The schema for `file`: `explicit_path` when given, else a "#:schema PATH"
// comment in its first lines, else its project's .params.json; none for
// standard input without --schema. A schema (or .params.json) that cannot
// be used is said on standard error, and *failed set.
std::optional<Schema> SchemaFor(const std::string &file,
                                const std::optional<std::string> &explicit_path,
                                bool *failed);

// The path of the schema that `file` names for itself, if any (as
// SchemaFor finds it, without --schema). Throws std::runtime_error for a
// .params.json that cannot be read.
std::optional<std::string> DiscoverSchema(const std::string &file);
// The same with the file's bytes as given (an editor's unsaved text) in
// place of those on disk, when `text` holds them.
std::optional<std::string>
DiscoverSchema(const std::string &file,
               const std::optional<std::string_view> &text);

} // namespace params_cli

#endif // PARAMS_CLI_SCHEMA_USE_H
