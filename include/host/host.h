/* SPDX-License-Identifier: MIT */
/* Every host service that the params library relies on, in one include. */
#ifndef PARAMS_HOST_HOST_H
#define PARAMS_HOST_HOST_H

#include "host/alloc.h"
#include "host/charset.h"
#include "host/client.h"
#include "host/debug.h"
#include "host/loadfile.h"

#endif /* PARAMS_HOST_HOST_H */
