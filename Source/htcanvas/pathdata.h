// SVG path data helpers shared by the reader and the printer of paths.
#pragma once

#include "htcanvas/path.h"

namespace ht {

// Endpoint to centre parameters of an SVG elliptical arc from (X0, Y0) to
// (X, Y) with the x-axis rotation Phi (degrees). Radii too small to reach the
// end point are enlarged in place. The centre comes back in (CX, CY), the
// polar start angle and sweep in degrees. Coincident end points or a zero
// radius give the start point as centre and zero angles.
void CalcArc(float X0, float Y0, float X, float Y, float& Rx, float& Ry, float Phi,
             bool LargeFlag, bool SweepFlag, float& CX, float& CY, float& AStart, float& ASweep);

}  // namespace ht
