#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test step registers the real-client tests only when node, the npm
# packages and neovim are found: here CI makes sure they were, so that
# those tests ran in it rather than being skipped without a word.
set -euo pipefail
listed=$(ctest --test-dir build -N -L 'lsp|editors')
for test in lsp_client lsp_client_line_ends lsp_neovim vscode_grammar; do
    if ! grep -E "Test +#[0-9]+: ${test}\$" <<<"$listed" >/dev/null; then
        echo "the test step did not register ${test}" >&2
        exit 1
    fi
done
echo "the real-client and grammar tests ran in the test step"
