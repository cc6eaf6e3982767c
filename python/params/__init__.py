# SPDX-License-Identifier: MIT
"""Sectioned configuration files: parse, load, typed values, lint, lossless
edits. The calls are those of the extension params._params (docs/python.md
has the whole interface); this package adds its type stub."""
from ._params import *  # noqa: F401,F403 pylint: disable=wildcard-import
from ._params import __version__  # noqa: F401
