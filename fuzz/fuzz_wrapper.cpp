// SPDX-License-Identifier: MIT
//
// The C++ wrapper (params/params.hpp) against a model of it built on the C
// API alone. The same input drives two runs:
//   - the real one, where a "W level" is params::process with handlers of
//     the shapes the input picks (lambdas returning bool or nothing, a
//     function object called as non-const that counts its calls, one that
//     can be neither copied nor moved, plain functions, a function pointer,
//     a result with an explicit operator bool), which nest more parses and
//     throw exceptions; and a "C level" is pm_process with plain C
//     callbacks, inside a handler;
//   - the model, where every level is pm_process with plain C callbacks and
//     a W level's exception is a note in its frame that makes its callback
//     return 0, and that its caller then sees.
// Both must record the same events in the same order (callbacks, log
// messages, each parse's result, each exception where it is caught), make
// the same allocating calls, and leave no block live; params::process must
// rethrow exactly when the model says a handler threw, the very exception
// (type and contents), and the wrapper's stack of running parses must be
// empty afterwards. The real run goes twice, so that a parse after an
// exception is checked as well. With PARAMS_WRAPPER_TRACE set, the model's
// trace is printed.
//
// Input:
//   byte 0      the host settings (ApplySettings in fuzz_support.h)
//   byte 1      the allocating call to fail (0: none)
//   bytes 2-3   the section handlers' shapes, 3 bits per level (1 to 5)
//   bytes 4-5   the parameter handlers' shapes, the same way
//   byte 6      bits 0-4: a W level's path as std::string rather than
//               const char *, per level; bit 7: the outermost level is a
//               C level
//   the rest    files separated by a line "~~": "main", then "a", "b", ...
// Directives, in a parameter's name (the value names a file or holds the
// exception's text) or a section name's first byte:
//   wrap = f   [@f]    parse f on a W level; the handler returns its result
//   c = f      [^f]    parse f on a C level; the same
//   catch = f  [?f]    parse f on a W level, catch what it throws, go on
//   throw = v  [!v]    throw (v's first byte picks: 'i' int, 'b'
//                      std::bad_alloc, 'c' a class of ours, else
//                      std::runtime_error); a C callback returns 0 instead
//   false = v  [-v]    return false (a handler returning nothing goes on)
// A C callback catches whatever a W level below it throws and returns 0
// (1 for catch). At most 5 levels run at once and 32 parses start in all;
// past that a directive does nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_support.h"
#include "params/params.h"
#include "params/params.hpp"
#include "support/fake_host.h"
#include "support/recorder.h"

