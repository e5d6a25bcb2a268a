// Umbrella header of the framework layer's graphics: canvas, bitmaps,
// brushes, paths, codecs, image lists and the screen.
#pragma once

#include "framework/bitmap.h"
#include "framework/brush.h"
#include "framework/canvas.h"
#include "framework/codecs.h"
#include "framework/graphtypes.h"
#include "framework/imagelist.h"
#include "framework/pathdata.h"
#include "framework/text.h"
