// SPDX-License-Identifier: MIT
// The command line of `params`, read with CLI11: one subcommand a run.
#include <CLI/CLI.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "rules.h"
#include "tool.h"

namespace params_cli {

namespace {

// A file that goes on giving (a device such as /dev/zero) stops here with
// "File too large" rather than filling memory.
constexpr unsigned long long kDefaultMaxSize = 256ull << 20;

void AddReadOptions(CLI::App *command, ReadSettings *read) {
    command->add_flag_callback(
        "--no-include", [read] { read->follow_includes = false; },
        "Do not follow \"include = FILE\" parameters");
    read->max_size = kDefaultMaxSize;
    command
        ->add_option("--max-size", read->max_size,
                     "Refuse a file larger than this many bytes (suffixes "
                     "k, m, g: powers of 1024; 0: no limit)")
        ->transform(CLI::AsSizeValue(false))
        ->default_str("256m");
}

CLI::App *AddGet(CLI::App &app, GetRequest *get, std::string *fallback) {
    CLI::App *command = app.add_subcommand(
        "get", "Print the value of NAME in SECTION (the last one in the file)");
    command->add_option("file", get->file, "The file (- for standard input)")
        ->required();
    command
        ->add_option("section", get->section,
                     "The section (\"\" for parameters before any header)")
        ->required();
    command->add_option("name", get->name, "The parameter's name")->required();
    command->add_flag("--all", get->all, "Print every value, in file order");
    command->add_flag("--show-origin", get->show_origin,
                      "Print FILE:LINE and a tab before each value");
    command->add_flag("-i,--ignore-case", get->ignore_case,
                      "Match SECTION and NAME ignoring ASCII case");
    command->add_option("--default", *fallback,
                        "Print this when there is no such parameter");
    AddReadOptions(command, &get->read);
    return command;
}

CLI::App *AddList(CLI::App &app, ListRequest *list) {
    CLI::App *command = app.add_subcommand(
        "list", "Print every parameter as SECTION, NAME and VALUE a line");
    command
        ->add_option("files", list->files, "The files (- for standard input)")
        ->required();
    command->add_flag("--sections", list->sections,
                      "Print the section names instead, in file order");
    command->add_flag("--show-origin", list->show_origin,
                      "Print FILE:LINE and a tab before each line");
    command
        ->add_option_function<std::string>(
            "--format",
            [list](const std::string &format) {
                list->json = format == "json";
            },
            "text (the default) or json")
        ->check(CLI::IsMember({"text", "json"}));
    AddReadOptions(command, &list->read);
    return command;
}

CLI::App *AddLint(CLI::App &app, LintRequest *lint) {
    CLI::App *command = app.add_subcommand(
        "lint", "Report every problem as FILE:LINE:COL: LEVEL: TEXT [rule]");
    command
        ->add_option("files", lint->files, "The files (- for standard input)")
        ->required();
    command->add_option("--enable", lint->enable, "Turn a rule on")
        ->type_name("RULE");
    command->add_option("--disable", lint->disable, "Turn a rule off")
        ->type_name("RULE");
    command
        ->add_option_function<std::string>(
            "--format",
            [lint](const std::string &format) {
                lint->sarif = format == "sarif";
            },
            "text (the default) or sarif (SARIF 2.1.0)")
        ->check(CLI::IsMember({"text", "sarif"}));
    command
        ->add_option("--color,--colour", lint->color,
                     "Colour the text: auto (on a terminal, unless NO_COLOR "
                     "is set), always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    AddReadOptions(command, &lint->read);
    command->footer(RuleList());
    return command;
}

// The options that set, unset and remove-section share, and their FILE
// and SECTION.
CLI::App *AddEditCommand(CLI::App &app, const char *name,
                         const char *description, EditRequest *edit) {
    CLI::App *command = app.add_subcommand(name, description);
    command
        ->add_option("file", edit->file,
                     "The file (- to edit standard input to standard output)")
        ->required();
    command
        ->add_option("section", edit->section,
                     "The section (\"\" for parameters before any header)")
        ->required();
    command->add_flag("--dry-run", edit->dry_run,
                      "Print the change as a unified diff; write nothing");
    AddReadOptions(command, &edit->read);
    return command;
}

struct EditCommands {
    CLI::App *set;
    CLI::App *unset;
    CLI::App *remove_section;
};

EditCommands AddEdits(CLI::App &app, EditRequest *set, EditRequest *unset,
                      EditRequest *remove) {
    CLI::App *set_command = AddEditCommand(
        app, "set",
        "Set NAME in SECTION to VALUE (its last occurrence; added if none)",
        set);
    set_command->add_option("name", set->name, "The parameter's name")
        ->required();
    set_command->add_option("value", set->value, "The new value")->required();
    set_command->add_flag_callback(
        "--add", [set] { set->kind = PARAMS_EDIT_ADD; },
        "Add a further occurrence, even when there is one");

    unset->kind = PARAMS_EDIT_UNSET;
    CLI::App *unset_command = AddEditCommand(
        app, "unset", "Remove NAME from SECTION (its last occurrence)", unset);
    unset_command->add_option("name", unset->name, "The parameter's name")
        ->required();
    unset_command->add_flag_callback(
        "--all", [unset] { unset->kind = PARAMS_EDIT_UNSET_ALL; },
        "Remove every occurrence");

    remove->kind = PARAMS_EDIT_REMOVE_SECTION;
    CLI::App *remove_command = AddEditCommand(
        app, "remove-section",
        "Remove every header of SECTION and the parameters under it", remove);
    return EditCommands{set_command, unset_command, remove_command};
}

// `params dump ARGS` is params-dump: its arguments go to it untouched.
int RunDump(const std::vector<std::string> &args) {
    std::vector<std::string> words = {"params-dump"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return params_dump::RunTool(static_cast<int>(words.size()), argv.data());
}

bool CalledAsParamsDump(const char *argv0) {
    const char *slash = std::strrchr(argv0, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : argv0, "params-dump") ==
           0;
}

} // namespace

int RunParams(int argc, char **argv) {
    if (argc > 0 && CalledAsParamsDump(argv[0]))
        return params_dump::RunTool(argc, argv);

    CLI::App app{"Read, query and check sectioned configuration files.",
                 "params"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("params ") + PARAMS_VERSION);

    CLI::App *dump = app.add_subcommand(
        "dump", "Show what files parse into (params-dump; see params dump "
                "--help)");
    dump->prefix_command();
    dump->set_help_flag();
    GetRequest get;
    std::string fallback;
    CLI::App *get_command = AddGet(app, &get, &fallback);
    ListRequest list;
    CLI::App *list_command = AddList(app, &list);
    LintRequest lint;
    CLI::App *lint_command = AddLint(app, &lint);
    EditRequest set, unset, remove;
    const EditCommands edits = AddEdits(app, &set, &unset, &remove);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        return app.exit(e) == 0 ? kExitFound : kExitUsage;
    }
    if (dump->parsed())
        return RunDump(dump->remaining());
    if (get_command->parsed()) {
        if (get_command->count("--default") != 0)
            get.fallback = fallback;
        return RunGet(get);
    }
    if (list_command->parsed())
        return RunList(list);
    if (lint_command->parsed())
        return RunLint(lint);
    if (edits.set->parsed())
        return RunEdit(set);
    if (edits.unset->parsed())
        return RunEdit(unset);
    if (edits.remove_section->parsed())
        return RunEdit(remove);
    return kExitUsage;
}

} // namespace params_cli
