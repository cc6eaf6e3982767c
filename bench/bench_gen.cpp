// SPDX-License-Identifier: MIT
// bench_gen [--quick] DIR [NAME...]: writes the benchmark inputs to DIR as
// files, byte for byte what bench_parse generates in memory, so that other
// parsers can read them from disk (compare.sh, oneshot.sh). With --quick it
// leaves out the 200 MB and 100 MB files. Given NAMEs, it writes only those:
// typical, large, many_small, continued, long_line_<N>MB for a line of
// any N (1, 10 and 100 are the usual set), and typical_<N>MB for the
// typical shape at N MB (bench_document's inputs; typical_1MB is typical).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "inputs.h"

namespace {

constexpr std::size_t MB = 1000 * 1000;

bool Write(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr ||
        std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "bench_gen: %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

bool MakeDir(const std::string &path) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "bench_gen: %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// The size N of a "<head><N>MB" name, or 0 when it is not one.
std::size_t SizedMB(const std::string &name, const std::string &head) {
    const std::string tail = "MB";
    if (name.size() <= head.size() + tail.size() ||
        name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits =
        name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::strtoul(digits.c_str(), nullptr, 10);
}

// Writes one input; the seeds are those bench_parse uses, so a file written
// alone is the same as in the full set.
bool WriteOne(const std::string &d, const std::string &name) {
    using namespace params_bench;
    if (name == "typical")
        return Write(d + "/typical.conf", Typical(MB, kSeed));
    if (name == "large")
        return Write(d + "/large.conf", Typical(200 * MB, kSeed + 1));
    if (name == "continued")
        return Write(d + "/continued.conf", Continued(4000, kSeed + 4));
    if (name == "many_small") {
        if (!MakeDir(d + "/many_small"))
            return false;
        const auto files = ManySmall(1000, kSeed + 3);
        for (std::size_t i = 0; i < files.size(); ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "/many_small/small%04zu.conf", i);
            if (!Write(d + file, files[i]))
                return false;
        }
        return true;
    }
    if (const std::size_t mb = SizedMB(name, "long_line_"); mb > 0)
        return Write(d + "/" + name + ".conf", LongLine(mb * MB, kSeed + 2));
    if (const std::size_t mb = SizedMB(name, "typical_"); mb > 0)
        return Write(d + "/" + name + ".conf", Typical(mb * MB, kSeed));
    std::fprintf(stderr, "bench_gen: unknown input %s\n", name.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    bool quick = false;
    const char *dir = nullptr;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (dir == nullptr)
            dir = argv[i];
        else
            names.emplace_back(argv[i]);
    }
    if (dir == nullptr) {
        std::fprintf(stderr, "usage: bench_gen [--quick] DIR [NAME...]\n");
        return 2;
    }
    if (names.empty()) {
        names = {"typical",        "large",           "long_line_1MB",
                 "long_line_10MB", "long_line_100MB", "many_small",
                 "continued"};
        if (quick)
            names = {"typical", "long_line_1MB", "long_line_10MB", "many_small",
                     "continued"};
    }
    const std::string d = dir;
    if (!MakeDir(d))
        return 1;
    for (const std::string &name : names)
        if (!WriteOne(d, name))
            return 1;
    return 0;
}
