// TElement: the small painters DrawBlock, DrawInline, Draw and
// DrawInnerElements call at fixed points: the marker of a list item, the
// link areas and link targets a paged surface records, and the editing
// view's designer frame with its resize handles, the highlight of the
// current block and the grid of a hovered table's borderless cells.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numconv.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/dom/lineelement.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float Round(float V) { return std::nearbyint(V); }

THtCanvas* SurfaceOf(const TElement* E) { return E->Document ? E->Document->Surface : nullptr; }

// True only with a surface present, so callers that pass this test use Document->Surface without a
// null check of their own.
bool IsPaged(const TElement* E) { return E->Document && E->Document->Paged && E->Document->Surface; }

bool IsTableCell(const TElement* E) { return E->FStyle && E->FStyle->fDisplay == dsTableCell; }

bool IsImage(const TElement* E) { return SameText(E->Tag(), u"img"); }

// The text node a list item's first line starts with, when it has a run.
// Only the item's own subtree is searched: a list of empty items would
// otherwise walk the rest of the document once per item.
TTextElement* FirstLineText(TElement* Item, THtLineBlock*& Run) {
  // Cleared first, so every early return leaves the caller with a null run as well as a null text.
  Run = nullptr;
  TElement* e = NextLineElementBefore(Item, Item->Last()->NextNode());
  if (!e || !e->IsText() || !e->HasAsParent(Item)) return nullptr;
  Run = e->FirstRun();
  // A text is returned only together with its run; DrawListMarker relies on this when it tests the
  // text alone and then reads the run.
  return Run ? static_cast<TTextElement*>(e) : nullptr;
}

}  // namespace

// --- list markers ----------------------------------------------------------------------------------

void TElement::DrawListMarker(const THtDrawInfo& DI) {
  TBaseElementStyle* s = FStyle;
  THtCanvas* g = SurfaceOf(this);
  auto* es = ObjectAs<TElementStyle>(s);
  if (!s || !g || !es) return;
  const TListStyleType type = s->ListStyleType();
  if (type == lstNone) return;
  const int indent = s->ListStylePosition() == lspInside ? 0 : 10;
  const bool rtl = s->CalculatedDirection == cdRTL;
  const TRectF ir = InnerRect();
  TRectF m = Shifted(ir, DI.CX, DI.CY);
  // The box is widened to the left by the padding and the indent, so that the view test covers the
  // strip where an outside marker stands. The indent is added back after the test, while the
  // padding stays taken off.
  m.Left -= static_cast<float>(indent) + (rtl ? FPaddingRight : FPaddingLeft);
  if (!RectInView(m)) return;
  m.Left += static_cast<float>(indent);
  THtFont* font = es->GetFont();
  if (!font) return;
  const uint32_t color = s->TextColor();
  const float fh = font->Height();

  THtLineBlock* run = nullptr;
  TTextElement* text = FirstLineText(this, run);
  const bool lines = SelfFlow && SelfFlow->LineCount() > 0;
  float dx, dy;
  if (lines) {
    const THtLineInfo& l0 = SelfFlow->Lines[0];
    // Room the first line has beyond the marker's font, never negative: a line of 24 with a font
    // of 16 gives 8, a line of 12 gives 0.
    const float base = std::trunc(std::max(fh, l0.Height) - fh);
    if (text) {
      // The text's own position replaces the box's top, so the marker follows the first run
      // wherever the line layout put it; dy is zero because the height is already in m.Top.
      m.Top = text->SurfaceTop() + run->Top + run->Ascent * 0.7f;
      dy = 0;
    } else {
      dy = base + font->Ascent - font->Ascent / 3;
    }
    if (fh < 8) dy = (l0.Height - 5) * 0.5f + 1;
    // Left to right, with an offset of 0, an indent of 10 and a font height of 16, this is -5 - 8
    // = -13. Right to left, the box's width plus 20 carries the marker past the right edge of the
    // content.
    dx = rtl ? Round(m.Width()) + 20 : static_cast<float>(l0.LeftOffset - indent / 2) - Round(fh / 2);
  } else {
    dy = std::ceil(m.Height() / 2);
    dx = -10;
  }

  // The three shapes are 5 by 5, with m.Top + dy as their vertical middle, and return at once.
  // Other types go on to the text label.
  switch (type) {
    case lstCircle:
      g->DrawEllipse(g->GetPen(color, 1), m.Left + dx, m.Top + dy - 2.5f, 5, 5);
      return;
    case lstDisk:
      g->FillEllipse(g->GetBrush(color), m.Left + dx, m.Top + dy - 2.5f, 5, 5);
      return;
    case lstSquare:
      g->FillRectangle(g->GetBrush(color), m.Left + dx, m.Top + dy - 2.5f, 5, 5);
      return;
    default:
      break;
  }

  // Takes back the half font height that only the shapes need: the -13 from above becomes -5,
  // where the label will end.
  if (!rtl) dx += Round(fh / 2);
  // Content set on the item wins over its number. The generated label has its dot after the
  // number, or before it in right-to-left items.
  String label = Content();
  if (label.empty()) {
    const String number = FormatCounter(type, ListNumber);
    label = rtl ? u"." + number : number + u".";
  }
  THtTextStyle style;
  style.Reset();
  style.Color = color;
  style.WritingMode = s->WritingMode();
  // Both edges start at the marker's x, then the left one moves back by the measured width. Labels
  // thus end at the same x however long they are, so 9. and 10. line up at their dots.
  m.Left = m.Right = m.Left + dx;
  m.Left -= g->MeasureString(label, font, style, 1, 1, -1);
  // Labels don't use dy. Beside text, the difference of the two ascents brings the baselines
  // together: a text ascent of 15 and a marker ascent of 12 put the label 3 lower. Testing for
  // lines first also keeps the last branch from reading a missing flow.
  if (!lines)
    m.Top += font->LineHeight * 0.8f - font->Ascent;
  else if (text)
    m.Top = text->SurfaceTop() + run->Top + (text->Font ? text->Font->Ascent : 0) - font->Ascent;
  else
    m.Top += SelfFlow->Lines[0].Height * 0.8f - font->Ascent;
  g->DrawString(label, m, font, style, 1, -1);
}

