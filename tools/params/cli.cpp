// SPDX-License-Identifier: MIT
// The command line of `params`, read with CLI11: one subcommand a run.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "command_line.h"
#include "completion.h"
#include "completion_values.h"
#include "guarded.h"
#include "host/charset.h"
#include "options.h"
#include "params/defaults.h"
#include "platform.h"
#include "rules.h"
#include "tool.h"

namespace params_cli {

namespace {

// A file that goes on giving (a device such as /dev/zero) stops at the
// library's default size with "File too large" rather than filling memory.
constexpr unsigned long long kDefaultMaxSize = PARAMS_DEFAULT_MAX_FILE_SIZE;

// --max-size and --codepage, which every subcommand has: one limit for
// every file a run reads, and how every one is read.
void AddSizeAndCodepage(CLI::App *command, ReadSettings *read) {
    // The default is stored before the option is added, so it holds when --max-size is not given.
    // The FormatSize text only tells the help what that default is.
    read->max_size = kDefaultMaxSize;
    params_tools::AddSizeOption(command, "--max-size", &read->max_size,
                                "Refuse a file larger than SIZE bytes (0: "
                                "no limit)",
                                params_tools::FormatSize(kDefaultMaxSize));
    // A run reads with one code page, so the option sets the library's.
    params_dump::AddCodepageOption(command, &read->codepage)
        ->each([](const std::string &page) {
            // This runs while the command line is parsed, so the library has its code page before
            // a Run function reads the first file. The setting is the library's own, not one of
            // the request.
            params_set_codepage(std::stoi(page));
        });
}

// Takes in the size and code page options, so a command calls this or AddSizeAndCodepage, not
// both: CLI11 throws when one command gets the same option name twice. The flag can only turn
// includes off; without it the request's initial value stays.
void AddReadOptions(CLI::App *command, ReadSettings *read) {
    command->add_flag_callback(
        "--no-include", [read] { read->follow_includes = false; },
        "Do not follow \"include = FILE\" parameters");
    AddSizeAndCodepage(command, read);
}

// --lock-timeout, for the subcommands that rewrite a file.
void AddLockTimeout(CLI::App *command, int *seconds) {
    // What *seconds holds on entry is the default: the help shows it, and it stays in force when
    // the option is absent. Set another default in the request before this call, not after.
    params_tools::AddCountOption(command, "--lock-timeout", seconds,
                                 "Wait at most N seconds for another "
                                 "editor's lock on FILE (0: do not wait)")
        ->default_str(std::to_string(*seconds));
}

// --color (and --colour): auto (on a terminal, unless NO_COLOR is set),
// always or never.
void AddColourOption(CLI::App *command, std::string *mode, const char *what) {
    // Both spellings are one option and write the same string. The match is exact, so
    // --color=Always is a usage error. `what` is put into the help sentence: "the diff" gives
    // "Colour the diff: auto ...".
    command
        ->add_option("--color,--colour", *mode,
                     std::string("Colour ") + what +
                         ": auto (on a terminal, unless NO_COLOR is set), "
                         "always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
}

// --schema FILE: the schema that get, list, lint and explain read.
void AddSchemaOption(CLI::App *command, std::optional<std::string> *schema) {
    // The callback runs only when the option is given, so an empty optional means that no schema
    // was named on the command line. The pointer is captured, not the optional, so the request
    // must outlive the parse.
    command
        ->add_option_function<std::string>(
            "--schema", [schema](const std::string &path) { *schema = path; },
            "Check against this JSON Schema (else the one a \"#:schema PATH\" "
            "line or a .params.json names)")
        ->type_name("FILE");
}

// --format=text|json and -z, which only text has.
void AddOutputOptions(CLI::App *command, bool *json, bool *nul,
                      const char *nul_help) {
    // CLI11 runs the membership check before the callback, so a value that is not "json" can only
    // be "text" there, and one bool is enough to hold the choice.
    command
        ->add_option_function<std::string>(
            "--format",
            [json](const std::string &format) { *json = format == "json"; },
            "text (the default) or json")
        ->check(CLI::IsMember({"text", "json"}));
    command->add_flag("-z,--null", *nul, nul_help);
    // The clash is tested once the subcommand's options have all been read, so "-z --format=json"
    // and "--format=json -z" are refused alike. The ValidationError is a ParseError, which
    // ParseAndRun catches and turns into an exit status.
    command->parse_complete_callback([json, nul] {
        if (*json && *nul)
            throw CLI::ValidationError("-z", "not with --format=json");
    });
}

// `fallback` is a plain string beside the request because it can't tell an absent --default from
// an empty one. ParseAndRun counts the option after the parse and copies the string over only when
// it was given.
CLI::App *AddGet(CLI::App &app, GetRequest *get, std::string *fallback) {
    CLI::App *command = app.add_subcommand(
        "get", "Print the value of NAME in SECTION (the last one in the file)");
    // CLI11 fills positional arguments in the order they are added, so "params get app.conf net
    // port" reads file, section and name in that order. Moving one of these calls changes the
    // command line.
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
    AddSchemaOption(command, &get->schema);
    command
        ->add_option("--type", get->type,
                     "Read the value as int, bool, list or number and print "
                     "it normalised (default: the schema's type)")
        ->check(CLI::IsMember({"int", "bool", "list", "number"}));
    AddOutputOptions(command, &get->json, &get->nul,
                     "End each value with a NUL instead of a newline "
                     "(--show-origin: FILE:LINE too, instead of a tab)");
    AddReadOptions(command, &get->read);
    return command;
}

// Unlike get, this takes its section as an option, because the positional argument takes any
// number of files. ParseAndRun checks those files for a repeated "-" before RunList starts.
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
    command->add_option("--section", list->section,
                        "List this section alone (\"\" for parameters "
                        "before any header)");
    command->add_flag("-i,--ignore-case", list->ignore_case,
                      "Match --section ignoring ASCII case");
    AddSchemaOption(command, &list->schema);
    AddOutputOptions(command, &list->json, &list->nul,
                     "End each field with a NUL instead of a tab or a "
                     "newline, and escape nothing");
    AddReadOptions(command, &list->read);
    return command;
}

// Lint has a --format of its own instead of AddOutputOptions, since its second form is sarif, not
// json, and it has no -z to clash with.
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
                // Assigned both ways, not just set to true, so the callback's result depends on
                // the value given and not on what the request held before.
                lint->sarif = format == "sarif";
            },
            "text (the default) or sarif (SARIF 2.1.0)")
        ->check(CLI::IsMember({"text", "sarif"}));
    AddColourOption(command, &lint->color, "the text");
    command
        ->add_option("--fail-on", lint->fail_on,
                     "Exit 1 on any finding (warning, the default), on an "
                     "error only, or never")
        ->check(CLI::IsMember({"warning", "error", "never"}));
    AddSchemaOption(command, &lint->schema);
    AddReadOptions(command, &lint->read);
    // The footer is built from RuleList() each time the command is set up, so lint's help takes
    // its list from there and needs no second copy in this function.
    command->footer(RuleList());
    return command;
}

