// Caption translation and the system's button captions.
#pragma once

#include "htresource/translation.h"
