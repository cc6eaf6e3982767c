// SPDX-License-Identifier: MIT
// The C++ wrapper: handlers of every callable kind (views or C strings),
// paths in every string form, results, nesting from inside a handler, and
// exceptions thrown by handlers.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "params/params.hpp"
#include "support/fake_host.h"
#include "support/messages.h"
#include "support/recorder.h"

namespace {

using params_test::Escape;
using params_test::kFailed;

// Runs params::process with handlers that note each event in the
// recorder's trace (between its log lines) and then ask `verdict` whether
// to go on.
struct TracingParse {
    params_test::Recorder &rec;
    std::function<bool(const std::string &event)> verdict = [](auto &) {
        return true;
    };

    bool operator()(const std::string &path) {
        const bool ok = params::process(
            path,
            [this](std::string_view name) {
                const std::string e = "S " + Escape(name);
                rec.Note(e);
                return verdict(e);
            },
            [this](std::string_view name, std::string_view value) {
                const std::string e = "P " + Escape(name) + " " + Escape(value);
                rec.Note(e);
                return verdict(e);
            });
        rec.Note(ok ? "R true" : "R false");
        return ok;
    }
};

class CppWrapper : public ::testing::Test {
  protected:
    params_test::MemoryFiles files;
    params_test::Recorder rec{1};
};

TEST_F(CppWrapper, DeliversEventsInOrderToCapturingLambdas) {
    files.Add("a.conf", "[one]\n  x = 1 \n[ two  words ]\ny=\nz = a \\\nb\n");
    TracingParse parse{rec};
    EXPECT_TRUE(parse("a.conf"));
    EXPECT_EQ(rec.Trace(), "S \"one\"\n"
                           "P \"x\" \"1\"\n"
                           "S \"two words\"\n"
                           "P \"y\" \"\"\n"
                           "P \"z\" \"a b\"\n"
                           "R true\n");
}

TEST_F(CppWrapper, FalseFromAHandlerStopsTheParse) {
    files.Add("a.conf", "[s]\np = 1\nq = 2\n[t]\n");
    struct Row {
        const char *stop_at;
        std::string trace;
    } rows[] = {
        {"S \"s\"", "S \"s\"\n" + kFailed + "R false\n"},
        {"P \"p\" \"1\"", "S \"s\"\nP \"p\" \"1\"\n" + kFailed + "R false\n"},
        {"S \"t\"", "S \"s\"\nP \"p\" \"1\"\nP \"q\" \"2\"\nS \"t\"\n" +
                        kFailed + "R false\n"},
        {"", "S \"s\"\nP \"p\" \"1\"\nP \"q\" \"2\"\nS \"t\"\nR true\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stop_at);
        rec.Clear();
        TracingParse parse{rec};
        parse.verdict = [&](const std::string &e) { return e != row.stop_at; };
        parse("a.conf");
        EXPECT_EQ(rec.Trace(), row.trace);
    }
}

TEST_F(CppWrapper, MissingFileReturnsFalseWithoutEvents) {
    TracingParse parse{rec};
    const std::string missing = "/nonexistent/params/cpp_wrapper.conf";
    EXPECT_FALSE(parse(missing));
    EXPECT_EQ(rec.Trace(),
              params_test::L(0, params_test::OpenFailure(missing, ENOENT)) +
                  "R false\n");
}

// Handlers of other kinds: plain functions, function pointers, function
// objects taken by reference (their state changes are seen by the caller),
// const callables, handlers returning nothing or an int.
int g_sections = 0;
bool CountSection(std::string_view) {
    ++g_sections;
    return true;
}

struct Counter {
    int parameters = 0;
    std::string last;
    bool operator()(std::string_view name, std::string_view value) {
        ++parameters;
        last = std::string(name) + "=" + std::string(value);
        return true;
    }
};

TEST_F(CppWrapper, AcceptsEveryKindOfCallable) {
    files.Add("a.conf", "[s]\np = 1\n[t]\nq = 2\n");

    g_sections = 0;
    Counter counter;
    EXPECT_TRUE(params::process("a.conf", CountSection, counter));
    EXPECT_EQ(g_sections, 2);
    EXPECT_EQ(counter.parameters, 2); // the same object, not a copy
    EXPECT_EQ(counter.last, "q=2");

    bool (*fp)(std::string_view) = &CountSection;
    int seen = 0;
    const auto count_const = [&seen](std::string_view, std::string_view) {
        ++seen;
    };
    EXPECT_TRUE(params::process(std::string("a.conf"), fp, count_const));
    EXPECT_EQ(g_sections, 4);
    EXPECT_EQ(seen, 2);

    // An int result counts as a bool: 0 stops, anything else goes on.
    int calls = 0;
    EXPECT_FALSE(params::process(
        "a.conf", [](std::string_view) { return 7; },
        [&calls](std::string_view, std::string_view) {
            return ++calls < 2 ? -1 : 0;
        }));
    EXPECT_EQ(calls, 2);
}

TEST_F(CppWrapper, ViewsAreNulTerminatedAndSizedToTheText) {
    files.Add("a.conf", "[sec]\nname = value with  blanks\n");
    std::vector<std::string> seen;
    EXPECT_TRUE(params::process(
        "a.conf",
        [&](std::string_view name) {
            seen.push_back(std::to_string(name.size()) + ":" +
                           std::string(name) +
                           (name.data()[name.size()] == '\0' ? ":nul" : ":?"));
        },
        [&](std::string_view name, std::string_view value) {
            seen.push_back(
                std::string(name) + "|" + std::string(value) + "|" +
                std::to_string(value.size()) +
                (value.data()[value.size()] == '\0' ? ":nul" : ":?"));
        }));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "3:sec:nul", "name|value with  blanks|18:nul"}));
}

