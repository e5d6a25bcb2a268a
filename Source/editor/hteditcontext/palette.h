// The colour palette fragment of the colour items: its style element and
// its HTML with the markers "<%AUTO_COLOR%>" and "<%OTHER_COLORS%>" in place
// of the two translated captions (THtEditContextItem::ColorPaletteHTML fills
// them in).
#pragma once

#include "base/ustring.h"

namespace ht {

extern const char16_t ColorPaletteStyle[];
// The style element, CR LF, then the palette's HTML, lines joined by CR LF.
const String& ColorPaletteTemplate();

}  // namespace ht
