// SPDX-License-Identifier: MIT
//
// The parser against its reference build (the same unit with its fast paths
// compiled out, target params_reference): both must deliver the same
// events, messages (with the function that raised them) and results, make
// the same allocating calls in the same order, and free every block, on
// every input; through pm_process, and through params_parse with locations,
// where every item's and message's place, every file event and the status
// must agree too.
//
// Input: byte 0 picks the host settings (ApplySettings in fuzz_support.h)
// and, in bit 5, whether params_parse reads the main file from a buffer
// rather than by its name; byte 1 the allocating call to fail (0: none);
// the rest is the main file, up to an optional "\n~~\n" after which comes
// "inc.conf". A parameter named "include" parses the file it names through
// the same build: from pm_process's callback, or followed by params_parse
// itself.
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
    if (fast != plain || plain.live != 0)
        params_fuzz::Fail("the two builds differ",
                          "optimised:\n" + Describe(fast) + "reference:\n" +
                              Describe(plain));
    const bool from_buffer = (data[0] & 0x20) != 0;
    const Outcome fast_call = params_test::ParseCallThrough(
        params_parse, files, debug_level, fail, false, from_buffer);
    const Outcome plain_call = params_test::ParseCallThrough(
        params_reference_parse, files, debug_level, fail, false, from_buffer);
    params_set_codepage(0);
    if (fast_call != plain_call || plain_call.live != 0)
        params_fuzz::Fail("the two builds' params_parse differ",
                          "optimised:\n" + Describe(fast_call) +
                              "reference:\n" + Describe(plain_call));
    return 0;
}