// An include: the outer handler copies its name before the nested parse
// (which reuses the buffer), the nested file's events come before the outer
// file's next line, and each level's handlers receive only their own file.
TEST_F(CppWrapper, NestedProcessFromInsideAHandler) {
    files.Add("outer.conf", "[main]\na = 1\ninclude = mid.conf\nb = 2\n");
    files.Add("mid.conf", "[mid]\ninclude = inner.conf\nm = 3\n");
    files.Add("inner.conf", "[inner]\nlong = " + std::string(3000, 'x') + "\n");

    std::vector<std::string> events;
    std::function<bool(const std::string &, int)> parse_file =
        [&](const std::string &path, int depth) {
            const std::string tag = std::to_string(depth) + " ";
            return params::process(
                path,
                [&, tag](std::string_view name) {
                    events.push_back(tag + "S " + std::string(name));
                    return true;
                },
                [&, tag, depth](std::string_view name, std::string_view value) {
                    const std::string kept(name);
                    if (name == "include") {
                        const bool ok =
                            parse_file(std::string(value), depth + 1);
                        events.push_back(tag + "included " + kept + " " +
                                         (ok ? "ok" : "failed"));
                        return ok;
                    }
                    events.push_back(tag + "P " + kept + " " +
                                     std::to_string(value.size()));
                    return true;
                });
        };

    EXPECT_TRUE(parse_file("outer.conf", 0));
    EXPECT_EQ(events, (std::vector<std::string>{
                          "0 S main", "0 P a 1", "1 S mid", "2 S inner",
                          "2 P long 3000", "1 included include ok", "1 P m 1",
                          "0 included include ok", "0 P b 1"}));

    // The buffer was released: a fresh parse on this thread works as usual.
    TracingParse parse{rec};
    rec.Clear();
    EXPECT_TRUE(parse("mid.conf"));
    EXPECT_EQ(
        rec.Trace(),
        "S \"mid\"\nP \"include\" \"inner.conf\"\nP \"m\" \"3\"\nR true\n");
}

TEST_F(CppWrapper, NestedFailureGoesBackToTheHandler) {
    files.Add("outer.conf", "[s]\ninclude = missing.conf\nafter = 1\n");
    std::vector<std::string> events;
    const bool ok = params::process(
        "outer.conf", [](std::string_view) { return true; },
        [&](std::string_view name, std::string_view value) {
            if (name == "include") {
                const bool nested = params::process(
                    std::string(value), [](std::string_view) { return true; },
                    [](std::string_view, std::string_view) { return true; });
                events.push_back(nested ? "nested ok" : "nested failed");
                return true; // go on regardless
            }
            events.push_back(std::string(name));
            return true;
        });
    EXPECT_TRUE(ok);
    EXPECT_EQ(events, (std::vector<std::string>{"nested failed", "after"}));
}

// A handler that calls pm_process directly (C callbacks) inside a wrapped
// parse: the wrapper's handlers still get their own file's events after it.
int g_raw_parameters = 0;
int RawSection(char *) { return 1; }
int RawParameter(char *, char *) {
    ++g_raw_parameters;
    return 1;
}

