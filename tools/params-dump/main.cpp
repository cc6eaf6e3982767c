// SPDX-License-Identifier: MIT
// params-dump: shows what configuration files parse into.
//
// A thin host of the params library: every byte of parsing, includes
// included, is the library's; the tool chooses the settings and prints
// what the handlers received.
#include "tool.h"

int main(int argc, char **argv) { return params_dump::RunTool(argc, argv); }
