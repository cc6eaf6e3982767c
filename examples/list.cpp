// SPDX-License-Identifier: MIT
#include <filesystem>
#include <iostream>
#include <params/params.hpp>

// Lists a file and the files it includes ("include = NAME", a NAME relative
// to the including file's directory; followed unless the options say not),
// each item with the file and line it comes from.
int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    const auto origin = [](const params::location &at) {
        return std::filesystem::path(at.file).filename().string() + ':' +
               std::to_string(at.line);
    };
    const params::outcome result = params::parse(
        params::file(argv[1]),
        [&](const params::section &s) {
            std::cout << origin(s.where) << ": [" << s.name << "]\n";
        },
        [&](const params::parameter &p) {
            std::cout << origin(p.where) << ":\t" << p.name << " = " << p.value
                      << '\n';
            return true; // false stops the parse
        });
    if (!result)
        std::cerr << argv[1] << ": " << params::result_name(result.result)
                  << '\n';
    return result ? 0 : 1;
}
