// SPDX-License-Identifier: MIT
// The command against what an attack on it tried: standard input that
// cannot be read, standard output that cannot be written, FIFOs and
// devices to edit, sizes out of range, code pages, another editor's lock,
// memory that runs out. Each case is the exit status, a line of standard
// error, and where an edit is refused the file byte for byte as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "temp_dir.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PARAMS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PARAMS_SANITIZED 1
#endif
#endif

namespace {

using params_command_test::ReadFile;
using params_lint_test::TempDir;

// What the child's standard input and output are.
struct Streams {
    std::string in = "/dev/null"; // a path; empty: closed
    std::string out;              // a path; empty: captured
    rlim_t address_space = RLIM_INFINITY;
};

struct Ran {
    int status;
    std::string out, err;
    double seconds;
};

// Runs the command with `args`, killed by SIGALRM after 20 s (status 142)
// so that a run that blocks fails instead of hanging the test.
Ran RunParams(const std::vector<std::string> &args, const Streams &s,
              const TempDir &dir) {
    const std::string out_path = dir.Path("stdout"),
                      err_path = dir.Path("stderr");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (s.in.empty()) {
            close(0);
        } else {
            const int in = open(s.in.c_str(), O_RDONLY);
            dup2(in, 0);
        }
        const std::string &out = s.out.empty() ? out_path : s.out;
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        const rlimit limit{s.address_space, s.address_space};
        setrlimit(RLIMIT_AS, &limit);
        alarm(20);
        std::vector<char *> argv{const_cast<char *>(PARAMS_COMMAND)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(PARAMS_COMMAND, argv.data());
        _exit(127);
    }
    const int status = params_command_test::WaitFor(pid);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    return {status, s.out.empty() ? ReadFile(out_path) : "", ReadFile(err_path),
            seconds};
}

// Without the schema layer, explain and schema infer are usage errors that
// write nothing to standard output.
#ifdef PARAMS_HAVE_SCHEMA
constexpr bool kSchema = true;
#else
constexpr bool kSchema = false;
#endif
constexpr int kSchemaStatus = kSchema ? 3 : 2;
constexpr const char *kNoSchema = "built without schema support";

struct Case {
    const char *what;
    std::vector<std::string> args; // {file} stands for the edited file
    Streams streams;
    int status;
    const char *err; // a part of standard error
};

std::vector<std::string> WithFile(std::vector<std::string> args,
                                  const std::string &file) {
    for (std::string &arg : args)
        if (arg == "{file}")
            arg = file;
    return args;
}

// Each case on a file of its own, which must come out byte for byte as it
// went in: nothing here is an edit that should happen.
void Check(const std::vector<Case> &cases, const std::string &bytes) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.Write("f.conf", bytes);
        const Ran ran = RunParams(WithFile(c.args, file), c.streams, dir);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
        EXPECT_EQ(ReadFile(file), bytes);
    }
}

const char kConf[] = "[a]\nx = 1\n";

// An edit of standard input to standard output whose input cannot be read
// whole prints nothing: before, the edit of an empty text was printed.
TEST(CommandFaults, StandardInputThatCannotBeReadPrintsNothing) {
    TempDir dir;
    const std::string zero = "/dev/zero";
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string in;
        const char *err;
    } cases[] = {
        {"a directory", {"set", "-", "a", "x", "2"}, "/", "Is a directory"},
        {"closed", {"set", "-", "a", "x", "2"}, "", "Bad file descriptor"},
        {"endless, stopped at --max-size",
         {"set", "--max-size", "1k", "-", "a", "x", "2"},
         zero,
         "File too large"},
        {"fmt of a directory", {"fmt", "-"}, "/", "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Streams s;
        s.in = c.in;
        const Ran ran = RunParams(c.args, s, dir);
        EXPECT_EQ(ran.status, 3);
        EXPECT_EQ(ran.out, "");
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
    }
}

// Output that cannot be written is a failure of every subcommand, --help
// too, never a success.
TEST(CommandFaults, EverySubcommandFailsWhenItsOutputCannotBeWritten) {
    const std::string schema = std::string(PARAMS_SOURCE_DIR) +
                               "/tests/command/fixtures/schema/named.conf";
    Streams full;
    full.out = "/dev/full";
    const char *cannot = "params: error: cannot write standard output";
    Check(
        {{"get", {"get", "{file}", "a", "x"}, full, 3, cannot},
         {"list", {"list", "{file}"}, full, 3, cannot},
         {"list json", {"list", "--format=json", "{file}"}, full, 3, cannot},
         {"lint",
          {"lint", "--enable", "parameter-before-header", "{file}"},
          full,
          3,
          cannot},
         {"lint sarif", {"lint", "--format=sarif", "{file}"}, full, 3, cannot},
         {"set --dry-run",
          {"set", "--dry-run", "{file}", "a", "x", "2"},
          full,
          3,
          cannot},
         {"fmt --diff",
          {"fmt", "--diff", "--equals=tight", "{file}"},
          full,
          3,
          cannot},
         {"--help", {"--help"}, full, 3, cannot},
         {"get --help", {"get", "--help"}, full, 3, cannot},
         {"explain",
          {"explain", schema, "server", "port"},
          full,
          kSchemaStatus,
          kSchema ? cannot : kNoSchema},
         {"schema infer",
          {"schema", "infer", "{file}"},
          full,
          kSchemaStatus,
          kSchema ? cannot : kNoSchema},
         {"dump", {"dump", "{file}"}, full, 3, "standard output"}},
        kConf);
}