namespace {

using params_fuzz::Fail;
using params_test::CountingAllocator;
using params_test::Escape;
using params_test::MemoryFiles;
using params_test::Recorder;

constexpr int kMaxLevels = 5;
constexpr int kMaxParses = 32;

struct Settings {
    unsigned section_shapes, parameter_shapes, string_paths;
    bool c_top;
    int debug_level;
    long fail;
};

// Shapes 1 and 5 return nothing.
bool ReturnsNothing(unsigned shape) { return shape == 1 || shape == 5; }

unsigned ShapeAt(unsigned shapes, int level) {
    return (shapes >> (3 * (level - 1))) & 7;
}

enum class Act { kNone, kWrap, kC, kCatch, kThrow, kFalse };

struct Directive {
    Act act;
    std::string arg; // a copy: a nested parse overwrites the line buffer
};

Directive FromSection(std::string_view name) {
    switch (name.empty() ? '\0' : name[0]) {
    case '@':
        return {Act::kWrap, std::string(name.substr(1))};
    case '^':
        return {Act::kC, std::string(name.substr(1))};
    case '?':
        return {Act::kCatch, std::string(name.substr(1))};
    case '!':
        return {Act::kThrow, std::string(name.substr(1))};
    case '-':
        return {Act::kFalse, ""};
    default:
        return {Act::kNone, ""};
    }
}

Directive FromParameter(std::string_view name, std::string_view value) {
    static const std::pair<const char *, Act> names[] = {
        {"wrap", Act::kWrap},   {"c", Act::kC},         {"catch", Act::kCatch},
        {"throw", Act::kThrow}, {"false", Act::kFalse},
    };
    for (const auto &n : names)
        if (name == n.first)
            return {n.second, std::string(value)};
    return {Act::kNone, ""};
}

// ---- Exceptions -------------------------------------------------------

struct Ours {
    std::string text;
};

// What a throw of `v` throws, as text: the model's note and the real
// run's description of what it caught must agree.
std::string Payload(const std::string &v) {
    switch (v.empty() ? '\0' : v[0]) {
    case 'i':
        return "int " + std::to_string(v.size());
    case 'b':
        return "bad_alloc";
    case 'c':
        return "ours " + Escape(v);
    default:
        return "runtime_error " + Escape(v);
    }
}

[[noreturn]] void Throw(const std::string &v) {
    switch (v.empty() ? '\0' : v[0]) {
    case 'i':
        throw static_cast<int>(v.size());
    case 'b':
        throw std::bad_alloc();
    case 'c':
        throw Ours{v};
    default:
        throw std::runtime_error(v);
    }
}

// The exception being handled, as Payload() writes it.
std::string Caught() {
    try {
        throw;
    } catch (int n) {
        return "int " + std::to_string(n);
    } catch (const std::bad_alloc &) {
        return "bad_alloc";
    } catch (const Ours &o) {
        return "ours " + Escape(o.text);
    } catch (const std::runtime_error &e) {
        return "runtime_error " + Escape(e.what());
    } catch (...) {
        return "something else";
    }
}

// ---- What both runs share -----------------------------------------------

// The events and the limits of one run.
struct Run {
    const Settings &settings;
    Recorder &rec;
    int levels = 0; // parses running
    int parses = 0; // parses started
    // Callbacks so far, by the level of the parse they came from.
    long sections[kMaxLevels + 1] = {}, parameters[kMaxLevels + 1] = {};
    explicit Run(const Settings &s, Recorder &r) : settings(s), rec(r) {}

    bool Room() const { return levels < kMaxLevels && parses < kMaxParses; }
    void Note(const std::string &line) {
        rec.Note(std::to_string(levels) + " " + line);
    }
    void Section(std::string_view name) {
        ++sections[levels];
        Note("S " + Escape(name));
    }
    void Parameter(std::string_view name, std::string_view value) {
        ++parameters[levels];
        Note("P " + Escape(name) + " " + Escape(value));
    }
};

// Counts a level in for as long as it runs, however it is left.
class LevelGuard {
  public:
    explicit LevelGuard(Run &run) : run_(run) {
        ++run_.levels;
        ++run_.parses;
    }
    ~LevelGuard() { --run_.levels; }
    LevelGuard(const LevelGuard &) = delete;
    LevelGuard &operator=(const LevelGuard &) = delete;

