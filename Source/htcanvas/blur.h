// Box blur over 32-bit pixel memory, used for shadows by the screen backend.
#pragma once

#include <cstdint>

#include "htutils/geometry.h"

namespace ht {

// Blurs the pixels of R (clipped to Width x Height) in place: two rounds of
// a horizontal then a vertical box pass of radius min(Radius, w div 2 - 1,
// h div 2 - 1) over all four bytes of each pixel, with edge replication.
// Nothing happens when that radius is not positive.
void BlurPixelRect(uint8_t* Pixels, int Width, int Height, int Stride, const TRect& R,
                   int Radius);

// The plain scalar form of the same blur; the vector form must match it
// byte for byte.
void BlurPixelRectScalar(uint8_t* Pixels, int Width, int Height, int Stride, const TRect& R,
                         int Radius);

}  // namespace ht
