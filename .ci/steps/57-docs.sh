#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The commands of docs/installing.md and HACKING.md, run as written in a
# scratch copy of the tree (.ci/docs_commands.sh): the install into a
# prefix and the consumers of each kind, the Debian build from its build
# dependencies to the installed packages, the everyday workflow and the
# test commands. The packages that the Debian commands install are removed
# again, on failure too.
set -euo pipefail
packages=(libparams1 libparams-dev params-tools python3-params)
for p in "${packages[@]}"; do
    if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
        echo "$p is already installed; remove it first (apt-get remove $p)" >&2
        exit 1
    fi
done
trap 'apt-get remove -y -q --purge "${packages[@]}" >/dev/null 2>&1 || true' EXIT
# dpkg-buildpackage builds on one core unless told otherwise; the test
# suite it runs on the way has run in 55-debian.sh's build already.
export DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck"
start=$(date +%s)
bash .ci/docs_commands.sh docs/installing.md HACKING.md docs/windows.md
echo "--- the documented commands: $(($(date +%s) - start))s"
