// The HTTP client: documents, style sheets and images over HTTP and HTTPS.
#pragma once

#include "htinet/inetclient.h"
#include "htinet/sharedclient.h"
