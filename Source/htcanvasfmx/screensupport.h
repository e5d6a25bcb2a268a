// Support pieces of the screen backend: the process-wide screen scale, the
// screen's TrueType and OpenType font families, and TBlurCache, the key of
// a cached shadow.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "framework/bitmap.h"
#include "framework/brush.h"
#include "htutils/faststringlist.h"

namespace ht {

// Device pixels per logical pixel of the screen; 0 until start-up reads the
// framework screen's scale (measuring does not use it).
extern float ScreenScale;

// Sets ScreenScale from the framework screen when it is still 0.
void HtScreenSupportStartup();

// Adds the families of the installed TrueType and CFF faces, each once;
// names beginning with "@" are left out.
void GetScreenFontNames(TStringList& List);

// A shadow drawn once and kept: four edge pieces as bitmap brushes, the
// whole shadow bitmap, and the key it was drawn for.
class TBlurCache : public TObject {
  HT_SIMPLE_CLASS(TBlurCache)
 public:
  TBlurCache();
  ~TBlurCache() override;

  // True when the key matches the one stored (radius within 0.5, and for a
  // small shadow width and height within 0.5) and the bitmap exists;
  // otherwise stores the new key and answers False.
  bool Same(int AMaxBorderRadius, float ARadius, uint32_t AColor, bool ASmall, float AW, float AH);

  // Right, left, top and bottom edge pieces.
  std::unique_ptr<TBrush> BR, BL, BT, BB;
  std::unique_ptr<TBitmap> BA;
  int MaxBorderRadius = 0;
  float Radius = 0;
  uint32_t Color = 0;
  bool Small = false;
  float W = 0, H = 0;
};

}  // namespace ht