// --- link areas and targets ------------------------------------------------------------------------

void TElement::DrawLinkAreas(const THtDrawInfo&) {
  if (!IsPaged(this)) return;
  THtCanvas* g = Document->Surface;
  const String href = GetAttribute(u"href");
  g->BeginLink(href, GetAttribute(u"title"));
  // A link that wraps gives one area per painted part, all with the same href.
  for (const TRectF& part : LineRects(PaintedLineParts().Count))
    g->DrawLink(Shifted(part, SurfaceLeft(), SurfaceTop()), href, false);
}

void TElement::DrawAnchors() {
  if (!IsPaged(this)) return;
  const String id = GetAttribute(u"id");
  if (id.empty()) return;
  THtCanvas* g = Document->Surface;
  for (const TRectF& part : LineRects(EndLine() - StartLine() + 1))
    g->DrawLink(Shifted(part, SurfaceLeft(), SurfaceTop()), id, true);
}

// --- the designer frame ----------------------------------------------------------------------------

void TElement::DrawHandle(float X, float Y, int Size, uint32_t Color, THtSelectHandleStyle Style) {
  THtCanvas* g = SurfaceOf(this);
  if (!g) return;
  // Size is half the handle's side: 5 gives a 10 by 10 handle around the point.
  const float size = static_cast<float>(Size);
  if (Style == shiOS) {
    g->FillEllipse(g->GetBrush(Color), X - size, Y - size, 2 * size, 2 * size);
    const float core = static_cast<float>(Size / 2 + 1);
    g->FillEllipse(g->GetBrush(LightenColor(Color, 60)), X - 1 - static_cast<float>(Size / 2),
                   Y - 1 - static_cast<float>(Size / 2), core, core);
    return;
  }
  // The fill takes alpha 0x50 whatever the colour's own (masking the alpha
  // bits instead would leave the red resize colour 0xA0FF5050 unfilled).
  g->FillRectangle(g->GetBrush((Color & 0xFFFFFF) | 0x50000000), X - size, Y - size, 2 * size, 2 * size);
  g->DrawRectangle(g->GetPen(Color, 1), X - size, Y - size, 2 * size, 2 * size);
}

