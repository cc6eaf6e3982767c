// SPDX-License-Identifier: MIT
/* The message catalogue as callers see it: the table the library raises
 * its messages from (messages.h), handed out as it is. */
#include "messages.h"

namespace catalogue = params::catalogue;

extern "C" const params_message_info *params_message_catalogue(size_t *count) {
    if (count != nullptr)
        *count = catalogue::kCount;
    return catalogue::kMessages;
}

extern "C" const params_message_info *
params_message_info_of(params_message_code code) {
    const auto i = static_cast<size_t>(code);
    return code > PARAMS_MSG_UNKNOWN && i < catalogue::kCount
               ? &catalogue::kMessages[i]
               : nullptr;
}

extern "C" const char *params_message_name(params_message_code code) {
    const params_message_info *info = params_message_info_of(code);
    return info != nullptr ? info->name : catalogue::kMessages[0].name;
}