// Returns the inner "infer" command, not "schema", because that is the one that ParseAndRun asks
// about. Since "schema" requires one subcommand, "params schema" alone fails in the parse and
// doesn't reach the dispatch.
CLI::App *AddInfer(CLI::App &app, InferRequest *infer) {
    CLI::App *schema = app.add_subcommand("schema", "Work with JSON Schemas");
    schema->require_subcommand(1);
    CLI::App *command = schema->add_subcommand(
        "infer", "Print a starting JSON Schema for files like these");
    command->add_option("files", infer->files, "The files the schema describes")
        ->required();
    AddReadOptions(command, &infer->read);
    return command;
}

// The positional order is the same as get's: file, section, name. It takes a schema and the read
// options but no --format, so its request has no output flags to check against each other.
CLI::App *AddExplain(CLI::App &app, ExplainRequest *explain) {
    CLI::App *command = app.add_subcommand(
        "explain", "Tell NAME's value, where it comes from, and what the "
                   "schema says of it");
    command->add_option("file", explain->file, "The file")->required();
    command->add_option("section", explain->section, "The section")->required();
    command->add_option("name", explain->name, "The parameter's name")
        ->required();
    AddSchemaOption(command, &explain->schema);
    AddReadOptions(command, &explain->read);
    return command;
}

