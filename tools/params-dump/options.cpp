// SPDX-License-Identifier: MIT
#include "options.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace params_dump {

namespace {

// A decimal number from 0 to `max`, digits only: "-1", "3x", "" and " 3"
// are refused rather than read as far as they go.
std::optional<uint64_t> ParseDigits(std::string_view text, uint64_t max) {
    if (text.empty())
        return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (n > (max - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

std::optional<int> ParseCount(std::string_view text) {
    if (auto n = ParseDigits(text, INT_MAX))
        return static_cast<int>(*n);
    return std::nullopt;
}

// A number of bytes, with an optional suffix K, M or G (either case) for
// 1024, 1024^2 or 1024^3 times as many.
std::optional<uint64_t> ParseSize(std::string_view text) {
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        default:
            break;
        }
    }
    if (shift != 0)
        text.remove_suffix(1);
    if (auto n = ParseDigits(text, UINT64_MAX >> shift))
        return *n << shift;
    return std::nullopt;
}

std::optional<Format> ParseFormat(std::string_view text) {
    if (text == "ini")
        return Format::kIni;
    if (text == "json")
        return Format::kJson;
    if (text == "events")
        return Format::kEvents;
    return std::nullopt;
}

std::optional<MessageFormat> ParseMessageFormat(std::string_view text) {
    if (text == "gcc")
        return MessageFormat::kGcc;
    if (text == "header")
        return MessageFormat::kHeader;
    return std::nullopt;
}

// The long options that take an argument, and where it goes.
struct ArgumentOption {
    std::string_view name;
    enum Kind { kFormat, kMessageFormat, kCount, kSize } kind;
    int Options::*count;
    uint64_t Options::*size;
};

constexpr ArgumentOption kArgumentOptions[] = {
    {"--format", ArgumentOption::kFormat, nullptr, nullptr},
    {"--message-format", ArgumentOption::kMessageFormat, nullptr, nullptr},
    {"--debug-level", ArgumentOption::kCount, &Options::debug_level, nullptr},
    {"--codepage", ArgumentOption::kCount, &Options::codepage, nullptr},
    {"--max-includes", ArgumentOption::kCount, &Options::max_includes, nullptr},
    {"--max-file-size", ArgumentOption::kSize, nullptr,
     &Options::max_file_size},
    // The name that the params command's other subcommands use.
    {"--max-size", ArgumentOption::kSize, nullptr, &Options::max_file_size},
    {"--max-total-size", ArgumentOption::kSize, nullptr,
     &Options::max_total_size},
};

const ArgumentOption *FindArgumentOption(std::string_view name) {
    for (const ArgumentOption &option : kArgumentOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

class Reader {
  public:
    Reader(int argc, char **argv) : argc_(argc), argv_(argv) {}

    CommandLine Read() {
        bool options_done = false;
        for (i_ = 1; i_ < argc_ && !stop_; ++i_) {
            const std::string_view arg = argv_[i_];
            if (options_done || arg == "-" || arg.size() < 2 || arg[0] != '-')
                result_.options.files.emplace_back(arg);
            else if (arg == "--")
                options_done = true;
            else if (arg[1] == '-')
                Long(arg);
            else
                ShortGroup(arg);
        }
        if (!stop_ && result_.options.files.empty())
            Fail("missing file argument");
        return result_;
    }

  private:
    void Fail(std::string reason) {
        result_.action = Action::kUsageError;
        result_.error = std::move(reason);
        stop_ = true;
    }

    void Finish(Action action) {
        result_.action = action;
        stop_ = true;
    }

    // The argument of an option: the text after "=" (long) or after the
    // letter (short), else the next word.
    std::optional<std::string_view> Argument(std::string_view attached,
                                             bool has_attached,
                                             std::string_view shown) {
        if (has_attached)
            return attached;
        if (i_ + 1 < argc_)
            return std::string_view(argv_[++i_]);
        Fail("option '" + std::string(shown) + "' needs an argument");
        return std::nullopt;
    }

    void Count(std::string_view text, std::string_view shown, int *into) {
        if (auto n = ParseCount(text))
            *into = *n;
        else
            Fail("invalid number '" + std::string(text) + "' for option '" +
                 std::string(shown) + "'");
    }

    void Size(std::string_view text, std::string_view shown, uint64_t *into) {
        if (auto n = ParseSize(text))
            *into = *n;
        else
            Fail("invalid size '" + std::string(text) + "' for option '" +
                 std::string(shown) + "' (bytes, or a number and K, M or G)");
    }

    void Apply(const ArgumentOption &option, std::string_view text,
               std::string_view shown) {
        Options &o = result_.options;
        switch (option.kind) {
        case ArgumentOption::kFormat:
            if (auto f = ParseFormat(text))
                o.format = *f;
            else
                Fail("unknown format '" + std::string(text) +
                     "' (ini, json or events)");
            break;
        case ArgumentOption::kMessageFormat:
            if (auto f = ParseMessageFormat(text))
                o.message_format = *f;
            else
                Fail("unknown message format '" + std::string(text) +
                     "' (gcc or header)");
            break;
        case ArgumentOption::kCount:
            Count(text, shown, &(o.*option.count));
            break;
        case ArgumentOption::kSize:
            Size(text, shown, &(o.*option.size));
            break;
        }
    }

    void Long(std::string_view arg) {
        const size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const bool has_value = eq != std::string_view::npos;
        const std::string_view value =
            has_value ? arg.substr(eq + 1) : std::string_view();
        Options &o = result_.options;

        if (const ArgumentOption *option = FindArgumentOption(name)) {
            if (auto text = Argument(value, has_value, name))
                Apply(*option, *text, name);
            return;
        }

        bool *flag = nullptr;
        bool set_to = true;
        Action action = Action::kRun;
        if (name == "--client")
            flag = &o.client;
        else if (name == "--no-include") {
            flag = &o.follow_includes;
            set_to = false;
        } else if (name == "--strict")
            flag = &o.strict;
        else if (name == "--locations")
            flag = &o.locations;
        else if (name == "--quiet")
            flag = &o.quiet;
        else if (name == "--help")
            action = Action::kHelp;
        else if (name == "--version")
            action = Action::kVersion;
        else
            return Fail("unknown option '" + std::string(name) + "'");

        if (has_value)
            return Fail("option '" + std::string(name) + "' takes no argument");
        if (flag != nullptr)
            *flag = set_to;
        else
            Finish(action);
    }

    // "-q", "-h", "-d N", "-dN", and groups of them such as "-qd2".
    void ShortGroup(std::string_view arg) {
        for (size_t k = 1; k < arg.size() && !stop_; ++k) {
            const char letter = arg[k];
            const std::string shown = std::string("-") + letter;
            if (letter == 'q') {
                result_.options.quiet = true;
            } else if (letter == 'h') {
                Finish(Action::kHelp);
            } else if (letter == 'd') {
                const std::string_view rest = arg.substr(k + 1);
                if (auto text = Argument(rest, !rest.empty(), shown))
                    Apply(*FindArgumentOption("--debug-level"), *text, shown);
                return;
            } else {
                Fail("unknown option '" + shown + "'");
            }
        }
    }

    int argc_;
    char **argv_;
    int i_ = 1;
    bool stop_ = false;
    CommandLine result_;
};

} // namespace

CommandLine ParseCommandLine(int argc, char **argv) {
    return Reader(argc, argv).Read();
}

// The help and the man page state these.
static_assert(kDefaultMaxIncludes == 10000);
static_assert(kDefaultMaxFileSize == 256 << 20);
static_assert(kDefaultMaxTotalSize == 1 << 30);

void PrintHelp(std::FILE *out) {
    std::fputs(
        "Usage: params-dump [OPTION]... FILE...\n"
        "Parse each configuration FILE (- for standard input) and print\n"
        "what it holds: its sections and parameters, in file order.\n"
        "\n"
        "      --format=FORMAT  ini     a canonical listing (default)\n"
        "                       json    one JSON document for the run,\n"
        "                               with files, lines and columns\n"
        "                       events  the exact trace: S section,\n"
        "                               P parameter, L log message,\n"
        "                               R result of each file\n"
        "      --locations      events: end each S, P and L line with\n"
        "                       where it stands (file=, line=, ...)\n"
        "      --message-format=FORM\n"
        "                       gcc     FILE:LINE:COLUMN: error: TEXT\n"
        "                               on standard error (default)\n"
        "                       header  the log's own form: a\n"
        "                               [LEVEL] SOURCE:FUNC(LINE) line,\n"
        "                               then the text\n"
        "  -d, --debug-level=N  report log messages up to level N\n"
        "                       (default 1: problems and skipped\n"
        "                       lines; 3 adds progress)\n"
        "      --client         run as a client: a file that cannot be\n"
        "                       opened is reported at level 1, not 0\n"
        "      --codepage=N     multibyte code page for the continuation\n"
        "                       test: 932, 936, 949 or 950; 0, 437, 850\n"
        "                       and 1252 are single-byte (default 0)\n"
        "      --no-include     do not follow 'include' parameters\n"
        "      --max-includes=N\n"
        "                       follow at most N includes for each FILE\n"
        "                       (default 10000)\n"
        "      --max-file-size=SIZE, --max-size=SIZE\n"
        "                       read at most SIZE bytes of any one file\n"
        "                       (default 256M)\n"
        "      --max-total-size=SIZE\n"
        "                       follow no include past SIZE bytes read\n"
        "                       for a FILE and its includes (default 1G)\n"
        "      --strict         exit with status 1 if any message at\n"
        "                       level 1 or below, or a warning of the\n"
        "                       tool's own, is reported\n"
        "  -q, --quiet          print nothing but log messages\n"
        "  -h, --help           show this help and exit\n"
        "      --version        show the version and exit\n"
        "\n"
        "A parameter named 'include' makes params-dump read the file it\n"
        "names in its place; a relative name is taken from the including\n"
        "file's directory, and a name that is not a regular file is not\n"
        "followed. Messages go to standard error, level 0 as errors,\n"
        "1 as warnings, higher as notes; the events format keeps the\n"
        "parser's own in its trace.\n"
        "\n"
        "SIZE is a number of bytes, or a number followed by K, M or G\n"
        "(1024, 1024^2, 1024^3). For each limit, 0 means no limit.\n"
        "\n"
        "Exit status: 0 when every file parsed; 1 when one did not, an\n"
        "include failed or was not followed, or --strict saw a message;\n"
        "2 for a usage error.\n",
        out);
}

void PrintUsageError(const std::string &reason) {
    std::fprintf(stderr,
                 "params-dump: %s\n"
                 "Try 'params-dump --help' for more information.\n",
                 reason.c_str());
}

} // namespace params_dump
