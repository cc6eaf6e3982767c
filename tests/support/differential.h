// SPDX-License-Identifier: MIT
//
// Test support: one parse of in-memory files through a given entry point,
// the library's pm_process or the reference build's (the parser unit with
// its fast paths compiled out, target params_reference), with all that it
// did: the trace, where each message was raised, every allocating call in
// order, and the blocks left live. The differential test and the
// differential fuzz target compare the two builds' outcomes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "params/params.h"
#include "support/fake_host.h"
#include "support/parse_recorder.h"

// The reference build's entry point: pm_process under another name, so
// that both builds live in one executable.
extern "C" int params_reference_process(const char *FileName,
                                        SectionCallback sfunc,
                                        ParameterCallback pfunc);
extern "C" params_result params_reference_parse(const params_options *options,
                                                params_status *status);

namespace params_test {

using Entry = int (*)(const char *, SectionCallback, ParameterCallback);
// Name and bytes; the first file is the one parsed.
using Files = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    std::string trace; // with "included N" after each nested parse
    std::vector<std::string> origins; // "file:function" of each message
    std::vector<CountingAllocator::Call> allocations;
    long live = 0;
    bool operator==(const Outcome &o) const {
        return trace == o.trace && origins == o.origins &&
               allocations == o.allocations && live == o.live;
    }
    bool operator!=(const Outcome &o) const { return !(*this == o); }
};

// Parses files[0] through `entry` at `debug_level`, with the k-th
// allocating call failing (fail_call, 0 for none) and optionally every
// realloc. A parameter named "include" parses the file it names through
// the same entry, at most 4 deep and 32 times in all, since the parser has
// no loop detection of its own. Names missing from `files` fail to open.
Outcome ParseThrough(Entry entry, const Files &files, int debug_level,
                     long fail_call = 0, bool fail_reallocs = false);

// The same for a params_parse() call through `entry` (params_parse or
// params_reference_parse): files[0] from memory by its name, or with
// `from_buffer` from a block of exactly its size, with locations, its
// messages up to debug_level as the call's own level, and includes
// followed by the library (at most 4 deep and 32 in all). The trace is the
// ParseRecorder's: every event with its location, every message with its
// place and function, every file event, the result and the status.
Outcome ParseCallThrough(ParseEntry entry, const Files &files, int debug_level,
                         long fail_call = 0, bool fail_reallocs = false,
                         bool from_buffer = false);

// The outcome as text, for a report of a mismatch.
std::string Describe(const Outcome &o);

} // namespace params_test