TEST_F(CppWrapper, MixesWithDirectPmProcessCalls) {
    files.Add("outer.conf", "raw = inner.conf\nafter = 1\n");
    files.Add("inner.conf", "[i]\nx = 1\ny = 2\n");
    g_raw_parameters = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(params::process(
        "outer.conf", [](std::string_view) { return true; },
        [&](std::string_view name, std::string_view value) {
            names.push_back(std::string(name));
            if (name == "raw")
                return pm_process(std::string(value).c_str(), RawSection,
                                  RawParameter) == 1;
            return true;
        }));
    EXPECT_EQ(g_raw_parameters, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"raw", "after"}));
}

TEST_F(CppWrapper, HandlerExceptionStopsTheParseAndIsRethrown) {
    files.Add("a.conf", "[s]\np = 1\nq = 2\n");
    std::vector<std::string> names;
    try {
        params::process(
            "a.conf", [](std::string_view) {},
            [&](std::string_view name, std::string_view) {
                names.push_back(std::string(name));
                if (name == "p")
                    throw std::runtime_error("bad value for p");
                return true;
            });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "bad value for p");
    }
    EXPECT_EQ(names, std::vector<std::string>{"p"}); // q never arrived
    EXPECT_EQ(rec.Trace(), kFailed);

    // Nothing of the failed parse is left over on this thread.
    rec.Clear();
    TracingParse parse{rec};
    EXPECT_TRUE(parse("a.conf"));
    EXPECT_EQ(rec.Trace(), "S \"s\"\nP \"p\" \"1\"\nP \"q\" \"2\"\nR true\n");
}

TEST_F(CppWrapper, ExceptionFromANestedHandlerUnwindsBothParses) {
    files.Add("outer.conf", "[o]\ninclude = inner.conf\nafter = 1\n");
    files.Add("inner.conf", "[i]\nboom = 1\nnever = 2\n");
    std::vector<std::string> events;
    auto on_section = [&](std::string_view name) {
        events.push_back("S " + std::string(name));
    };
    EXPECT_THROW(
        params::process("outer.conf", on_section,
                        [&](std::string_view name, std::string_view value) {
                            events.push_back("P " + std::string(name));
                            if (name == "include")
                                params::process(
                                    std::string(value), on_section,
                                    [&](std::string_view n, std::string_view) {
                                        events.push_back("inner P " +
                                                         std::string(n));
                                        if (n == "boom")
                                            throw std::out_of_range("boom");
                                    });
                            return true;
                        }),
        std::out_of_range);
    EXPECT_EQ(events, (std::vector<std::string>{"S o", "P include", "S i",
                                                "inner P boom"}));
    // Both levels reported their failure.
    EXPECT_EQ(rec.Trace(), kFailed + kFailed);

    // The handler stack is empty again: a new parse gets its own handlers.
    rec.Clear();
    TracingParse parse{rec};
    EXPECT_TRUE(parse("inner.conf"));
    EXPECT_EQ(rec.Trace(),
              "S \"i\"\nP \"boom\" \"1\"\nP \"never\" \"2\"\nR true\n");
}

TEST_F(CppWrapper, ExceptionCaughtInsideTheOuterHandlerLetsItGoOn) {
    files.Add("outer.conf", "include = inner.conf\nafter = 1\n");
    files.Add("inner.conf", "x = 1\n");
    std::vector<std::string> events;
    EXPECT_TRUE(params::process(
        "outer.conf", [](std::string_view) {},
        [&](std::string_view name, std::string_view value) {
            if (name == "include") {
                try {
                    params::process(
                        std::string(value), [](std::string_view) {},
                        [](std::string_view, std::string_view) -> bool {
                            throw 42;
                        });
                } catch (int code) {
                    events.push_back("caught " + std::to_string(code));
                }
                return true;
            }
            events.push_back(std::string(name));
            return true;
        }));
    EXPECT_EQ(events, (std::vector<std::string>{"caught 42", "after"}));
}

