// SPDX-License-Identifier: MIT
// params-dump: shows what configuration files parse into.
//
// A thin host of the params library: every byte of parsing is the
// library's; the tool chooses the host settings, follows includes, and
// prints what the callbacks and the log received.
#include "tool.h"

int main(int argc, char **argv) { return params_dump::RunTool(argc, argv); }
