// Touch selection handles and the magnifier: the handles at the two ends of
// a non-empty selection, where a touch hits them, and the enlarged line
// shown above the handle being dragged. The pointer handlers keep the
// tracking state (pointer.cpp).
#include <cmath>
#include <cstdlib>
#include <memory>

#include "htcanvas/canvas.h"
#include "htcanvas/path.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

// Draws the handles at the ends of a selection and remembers where they are, so that a touch can
// be matched to one. DrawSelectionMarkers works out a rectangle for each end that lies in a text,
// and DrawSelectionHandle paints it and stores its foot in LeftPoint or RightPoint. AtPoint
// compares touches with those stored points, so it depends on an earlier drawing. While a handle
// is dragged, its drawing also calls DrawMagnifier, which paints the line again, enlarged, above
// it.
constexpr uint32_t kHandleColor = 0xA09090FE;
constexpr float kHandleOffset = 8;

float SceneScale(const THtDocument* D) {
  return D && D->Surface && D->Surface->ScaleFactor() > 0 ? D->Surface->ScaleFactor() : 1.0f;
}

// Sizes that stay the same on the screen whatever the zoom.
int ScaledSize(const THtDocument* D, float Base) {
  // Divides by the root of the scale, not the scale: a base of 30 at scale 4 gives 15.
  return static_cast<int>(std::nearbyint(Base / std::sqrt(SceneScale(D))));
}

int RoundInt(float V) { return static_cast<int>(std::lround(V)); }

}  // namespace

// --- hit test ----------------------------------------------------------------------------------------

bool TDocSelection::AtPoint(int x, int y, bool& Left) const {
  if (IsEmpty()) return false;
  const int t = ScaledSize(Document, 30);
  const int lx = RoundInt(LeftPoint.X), ly = RoundInt(LeftPoint.Y);
  const int rx = RoundInt(RightPoint.X), ry = RoundInt(RightPoint.Y);
  if (x >= lx && x <= rx && LeftPoint.Y == RightPoint.Y) {
    // Both handles on one line: the nearer one, within the band.
    if (std::abs(y - ly) > t) return false;
    // With handles at 100 and 200, a touch at 120 is 80 from the right and 20 from the left, so
    // the left one is taken. A tie goes to the right one.
    Left = RightPoint.X - static_cast<float>(x) > static_cast<float>(x) - LeftPoint.X;
    return true;
  }
  // Outside that span each handle has a square of t around its point. The right one is tried first
  // and wins where the two overlap.
  if (std::abs(x - rx) <= t && std::abs(y - ry) <= t) {
    Left = false;
    return true;
  }
  if (std::abs(x - lx) <= t && std::abs(y - ly) <= t) {
    Left = true;
    return true;
  }
  return false;
}

// --- handles -----------------------------------------------------------------------------------------

void THtDocument::DrawSelectionMarkers() {
  if (!TouchEnabled || !Selection || Selection->Empty() || !Surface) return;
  for (int i = 0; i < 2; ++i) {
    const bool left = i == 0;
    TElement* e = left ? Selection->RealStartElement() : Selection->RealEndElement();
    auto* t = e && e->IsText() ? static_cast<TTextElement*>(e) : nullptr;
    // An end on a picture or a cell has no character to stand at and gets no handle.
    if (!t) continue;
    THtDrawInfo di;
    di.ZIndex = t->FStyle ? t->FStyle->ZIndex : 0;
    di.CX = t->RealLeft();
    di.CY = t->RealTop();
    const int pos = left ? Selection->RealStartPos() : Selection->RealEndPos();
    const TPointF p = t->CharPoint(pos, false);
    const float h = t->FStyle ? t->FStyle->IntFontSize : 0;
    // The rectangle starts at the character's edge and is as high as the font; its left side is
    // where the handle's line is drawn.
    const TRectF r{p.X, p.Y, p.X + 10, p.Y + h};
    t->DrawSelectionHandle(r, left, TouchMarkerTracking == (left ? tmLeft : tmRight), di);
  }
}

