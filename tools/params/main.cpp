// SPDX-License-Identifier: MIT
// params: read, query and check sectioned configuration files. Called as
// params-dump it is that tool.
#include "command.h"

int main(int argc, char **argv) { return params_cli::RunParams(argc, argv); }
