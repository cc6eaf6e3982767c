#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The editors' npm packages, from their lockfiles, before the test step
# configures (tests/editors registers its client test only when its
# packages are there); then the VS Code extension compiled and packaged as
# a .vsix, which is built here and kept nowhere in the tree.
set -euo pipefail
(cd tests/editors && npm ci --no-audit --no-fund)
(cd editors/vscode && npm ci --no-audit --no-fund && npx tsc -p . &&
    mkdir -p ../../build-editors &&
    npx vsce package --allow-missing-repository -o ../../build-editors/params.vsix </dev/null)
python3 -m zipfile -l build-editors/params.vsix | grep 'extension/out/extension.js' >/dev/null
echo "built build-editors/params.vsix"
