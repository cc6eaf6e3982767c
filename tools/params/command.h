// SPDX-License-Identifier: MIT
// The subcommands of `params`, each behind a function that the command
// line (cli.cpp) calls with what it read; each returns the exit status.
#ifndef PARAMS_CLI_COMMAND_H
#define PARAMS_CLI_COMMAND_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "params/edit.h"

namespace params_cli {

// What every subcommand that reads files shares.
struct ReadSettings {
    bool follow_includes = true;
    unsigned long long max_size = 0; // bytes a file may have; 0: no limit
    int codepage = 0;                // --codepage, which the library reads
};

// --max-size as a call's max_file_size (params_options), which is the
// limit on every file the call reads, includes too: 0 there would be the
// library's default, so no limit is SIZE_MAX.
inline std::size_t MaxFileSize(const ReadSettings &read) {
    return read.max_size == 0 || read.max_size > SIZE_MAX
               ? SIZE_MAX
               : static_cast<std::size_t>(read.max_size);
}

struct GetRequest {
    std::string file;
    std::string section;
    std::string name;
    bool all = false;
    bool show_origin = false;
    bool ignore_case = false;
    std::optional<std::string> fallback; // --default
    bool json = false;
    bool nul = false;                  // -z: NUL-terminated values, as they are
    std::optional<std::string> schema; // --schema
    std::string type;                  // --type: int, bool, list or number
    ReadSettings read;
};
int RunGet(const GetRequest &request);

struct ListRequest {
    std::vector<std::string> files;
    std::optional<std::string> section; // --section: that section's alone
    bool ignore_case = false;           // in matching --section
    bool sections = false;
    bool show_origin = false;
    bool json = false;
    bool nul = false;                  // -z: NUL-terminated fields, as they are
    std::optional<std::string> schema; // --schema
    ReadSettings read;
};
int RunList(const ListRequest &request);

struct LintRequest {
    std::vector<std::string> files;
    std::vector<std::string> enable;
    std::vector<std::string> disable;
    bool sarif = false;
    std::string color = "auto"; // auto, always or never
    // The least severe finding that makes the status 1: "warning" (any
    // finding), "error", or "never".
    std::string fail_on = "warning";
    std::optional<std::string> schema; // --schema
    ReadSettings read;
};
int RunLint(const LintRequest &request);

struct EditRequest {
    params_edit_kind kind = PARAMS_EDIT_SET;
    std::string file;
    std::string section;
    std::string name;
    std::string value;
    bool dry_run = false;       // print a unified diff instead of writing
    bool ignore_case = false;   // match SECTION and NAME as get -i does
    std::string color = "auto"; // the diff's: auto, always or never
    bool follow_links = true;   // false: refuse a symbolic link (--no-follow)
    bool in_place = false;      // rewrite the file's own inode (--in-place)
    int lock_timeout = 60;      // seconds to wait for another's lock
    ReadSettings read;
};
int RunEdit(const EditRequest &request);

// params schema infer FILE...
struct InferRequest {
    std::vector<std::string> files;
    ReadSettings read;
};
int RunInfer(const InferRequest &request);

// params explain FILE SECTION NAME
struct ExplainRequest {
    std::string file;
    std::string section;
    std::string name;
    std::optional<std::string> schema; // --schema
    ReadSettings read;
};
int RunExplain(const ExplainRequest &request);

// params fmt FILE...
struct FmtRequest {
    std::vector<std::string> files;
    std::string equals = "spaced"; // spaced, tight or keep
    int indent = -1;               // spaces; -1: as the file has them
    bool check = false;            // list the files that would change
    bool diff = false;             // print the change; write nothing
    std::string color = "auto";    // the diff's: auto, always or never
    bool follow_links = true;      // false: refuse a symbolic link
    bool in_place = false;         // rewrite the file's own inode
    int lock_timeout = 60;         // seconds to wait for another's lock
    ReadSettings read;             // max_size alone
};
int RunFmt(const FmtRequest &request);

// params lsp: a language server on standard input and output.
int RunLsp();

// The whole of `params` behind main().
int RunParams(int argc, char **argv);

} // namespace params_cli

#endif // PARAMS_CLI_COMMAND_H
