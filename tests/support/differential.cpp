// SPDX-License-Identifier: MIT
#include "support/differential.h"

#include <cstring>
#include <memory>

#include "support/recorder.h"

namespace params_test {

// Runs one parse of in-memory files and gathers what it did into an Outcome that can be compared
// or printed. ParseThrough drives a callback entry point and follows includes itself, by calling
// the entry again from inside on_parameter; ParseCallThrough makes a single call and leaves
// includes to the callee. Both install the files and the allocator before the recorder exists, and
// read the allocator's log and live count after the recorder is gone. The file list must hold at
// least one entry, since files[0] is the one parsed.
Outcome ParseThrough(Entry entry, const Files &files, int debug_level,
                     long fail_call, bool fail_reallocs) {
    MemoryFiles memory(MemoryFiles::kMemoryOnly);
    for (const auto &f : files)
        memory.Add(f.first, f.second);
    CountingAllocator alloc;
    alloc.FailCall(fail_call);
    alloc.FailReallocs(fail_reallocs);
    Outcome out;
    {
        Recorder rec(debug_level);
        int depth = 0, nested = 0;
        rec.on_parameter = [&](const std::string &name,
                               const std::string &value) {
            // depth counts the nested parses now running and falls again on return; nested counts
            // those ever started and never falls. A file that includes itself therefore stops at 4
            // deep, and many small includes stop at 32. An include past either limit is answered
            // with 1, like an ordinary parameter.
            if (name != "include" || depth >= 4 || nested >= 32)
                return 1;
            ++depth;
            ++nested;
            const int r = entry(value.c_str(), &Recorder::SectionCallback,
                                &Recorder::ParameterCallback);
            --depth;
            // The nested result goes into the trace only; the outer parse is told 1 whatever it
            // was.
            rec.Note("included " + std::to_string(r));
            return 1;
        };
        const int r = entry(files[0].first.c_str(), &Recorder::SectionCallback,
                            &Recorder::ParameterCallback);
        rec.Note("R " + std::to_string(r));
        out.trace = rec.Trace();
        out.origins = rec.LogOrigins();
    }
    // The reference's entry point carries its own name into the origins of
    // the messages raised in it.
    const std::string renamed = "params_reference_process";
    for (std::string &o : out.origins) {
        const std::string::size_type at = o.find(renamed);
        if (at != std::string::npos)
            o.replace(at, renamed.size(), "pm_process");
    }
    out.allocations = alloc.log();
    out.live = alloc.live();
    return out;
}

Outcome ParseCallThrough(ParseEntry entry, const Files &files, int debug_level,
                         long fail_call, bool fail_reallocs, bool from_buffer) {
    MemoryFiles memory(MemoryFiles::kMemoryOnly);
    for (const auto &f : files)
        memory.Add(f.first, f.second);
    const std::string &top = files[0].second;
    // Taken with new[], so the copy shows up in neither the allocator's log nor its live count. A
    // new[] of size 0 still gives a non-null pointer, so text is set even for an empty file.
    std::unique_ptr<char[]> block(new char[top.size()]);
    if (!top.empty())
        std::memcpy(block.get(), top.data(), top.size());
    CountingAllocator alloc;
    alloc.FailCall(fail_call);
    alloc.FailReallocs(fail_reallocs);
    Outcome out;
    {
        ParseRecorder rec;
        params_options &o = rec.options;
        if (from_buffer) {
            o.text = block.get();
            o.length = top.size();
            o.name = files[0].first.c_str();
        } else {
            o.path = files[0].first.c_str();
        }
        o.locations = 1;
        o.own_level = 1;
        o.level = debug_level;
        // The same limits that ParseThrough applies by hand in its callback.
        o.max_include_depth = 4;
        o.max_includes = 32;
        rec.Run(entry);
        out.trace = rec.Trace();
        for (const params_test::ParseEvent &e : rec.Events())
            if (e.kind == params_test::ParseEvent::kMessage)
                out.origins.push_back(e.source + ":" + e.func + ":" +
                                      std::to_string(e.source_line));
    }
    out.allocations = alloc.log();
    out.live = alloc.live();
    return out;
}

std::string Describe(const Outcome &o) {
    // "origins:" follows the trace directly, so the trace has to end its own last line. A failed
    // malloc of 1024 bytes is written " malloc 1024 (failed)".
    std::string s = o.trace + "origins:";
    for (const std::string &origin : o.origins)
        s += " " + origin;
    s += "\nallocations:";
    for (const CountingAllocator::Call &c : o.allocations)
        s += std::string(c.realloc ? " realloc " : " malloc ") +
             std::to_string(c.size) + (c.failed ? " (failed)" : "");
    return s + "\nlive " + std::to_string(o.live) + "\n";
}

} // namespace params_test
