#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formatting (clang-format) and static checks (clang-tidy); see .ci/lint.sh.
set -euo pipefail
bash .ci/lint.sh