  private:
    Run &run_;
};

// ---- The real run ---------------------------------------------------------

Run *real = nullptr;

void CheckTerminated(std::string_view s) {
    if (s.data()[s.size()] != '\0')
        Fail("a view not followed by a NUL byte", Escape(s));
}

bool RealLevel(bool wrapped, const std::string &path);

// A directive on a W level: may throw, and lets through what a nested W
// level throws, but for catch.
bool WrappedAct(const Directive &d) {
    if (d.act == Act::kWrap || d.act == Act::kC || d.act == Act::kCatch)
        if (!real->Room())
            return true;
    switch (d.act) {
    case Act::kWrap:
        return RealLevel(true, d.arg);
    case Act::kC:
        return RealLevel(false, d.arg);
    case Act::kCatch:
        try {
            RealLevel(true, d.arg);
        } catch (...) {
            real->Note("caught " + Caught());
        }
        return true;
    case Act::kThrow:
        Throw(d.arg);
    case Act::kFalse:
        return false;
    case Act::kNone:
        break;
    }
    return true;
}

// A handler of a W level. One that knows its level (0: a plain function,
// which cannot) checks that it is called for the innermost running parse.
void CheckLevel(int level) {
    if (level != 0 && level != real->levels)
        Fail("a handler called for another level's parse",
             "level " + std::to_string(level) + ", innermost " +
                 std::to_string(real->levels));
}

bool OnSection(std::string_view name, int level = 0) {
    CheckLevel(level);
    CheckTerminated(name);
    real->Section(name);
    return WrappedAct(FromSection(name));
}

bool OnParameter(std::string_view name, std::string_view value, int level = 0) {
    CheckLevel(level);
    CheckTerminated(name);
    CheckTerminated(value);
    real->Parameter(name, value);
    return WrappedAct(FromParameter(name, value));
}

// A directive in a C callback: nothing may unwind through the C parser.
int CAct(const Directive &d) {
    if (d.act == Act::kWrap || d.act == Act::kC || d.act == Act::kCatch)
        if (!real->Room())
            return 1;
    try {
        switch (d.act) {
        case Act::kWrap:
            return RealLevel(true, d.arg) ? 1 : 0;
        case Act::kC:
            return RealLevel(false, d.arg) ? 1 : 0;
        case Act::kCatch:
            RealLevel(true, d.arg);
            return 1;
        case Act::kThrow:
        case Act::kFalse:
            return 0;
        case Act::kNone:
            break;
        }
    } catch (...) {
        real->Note("caught " + Caught());
        return d.act == Act::kCatch ? 1 : 0;
    }
    return 1;
}

int CSection(char *name) {
    real->Section(name);
    return CAct(FromSection(name));
}

int CParameter(char *name, char *value) {
    real->Parameter(name, value);
    return CAct(FromParameter(name, value));
}

// The handler shapes, each callable as a section handler (one argument)
// and as a parameter handler (two). Shapes 1 and 5 return nothing.
bool On(int level, std::string_view n) { return OnSection(n, level); }
bool On(int level, std::string_view n, std::string_view v) {
    return OnParameter(n, v, level);
}
struct Counting { // 2: called through a non-const reference, counts
    int level;
    long calls = 0;
    template <class... A> bool operator()(A... a) {
        ++calls;
        return On(level, a...);
    }
};
struct Unmovable { // 3: neither copied nor moved, returns an int
    explicit Unmovable(int l) : level(l) {}
    Unmovable(const Unmovable &) = delete;
    Unmovable &operator=(const Unmovable &) = delete;
    template <class... A> int operator()(A... a) const {
        return On(level, a...) ? 7 : 0;
    }
    int level;
};
struct Verdict { // 6: a result that converts to bool only explicitly
    bool go_on;
    explicit operator bool() const { return go_on; }
};
struct Judge {
    int level;
    template <class... A> Verdict operator()(A... a) const {
        return Verdict{On(level, a...)};
    }
};

// What differs between the two kinds of handler: the plain functions
// (4, 5, 7), which know no level, and the count of callbacks so far.
struct SectionKind {
    static bool Plain(std::string_view n) { return OnSection(n); }
    static void PlainVoid(std::string_view n) { OnSection(n); }
    static long Calls(int level) { return real->sections[level]; }
    static constexpr const char *kName = "section";
};
struct ParameterKind {
    static bool Plain(std::string_view n, std::string_view v) {
        return OnParameter(n, v);
    }
    static void PlainVoid(std::string_view n, std::string_view v) {
        OnParameter(n, v);
    }
    static long Calls(int level) { return real->parameters[level]; }
    static constexpr const char *kName = "parameter";
};

// Hands a handler of `shape` to `next` and returns what next returns.
template <class Kind, class Next>
bool WithShape(unsigned shape, int level, Next &&next) {
    switch (shape) {
    case 0:
        return next([level](auto... a) { return On(level, a...); });
    case 1:
        return next([level](auto... a) { On(level, a...); });
    case 2: {
        // A copy would take some of the calls: this one must see them all.
        Counting counting{level};
        const long before = Kind::Calls(level);
        const bool r = next(counting);
        const long calls = Kind::Calls(level) - before;
        if (counting.calls != calls)
            Fail("a handler was copied",
                 std::string(Kind::kName) + " handler called " +
                     std::to_string(counting.calls) + " times for " +
                     std::to_string(calls) + " callbacks");
        return r;
    }
    case 3: {
        const Unmovable handler(level);
        return next(handler);
    }
    case 4:
        return next(Kind::Plain);
    case 5:
        return next(Kind::PlainVoid);
    case 6:
        return next(Judge{level});
    default: {
        auto *const pointer = &Kind::Plain;
        return next(pointer);
    }
    }
}

bool Wrapped(const std::string &path, bool as_string, int level,
             unsigned section_shape, unsigned parameter_shape) {
    return WithShape<SectionKind>(section_shape, level, [&](auto &&s) {
        return WithShape<ParameterKind>(parameter_shape, level, [&](auto &&p) {
            using S = decltype(s);
            using P = decltype(p);
            return as_string ? params::process(path, std::forward<S>(s),
                                               std::forward<P>(p))
                             : params::process(path.c_str(), std::forward<S>(s),
                                               std::forward<P>(p));
        });
    });
}

// Parses `path` on a new level; what a W level throws goes to the caller.
bool RealLevel(bool wrapped, const std::string &path) {
    bool result;
    {
        LevelGuard guard(*real);
        const int level = real->levels;
        const Settings &s = real->settings;
        result = wrapped ? Wrapped(path, (s.string_paths >> (level - 1)) & 1,
                                   level, ShapeAt(s.section_shapes, level),
                                   ShapeAt(s.parameter_shapes, level))
                         : pm_process(path.c_str(), CSection, CParameter) != 0;
    }
    real->Note("R " + std::to_string(result ? 1 : 0));
    return result;
}

// ---- The model ------------------------------------------------------------

Run *model = nullptr;

// A running level of the model: what kind it stands for, and what its
// handler threw (empty: nothing).
struct Frame {
    bool wrapped;
    std::string thrown;
};
std::vector<Frame> frames;

struct Outcome {
    bool result;
    std::string thrown;
};

Outcome ModelLevel(bool wrapped, const std::string &path);

// What the handler returns, as the C callback's result; a throw is noted
// in the frame (and so, for the caller, in the level's outcome).
int ModelAct(const Directive &d, bool from_section) {
    // frames.back(), not a reference kept: a nested level grows the vector.
    const bool wrapped = frames.back().wrapped;
    const int level = model->levels;
    const unsigned shape =
        ShapeAt(from_section ? model->settings.section_shapes
                             : model->settings.parameter_shapes,
                level);
    if (d.act == Act::kWrap || d.act == Act::kC || d.act == Act::kCatch)
        if (!model->Room())
            return 1;
    bool go_on = true;
    switch (d.act) {
    case Act::kWrap:
    case Act::kC: {
        const Outcome o = ModelLevel(d.act == Act::kWrap, d.arg);
        if (!o.thrown.empty()) {
            if (wrapped) // it goes on through the handler
                frames.back().thrown = o.thrown;
            else // a C callback catches it
                model->Note("caught " + o.thrown);
            return 0;
        }
        go_on = o.result;
        break;
    }
    case Act::kCatch: {
        const Outcome o = ModelLevel(true, d.arg);
        if (!o.thrown.empty())
            model->Note("caught " + o.thrown);
        return 1;
    }
    case Act::kThrow:
        if (wrapped)
            frames.back().thrown = Payload(d.arg);
        return 0;
    case Act::kFalse:
        go_on = false;
        break;
    case Act::kNone:
        break;
    }
    if (wrapped && ReturnsNothing(shape))
        return 1;
    return go_on ? 1 : 0;
}

int ModelSection(char *name) {
    model->Section(name);
    return ModelAct(FromSection(name), true);
}

int ModelParameter(char *name, char *value) {
    model->Parameter(name, value);
    return ModelAct(FromParameter(name, value), false);
}

Outcome ModelLevel(bool wrapped, const std::string &path) {
    Outcome o;
    {
        LevelGuard guard(*model);
        frames.push_back({wrapped, ""});
        o.result = pm_process(path.c_str(), ModelSection, ModelParameter) != 0;
        o.thrown = frames.back().thrown;
        frames.pop_back();
    }
    if (o.thrown.empty())
        model->Note("R " + std::to_string(o.result ? 1 : 0));
    return o;
}

// ---- Driving both ---------------------------------------------------------

struct Result {
    std::string trace;
    std::vector<CountingAllocator::Call> allocations;
};

using params_fuzz::Files;

template <class Body>
Result Drive(const Settings &s, const Files &files, Run *&slot, Body body) {
    MemoryFiles memory(MemoryFiles::kMemoryOnly);
    for (const auto &f : files)
        memory.Add(f.first, f.second);
    CountingAllocator alloc;
    alloc.FailCall(s.fail);
    Result out;
    {
        Recorder rec(s.debug_level);
        Run run(s, rec);
        slot = &run;
        body(run);
        slot = nullptr;
        out.trace = rec.Trace();
    }
    out.allocations = alloc.log();
    if (alloc.live() != 0)
        Fail("blocks left live",
             std::to_string(alloc.live()) + "\n" + out.trace);
    return out;
}

Result RealRun(const Settings &s, const Files &files) {
    Result r = Drive(s, files, real, [&](Run &run) {
        try {
            RealLevel(!s.c_top, files[0].first);
        } catch (...) {
            run.Note("caught " + Caught());
        }
    });
    if (params::detail::top_frame != nullptr)
        Fail("the wrapper's frame stack is not empty", r.trace);
    return r;
}

Result ModelRun(const Settings &s, const Files &files) {
    return Drive(s, files, model, [&](Run &run) {
        const Outcome o = ModelLevel(!s.c_top, files[0].first);
        if (!o.thrown.empty())
            run.Note("caught " + o.thrown);
    });
}

std::string Describe(const Result &r) {
    std::string s = r.trace + "allocations:";
    for (const CountingAllocator::Call &c : r.allocations)
        s += std::string(c.realloc ? " realloc " : " malloc ") +
             std::to_string(c.size) + (c.failed ? " (failed)" : "");
    return s + "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr size_t kHeader = 7;
    if (size < kHeader)
        return 0;
    Settings s;
    s.debug_level = params_fuzz::ApplySettings(data[0]);
    s.fail = data[1];
    s.section_shapes = data[2] | (data[3] << 8);
    s.parameter_shapes = data[4] | (data[5] << 8);
    s.string_paths = data[6] & 0x1f;
    s.c_top = (data[6] & 0x80) != 0;
    const params_fuzz::Files files = params_fuzz::SplitFiles(std::string(
        reinterpret_cast<const char *>(data) + kHeader, size - kHeader));

    const Result expected = ModelRun(s, files);
    if (std::getenv("PARAMS_WRAPPER_TRACE") != nullptr)
        std::fputs(Describe(expected).c_str(), stdout);
    for (int pass = 0; pass < 2; ++pass) {
        const Result got = RealRun(s, files);
        if (got.trace != expected.trace ||
            got.allocations != expected.allocations)
            Fail("the wrapper differs from its model",
                 "wrapper (pass " + std::to_string(pass + 1) + "):\n" +
                     Describe(got) + "model:\n" + Describe(expected));
    }
    params_set_codepage(0);
    return 0;
}