// A FIFO or a device is refused from its type, at once: opening a FIFO to
// read it used to wait for a writer for ever.
TEST(CommandFaults, AFifoOrADeviceIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{
             {"set", fifo, "a", "x", "2"},
             {"unset", "--dry-run", fifo, "a", "x"},
             {"remove-section", "/dev/zero", "a"},
             {"fmt", fifo}}) {
        SCOPED_TRACE(args[0] + " " + args[args.size() > 2 ? 2 : 1]);
        const Ran ran = RunParams(args, Streams(), dir);
        EXPECT_EQ(ran.status, 3);
        EXPECT_NE(ran.err.find("not a regular file"), std::string::npos)
            << ran.err;
        EXPECT_LT(ran.seconds, 5);
    }
}

// Only the size grammar's forms: before, these meant no limit.
TEST(CommandFaults, SizesOutOfTheGrammarAreUsageErrors) {
    std::vector<Case> cases;
    for (const char *size : {"-1", "-5", "99999999999999999999",
                             "18446744073709551616", "1t", "1e"}) {
        cases.push_back({size,
                         {"set", std::string("--max-size=") + size, "{file}",
                          "a", "x", "2"},
                         Streams(),
                         2,
                         "invalid size"});
        cases.push_back({size,
                         {"get", "--max-size", size, "{file}", "a", "x"},
                         Streams(),
                         2,
                         "invalid size"});
    }
    Check(cases, kConf);
}

// Standard input is read once a run.
TEST(CommandFaults, StandardInputTwiceIsAUsageError) {
    Check(
        {{"list", {"list", "-", "-"}, Streams(), 2, "more than once"},
         {"lint", {"lint", "{file}", "-", "-"}, Streams(), 2, "more than once"},
         {"fmt", {"fmt", "-", "{file}", "-"}, Streams(), 2, "more than once"}},
        kConf);
}

// In code page 932, 0x95 0x5C is one character (表), not a backslash that
// continues the line: without --codepage the edit removes y too.
TEST(CommandFaults, EditsReadTheCodePageGiven) {
    const std::string shift_jis = "[a]\nx = \x95\x5c\ny = 1\n";
    const struct {
        std::vector<std::string> args;
        std::string after;
    } cases[] = {
        {{"unset", "--codepage", "932", "{file}", "a", "x"}, "[a]\ny = 1\n"},
        {{"unset", "{file}", "a", "x"}, "[a]\n"},
        {{"set", "--codepage=932", "{file}", "a", "x", "2"},
         "[a]\nx = 2\ny = 1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        TempDir dir;
        const std::string file = dir.Write("f.conf", shift_jis);
        const Ran ran = RunParams(WithFile(c.args, file), Streams(), dir);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ReadFile(file), c.after);
    }
    Check({{"unknown",
            {"get", "--codepage", "5", "{file}", "a", "x"},
            Streams(),
            2,
            "unknown code page 5"}},
          shift_jis);
}

// Another process's lock: a note after a second, and a refusal when
// --lock-timeout runs out, the file as it was.
TEST(CommandFaults, AnEditGivesUpOnALockAtTheTimeout) {
    TempDir dir;
    const std::string file = dir.Write("f.conf", kConf);
    const int held = open(file.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    const Ran ran = RunParams(
        {"set", "--lock-timeout", "2", file, "a", "x", "2"}, Streams(), dir);
    close(held);
    EXPECT_EQ(ran.status, 4);
    EXPECT_NE(ran.err.find("note: waiting for the lock"), std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find("--lock-timeout"), std::string::npos) << ran.err;
    EXPECT_GE(ran.seconds, 2);
    EXPECT_EQ(ReadFile(file), kConf);
}

// 100 MB under an address space of 800,000 KiB: each subcommand that reads
// it either answers or says that memory ran out (status 3), never aborts.
TEST(CommandFaults, MemoryThatRunsOutIsAnErrorNotAnAbort) {
#ifdef PARAMS_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory needs the address space";
#else
    TempDir dir;
    const std::string big = dir.Path("big.conf");
    {
        std::ofstream out(big, std::ios::binary);
        out << "[a]\nname = found\n";
        const std::string value = " = " + std::string(40, 'v') + "\n";
        for (size_t n = 0, written = 0; written < (100u << 20); ++n) {
            const std::string line = "n" + std::to_string(n) + value;
            out << line;
            written += line.size();
        }
    }
    Streams s;
    s.out = "/dev/null";
    s.address_space = rlim_t(800000) * 1024;
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{
             {"get", big, "a", "name"},
             {"list", big},
             {"list", "--format=json", big},
             {"lint", big},
             {"lint", "--format=sarif", big}}) {
        SCOPED_TRACE(args[0] + (args.size() > 2 ? " " + args[1] : ""));
        const Ran ran = RunParams(args, s, dir);
        if (ran.status == 3)
            EXPECT_NE(ran.err.find("params: error: out of memory"),
                      std::string::npos)
                << ran.err;
        else
            EXPECT_LE(ran.status, 1) << ran.err;
    }
#endif
}

} // namespace
