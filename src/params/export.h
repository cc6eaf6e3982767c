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

#if defined(__GNUC__) || defined(__clang__)
#define PARAMS_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PARAMS_PRINTF(fmt, args)
#endif

#endif /* PARAMS_EXPORT_H */
