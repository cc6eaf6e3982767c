// SPDX-License-Identifier: MIT
// End-to-end checks of whole files through the real loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/cases.h"

namespace {

using params_test::BadParameter;
using params_test::L;
using params_test::P;
using params_test::S;

std::string DataFile(const char *leaf) {
    return std::string(PARAMS_TEST_DATA_DIR) + "/" + leaf;
}

std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(Smoke, RealFileFromDisk) {
    const std::string path = ::testing::TempDir() + "params_smoke.conf";
    {
        std::ofstream out(path, std::ios::binary);
        out << "# comment\n[alpha]\n  name = some value\n";
    }
    params_test::Recorder rec(1);
    EXPECT_EQ(rec.Parse(path), 1);
    EXPECT_EQ(rec.Trace(), "S \"alpha\"\n"
                           "P \"name\" \"some value\"\n"
                           "R 1\n");
    std::remove(path.c_str());
}

struct Fixture {
    const char *leaf;
    std::string trace; // without the final R line
};

// Each fixture gives the same trace from disk as from memory.
TEST(Smoke, Fixtures) {
    const Fixture fixtures[] = {
        // A byte-order mark and CRLF line ends, as some editors save: the
        // first header is kept, values lose their CRs, and the empty CRLF
        // line is a line holding only a carriage return.
        {"windows-editor.conf", S("global") + P("workgroup", "OFFICE") +
                                    L(1, BadParameter("\r")) + S("printers") +
                                    P("comment", "All     printers") +
                                    P("path", "C:\\spool")},
        {"server.conf",
         S("global") + P("workgroup", "EXAMPLE") +
             P("server string", "File server %v") +
             P("hosts allow",
               "192.168.1. " + std::string(17, ' ') + "10.0.0.") +
             L(1, BadParameter("load printers")) + S("homes") +
             P("browseable", "no") + P("valid users", "%S") +
             S("public share") + P("path", "/srv/public ; not a comment") +
             P("read only", "yes")},
    };
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.leaf);
        const std::string path = DataFile(f.leaf);
        {
            params_test::CountingAllocator alloc;
            params_test::Recorder rec(1);
            EXPECT_EQ(rec.Parse(path), 1);
            EXPECT_EQ(rec.Trace(), f.trace + "R 1\n");
            EXPECT_EQ(alloc.live(), 0);
        }
        const std::string bytes = ReadBytes(path);
        ASSERT_FALSE(bytes.empty());
        params_test::RunCase({"from memory", bytes, f.trace, 1});
    }
}

} // namespace
