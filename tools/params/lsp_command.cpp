// SPDX-License-Identifier: MIT
// params lsp: the language server (tools/lsp) on standard input and
// output.
#include <unistd.h>

#include "command.h"
#include "lsp_transport.h"

namespace params_cli {

int RunLsp() { return params_lsp::RunServer(STDIN_FILENO, STDOUT_FILENO); }

} // namespace params_cli
