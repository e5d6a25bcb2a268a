// Fences around a row (glyphs while the content fits one line of the font,
// stretched strokes beyond) and enclosures drawn around or across a row.
#include <algorithm>

#include "editor/htmathml/mathdocument.h"
#include "htcanvas/canvas.h"

namespace ht {

HT_IMPLEMENT_CLASS(TMathFencedElement, THtXMLNodeClassOf<TMathFencedElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathMEncloseElement, THtXMLNodeClassOf<TMathMEncloseElement>, TMathMrowElement)

namespace {

// The first character of a fence text (a surrogate pair whole).
String FirstChar(const String& S) {
  if (S.empty()) return S;
  // A high surrogate takes the unit after it along; one that ends the string is taken alone.
  size_t n = S[0] >= 0xD800 && S[0] <= 0xDBFF && S.size() > 1 ? 2 : 1;
  return S.substr(0, n);
}

// A crisp line is drawn with smoothing off. Smoothing is then switched on, not put back to what it
// was, so the canvas is left smoothed.
void StrokeLine(THtCanvas* C, THtPen* Pen, float X1, float Y1, float X2, float Y2, bool Crisp) {
  if (Crisp) C->SetSmoothingMode(false);
  C->DrawLine(Pen, X1, Y1, X2, Y2);
  if (Crisp) C->SetSmoothingMode(true);
}

}  // namespace

// --- fences -----------------------------------------------------------------------

String TMathFencedElement::OpenText() const {
  String s = GetAttribute(u"open");
  return s.empty() ? String(u"(") : s;
}

String TMathFencedElement::CloseText() const {
  String s = GetAttribute(u"close");
  return s.empty() ? String(u")") : s;
}

// The margins hold the room for the fences: the widths of the open and close texts in FFont, which
// must be set by now. They are text widths even when Draw strokes the fence instead.
void TMathFencedElement::Measure(TMathLayoutContext& Context) {
  const THtTextStyle style = THtTextStyle::Default();
  MarginLeft = Context.CanvasClass->MeasureString(OpenText(), FFont, style, 1.0f, 1, -1);
  MarginRight = Context.CanvasClass->MeasureString(CloseText(), FFont, style, 1.0f, 1, -1);
  TMathElement::Measure(Context);
}

void TMathFencedElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  TMathElement::Draw(Context);
  // The offsets count from the content's left edge, as both helpers add MarginLeft themselves: 0
  // is that edge and InnerWidth the right one.
  DrawOpenFence(Context, 0, FirstChar(OpenText()));
  DrawCloseFence(Context, InnerWidth, FirstChar(CloseText()));
}

