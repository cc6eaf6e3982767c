// SPDX-License-Identifier: MIT
//
// params_parse() with locations on arbitrary bytes read from a buffer, held
// to what must hold for every input.
//
// Input: byte 0 picks the host settings (ApplySettings in fuzz_support.h;
// its debug level is the call's own level), byte 1 the options (bit 0:
// follow includes), byte 2 the allocating call to fail (0: none); the rest
// is split into files as fuzz_files.h says. The first, "main", is parsed
// from a heap block of exactly its size (AddressSanitizer sees any read
// past it); the others are served from memory as includes of it, at most
// 4 deep and 32 in all. Checked:
//   - the locations of every item and message (support/location_check.h):
//     spans inside their file, in file order, never overlapping, each line
//     one plus the newlines before the offset, each column from its line's
//     start (the byte-order mark aside), lines one plus the newlines in
//     the span, the value's start inside the span;
//   - each item's span parsed alone gives that item again (the same name,
//     value and relative location), except a span that starts with the
//     bytes of a byte-order mark, which alone would be read as one;
//   - exactly one file event at depth 0, after every item, and a result
//     that agrees with it;
//   - the same parse without locations, with its messages through the
//     process-wide log sink at the process-wide level, delivers the same
//     names, values, messages and result; without includes, so does
//     pm_process() on the same bytes;
//   - no block is left live.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_support.h"
#include "host/debug.h"
#include "params/params.h"
#include "support/fake_host.h"
#include "support/location_check.h"
#include "support/parse_recorder.h"
#include "support/recorder.h"

