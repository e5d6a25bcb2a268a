// Fractions (straight or bevelled, with an optional rule thickness), square
// roots and roots with an index.
#include <algorithm>
#include <cmath>

#include "editor/htmathml/mathdocument.h"
#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htmlcss/measure.h"
#include "htutils/strutils.h"

namespace ht {

// Lays out fractions and radicals and paints their lines. Calc in the base class stores FFont and
// then calls Measure, which places the children and leaves InnerWidth, InnerHeight, Ascent and
// Center for the parent's row. Draw reads those sizes back, so it paints nothing until a layout
// has set FFont. Both radical classes paint their sign with DrawRadical, in the room that Measure
// leaves to the left of the radicand.
HT_IMPLEMENT_CLASS(TMathFracElement, THtXMLNodeClassOf<TMathFracElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathSqrtElement, THtXMLNodeClassOf<TMathSqrtElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathRootElement, THtXMLNodeClassOf<TMathRootElement>, TMathSqrtElement)

// --- fractions --------------------------------------------------------------------

bool TMathFracElement::IsBevelled() const { return GetAttribute(u"bevelled") == u"true"; }

// A fraction offers a caret stop in front of itself unless the sibling before it already has one
// behind it, so one place does not get two stops.
bool TMathFracElement::HasStopBefore() {
  THtNode* prev = PreviousSibling();
  if (!prev) return true;
  return !(prev->Is<TMathElement>() && static_cast<TMathElement*>(prev)->HasStopAfter());
}

void TMathFracElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext p = Context;
  p.X = 0;
  FFont = Context.Font;
  MeasureRow(p, 0, std::min(Count(), 1) - 1);
  ArrangeRow(p, 0, std::min(Count(), 1) - 1);
  VAlign = vaMiddle;
  Ascent = 0;
  TMathElement* num = GetElement(0);
  TMathElement* den = GetElement(1);
  if (!num) return;
  // Set after MeasureRow, which clears Separate on the children it measures; CanFocus reads the
  // flag.
  num->Separate = true;
  if (!den) {
    // One part alone is centred on its own middle.
    Center = InnerHeight / 2;
    return;
  }
  float h = FFont->Height(), u = SizeUnit();
  den->Separate = true;
  if (!IsBevelled()) {
    // g is the denominator's top, two units below the numerator to leave a gap for the rule. A
    // numerator 18 high, a denominator 22 high and u = 2 give g = 22, InnerHeight = 44 and Center
    // = 20, the middle of the gap.
    float g = num->InnerHeight + 2 * u;
    p.X = 0;
    den->Calc(p);
    den->OuterRect = {0, g, den->OuterWidth(), g + den->InnerHeight};
    InnerWidth = std::max(num->OuterWidth(), den->OuterWidth());
    InnerHeight = num->InnerHeight + den->InnerHeight + 2 * u;
    num->ChildOffset(num->Ascent, num->Center, InnerWidth);
    den->ChildOffset(g + den->Ascent, g + den->Center, InnerWidth);
    Center = num->InnerHeight + u;
  } else {
    // ArrangeRow left p.X at the numerator's right edge; half a font height more makes room for
    // the slash.
    p.X += h / 2;
    den->Calc(p);
    InnerWidth = num->OuterWidth() + den->OuterWidth() + h / 2;
    InnerHeight = std::max(num->InnerHeight, den->InnerHeight) + h / 2;
    float d = InnerHeight - den->InnerHeight;
    den->OuterRect = {p.X, d, p.X + den->OuterWidth(), d + den->InnerHeight};
    num->ChildOffset(num->Ascent, num->Center, num->OuterWidth());
    den->ChildOffset(d + den->Ascent, d + den->Center, den->OuterWidth());
    Center = InnerHeight / 2;
  }
}

void TMathFracElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  TMathElement::Draw(Context);
  TMathElement* num = GetElement(0);
  if (!num || Count() < 2) return;
  float width = 1.0f;
  String lt = GetAttribute(u"linethickness");
  if (!lt.empty()) {
    TMeasure m;
    m.Init(nullptr);
    m.Parse(lt);
    width = m.ToPixels();
  }
  // A zero, negative or unreadable thickness draws no rule at all (a
  // binomial coefficient has none); a huge one is held to a sane size.
  if (!(width > 0)) return;
  width = std::min(width, 1000.0f);
  TOwned<THtPen> pen = NewPen(Context, width);
  THtCanvas* c = Context.Canvas;
  float x = Context.CX + OuterRect.Left + MarginLeft;
  if (!IsBevelled()) {
    float y = SnapLine(Context.CY + OuterRect.Top + Center);
    c->SetSmoothingMode(false);
    c->DrawLine(pen.get(), x, y, Context.CX + OuterRect.Right - MarginRight, y);
    c->SetSmoothingMode(true);
  } else {
    float nx = x + num->OuterWidth(), h = FFont->Height();
    // The slash climbs from bottom left to top right through the h / 2 gap that Measure put
    // between the parts.
    c->DrawLine(pen.get(), nx, Context.CY + OuterRect.Top + InnerHeight, nx + h / 2, Context.CY + OuterRect.Top);
  }
}