void TMathElement::DrawOpenFence(const TMathPaintContext& Ctx, float XOffset, const String& Ch) {
  if (!FFont) return;
  float u = SizeUnit(), t = InnerHeight / 10, h = InnerHeight;
  // x lies one size unit left of the content edge: with MarginLeft 8, u 2 and the rest 0 it is 6.
  // The glyph box below then runs from 0, the outer edge, to 10.
  float x = Ctx.CX + OuterRect.Left + MarginLeft + XOffset - u, y = Ctx.CY + OuterRect.Top + MArginTop;
  THtCanvas* c = Ctx.Canvas;
  TOwned<THtPen> pen = NewPen(Ctx);
  // A row as high as the font's line still gets the glyph: with a line height of 20, a content
  // height of 20 takes this branch and 21 goes on to the strokes. The glyph branch accepts any
  // character; the strokes know only the ones tested below, and others draw nothing.
  if (FFont->LineHeight >= h) {
    THtTextStyle ts = THtTextStyle::Default();
    ts.Color = RootColor();
    c->DrawString(Ch, {x - MarginLeft + u, y, x + 2 * u, y + h}, FFont, ts, 1, -1);
    return;
  }
  if (Ch == u"|") return StrokeLine(c, pen.get(), SnapLine(x), y, SnapLine(x), y + h, true);
  if (Ch == u"\u2016") {
    StrokeLine(c, pen.get(), SnapLine(x), y, SnapLine(x), y + h, true);
    // The second bar goes 2 * u further left, away from the content, and is snapped on its own so
    // that both land sharp.
    return StrokeLine(c, pen.get(), SnapLine(x - 2 * u), y, SnapLine(x - 2 * u), y + h, true);
  }
  TOwned<THtPath> path(c->PathClass()->Create(false));
  if (Ch == u"(") {
    path->MoveTo(x, y);
    // The middle point lies 2 * t, a fifth of the height, left of the ends, so the bow deepens as
    // the row grows: 12 for a height of 60.
    path->AddQBeziers({{x, y}, {x - 2 * t, y + h / 2}, {x, y + h}});
  } else if (Ch == u"[") {
    path->MoveTo(x, y);
    path->LineTo(x - 3 * u, y);
    path->LineTo(x - 3 * u, y + h);
    path->LineTo(x, y + h);
  } else if (Ch == u"{") {
    path->MoveTo(x + 3 * u, y);
    // The brace is two runs that meet in its tip at y + 5 * t, half the height since t is a tenth
    // of it. A change to the tip must be made in both runs.
    path->AddQBeziers({{x, y}, {x - 3 * u, y}, {x - 2 * u, y + 3 * t}, {x - 2 * u, y + 4 * t}, {x - 3 * u, y + 5 * t}});
    path->AddQBeziers({{x - 3 * u, y + 5 * t}, {x - 2 * u, y + 5 * t}, {x - 2 * u, y + 8 * t},
                       {x - 2 * u, y + 10 * t}, {x, y + 10 * t}});
  } else {
    return;
  }
  // The bracket has only straight edges and is drawn unsmoothed; the curved fences keep smoothing.
  bool crisp = Ch == u"[";
  if (crisp) c->SetSmoothingMode(false);
  c->DrawPath(pen.get(), path.get());
  if (crisp) c->SetSmoothingMode(true);
}

void TMathElement::DrawCloseFence(const TMathPaintContext& Ctx, float XOffset, const String& Ch) {
  if (!FFont) return;
  float u = SizeUnit(), t = InnerHeight / 10, h = InnerHeight;
  // With XOffset at InnerWidth, x lies one size unit right of the content's right edge. The glyph
  // box starts back at that edge and ends 5 * t, half the height, beyond x.
  float x = Ctx.CX + OuterRect.Left + MarginLeft + XOffset + u, y = Ctx.CY + OuterRect.Top + MArginTop;
  THtCanvas* c = Ctx.Canvas;
  TOwned<THtPen> pen = NewPen(Ctx);
  if (FFont->LineHeight >= h) {
    THtTextStyle ts = THtTextStyle::Default();
    ts.Color = RootColor();
    c->DrawString(Ch, {x - u, y, x + 5 * t, y + h}, FFont, ts, 1, -1);
    return;
  }
  if (Ch == u"|") return StrokeLine(c, pen.get(), SnapLine(x), y, SnapLine(x), y + h, true);
  if (Ch == u"\u2016") {
    StrokeLine(c, pen.get(), SnapLine(x), y, SnapLine(x), y + h, true);
    return StrokeLine(c, pen.get(), SnapLine(x + 2 * u), y, SnapLine(x + 2 * u), y + h, true);
  }
  TOwned<THtPath> path(c->PathClass()->Create(false));
  if (Ch == u")") {
    path->MoveTo(x, y);
    path->AddQBeziers({{x, y}, {x + 2 * t, y + h / 2}, {x, y + h}});
  } else if (Ch == u"]") {
    path->MoveTo(x, y);
    path->LineTo(x + 3 * u, y);
    path->LineTo(x + 3 * u, y + h);
    path->LineTo(x, y + h);
  } else if (Ch == u"}") {
    path->MoveTo(x - 3 * u, y);
    // The tip points right, to x + u at half the height, while the ends start 3 * u left of x, so
    // the brace is 4 * u wide between those points.
    path->AddQBeziers({{x - 3 * u, y}, {x, y}, {x - u, y + 3 * t}, {x - u, y + 4 * t}, {x + u, y + 5 * t}});
    path->AddQBeziers({{x + u, y + 5 * t}, {x - u, y + 5 * t}, {x - u, y + 8 * t}, {x - u, y + 10 * t},
                       {x - 3 * u, y + 10 * t}});
  } else {
    return;
  }
  bool crisp = Ch == u"]";
  if (crisp) c->SetSmoothingMode(false);
  c->DrawPath(pen.get(), path.get());
  if (crisp) c->SetSmoothingMode(true);
}

