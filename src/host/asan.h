// SPDX-License-Identifier: MIT
/*
 * Whether AddressSanitizer instruments this build (PARAMS_ASAN), and its
 * interface when it does: the system allocator poisons the room it keeps
 * to spare and the blocks it keeps for later. Private to the host layer.
 */
#ifndef PARAMS_HOST_ASAN_H
#define PARAMS_HOST_ASAN_H

#if defined(__SANITIZE_ADDRESS__)
#define PARAMS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARAMS_ASAN 1
#endif
#endif
#ifdef PARAMS_ASAN
#include <sanitizer/asan_interface.h>
#endif

#endif /* PARAMS_HOST_ASAN_H */
