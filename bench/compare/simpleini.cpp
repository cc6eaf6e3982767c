// SPDX-License-Identifier: MIT
// SimpleIni's CSimpleIniA (loads the file whole, parses in place, keeps
// sections and keys in std::map; one value per key).
#include <SimpleIni.h>

#include "driver.h"

static int parse(const char *path, struct driver_counts *c) {
    CSimpleIniA ini;
    const SI_Error rc = ini.LoadFile(path);
    if (rc < 0) {
        driver_fail(c, ("LoadFile returned " + std::to_string(rc)).c_str());
        return 0;
    }
    CSimpleIniA::TNamesDepend sections, keys;
    ini.GetAllSections(sections);
    for (const auto &s : sections) {
        c->sections++;
        c->name_bytes += static_cast<long>(std::strlen(s.pItem));
        ini.GetAllKeys(s.pItem, keys);
        for (const auto &k : keys) {
            const char *v = ini.GetValue(s.pItem, k.pItem, "");
            c->pairs++;
            c->name_bytes += static_cast<long>(std::strlen(k.pItem));
            c->value_bytes += static_cast<long>(std::strlen(v));
        }
    }
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