// --- enclosures -------------------------------------------------------------------

void TMathMEncloseElement::Draw(const TMathPaintContext& Context) {
  // The row is drawn first, so the strokes lie over its content.
  TMathMrowElement::Draw(Context);
  if (!FFont) return;
  const String n = GetAttribute(u"notation");
  THtCanvas* c = Context.Canvas;
  // DrawHLine gets this child context and offsets from the content's corner; the direct canvas
  // calls need absolute positions and so start from x0 and y0.
  TMathPaintContext child = ChildContext(Context);
  float x0 = Context.CX + OuterRect.Left + MarginLeft, y0 = Context.CY + OuterRect.Top + MArginTop;
  float w = InnerWidth, h = InnerHeight, u = SizeUnit();
  TOwned<THtPen> pen = NewPen(Context);
  THtPen* p = pen.get();
  // The attribute is compared whole, and a value equal to none of these names leaves just the row.
  if (n == u"longdiv") {
    DrawHLine(child, 0, 0, w);
  } else if (n == u"actuarial") {
    DrawHLine(child, 0, 0, w);
    c->DrawLine(p, x0 + w, y0, x0 + w, y0 + h);
  } else if (n == u"box") {
    c->DrawRectangle(p, x0 - 1, y0 - 1, w + 1, h + 1);
  } else if (n == u"roundedbox") {
    // RoundRect takes the four edges, while the calls for box and circle take a size: with x0 10
    // and w 40 the edges are 9 and 52.
    c->RoundRect(p, {x0 - 1, y0 - 1, x0 + w + 2, y0 + h + 2}, 5 * u, 5 * u);
  } else if (n == u"circle") {
    c->DrawEllipse(p, x0 - 2, y0 - 2, w + 2, h + 2);
  } else if (n == u"left") {
    c->DrawLine(p, x0 - 1, y0, x0 - 1, y0 + h);
  } else if (n == u"right") {
    c->DrawLine(p, x0 + w + 1, y0, x0 + w + 1, y0 + h);
  } else if (n == u"top") {
    DrawHLine(child, 0, -1, w);
  } else if (n == u"bottom") {
    DrawHLine(child, 0, h + 1, w);
  } else if (n == u"updiagonalstrike") {
    // y grows downwards, so the rising stroke starts at y0 + h on the left and ends at y0 on the
    // right.
    c->DrawLine(p, x0, y0 + h, x0 + w, y0);
  } else if (n == u"downdiagonalstrike") {
    c->DrawLine(p, x0, y0, x0 + w, y0 + h);
  } else if (n == u"verticalstrike") {
    c->DrawLine(p, x0 + w / 2, y0, x0 + w / 2, y0 + h);
  } else if (n == u"horizontalstrike") {
    c->DrawLine(p, x0, y0 + h / 2, x0 + w, y0 + h / 2);
  } else if (n == u"madruwb") {
    DrawHLine(child, 0, h, w);
    c->DrawLine(p, x0 + w, y0 - 0.5f, x0 + w, y0 + h);
  } else if (n == u"phasorangle") {
    DrawHLine(child, -2 * u, h, w);
    // The slanted stroke starts where the bottom line does, 2 * u left of the content, and ends u
    // inside it at the top: with u 2 and h 20, from (-4, 20) to (2, 0) relative to the content's
    // corner.
    c->DrawLine(p, x0 - 2 * u, y0 + h, x0 + u, y0);
  }
}

}  // namespace ht
