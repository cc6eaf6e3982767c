/* SPDX-License-Identifier: MIT */
/*
 * The defaults of every call that reads configuration files, stated once:
 * params_parse() (a zero field of params_options means the value here),
 * params_edit(), the C++ options of <params/params.hpp>, <params/edit.hpp>
 * and <params/document.hpp>, the Python module, and the params and
 * params-dump commands all take them from this header.
 *
 * The limits bound what one call may make the library read, so that a
 * hostile file (a loop of includes, a fan of a million of them, a device
 * that never ends) costs a bounded time and memory.
 */
#ifndef PARAMS_DEFAULTS_H
#define PARAMS_DEFAULTS_H

/* The name of the parameter whose value names a file to read in its place. */
#define PARAMS_DEFAULT_INCLUDE_NAME "include"

/* The deepest chain of includes followed (the file a call names is level
 * 0, a file it includes level 1). */
#define PARAMS_DEFAULT_MAX_INCLUDE_DEPTH 32
/* The deepest chain any call follows, whatever max_include_depth asks
 * (INT_MAX, "no limit", included): each level holds its file's frame on the
 * stack of the thread that parses, a little under 1 KiB, so 256 levels
 * stay far inside the smallest thread stacks (a few hundred KiB at most),
 * with room left for the handlers. A handler that recurses, or starts a
 * parse of its own, adds its own frames on top of that. */
#define PARAMS_MAX_INCLUDE_DEPTH_CAP 256

/* The most includes one call follows. */
#define PARAMS_DEFAULT_MAX_INCLUDES 10000u

/* The most bytes all the files of one call may read together, the file the
 * call names included: 1 GiB. */
#define PARAMS_DEFAULT_MAX_INCLUDE_BYTES (1u << 30)

/* The most bytes one file of a call may have, the file the call names and
 * each include alike: 256 MiB. A larger file, or a device or pipe that goes
 * on giving, fails to open with EFBIG ("File too large"). */
#define PARAMS_DEFAULT_MAX_FILE_SIZE (256u << 20)

#endif /* PARAMS_DEFAULTS_H */
