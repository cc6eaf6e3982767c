// SPDX-License-Identifier: MIT
/*
 * What the parser tells the host layer, and nothing else sees: not
 * installed, not exported.
 */
#ifndef PARAMS_HOST_INTERNAL_H
#define PARAMS_HOST_INTERNAL_H

#include <stddef.h>

#include "host/debug.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A parse starts or ends on some thread: while any runs, the allocator
 * must not change under it (params_set_allocator refuses, and a parse
 * that starts during an install waits for it). Calls nest on a thread;
 * the outermost pair counts. A parse calls them before it takes its first
 * block and after it frees its last. */
void params_parse_started(void);
void params_parse_finished(void);

/* A sink of this thread's own, which takes this thread's messages in place
 * of the process-wide one while it is set (null: none). Returns the one it
 * replaces, so that calls can nest; *old_user gets that one's pointer. */
params_log_sink params_set_thread_log_sink(params_log_sink sink, void *user,
                                           void **old_user);

/* A maximum file size of this thread's own, which the built-in loader
 * uses in place of the process-wide params_set_max_file_size() while it is
 * nonzero (SIZE_MAX: no limit); 0 gives the process-wide one back. Returns
 * the one it replaces, so that calls can nest. */
size_t params_set_thread_max_file_size(size_t max_bytes);

/* Hands a finished message to the process-wide sink. */
void params_log_to_process_sink(int level, const char *file, const char *func,
                                int line, const char *text);

/* What differs between systems, in one unit for each (platform_posix.cpp,
 * platform_windows.cpp); CMake builds the one that fits. */

/* What the parser needs to know of a file before it reads it: whether it
 * is a regular file or a directory, its size, and what tells it apart from
 * every other file (device and inode; on Windows the volume and the file
 * index, since stat() gives no inode there). */
struct params_file_facts {
    unsigned long long device;
    unsigned long long node;
    unsigned long long size;
    int regular;
    int directory;
};

/* Examines a path without opening it for reading (an open would block on
 * a FIFO), or standard input, or an open descriptor: 0, or -1 with errno
 * set. */
int params_examine_path(const char *path, struct params_file_facts *facts);
int params_examine_stdin(struct params_file_facts *facts);
int params_examine_descriptor(int fd, struct params_file_facts *facts);

/* Opens a file to read its bytes as they are (no newline translation),
 * kept from child processes: a descriptor, or -1 with errno set (EISDIR
 * for a directory). */
int params_open_for_reading(const char *path);

/* read(2), at most n bytes: their count, 0 at the end, or -1 with errno
 * set. */
long long params_read_some(int fd, void *into, size_t n);

/* How much of `path` names its directory, with the separator that ends it
 * (0: none), and whether `path` is absolute: what a relative include
 * resolves against. */
size_t params_directory_length(const char *path);
int params_path_is_absolute(const char *path);

#ifdef __cplusplus
}

/* params_parse_started() and params_parse_finished() around a scope. */
struct ParamsParseRunning {
    ParamsParseRunning() { params_parse_started(); }
    ~ParamsParseRunning() { params_parse_finished(); }
    ParamsParseRunning(const ParamsParseRunning &) = delete;
    ParamsParseRunning &operator=(const ParamsParseRunning &) = delete;
};

/* This thread's maximum file size for the length of a scope: a
 * params_parse() call's own, or 0 for a pm_process() that a handler
 * started, which keeps to the process-wide one as any pm_process() does. */
class ParamsThreadFileSize {
  public:
    explicit ParamsThreadFileSize(size_t max_bytes)
        : outer_(params_set_thread_max_file_size(max_bytes)) {}
    ~ParamsThreadFileSize() { params_set_thread_max_file_size(outer_); }
    ParamsThreadFileSize(const ParamsThreadFileSize &) = delete;
    ParamsThreadFileSize &operator=(const ParamsThreadFileSize &) = delete;

  private:
    size_t outer_;
};
#endif

#endif /* PARAMS_HOST_INTERNAL_H */
