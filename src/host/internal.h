// SPDX-License-Identifier: MIT
/*
 * What the parser tells the host layer, and nothing else sees: not
 * installed, not exported.
 */
#ifndef PARAMS_HOST_INTERNAL_H
#define PARAMS_HOST_INTERNAL_H

#include "host/debug.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An outermost parse starts or ends on some thread: while any runs, the
 * allocator must not change under it (params_set_allocator refuses). */
void params_parse_started(void);
void params_parse_finished(void);

/* A sink of this thread's own, which takes this thread's messages in place
 * of the process-wide one while it is set (null: none). Returns the one it
 * replaces, so that calls can nest; *old_user gets that one's pointer. */
params_log_sink params_set_thread_log_sink(params_log_sink sink, void *user,
                                           void **old_user);

/* Hands a finished message to the process-wide sink. */
void params_log_to_process_sink(int level, const char *file, const char *func,
                                int line, const char *text);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_HOST_INTERNAL_H */
