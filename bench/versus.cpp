// SPDX-License-Identifier: MIT
//
// The driver of bench/versus.sh: pm_process from two builds of the library
// (two shared objects, each loaded with dlopen under its own handle) timed
// in one process, in short batches that take turns, so that whatever else
// the machine does touches both sides alike.
//
//   versus OLD.so NEW.so [ROUNDS [BATCH_MS [LIMIT [CASE...]]]]
//
// For each case (bench_parse's inputs, generated here from the same seeds;
// every case but `large` and `long_line_100MB` unless named), each side
// parses a few times untimed, then ROUNDS (100) rounds each time one batch
// of the old side and one of the new, in alternating order; a batch is as
// many parses as take about BATCH_MS (20) ms. Each batch gives a time per
// parse. The table shows per side the median of its batches, the median
// of the rounds' new / old (the verdict: at most LIMIT, 1.03, passes), its
// quartiles, and the ratio of the two fastest batches. Exit status 1 when
// a case fails the limit, 2 on a usage or load error.
//
// The input is served from memory through each side's own
// params_set_file_loader(), in a block from that side's params_malloc(),
// as bench_parse serves it; the callbacks count what bench_parse's count.
// The libraries' headers are not included: the few calls are declared
// here, as both versions have them.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "inputs.h"

namespace {

using params_bench::FileSet;

using SectionFn = int (*)(char *);
using ParameterFn = int (*)(char *, char *);
using LoaderFn = char *(*)(void *, const char *, std::size_t *);

struct Side {
    const char *label = nullptr;
    void *handle = nullptr;
    int (*process)(const char *, SectionFn, ParameterFn) = nullptr;
    void *(*allocate)(std::size_t) = nullptr;
    void (*set_loader)(LoaderFn, void *) = nullptr;
    int (*set_codepage)(int) = nullptr;
};

template <class F> bool Bind(Side &side, const char *name, F *out) {
    void *symbol = dlsym(side.handle, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "versus: %s has no %s\n", side.label, name);
        return false;
    }
    *out = reinterpret_cast<F>(symbol);
    return true;
}

bool Load(Side &side, const char *path) {
    side.label = path;
    side.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (side.handle == nullptr) {
        std::fprintf(stderr, "versus: %s\n", dlerror());
        return false;
    }
    return Bind(side, "pm_process", &side.process) &&
           Bind(side, "params_malloc", &side.allocate) &&
           Bind(side, "params_set_file_loader", &side.set_loader) &&
           Bind(side, "params_set_codepage", &side.set_codepage);
}

/* ---- what the callbacks see (as bench_parse) ----------------------------- */

struct Counts {
    long sections = 0, pairs = 0, name_bytes = 0, value_bytes = 0;
};
Counts counts;
bool follow_includes = false;
const Side *current = nullptr; // the side whose parse runs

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
        return current->process(value, OnSection, OnParameter);
    return 1;
}

/* ---- inputs, served from memory ------------------------------------------ */

std::map<std::string, const std::string *> served;

char *Serve(void *user, const char *fname, std::size_t *size) {
    const Side *side = static_cast<const Side *>(user);
    auto it = served.find(fname);
    if (it == served.end())
        return nullptr;
    const std::string &bytes = *it->second;
    char *block = static_cast<char *>(side->allocate(bytes.size() + 1));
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
    bool includes = false; // parse the first file only; it includes the rest
    bool by_default = true;
};

FileSet One(const std::string &name, std::string text) {
    FileSet set;
    set.names.push_back(name);
    set.texts.push_back(std::move(text));
    return set;
}

std::vector<Case> Cases() {
    using namespace params_bench;
    const std::size_t MB = 1000 * 1000;
    std::vector<Case> cases;
    cases.push_back(
        {"typical", [] { return One("typical.conf", Typical(MB, kSeed)); }});
    cases.push_back(
        {"large",
         [] { return One("large.conf", Typical(200 * MB, kSeed + 1)); }, 0,
         false, false});
    for (std::size_t mb : {1, 10, 100}) {
        const std::string name = "long_line_" + std::to_string(mb) + "MB";
        cases.push_back({name,
                         [name, mb] {
                             return One(name + ".conf",
                                        LongLine(mb * MB, kSeed + 2));
                         },
                         0, false, mb < 100});
    }
    cases.push_back({"many_small", [] {
                         FileSet set;
                         set.texts = ManySmall(1000, kSeed + 3);
                         for (std::size_t i = 0; i < set.texts.size(); ++i)
                             set.names.push_back("small" + std::to_string(i) +
                                                 ".conf");
                         return set;
                     }});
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

/* ---- timing ----------------------------------------------------------------
 */

using Clock = std::chrono::steady_clock;

// One pass over the case's files (the first alone when it includes the
// rest); false when a parse failed.
bool ParseOnce(const Side &side, const FileSet &set, bool includes) {
    current = &side;
    counts = Counts();
    const std::size_t n = includes ? 1 : set.names.size();
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i)
        ok = side.process(set.names[i].c_str(), OnSection, OnParameter) != 0 &&
             ok;
    return ok;
}

