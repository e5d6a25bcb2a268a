// Umbrella header of the core utilities.
#pragma once

#include "htutils/faststring.h"
#include "htutils/faststringlist.h"
#include "htutils/geometry.h"
#include "htutils/lists.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"
