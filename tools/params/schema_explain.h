// SPDX-License-Identifier: MIT
// What `params explain` and the language server's hover say of a
// parameter from its schema.
#ifndef PARAMS_CLI_SCHEMA_EXPLAIN_H
#define PARAMS_CLI_SCHEMA_EXPLAIN_H

#include <string>

#include "schema_use.h"

namespace params_cli {

// The schema's words on the parameter: type, range, default, allowed
// values, description, a line each ("  type: string\n") where it has them.
std::string SchemaLines(const Schema &schema, const std::string &section,
                        const std::string &name);

} // namespace params_cli

#endif // PARAMS_CLI_SCHEMA_EXPLAIN_H
