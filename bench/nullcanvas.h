// A drawing surface for paint benchmarks: it measures with the fixed
// metrics of the measuring surface, supports text layouts and draws
// nothing, so a paint run times the engine's own walk.
#pragma once

#include "../tests/support/measure_canvas.h"

namespace ht {

class TNullTextObject : public THtTextObject {
 public:
  void SetColor(uint32_t, int, int) override {}
  void SetStyle(THtFontStyles, int, int, uint32_t, TCSSTextDecorationStyle) override {}
  void SetAlignment(THAlign) override {}
};

class TNullCanvasClass : public test::TMeasureCanvasClass {
 public:
  using test::TMeasureCanvasClass::TMeasureCanvasClass;
  THtCanvasFlags GetFlags() const override { return THtCanvasFlags{hcfCacheTextWidth, hcfSupportsTextLayouts}; }
};

// Measures with the fixed metrics, supports text layouts, draws nothing.
class TNullCanvas : public test::TMeasureCanvas {
  HT_CLASS(TNullCanvas, TNullCanvasClass)
 public:
  THtTextObject* CreateTextObject(const String&, THtFont*, const THtTextStyle&, const TRectF&, int, int) override {
    return new TNullTextObject();
  }
  // What one paint filled, stroked, shadowed and drew, to show the
  // backgrounds and borders were painted. Lines and shadows are counted
  // here rather than turned into paths and blurred: drawing them is the
  // surface's work, not the engine's.
  void FillPath(THtBrush*, const THtPath*) override { ++Fills; }
  void DrawPath(THtPen*, const THtPath*) override { ++Strokes; }
  void DrawLine(THtPen*, float, float, float, float) override { ++Strokes; }
  void DrawShadow(const THtPath*, const THtShadowProps&) override { ++Shadows; }
  void DrawImage(THtImage*, const TRectF&, float) override { ++Images; }
  int Fills = 0, Strokes = 0, Shadows = 0, Images = 0;
};

inline auto TNullCanvas::StaticClass() noexcept -> const TNullCanvasClass* {
  static const THtCanvasClassOf<TNullCanvas, TNullCanvasClass> meta(u"TNullCanvas",
                                                                     test::TMeasureCanvas::StaticClass());
  return &meta;
}
inline const TClass* TNullCanvas::ClassType() const noexcept { return StaticClass(); }

}  // namespace ht
