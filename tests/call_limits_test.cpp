// SPDX-License-Identifier: MIT
// The limits of one call: every API that reads files keeps each file (the
// one it names, and each include) to its own max_file_size, whatever the
// process-wide params_set_max_file_size() says, and leaves that as it was;
// pm_process keeps to the process-wide one, also inside a params_parse().
// And includes are followed by default: an edit of an item that an include
// overrides is refused by every API.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <string>

#include "host/host.h"
#include "params/document.hpp"
#include "params/edit.h"
#include "params/edit.hpp"
#include "params/params.h"
#include "params/params.hpp"
#include "params/record.hpp"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace {

// 13 bytes a line: a file of 130 bytes.
std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "name = value\n";
    return s;
}

constexpr size_t kLarge = 130;  // the file that the limits are about
constexpr size_t kPassWide = 1; // would refuse every file, if it were used

// What a call came to: refused for a file too large, or not.
struct Came {
    bool ok;
    int error; // EFBIG when refused for a file's size
};

using Api = std::function<Came(const std::string &path, size_t max)>;

Came ParseC(const std::string &path, size_t max) {
    params_options o{};
    o.path = path.c_str();
    o.own_level = 1;
    o.level = -1;
    o.max_file_size = max;
    params_status st{};
    return Came{params_parse(&o, &st) == PARAMS_PARSED, st.error};
}

Came ParseCpp(const std::string &path, size_t max) {
    params::options o;
    o.own_level = true;
    o.level = -1;
    o.max_file_size = max;
    const params::outcome r = params::parse(
        params::file(path), [](std::string_view) {},
        [](std::string_view, std::string_view) {}, o);
    return Came{static_cast<bool>(r), r.error};
}

Came LoadDocument(const std::string &path, size_t max) {
    params::load_options o;
    o.max_file_size = max;
    try {
        (void)params::document::load(path, o);
        return Came{true, 0};
    } catch (const params::parse_error &e) {
        return Came{false, e.error()};
    }
}

// An edit is handed the named file's bytes, so only its includes are read.
std::string Slurp(const std::string &path) {
    std::size_t size = 0;
    char *data = params_file_load_limited(path.c_str(), SIZE_MAX, &size);
    const std::string bytes = data != nullptr ? std::string(data, size) : "";
    params_free(data);
    return bytes;
}

Came Refusal(bool done, const char *message) {
    const bool too_large =
        message != nullptr &&
        std::strstr(message, std::strerror(EFBIG)) != nullptr;
    return Came{done, too_large ? EFBIG : 0};
}

Came EditC(const std::string &path, size_t max) {
    const std::string bytes = Slurp(path);
    params_edit_input in{};
    in.text = bytes.data();
    in.length = bytes.size();
    in.path = path.c_str();
    in.max_file_size = max;
    params_edit_request rq{};
    rq.kind = PARAMS_EDIT_SET;
    rq.section = "a";
    rq.name = "new";
    rq.value = "1";
    params_edit_result r;
    params_edit(&in, &rq, &r);
    const Came came = Refusal(r.status == PARAMS_EDIT_DONE, r.message);
    params_edit_free(&r);
    return came;
}

Came EditCpp(const std::string &path, size_t max) {
    params::edit_options o;
    o.path = path;
    o.max_file_size = max;
    const params::edit_result r = params::edit(
        Slurp(path), params::edit_request::set("a", "new", "1"), o);
    return Refusal(static_cast<bool>(r), r.message.c_str());
}

class CallLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        large = dir.Write("large.conf", Lines(10));
        ASSERT_EQ(Slurp(large).size(), kLarge);
        ASSERT_LT(Slurp(including).size(), 30U);
        including = dir.Write("main.conf", "[a]\ninclude = large.conf\n");
        params_set_max_file_size(kPassWide);
    }
    void TearDown() override { params_set_max_file_size(0); }

    params_test::TempDir dir;
    std::string large, including;
};

TEST_F(CallLimits, EachFileOfACallKeepsToTheCallsOwnLimit) {
    const struct {
        const char *name;
        Api api;
        bool reads_named_file; // false: an edit, handed the bytes
    } apis[] = {
        {"params_parse", ParseC, true},
        {"params::parse", ParseCpp, true},
        {"document::load", LoadDocument, true},
        {"params_edit", EditC, false},
        {"params::edit", EditCpp, false},
    };
    const struct {
        const char *name;
        size_t max;
        bool fits;
    } limits[] = {
        {"one byte short", kLarge - 1, false},
        {"exactly the size", kLarge, true},
        {"0: the default", 0, true},
        {"SIZE_MAX: no limit", SIZE_MAX, true},
    };
    for (const auto &api : apis)
        for (const auto &limit : limits)
            for (const bool through_include : {false, true}) {
                SCOPED_TRACE(
                    std::string(api.name) + ", " + limit.name +
                    (through_include ? ", an include" : ", the named file"));
                const bool limited = through_include || api.reads_named_file;
                const Came c =
                    api.api(through_include ? including : large, limit.max);
                EXPECT_EQ(c.ok, limit.fits || !limited);
                EXPECT_EQ(c.error, c.ok ? 0 : EFBIG);
                EXPECT_EQ(params_max_file_size(), kPassWide);
            }
}