// The options that set, unset and remove-section share, and their FILE
// and SECTION.
CLI::App *AddEditCommand(CLI::App &app, const char *name,
                         const char *description, EditRequest *edit) {
    // FILE and SECTION are added here, ahead of what the caller adds to the returned command. That
    // gives "params set app.conf net port 8080" its order: file, section, name, value. edit->kind
    // is not touched; that is left to AddEdits.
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
    command->add_flag("-i,--ignore-case", edit->ignore_case,
                      "Match SECTION and NAME ignoring ASCII case (what is "
                      "added is spelt as given)");
    AddColourOption(command, &edit->color, "the diff");
    // A callback is needed because the flag's presence means false: binding follow_links directly
    // would store true when --no-follow is given.
    command->add_flag_callback(
        "--no-follow", [edit] { edit->follow_links = false; },
        "Refuse a FILE that is a symbolic link instead of editing its target");
    command->add_flag("--in-place", edit->in_place,
                      "Rewrite the file itself (not atomic), so that its hard "
                      "links keep it");
    AddLockTimeout(command, &edit->lock_timeout);
    AddReadOptions(command, &edit->read);
    return command;
}

// The three commands that AddEdits made. The pointers are borrowed: the App they were added to
// owns them, so they are valid no longer than it is.
struct EditCommands {
    CLI::App *set;
    CLI::App *unset;
    CLI::App *remove_section;
};

// Each command gets an EditRequest of its own, because options are bound to their targets here,
// before it is known which command was named. After the parse, ParseAndRun runs the request of the
// one that was.
EditCommands AddEdits(CLI::App &app, EditRequest *set, EditRequest *unset,
                      EditRequest *remove) {
    // Nothing here assigns set->kind up front, so a plain set runs with the kind an EditRequest
    // starts with, and only --add replaces it.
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

    // The kind is stored before the parse so that --all can overwrite it during the parse. Storing
    // it afterwards would turn "unset --all" back into the removal of one occurrence.
    unset->kind = PARAMS_EDIT_UNSET;
    CLI::App *unset_command = AddEditCommand(
        app, "unset", "Remove NAME from SECTION (its last occurrence)", unset);
    unset_command->add_option("name", unset->name, "The parameter's name")
        ->required();
    unset_command->add_flag_callback(
        "--all", [unset] { unset->kind = PARAMS_EDIT_UNSET_ALL; },
        "Remove every occurrence");

    // There is no NAME and no flag that alters the kind, so this value is final. A whole section
    // is named by the SECTION argument that AddEditCommand adds.
    remove->kind = PARAMS_EDIT_REMOVE_SECTION;
    CLI::App *remove_command = AddEditCommand(
        app, "remove-section",
        "Remove every header of SECTION and the parameters under it", remove);
    return EditCommands{set_command, unset_command, remove_command};
}

// Formatting takes several files, unlike the edit commands, so its options are set up here and not
// through AddEditCommand, though --no-follow, --in-place and --lock-timeout work on the request in
// the same way.
CLI::App *AddFmt(CLI::App &app, FmtRequest *fmt) {
    CLI::App *command = app.add_subcommand(
        "fmt", "Make the files' layout regular, leaving what they mean");
    command
        ->add_option("files", fmt->files,
                     "The files (- for standard input to standard output)")
        ->required();
    command->add_flag("--check", fmt->check,
                      "List the files that would change (exit 1); write "
                      "nothing");
    command->add_flag("--diff", fmt->diff,
                      "Print the changes as unified diffs; write nothing");
    command
        ->add_option("--equals", fmt->equals,
                     "Around \"=\": spaced (the default), tight or keep")
        ->check(CLI::IsMember({"spaced", "tight", "keep"}));
    // Both ends of the range are allowed: 0 and 16 pass, while 17 is a usage error.
    command
        ->add_option("--indent", fmt->indent,
                     "Indent parameters under a header by N spaces "
                     "(default: as most of them are)")
        ->type_name("N")
        ->check(CLI::Range(0, 16));
    AddColourOption(command, &fmt->color, "the diff");
    command->add_flag_callback(
        "--no-follow", [fmt] { fmt->follow_links = false; },
        "Refuse a FILE that is a symbolic link instead of formatting its "
        "target");
    command->add_flag("--in-place", fmt->in_place,
                      "Rewrite the file itself (not atomic), so that its hard "
                      "links keep it");
    AddLockTimeout(command, &fmt->lock_timeout);
    // Only the size limit and the code page: fmt has no --no-include, so giving it here is a usage
    // error.
    AddSizeAndCodepage(command, &fmt->read);
    return command;
}

