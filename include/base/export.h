/* SPDX-License-Identifier: MIT */
/* Marks the functions that the params library exports. The library is
 * built with hidden visibility, so everything else stays private to it. */
#ifndef PARAMS_EXPORT_H
#define PARAMS_EXPORT_H

#if defined(_WIN32)
#define PARAMS_API
#elif defined(__GNUC__) || defined(__clang__)
#define PARAMS_API __attribute__((visibility("default")))
#else
#define PARAMS_API
#endif

/* The name that the linker sees for one of the host layer's names, which
 * the parser's sources and a host's code use as they are (file_load,
 * in_client, ...): prefixed, so that a function or variable of the same
 * name elsewhere in a program (file_load is a common one) can neither take
 * its place nor clash with it. */
#if defined(__GNUC__) || defined(__clang__)
#define PARAMS_STRINGIFY_(x) #x
#define PARAMS_STRINGIFY(x) PARAMS_STRINGIFY_(x)
#define PARAMS_LINK_NAME(name)                                                 \
    __asm__(PARAMS_STRINGIFY(__USER_LABEL_PREFIX__) #name)
#else
#define PARAMS_LINK_NAME(name)
#endif

#if defined(__GNUC__) || defined(__clang__)
#define PARAMS_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PARAMS_PRINTF(fmt, args)
#endif

#endif /* PARAMS_EXPORT_H */