// The path as a literal, a char array, a pointer, a std::string (lvalue and
// temporary) or a std::string_view: every form picks an overload without
// ambiguity and names the same file. A view is copied up to its size, so
// the bytes after it (no NUL there) are not part of the name.
TEST_F(CppWrapper, TakesThePathInEveryStringForm) {
    files.Add("a.conf", "[s]\np = 1\n");
    int sections = 0;
    const auto on_section = [&sections](std::string_view name) {
        EXPECT_EQ(name, "s");
        ++sections;
    };
    const auto on_parameter = [](std::string_view, std::string_view) {};

    char array[] = "a.conf";
    const char *pointer = array;
    const std::string str = "a.conf";
    const std::string longer = "a.conf.not-this-one";
    const std::string_view prefix(longer.data(), 6);
    EXPECT_TRUE(params::process("a.conf", on_section, on_parameter));
    EXPECT_TRUE(params::process(array, on_section, on_parameter));
    EXPECT_TRUE(params::process(pointer, on_section, on_parameter));
    EXPECT_TRUE(params::process(str, on_section, on_parameter));
    EXPECT_TRUE(
        params::process(std::string("a.conf"), on_section, on_parameter));
    EXPECT_TRUE(params::process(prefix, on_section, on_parameter));
    EXPECT_TRUE(
        params::process(std::string_view(str), on_section, on_parameter));
    EXPECT_EQ(sections, 7);
    EXPECT_EQ(files.loads(), 7);
    EXPECT_EQ(rec.Trace(), "");

    // Like any C file name, the path ends at its first NUL byte.
    EXPECT_TRUE(params::process(std::string_view("a.conf\0ignored", 14),
                                on_section, on_parameter));
    EXPECT_EQ(sections, 8);

    // A missing file is reported under the view's text alone.
    const std::string text = "/nonexistent/params/view.conf,more";
    const std::string_view missing(text.data(), text.find(','));
    EXPECT_FALSE(params::process(missing, on_section, on_parameter));
    EXPECT_EQ(rec.Trace(),
              params_test::L(0, params_test::OpenFailure(missing, ENOENT)));
    EXPECT_EQ(sections, 8);
}

// C-style handlers: plain functions and function pointers taking const
// char *, with a bool or an int result.
std::vector<std::string> g_c_events;
bool CSection(const char *name) {
    g_c_events.push_back(std::string("S ") + name);
    return true;
}
int CParameter(const char *name, const char *value) {
    g_c_events.push_back(std::string("P ") + name + "=" + value);
    return std::string(name) != "stop";
}

TEST_F(CppWrapper, HandlersTakingCStrings) {
    files.Add("a.conf", "[ one  two ]\n x = 1 \nz = a \\\nb\n");
    files.Add("stop.conf", "[s]\nstop = 1\nnever = 2\n");
    const std::vector<std::string> a_events = {"S one two", "P x=1", "P z=a b"};

    g_c_events.clear();
    EXPECT_TRUE(params::process("a.conf", CSection, CParameter));
    EXPECT_EQ(g_c_events, a_events);

    g_c_events.clear();
    bool (*section_pointer)(const char *) = &CSection;
    int (*parameter_pointer)(const char *, const char *) = &CParameter;
    EXPECT_FALSE(
        params::process("stop.conf", section_pointer, parameter_pointer));
    EXPECT_EQ(g_c_events, (std::vector<std::string>{"S s", "P stop=1"}));
    EXPECT_EQ(rec.Trace(), kFailed);

    // Lambdas taking const char *, returning nothing; the strings are the
    // parser's own, NUL-terminated at the end of the text.
    std::vector<std::string> events;
    EXPECT_TRUE(params::process(
        "a.conf",
        [&](const char *name) { events.push_back(std::string("S ") + name); },
        [&](const char *name, const char *value) {
            events.push_back(std::string("P ") + name + "=" + value);
        }));
    EXPECT_EQ(events, a_events);

    // const std::string & parameters go through the C strings too, and so
    // does a parameter handler whose arguments differ in type.
    events.clear();
    EXPECT_TRUE(params::process(
        "a.conf",
        [&](const std::string &name) {
            events.push_back("S " + name);
            return true;
        },
        [&](const char *name, std::string_view value) {
            events.push_back(std::string("P ") + name + "=" +
                             std::string(value) + "/" +
                             std::to_string(value.size()));
            return true;
        }));
    EXPECT_EQ(events,
              (std::vector<std::string>{"S one two", "P x=1/1", "P z=a b/3"}));
}

// A handler that could take either form gets views; one that takes views
// only by rvalue reference gets them too.
struct EitherForm {
    std::vector<std::string> *events;
    void operator()(std::string_view name) const {
        events->push_back("view " + std::string(name));
    }
    void operator()(const char *name) const {
        events->push_back(std::string("pointer ") + name);
    }
    bool operator()(std::string_view name, std::string_view) const {
        events->push_back("view " + std::string(name));
        return true;
    }
    bool operator()(const char *name, const char *) const {
        events->push_back(std::string("pointer ") + name);
        return true;
    }
};

