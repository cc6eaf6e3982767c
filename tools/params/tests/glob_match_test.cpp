// SPDX-License-Identifier: MIT
// The patterns of a project file (.params.json) as Windows' build matches
// them, against what fnmatch(3) says where the C library has it.
#include "glob_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#if __has_include(<fnmatch.h>)
#include <fnmatch.h>
#define PARAMS_HAVE_FNMATCH 1
#endif

namespace {

struct GlobCase {
    const char *glob;
    const char *path;
    bool matches;
};

const GlobCase kCases[] = {
    {"*.conf", "a.conf", true},
    {"*.conf", "dir/a.conf", false}, // '*' stays within a part
    {"*/*.conf", "dir/a.conf", true},
    {"conf/**/x.ini", "conf/a/x.ini", true},
    {"conf/**/x.ini", "conf/a/b/x.ini", false},
    {"?.ini", "a.ini", true},
    {"?.ini", "ab.ini", false},
    {"a?b", "a/b", false},
    {"[abc].ini", "b.ini", true},
    {"[!abc].ini", "b.ini", false},
    {"[^abc].ini", "d.ini", true},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[]a]", "]", true},
    {"[a-]", "-", true},
    {"a[/]b", "a/b", false},
    {"[ab", "[ab", true}, // no ']': a plain '['
    {"\\*.ini", "*.ini", true},
    {"\\*.ini", "a.ini", false},
    {"", "", true},
    {"*", "", true},
    {"*", "/", false},
    {"a*", "a", true},
    {"*a*b*c", "xaxbxc", true},
    {"*a*b*c", "xaxbx", false},
    {"servers/*.conf", "servers/web.conf", true},
};

TEST(GlobMatch, MatchesAsFnmatchWithPathnameDoes) {
    for (const GlobCase &c : kCases) {
        SCOPED_TRACE(std::string(c.glob) + " against " + c.path);
        EXPECT_EQ(params_cli::GlobMatches(c.glob, c.path), c.matches);
#ifdef PARAMS_HAVE_FNMATCH
        EXPECT_EQ(fnmatch(c.glob, c.path, FNM_PATHNAME) == 0, c.matches);
#endif
    }
}

#ifdef PARAMS_HAVE_FNMATCH
// Random patterns and paths over a small alphabet, so that they match
// often: the matcher and fnmatch agree on every pair. Two things no
// project file needs are left out, where glibc is not consistent: an
// escaped '/' (after a '*' glibc never matches it) and a '[' that no ']'
// closes (glibc matches "[a-" to nothing but "[ab" to itself).
TEST(GlobMatch, AgreesWithFnmatchOnRandomPatterns) {
    std::mt19937 random(20261225);
    const std::string glob_letters = "ab/*?[]!-\\";
    const std::string path_letters = "ab/-[]";
    auto draw = [&random](const std::string &letters, size_t most) {
        std::string s(random() % (most + 1), ' ');
        for (char &c : s)
            c = letters[random() % letters.size()];
        return s;
    };
    int matched = 0;
    for (int i = 0; i < 2000000; ++i) {
        std::string glob = draw(glob_letters, 7);
        for (size_t at; (at = glob.find("\\/")) != std::string::npos;)
            glob.erase(at, 1);
        const size_t open = glob.rfind('[');
        if (open != std::string::npos &&
            glob.find(']', open + 2) == std::string::npos)
            continue;
        const std::string path = draw(path_letters, 7);
        const bool want =
            fnmatch(glob.c_str(), path.c_str(), FNM_PATHNAME) == 0;
        ASSERT_EQ(params_cli::GlobMatches(glob, path), want)
            << "'" << glob << "' against '" << path << "'";
        matched += want;
    }
    EXPECT_GT(matched, 1000); // the pairs did test matches, not only misses
}
#endif

} // namespace
