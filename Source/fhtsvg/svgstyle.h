// TSVGElementStyle: the computed style of the elements inside an "svg"
// element. Beside the document style it keeps the presentation values that
// shapes paint with (fill, stroke, dashes, joins, caps, stops, coordinates)
// and hands fill, stroke and their companions down to the children itself,
// since the property table does not mark them inherited.
#pragma once

#include <vector>

#include "htcanvas/attributes.h"
#include "htmlcss/measure.h"
#include "htmldraw/style/elementstyle.h"

namespace ht {

HT_ENUM(THtTextAnchor, uint8_t, taStart, taEnd, taMiddle)
HT_ENUM(THtFillRule, uint8_t, frNonZero, frEvenOdd)
HT_ENUM(TSVGDominantBaseline, uint8_t, dbAuto, dbAlphabetic, dbCentral, dbMiddle)
HT_ENUM(TSVGShapeRendering, uint8_t, srDefault, srCrispEdges)

// A colour that paints nothing: none at all, or the colour reader's value
// for text that names no colour.
inline bool NoPaint(uint32_t C) { return C == 0 || C == 0x1FFFFFFFu; }

class TSVGElementStyle : public TElementStyle {
  HT_CLASS(TSVGElementStyle, TBaseElementStyleClass)
 public:
  TSVGElementStyle();

  // --- overrides, in slot order ---
  void ApplyProp(TCSSValue* Value, TCSSTokenSequence& TS) override;
  bool SameAs(TBaseElementStyle* Other, bool Force) override;
  void Inherit(TBaseElementStyle* S) override;
  void Reset() override;
  // Nothing while the surface is paged: a printed page shows end values.
  int ApplyTransitions() override;

  // 1 when not declared; fill-opacity is capped at 1.
  float FillOpacity();
  float StrokeOpacity();
  // The declared stroke width; its percentage base is the element's width.
  TMeasure StrokeWidth();

  // --- fields, in declaration order ---
  uint32_t Fill = 0;
  uint32_t Stroke = 0;
  uint32_t StopColor = 0;
  TMeasure StopOffset;
  TMeasure X, Y;
  TMeasure DX, DY;
  TMeasure StrokeDashOffset;
  String FillUrl;  // "#id" of a fill url()
  float StopOpacity = 1.0f;
  THtTextAnchor TextAnchor = taStart;
  THtFillRule FillRule = frNonZero;
  TSVGDominantBaseline DominantBaseline = dbAuto;
  std::vector<float> StrokeDashArray;
  THtLineJoin StrokeLineJoin = ljMiter;
  THtLineCap StrokeLineCap = lcFlat;
  TSVGShapeRendering ShapeRendering = srDefault;
  float FStrokeWidth = 0;    // pixels, cached by UpdateStyleFlags
  float FStrokeOpacity = 1;  // cached by UpdateStyleFlags
};

// Adds the SVG presentation properties to the CSS property table.
void RegisterSVGProperties();

}  // namespace ht
