// SPDX-License-Identifier: MIT
//
// The parser against its reference build (the same unit with its fast paths
// compiled out, target params_reference): both must deliver the same
// events, messages (with the function that raised them) and results, make
// the same allocating calls in the same order, and free every block, on
// every input.
//
// Input: byte 0 picks the host settings (ApplySettings in fuzz_support.h),
// byte 1 the allocating call to fail (0: none), the rest is the main file,
// up to an optional "\n~~\n" after which comes "inc.conf"; a parameter
// named "include" parses the file it names through the same build.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "params/params.h"
#include "support/differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using params_test::Describe;
    using params_test::Outcome;
    using params_test::ParseThrough;
    if (size < 2)
        return 0;
    const int debug_level = params_fuzz::ApplySettings(data[0]);
    const long fail = data[1];
    const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    const std::string::size_type cut = text.find("\n~~\n");
    params_test::Files files = {{"main.conf", text.substr(0, cut)}};
    if (cut != std::string::npos)
        files.emplace_back("inc.conf", text.substr(cut + 4));

    const Outcome fast = ParseThrough(pm_process, files, debug_level, fail);
    const Outcome plain =
        ParseThrough(params_reference_process, files, debug_level, fail);
    params_set_codepage(0);
    if (fast != plain || plain.live != 0)
        params_fuzz::Fail("the two builds differ",
                          "optimised:\n" + Describe(fast) + "reference:\n" +
                              Describe(plain));
    return 0;
}
