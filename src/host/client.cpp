// SPDX-License-Identifier: MIT
#include "host/client.h"

int in_client = 0;
