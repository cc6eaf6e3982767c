// SPDX-License-Identifier: MIT
// inih's C++ INIReader: parses into a std::map keyed "section=name". It has
// no call to list what it read, so the driver opens the map itself.
#include <map>
#include <string>

#define private public
#include <INIReader.h>
#undef private

#include "driver.h"

static int parse(const char *path, struct driver_counts *c) {
    INIReader reader{std::string(path)};
    std::string last;
    for (const auto &kv : reader._values) {
        const std::string::size_type eq = kv.first.find('=');
        const std::string section = kv.first.substr(0, eq);
        if (section != last || c->pairs == 0) {
            c->sections++;
            c->name_bytes += static_cast<long>(section.size());
            last = section;
        }
        c->pairs++;
        c->name_bytes += static_cast<long>(kv.first.size() - eq - 1);
        c->value_bytes += static_cast<long>(kv.second.size());
    }
    if (reader.ParseError() != 0) {
        driver_fail(c, ("ParseError() " + std::to_string(reader.ParseError()) +
                        " (first bad line)")
                           .c_str());
        return 0;
    }
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
