// SPDX-License-Identifier: MIT
/*
 * What the parser tells the host layer, and nothing else sees: not
 * installed, not exported.
 */
#ifndef PARAMS_HOST_INTERNAL_H
#define PARAMS_HOST_INTERNAL_H

#ifdef __cplusplus
extern "C" {
#endif

/* An outermost parse starts or ends on some thread: while any runs, the
 * allocator must not change under it (params_set_allocator refuses). */
void params_parse_started(void);
void params_parse_finished(void);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_HOST_INTERNAL_H */
