// Inline SVG: the element classes of "svg" and everything inside it.
#pragma once

#include "fhtsvg/svgelements.h"
#include "fhtsvg/svgstyle.h"
