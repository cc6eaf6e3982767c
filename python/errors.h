// SPDX-License-Identifier: MIT
// The module's exceptions: params.Error, and under it ParseError (.file,
// .line), ConversionError (also a ValueError: .file, .line, .name, .text)
// EditError (.file, .line) and SchemaError (.file, .place); a file that cannot
// be opened raises the OSError of its errno (FileNotFoundError,
// PermissionError, ...).
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "params/edit.hpp"

namespace params_python {

// Creates the exception types in `m` and translates the library's C++
// exceptions into them.
void add_exceptions(pybind11::module_ &m);

// Sets the Python error that the exception `p` stands for, as pybind11's
// own calls would (for a function called from Python without pybind11).
void set_error(std::exception_ptr p) noexcept;

// Raises params.Error with this message.
[[noreturn]] void raise_error(const std::string &message);

// Raises EditError for a refused edit.
[[noreturn]] void raise_edit_error(const params::edit_result &r);

} // namespace params_python