void TElement::DrawDesignerSelection(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  THtCanvas* g = SurfaceOf(this);
  if (!g || !FStyle) return;
  const uint32_t color = doc->DesignerSelectionColor;
  // A fully transparent colour turns off the resize handles too, not just the frame.
  if ((color >> 24) == 0) return;
  const TRectF f = Shifted(DesignerRect(), DI.CX, DI.CY);
  const bool cell = IsTableCell(this);
  const TElementResize resize = FStyle->Resize();
  if (doc->HighlightCurrentBlock && (!doc->Selection || doc->Selection->Empty())) {
    // The fill is inset by 1 on each side, so a box of 2 or less would leave nothing to fill.
    if ((resize == erNone || cell) && f.Width() > 2 && f.Height() > 2)
      g->FillRectangle(g->GetBrush((color & 0xFFFFFF) | 0x10000000),
                       TRectF{f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1});
    if (!cell) {
      g->SetSmoothingMode(false);
      // Alpha at most 0x80 (masking the alpha bits would drop a frame of
      // alpha 0x40 altogether).
      g->DrawRectangle(g->GetPen(std::min(color, (color & 0xFFFFFF) | 0x80000000), 1), f);
    }
  }
  if (resize != erNone && !cell && doc->EnableResize) {
    const uint32_t hc = doc->CropMode ? 0xA0FF5050 : ColorToARGB(static_cast<int32_t>(0xFF00000D));
    const float scale = g->ScaleFactor() > 0 ? g->ScaleFactor() : 1.0f;
    // Handles shrink with the root of the scale: 5 at scale 1, 4 at scale 2. A scale of zero or
    // less counts as 1, which keeps the division valid.
    const int size = static_cast<int>(Round(5 / std::sqrt(scale)));
    const float midX = (f.Left + f.Right) / 2, midY = (f.Top + f.Bottom) / 2;
    // Images kept in proportion get no edge handles, since those would change one side alone; with
    // erBoth they still get the corners.
    if (!(IsImage(this) && doc->ProportionalImageResize)) {
      if (resize == erBoth || resize == erHorizontal) {
        DrawHandle(f.Left, midY, size, hc, shWindows);
        DrawHandle(f.Right, midY, size, hc, shWindows);
      }
      if (resize == erBoth || resize == erVertical) {
        DrawHandle(midX, f.Top, size, hc, shWindows);
        DrawHandle(midX, f.Bottom, size, hc, shWindows);
      }
    }
    if (resize == erBoth) {
      g->DrawRectangle(g->GetPen(hc, 1), f);
      DrawHandle(f.Left + 1, f.Top + 1, size, hc, shWindows);
      DrawHandle(f.Right - 1, f.Top + 1, size, hc, shWindows);
      DrawHandle(f.Left + 1, f.Bottom - 1, size, hc, shWindows);
      DrawHandle(f.Right - 1, f.Bottom - 1, size, hc, shWindows);
    }
  }
  // Turned on whatever it was before, as the frame above may have switched it off; the early
  // returns all come before that point.
  g->SetSmoothingMode(true);
}

void TElement::DrawDesignerCellGrid(const THtDrawInfo& DI) {
  THtCanvas* g = SurfaceOf(this);
  if (!g) return;
  TRectF r = Shifted(BorderRect(), DI.CX, DI.CY);
  // Grown by half a unit on each side: edges at 10 and 20 become 9.5 and 20.5.
  r = TRectF{r.Left - 0.5f, r.Top - 0.5f, r.Right + 0.5f, r.Bottom + 0.5f};
  g->DrawRectangle(g->GetPen(0xA0E0E0FF, 1), r);
}

}  // namespace ht
