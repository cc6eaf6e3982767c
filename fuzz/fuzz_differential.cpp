// The parser against its reference build (the same unit with its fast paths
// compiled out, see tests/differential): both must deliver the same events,
// messages (with the function that raised them) and results, and make the
// same allocations and growth steps, on every input.
//
// Input: byte 0 picks the host settings (ApplySettings in fuzz_support.h),
// byte 1 the allocating call to fail (0: none), the rest is the main file,
// up to an optional "\n~~\n" after which comes "inc.conf"; a parameter
// named "include" parses the file it names through the same build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "params/params.h"

extern "C" int params_reference_process(const char *FileName,
                                        SectionCallback sfunc,
                                        ParameterCallback pfunc);

namespace {

using namespace params_fuzz;
using Entry = int (*)(const char *, SectionCallback, ParameterCallback);

Entry entry = pm_process;
long calls = 0, fail_at = 0;
std::vector<std::string> steps; // every allocating call, with its size

void *Malloc(void *, size_t size) {
    steps.push_back("malloc " + std::to_string(size));
    if (++calls == fail_at)
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void *Realloc(void *, void *block, size_t size) {
    steps.push_back("realloc " + std::to_string(size));
    if (++calls == fail_at)
        return nullptr;
    return std::realloc(block, size == 0 ? 1 : size);
}

void Free(void *, void *block) { std::free(block); }

int OnSection(char *name) {
    Events().push_back("S " + Quote(name));
    return 1;
}

// The parser has no loop detection: "include = main.conf" recurses until
// the callback declines, so includes stop at a depth and a count.
int depth = 0, nested = 0;

int OnParameter(char *name, char *value) {
    Events().push_back("P " + Quote(name) + " " + Quote(value));
    if (std::string(name) != "include" || depth >= 4 || nested >= 32)
        return 1;
    const std::string target(value); // the nested parse may move the buffer
    ++depth;
    ++nested;
    const int r = entry(target.c_str(), OnSection, OnParameter);
    --depth;
    Events().push_back("included " + std::to_string(r));
    return 1;
}

// One parse through `parser`: its events, then its allocating calls.
std::vector<std::string> Run(Entry parser, long fail) {
    entry = parser;
    calls = 0;
    fail_at = fail;
    depth = 0;
    nested = 0;
    steps.clear();
    Events().clear();
    Events().push_back(
        "R " + std::to_string(parser("main.conf", OnSection, OnParameter)));
    std::vector<std::string> out = Events();
    out.insert(out.end(), steps.begin(), steps.end());
    // The reference's entry point carries its own name into its messages.
    for (std::string &line : out) {
        const std::string renamed = "params_reference_process";
        const std::string::size_type at = line.find(renamed);
        if (at != std::string::npos)
            line.replace(at, renamed.size(), "pm_process");
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    static bool installed = false;
    if (!installed) {
        const params_allocator a = {Malloc, Realloc, Free, nullptr};
        params_set_allocator(&a);
        params_set_file_loader(MemoryLoader, nullptr);
        params_set_log_sink(LogSink, nullptr);
        installed = true;
    }
    ApplySettings(data[0]);
    const long fail = data[1];
    const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    const std::string::size_type cut = text.find("\n~~\n");
    TheFiles().Reset();
    TheFiles().bytes["main.conf"] = text.substr(0, cut);
    if (cut != std::string::npos)
        TheFiles().bytes["inc.conf"] = text.substr(cut + 4);

    const std::vector<std::string> fast = Run(pm_process, fail);
    const std::vector<std::string> plain = Run(params_reference_process, fail);
    params_set_codepage(0);
    if (fast != plain) {
        std::string both = "optimised:\n";
        for (const auto &l : fast)
            both += l + "\n";
        both += "reference:\n";
        for (const auto &l : plain)
            both += l + "\n";
        Fail("the two builds differ", both);
    }
    return 0;
}
