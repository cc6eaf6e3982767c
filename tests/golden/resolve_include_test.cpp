// SPDX-License-Identifier: MIT
// Where params-dump looks for the file an include names.
#include <gtest/gtest.h>

#include "include_chain.h"

namespace {

struct Case {
    const char *including;
    const char *value;
    const char *expected;
};

TEST(ResolveInclude, RelativeToTheIncludingFilesDirectory) {
    const Case cases[] = {
        {"examples/server.conf", "extra.conf", "examples/extra.conf"},
        {"a/b/c.conf", "d/e.conf", "a/b/d/e.conf"},
        {"a/b/c.conf", "../e.conf", "a/b/../e.conf"},
        {"/etc/x.conf", "y.conf", "/etc/y.conf"},
        {"/x.conf", "y.conf", "/y.conf"},
        // No directory part (standard input is "-"): the value as it stands.
        {"server.conf", "extra.conf", "extra.conf"},
        {"-", "sub/extra.conf", "sub/extra.conf"},
        // Absolute values are taken as they stand.
        {"examples/server.conf", "/etc/extra.conf", "/etc/extra.conf"},
        {"-", "/etc/extra.conf", "/etc/extra.conf"},
        // An empty value names the directory itself, which will not open.
        {"examples/server.conf", "", "examples/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(params_dump::ResolveInclude(c.including, c.value), c.expected)
            << c.including << " + " << c.value;
}

} // namespace
