/*
 * Turns the box-shadow and text-shadow declarations of a computed style into a TElementShadow, and
 * tells whether there is one to draw. BoxShadow and TextShadow first bind the measures to the
 * style, then let DecodeShadow fill them from the tokens. A shadow that was not read keeps its
 * auto measures and zero opacity, which is what IsEmpty tests. No result is kept here: each call
 * of BoxShadow or TextShadow decodes the declaration again.
 */
#include "htmlcss/shadows.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylegetters_impl.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

using namespace styleimpl;

bool TElementShadow::IsEmpty() const { return OffsetX.Auto() || OffsetY.Auto() || Blur.Auto() || Opacity == 0; }

// Offset and blur are rounded separately: offsets of -5.4 and 2 pixels with a blur of 3.4 reach 5
// + 3 = 8.
float TElementShadow::Reach() const {
  return std::nearbyint(std::max(std::fabs(OffsetX.ToPixels()), std::fabs(OffsetY.ToPixels()))) +
         std::nearbyint(Blur.ToPixels());
}

void DecodeShadow(TCSSValue* V, TElementShadow& S, bool BoxShadow, uint32_t CurrentColor) {
  if (!V || V->Tokens.empty()) return;
  if (V->Tokens[0].CType == ctIdent && SameText(V->Tokens[0].Name, u"none")) return;
  TMeasure* lengths[] = {&S.OffsetX, &S.OffsetY, &S.Blur};
  int n = 0;
  bool inset = false, hasColor = false;
  uint32_t color = 0;
  TCSSTokenSequence ts;
  ts.Init(&V->Tokens);
  // Only the first shadow of a list is drawn.
  for (; ts.T && ts.T->CType != ctComma; ts.Next()) {
    const TCSSToken& t = *ts.T;
    switch (t.CType) {
      case ctIdent: {
        if (BoxShadow && SameText(t.Name, u"inset")) {
          inset = true;
          break;
        }
        uint32_t c = clInvalid;
        ts.ReadColor(c);
        if (c != clInvalid) {
          color = c;
          hasColor = true;
        }
        break;
      }
      case ctHash:
        if (ts.ReadColor(color)) hasColor = true;
        break;
      case ctFunction: {
        const bool isFunctionColor = t.Name.size() >= 3 && SameText(StringView(t.Name).substr(0, 3), u"rgb");
        uint32_t c = color;
        if (ts.ReadColor(c) && isFunctionColor) {
          color = c;
          hasColor = true;
        }
        // Whatever the function was, its arguments are no shadow parts.
        int depth = 0;
        // Skipping the arguments keeps the commas of rgb(1, 2, 3) from ending the outer loop. The
        // cursor stops on the closing parenthesis; "<= 0" also covers a cursor that already stands
        // there, with no opening one counted.
        while (ts.T) {
          if (ts.T->CType == ctOpenPar) ++depth;
          if (ts.T->CType == ctClosePar && --depth <= 0) break;
          if (!ts.Next()) break;
        }
        break;
      }
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        // The fourth length of a box shadow is its spread, not drawn.
        if (n < 3) {
          lengths[n]->Decode(ts);
          lengths[n]->Calc = nullptr;
        }
        ++n;
        break;
      default:
        break;
    }
    // An unclosed function can run the cursor off the end, and the loop header must not advance it
    // then.
    if (!ts.T) break;
  }
  if (n < 2) return;
  // An auto blur would make IsEmpty true, so two lengths need an explicit zero.
  if (n == 2) SetPx(S.Blur, 0);
  S.Inset = inset;
  S.Color = hasColor ? color : CurrentColor;
  S.Opacity = 1;
}

namespace {

void InitShadow(TBaseElementStyle* Style, TElementShadow& S) {
  // Parent keeps the address of the width, not its value, so the element must outlive conversions
  // of the offsets.
  const float* w = Style->FElement ? &Style->FElement->InnerWidth : nullptr;
  S.OffsetX.Init(Style);
  S.OffsetX.Parent = w;
  S.OffsetY.Init(Style);
  S.OffsetY.Parent = w;
  S.Blur.Init(Style);
}

}  // namespace

TElementShadow TBaseElementStyle::BoxShadow() {
  TElementShadow s;
  InitShadow(this, s);
  if (PCSSValue v = FindProp(cspBoxShadow, false)) DecodeShadow(v, s, true, TextColor());
  return s;
}

TElementShadow TBaseElementStyle::TextShadow() {
  TElementShadow s;
  InitShadow(this, s);
  if (PCSSValue v = FindProp(cspTextShadow, true)) DecodeShadow(v, s, false, TextColor());
  return s;
}

bool TBaseElementStyle::NoShadow() {
  // These two tests spare the decoding when the property is undeclared or the element is fully
  // transparent.
  if (!PropertySet.Contains(cspBoxShadow) || Opacity() == 0) return true;
  return BoxShadow().IsEmpty();
}

bool TBaseElementStyle::NoTextShadow() {
  // Most text has no shadow: that answers before the opacity is read.
  return FindProp(cspTextShadow, true) == nullptr || Opacity() == 0;
}

}  // namespace ht
