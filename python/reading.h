// SPDX-License-Identifier: MIT
// The input of parse(), load() and lint(): a path or text=, the size limit
// of each file read, and the refusal of a path that is not a regular file.
#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <optional>
#include <string>

#include "strings.h"

namespace params_python {

// A path, or text= (exactly one), and text='s display name.
struct input {
    std::optional<std::filesystem::path> path;
    py::object text;
    py::object name;

    void check() const {
        if (path.has_value() == !text.is_none())
            throw py::type_error("give a path or text=, not both or neither");
    }
};

// The most bytes one file may have, as `params --max-size` takes it: None,
// the command's default (256 MiB); 0, no limit. max_file_size= is the
// former name of max_size=.
std::size_t size_limit(const py::object &max_size,
                       const py::object &max_file_size);

// The path's bytes, as the library opens it.
std::string path_bytes(const std::filesystem::path &path);

// Raises OSError "not a regular file" for a FIFO, a device or a socket, as
// the command refuses them, before anything opens it: opening a FIFO would
// block until a writer comes, and a device may never end. A path that
// cannot be looked at, or a directory, is left to the open to report.
void refuse_irregular(const std::string &path);

// params.load() and params.parse().
void add_reading(py::module_ &m);

} // namespace params_python