void TTextElement::DrawSelectionHandle(const TRectF& R, bool Left, bool Tracking, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  THtCanvas* g = doc ? doc->Surface : nullptr;
  if (!g) return;
  if (Tracking) {
    // The rectangle is widened by 30 on each side, and DrawMagnifier adds the same 30 to find the
    // handle's x again, so the two numbers must change together.
    TElement* c = ObjectAs<TElement>(Container);
    DrawMagnifier(TRectF{R.Left - 30, R.Top, R.Right + 30, R.Bottom}, c ? c->SelfFlow : nullptr, DI);
  }
  const THtSelectHandleStyle style = doc->SelectHandleStyle == shPlatform ? shWindows : doc->SelectHandleStyle;
  DrawHandle(R.Left, R.Bottom + kHandleOffset, ScaledSize(doc, 8), kHandleColor, style);
  g->DrawLine(g->GetPen(kHandleColor, 2), R.Left, R.Top, R.Left, R.Bottom + kHandleOffset);
  // Swaps the surface origin of the element for its real one, so the stored point is in the
  // coordinates AtPoint compares touches with.
  const TPointF p{R.Left - SurfaceLeft() + RealLeft(), R.Bottom - SurfaceTop() + RealTop() + kHandleOffset};
  if (doc->Selection) (Left ? doc->Selection->LeftPoint : doc->Selection->RightPoint) = p;
}

// --- magnifier ---------------------------------------------------------------------------------------

void TElement::DrawMagnifier(const TRectF& R, TFlow* Flow, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  THtCanvas* g = doc ? doc->Surface : nullptr;
  if (!g) return;
  const float h = R.Height(), w = R.Width();
  TRectF box;
  // The box is twice the size of R and ends 10 above it. With R.Top 100 and a height of 16 it runs
  // from 58 to 90, and the margin below makes that 55 to 93.
  box.Top = R.Top - 2 * h - 10;
  box.Left = R.Left - w / 2;
  box.Right = box.Left + 2 * w;
  box.Bottom = box.Top + 2 * h;
  box = TRectF{box.Left - 3, box.Top - 3, box.Right + 3, box.Bottom + 3};
  std::unique_ptr<THtPath> path(g->PathClass()->Create(false));
  path->AddRoundRect(box, 5, 5);
  g->FillPath(g->GetBrush(0xFFFFFFFF), path.get());
  g->DrawPath(g->GetPen(0xFFAAAAAA, 1), path.get());
  g->DrawShadow(path.get(), ShadowProps(box, 5, true, 3, 3, 4, 0xFF808080, 255, false));

  g->SaveState();
  // Restores the canvas state on each way out, including the early returns below, so the clip and
  // the enlargement do not reach later drawing.
  struct TRestore {
    THtCanvas* G;
    ~TRestore() { G->RestoreState(); }
  } restore{g};
  g->IntersectClip(path.get());
  // The run under the dragged end, and the first run of its line.
  THtLineBlock* run = nullptr;
  if (auto* t = IsText() ? static_cast<TTextElement*>(this) : nullptr; t && doc->Selection)
    run = t->CharBlock(doc->Selection->StartElement == this ? doc->Selection->StartPos : doc->Selection->EndPos);
  if (!run) run = FirstRun();
  if (!run) return;
  // Goes back to the first run of the line, because the loop below only moves forward.
  run = run->LineStart();
  if (!run) return;
  const float m = R.Left + 30, t = R.Top;
  // Enlarges by 1.5 around the handle's x and the line's top, then lifts the result by 2h + 5.
  // With a top of 100 and a height of 16, the line from 100 to 116 lands at 63 to 87, inside the
  // box.
  g->MatrixTransform(THtMatrixData::Make(1.5f, 0, 0, 1.5f, -(m * 1.5f - m), -(t * 1.5f - t) - 2 * h - 5), true);
  for (THtLineBlock* b = run; b && b->SameLine(run); b = b->NextBlock())
    if (b->E) {
      THtDrawInfo di = DI;
      b->E->DrawRun(Flow, b, di);
    }
}

}  // namespace ht