TEST_F(CallLimits, PmProcessKeepsToTheProcessWideLimit) {
    params_test::Recorder rec(0);
    EXPECT_EQ(rec.Parse(large), 0); // kPassWide
    EXPECT_NE(rec.Trace().find("File too large"), std::string::npos);
    params_set_max_file_size(0);
    EXPECT_EQ(rec.Parse(large), 1);

    // Started from a handler of a call with a smaller limit of its own.
    struct Nested {
        std::string path;
        int result = -1;
    } nested{large};
    params_options o{};
    o.path = including.c_str();
    o.max_file_size = 30;
    o.ignore_includes = 1;
    o.user = &nested;
    o.on_section = [](void *user, char *, const params_location *) {
        auto *n = static_cast<Nested *>(user);
        n->result = pm_process(
            n->path.c_str(), [](char *) { return 1; },
            [](char *, char *) { return 1; });
        return 1;
    };
    EXPECT_EQ(params_parse(&o, nullptr), PARAMS_PARSED);
    EXPECT_EQ(nested.result, 1);
    EXPECT_EQ(params_max_file_size(), 0U);
}

TEST_F(CallLimits, ALoadOfItsOwnKeepsToItsLimit) {
    std::size_t size = 0;
    errno = 0;
    EXPECT_EQ(params_file_load_limited(large.c_str(), kLarge - 1, &size),
              nullptr);
    EXPECT_EQ(errno, EFBIG);
    char *data = params_file_load_limited(large.c_str(), 0, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, kLarge);
    params_free(data);
    EXPECT_EQ(params_max_file_size(), kPassWide);
}

// The fixture that `params set` is refused on (tests/command): an item
// that the included file sets again after the including file's own line.
TEST(IncludesByDefault, AnEditOfAnItemAnIncludeOverridesIsRefused) {
    const std::string path = std::string(PARAMS_TEST_DATA_DIR) +
                             "/../command/fixtures/edit-top.conf";
    const std::string bytes = Slurp(path);
    ASSERT_NE(bytes, "");
    const std::string expected =
        "\"inc\" in [top] is set in " + std::string(PARAMS_TEST_DATA_DIR) +
        "/../command/fixtures/edit-inc.conf, line 1, included on line 2: "
        "change it there";

    params_edit_input in{}; // zeroed: the defaults
    in.text = bytes.data();
    in.length = bytes.size();
    in.path = path.c_str();
    params_edit_request rq{};
    rq.kind = PARAMS_EDIT_SET;
    rq.section = "top";
    rq.name = "inc";
    rq.value = "2";
    params_edit_result r;
    EXPECT_EQ(params_edit(&in, &rq, &r), PARAMS_EDIT_REFUSED);
    EXPECT_EQ(r.refusal, PARAMS_EDIT_IN_INCLUDE);
    EXPECT_EQ(std::string(r.message != nullptr ? r.message : ""), expected);
    params_edit_free(&r);

    params::edit_options o;
    o.path = path;
    const params::edit_result cpp =
        params::edit(bytes, params::edit_request::set("top", "inc", "2"), o);
    EXPECT_EQ(cpp.refusal, params::edit_refusal::in_include);
    EXPECT_EQ(cpp.message, expected);

    // Told to ignore includes, the line is the file's last say.
    in.ignore_includes = 1;
    EXPECT_EQ(params_edit(&in, &rq, &r), PARAMS_EDIT_DONE) << r.message;
    params_edit_free(&r);
}

// AddressSanitizer's frames are several times the size of plain ones (their
// redzones), so its build gets a stack to match: the cap is what is tested.
#if defined(__SANITIZE_ADDRESS__)
#define PARAMS_TEST_BIG_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARAMS_TEST_BIG_FRAMES 1
#endif
#endif
#ifdef PARAMS_TEST_BIG_FRAMES
constexpr std::size_t kSmallStack = 16 * 1024 * 1024;
#else
constexpr std::size_t kSmallStack = 512 * 1024;
#endif

// "No limit" on the depth of includes is the cap: a chain of 2,000
// files, which ran a thread of a small stack out of it (a segfault), stops
// at 256 levels with the error of a chain too deep.
TEST(IncludeDepth, AChainPastTheCapStopsWithAnErrorOnASmallStack) {
    params_test::TempDir dir;
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
        dir.Write("level" + std::to_string(i) + ".conf",
                  "[s" + std::to_string(i) + "]\ninclude = level" +
                      std::to_string(i + 1) + ".conf\n");
    struct Run {
        std::string path;
        params::recording got;
    } run{dir / "level0.conf", {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kSmallStack);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *arg) -> void * {
                      Run *r = static_cast<Run *>(arg);
                      params::options o = params::record_options();
                      o.max_include_depth = INT_MAX;
                      r->got = params::record(params::file(r->path), o);
                      return nullptr;
                  },
                  &run),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    std::vector<std::string> too_deep;
    for (const params::recorded_message &m : run.got.messages)
        if (m.code == PARAMS_MSG_INCLUDE_TOO_DEEP)
            too_deep.push_back(m.detail);
    EXPECT_EQ(too_deep,
              std::vector<std::string>{"includes nest deeper than 256 levels"});
    EXPECT_EQ(run.got.files.size(), 257u); // levels 0 to 256
}

} // namespace
