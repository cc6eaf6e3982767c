// SPDX-License-Identifier: MIT
// Text between Python and the library: str is UTF-8 with surrogateescape
// both ways, so that a byte that is not UTF-8 comes out as a lone surrogate
// and goes back in as the same byte (as os.fsdecode does with file names).
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace params_python {

namespace py = pybind11;

// The bytes of a str or a bytes object.
inline std::string bytes_of(py::handle text) {
    if (PyBytes_Check(text.ptr()))
        return std::string(py::reinterpret_borrow<py::bytes>(text));
    if (!PyUnicode_Check(text.ptr()))
        throw py::type_error("expected str or bytes");
    const py::object encoded = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    if (!encoded)
        throw py::error_already_set();
    return std::string(py::reinterpret_borrow<py::bytes>(encoded));
}

// The same bytes without a copy where Python holds them already (bytes, or
// a str whose UTF-8 form it has or can make: any str without a lone
// surrogate); otherwise in `storage`.
inline std::string_view bytes_view(py::handle text, std::string &storage) {
    char *data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_Check(text.ptr())) {
        if (PyBytes_AsStringAndSize(text.ptr(), &data, &size) != 0)
            throw py::error_already_set();
        return {data, static_cast<std::size_t>(size)};
    }
    if (PyUnicode_Check(text.ptr())) {
        const char *utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
        if (utf8 != nullptr)
            return {utf8, static_cast<std::size_t>(size)};
        PyErr_Clear(); // a lone surrogate: surrogateescape below
    }
    storage = bytes_of(text);
    return storage;
}

inline py::str as_str(std::string_view bytes) {
    PyObject *s = PyUnicode_DecodeUTF8(
        bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (s == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

} // namespace params_python
