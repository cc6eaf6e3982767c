/* SPDX-License-Identifier: MIT */
/*
 * The allocator behind every block that the params library takes: the file
 * record, the file's bytes, and the shared line buffer with its growth steps.
 *
 * By default the three calls go to the system allocator: malloc and free,
 * and a realloc that grows a block to half as much again as asked, so that
 * most of the line buffer's 1024-byte steps find the room already there
 * (with glibc, which tells a block's room; elsewhere it is plain realloc).
 * With glibc it also keeps the large blocks a parse frees (64 KiB and up:
 * a large file's bytes, a line buffer grown by a long line) for the next
 * parse on the same thread, up to PARAMS_DEFAULT_KEPT_MEMORY bytes per
 * thread or what params_set_kept_memory() sets, so that parsing the same
 * kind of file again does not fault the same pages in again. A host
 * program (or a test that wants to count growth steps or make the k-th
 * allocation fail) installs its own with params_set_allocator(); the
 * parser runs the same code and asks for the same blocks and growth steps
 * either way, whatever is kept.
 */
#ifndef PARAMS_HOST_ALLOC_H
#define PARAMS_HOST_ALLOC_H

#include <stddef.h>

#include "base/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct params_allocator {
    void *(*malloc_fn)(void *user, size_t size);
    /* Returns a block of at least `size` bytes holding the old contents, or
     * null; on null the old block must stay valid and owned by the caller. */
    void *(*realloc_fn)(void *user, void *block, size_t size);
    void (*free_fn)(void *user, void *block);
    void *user;
} params_allocator;

/* Installs `alloc` (copied); null restores the system allocator. Returns 1
 * when done; 0, changing nothing, while a parse runs on any thread (a block
 * that one allocator took must not go back to another). The check and
 * the install are one step: a parse that starts on another thread meanwhile
 * waits for the install to end. Set it before parsing starts, and only
 * while no block it did not allocate is still live (an edit's result, or
 * a params_edit() running on another thread, holds such blocks). */
PARAMS_API int params_set_allocator(const params_allocator *alloc);

/* The system allocator, for an allocator that wraps it. */
PARAMS_API extern const params_allocator params_system_allocator;

/* The most bytes of freed blocks that the system allocator keeps for each
 * thread's next parse: 4 MiB, enough for a 1 MiB file of long lines. */
#define PARAMS_DEFAULT_KEPT_MEMORY (4u << 20)

/* Sets that limit for every thread (0: keep nothing, every block goes
 * back to malloc when freed) and returns the one it replaces. A thread
 * that keeps more than the new limit gives it all back at once when it is
 * the calling one, and otherwise when it next calls
 * params_release_memory() or ends. */
PARAMS_API size_t params_set_kept_memory(size_t max_bytes);

/* The bytes the system allocator keeps for the calling thread now. */
PARAMS_API size_t params_kept_memory(void);

/* Gives back to malloc every block the system allocator keeps for the
 * calling thread; a thread's blocks also go back when it ends. Safe at any
 * time, from a handler during a parse too (the blocks the parse uses are
 * not kept ones). */
PARAMS_API void params_release_memory(void);

/* Take, resize and release a block through the installed allocator. */
PARAMS_API void *params_malloc(size_t size);
PARAMS_API void params_free(void *block);

/* The resizing allocator used to grow the line buffer. On failure it
 * returns null and leaves `block` as it was. */
PARAMS_API void *Realloc(void *block, size_t size)
    PARAMS_LINK_NAME(params_Realloc);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_HOST_ALLOC_H */
