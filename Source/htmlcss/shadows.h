// TElementShadow: one box or text shadow as the computed style decodes it.
#pragma once

#include <cstdint>

#include "htmlcss/measure.h"

namespace ht {

struct TCSSValue;

struct TElementShadow {
  // Bound to the style; the offsets are based on the element's inner width.
  TMeasure OffsetX, OffsetY, Blur;
  uint32_t Color = 0;
  // 1 once a shadow was read; the painter multiplies it with the element's
  // opacity into the shadow's alpha.
  float Opacity = 0;
  bool Inset = false;

  bool IsEmpty() const;
  // How far the shadow may reach past the box on any side, in whole
  // pixels: the larger offset plus the blur.
  float Reach() const;
};

// Reads the first shadow of a box-shadow (BoxShadow True: "inset" and a
// spread are understood) or text-shadow value into S, whose measures are
// bound already. The colour may stand anywhere; without one the shadow takes
// CurrentColor. Fewer than two lengths leave S empty.
void DecodeShadow(TCSSValue* V, TElementShadow& S, bool BoxShadow, uint32_t CurrentColor);

}  // namespace ht
