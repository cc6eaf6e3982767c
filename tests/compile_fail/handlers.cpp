// SPDX-License-Identifier: MIT
// Handlers that params::process and params::parse must refuse with its own
// static_assert message, one per value of BAD_HANDLER (CMakeLists.txt here
// gives the message each one must produce). Every call site takes the bad
// handler only for its own number and a good one otherwise, so that with
// BAD_HANDLER 0 the file compiles cleanly: a refusal then comes from that
// handler alone.
#include <string>
#include <string_view>

#include "params/params.hpp"

#ifndef BAD_HANDLER
#define BAD_HANDLER 0
#endif

namespace {

bool GoodSection(std::string_view) { return true; }
bool GoodParameter(const char *, const char *) { return true; }

// The C callbacks' own shape: it could write into the parser's buffer.
int CSection(char *) { return 1; }

template <int N, class Bad, class Good> auto &Pick(Bad &bad, Good &good) {
    if constexpr (N == BAD_HANDLER)
        return bad;
    else
        return good;
}

} // namespace

bool Run() {
    const int not_callable = 0;
    const auto one_argument = [](std::string_view) { return true; };
    const auto returns_string = [](std::string_view, std::string_view value) {
        return std::string(value);
    };
    const auto sections = [](std::string_view) {};
    const auto no_arguments = [] { return true; };

    bool ok = true;
    // 1: not callable at all
    ok &= params::process("a.conf", Pick<1>(not_callable, GoodSection),
                          GoodParameter);
    // 2: a parameter handler with one argument, through the std::string path
    ok &= params::process(std::string("a.conf"), GoodSection,
                          Pick<2>(one_argument, GoodParameter));
    // 3: a C callback taking char *
    ok &= params::process("a.conf", Pick<3>(CSection, GoodSection),
                          GoodParameter);
    // 4: a result that does not convert to bool, through the string_view path
    ok &= params::process(std::string_view("a.conf"), GoodSection,
                          Pick<4>(returns_string, GoodParameter));
    // 5: both handlers wrong: two messages, each our own
    ok &= params::process("a.conf", Pick<5>(no_arguments, sections),
                          Pick<5>(sections, GoodParameter));
    // 6: params::parse, a C callback taking char *
    ok &= static_cast<bool>(params::parse(params::text("a = 1\n"),
                                          Pick<6>(CSection, GoodSection),
                                          GoodParameter));
    // 7: params::parse, an item handler for the wrong kind of item
    const auto takes_section = [](const params::section &) {};
    ok &=
        static_cast<bool>(params::parse(params::file("a.conf"), GoodSection,
                                        Pick<7>(takes_section, GoodParameter)));
    return ok;
}
