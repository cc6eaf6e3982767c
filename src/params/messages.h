// SPDX-License-Identifier: MIT
/*
 * The catalogue of the library's messages: every message it can raise, with
 * its code, its short name, its level, the function that raises it and its
 * text, in one table. The scanners raise a message by its code alone, so the
 * text and level that callers see are the ones written here; the exported
 * catalogue (messages.cpp) and docs/messages.md are this table too.
 * Private to the library: not installed.
 */
#ifndef PARAMS_MESSAGES_H
#define PARAMS_MESSAGES_H

#include <cstddef>

#include "params/params.h"

namespace params {
namespace catalogue {

/* Row i holds the code i: Of() indexes by code. Every text starts with
 * "%s ", the location prefix "params:FUNCTION() -". */
inline constexpr params_message_info kMessages[] = {
    {PARAMS_MSG_UNKNOWN, "unknown", 0, "", ""},
    {PARAMS_MSG_PROCESSING_FILE, "processing-file", 3, "pm_process",
     "%s Processing configuration file \"%s\"\n"},
    {PARAMS_MSG_BUFFER_ALLOCATION_FAILED, "buffer-allocation-failed", 0,
     "pm_process", "%s memory allocation failure.\n"},
    {PARAMS_MSG_PARSE_FAILED, "parse-failed", 0, "pm_process",
     "%s Failed.  Error returned from params:parse().\n"},
    {PARAMS_MSG_MISSING_CALLBACK, "missing-callback", 0, "pm_process",
     "%s No %s callback was given: both are required.\n"},
    /* At level 1 instead in a process that runs as a client. */
    {PARAMS_MSG_CANNOT_OPEN, "cannot-open", 0, "OpenConfFile",
     "%s Unable to open configuration file \"%s\":\n\t%s\n"},
    {PARAMS_MSG_SECTION_GROWTH_FAILED, "section-growth-failed", 0, "Section",
     "%s Memory re-allocation failure."},
    {PARAMS_MSG_HEADER_CUT_BY_NEWLINE, "header-cut-by-newline", 0, "Section",
     "%s Badly formed line in configuration file: %s\n"},
    {PARAMS_MSG_EMPTY_SECTION_NAME, "empty-section-name", 0, "Section",
     "%s Empty section name in configuration file.\n"},
    {PARAMS_MSG_HEADER_CUT_BY_EOF, "header-cut-by-eof", 0, "Section",
     "%s Unexpected EOF in the configuration file: %s\n"},
    {PARAMS_MSG_PARAMETER_GROWTH_FAILED, "parameter-growth-failed", 0,
     "Parameter", "%s Memory re-allocation failure."},
    {PARAMS_MSG_EMPTY_PARAMETER_NAME, "empty-parameter-name", 0, "Parameter",
     "%s Invalid parameter name in config. file.\n"},
    {PARAMS_MSG_LINE_WITHOUT_EQUALS, "line-without-equals", 1, "Parameter",
     "%s Ignoring badly formed line in configuration file: %s\n"},
    {PARAMS_MSG_EOF_IN_NAME, "eof-in-name", 1, "Parameter",
     "%s Unexpected end-of-file at: %s\n"},
    {PARAMS_MSG_INCLUDE_LOOP, "include-loop", 0, "Include",
     "%s Include \"%s\" not followed: %s\n"},
    {PARAMS_MSG_INCLUDE_TOO_DEEP, "include-too-deep", 0, "Include",
     "%s Include \"%s\" not followed: %s\n"},
    {PARAMS_MSG_INCLUDE_NOT_REGULAR, "include-not-regular", 0, "Include",
     "%s Include \"%s\" not followed: %s\n"},
    {PARAMS_MSG_INCLUDE_COUNT_LIMIT, "include-count-limit", 0, "Include",
     "%s Include \"%s\" not followed: %s\n"},
    {PARAMS_MSG_INCLUDE_SIZE_LIMIT, "include-size-limit", 0, "Include",
     "%s Include \"%s\" not followed: %s\n"},
};

inline constexpr size_t kCount = sizeof kMessages / sizeof kMessages[0];

constexpr bool InCodeOrder() {
    for (size_t i = 0; i < kCount; ++i)
        if (static_cast<size_t>(kMessages[i].code) != i)
            return false;
    return true;
}
static_assert(InCodeOrder(), "each row stands at its code's index");
static_assert(kCount == PARAMS_MSG_COUNT, "a row for every code");

constexpr const params_message_info &Of(params_message_code code) {
    return kMessages[static_cast<size_t>(code)];
}

} // namespace catalogue
} // namespace params

#endif /* PARAMS_MESSAGES_H */
