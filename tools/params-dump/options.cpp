// SPDX-License-Identifier: MIT
#include "options.h"

#include <CLI/CLI.hpp>
#include <string>

#include "command_line.h"
#include "host/charset.h"

namespace params_dump {

namespace {

// Whether the library knows `codepage`; the one selected stays selected.
bool KnownCodepage(int codepage) {
    // The only test is to select the page, which changes the library's current setting. The old
    // page is therefore read first and put back afterwards, whether or not the trial succeeded.
    const int selected = params_codepage();
    const bool known = params_set_codepage(codepage) != 0;
    params_set_codepage(selected);
    return known;
}

// The callbacks keep the pointer o and write through it when the command line is parsed, so the
// Options must outlive that parse.
void AddFormats(CLI::App *app, Options *o) {
    app->add_option_function<std::string>(
           "--format",
           [o](const std::string &name) {
               // The IsMember check rejects other names before this runs, so the last branch means
               // "ini". A format added to the check but not here would silently become ini.
               o->format = name == "json"     ? Format::kJson
                           : name == "events" ? Format::kEvents
                                              : Format::kIni;
           },
           "ini: a canonical listing (the default); json: one JSON "
           "document for the run, with files, lines and columns; events: "
           "the exact trace (S section, P parameter, L log message, R "
           "result of each file)")
        ->check(CLI::IsMember({"ini", "json", "events"}));
    // Matters to the events format alone: DumpFiles hands places to the JSON output regardless,
    // and the ini output ignores them. With the override disabled, --locations=false is an error
    // instead of a way to switch it off.
    app->add_flag("--locations", o->locations,
                  "events: end each S, P and L line with where it stands "
                  "(file=, line=, ...)")
        ->disable_flag_override();
    app->add_option_function<std::string>(
           "--message-format",
           [o](const std::string &name) {
               // Same pattern as --format: the check lets through two names, so whatever is not
               // "header" is "gcc".
               o->message_format = name == "header" ? MessageFormat::kHeader
                                                    : MessageFormat::kGcc;
           },
           "gcc: FILE:LINE:COLUMN: error: TEXT on standard error (the "
           "default); header: the log's own form, a [LEVEL] "
           "SOURCE:FUNC(LINE) line, then the text")
        ->check(CLI::IsMember({"gcc", "header"}));
}

void AddParseSettings(CLI::App *app, Options *o) {
    // default_str sets just the text shown in the help. The value used when the option is absent
    // is the field's initial one in Options, so the two must be kept in step.
    params_tools::AddCountOption(app, "-d,--debug-level", &o->debug_level,
                                 "Report log messages up to level N (1: "
                                 "problems and skipped lines; 3 adds "
                                 "progress)")
        ->default_str("1");
    // DumpFiles copies this into the library's client flag for the run. The level it changes also
    // decides the wording, since level 0 is shown as an error and level 1 as a warning; --strict
    // counts both.
    app->add_flag("--client", o->client,
                  "Run as a client: a file that cannot be opened is "
                  "reported at level 1, not 0")
        ->disable_flag_override();
    AddCodepageOption(app, &o->codepage);
    // A plain flag would store true when given, but this field has the opposite sense, so a
    // callback clears it.
    app->add_flag_callback(
           "--no-include", [o] { o->follow_includes = false; },
           "Do not follow \"include = FILE\" parameters")
        ->disable_flag_override();
}

// The defaults are the library's, written as the size grammar would.
void AddLimits(CLI::App *app, Options *o) {
    // The 0 is stored as it is; DumpFiles turns it into SIZE_MAX when it fills in the parse
    // settings.
    params_tools::AddCountOption(app, "--max-includes", &o->max_includes,
                                 "Follow at most N includes for each FILE, "
                                 "nested ones included (0: no limit)")
        ->default_str(std::to_string(kDefaultMaxIncludes));
    // Two spellings of one option, both writing max_file_size. As with the include count, 0 stays
    // in the field and becomes SIZE_MAX in DumpFiles, through Limit.
    params_tools::AddSizeOption(app, "--max-file-size,--max-size",
                                &o->max_file_size,
                                "Read at most SIZE bytes of any one file, "
                                "standard input included (0: no limit)",
                                params_tools::FormatSize(kDefaultMaxFileSize));
    // Ends up as the parse's max_include_bytes, set afresh for each FILE's parse, whereas the
    // limit above applies to single files.
    params_tools::AddSizeOption(app, "--max-total-size", &o->max_total_size,
                                "Follow no include past SIZE bytes read for "
                                "a FILE and its includes (0: no limit)",
                                params_tools::FormatSize(kDefaultMaxTotalSize));
}

} // namespace

// Returns the option so that a caller can configure it further. The check runs while the command
// line is parsed and asks the library itself which pages it knows.
CLI::Option *AddCodepageOption(CLI::App *app, int *codepage) {
    return params_tools::AddCountOption(app, "--codepage", codepage,
                                        "Multibyte code page for the "
                                        "continuation test: 932, 936, 949 or "
                                        "950; 0, 437, 850 and 1252 are "
                                        "single-byte")
        ->check(CLI::Validator(
            [](std::string &text) {
                // An empty string tells CLI11 that the value is accepted; other text is the error
                // it reports. KnownCodepage restores the selection, so checking a value does not
                // select it.
                if (KnownCodepage(std::stoi(text)))
                    return std::string();
                return "unknown code page " + text +
                       " (932, 936, 949, 950; or 0, 437, 850, 1252)";
            },
            "", "CODEPAGE"))
        ->default_str("0");
}

void AddDumpOptions(CLI::App *app, Options *options) {
    // At least one name is required, so DumpFiles is not left with an empty list by a successful
    // parse.
    app->add_option("files", options->files, "The files (- for standard input)")
        ->required();
    AddFormats(app, options);
    AddParseSettings(app, options);
    AddLimits(app, options);
    // Applies only when every file parsed: DumpFiles tests for an unreadable file first, so status
    // 3 wins over status 1.
    app->add_flag("--strict", options->strict,
                  "Exit with status 1 if any message at level 1 or below, "
                  "or a warning of the tool's own, is reported")
        ->disable_flag_override();
    app->add_flag("-q,--quiet", options->quiet,
                  "Print nothing on standard output; messages still go to "
                  "standard error")
        ->disable_flag_override();
    // Written by hand, so it has to follow changes elsewhere: the statuses DumpFiles returns, the
    // level names, and which messages the events output takes for itself.
    app->footer(
        "A parameter named \"include\" makes params-dump read the file it\n"
        "names in its place; a relative name is taken from the including\n"
        "file's directory. Messages go to standard error, level 0 as\n"
        "errors, 1 as warnings, higher as notes; the events format keeps\n"
        "the parser's own in its trace.\n"
        "\n"
        "SIZE: bytes, or a number and k, m or g (powers of 1024).\n"
        "Exit status: 0 every file parsed; 1 --strict saw a problem;\n"
        "2 a usage error; 3 a file could not be read or parsed to its end.");
}

} // namespace params_dump
