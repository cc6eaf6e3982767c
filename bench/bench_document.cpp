// SPDX-License-Identifier: MIT
// bench_document: params::document on the typical input at 1, 2, 4, 8 and
// 16 MB (the generator of bench_parse, its seed): the load alone, and the
// load followed by a get of every value (each section of sections(), each
// name of names(), its value), with names compared exactly and ignoring
// case. Each reports bytes per second; document_scaling.sh checks that the
// time doubles, no more, with the input.
//
//   bench_document                                      every case
//   bench_document --benchmark_filter='get_every/4'     one
#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>

#include "inputs.h"
#include "params/document.hpp"

namespace {

constexpr std::size_t MB = 1000 * 1000;

const std::string &Input(std::size_t megabytes) {
    static std::map<std::size_t, std::string> inputs;
    std::string &text = inputs[megabytes];
    if (text.empty())
        text = params_bench::Typical(megabytes * MB, params_bench::kSeed);
    return text;
}

params::load_options Options(bool ignore_case) {
    params::load_options o;
    o.follow_includes = false;
    o.name = "typical.conf";
    o.match = ignore_case ? params::name_match::ignore_case
                          : params::name_match::exact;
    return o;
}

void Finish(benchmark::State &state, const std::string &text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void Load(benchmark::State &state) {
    const std::string &text = Input(static_cast<std::size_t>(state.range(0)));
    const params::load_options o = Options(false);
    for (auto _ : state) {
        const params::document d = params::document::load_text(text, o);
        benchmark::DoNotOptimize(d.blocks().data());
    }
    Finish(state, text);
}

// What a program that reads its whole configuration does: every section,
// every name in it, the value that counts.
void GetEvery(benchmark::State &state) {
    const std::string &text = Input(static_cast<std::size_t>(state.range(0)));
    const params::load_options o = Options(state.range(1) != 0);
    std::size_t values = 0;
    for (auto _ : state) {
        const params::document d = params::document::load_text(text, o);
        values = 0;
        for (const std::string &section : d.sections())
            for (const std::string &name : d.names(section))
                values += d.get<std::string>(section, name).has_value();
        benchmark::DoNotOptimize(values);
    }
    if (values == 0)
        state.SkipWithError("no value was found");
    state.counters["values"] = static_cast<double>(values);
    Finish(state, text);
}

void Sizes(benchmark::internal::Benchmark *b) {
    for (long mb : {1, 2, 4, 8, 16})
        b->Arg(mb);
}

void SizesAndMatch(benchmark::internal::Benchmark *b) {
    b->ArgNames({"MB", "ignore_case"});
    for (long ignore_case : {0, 1})
        for (long mb : {1, 2, 4, 8, 16})
            b->Args({mb, ignore_case});
}

} // namespace

BENCHMARK(Load)
    ->Name("document_load")
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GetEvery)
    ->Name("document_get_every")
    ->Apply(SizesAndMatch)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
