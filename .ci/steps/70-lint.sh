#!/usr/bin/env bash
# Formatting (clang-format) and static checks (clang-tidy); see .ci/lint.sh.
set -euo pipefail
bash .ci/lint.sh