// --- square roots -----------------------------------------------------------------

void TMathSqrtElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext p = Context;
  // Leaves half a font height for the radical sign. AccumulateRow does not count this indent, so
  // it is added to InnerWidth once the row is placed.
  p.X = FFont->Height() / 2;
  MeasureRow(p, 0, Count() - 1);
  ArrangeRow(p, 0, Count() - 1);
  InnerWidth += FFont->Height() / 2;
  // Even when no child rises above 0, the content moves down 2 pixels to clear the bar along the
  // top.
  FitChildren(2);
}

void TMathSqrtElement::DrawRadical(const TMathPaintContext& Context, float XOffset) {
  float x0 = static_cast<float>(RoundEven(Context.CX + OuterRect.Left + MarginLeft + XOffset));
  float y0 = static_cast<float>(RoundEven(Context.CY + OuterRect.Top + MArginTop));
  float h = InnerHeight, u = SizeUnit();
  auto at = [](double y) { return static_cast<float>(RoundEven(y)) + 0.5f; };
  TOwned<THtPath> path(Context.Canvas->PathClass()->Create(false));
  path->MoveTo(x0, at(y0 + 0.6 * h));
  path->LineTo(x0 + 2, at(y0 + 0.5 * h));
  path->LineTo(x0 + 5, at(y0 + h - 2 * u));
  // Five units are half the font height, so the bar begins where TMathSqrtElement::Measure starts
  // the radicand.
  path->LineTo(x0 + 5 * u, at(y0));
  path->LineTo(x0 + InnerWidth, at(y0));
  TOwned<THtPen> pen = NewPen(Context);
  Context.Canvas->DrawPath(pen.get(), path.get());
}

void TMathSqrtElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  TMathElement::Draw(Context);
  DrawRadical(Context, 0);
}

// --- roots ------------------------------------------------------------------------

void TMathRootElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext p = Context;
  float u = SizeUnit();
  p.X = 7 * u;
  MeasureRow(p, 0, std::min(Count(), 1) - 1);
  ArrangeRow(p, 0, std::min(Count(), 1) - 1);
  InnerWidth += 6 * u;
  TMathElement* radicand = GetElement(0);
  TMathElement* index = GetElement(1);
  if (radicand && index) {
    float a = Ascent, c = Center;
    index->Separate = true;
    TMathLayoutContext q = Context;
    q.X = 0;
    if (THtFontCollection* fc = Context.CanvasClass->SharedFontCollection())
      q.Font = fc->GetFont(Context.Font->Family(),
                           std::max<float>(MinScriptFontSize, static_cast<float>(RoundEven(Context.Font->Size() * 0.71))),
                           THtFontStyles());
    index->Calc(q);
    // The index has four units to itself. With a font height of 20, u is 2, so an index 11 wide
    // exceeds its 8 by 3 and moves the radicand right by 3.
    float excess = index->OuterWidth() - 4 * u;
    if (excess > 0) {
      radicand->OuterRect.Left += excess;
      radicand->OuterRect.Right += excess;
      InnerWidth += excess;
    }
    index->OuterRect = {0, q.Y, index->OuterWidth(), q.Y + index->InnerHeight};
    // The targets raise the index to about half the radicand's ascent. A tall index gets a
    // negative top here, which FitChildren makes up for by moving both children down.
    index->ChildOffset(a / 2 - u, c / 2 - u, index->OuterWidth());
  }
  FitChildren(2);
}

void TMathRootElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  FillCaretMark(Context);
  TMathElement* radicand = GetElement(0);
  // The offset is the excess that Measure added to the radicand's left edge, so a wide index
  // pushes the sign along too.
  DrawRadical(Context, radicand ? radicand->OuterRect.Left - 7 * SizeUnit() : 0);
  TMathPaintContext child = ChildContext(Context);
  if (TMathElement* index = GetElement(1)) index->Draw(child);
  if (radicand) radicand->Draw(child);
}

}  // namespace ht
