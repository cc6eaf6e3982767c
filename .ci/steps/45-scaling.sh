#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Parse time must grow linearly with the input: bench/scaling.sh times the
# library on long runs of each troublesome shape at four doubling sizes
# (five for the continued values and the long line, 1 to 16 MB), through
# pm_process and through params_parse() with locations on, and fails when
# a family's time grows by more than 3 per doubling. It builds
# the library through the package preset, in the package step's directory,
# which that step then finds built.
set -euo pipefail
SCALING_BUILD=build/package bench/scaling.sh
