// SPDX-License-Identifier: MIT
// A realistic configuration for the server's tests: a file with every
// kind of finding, an include, a non-ASCII line, and a schema it names.
#ifndef PARAMS_LSP_TESTS_LSP_FIXTURE_H
#define PARAMS_LSP_TESTS_LSP_FIXTURE_H

#include <string>

#include "temp_dir.h"

namespace params_lsp_test {

// The tests lean on two rules here. Under "global", "additionalProperties" is false, so the
// misspelt "wrkgroup" is an unknown name, and the enum holds "classic domain" with one blank, so
// the same words parted by a blank, a tab and a blank do not match it.
inline constexpr const char *kSchema = R"({
  "type": "object",
  "properties": {
    "global": {
      "type": "object",
      "properties": {
        "workgroup": {"type": "string", "description": "The NT domain.",
                      "default": "WORKGROUP"},
        "log level": {"type": "integer", "minimum": 0, "maximum": 10},
        "security": {"enum": ["user", "ads", "classic domain"],
                     "description": "Security mode."},
        "server string": {"type": "string"},
        "include": {"type": "string"}
      },
      "additionalProperties": false
    },
    "share": {"type": "object",
              "properties": {"path": {"type": "string"},
                             "comment": {"type": "string"}}}
  }
})";

// Lines (from 0) named below.
inline constexpr const char *kMain =
    "#:schema schema.json\n"           // 0
    "# The server.\n"                  // 1
    "# Two comment lines.\n"           // 2
    "[global]\n"                       // 3
    "  workgroup = HOME\n"             // 4
    "  wrkgroup = x\n"                 // 5 schema-unknown-name
    "  log level = 1\n"                // 6 duplicate-name (earlier)
    "  security = classic \t domain\n" // 7 schema-enum
    "  log\t  level = 3\n"             // 8 name-blanks-changed
    "  server string = \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \\\n" // 9
    "    continued\n"                                           // 10
    "[global]\n"                       // 11 duplicate-section
    "  include = inc.conf\n"           // 12
    "  comment = after the include\n"; // 13

inline constexpr const char *kInclude = "[share]\n"
                                        "path = /srv\n"
                                        "path = /srv2\n";

// Puts the three files in one directory, because the main text names the schema and the include
// without a directory. `main` keeps what Write returns, which the tests use as the main file's
// path.
struct Files {
    params_lint_test::TempDir dir;
    std::string main;
    Files() {
        dir.Write("schema.json", kSchema);
        dir.Write("inc.conf", kInclude);
        main = dir.Write("main.conf", kMain);
    }
};

} // namespace params_lsp_test

#endif // PARAMS_LSP_TESTS_LSP_FIXTURE_H
