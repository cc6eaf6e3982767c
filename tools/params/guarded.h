// SPDX-License-Identifier: MIT
// How every subcommand's run ends: memory that ran out, or standard output
// that could not be written, is an error of the run's, told once, and
// never a success or an abort.
#ifndef PARAMS_CLI_GUARDED_H
#define PARAMS_CLI_GUARDED_H

#include <functional>

namespace params_cli {

// Runs `body` and returns its exit status, unless it ran out of memory
// ("params: error: out of memory", status 3) or what it printed could not
// all be written (flushed and closed: "params: error: cannot write
// standard output[: REASON]", status 3). `*output_checked` set by `body` means
// it has told standard output's errors itself (dump does).
int Guarded(const std::function<int(bool *output_checked)> &body);

} // namespace params_cli

#endif // PARAMS_CLI_GUARDED_H
