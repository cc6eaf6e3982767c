#include "host/client.h"

int in_client = 0;
