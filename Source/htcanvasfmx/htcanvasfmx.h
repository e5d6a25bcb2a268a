// Umbrella header of the screen canvas unit.
#pragma once

#include "htcanvasfmx/attributesfmx.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htcanvasfmx/fontfmx.h"
#include "htcanvasfmx/imagecodecs.h"
#include "htcanvasfmx/imagefmx.h"
#include "htcanvasfmx/printfmx.h"
#include "htcanvasfmx/screensupport.h"