// `params completion SHELL`: the script that completes both programs,
// asking them (`__complete`) what may come next. Left out of the help: a
// packager's tool, not a user's.
CLI::App *AddCompletion(CLI::App &app, std::string *shell) {
    CLI::App *command = app.add_subcommand(
        "completion", "Print the completion script of bash, zsh or fish");
    // The empty group hides the command from the help, and SubcommandNames leaves out commands
    // with an empty group, so it isn't offered as a suggestion either. It can still be run by
    // name.
    command->group("");
    command->add_option("shell", *shell, "bash, zsh or fish")
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    return command;
}

// Compares the last path component as a whole: "/usr/bin/params-dump" and "params-dump" match,
// "/opt/params-dump/params" does not. argv0 must not be null.
bool CalledAsParamsDump(const char *argv0) {
    const char *slash = std::strrchr(argv0, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : argv0, "params-dump") ==
           0;
}

std::vector<std::string> SubcommandNames(const CLI::App &app) {
    std::vector<std::string> names;
    // An empty filter makes CLI11 return the registered subcommands; the overload without an
    // argument returns those that were parsed, which would be none where this is called.
    for (const CLI::App *sub : app.get_subcommands({}))
        if (!sub->get_group().empty())
            names.push_back(sub->get_name());
    return names;
}

// The word that stands where a subcommand should, when it names none: the
// first that is not an option (the command's own options take no
// argument).
std::optional<std::string>
UnknownSubcommand(const std::vector<std::string> &names, int argc,
                  char **argv) {
    // Starts after the program's name. For "params -x lnt" the option is skipped and "lnt"
    // returned; for "params lint" the word is known and the result is empty.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--")
            break;
        // An empty word is not taken for an option, so it goes on to the lookup and is reported as
        // an unknown subcommand. The test for emptiness also has to come before word[0] is
        // compared.
        if (!word.empty() && word[0] == '-')
            continue;
        if (std::find(names.begin(), names.end(), word) == names.end())
            return word;
        // Only the first such word can be the subcommand. Those after it are its arguments, and
        // looking at them would report a file name as an unknown command.
        break;
    }
    return std::nullopt;
}

// `params lnt`: what the command has instead, when one is close.
int ExitForUnknownSubcommand(const CLI::App &app, int argc, char **argv,
                             const CLI::ParseError &error) {
    const std::vector<std::string> names = SubcommandNames(app);
    const std::optional<std::string> word =
        UnknownSubcommand(names, argc, argv);
    // No word to blame, as with "params" alone or "params --bad": the parser's own error says
    // more, so it is passed on unchanged.
    if (!word)
        return params_tools::ExitForParseError(app, error, "params");
    std::string reason = "unknown subcommand \"" + *word + "\"";
    if (const auto nearest = params_tools::NearestName(*word, names))
        reason += "; did you mean \"" + *nearest + "\"?";
    params_tools::PrintUsageError("params", "params", reason);
    return kExitUsage;
}

// Standard input read once a run: a second "-" would find it read out.
bool StdinRepeated(const std::vector<std::string> &files,
                   const CLI::App &command) {
    // Only the exact word "-" counts; "./-" is a file of that name. One "-" among other files is
    // fine.
    if (std::count(files.begin(), files.end(), "-") < 2)
        return false;
    // Builds the name from the inside out and stops below the root, whose name the message puts in
    // front. For infer, "infer" becomes "schema infer" and the message says "params schema infer";
    // for list the loop doesn't run.
    std::string name = command.get_name();
    for (const CLI::App *up = command.get_parent();
         up != nullptr && up->get_parent() != nullptr; up = up->get_parent())
        name = up->get_name() + " " + name;
    params_tools::PrintUsageError(
        "params", "params " + name,
        "\"-\" (standard input) given more than once");
    return true;
}

