// bench_gen DIR: writes the benchmark inputs to DIR as files, byte for byte
// what bench_parse generates in memory, so that other parsers can read them
// from disk (compare.sh). With --quick it leaves out the 200 MB and 100 MB
// files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "inputs.h"

namespace {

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

} // namespace

int main(int argc, char **argv) {
    using namespace params_bench;
    bool quick = false;
    const char *dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            dir = argv[i];
    }
    if (dir == nullptr) {
        std::fprintf(stderr, "usage: bench_gen [--quick] DIR\n");
        return 2;
    }
    const std::string d = dir;
    const std::size_t MB = 1000 * 1000;
    bool ok = MakeDir(d) && Write(d + "/typical.conf", Typical(MB, kSeed));
    if (ok && !quick)
        ok = Write(d + "/large.conf", Typical(200 * MB, kSeed + 1));
    for (std::size_t mb : {1, 10, 100}) {
        if (!ok || (quick && mb == 100))
            continue;
        ok = Write(d + "/long_line_" + std::to_string(mb) + "MB.conf",
                   LongLine(mb * MB, kSeed + 2));
    }
    if (ok && MakeDir(d + "/many_small")) {
        const auto files = ManySmall(1000, kSeed + 3);
        for (std::size_t i = 0; ok && i < files.size(); ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/many_small/small%04zu.conf", i);
            ok = Write(d + name, files[i]);
        }
    } else {
        ok = false;
    }
    if (ok)
        ok = Write(d + "/continued.conf", Continued(4000, kSeed + 4));
    return ok ? 0 : 1;
}
