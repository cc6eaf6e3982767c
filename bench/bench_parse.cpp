// SPDX-License-Identifier: MIT
// bench_parse: throughput of pm_process on generated inputs, each beside a
// "floor" that only copies the same bytes and counts their newlines, beside
// the reference build of the parser with its fast paths compiled out (when
// CMake links it, which defines BENCH_HAVE_REFERENCE), and beside
// params_parse() on the same inputs: from the caller's buffer and from the
// file, each with and without locations.
//
// Inputs are generated from a fixed seed the first time a case runs (outside
// the timed loop) and served from memory through params_set_file_loader(),
// which copies them into a fresh block for every parse as the disk loader
// would; the floor makes the same copy. Every benchmark reports bytes per
// second; many_small also reports the time per file.
//
//   bench_parse                                   all cases, 3 repetitions
//   bench_parse --benchmark_filter='typical'      one case
//
// For the side-by-side comparison with other parsers, see compare.sh; for
// pm_process against an older commit of the library, versus.sh, which
// builds this file with BENCH_PM_PROCESS_ONLY (no params_parse() cases, so
// that it builds against a library that has none) against both.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "inputs.h"
#include "params/params.h"

namespace {

using params_bench::FileSet;

/* ---- what the callbacks see ------------------------------------------ */

struct Counts {
    long sections = 0, pairs = 0, name_bytes = 0, value_bytes = 0;
};

Counts counts;
bool follow_includes = false;

using Entry = int (*)(const char *, SectionCallback, ParameterCallback);
Entry entry = pm_process; /* the parser being timed */

int OnSection(char *name) {
    counts.sections++;
    counts.name_bytes += static_cast<long>(std::strlen(name));
    return 1;
}

int OnParameter(char *name, char *value) {
    counts.pairs++;
    counts.name_bytes += static_cast<long>(std::strlen(name));
    counts.value_bytes += static_cast<long>(std::strlen(value));
    if (follow_includes && std::strcmp(name, "include") == 0)
        return entry(value, OnSection, OnParameter);
    return 1;
}

/* ---- inputs, served from memory ---------------------------------------- */

std::map<std::string, const std::string *> served;

char *ServeFromMemory(void *, const char *fname, std::size_t *size) {
    auto it = served.find(fname);
    if (it == served.end())
        return nullptr;
    const std::string &bytes = *it->second;
    char *block = static_cast<char *>(params_malloc(bytes.size() + 1));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    *size = bytes.size();
    return block;
}

struct Case {
    std::string name;
    std::function<FileSet()> make;
    int codepage = 0;
    bool includes = false; // parse only the first file; it includes the rest
    bool per_file = false; // report the time per file
};

FileSet One(const std::string &name, std::string text) {
    FileSet set;
    set.names.push_back(name);
    set.texts.push_back(std::move(text));
    return set;
}

// Generates a case's files on first use and registers them with the loader.
const FileSet &Files(const Case &c) {
    static std::map<std::string, std::unique_ptr<FileSet>> cache;
    auto &slot = cache[c.name];
    if (!slot) {
        slot = std::make_unique<FileSet>(c.make());
        for (std::size_t i = 0; i < slot->names.size(); ++i)
            served[slot->names[i]] = &slot->texts[i];
    }
    return *slot;
}

std::int64_t TotalBytes(const FileSet &set) {
    std::int64_t n = 0;
    for (const auto &t : set.texts)
        n += static_cast<std::int64_t>(t.size());
    return n;
}

void Report(benchmark::State &state, const Case &c, const FileSet &set) {
    const std::int64_t files =
        c.includes ? 1 : static_cast<std::int64_t>(set.names.size());
    state.SetBytesProcessed(state.iterations() * TotalBytes(set));
    if (c.per_file)
        state.counters["per_file"] = benchmark::Counter(
            static_cast<double>(state.iterations() * files),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Parse(benchmark::State &state, const Case &c, Entry parser) {
    const FileSet &set = Files(c);
    entry = parser;
    params_set_file_loader(ServeFromMemory, nullptr);
    params_set_codepage(c.codepage);
    follow_includes = c.includes;
    const std::size_t parsed = c.includes ? 1 : set.names.size();
    for (auto _ : state) {
        counts = Counts();
        for (std::size_t i = 0; i < parsed; ++i)
            if (!entry(set.names[i].c_str(), OnSection, OnParameter))
                state.SkipWithError("pm_process failed");
        benchmark::DoNotOptimize(counts);
    }
    state.counters["pairs"] = static_cast<double>(counts.pairs);
    params_set_codepage(0);
    params_set_file_loader(nullptr, nullptr);
    follow_includes = false;
    entry = pm_process;
    Report(state, c, set);
}

void BM_Ours(benchmark::State &state, const Case &c) {
    BM_Parse(state, c, pm_process);
}

#ifndef BENCH_PM_PROCESS_ONLY
// params_parse(): the input from the caller's buffer (read in place, no
// copy) or from the file (through the loader, as pm_process reads it), with
// or without locations. The handlers count what pm_process's callbacks
// count, and with locations they also read the location, as a caller that
// asks for it would.
struct ParseMode {
    bool buffer;
    bool locations;
};

struct ParseCounts {
    Counts counts;
    std::size_t where_sum = 0; // lines, columns and lengths seen
};

void Seen(ParseCounts *c, const params_location *where) {
    if (where != nullptr)
        c->where_sum += where->line + where->column + where->length +
                        where->lines + where->value_line + where->value_column;
}

int OnSectionAt(void *user, char *name, const params_location *where) {
    auto *c = static_cast<ParseCounts *>(user);
    c->counts.sections++;
    c->counts.name_bytes += static_cast<long>(std::strlen(name));
    Seen(c, where);
    return 1;
}

int OnParameterAt(void *user, char *name, char *value,
                  const params_location *where) {
    auto *c = static_cast<ParseCounts *>(user);
    c->counts.pairs++;
    c->counts.name_bytes += static_cast<long>(std::strlen(name));
    c->counts.value_bytes += static_cast<long>(std::strlen(value));
    Seen(c, where);
    return 1;
}

void BM_ParseCall(benchmark::State &state, const Case &c, ParseMode mode) {
    const FileSet &set = Files(c);
    params_set_file_loader(ServeFromMemory, nullptr);
    params_set_codepage(c.codepage);
    const std::size_t parsed = c.includes ? 1 : set.names.size();
    std::vector<params_options> calls(parsed);
    ParseCounts seen;
    for (std::size_t i = 0; i < parsed; ++i) {
        params_options &o = calls[i];
        o = params_options{};
        o.user = &seen;
        o.on_section = OnSectionAt;
        o.on_parameter = OnParameterAt;
        o.locations = mode.locations ? 1 : 0;
        // The included files come through the loader either way.
        o.ignore_includes = c.includes ? 0 : 1;
        if (mode.buffer) {
            o.text = set.texts[i].data();
            o.length = set.texts[i].size();
            o.name = set.names[i].c_str();
        } else {
            o.path = set.names[i].c_str();
        }
    }
    for (auto _ : state) {
        seen = ParseCounts();
        for (const params_options &o : calls)
            if (params_parse(&o, nullptr) != PARAMS_PARSED)
                state.SkipWithError("params_parse failed");
        benchmark::DoNotOptimize(seen);
    }
    state.counters["pairs"] = static_cast<double>(seen.counts.pairs);
    params_set_codepage(0);
    params_set_file_loader(nullptr, nullptr);
    Report(state, c, set);
}
#endif

#ifdef BENCH_HAVE_REFERENCE
// The same parser built with its fast paths compiled out: every byte
// through the character loops (see tests/differential).
extern "C" int params_reference_process(const char *, SectionCallback,
                                        ParameterCallback);
void BM_Reference(benchmark::State &state, const Case &c) {
    BM_Parse(state, c, params_reference_process);
}
#endif

// The floor: the loader's copy and a memchr pass for newlines, per file.
void BM_Floor(benchmark::State &state, const Case &c) {
    const FileSet &set = Files(c);
    for (auto _ : state) {
        long lines = 0;
        for (const auto &text : set.texts) {
            char *block = static_cast<char *>(std::malloc(text.size() + 1));
            std::memcpy(block, text.data(), text.size());
            const char *p = block, *end = block + text.size();
            while ((p = static_cast<const char *>(std::memchr(
                        p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
                ++lines;
                ++p;
            }
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
        benchmark::DoNotOptimize(lines);
    }
    Report(state, c, set);
}

std::vector<Case> Cases() {
    using namespace params_bench;
    const std::size_t MB = 1000 * 1000;
    std::vector<Case> cases;
    cases.push_back(
        {"typical", [] { return One("typical.conf", Typical(MB, kSeed)); }});
    cases.push_back({"large", [] {
                         return One("large.conf", Typical(200 * MB, kSeed + 1));
                     }});
    for (std::size_t mb : {1, 10, 100}) {
        const std::string name = "long_line_" + std::to_string(mb) + "MB";
        cases.push_back({name, [name, mb] {
                             return One(name + ".conf",
                                        LongLine(mb * MB, kSeed + 2));
                         }});
    }
    cases.push_back({"many_small",
                     [] {
                         FileSet set;
                         set.texts = ManySmall(1000, kSeed + 3);
                         for (std::size_t i = 0; i < set.texts.size(); ++i)
                             set.names.push_back("small" + std::to_string(i) +
                                                 ".conf");
                         return set;
                     },
                     0, false, true});
    cases.push_back(
        {"continued_single_byte",
         [] { return One("continued.conf", Continued(4000, kSeed + 4)); }});
    cases.push_back(
        {"continued_cp932",
         [] { return One("continued.conf", Continued(4000, kSeed + 4)); },
         932});
    cases.push_back(
        {"nested", [] { return Nested(20, 50 * 1000, kSeed + 5); }, 0, true});
    return cases;
}

} // namespace

int main(int argc, char **argv) {
    // Three repetitions with aggregates unless the command line says
    // otherwise.
    std::vector<char *> args(argv, argv + argc);
    bool reps_given = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0)
            reps_given = true;
    static char reps[] = "--benchmark_repetitions=3";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!reps_given) {
        args.insert(args.begin() + 1, aggregates);
        args.insert(args.begin() + 1, reps);
    }
    int n = static_cast<int>(args.size());

    static const std::vector<Case> cases = Cases();
    for (const Case &c : cases) {
        benchmark::RegisterBenchmark((c.name + "/ours").c_str(), BM_Ours, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#ifdef BENCH_HAVE_REFERENCE
        benchmark::RegisterBenchmark((c.name + "/reference").c_str(),
                                     BM_Reference, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#endif
        benchmark::RegisterBenchmark((c.name + "/floor").c_str(), BM_Floor, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#ifndef BENCH_PM_PROCESS_ONLY
        static const struct {
            const char *suffix;
            ParseMode mode;
        } modes[] = {{"/parse_buffer", {true, false}},
                     {"/parse_buffer_locations", {true, true}},
                     {"/parse_file", {false, false}},
                     {"/parse_file_locations", {false, true}}};
        for (const auto &m : modes)
            benchmark::RegisterBenchmark((c.name + m.suffix).c_str(),
                                         BM_ParseCall, c, m.mode)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
#endif
    }
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