// Works in a fixed order: add every subcommand, answer a completion request, parse, then run the
// one command named. The options hold pointers to the locals below, so these must stay in scope,
// at the same address, until the parse is done.
int ParseAndRun(int argc, char **argv, bool *output_checked) {
    CLI::App app{"Read, query and check sectioned configuration files.",
                 "params"};
    // On Windows CLI11 would read "/x" as an option; it is a file there too.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("params ") + PARAMS_VERSION);

    CLI::App *dump = app.add_subcommand(
        "dump", "Show what files parse into, as params-dump does");
    // Filled by the same AddDumpOptions call that params-dump uses, so an option added there
    // appears in both programs.
    params_dump::Options dump_options;
    params_dump::AddDumpOptions(dump, &dump_options);
    GetRequest get;
    std::string fallback;
    CLI::App *get_command = AddGet(app, &get, &fallback);
    ListRequest list;
    CLI::App *list_command = AddList(app, &list);
    LintRequest lint;
    CLI::App *lint_command = AddLint(app, &lint);
    EditRequest set, unset, remove;
    const EditCommands edits = AddEdits(app, &set, &unset, &remove);
    InferRequest infer;
    CLI::App *infer_command = AddInfer(app, &infer);
    ExplainRequest explain;
    CLI::App *explain_command = AddExplain(app, &explain);
    FmtRequest fmt;
    CLI::App *fmt_command = AddFmt(app, &fmt);
    CLI::App *lsp_command = app.add_subcommand(
        "lsp", "Serve the Language Server Protocol on standard input and "
               "output, for an editor");

    std::string shell;
    CLI::App *completion = AddCompletion(app, &shell);

    // Comes after the subcommands are added, because the answers are drawn from `app`, and before
    // the parse, because a half-typed command line would fail it. With nothing after the word,
    // argv + 2 equals argv + argc and the list is empty.
    if (argc > 1 && std::strcmp(argv[1], params_tools::kCompleteWord) == 0) {
        params_tools::Complete(app,
                               std::vector<std::string>(argv + 2, argv + argc),
                               FileCompletionValues(), std::cout);
        return kExitFound;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // CLI11 also throws for --help and --version, with exit code 0; those must not be taken
        // for errors. When a subcommand was recognised, as in "params lint --bad", the fault lies
        // in its arguments and the ordinary report is used.
        if (app.get_subcommands().empty() && e.get_exit_code() != 0)
            return ExitForUnknownSubcommand(app, argc, argv, e);
        return params_tools::ExitForParseError(app, e, "params");
    }
    if (dump->parsed()) {
        *output_checked = true;
        // RunDump catches its own exceptions, then flushes and checks standard output. The flag is
        // set before the call so that the caller learns of this however the call ends.
        return params_dump::RunDump(dump_options);
    }
    // These commands take a list of files; get takes one, and dump has already returned. The check
    // comes before any command runs, so a refused run has read nothing. The first entry spells out
    // std::pair so that the type of the braced ones can be deduced.
    for (const auto &[command, files] : {std::pair{list_command, &list.files},
                                         {lint_command, &lint.files},
                                         {infer_command, &infer.files},
                                         {fmt_command, &fmt.files}})
        if (command->parsed() && StdinRepeated(*files, *command))
            return kExitUsage;
    if (get_command->parsed()) {
        // Counting tells --default "" (count 1, an empty fallback) from no --default at all (count
        // 0, get.fallback left as it was).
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
    if (infer_command->parsed())
        return RunInfer(infer);
    if (explain_command->parsed())
        return RunExplain(explain);
    if (fmt_command->parsed())
        return RunFmt(fmt);
    if (lsp_command->parsed())
        return RunLsp();
    if (completion->parsed()) {
        // One script serves both program names, so it has to be generated only once, from either
        // shell name the check above let through.
        std::cout << params_tools::CompletionScript(shell,
                                                    {"params", "params-dump"});
        return kExitFound;
    }
    // A subcommand added above needs its own test before this line; without one, naming it would
    // end here with the usage status and no message.
    return kExitUsage;
}

} // namespace

// One program under two names, told apart by argv[0]. The params-dump branch returns first because
// RunTool has its own guard; the stream setup and Guarded below serve params alone. Testing argc
// first keeps argv[0] from being read when there are no arguments.
int RunParams(int argc, char **argv) {
    if (argc > 0 && CalledAsParamsDump(argv[0]))
        return params_dump::RunTool(argc, argv);
    UseBinaryStandardStreams();
    return Guarded([&](bool *output_checked) {
        return ParseAndRun(argc, argv, output_checked);
    });
}

} // namespace params_cli
