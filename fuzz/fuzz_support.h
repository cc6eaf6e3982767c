// Shared pieces of the fuzz targets: a counting allocator that can fail the
// k-th allocating call, a loader that serves named in-memory files in blocks
// of exactly their size (so that AddressSanitizer sees any read past the
// end), and an event log. No test framework: a broken invariant prints what
// it saw and calls abort(), which libFuzzer reports as a crash.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "support/escape.h"

namespace params_fuzz {

[[noreturn]] inline void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

inline std::string Quote(const char *s) { return params_test::Escape(s); }

// Every allocating call goes through here while a target runs.
struct Allocations {
    long calls = 0;      // mallocs + reallocs since Reset()
    long fail_at = 0;    // the call number to fail, 0 for none
    long live = 0;       // blocks handed out and not yet freed
    bool failed = false; // whether fail_at was reached
    bool failed_realloc = false;
    size_t failed_size = 0;           // the size that the failed call asked for
    std::vector<size_t> malloc_sizes; // in order, since Reset()

    void Reset(long fail) {
        calls = 0;
        fail_at = fail;
        failed = false;
        failed_realloc = false;
        failed_size = 0;
        malloc_sizes.clear();
    }
    bool ShouldFail(size_t size) {
        ++calls;
        if (fail_at != 0 && calls == fail_at) {
            failed = true;
            failed_size = size;
            return true;
        }
        return false;
    }
};

inline Allocations &Allocs() {
    static Allocations a;
    return a;
}

inline void *CountingMalloc(void *, size_t size) {
    Allocations &a = Allocs();
    a.malloc_sizes.push_back(size);
    if (a.ShouldFail(size))
        return nullptr;
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr)
        a.live++;
    return p;
}

inline void *CountingRealloc(void *, void *block, size_t size) {
    Allocations &a = Allocs();
    if (a.ShouldFail(size)) {
        a.failed_realloc = true;
        return nullptr;
    }
    void *p = std::realloc(block, size == 0 ? 1 : size);
    if (p != nullptr && block == nullptr)
        a.live++;
    return p;
}

inline void CountingFree(void *, void *block) {
    if (block == nullptr)
        return;
    Allocs().live--;
    std::free(block);
}

// Named in-memory files; any other name fails to load with ENOENT (a fuzz
// target never touches the disk).
struct Files {
    std::map<std::string, std::string> bytes;
    long loads = 0;           // successful loads since the last Reset()
    long mallocs_at_load = 0; // Allocs().malloc_sizes.size() after the last
    void Reset() {
        bytes.clear();
        loads = 0;
        mallocs_at_load = 0;
    }
};

inline Files &TheFiles() {
    static Files f;
    return f;
}

inline char *MemoryLoader(void *, const char *fname, size_t *size) {
    Files &f = TheFiles();
    auto it = f.bytes.find(fname);
    if (it == f.bytes.end()) {
        errno = ENOENT;
        return nullptr;
    }
    const std::string &b = it->second;
    char *block = static_cast<char *>(params_malloc(b.size()));
    if (block == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    if (!b.empty())
        std::memcpy(block, b.data(), b.size());
    *size = b.size();
    f.loads++;
    f.mallocs_at_load = static_cast<long>(Allocs().malloc_sizes.size());
    return block;
}

// What one parse delivered: callbacks, log messages and results, in order.
inline std::vector<std::string> &Events() {
    static std::vector<std::string> e;
    return e;
}

inline void LogSink(void *, int level, const char *, const char *func, int,
                    const char *text) {
    Events().push_back("L " + std::to_string(level) + " " + func + " " +
                       Quote(text));
}

// Installs the allocator, the loader and the log sink once.
inline void InstallHost() {
    static bool done = false;
    if (done)
        return;
    const params_allocator a = {CountingMalloc, CountingRealloc, CountingFree,
                                nullptr};
    params_set_allocator(&a);
    params_set_file_loader(MemoryLoader, nullptr);
    params_set_log_sink(LogSink, nullptr);
    done = true;
}

// Host settings from one byte: debug level (bits 0-1, 0..3), client flag
// (bit 2), code page (bits 3-4: none, 932, 936, 950).
inline void ApplySettings(uint8_t s) {
    DEBUGLEVEL_CLASS[0] = s & 3;
    in_client = (s >> 2) & 1;
    static const int pages[4] = {0, 932, 936, 950};
    params_set_codepage(pages[(s >> 3) & 3]);
}

inline bool HasAny(const char *s, const char *bytes) {
    return std::strpbrk(s, bytes) != nullptr;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A section name: non-empty, no tab, newline or "]", no blank at either end.
inline void CheckSectionName(const char *name) {
    const size_t n = std::strlen(name);
    if (n == 0 || HasAny(name, "\t\n]") || IsBlank(name[0]) ||
        IsBlank(name[n - 1]))
        Fail("section name", Quote(name));
}

// A parameter: the name as a section name but "=" in place of "]"; the
// value holds no newline and no carriage return.
inline void CheckParameter(const char *name, const char *value) {
    const size_t n = std::strlen(name);
    if (n == 0 || HasAny(name, "\t\n=") || IsBlank(name[0]) ||
        IsBlank(name[n - 1]))
        Fail("parameter name", Quote(name) + " = " + Quote(value));
    if (HasAny(value, "\n\r"))
        Fail("parameter value", Quote(name) + " = " + Quote(value));
}

inline std::string Join(const std::vector<std::string> &events) {
    std::string out;
    for (const auto &e : events)
        out += e + "\n";
    return out;
}

inline bool LogHas(const std::vector<std::string> &events, const char *text) {
    for (const auto &e : events)
        if (e.compare(0, 2, "L ") == 0 && e.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace params_fuzz