// Seconds per pass, over a batch of `passes`.
double Batch(const Side &side, const FileSet &set, bool includes, long passes) {
    const auto start = Clock::now();
    for (long i = 0; i < passes; ++i)
        ParseOnce(side, set, includes);
    const auto stop = Clock::now();
    return std::chrono::duration<double>(stop - start).count() /
           static_cast<double>(passes);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// Times one case; prints its row and returns whether it passes.
bool Measure(Side sides[2], const Case &c, int rounds, double batch_ms,
             double limit) {
    const FileSet set = c.make();
    served.clear();
    for (std::size_t i = 0; i < set.names.size(); ++i)
        served[set.names[i]] = &set.texts[i];
    follow_includes = c.includes;
    for (int s = 0; s < 2; ++s) {
        sides[s].set_loader(Serve, &sides[s]);
        sides[s].set_codepage(c.codepage);
    }
    long pairs[2] = {0, 0};
    double first = 0;
    for (int s = 0; s < 2; ++s) {
        const auto start = Clock::now();
        for (int i = 0; i < 3; ++i)
            if (!ParseOnce(sides[s], set, c.includes)) {
                std::fprintf(stderr, "versus: %s: %s failed\n", c.name.c_str(),
                             sides[s].label);
                std::exit(2);
            }
        const double took =
            std::chrono::duration<double>(Clock::now() - start).count() / 3;
        if (s == 1)
            first = took;
        pairs[s] = counts.pairs;
    }
    if (pairs[0] != pairs[1]) {
        std::fprintf(stderr, "versus: %s: the sides report %ld and %ld pairs\n",
                     c.name.c_str(), pairs[0], pairs[1]);
        std::exit(2);
    }
    const long passes =
        std::max(1L, static_cast<long>(batch_ms / 1e3 / std::max(first, 1e-9)));

    std::vector<double> t[2], ratios;
    for (int r = 0; r < rounds; ++r) {
        double got[2];
        for (int k = 0; k < 2; ++k) {
            const int s = (r % 2 == 0) ? k : 1 - k;
            got[s] = Batch(sides[s], set, c.includes, passes);
        }
        t[0].push_back(got[0]);
        t[1].push_back(got[1]);
        ratios.push_back(got[1] / got[0]);
    }
    const double ratio = Median(ratios);
    const double best = *std::min_element(t[1].begin(), t[1].end()) /
                        *std::min_element(t[0].begin(), t[0].end());
    const bool ok = ratio <= limit;
    std::printf("| %s | %.4f | %.4f | %.3f | %.3f-%.3f | %.3f | %ld | %s |\n",
                c.name.c_str(), Median(t[0]) * 1e3, Median(t[1]) * 1e3, ratio,
                Quantile(ratios, 0.25), Quantile(ratios, 0.75), best, passes,
                ok ? "ok" : "SLOWER");
    std::fflush(stdout);
    for (int s = 0; s < 2; ++s) {
        sides[s].set_codepage(0);
        sides[s].set_loader(nullptr, nullptr);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: versus OLD.so NEW.so [ROUNDS [BATCH_MS "
                             "[LIMIT [CASE...]]]]\n");
        return 2;
    }
    Side sides[2];
    if (!Load(sides[0], argv[1]) || !Load(sides[1], argv[2]))
        return 2;
    if (sides[0].process == sides[1].process) {
        std::fprintf(stderr, "versus: both paths load one object; copy one\n");
        return 2;
    }
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 100;
    const double batch_ms = argc > 4 ? std::atof(argv[4]) : 20;
    const double limit = argc > 5 ? std::atof(argv[5]) : 1.03;
    if (rounds < 1 || batch_ms <= 0 || limit <= 0)
        return 2;
    std::vector<std::string> wanted(argv + std::min(argc, 6), argv + argc);

    std::printf("| case | old ms | new ms | new / old | quartiles | best new / "
                "best old | parses a batch | |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> failed;
    for (const Case &c : Cases()) {
        const bool named =
            std::find(wanted.begin(), wanted.end(), c.name) != wanted.end();
        if (wanted.empty() ? !c.by_default : !named)
            continue;
        if (!Measure(sides, c, rounds, batch_ms, limit))
            failed.push_back(c.name);
    }
    std::printf("\n");
    if (!failed.empty()) {
        std::printf("FAILED: new / old above %.2f in:", limit);
        for (const std::string &name : failed)
            std::printf(" %s", name.c_str());
        std::printf("\n");
        return 1;
    }
    std::printf("PASSED: every case within %.2f of the old\n", limit);
    return 0;
}
