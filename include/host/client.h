/* SPDX-License-Identifier: MIT */
/* The client flag: nonzero when the process runs as a client, which lowers
 * the message for a configuration file that cannot be opened from level 0 to
 * level 1. Default 0. */
#ifndef PARAMS_HOST_CLIENT_H
#define PARAMS_HOST_CLIENT_H

#include "base/export.h"

#ifdef __cplusplus
extern "C" {
#endif

PARAMS_API extern int in_client PARAMS_LINK_NAME(params_in_client);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_HOST_CLIENT_H */
