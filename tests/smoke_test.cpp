// A first end-to-end check of a realistic file through the real loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/recorder.h"

namespace {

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

} // namespace
