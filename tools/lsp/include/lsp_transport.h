// SPDX-License-Identifier: MIT
// `params lsp`: the server on a pair of file descriptors (stdin and
// stdout), Content-Length framed; logs go to standard error.
#ifndef PARAMS_LSP_TRANSPORT_H
#define PARAMS_LSP_TRANSPORT_H

namespace params_lsp {

// Serves until the client's exit notification, or the end of the input;
// returns the exit status: 0 after shutdown, 1 otherwise.
int RunServer(int in_fd, int out_fd);

} // namespace params_lsp

#endif // PARAMS_LSP_TRANSPORT_H
