// SPDX-License-Identifier: MIT
// params.Document: its lookups (get() called as directly as CPython calls a
// built-in method, since a loop of gets is most of a program's use of it),
// its mapping form (doc["section"]["name"], `in`, iteration in file order)
// and params.SectionView, one section of it.
#pragma once

#include <pybind11/pybind11.h>

namespace params_python {

void add_document(pybind11::module_ &m);

} // namespace params_python
