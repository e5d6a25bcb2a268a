// The font style bits shared by the computed style (font-weight, font-style,
// text-decoration) and the drawing surface's fonts.
#pragma once

#include <cstdint>

#include "base/enums.h"

namespace ht {

HT_ENUM(THtFontStyle, uint8_t, hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut, hfsLight,
        hfsUltraLight)
using THtFontStyles = TSet<THtFontStyle>;

}  // namespace ht
