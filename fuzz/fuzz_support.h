// SPDX-License-Identifier: MIT
//
// What the fuzz targets add to the test support (tests/support: the
// counting allocator, the in-memory files, the recorder, the message
// texts): the host settings that an input's first byte picks, the
// invariants of every name and value, and how a broken invariant is
// reported. No test framework: a broken invariant prints what it saw and
// calls abort(), which libFuzzer reports as a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "support/escape.h"

namespace params_fuzz {

[[noreturn]] inline void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Host settings from one byte: client flag (bit 2) and code page (bits 3-4:
// none, 932, 936, 950) are set; the debug level (bits 0-1, 0..3) is
// returned, for the recorder to set.
inline int ApplySettings(uint8_t s) {
    in_client = (s >> 2) & 1;
    static const int pages[4] = {0, 932, 936, 950};
    params_set_codepage(pages[(s >> 3) & 3]);
    return s & 3;
}

inline bool HasAny(const std::string &s, const char *bytes) {
    return s.find_first_of(bytes) != std::string::npos;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A section name: non-empty, no tab, newline or "]", no blank at either end.
inline void CheckSectionName(const std::string &name) {
    if (name.empty() || HasAny(name, "\t\n]") || IsBlank(name.front()) ||
        IsBlank(name.back()))
        Fail("section name", params_test::Escape(name));
}

// A parameter: the name as a section name but "=" in place of "]"; the
// value holds no newline and no carriage return.
inline void CheckParameter(const std::string &name, const std::string &value) {
    const char *broken = nullptr;
    if (name.empty() || HasAny(name, "\t\n=") || IsBlank(name.front()) ||
        IsBlank(name.back()))
        broken = "parameter name";
    else if (HasAny(value, "\n\r"))
        broken = "parameter value";
    if (broken != nullptr)
        Fail(broken,
             params_test::Escape(name) + " = " + params_test::Escape(value));
}

} // namespace params_fuzz
