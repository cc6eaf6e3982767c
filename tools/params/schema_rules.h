/* SPDX-License-Identifier: MIT */
// The rules of a schema's findings (params_schema, <params/schema.hpp>), as
// the command lists them beside the library's lint rules. The schema layer
// names them in its findings; this table is what --help, --enable and
// SARIF know of them, and it is here, not in params_schema, so that a
// command built without that layer still lists the same rules.
#ifndef PARAMS_CLI_SCHEMA_RULES_H
#define PARAMS_CLI_SCHEMA_RULES_H

#include <cstddef>

namespace params_cli {

struct SchemaRuleRow {
    const char *name;
    bool error; // else a warning
    const char *summary;
};

inline constexpr SchemaRuleRow kSchemaRules[] = {
    {"schema-unknown-section", true, "a section the schema does not allow"},
    {"schema-unknown-name", true, "a parameter the schema does not allow"},
    {"schema-type", true, "a value not of the schema's type"},
    {"schema-enum", true, "a value not among the schema's values"},
    {"schema-range", true,
     "a value, length or count out of the schema's range"},
    {"schema-pattern", true,
     "a value that does not match the schema's pattern"},
    {"schema-required", true, "a required section or parameter is missing"},
    {"schema-deprecated", false, "a parameter the schema marks deprecated"},
    {"schema-duplicate", true,
     "a name or section the schema allows once, repeated"},
    {"schema-invalid", true, "a value that fails the schema otherwise"},
};

inline constexpr std::size_t kSchemaRuleCount =
    sizeof kSchemaRules / sizeof kSchemaRules[0];

} // namespace params_cli

#endif // PARAMS_CLI_SCHEMA_RULES_H