TEST_F(CppWrapper, ViewsArePreferredOverCStrings) {
    files.Add("a.conf", "[s]\np = 1\n");
    std::vector<std::string> events;
    const EitherForm either{&events};
    EXPECT_TRUE(params::process("a.conf", either, either));
    EXPECT_EQ(events, (std::vector<std::string>{"view s", "view p"}));

    events.clear();
    EXPECT_TRUE(params::process(
        "a.conf",
        [&](std::string_view &&name) {
            events.push_back(std::string(name) + ":" +
                             std::to_string(name.size()));
        },
        [&](std::string_view &&name, std::string_view &&value) {
            events.push_back(std::string(name) + "=" + std::string(value));
        }));
    EXPECT_EQ(events, (std::vector<std::string>{"s:1", "p=1"}));
}

// An include from a const char * handler: the name is copied before the
// nested parse reuses the buffer, and the two forms mix across levels.
TEST_F(CppWrapper, NestedParseWithCStringHandlers) {
    files.Add("outer.conf", "[main]\ninclude = mid.conf\nafter = 2\n");
    files.Add("mid.conf", "[mid]\ninclude = inner.conf\nm = 3\n");
    files.Add("inner.conf", "[inner]\nlong = " + std::string(3000, 'x') + "\n");

    std::vector<std::string> events;
    // Views at the middle level, C strings outside and inside it.
    std::function<bool(const char *)> parse_inner = [&](const char *path) {
        return params::process(
            path,
            [&](const char *name) {
                events.push_back(std::string("2 S ") + name);
            },
            [&](const char *name, const char *value) {
                events.push_back(std::string("2 P ") + name + " " +
                                 std::to_string(std::string(value).size()));
            });
    };
    const auto parse_mid = [&](std::string_view path) {
        return params::process(
            path,
            [&](std::string_view name) {
                events.push_back("1 S " + std::string(name));
            },
            [&](std::string_view name, std::string_view value) {
                const std::string kept(name);
                if (name == "include")
                    events.push_back("1 included " + kept + " " +
                                     (parse_inner(std::string(value).c_str())
                                          ? "ok"
                                          : "failed"));
                else
                    events.push_back("1 P " + kept + " " + std::string(value));
            });
    };
    EXPECT_TRUE(params::process(
        "outer.conf",
        [&](const char *name) {
            events.push_back(std::string("0 S ") + name);
            return true;
        },
        [&](const char *name, const char *value) {
            const std::string kept(name);
            if (kept == "include") {
                const bool ok = parse_mid(value);
                events.push_back("0 included " + kept + " " +
                                 (ok ? "ok" : "failed"));
                return ok;
            }
            events.push_back("0 P " + kept + " " + value);
            return true;
        }));
    EXPECT_EQ(events, (std::vector<std::string>{
                          "0 S main", "1 S mid", "2 S inner", "2 P long 3000",
                          "1 included include ok", "1 P m 3",
                          "0 included include ok", "0 P after 2"}));
    EXPECT_EQ(rec.Trace(), "");
}

bool ThrowingParameter(const char *name, const char *) {
    if (std::string(name) == "bad")
        throw std::invalid_argument(name);
    return true;
}

TEST_F(CppWrapper, ExceptionFromACStringHandlerIsRethrown) {
    files.Add("a.conf", "[s]\nok = 1\nbad = 2\nnever = 3\n");
    files.Add("outer.conf", "[o]\ninclude = a.conf\nafter = 1\n");

    // A plain function, held through a pointer.
    try {
        params::process("a.conf", CSection, ThrowingParameter);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "bad");
    }
    EXPECT_EQ(rec.Trace(), kFailed);

    // From a nested parse under a const char * handler: both levels stop.
    rec.Clear();
    std::vector<std::string> events;
    EXPECT_THROW(params::process(
                     "outer.conf",
                     [&](const char *name) {
                         events.push_back(std::string("S ") + name);
                     },
                     [&](const char *name, const char *value) {
                         events.push_back(std::string("P ") + name);
                         return params::process(
                             value,
                             [&](const char *section) {
                                 events.push_back(std::string("inner S ") +
                                                  section);
                             },
                             [&](const char *n, const char *) {
                                 events.push_back(std::string("inner P ") + n);
                                 if (std::string(n) == "bad")
                                     throw std::length_error("inner");
                             });
                     }),
                 std::length_error);
    EXPECT_EQ(events, (std::vector<std::string>{"S o", "P include", "inner S s",
                                                "inner P ok", "inner P bad"}));
    EXPECT_EQ(rec.Trace(), kFailed + kFailed);

    // Nothing of the failed parses is left over on this thread.
    rec.Clear();
    TracingParse parse{rec};
    EXPECT_TRUE(parse("a.conf"));
    EXPECT_EQ(rec.Trace(), "S \"s\"\nP \"ok\" \"1\"\nP \"bad\" \"2\"\n"
                           "P \"never\" \"3\"\nR true\n");
}

} // namespace
