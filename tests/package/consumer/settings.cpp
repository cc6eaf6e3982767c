// SPDX-License-Identifier: MIT
// A library of the consumer's own that links params, so that exporting it
// needs params in an export set as well.
#include <params/params.hpp>

bool consumer_settings_readable(const char *path) {
    return params::process(
        path, [](std::string_view) {},
        [](std::string_view, std::string_view) {});
}
