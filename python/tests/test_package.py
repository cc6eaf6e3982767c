# SPDX-License-Identifier: MIT
"""The package as installed: its version is the project's, its type stub
names what the module exports (and nothing else), and every function and
class says what it does."""
import ast
import inspect
import os
import pathlib
import re

import params
from params import _params

SOURCE = pathlib.Path(os.environ.get(
    "PARAMS_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
PACKAGE = pathlib.Path(params.__file__).parent
# Left out of a module built without the schema layer.
SCHEMA_ONLY = {"Schema", "SchemaFinding"}


def test_version_is_the_projects():
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    version = re.search(r"project\(params VERSION ([0-9.]+)", cmake).group(1)
    assert params.__version__ == version


def public(names):
    return {n for n in names if not n.startswith("_")}


def stub_names():
    """{name: member names} for each top-level name the stub declares."""
    tree = ast.parse((PACKAGE / "__init__.pyi").read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names[node.name] = public(
                n.name for n in node.body if isinstance(n, ast.FunctionDef)
            ) | public(n.target.id for n in node.body
                       if isinstance(n, ast.AnnAssign))
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = set()
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = set()
    return {n: m for n, m in names.items() if n == "__version__" or
            not n.startswith("_")}


def exported():
    names = public(dir(_params)) | {"__version__"}
    return {n: public(vars(getattr(_params, n))) if inspect.isclass(
        getattr(_params, n)) else set() for n in names}


def test_the_stub_and_the_typed_marker_are_shipped():
    assert (PACKAGE / "py.typed").is_file()
    assert (PACKAGE / "__init__.pyi").is_file()


def test_the_stub_names_what_the_module_exports():
    stub, module = stub_names(), exported()
    if not params.has_schema:
        stub = {n: m for n, m in stub.items() if n not in SCHEMA_ONLY}
    assert set(stub) == set(module)
    assert set(dir(params)) >= set(module)
    for name, members in module.items():
        if not inspect.isclass(getattr(_params, name)) or name in {"Error", "ParseError", "ConversionError", "EditError",
                    "SchemaError"}:
            continue  # attributes set on each raise, declared in the stub
        inherited = set().union(*(stub.get(b.__name__, set())
                                  for b in getattr(_params, name).__mro__[1:]))
        assert stub[name] | inherited >= members, name
        assert members | inherited >= stub[name], name


def test_every_function_class_and_method_has_a_docstring():
    missing = []
    for name in public(dir(_params)):
        thing = getattr(_params, name)
        if not (inspect.isclass(thing) or callable(thing)):
            continue
        doc = thing.__doc__ or ""
        # pybind11 starts a function's __doc__ with its signature.
        if not doc.strip() or doc.strip().endswith(")") or "->" in \
                doc.strip().splitlines()[-1]:
            missing.append(name)
        if inspect.isclass(thing) and not issubclass(thing, BaseException):
            for member, value in vars(thing).items():
                if member.startswith("_") or not callable(value):
                    continue
                text = (value.__doc__ or "").strip()
                if not text or "->" in text.splitlines()[-1]:
                    missing.append(name + "." + member)
    assert missing == []
