#include "options.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

namespace params_dump {

namespace {

// A decimal number from 0 to INT_MAX, digits only: "-1", "3x", "" and
// " 3" are refused rather than read as far as they go.
std::optional<int> ParseCount(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
        if (n > INT_MAX)
            return std::nullopt;
    }
    return static_cast<int>(n);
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

    void DebugLevel(std::string_view text, std::string_view shown) {
        if (auto n = ParseCount(text))
            result_.options.debug_level = *n;
        else
            Fail("invalid number '" + std::string(text) + "' for option '" +
                 std::string(shown) + "'");
    }

    void Long(std::string_view arg) {
        const size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const bool has_value = eq != std::string_view::npos;
        const std::string_view value =
            has_value ? arg.substr(eq + 1) : std::string_view();
        Options &o = result_.options;

        if (name == "--format" || name == "--debug-level" ||
            name == "--codepage") {
            auto text = Argument(value, has_value, name);
            if (!text)
                return;
            if (name == "--format") {
                if (auto f = ParseFormat(*text))
                    o.format = *f;
                else
                    Fail("unknown format '" + std::string(*text) +
                         "' (ini, json or events)");
            } else if (name == "--debug-level") {
                DebugLevel(*text, name);
            } else if (auto n = ParseCount(*text)) {
                o.codepage = *n;
            } else {
                Fail("invalid number '" + std::string(*text) +
                     "' for option '--codepage'");
            }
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
                    DebugLevel(*text, shown);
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

void PrintHelp(std::FILE *out) {
    std::fputs(
        "Usage: params-dump [OPTION]... FILE...\n"
        "Parse each configuration FILE (- for standard input) and print\n"
        "what it holds: its sections and parameters, in file order.\n"
        "\n"
        "      --format=FORMAT  ini     a canonical listing (default)\n"
        "                       json    one JSON document for the run\n"
        "                       events  the exact trace: S section,\n"
        "                               P parameter, L log message,\n"
        "                               R result of each parse\n"
        "  -d, --debug-level=N  report log messages up to level N\n"
        "                       (default 1: problems and skipped\n"
        "                       lines; 3 adds progress)\n"
        "      --client         run as a client: a file that cannot be\n"
        "                       opened is reported at level 1, not 0\n"
        "      --codepage=N     multibyte code page for the continuation\n"
        "                       test: 932, 936, 949 or 950; 0, 437, 850\n"
        "                       and 1252 are single-byte (default 0)\n"
        "      --no-include     do not follow 'include' parameters\n"
        "      --strict         exit with status 1 if any message at\n"
        "                       level 1 or below is reported\n"
        "  -q, --quiet          print nothing but log messages\n"
        "  -h, --help           show this help and exit\n"
        "      --version        show the version and exit\n"
        "\n"
        "A parameter named 'include' makes params-dump read the file it\n"
        "names in its place; a relative name is taken from the including\n"
        "file's directory. In the ini and json formats, log messages go\n"
        "to standard error.\n"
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
