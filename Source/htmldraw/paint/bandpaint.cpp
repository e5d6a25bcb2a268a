// THtDocument: the band paint. An edit that laid one block out in place
// notes the band of the view it changed (down to the view's bottom when
// what follows moved); the next paint repaints only those bands into the
// kept picture, provided the picture was painted with the same view,
// offsets, scale, selection and hover, and nothing else changed it since.
// A view scrolled vertically by whole pixels (the caret's new line below
// the view) moves the kept picture and adds the strip it uncovered. What
// follows a block, moved by the layout by whole pixels, is moved inside
// the kept picture too: the bands then end just below the block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "htmldraw/paint/bandpaint.h"

#include "htmlcss/background.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/paint/linepaint.h"
#include "htmlpars/attributes.h"

namespace ht {

namespace {

// Beyond this many bands between two paints the paint is whole.
constexpr size_t kMaxPaintBands = 8;
// Ink may reach past a block's box by a glyph's overhang, an outline or
// the designer's frame: the band is that much taller on each side.
constexpr float kBandMargin = 16;

// What the picture of a paint depends on besides the boxes.
THtDocument::TKeptPicture BandPictureState(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width,
                                           int Height) {
  THtDocument::TKeptPicture k;
  k.Changes = D.PictureChanges.load(std::memory_order_relaxed);
  k.LayoutPass = D.LayoutPass;
  k.ViewPort = ViewPort;
  k.ClipRect = Clip;
  k.OffsetX = D.FDocOffsetX;
  k.OffsetY = D.FDocOffsetY;
  k.Scale = D.Surface ? D.Surface->ScaleFactor() : 0;
  k.ScreenScale = D.Surface ? D.Surface->ScreenScale() : 0;
  k.Width = Width;
  k.Height = Height;
  k.Background = D.DefaultBackgroundColor;
  if (const TDocSelection* sel = D.Selection; sel && !sel->IsEmpty()) {
    k.SelStart = sel->StartElement;
    k.SelEnd = sel->EndElement;
    k.StartPos = sel->StartPos;
    k.EndPos = sel->EndPos;
    k.CellMode = sel->CellMode;
  }
  k.Hover = D.HoverElement;
  k.Sizing = D.SizingElement;
  k.EnableSelection = D.EnableSelection;
  k.TouchEnabled = D.TouchEnabled;
  k.EditorMode = D.EditorMode;
  return k;
}

int FloorInt(double V) { return static_cast<int>(std::floor(std::clamp(V, -1e9, 1e9))); }
int CeilInt(double V) { return static_cast<int>(std::ceil(std::clamp(V, -1e9, 1e9))); }

// Every repaint area is a box fixed to the view by its top or bottom: a
// change in the flow neither moves it nor changes it. A fixed box at its
// static place goes with the flow, and a filter paints its area from what
// lies elsewhere.
bool OnlyAnchoredBoxes(const std::vector<THtRepaintArea>& Areas) {
  return std::all_of(Areas.begin(), Areas.end(), [](const THtRepaintArea& A) { return A.InViewport && A.Anchored; });
}

// Parts of the picture fixed to the view that a band paint cannot follow:
// a background fixed to it shows through wherever the page moves; of the
// fixed boxes only those placed against the view are painted again where
// the bands meet them.
bool FixedPartsRefuseBands(const THtDocument& D) {
  return D.ForceFullRepaint || D.HasFixedBackground || (D.HasFixedAttachment && !OnlyAnchoredBoxes(D.RepaintAreas));
}

using TRows = std::vector<std::pair<int, int>>;

// Sorted, with touching and overlapping row spans made one.
void JoinRows(TRows& Rows) {
  std::sort(Rows.begin(), Rows.end());
  TRows joined;
  for (const auto& [t, b] : Rows) {
    if (t >= b) continue;
    if (!joined.empty() && t <= joined.back().second)
      joined.back().second = std::max(joined.back().second, b);
    else
      joined.emplace_back(t, b);
  }
  Rows.swap(joined);
}

// Boxes fixed to the view are painted over the flow. Where the rows the
// paint repaints (Rects, each the view's width) or the rows moved in the
// picture (from RowsFrom by RowsDY) meet one, it is painted again over
// them, whole, and so is the place the move took its old pixels to. The
// rectangles added do not overlap the bands. False when there are too
// many to be worth it.
bool AddFixedBoxes(const THtDocument& D, std::vector<TRect>& Rects, double X, double Y, double Scale, int W, int H,
                   int RowsFrom, int RowsDY) {
  if (D.RepaintAreas.empty()) return true;
  TRows painted;
  for (const TRect& r : Rects) painted.emplace_back(r.Top, r.Bottom);
  JoinRows(painted);
  TRows changed = painted;
  if (RowsDY != 0) changed.emplace_back(std::min(RowsFrom, RowsFrom + RowsDY), H);
  JoinRows(changed);
  const double reach = D.InkReach;
  std::vector<TRect> added;
  for (const THtRepaintArea& a : D.RepaintAreas) {
    const TRectF& r = a.Rect;
    const int left = std::clamp(FloorInt(X + (r.Left - reach) * Scale), 0, W);
    const int right = std::clamp(CeilInt(X + (r.Right + reach) * Scale), 0, W);
    const int top = FloorInt(Y + (r.Top - reach) * Scale), bottom = CeilInt(Y + (r.Bottom + reach) * Scale);
    if (left >= right || top >= bottom) continue;
    if (std::none_of(changed.begin(), changed.end(),
                     [&](const std::pair<int, int>& c) { return c.first < bottom && top < c.second; }))
      continue;
    // Where it stands, and where the rows' move took its old pixels.
    TRows rows{{top, bottom}};
    if (RowsDY != 0 && bottom > RowsFrom) rows.emplace_back(top + RowsDY, bottom + RowsDY);
    for (auto& [t, b] : rows) {
      t = std::clamp(t, 0, H);
      b = std::clamp(b, 0, H);
    }
    JoinRows(rows);
    // Less the rows the bands paint.
    for (const auto& [t, b] : rows) {
      int at = t;
      for (const auto& [pt, pb] : painted) {
        if (pb <= at) continue;
        if (pt >= b) break;
        if (pt > at) added.push_back(TRect{left, at, right, pt});
        at = std::max(at, pb);
        if (at >= b) break;
      }
      if (at < b) added.push_back(TRect{left, at, right, b});
    }
  }
  if (added.size() > kMaxPaintBands) return false;
  Rects.insert(Rects.end(), added.begin(), added.end());
  return true;
}

}  // namespace

void THtDocument::NotePaintBand(TElement* Root, bool Below, bool FromBottom) {
  if (Below) ++BelowBands;
  if (PaintBandsWhole) return;
  const TBaseElementStyle* s = Root ? Root->FStyle : nullptr;
  if (!s || Root->Flags.Contains(efHasOutOfFlowElements)) {
    PaintBandsWhole = true;
    return;
  }
  // A transformed ancestor paints the block elsewhere than its box says;
  // a fixed one paints it where the view is.
  for (TElement* e = Root; e && e != this; e = e->Parent())
    if (e->FStyle && (e->FStyle->HasTransform() || e->FStyle->Position() == epFixed)) {
      PaintBandsWhole = true;
      return;
    }
  const float top = Root->RealTop() + (FromBottom ? Root->OuterRect.Bottom : Root->OuterRect.Top);
  const float bottom = Root->RealTop() + Root->OuterRect.Bottom;
  const float margin = kBandMargin + InkReach;
  if (!std::isfinite(top) || !std::isfinite(bottom)) {
    PaintBandsWhole = true;
    return;
  }
  // Overlapping bands become one (the same block laid out key after key).
  std::pair<float, float> band{top - margin, Below ? std::numeric_limits<float>::infinity() : bottom + margin};
  for (size_t i = 0; i < PaintBands.size();) {
    const auto& [t, b] = PaintBands[i];
    if (t <= band.second && band.first <= b) {
      band = {std::min(band.first, t), std::max(band.second, b)};
      PaintBands.erase(PaintBands.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (PaintBands.size() >= kMaxPaintBands) {
    PaintBandsWhole = true;
    return;
  }
  PaintBands.push_back(band);
}

void THtDocument::NotePaintRect(TElement* Within, const TRectF& Local) {
  if (PaintBandsWhole) return;
  // Nothing changed: only a paint with nothing else noted needs telling.
  if (!(Local.Right > Local.Left && Local.Bottom > Local.Top)) {
    if (PaintBands.empty() && PaintRects.empty()) PaintRects.push_back(TPaintRect{});
    return;
  }
  if (!Within || !Within->FStyle) {
    PaintBandsWhole = true;
    return;
  }
  for (TElement* e = Within; e && e != this; e = e->Parent())
    if (e->FStyle && (e->FStyle->HasTransform() || e->FStyle->Position() == epFixed)) {
      PaintBandsWhole = true;
      return;
    }
  const float x = Within->RealLeft(), y = Within->RealTop();
  const TRectF r{x + Local.Left, y + Local.Top, x + Local.Right, y + Local.Bottom};
  if (!std::isfinite(r.Left) || !std::isfinite(r.Top) || !std::isfinite(r.Right) || !std::isfinite(r.Bottom)) {
    PaintBandsWhole = true;
    return;
  }
  // The placeholder of a change that showed nothing goes; a rectangle
  // noted already (the same frame key after key) is not noted twice.
  std::erase_if(PaintRects, [](const TPaintRect& q) { return !(q.Rect.Right > q.Rect.Left); });
  if (std::any_of(PaintRects.begin(), PaintRects.end(), [&](const TPaintRect& p) {
        const TRectF& q = p.Rect;
        return p.Moves == PaintMove.Moves && q.Left <= r.Left && q.Top <= r.Top && r.Right <= q.Right &&
               r.Bottom <= q.Bottom;
      }))
    return;
  if (PaintBands.size() + PaintRects.size() >= kMaxPaintBands) {
    PaintBandsWhole = true;
    return;
  }
  PaintRects.push_back(TPaintRect{r, PaintMove.Moves});
}

void THtDocument::NotePaintTint(TElement* Block) {
  if (PaintBandsWhole || !Block) return;
  // A block the tint passed through before the paint had its frame noted
  // as it lost the tint; the kept picture shows it untinted all the same.
  PaintTint = Block;
}

namespace {

// --- the lines a text edit changed ---

void Mix(uint64_t& H, uint64_t V) {
  H = (H ^ V) * 1099511628211ull;
  H ^= H >> 31;
}
void MixFloat(uint64_t& H, float V) {
  uint32_t bits = 0;
  std::memcpy(&bits, &V, sizeof bits);
  Mix(H, bits);
}
void MixText(uint64_t& H, StringView S) {
  Mix(H, S.size());
  for (Char c : S) Mix(H, c);
}

// Each element of Root's subtree (generated boxes too) gets its place in
// document order, and each text its parent's: a text paints in its
// parent's style. Shape keys the elements' tags, attributes and which are
// empty. Two subtrees of one shape under the same sheets get the same
// styles, element by element, whatever their texts say and however they
// are cut into texts: no selector counts texts but one of an empty element.
void ShapeOf(TElement* Root, uint64_t& Shape, std::unordered_map<const TElement*, int>& Places) {
  // Without recursion: inline boxes may nest deeply. A nil element marks
  // the end of its parent's children.
  std::vector<std::pair<TElement*, int>> stack{{Root, -1}};
  int places = 0;
  while (!stack.empty()) {
    const auto [e, parent] = stack.back();
    stack.pop_back();
    if (!e) {
      Mix(Shape, 4);
      continue;
    }
    if (e->IsText() && parent >= 0) {
      Places.emplace(e, parent);
      continue;
    }
    const int place = places++;
    Places.emplace(e, place);
    Mix(Shape, e->Count() == 0 && e->Content().empty() ? 1 : 2);
    MixText(Shape, e->Tag());
    if (const THtAttributes* a = e->Attributes())
      for (int i = 0; i < a->Count; ++i) {
        MixText(Shape, a->GetName(i));
        MixText(Shape, a->GetValue(i));
      }
    stack.emplace_back(nullptr, place);
    for (int i = e->Count() - 1; i >= -2; --i)
      if (TElement* c = i == -2   ? ObjectAs<TElement>(e->Before)
                        : i == -1 ? ObjectAs<TElement>(e->After)
                                  : e->GetChild(i))
        stack.emplace_back(c, place);
  }
}

// What a line's runs paint depends on alone, and rows it can reach: its
// text (glyphs reach past the run's box by an accent or a swash, half the
// font's size at most) and the edges of inline boxes that paint nothing of
// their own. False for anything else: a block, a replaced or floated box,
// a shadow, a box with a background, border or outline, vertical lines.
bool SeeLines(TElement* Root, THtDocument::TLinesSeen& Seen) {
  TFlow* f = Root->SelfFlow;
  if (!f || f->Lines.empty() || Root->OverflowData || Root->Flags.Contains(efHasOutOfFlowElements)) return false;
  // A flow of blocks (a page's body) is told by their boxes, not here.
  for (THtLineBlock* r = f->FirstBlock; r; r = r->NextBlock())
    if (r->Flags.Contains(trfBlock)) return false;
  std::unordered_map<const TElement*, int> places;
  Seen.Root = Root;
  Seen.Shape = 0;
  ShapeOf(Root, Seen.Shape, places);
  Seen.Lines.assign(f->Lines.size(), {});
  for (size_t i = 0; i < f->Lines.size(); ++i) {
    const THtLineInfo& l = f->Lines[i];
    THtDocument::TLinesSeen::TLine& s = Seen.Lines[i];
    s.Top = l.Y;
    s.Bottom = l.Y + l.Height;
    MixFloat(s.Key, l.Y);
    MixFloat(s.Key, l.Height);
    MixFloat(s.Key, l.Ascent);
  }
  THtTextRunFlags ignored{trfProcessed, trfSpellIncorrect};
  for (THtLineBlock* r = f->FirstBlock; r; r = r->NextBlock()) {
    TElement* e = r->E;
    if (!e || r->Line < 0 || static_cast<size_t>(r->Line) >= f->Lines.size() || !r->InFlow() || r->Vertical() ||
        r->Flags.Contains(trfBlock))
      return false;
    const auto place = places.find(e);
    TBaseElementStyle* st = e->FStyle;
    if (place == places.end() || !st || !st->NoTextShadow() || st->HasTransform() ||
        e->Flags.Contains(efDesignerSelected))
      return false;
    if (!r->IsText() && !e->IsText()) {
      if ((!r->Flags.Contains(trfInlineStart) && !r->Flags.Contains(trfInlineEnd)) || e->IsReplacedElement() ||
          e->Flags.Contains(efHasBackground) || e->Flags.Contains(efHasBorder) ||
          st->PropertySet.Contains(cspOutline) || st->PropertySet.Contains(cspOutlineStyle) || !st->NoShadow() ||
          !TFlow::PaintsInsideBox(e))
        return false;
    }
    THtDocument::TLinesSeen::TLine& s = Seen.Lines[static_cast<size_t>(r->Line)];
    Mix(s.Key, static_cast<uint64_t>(place->second));
    Mix(s.Key, (r->Flags - ignored).Bits().to_ulong());
    Mix(s.Key, static_cast<uint64_t>(r->Bidi));
    MixFloat(s.Key, r->Left);
    MixFloat(s.Key, r->Top);
    MixFloat(s.Key, r->LogicalWidth);
    MixFloat(s.Key, r->LogicalHeight);
    MixFloat(s.Key, r->Ascent);
    if (auto* t = ObjectAs<TTextElement>(e); t && r->IsText() && !r->IsLineBreak()) {
      const String& text = t->Text();
      const size_t from = static_cast<size_t>(std::max(0, r->Start - 1));
      MixText(s.Key, StringView(text).substr(std::min(from, text.size()), static_cast<size_t>(std::max(0, r->Count))));
    }
    s.Top = std::min(s.Top, r->Top);
    s.Bottom = std::max(s.Bottom, r->Top + r->LogicalHeight);
    s.Reach = std::max(s.Reach, std::ceil(st->IntFontSize / 2));
  }
  for (const auto& s : Seen.Lines)
    if (!std::isfinite(s.Top) || !std::isfinite(s.Bottom) || !std::isfinite(s.Reach)) return false;
  return true;
}

}  // namespace

void THtDocument::NoteLinesBefore(TElement* E) {
  LinesBefore = TLinesSeen{};
  TElement* root = E && !E->SelfFlow && E->Container ? static_cast<TElement*>(E->Container) : E;
  // Styles waiting for a pass may change with the edit's restyle, beyond
  // what the shape tells.
  if (!root || PaintBandsWhole || SpellChecking || Changed || !SeeLines(root, LinesBefore)) LinesBefore = TLinesSeen{};
}

void THtDocument::NotePaintLines(TElement* Root, const TLinesSeen& Before) {
  const TLinesSeen& before = Before;
  if (PaintBandsWhole) return;
  TLinesSeen now;
  if (!Root || before.Root != Root || SpellChecking || !SeeLines(Root, now) || now.Shape != before.Shape ||
      now.Lines.size() != before.Lines.size()) {
    NotePaintBand(Root, false);
    return;
  }
  float top = std::numeric_limits<float>::infinity(), bottom = -top;
  for (size_t i = 0; i < now.Lines.size(); ++i) {
    const TLinesSeen::TLine &a = before.Lines[i], &b = now.Lines[i];
    if (a.Key == b.Key) continue;
    const float reach = std::max(a.Reach, b.Reach);
    top = std::min(top, std::min(a.Top, b.Top) - reach);
    bottom = std::max(bottom, std::max(a.Bottom, b.Bottom) + reach);
  }
  if (!(top < bottom)) {
    NotePaintRect(Root, TRectF{});
    return;
  }
  // The runs' frame, in Root's box frame; across the view, as a band. No
  // box shadow or outline is painted from these lines (SeeLines): the
  // glyphs' reach is all the margin they need.
  float x = 0, y = 0;
  Root->AddOffsets(x, y);
  constexpr float kAcross = 1e6f;
  NotePaintRect(Root, TRectF{-kAcross, y + top, kAcross, y + bottom});
}

namespace {

constexpr float kMoveEps = 0.01f;

// A box that grew at its bottom looks the same, moved by the growth, from
// Y (its flow's frame) down: a plain colour behind, plain side lines, no
// shadow, outline, clip or mask, and no corner or top line reaching Y.
bool LooksTheSameMovedDown(TElement* A, float Y) {
  TBaseElementStyle* s = A->FStyle;
  if (!s) return false;
  if (A->Flags.Contains(efHasBackground))
    if (const TElementBackground* b = s->Background();
        b && (!b->Image.empty() || b->ImageObject || b->Gradient.StopCount() > 0))
      return false;
  if (!s->NoShadow() || s->PropertySet.Contains(cspClipPath) || s->PropertySet.Contains(cspMaskImage))
    return false;
  if (s->OutlineStyle() != lsNone && s->OutlineWidthPx() > 0) return false;
  if (s->BorderPresent()) {
    for (TLineStyle l : {s->BorderLeftStyle(), s->BorderRightStyle(), s->BorderBottomStyle()})
      if (l != lsNone && l != lsHidden && l != lsSolid) return false;
  }
  const float top = A->OuterRect.Top + A->MarginTop + s->BorderTopWidthPx() + static_cast<float>(s->MaxBorderRadius());
  return top <= Y + kMoveEps;
}

// Whether what E holds (E's frame is Box's, origin X, Y in document
// units) paints within Box's rectangle: its flow's content, and each box
// in it, untransformed.
bool PaintsWithin(TElement* E, const TRectF& Box, float X, float Y) {
  for (int i = -2, n = E->Count(); i < n; ++i) {
    TElement* c = i == -2 ? ObjectAs<TElement>(E->Before) : i == -1 ? ObjectAs<TElement>(E->After) : E->GetChild(i);
    if (!c || c->IsText() || boxrules::DisplayOf(c) == dsNone) continue;
    if (c->FStyle && c->FStyle->HasTransform()) return false;
    const float x = c->RealLeft() - X, y = c->RealTop() - Y;
    TRectF r = c->OuterRect;
    if (const TRectF* cr = c->SelfFlow ? &c->SelfFlow->ContentRect : nullptr; cr && cr->Left <= cr->Right)
      r = TRectF{std::min(r.Left, r.Left + cr->Left), std::min(r.Top, r.Top + cr->Top),
                 std::max(r.Right, r.Left + cr->Right), std::max(r.Bottom, r.Top + cr->Bottom)};
    if (r.Left + x < Box.Left - kMoveEps || r.Top + y < Box.Top - kMoveEps || r.Right + x > Box.Right + kMoveEps ||
        r.Bottom + y > Box.Bottom + kMoveEps)
      return false;
    if (!PaintsWithin(c, Box, X, Y)) return false;
  }
  return true;
}

// A box fixed to the view by its top or bottom, all it holds painted
// within its rectangle (the area it reports; a hidden box reports none):
// the band paint paints it again wherever the rows it changes meet it.
bool FixedToTheView(TElement* E) {
  TBaseElementStyle* s = E->FStyle;
  if (!s || boxrules::PositionOf(E) != epFixed || (s->Top().Auto() && s->Bottom().Auto()) || s->HasTransform() ||
      !E->Flags.Contains(efVisible))
    return false;
  const TRectF& box = E->OuterRect;
  if (const TRectF* cr = E->SelfFlow ? &E->SelfFlow->ContentRect : nullptr;
      cr && cr->Left <= cr->Right &&
      (cr->Left < -kMoveEps || cr->Top < -kMoveEps || box.Left + cr->Right > box.Right + kMoveEps ||
       box.Top + cr->Bottom > box.Bottom + kMoveEps))
    return false;
  return PaintsWithin(E, box, E->RealLeft(), E->RealTop());
}

// No box out of the flow (positioned, floated, shifted) reaches Y
// (document units) or below: it would stay where the rows move.
bool OutOfFlowEndAbove(TElement* E, float Y) {
  for (TElement* x : {ObjectAs<TElement>(E->Before), ObjectAs<TElement>(E->After)})
    if (x && x->FStyle && boxrules::OutOfFlowStyle(x->FStyle) && !FixedToTheView(x) &&
        x->RealTop() + TFlow::PaintReachOf(x) > Y + kMoveEps)
      return false;
  if (!E->Flags.Contains(efHasOutOfFlowElements)) return true;
  for (int i = 0, n = E->Count(); i < n; ++i) {
    TElement* c = E->GetChild(i);
    if (!c || c->IsText() || FixedToTheView(c)) continue;
    const TElementPosition pos = boxrules::PositionOf(c);
    if ((pos != epStatic || boxrules::Floated(c)) && boxrules::DisplayOf(c) != dsNone &&
        c->RealTop() + TFlow::PaintReachOf(c) > Y + kMoveEps)
      return false;
    if ((c->Flags.Contains(efHasOutOfFlowElements) || c->Before || c->After) && !OutOfFlowEndAbove(c, Y))
      return false;
  }
  return true;
}

// How far past its frame the tint's line may reach (as the editor notes
// the frame's rectangle).
constexpr float kTintReach = 3;
// The runs the test below reads after the box before it gives up (the
// runs of the few lines that may reach the frame).
constexpr int kTintRuns = 256;

// A box of the flow whose painting stays inside the box and its own
// layer: no clip, transform, filter, own stacking layer or box out of
// the flow in it.
bool PlainBlock(TElement* E) {
  TBaseElementStyle* s = E->FStyle;
  if (!s || E->IsText() || E->IsReplacedElement()) return false;
  const TDisplayStyle d = boxrules::DisplayOf(E);
  if (d != dsBlock && d != dsListItem) return false;
  if (E->Flags.Contains(efStackingContext) || E->Flags.Contains(efHasOutOfFlowElements) ||
      E->Flags.Contains(efVertical) || E->OverflowData)
    return false;
  if (boxrules::PositionOf(E) != epStatic || boxrules::Floated(E) || s->HasTransform() || s->Opacity() != 1 ||
      s->OverflowX() != eoVisible || s->OverflowY() != eoVisible || s->PropertySet.Contains(cspFilter) ||
      s->PropertySet.Contains(cspClipPath) || s->PropertySet.Contains(cspMaskImage))
    return false;
  return true;
}

bool RunsPaintFrom(TFlow* F, float Origin, const THtLineBlock* After, float Y, int Depth, int& Budget);

// Whether all that N, a block in a flow, paints lies at Y (document units)
// or below: its background and border where it has any, and its lines.
bool PaintsFrom(TElement* N, float Y, int Depth, int& Budget) {
  if (Depth > 4 || !PlainBlock(N) || !TFlow::PaintsInsideBox(N)) return false;
  TBaseElementStyle* s = N->FStyle;
  const float top = N->RealTop() + N->OuterRect.Top;
  if ((N->Flags.Contains(efHasBackground) || N->Flags.Contains(efHasBorder) || !s->NoShadow()) &&
      top + N->MarginTop < Y)
    return false;
  TFlow* f = N->SelfFlow;
  if (!f || !f->FirstBlock) return true;
  return RunsPaintFrom(f, top + N->TopDelta(), nullptr, Y, Depth + 1, Budget);
}

// Whether the runs of F (an ordered flow; its frame's top at Origin) after
// After (from the first without one) paint at Y or below. Runs paint
// within their boxes there: a block's as PaintsFrom says, any other from
// its top; past the lines that may reach above Y, none is read.
bool RunsPaintFrom(TFlow* F, float Origin, const THtLineBlock* After, float Y, int Depth, int& Budget) {
  if (!LinesInOrder(F)) return false;
  const THtLineBlock* r = After ? After->NextBlock() : F->FirstBlock;
  for (; r; r = r->NextBlock()) {
    if (r->Line < 0 || r->Line >= F->LineCount() || (After && r->Line <= After->Line) || --Budget < 0) return false;
    if (Origin + F->Lines[static_cast<size_t>(r->Line)].Y - F->OrderSlack >= Y) return true;
    if (r->Flags.Contains(trfBlock)) {
      if (!r->E || !PaintsFrom(r->E, Y, Depth, Budget)) return false;
    } else if (Origin + r->Top < Y) {
      return false;
    }
  }
  return true;
}

// Whether the tint of E, laid over the kept picture, gives the pixels of a
// whole repaint: nothing the paint draws after the tint reaches the rows
// of E's frame (the tint's line stays inside the frame; Bottom: the row
// below the frame's bottom, document units). E and each block holding it
// are plain boxes of flows in order, nothing out of the flow anywhere
// above them, and what follows each in its flow paints below the frame.
bool TintPaintsLast(THtDocument& D, TElement* E, float Bottom) {
  if (!E->Flags.Contains(efDesignerSelected) || (D.DesignerSelectionColor >> 24) == 0 || !D.HighlightCurrentBlock ||
      (D.Selection && !D.Selection->Empty()) || D.TouchEnabled || D.SizingElement || D.BlendedSelection ||
      !D.RepaintAreas.empty() || !PlainBlock(E) || E->FStyle->Resize() != erNone || !E->Flags.Contains(efVisible))
    return false;
  int budget = kTintRuns;
  // Up to the root box: nothing follows it.
  for (TElement* c = E; c->Parent() != &D;) {
    TElement* p = c->Parent();
    if (!p || !c->LineBlocks || c->LineBlocks->Count() != 1) return false;
    const THtLineBlock* run = c->LineBlocks->GetBlock(0);
    TFlow* flow = run->Flow();
    if (!flow || flow->Owner != p || !run->Flags.Contains(trfBlock)) return false;
    if (!PlainBlock(p) || p->Flags.Contains(efDesignerSelected)) {
      // The root and the body take the flags of what they hold.
      if (p != D.Body() && p->Parent() != &D) return false;
      // The root's stacking layer is the one the page paints in.
      const std::vector<int>& layers = p->ZLayers();
      // A clip of theirs is not the tint's.
      if (p->Flags.Contains(efHasOutOfFlowElements) || !p->FStyle || p->FStyle->HasTransform() ||
          p->FStyle->OverflowX() != eoVisible || p->FStyle->OverflowY() != eoVisible ||
          (p->Flags.Contains(efStackingContext) && (layers.size() > 1 || (layers.size() == 1 && layers[0] != 0))))
        return false;
    }
    if (!RunsPaintFrom(flow, c->RealTop(), run, Bottom, 0, budget)) return false;
    c = p;
  }
  return true;
}

}  // namespace

THtDocument::TFollowing THtDocument::FollowingOf(TElement* Block, float OldBottom) {
  TFollowing f;
  f.Block = Block;
  f.LayoutPass = LayoutPass;
  if (!Block || Paged || PaintBandsWhole || !OnlyAnchoredBoxes(RepaintAreas)) return f;
  float from = OldBottom;
  for (TElement* c = Block; c != this;) {
    TElement* p = c->Parent();
    if (!p || c->LineBlocks->Count() != 1) return f;
    THtLineBlock* run = c->LineBlocks->GetBlock(0);
    const TFlow* flow = run->Flow();
    if (!flow || flow->Owner != p || !run->Flags.Contains(trfBlock)) return f;
    THtLineBlock* next = run->NextBlock();
    while (next && next->Line <= run->Line) next = next->NextBlock();
    TFollowingLevel l;
    l.Owner = p == this ? nullptr : p;
    l.Next = next;
    l.NextTop = next ? next->Top : 0;
    if (l.Owner) {
      l.OwnerTop = p->OuterRect.Top;
      l.OwnerBottom = p->OuterRect.Bottom;
    }
    // A block's box starts below its top margin, which may lie in the
    // block above.
    if (c == Block && next)
      from = std::min(from, next->Top + (next->Flags.Contains(trfBlock) && next->E && !next->IsText()
                                             ? std::max(0.0f, next->E->MarginTop)
                                             : 0.0f));
    f.Levels.push_back(l);
    c = p;
  }
  f.From = Block->RealTop() + from;
  f.Valid = std::isfinite(f.From);
  return f;
}

void THtDocument::NotePaintMove(const TFollowing& Before, TElement* Above) {
  TPaintMove& m = PaintMove;
  ++m.Moves;
  if (m.Lost || PaintBandsWhole) return;
  m.Lost = true;
  // A layout of the page since: the runs noted may be gone.
  if (!Before.Valid || LayoutPass != Before.LayoutPass || !OnlyAnchoredBoxes(RepaintAreas)) return;
  // Each flow's later runs and each owner's bottom moved by the same DY,
  // each owner's top stayed.
  float dy = 0;
  bool known = false;
  auto same = [&](float D) {
    if (!std::isfinite(D)) return false;
    if (!known) {
      dy = D;
      known = true;
      return true;
    }
    return std::fabs(D - dy) <= kMoveEps;
  };
  for (const TFollowingLevel& l : Before.Levels) {
    if (l.Next && !same(l.Next->Top - l.NextTop)) return;
    if (l.Owner && (std::fabs(l.Owner->OuterRect.Top - l.OwnerTop) > kMoveEps ||
                    !same(l.Owner->OuterRect.Bottom - l.OwnerBottom)))
      return;
  }
  if (!known) return;
  const float from = Before.From;
  // What stays must end above the rows that move, before and after.
  const float still = from + std::min(0.0f, dy);
  // The block above the move ends within its band; the earlier lines of
  // each flow end above the move; each owner looks the same moved down.
  TElement* c = Above;
  if (!c || !c->Parent() || c->Parent() != Before.Block->Parent() ||
      c->RealTop() + TFlow::PaintReachOf(c) > from + dy + kBandMargin + InkReach)
    return;
  for (const TFollowingLevel& l : Before.Levels) {
    TElement* p = c->Parent();
    const float origin = c->RealTop();
    TFlow* flow = p->SelfFlow;
    if (!flow || c->LineBlocks->Count() != 1) return;
    const int line = std::min(c->LineBlocks->GetBlock(0)->Line, flow->LineCount());
    if (line > 0 && origin + flow->LinesAbove(line).PaintReach > still + kMoveEps) return;
    if (l.Owner && !LooksTheSameMovedDown(l.Owner, still - l.Owner->RealTop())) return;
    c = p;
  }
  if (!OutOfFlowEndAbove(this, still)) return;
  // Moves compose while each starts above where the last one's rows now
  // begin.
  if (m.Moves == 1) {
    m.From = from;
    m.DY = dy;
  } else {
    if (from > PaintMove.From + PaintMove.DY + kMoveEps) return;
    m.DY += dy;
  }
  // Bands noted before this move below its start moved with it.
  for (auto& [t, b] : PaintBands)
    if (b > from) {
      if (t > from) t = std::min(t, t + dy);
      b = std::max(b, b + dy);
    }
  m.Lost = false;
}

namespace {

// Both band paints: in place, and (Shift given) after a vertical scroll of
// whole pixels since the kept picture, which then moves by Shift rows.
std::vector<TRect> BandRects(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                             float ScrollX, float ScrollY, int* Shift, TPictureRowMove* Move, std::vector<TRect>* Tint) {
  std::vector<TRect> rects;
  if (Shift) *Shift = 0;
  if (Move) *Move = TPictureRowMove{};
  if (Tint) Tint->clear();
  if (D.PaintBandsWhole || !D.KeptPicture.Valid || D.Paged || D.Transparent || FixedPartsRefuseBands(D) ||
      D.Changed || D.NeedRecalc || D.SubscribedtoAnimation || D.HasAnimatedImages)
    return rects;
  const THtDocument::TKeptPicture now = BandPictureState(D, ViewPort, Clip, Width, Height);
  THtDocument::TKeptPicture kept = D.KeptPicture;
  kept.Valid = false;
  const int w = Clip.Right - Clip.Left, h = Clip.Bottom - Clip.Top;
  const double scale = D.Scene.Scale;
  // Rows (view units) the picture moves down; 0 unscrolled.
  int moved = 0;
  if (ScrollX != 0 || ScrollY != 0 || now.OffsetY != kept.OffsetY) {
    // Boxes fixed to the view, or painted through a filter, do not move
    // with the page.
    if (!Shift || ScrollX != 0 || !D.RepaintAreas.empty()) return rects;
    const double dy = (static_cast<double>(now.OffsetY) - kept.OffsetY) * scale;
    const double device = dy * now.ScreenScale;
    if (!std::isfinite(device) || std::fabs(dy + ScrollY) > 1e-3 || std::fabs(dy - std::nearbyint(dy)) > 1e-3 ||
        std::fabs(device - std::nearbyint(device)) > 1e-3 || std::fabs(dy) >= h || std::fabs(device) >= Height)
      return rects;
    moved = static_cast<int>(std::nearbyint(dy));
    if (moved == 0) return rects;
    kept.OffsetY = now.OffsetY;
    *Shift = static_cast<int>(std::nearbyint(device));
  } else if (D.PaintBands.empty() && D.PaintRects.empty() && !D.PaintTint) {
    return rects;
  }
  if (!(kept == now)) {
    if (Shift) *Shift = 0;
    return rects;
  }
  // Bitmap coordinates: the clip's corner is the origin.
  const double originY = ViewPort.Top - Clip.Top + static_cast<double>(D.FDocOffsetY) * scale;
  // What follows the edited blocks moved by whole pixels: its rows move
  // in the picture, and the bands below the blocks end at the rows moved.
  int rowsFrom = 0, rowsDY = 0, below = h;
  const THtDocument::TPaintMove& pm = D.PaintMove;
  if (Move && pm.Moves > 0 && !pm.Lost && pm.Moves == D.BelowBands) {
    const double dy = static_cast<double>(pm.DY) * scale;
    const double device = dy * now.ScreenScale;
    const double from = originY + static_cast<double>(pm.From) * scale;
    const int margin = CeilInt((kBandMargin + D.InkReach) * scale);
    bool fits = std::isfinite(device) && std::isfinite(from) && std::fabs(dy - std::nearbyint(dy)) <= 1e-3 &&
                std::fabs(device - std::nearbyint(device)) <= 1e-3 && std::fabs(dy) < h;
    // Each band below a block starts above the rows moved.
    for (const auto& [top, bottom] : D.PaintBands)
      if (!std::isfinite(bottom) && top > pm.From + pm.DY + kMoveEps) fits = false;
    if (fits) {
      rowsDY = static_cast<int>(std::nearbyint(dy));
      rowsFrom = std::clamp(FloorInt(from), 0, h);
      below = std::clamp(std::max(rowsFrom, rowsFrom + rowsDY) + margin, 0, h);
      // The rows about the move's start, and the strip it pulled up from
      // below the view.
      const int t = std::clamp(std::min(rowsFrom, rowsFrom + rowsDY) - margin, 0, h);
      if (t < below) rects.push_back(TRect{0, t, w, below});
      if (rowsDY < 0) rects.push_back(TRect{0, std::max(0, h + rowsDY), w, h});
      // Rows the scroll left to be painted that the move takes along.
      if (moved != 0) {
        const int st = std::max(moved > 0 ? 0 : h + moved, rowsFrom), sb = moved > 0 ? moved : h;
        if (st < sb) {
          const int a = std::clamp(st + rowsDY, 0, h), b = std::clamp(sb + rowsDY, 0, h);
          if (a < b) rects.push_back(TRect{0, a, w, b});
        }
      }
    }
  }
  int fallbackTop = h;
  for (const auto& [top, bottom] : D.PaintBands) {
    const int t = std::max(0, FloorInt(originY + top * scale));
    if (!std::isfinite(bottom)) fallbackTop = std::min(fallbackTop, t);
    const int b = std::isfinite(bottom) ? std::min(h, CeilInt(originY + bottom * scale)) : below;
    if (t < b) rects.push_back(TRect{0, t, w, b});
  }
  if (rowsDY != 0 && rowsFrom < h) {
    Move->From = static_cast<int>(std::nearbyint(rowsFrom * static_cast<double>(now.ScreenScale)));
    Move->DY = static_cast<int>(std::nearbyint(rowsDY * static_cast<double>(now.ScreenScale)));
    Move->Fallback = TRect{0, std::min(fallbackTop, std::min(rowsFrom, rowsFrom + rowsDY)), w, h};
  }
  // The strip the scroll uncovered, unless a band covers it already.
  if (moved != 0) {
    const TRect strip = moved > 0 ? TRect{0, 0, w, moved} : TRect{0, h + moved, w, h};
    if (std::none_of(rects.begin(), rects.end(), [&](const TRect& r) { return RectInRect(strip, r); }))
      rects.push_back(strip);
  }
  // The rows about a move overlap the bands: paint each row once.
  if (below < h || rowsDY != 0) {
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    std::vector<TRect> merged;
    for (const TRect& r : rects) {
      if (!merged.empty() && r.Top <= merged.back().Bottom)
        merged.back().Bottom = std::max(merged.back().Bottom, r.Bottom);
      else
        merged.push_back(r);
    }
    rects.swap(merged);
  }
  // The rectangles noted within blocks, less the rows painted already. One
  // noted before the move stands where the move takes its rows; one noted
  // between two moves, at either place. Boxes fixed to the view are
  // painted again by rows: with any, a rectangle takes its rows.
  TRows painted;
  for (const TRect& r : rects) painted.emplace_back(r.Top, r.Bottom);
  JoinRows(painted);
  const double originX = ViewPort.Left - Clip.Left + static_cast<double>(D.FDocOffsetX) * scale;
  auto addRect = [&](const TRectF& r, int Moves) {
    if (!(r.Right > r.Left && r.Bottom > r.Top)) return;
    const int t = FloorInt(originY + r.Top * scale), b = CeilInt(originY + r.Bottom * scale);
    const int l = D.RepaintAreas.empty() ? std::clamp(FloorInt(originX + r.Left * scale), 0, w) : 0;
    const int rr = D.RepaintAreas.empty() ? std::clamp(CeilInt(originX + r.Right * scale), 0, w) : w;
    const bool among = rowsDY != 0 && b > rowsFrom;
    const bool before = among && Moves < pm.Moves;
    const bool after = !among || Moves > 0 || t < rowsFrom;
    for (const int dy : {0, rowsDY}) {
      if ((dy == 0 && !after) || (dy != 0 && !before)) continue;
      int at = std::clamp(t + dy, 0, h);
      const int cb = std::clamp(b + dy, 0, h);
      if (l >= rr) continue;
      for (const auto& [pt, pb] : painted) {
        if (pb <= at) continue;
        if (pt >= cb) break;
        if (pt > at) rects.push_back(TRect{l, at, rr, pt});
        at = std::max(at, pb);
      }
      if (at < cb) rects.push_back(TRect{l, at, rr, cb});
      if (rowsDY == 0) break;
    }
  };
  for (const THtDocument::TPaintRect& p : D.PaintRects) addRect(p.Rect, p.Moves);
  // The block that took the tint: its frame, laid over the kept picture
  // where nothing else is painted over it, else repainted with the rest.
  if (TElement* e = D.PaintTint) {
    const float x = e->RealLeft(), y = e->RealTop();
    const TRectF f = e->DesignerRect();
    const double reach = kTintReach;
    const TRect r{std::clamp(FloorInt(originX + (x + f.Left) * scale - reach), 0, w),
                  std::clamp(FloorInt(originY + (y + f.Top) * scale - reach), 0, h),
                  std::clamp(CeilInt(originX + (x + f.Right) * scale + reach), 0, w),
                  std::clamp(CeilInt(originY + (y + f.Bottom) * scale + reach), 0, h)};
    if (r.Left < r.Right && r.Top < r.Bottom) {
      // The tint's line lies inside the frame, drawn without smoothing: its
      // last row is the one whose middle lies above the frame's bottom.
      const double below = std::floor(originY + (y + f.Bottom) * scale - 0.5) + 1;
      bool over = Tint && scale > 0 && now.ScreenScale == 1 && rowsDY == 0 && moved == 0 &&
                  TintPaintsLast(D, e, static_cast<float>((below - originY) / scale));
      // Where the paint repaints anyway (the frame the caret left, next to
      // this one), it draws the tint with the rest.
      std::vector<TRect> parts{r};
      for (const TRect& q : rects) {
        if (!over) break;
        std::vector<TRect> left;
        for (const TRect& p : parts) {
          if (!RectsIntersect(p, q)) {
            left.push_back(p);
            continue;
          }
          if (p.Top < q.Top) left.push_back(TRect{p.Left, p.Top, p.Right, q.Top});
          if (q.Bottom < p.Bottom) left.push_back(TRect{p.Left, q.Bottom, p.Right, p.Bottom});
          const int t = std::max(p.Top, q.Top), b = std::min(p.Bottom, q.Bottom);
          if (p.Left < q.Left) left.push_back(TRect{p.Left, t, q.Left, b});
          if (q.Right < p.Right) left.push_back(TRect{q.Right, t, p.Right, b});
        }
        parts.swap(left);
        over = parts.size() <= kMaxPaintBands;
      }
      // Else it is repainted as a rectangle noted now (it stands where the
      // block is).
      if (over)
        *Tint = std::move(parts);
      else
        addRect(TRectF{x + f.Left - kTintReach, y + f.Top - kTintReach, x + f.Right + kTintReach,
                       y + f.Bottom + kTintReach},
                pm.Moves);
    }
  }
  if (!AddFixedBoxes(D, rects, ViewPort.Left - Clip.Left, ViewPort.Top - Clip.Top, scale, w, h, rowsFrom, rowsDY)) {
    if (Shift) *Shift = 0;
    if (Move) *Move = TPictureRowMove{};
    if (Tint) Tint->clear();
    return {};
  }
  // Bands wholly outside the view change nothing on it; a band must still
  // be painted for the paint to count as one.
  if (rects.empty()) rects.push_back(TRect{0, 0, 0, 0});
  return rects;
}

}  // namespace

std::vector<TRect> THtDocument::BandRectsFor(const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                                             bool Scrolled) {
  // A scroll since the kept picture counts as one when the host says so.
  return BandRects(*this, ViewPort, Clip, Width, Height, 0, Scrolled ? 1 : 0, nullptr, nullptr, nullptr);
}

bool PictureOnlyMoved(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height) {
  if (D.PaintBandsWhole || !D.PaintBands.empty() || !D.PaintRects.empty() || D.PaintTint || !D.KeptPicture.Valid ||
      D.Paged ||
      D.Transparent || D.Changed || D.NeedRecalc || D.SubscribedtoAnimation || D.HasAnimatedImages)
    return false;
  const THtDocument::TKeptPicture now = BandPictureState(D, ViewPort, Clip, Width, Height);
  THtDocument::TKeptPicture kept = D.KeptPicture;
  kept.Valid = false;
  kept.OffsetX = now.OffsetX;
  kept.OffsetY = now.OffsetY;
  return kept == now;
}

std::vector<TRect> ScrolledBandRects(THtDocument& D, const TRect& ViewPort, const TRect& Clip, int Width, int Height,
                                     float ScrollX, float ScrollY, int& Shift, TPictureRowMove* Move, std::vector<TRect>* Tint) {
  return BandRects(D, ViewPort, Clip, Width, Height, ScrollX, ScrollY, &Shift, Move, Tint);
}

std::vector<TRect> THtDocument::PendingBandRects(bool MovedWithScroll) {
  const TKeptPicture& k = KeptPicture;
  // The paint moves the kept picture by what the host scrolled since (view
  // units, down the page when positive).
  const double scrolled = (static_cast<double>(k.OffsetY) - FDocOffsetY) * Scene.Scale;
  int shift = 0;
  std::vector<TRect> rects =
      MovedWithScroll && k.Valid && FDocOffsetY != k.OffsetY && FDocOffsetX == k.OffsetX
          ? ScrolledBandRects(*this, k.ViewPort, k.ClipRect, k.Width, k.Height, 0, static_cast<float>(scrolled), shift,
                              nullptr, nullptr)
          : BandRectsFor(k.ViewPort, k.ClipRect, k.Width, k.Height, false);
  // The caller invalidates only these on the screen: should the paint be
  // whole after all, it asks for the rest (KeepPicture).
  if (!rects.empty()) BandsPromised = true;
  for (TRect& r : rects) {
    r.Left += k.ClipRect.Left;
    r.Right += k.ClipRect.Left;
    r.Top += k.ClipRect.Top;
    r.Bottom += k.ClipRect.Top;
  }
  return rects;
}

void THtDocument::KeepPicture(bool Usable, const TRect& ViewPort, const TRect& Clip, int Width, int Height) {
  PaintBands.clear();
  PaintRects.clear();
  PaintTint = nullptr;
  PaintBandsWhole = false;
  PaintMove = TPaintMove{};
  BelowBands = 0;
  LinesBefore = TLinesSeen{};
  KeptPicture = BandPictureState(*this, ViewPort, Clip, Width, Height);
  // A repaint asked for while painting finds the picture out of date.
  KeptPicture.Valid = Usable && !NeedRepaint;
}

}  // namespace ht
