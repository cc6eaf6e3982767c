/* SPDX-License-Identifier: MIT */
/*
 * Whole-file loading.
 *
 * file_load() reads a file into one block: regular files, and inputs that
 * cannot be sized in advance such as a pipe or /dev/stdin. Interrupted reads
 * are retried. On failure it returns null with errno telling why (a directory
 * fails with EISDIR rather than loading as empty, a file past the maximum
 * size below with EFBIG). The block comes from
 * params_malloc() and is released with params_free(); it holds *size bytes
 * followed by one NUL byte that is not counted.
 *
 * A host (or a fuzzer serving bytes from memory) can install its own loader
 * with params_set_file_loader(); it must keep the same contract.
 */
#ifndef PARAMS_HOST_LOADFILE_H
#define PARAMS_HOST_LOADFILE_H

#include <stddef.h>

#include "base/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef char *(*params_file_loader)(void *user, const char *fname,
                                    size_t *size);

PARAMS_API char *file_load(const char *fname, size_t *size)
    PARAMS_LINK_NAME(params_file_load);

/* The built-in loader, for a custom loader that wants to fall back on it. */
PARAMS_API char *params_load_file_from_disk(const char *fname, size_t *size);

/* The most bytes the built-in loader reads from one file for pm_process()
 * and any other load outside a params_parse() call; 0, the default, for no
 * limit. A larger file (or a device or pipe that goes on giving, such as
 * /dev/zero) fails with EFBIG once the limit is passed, so that a parse
 * reports "File too large" instead of reading until memory runs out. Set it
 * before parsing starts. A params_parse() call keeps to its own limit
 * (params_options.max_file_size) in place of this one, and leaves it as it
 * is. */
PARAMS_API void params_set_max_file_size(size_t max_bytes);
PARAMS_API size_t params_max_file_size(void);

/* file_load() with the built-in loader keeping to `max_bytes` in place of
 * the process-wide maximum, for this load only, as it does for each file
 * of a params_parse() call (0, as for the process-wide maximum, is no
 * limit). For a tool that reads a file's bytes besides parsing it
 * (standard input, which can be read only once). */
PARAMS_API char *params_file_load_limited(const char *fname, size_t max_bytes,
                                          size_t *size);

/* Installs `loader` (null restores the built-in one). */
PARAMS_API void params_set_file_loader(params_file_loader loader, void *user);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_HOST_LOADFILE_H */
