/* SPDX-License-Identifier: MIT */
/*
 * Character-set hooks.
 *
 * _unix_to_dos converts a section name before it reaches the section
 * callback; the default returns its argument unchanged.
 *
 * global_is_multibyte_codepage and _skip_multibyte_char drive the test for a
 * continuation backslash: in a multibyte code page the byte 92 can be the
 * second byte of a two-byte character, which must not continue a line. The
 * default is a single-byte code page (flag 0). params_set_codepage() switches
 * to one of the shipped code pages.
 */
#ifndef PARAMS_HOST_CHARSET_H
#define PARAMS_HOST_CHARSET_H

#include "base/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Converts a NUL-terminated string (in place when `overwrite` is nonzero, as
 * the default does trivially) and returns the converted string. */
PARAMS_API extern char *(*_unix_to_dos)(char *str, int overwrite)
    PARAMS_LINK_NAME(params_unix_to_dos);

/* Nonzero exactly when the current code page has multibyte characters. */
PARAMS_API extern int global_is_multibyte_codepage
    PARAMS_LINK_NAME(params_global_is_multibyte_codepage);

/* For a byte (passed as a signed char widened to int), the number of bytes
 * of the character it begins when that is a multibyte one, else 0. */
PARAMS_API extern int (*_skip_multibyte_char)(int c)
    PARAMS_LINK_NAME(params_skip_multibyte_char);

/*
 * Selects the code page for the continuation test and sets the two variables
 * above. Single-byte: 0, 437, 850, 1252 (and any other unknown page is
 * refused). Two-byte lead bytes:
 *   932 (Shift JIS)   0x81-0x9F and 0xE0-0xFC
 *   936 (GBK)         0x81-0xFE
 *   949 (UHC)         0x81-0xFE
 *   950 (Big5)        0x81-0xFE
 * Returns 1 on success, 0 for a code page it does not know (nothing changes).
 */
PARAMS_API int params_set_codepage(int codepage);

/* The code page last selected (0 at start). */
PARAMS_API int params_codepage(void);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_HOST_CHARSET_H */
