// SPDX-License-Identifier: MIT
// What completion offers beyond the command line's model: the sections
// and names of the file already named on the command line, and the lint's
// rule names.
#ifndef PARAMS_CLI_COMPLETION_VALUES_H
#define PARAMS_CLI_COMPLETION_VALUES_H

#include "completion.h"

namespace params_cli {

params_tools::CompletionValues FileCompletionValues();

} // namespace params_cli

#endif // PARAMS_CLI_COMPLETION_VALUES_H
