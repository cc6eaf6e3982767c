# SPDX-License-Identifier: MIT
"""Builds the Python package "params" for pip and python3 -m build: the
extension params._params from python/*.cpp and the library's own sources
(src/), compiled into it, so that nothing else need be installed. The JSON
Schema part comes in where nlohmann-json and valijson's headers are found
(Debian: nlohmann-json3-dev, libvalijson-dev), or as PARAMS_SCHEMA=1 asks
(PARAMS_SCHEMA=0 leaves it out: params.has_schema is False). The version is
CMakeLists.txt's project version, the one source of it."""
import os
import pathlib
import re
import sysconfig

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

# The units compile in parallel: PARAMS_BUILD_JOBS of them (default: one a
# processor).
ParallelCompile("PARAMS_BUILD_JOBS").install()

HERE = pathlib.Path(__file__).resolve().parent


def version():
    cmake = (HERE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(params VERSION ([0-9.]+)", cmake).group(1)


def sources(folder):
    # Relative to this directory, as setuptools wants them.
    return sorted(str(p.relative_to(HERE))
                  for p in (HERE / folder).glob("*.cpp"))


def has_schema_headers():
    wanted = os.environ.get("PARAMS_SCHEMA", "")
    if wanted in ("0", "1"):
        return wanted == "1"
    dirs = [sysconfig.get_paths().get("include", ""), "/usr/include",
            "/usr/local/include"]
    return all(any((pathlib.Path(d) / header).exists() for d in dirs if d)
               for header in ("nlohmann/json.hpp", "valijson"))


def extension():
    schema = has_schema_headers()
    module = [s for s in sources("python")
              if not s.endswith("schema.cpp" if not schema else "_off.cpp")]
    # The host layer has one unit for each kind of system: this one's.
    other_system = ("platform_posix.cpp" if os.name == "nt"
                    else "platform_windows.cpp")
    library = [s for layer in ("params", "editor", "lint", "host")
               for s in sources("src/" + layer)
               if not s.endswith(other_system)]
    if schema:
        library += sources("src/schema")
    return Pybind11Extension(
        "params._params", module + library,
        include_dirs=["include", "src"], cxx_std=17,
        define_macros=[("PARAMS_PYTHON_VERSION", '"%s"' % version())]
        + ([("VALIJSON_USE_EXCEPTIONS", "1")] if schema else []))


setup(
    version=version(),
    packages=["params"],
    package_dir={"": "python"},
    package_data={"params": ["py.typed", "__init__.pyi"]},
    ext_modules=[extension()],
    cmdclass={"build_ext": build_ext},
    zip_safe=False,
)
