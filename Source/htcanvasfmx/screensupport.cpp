/*
 * Reads the screen scale once, lists the installed outline font families through fontconfig, and
 * decides whether a stored shadow can be used again.
 */
#include "htcanvasfmx/screensupport.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>

#include "framework/imagelist.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TBlurCache, TObject)

float ScreenScale = 0;

void HtScreenSupportStartup() {
  if (ScreenScale == 0) ScreenScale = static_cast<float>(TScreen::Scale());
}

void GetScreenFontNames(TStringList& List) {
  // An empty pattern matches every font; the object set limits the answer to the two properties
  // read below.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set) return;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* format = nullptr;
    FcChar8* family = nullptr;
    // Both strings belong to the font set and are not freed here; the family is copied into a
    // String before FcFontSetDestroy releases them.
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
      continue;
    const char* f = reinterpret_cast<const char*>(format);
    if (std::strcmp(f, "TrueType") != 0 && std::strcmp(f, "CFF") != 0) continue;
    const String name = UTF8ToString(reinterpret_cast<const char*>(family));
    if (name.empty() || name[0] == u'@' || List.IndexOf(name) >= 0) continue;
    List.Add(name);
  }
  FcFontSetDestroy(set);
}

TBlurCache::TBlurCache()
    : BR(std::make_unique<TBrush>(bkBitmap, 0)),
      BL(std::make_unique<TBrush>(bkBitmap, 0)),
      BT(std::make_unique<TBrush>(bkBitmap, 0)),
      BB(std::make_unique<TBrush>(bkBitmap, 0)),
      BA(std::make_unique<TBitmap>()) {}

TBlurCache::~TBlurCache() = default;

bool TBlurCache::Same(int AMaxBorderRadius, float ARadius, uint32_t AColor, bool ASmall, float AW,
                      float AH) {
  // A match leaves the stored key alone, so small steps cannot add up: with 4 stored, radius 4.4
  // matches, but 4.8 after it does not.
  const bool same = AMaxBorderRadius == MaxBorderRadius && std::fabs(ARadius - Radius) < 0.5f &&
                    AColor == Color && ASmall == Small && BA != nullptr &&
                    (!ASmall || (std::fabs(AW - W) < 0.5f && std::fabs(AH - H) < 0.5f));
  if (same) return true;
  // The new key is stored before any shadow exists for it. After False the caller must redraw the
  // pieces, or the next call with this key answers True for the old ones.
  MaxBorderRadius = AMaxBorderRadius;
  Radius = ARadius;
  Color = AColor;
  Small = ASmall;
  W = AW;
  H = AH;
  return false;
}

}  // namespace ht
