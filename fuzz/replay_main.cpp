// SPDX-License-Identifier: MIT
// Runs a fuzz target's entry point over files and directories (recursively)
// given on the command line, without libFuzzer: this is how the targets are
// built with any compiler and replay the seed corpus as a CTest test, so
// they never bitrot, and how a crash file is reproduced under a debugger.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool RunFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    // A block of its own, exactly the input's size, so that a sanitizer
    // sees any read past its end.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    long files = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> paths;
            for (const auto &e :
                 std::filesystem::recursive_directory_iterator(arg, ec))
                if (e.is_regular_file())
                    paths.push_back(e.path());
            if (ec) {
                std::fprintf(stderr, "cannot list %s\n", argv[i]);
                ok = false;
            }
            for (const auto &p : paths) {
                ok = RunFile(p) && ok;
                files++;
            }
        } else {
            ok = RunFile(arg) && ok;
            files++;
        }
    }
    std::printf("replayed %ld inputs\n", files);
    return ok && files > 0 ? 0 : 1;
}
