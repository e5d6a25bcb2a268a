// Platform services: the clipboard and its byte formats.
#pragma once

#include "htplatform/clipboard.h"
#include "htplatform/clipformats.h"
