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
//   - the failure was reported: "Memory re-allocation failure." for a
//     growth step, "Cannot allocate memory" for a file's bytes, "memory
//     allocation failure." for the line buffer (the file record fails
//     silently);
//   - a clean parse afterwards delivers the same events as the first one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "params/params.h"

namespace {

using namespace params_fuzz;

constexpr int kMaxDepth = 4;
constexpr int kMaxNested = 32;

int depth = 0;
int nested = 0;
bool load_nomem = false;

char *TrackingLoader(void *user, const char *fname, size_t *size) {
    const long before = Allocs().calls;
    char *block = MemoryLoader(user, fname, size);
    if (block == nullptr && Allocs().failed && Allocs().calls > before)
        load_nomem = true;
    return block;
}

int OnSection(char *name);
int OnParameter(char *name, char *value);

int Parse(const char *fname) {
    const int r = pm_process(fname, OnSection, OnParameter);
    if (r != 0 && r != 1)
        Fail("result", std::to_string(r));
    Events().push_back("R " + std::to_string(r));
    return r;
}

int OnSection(char *name) {
    CheckSectionName(name);
    Events().push_back("S " + Quote(name));
    if (name[0] == '@' && depth < kMaxDepth && nested < kMaxNested) {
        const std::string target(name + 1); // the buffer may move
        depth++;
        nested++;
        Parse(target.c_str());
        depth--;
    }
    return 1;
}

int OnParameter(char *name, char *value) {
    CheckParameter(name, value);
    Events().push_back("P " + Quote(name) + " " + Quote(value));
    const bool include = std::strcmp(name, "include") == 0;
    const bool require = std::strcmp(name, "require") == 0;
    if ((!include && !require) || depth >= kMaxDepth || nested >= kMaxNested)
        return 1;
    const std::string target(value); // the buffer may move
    depth++;
    nested++;
    const int r = Parse(target.c_str());
    depth--;
    return require ? r : 1;
}

std::vector<std::string> Run(long fail_at) {
    Events().clear();
    Allocs().Reset(fail_at);
    depth = 0;
    nested = 0;
    load_nomem = false;
    const long live_before = Allocs().live;
    Parse("main");
    if (Allocs().live != live_before)
        Fail("blocks left live after the parse",
             std::to_string(Allocs().live - live_before) + "\n" +
                 Join(Events()));
    return Events();
}

void SplitFiles(const std::string &all) {
    static const std::string sep = "\n~~\n";
    TheFiles().Reset();
    std::string name = "main";
    size_t from = 0;
    char next = 'a';
    for (;;) {
        const size_t at = all.find(sep, from);
        TheFiles().bytes[name] = all.substr(
            from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos || next > 'z')
            break;
        name = std::string(1, next++);
        from = at + sep.size();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    InstallHost();
    params_set_file_loader(TrackingLoader, nullptr);
    ApplySettings(data[0]);
    DEBUGLEVEL_CLASS[0] = 3;
    const long pick = data[1] | (data[2] << 8);
    SplitFiles(std::string(reinterpret_cast<const char *>(data) + 3, size - 3));

    const std::vector<std::string> clean = Run(0);
    const long calls = Allocs().calls;
    if (calls == 0)
        Fail("no allocation", Join(clean));

    const long k = 1 + pick % calls;
    const std::vector<std::string> failing = Run(k);
    if (!Allocs().failed)
        Fail("allocation not reached", std::to_string(k));
    const char *expected = nullptr;
    if (Allocs().failed_realloc)
        expected = "Memory re-allocation failure.";
    else if (load_nomem)
        expected = "Cannot allocate memory";
    else if (Allocs().failed_size == 1024)
        expected = "memory allocation failure."; /* the line buffer */
    if (expected != nullptr && !LogHas(failing, expected))
        Fail("failure not reported",
             expected + std::string("\n") + Join(failing));

    const std::vector<std::string> again = Run(0);
    if (again != clean)
        Fail("clean parse after a failure differs",
             Join(clean) + "----\n" + Join(again));
    return 0;
}
