// SPDX-License-Identifier: MIT
/*
 * The large blocks that the system allocator keeps for the next parse on
 * the same thread: a parse frees its file's bytes and its grown line buffer
 * at the end, and the next one asks for blocks of the same sizes again.
 * malloc maps blocks that large on their own and unmaps them when freed, so
 * without this every parse would fault its pages in again, which costs more
 * than reading a long line. Private to the host layer.
 */
#ifndef PARAMS_HOST_KEPT_BLOCKS_H
#define PARAMS_HOST_KEPT_BLOCKS_H

#include <stddef.h>

namespace params {
namespace host {

/* Blocks smaller than this go back to malloc, which hands them out again
 * from its own free lists without touching the system. */
constexpr size_t kKeptBlockMin = size_t{64} * 1024;

/* The kept block that fits `size` most closely, taken out of the keep, or
 * null when none fits. Its room is `*room` (malloc_usable_size). */
void *TakeKeptBlock(size_t size, size_t *room);

/* Keeps a block of `room` bytes (malloc_usable_size) when it is large
 * enough and fits under this thread's share of the limit; returns false,
 * keeping nothing, when the caller is to free it. */
bool KeepBlock(void *block, size_t room);

/* Frees every block this thread keeps. */
void ReleaseKeptBlocks();

/* The bytes this thread keeps. */
size_t KeptBytes();

} // namespace host
} // namespace params

#endif /* PARAMS_HOST_KEPT_BLOCKS_H */
