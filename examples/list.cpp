// SPDX-License-Identifier: MIT
#include <filesystem>
#include <iostream>
#include <params/params.hpp>

// Lists a file and the files it includes ("include = NAME", a NAME relative
// to the including file's directory), each at the point of its include.
bool List(const std::filesystem::path &file) {
    return params::process(
        file.string(),
        [](std::string_view name) { std::cout << '[' << name << "]\n"; },
        [&](std::string_view name, std::string_view value) {
            if (name == "include") // a nested parse, with handlers of its own
                return List(file.parent_path() / value);
            std::cout << '\t' << name << " = " << value << '\n';
            return true; // false stops the parse
        });
}

int main(int argc, char **argv) { return argc == 2 && List(argv[1]) ? 0 : 1; }
