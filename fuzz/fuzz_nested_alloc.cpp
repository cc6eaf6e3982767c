// SPDX-License-Identifier: MIT
//
// Drives nested parses and makes one allocation fail.
//
// Input: byte 0 picks the client flag and the code page (see ApplySettings;
// the debug level is always 3 so that every message can be checked), bytes
// 1-2 pick which allocating call fails, and the rest is split on the line
// "~~" into files: the first is "main", the next ones "a", "b", "c", ...
// While parsing, the callbacks include other files:
//   include = a    parses "a" from the parameter callback, which returns 1
//   require = a    the same, and returns the nested result
//   [@a]           parses "a" from the section callback, which returns 1
// (at most 4 deep and 32 nested parses per run, so a loop ends).
//
// A clean parse of the input runs first and counts the allocating calls N;
// then call k = 1 + (bytes 1-2 mod N) fails. Checked:
//   - every result is 0 or 1, names and values keep their invariants;
//   - no block is left live after the failing parse;
//   - the failure was reported: a growth step's in the scanner that grew,
//     a file's bytes' as that file's open failure with ENOMEM, the line
//     buffer's by pm_process (the file record fails silently);
//   - a clean parse afterwards delivers the same events as the first one.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_support.h"
#include "support/fake_host.h"
#include "support/messages.h"
#include "support/recorder.h"

namespace {

using namespace params_fuzz;
using params_test::CountingAllocator;
using params_test::MemoryFiles;
using params_test::Recorder;

constexpr int kMaxDepth = 4;
constexpr int kMaxNested = 32;

struct Run {
    std::string trace;
    long calls = 0, failures = 0;
    CountingAllocator::Call failure = {false, 0, false};
    std::vector<std::string> out_of_memory; // files whose bytes failed
};

Run ParseAll(const Files &files, long fail_at) {
    CountingAllocator alloc;
    alloc.FailCall(fail_at);
    MemoryFiles memory(MemoryFiles::kMemoryOnly);
    for (const auto &f : files)
        memory.Add(f.first, f.second);
    Recorder rec(3);
    int depth = 0, nested = 0;
    auto parse = [&](const std::string &fname) {
        const int r = rec.Parse(fname);
        if (r != 0 && r != 1)
            Fail("result", std::to_string(r) + "\n" + rec.Trace());
        return r;
    };
    // The target is copied before the nested parse: it may move the buffer.
    auto nest = [&](const std::string &target) {
        depth++;
        nested++;
        const int r = parse(target);
        depth--;
        return r;
    };
    auto room = [&] { return depth < kMaxDepth && nested < kMaxNested; };
    rec.on_section = [&](const std::string &name) {
        CheckSectionName(name);
        if (name[0] == '@' && room())
            nest(name.substr(1));
        return 1;
    };
    rec.on_parameter = [&](const std::string &name, const std::string &value) {
        CheckParameter(name, value);
        const bool include = name == "include", require = name == "require";
        if ((!include && !require) || !room())
            return 1;
        const int r = nest(value);
        return require ? r : 1;
    };
    parse(files[0].first);
    if (alloc.live() != 0)
        Fail("blocks left live after the parse",
             std::to_string(alloc.live()) + "\n" + rec.Trace());
    return {rec.Trace(), alloc.calls(), alloc.failures(), alloc.last_failure(),
            memory.out_of_memory()};
}

bool Logged(const std::string &trace, const std::string &text) {
    return trace.find(" " + params_test::Escape(text) + "\n") !=
           std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    ApplySettings(data[0]);
    const long pick = data[1] | (data[2] << 8);
    const Files files = SplitFiles(
        std::string(reinterpret_cast<const char *>(data) + 3, size - 3));

    const Run clean = ParseAll(files, 0);
    if (clean.calls == 0)
        Fail("no allocation", clean.trace);

    const long k = 1 + pick % clean.calls;
    const Run failing = ParseAll(files, k);
    if (failing.failures != 1)
        Fail("allocation not reached", std::to_string(k));
    bool reported = true;
    if (failing.failure.realloc)
        reported = Logged(failing.trace,
                          params_test::ReallocFailure(params_test::kSection)) ||
                   Logged(failing.trace,
                          params_test::ReallocFailure(params_test::kParameter));
    else if (!failing.out_of_memory.empty())
        reported = Logged(
            failing.trace,
            params_test::OpenFailure(failing.out_of_memory.back(), ENOMEM));
    else if (failing.failure.size == 1024) // the line buffer
        reported = Logged(failing.trace, params_test::kBufferFailure);
    if (!reported)
        Fail("failure not reported",
             "call " + std::to_string(k) + "\n" + failing.trace);

    const Run again = ParseAll(files, 0);
    if (again.trace != clean.trace)
        Fail("clean parse after a failure differs",
             clean.trace + "----\n" + again.trace);
    return 0;
}
