// SPDX-License-Identifier: MIT
// A C++ program using the installed params package through the wrapper:
// lambdas with captures, and an include read by a nested parse.
#include <iostream>
#include <map>
#include <string>

#include <params/params.hpp>

namespace {

bool Load(const std::string &path, std::map<std::string, std::string> &out) {
    // Includes are looked up beside the including file. "/a/b.conf" gives "/a/"; a path without a
    // slash gives npos + 1, which is 0, so `dir` is empty and the name stays relative to the
    // working directory.
    const std::string dir = path.substr(0, path.find_last_of('/') + 1);
    // Local to each call, so the sections of an included file do not change the one the outer
    // parse is in.
    std::string section;
    return params::process(
        path, [&](std::string_view name) { section = name; },
        [&](std::string_view name, std::string_view value) {
            // A false from the nested parse is handed back and so fails the outer one as well.
            if (name == "include")
                return Load(dir + std::string(value), out);
            out[section + "." + std::string(name)] = value;
            return true;
        });
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " sample.conf\n";
        return 2;
    }
    std::map<std::string, std::string> settings;
    if (!Load(argv[1], settings)) {
        std::cerr << "parse failed\n";
        return 1;
    }
    const std::map<std::string, std::string> expected = {
        {"global.name", "consumer test"},
        {"global.path", "/srv/a /srv/b"},
        {"from include.depth", "2"},
        {"extra.last", "yes"},
    };
    if (settings != expected) {
        for (const auto &[key, value] : settings)
            std::cerr << key << " = " << value << '\n';
        return 1;
    }
    std::cout << "consumer_cpp: ok\n";
    return 0;
}
