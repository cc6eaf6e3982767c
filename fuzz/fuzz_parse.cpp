// Parses arbitrary bytes and checks what must hold for every input.
//
// Input: byte 0 picks the host settings (see ApplySettings), the rest is the
// file. Checked on every input:
//   - pm_process returns 0 or 1;
//   - section and parameter names are non-empty, hold no tab, newline or
//     "]" (sections) / "=" (parameters), and have no blank at either end;
//   - values hold no newline and no carriage return;
//   - the module is idle afterwards: no block is left live, and the next
//     call takes a fresh 1024-byte line buffer (and nothing else) once the
//     file is loaded;
//   - a second parse of the same input delivers exactly the same events.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "params/params.h"

namespace {

using namespace params_fuzz;

int OnSection(char *name) {
    CheckSectionName(name);
    Events().push_back("S " + Quote(name));
    return 1;
}

int OnParameter(char *name, char *value) {
    CheckParameter(name, value);
    Events().push_back("P " + Quote(name) + " " + Quote(value));
    return 1;
}

std::vector<std::string> ParseOnce(const char *fname) {
    Events().clear();
    Allocs().Reset(0);
    const long live_before = Allocs().live;
    const int result = pm_process(fname, OnSection, OnParameter);
    if (result != 0 && result != 1)
        Fail("result", std::to_string(result));
    if (Allocs().live != live_before)
        Fail("blocks left live after the parse",
             std::to_string(Allocs().live - live_before));
    // Record, file bytes, then the line buffer: the one allocation after the
    // load must be a fresh buffer of 1024 bytes, whatever the last parse
    // grew it to.
    const std::vector<size_t> &sizes = Allocs().malloc_sizes;
    const size_t after = static_cast<size_t>(TheFiles().mallocs_at_load);
    if (sizes.size() != after + 1 || sizes[after] != 1024)
        Fail("line buffer",
             "mallocs after the load: " + std::to_string(sizes.size() - after));
    Events().push_back("R " + std::to_string(result));
    return Events();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    InstallHost();
    ApplySettings(data[0]);
    TheFiles().Reset();
    TheFiles().bytes["input.conf"] =
        std::string(reinterpret_cast<const char *>(data) + 1, size - 1);

    const std::vector<std::string> first = ParseOnce("input.conf");
    const std::vector<std::string> second = ParseOnce("input.conf");
    if (first != second)
        Fail("second parse differs", Join(first) + "----\n" + Join(second));
    return 0;
}
