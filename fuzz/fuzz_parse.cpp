// SPDX-License-Identifier: MIT
//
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
#include "support/fake_host.h"
#include "support/recorder.h"

namespace {

using namespace params_fuzz;
using params_test::CountingAllocator;
using params_test::MemoryFiles;
using params_test::Recorder;

std::string ParseOnce(const std::string &bytes, int debug_level) {
    CountingAllocator alloc;
    MemoryFiles files(MemoryFiles::kMemoryOnly);
    files.Add("input.conf", bytes);
    size_t mallocs_at_load = 0;
    files.on_load = [&](const std::string &) {
        mallocs_at_load = alloc.malloc_sizes().size();
    };
    Recorder rec(debug_level);
    rec.on_section = [](const std::string &name) {
        CheckSectionName(name);
        return 1;
    };
    rec.on_parameter = [](const std::string &name, const std::string &value) {
        CheckParameter(name, value);
        return 1;
    };
    const int result = rec.Parse("input.conf");
    if (result != 0 && result != 1)
        Fail("result", std::to_string(result));
    if (alloc.live() != 0)
        Fail("blocks left live after the parse",
             std::to_string(alloc.live()) + "\n" + rec.Trace());
    // Record, file bytes, then the line buffer: the one allocation after the
    // load must be a fresh buffer of 1024 bytes, whatever the last parse
    // grew it to.
    const std::vector<size_t> &sizes = alloc.malloc_sizes();
    if (files.loads() != 1 || sizes.size() != mallocs_at_load + 1 ||
        sizes[mallocs_at_load] != 1024)
        Fail("line buffer", "mallocs after the load: " +
                                std::to_string(sizes.size() - mallocs_at_load));
    return rec.Trace();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int debug_level = ApplySettings(data[0]);
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string first = ParseOnce(bytes, debug_level);
    const std::string second = ParseOnce(bytes, debug_level);
    if (first != second)
        Fail("second parse differs", first + "----\n" + second);
    return 0;
}
