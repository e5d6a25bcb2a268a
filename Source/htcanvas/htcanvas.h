// Umbrella header of the drawing unit: matrices, paths, attribute objects,
// the abstract drawing surface, text runs and the font collection.
#pragma once

#include "htcanvas/attributes.h"
#include "htcanvas/canvas.h"
#include "htcanvas/canvastypes.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/matrix.h"
#include "htcanvas/path.h"
#include "htcanvas/textruns.h"
#include "htcanvas/svgwriter.h"
#include "htcanvas/pathdata.h"
#include "htcanvas/metarecords.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/pages.h"
#include "htcanvas/shadowcache.h"