namespace {

using namespace params_fuzz;
using params_test::CountingAllocator;
using params_test::Escape;
using params_test::MemoryFiles;
using params_test::ParseEvent;
using params_test::ParseRecorder;
using params_test::Recorder;

// A directory that does not exist: the library looks an include up with
// stat() before it loads it, and must find nothing on the disk.
const std::string kDir = "/nonexistent-params-fuzz/";

struct Input {
    std::string main;
    std::vector<std::pair<std::string, std::string>> includes;
    bool follow = false;
    int level = 0;
    long fail = 0;
};

void Configure(params_options *o, const Input &in, const char *block) {
    o->text = block;
    o->length = in.main.size();
    o->name = "/nonexistent-params-fuzz/main";
    o->ignore_includes = in.follow ? 0 : 1;
    o->max_include_depth = 4;
    o->max_includes = 32;
}

// The names, values, messages and result of a parse, as one text.
std::string Plain(const std::vector<ParseEvent> &events, params_result r) {
    std::string out;
    for (const ParseEvent &e : events) {
        if (e.kind == ParseEvent::kSection)
            out += "S " + Escape(e.name) + "\n";
        else if (e.kind == ParseEvent::kParameter)
            out += "P " + Escape(e.name) + " " + Escape(e.value) + "\n";
        else if (e.kind == ParseEvent::kMessage)
            out += "L " + std::to_string(e.level) + " " + Escape(e.text) + "\n";
    }
    return out + "R " + params_result_name(r) + "\n";
}

// The same parse through plain handlers and the process-wide sink.
int NoteSection(void *user, char *name, const params_location *where) {
    auto *rec = static_cast<Recorder *>(user);
    rec->Note("S " + Escape(name));
    if (where != nullptr)
        rec->Note("! a location that was not asked for");
    return 1;
}
int NoteParameter(void *user, char *name, char *value,
                  const params_location *where) {
    auto *rec = static_cast<Recorder *>(user);
    rec->Note("P " + Escape(name) + " " + Escape(value));
    if (where != nullptr)
        rec->Note("! a location that was not asked for");
    return 1;
}

std::string Located(const Input &in, const char *block,
                    std::vector<ParseEvent> *events, params_result *result) {
    CountingAllocator alloc;
    alloc.FailCall(in.fail);
    ParseRecorder rec;
    Configure(&rec.options, in, block);
    rec.options.locations = 1;
    rec.options.own_level = 1;
    rec.options.level = in.level;
    *result = rec.Run();
    if (alloc.live() != 0)
        Fail("blocks left live", rec.Trace());
    const std::string trace = rec.Trace();
    if (trace.find("\n! ") != std::string::npos || trace.rfind("! ", 0) == 0)
        Fail("the recorder saw a broken message or user pointer", trace);
    *events = rec.Events();
    return trace;
}

std::string Unlocated(const Input &in, const char *block) {
    CountingAllocator alloc;
    alloc.FailCall(in.fail);
    Recorder rec(in.level);
    params_options o{};
    Configure(&o, in, block);
    o.user = &rec;
    o.on_section = NoteSection;
    o.on_parameter = NoteParameter;
    const params_result r = params_parse(&o, nullptr);
    rec.Note(std::string("R ") + params_result_name(r));
    if (alloc.live() != 0)
        Fail("blocks left live (no locations)", rec.Trace());
    return rec.Trace();
}

std::string ThroughPmProcess(const Input &in) {
    MemoryFiles files(MemoryFiles::kMemoryOnly);
    files.Add("/nonexistent-params-fuzz/main", in.main);
    Recorder rec(in.level);
    const int r = rec.Parse("/nonexistent-params-fuzz/main");
    // Without includes or failing allocations, pm_process's 0 can only
    // mean a malformed line.
    std::string trace = rec.Trace();
    trace.erase(trace.rfind("R "));
    return trace + (r == 1 ? "R parsed\n" : "R malformed\n");
}

void CheckFileEvents(const std::vector<ParseEvent> &events, params_result r,
                     const std::string &trace) {
    size_t top = 0, last_item = 0, top_at = 0;
    const ParseEvent *top_event = nullptr;
    for (size_t i = 0; i < events.size(); ++i) {
        const ParseEvent &e = events[i];
        if (e.kind == ParseEvent::kFile && e.depth == 0) {
            ++top;
            top_at = i;
            top_event = &e;
        } else if (e.kind == ParseEvent::kSection ||
                   e.kind == ParseEvent::kParameter) {
            last_item = i;
        }
    }
    if (top != 1 || (last_item > top_at))
        Fail("one file event at depth 0, after every item", trace);
    // A file that stopped says why, and so does the call; a file read to
    // its end leaves the call to tell of its includes.
    if (top_event->result != PARAMS_PARSED && top_event->result != r)
        Fail("the result and the top file's event disagree", trace);
    if (top_event->result == PARAMS_PARSED &&
        (r == PARAMS_STOPPED || r == PARAMS_OUT_OF_MEMORY))
        Fail("a parse that stopped, of a file read to its end", trace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    Input in;
    in.level = ApplySettings(data[0]);
    in.follow = (data[1] & 1) != 0;
    in.fail = data[2];
    const Files files = SplitFiles(
        std::string(reinterpret_cast<const char *>(data) + 3, size - 3));
    in.main = files[0].second;
    params_test::FileBytes bytes = {{kDir + "main", in.main}};
    MemoryFiles memory(MemoryFiles::kMemoryOnly);
    for (size_t i = 1; i < files.size(); ++i) {
        memory.Add(kDir + files[i].first, files[i].second);
        bytes[kDir + files[i].first] = files[i].second;
    }
    std::unique_ptr<char[]> block(new char[in.main.size()]);
    if (!in.main.empty())
        std::memcpy(block.get(), in.main.data(), in.main.size());

    const int saved_level = DEBUGLEVEL_CLASS[0];
    std::vector<ParseEvent> events;
    params_result result;
    const std::string trace = Located(in, block.get(), &events, &result);
    if (DEBUGLEVEL_CLASS[0] != saved_level)
        Fail("the call's own level changed the process-wide one", trace);

    const std::string broken = params_test::CheckLocations(
        bytes, kDir + "main", events, in.follow ? "include" : nullptr);
    if (!broken.empty())
        Fail("locations", broken + "\n" + trace);
    CheckFileEvents(events, result, trace);

    const std::string plain = Plain(events, result);
    const std::string unlocated = Unlocated(in, block.get());
    if (plain != unlocated)
        Fail("the parse without locations differs",
             plain + "----\n" + unlocated);
    if (!in.follow && in.fail == 0) {
        const std::string pm = ThroughPmProcess(in);
        if (pm != plain)
            Fail("pm_process differs", plain + "----\n" + pm);
    }

    for (const ParseEvent &e : events) {
        if (e.kind != ParseEvent::kSection && e.kind != ParseEvent::kParameter)
            continue;
        const std::string &file = bytes[e.file];
        if (file.compare(e.where.offset, 3, "\xEF\xBB\xBF") == 0)
            continue; // alone, these bytes would be a byte-order mark
        const std::string again = params_test::CheckReparse(file, e);
        if (!again.empty())
            Fail("the span alone", again);
    }
    params_set_codepage(0);
    in_client = 0;
    return 0;
}
