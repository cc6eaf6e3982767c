#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package as a pip user gets it, offline: in a fresh virtual
# environment that sees Debian's setuptools and pybind11 (and pytest),
# `pip install --no-build-isolation .`, its version printed, the Python
# tests run against the installed copy; then `python3 -m build` makes the
# sdist and a wheel, which must carry the extension, the stub and py.typed.
# Debian's interpreter throughout, whatever python3 comes first on PATH.
set -euo pipefail
cd "$(dirname "$0")/../.."
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the tracked tree, so that the builds leave nothing here.
mkdir "$work/tree"
git ls-files -z | xargs -0 cp --parents -t "$work/tree"
export PARAMS_BUILD_JOBS=${PARAMS_BUILD_JOBS:-$(nproc)}

"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install -q --no-build-isolation --no-index "$work/tree"
cd "$work" # not the tree: `import params` must find the installed copy
"$work/venv/bin/python" -c '
import params, sys
print("params", params.__version__, "from", params.__file__)
sys.exit(not params.__file__.startswith(sys.prefix))'
PARAMS_SOURCE_DIR="$work/tree" PARAMS_EXAMPLES="$work/tree/examples" \
    "$work/venv/bin/python" -m pytest -q -p no:cacheprovider \
    "$work/tree/python/tests"

"$python" -m build --no-isolation --outdir "$work/dist" "$work/tree" >/dev/null
"$python" - "$work"/dist/*.whl <<'PY'
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
wanted = ["params/__init__.py", "params/__init__.pyi", "params/py.typed"]
missing = [n for n in wanted if n not in names]
if not any(n.startswith("params/_params.") for n in names):
    missing.append("params/_params.*")
print("wheel:", sys.argv[1].rsplit("/", 1)[-1], "missing:", missing or "none")
sys.exit(1 if missing else 0)
PY
ls "$work"/dist/*.tar.gz >/dev/null
echo "pip: installed, tested, sdist and wheel built"
