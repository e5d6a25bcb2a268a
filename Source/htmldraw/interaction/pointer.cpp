// Pointer input: the document's press, move and wheel entry points turned
// into the target element, hover, :active with its events and clicks, the
// selection following the pointer, resize candidates and cursors; and the
// hit search that maps a point to a run.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/controls.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/paint/linepaint.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// How far from a point the lines around it are taken: a box may reach a
// pixel past its line, and a block's hit test a pixel past its box.
constexpr float kHitSlack = 3;
// With the editor's table grid on, a table offers its row and column marks
// up to 20 pixels past its edges.
constexpr float kGridSlack = 24;

TDisplayStyle DisplayOf(TElement* E) { return E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

bool Shown(TElement* E) { return E->Visible() && DisplayOf(E) != dsNone; }

bool HasPseudo(TElement* E, TCSSPseudoClass PC) { return E->BaseStyle() && E->BaseStyle()->CurrentPC.Contains(PC); }

// The declarations that win for E and its generated boxes, in cascade
// order, with E's pseudo-classes as they stand.
std::vector<std::pair<uint32_t, PCSSValue>> WinningDeclarations(TElement* E, TCSSStyleSheet* Styles) {
  std::vector<std::pair<uint32_t, PCSSValue>> r;
  TCSSWeightList wl;
  for (TCSSStyleSheet* sheet : {DefaultStyleSheet(), Styles}) {
    if (!sheet) continue;
    const std::pair<TCSSStyleMaps*, TCSSPseudoClass> kinds[] = {
        {sheet->Main, pcNone}, {sheet->Before, pcBefore}, {sheet->After, pcAfter}, {sheet->Marker, pcMarker}};
    for (const auto& [maps, kind] : kinds) {
      if (!maps) continue;
      TCSSPseudo ps;
      if (kind != pcNone) ps.Include(kind);
      wl.Clear();
      sheet->GetElementSelectors(E, &wl, maps, ps);
      r.emplace_back(static_cast<uint32_t>(kind), nullptr);
      for (int i = 0; i < wl.Count(); ++i) r.emplace_back(wl.Key(i), wl.Value(i));
    }
  }
  return r;
}

// Sets E's pointer state PC (hover, active) and marks what the change
// restyles. A state that no rule reads restyles nothing, and one read only
// of the element a rule styles restyles E alone (its subtree inheriting),
// and only when its winning declarations differ: E is marked unstyled,
// without the document's whole pass, for RestyleStateChain. A state read of
// another element (an ancestor or a sibling in a selector) marks E, its
// parent and its next sibling for the whole pass. True when the state
// changed.
bool SetPointerState(TElement* E, TCSSPseudoClass PC, bool On) {
  TBaseElementStyle* s = E->BaseStyle();
  if (!s || s->CurrentPC.Contains(PC) == On) return false;
  THtDocument* d = E->Document;
  bool ofSubject = false, ofOther = false;
  for (TCSSStyleSheet* sheet : {DefaultStyleSheet(), d ? d->Styles : nullptr})
    if (sheet) sheet->ReadsPseudoClass(PC, ofSubject, ofOther);
  // A text node may share its parent's style: the owner is marked then.
  if (ofOther || !d || E->IsText()) return s->ApplyPseudoClass(PC, On);
  const auto flip = [s, PC](bool Set) {
    if (Set) s->CurrentPC.Include(PC);
    else s->CurrentPC.Exclude(PC);
  };
  if (!ofSubject || !E->StyleCalculated()) {
    flip(On);
    return true;
  }
  const auto before = WinningDeclarations(E, d->Styles);
  flip(On);
  if (WinningDeclarations(E, d->Styles) != before) E->Flags.Exclude(efStyleCalculated);
  return true;
}

// Restyles the topmost element from From up to Top (or the root) that
// SetPointerState left unstyled, with its subtree; its parent is styled, so
// the result is the whole pass's. True when an element was restyled.
bool RestyleStateChain(THtDocument* D, TElement* From, TElement* Top = nullptr) {
  if (!D->Active) return false;
  TElement* top = nullptr;
  for (TElement* e = From; e && e != D; e = e->Parent()) {
    if (!e->IsText() && e->BaseStyle() && !e->StyleCalculated()) top = e;
    if (e == Top) break;
  }
  if (!top) return false;
  // Mid-paint, or below an element other changes left unstyled, the marked
  // elements wait for the whole pass.
  if (D->Painting || (top->Parent() && !top->Parent()->StyleCalculated())) {
    D->Changed = true;
    return false;
  }
  {
    TLockGuard lock(*D->StyleLock);
    const bool wasInProgress = std::exchange(D->StyleInProgress, true);
    try {
      top->CalcStyle(D->Styles);
    } catch (...) {
      D->StyleInProgress = wasInProgress;
      throw;
    }
    D->StyleInProgress = wasInProgress;
  }
  // Counter values run on past the subtree, into elements after it: with
  // counters there the document's whole pass follows.
  for (TElement* e = top; e; e = e->NextElement()) {
    if (e != top && !e->HasAsParent(top)) break;
    if (e->Flags.Contains(efHasCounters)) {
      D->Changed = true;
      break;
    }
  }
  return true;
}

bool InRect(const TRectF& R, float X, float Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// Whether the point (document coordinates) lies inside E's box on every
// axis whose overflow clips.
bool InsideClip(TElement* E, float X, float Y) {
  TBaseElementStyle* s = E->BaseStyle();
  if (!s) return true;
  // The box's place is looked up only where an axis clips: a hit walk asks
  // this of every element it enters, and most clip nothing.
  const bool clipsX = s->OverflowX() != eoVisible, clipsY = s->OverflowY() != eoVisible;
  if (!clipsX && !clipsY) return true;
  if (clipsX) {
    const float dx = X - E->RealLeft() - E->OuterRect.Left;
    if (dx < 0 || dx > E->CalcWidth()) return false;
  }
  if (clipsY) {
    const float dy = Y - E->RealTop() - E->OuterRect.Top;
    if (dy < 0 || dy > E->CalcHeight()) return false;
  }
  return true;
}

TRectF DocumentBorderRect(TElement* E) {
  TRectF r = E->BorderRect();
  const float l = E->RealLeft(), t = E->RealTop();
  return TRectF{r.Left + l, r.Top + t, r.Right + l, r.Bottom + t};
}

// The event's page point in the space where E's box stands: through the
// inverse transforms of its ancestors, as the pointer walk maps it.
TPoint SizingPoint(TElement* E, const THtMouseEvent* Event) {
  const TPointF q =
      E->AncestorsTransformPoint(TPointF{static_cast<float>(Event->PageX), static_cast<float>(Event->PageY)});
  return TPoint{static_cast<int>(std::lround(q.X)), static_cast<int>(std::lround(q.Y))};
}

// The resize handle of a designer-selected box under the point; 0 for
// other boxes.
int DesignerHandleAt(TElement* E, float X, float Y) {
  if (!E->FStyle || E->FStyle->Resize() == erNone || !E->Flags.Contains(efDesignerSelected) ||
      E->FStyle->fDisplay == dsTableCell)
    return 0;
  const float l = E->RealLeft(), t = E->RealTop();
  const TRectF& o = E->OuterRect;
  return SizingHandleAt(TRectF{o.Left + l, o.Top + t, o.Right + l, o.Bottom + t}, X, Y);
}

// The layer E paints in within its stacking context. Text paints with its
// parent: in the parent's layer, or in layer 0 of the context the parent
// opens.
int LayerOf(TElement* E) {
  if (E->IsText()) {
    TElement* p = E->Parent();
    return !p || p->Flags.Contains(efStackingContext) ? 0 : LayerOf(p);
  }
  return E->FStyle ? E->FStyle->ZIndex : 0;
}

// E's place in the painting order as the stacking contexts around it, from
// the outermost, each with its layer, ending with E and its own layer.
using TStackingPath = std::vector<std::pair<const TElement*, int>>;
TStackingPath StackingPath(TElement* E) {
  TStackingPath path{{E, LayerOf(E)}};
  for (TElement* a = E->Parent(); a; a = a->Parent())
    if (a->Flags.Contains(efStackingContext)) path.emplace_back(a, LayerOf(a));
  std::reverse(path.begin(), path.end());
  return path;
}

// Whether A paints over B, where B was met first in a walk from the last
// element to the first, so that B wins between equals. Layers compare only
// inside the innermost stacking context holding both: a z-index never lifts
// an element out of its own context. A context's content lies over the
// context's own box, whatever its layers.
bool PaintsAbove(TElement* A, TElement* B) {
  if (A == B) return false;
  const TStackingPath pa = StackingPath(A), pb = StackingPath(B);
  size_t i = 0;
  while (i < pa.size() && i < pb.size() && pa[i].first == pb[i].first) ++i;
  if (i == pa.size()) return false;  // A is a context holding B
  if (i == pb.size()) return true;   // B is a context holding A
  return pa[i].second > pb[i].second;
}

// Whether E, or a stacking context around it, lies on a layer below 0.
bool OnNegativeLayer(TElement* E) {
  if (LayerOf(E) < 0) return true;
  for (TElement* a = E->Parent(); a; a = a->Parent())
    if (a->Flags.Contains(efStackingContext) && LayerOf(a) < 0) return true;
  return false;
}

// Whether E's box or the runs of its lines may reach the point (document
// coordinates), vertically, or come within Slack of it; boxes positioned
// out of its lines, transformed boxes and flex containers always may.
bool MayReach(TElement* E, float Y, float Slack = 1) {
  if (E->Flags.Contains(efHasOutOfFlowElements) || (E->FStyle && E->FStyle->HasTransform())) return true;
  // Flex lines do not widen the flow's rectangle by their items.
  if (DisplayOf(E) == dsFlex || DisplayOf(E) == dsInlineFlex) return true;
  // Its place read once: each read climbs the containers to the root.
  const float realTop = E->RealTop();
  const TRectF b = E->BorderRect();
  float top = b.Top + realTop, bottom = b.Bottom + realTop;
  if (const TFlow* f = E->SelfFlow; f && f->ContentRect.Left <= f->ContentRect.Right) {
    // The flow's rectangle is in margin-box coordinates.
    const float at = realTop + E->OuterRect.Top;
    top = std::min(top, at + f->ContentRect.Top);
    bottom = std::max(bottom, at + f->ContentRect.Bottom);
  }
  return Y >= top - Slack && Y <= bottom + Slack;
}

// The children of E that may hold a point Slack or less away from Y (in
// the space of E's children, as MayReach takes it), in document order,
// when E's lines stand in order down its flow: those with runs on the
// lines around Y, found by a search over the lines, where a walk over the
// children would meet every block of a long page for the few near the
// point. False when the lines cannot tell: then every child may. Boxes
// out of the lines stand anywhere: the children that are or hold one (E's
// flag says whether any does) come in too, each in its place.
bool NearChildren(TElement* E, float Y, float Slack, std::vector<TElement*>& Out) {
  TFlow* f = E->SelfFlow;
  // A short flow is walked as fast; a scrolled or cell-aligned content
  // box stands elsewhere than its lines say.
  if (!f || f->LineCount() <= 8 || E->OverflowData || E->VDelta != 0) return false;
  const TDisplayStyle d = DisplayOf(E);
  const bool besides = E->Flags.Contains(efHasOutOfFlowElements);
  if ((d != dsBlock && d != dsListItem) || !(besides ? LinesInOrderBesidesBoxesOutOfThem(f) : LinesInOrder(f)))
    return false;
  const float y = Y - (E->RealTop() + E->OuterRect.Top + E->TopDelta());
  Slack += f->OrderSlack;
  const std::vector<THtLineInfo>& lines = f->Lines;
  int64_t probes = 0;
  const auto first = std::partition_point(lines.begin(), lines.end(), [&](const THtLineInfo& L) {
    ++probes;
    return L.Y + L.Height < y - Slack;
  });
  const auto last = std::partition_point(first, lines.end(), [&](const THtLineInfo& L) {
    ++probes;
    return L.Y <= y + Slack;
  });
  HitSearchSteps += probes;
  if (first != last) {
    THtLineBlock* r = first->FirstBox;
    while (r && r->PreviousBlock() && r->PreviousBlock()->Line == r->Line) r = r->PreviousBlock();
    const int end = static_cast<int>(last - lines.begin());
    for (; r; r = r->NextBlock()) {
      ++HitSearchSteps;
      TElement* c = r->E;
      while (c && c->Parent() != E) c = c->Parent();
      // The runs of a box out of the lines stand on no line in order.
      if (besides && c && OutOfItsLines(c)) continue;
      if (r->Line >= end) break;
      if (c && (Out.empty() || Out.back() != c)) Out.push_back(c);
    }
  }
  if (!besides) return true;
  // A look at each child's flags: far less than a walk into each.
  std::vector<TElement*> lined;
  lined.swap(Out);
  for (int i = 0, n = E->Count(); i < n; ++i) {
    ++HitSearchSteps;
    TElement* c = E->GetChild(i);
    if (std::find(lined.begin(), lined.end(), c) != lined.end() || OutOfItsLines(c)) Out.push_back(c);
  }
  return true;
}

// Whether E lays out as a block box of its own.
bool BlockBox(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsBlock || d == dsListItem || d == dsTable;
}

// Whether a hit search has to go on past its first hit.
bool Stacked(TElement* E) { return E->Document && E->Document->ZOrdered; }

// The box of a block that paints in phases lies under all that the unit it
// belongs to paints in lines (text, inline boxes, inline-blocks, flex
// items), also under what earlier blocks let overflow onto it. A hit walk
// meets such content after the box (it walks from the last element to the
// first), so a hit on the box waits until the walk leaves the unit: each
// unit opens a scope that keeps the first box hit in it, the topmost.
class TBoxHits {
 public:
  explicit TBoxHits(bool Unit) : FUnit(Unit) {
    if (!Unit) return;
    FOuter = FCurrent;
    FCurrent = this;
  }
  TBoxHits(const TBoxHits&) = delete;
  TBoxHits& operator=(const TBoxHits&) = delete;
  ~TBoxHits() {
    if (FUnit) FCurrent = FOuter;
  }
  // Keeps E's box for the unit being walked; False outside any unit (a
  // walk that began inside one), where the hit counts at once.
  static bool Defer(TElement* E) {
    if (!FCurrent) return false;
    if (!FCurrent->FBox) FCurrent->FBox = E;
    return true;
  }
  TElement* Box() const { return FBox; }
  // Whether a box waits in the unit being walked: then only content that
  // reaches the point can still lie over it.
  static bool Waiting() { return FCurrent && FCurrent->FBox; }

 private:
  static inline TBoxHits* FCurrent = nullptr;  // hit walks run on the main thread only
  TBoxHits* FOuter = nullptr;
  TElement* FBox = nullptr;
  bool FUnit;
};

}  // namespace

// --- coordinates ----------------------------------------------------------------------------------

TPointF THtDocument::ViewporttoDocument(const TPointF& P) const {
  const float s = Scene.Scale > 0 ? Scene.Scale : 1;
  return TPointF{P.X / s - FDocOffsetX, P.Y / s - FDocOffsetY};
}

TPointF THtDocument::DocumenttoViewport(const TPointF& P) const {
  const float s = Scene.Scale > 0 ? Scene.Scale : 1;
  return TPointF{(P.X + FDocOffsetX) * s, (P.Y + FDocOffsetY) * s};
}

// --- hit search -----------------------------------------------------------------------------------

void TElement::OfferRun(THtLineBlock* Run, const String& ATag, const String& AStyleClass, THtLineBlock*& Res) {
  // A candidate that fails the filter climbs to its ancestors, never to the
  // document itself.
  for (TElement* e = Run->E; e && e != Document; e = e->Parent()) {
    if (e->Flags.Contains(efDragMoved)) continue;
    if (!ATag.empty() && (e->IsText() || (ATag == u"*" ? e->FTag.empty() : !SameText(e->FTag, ATag)))) continue;
    if (!AStyleClass.empty() && (e->IsText() || !e->HasClass(AStyleClass))) continue;
    THtLineBlock* found = e == Run->E ? Run : e->FirstRun();
    if (!found) continue;
    if (!Res || PaintsAbove(found->E, Res->E)) Res = found;
    return;
  }
}

void TElement::GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                              bool Outside) {
  if (!Shown(this)) return;
  // Once something is found, only an element painted over it can take its
  // place.
  const bool stacked = Stacked(this);
  if (Res && !stacked) return;
  const bool phased = this != Document && PaintsInPhases(this);
  TBoxHits boxes(!phased);
  TPointF p{X, Y};
  TransformPoint(p);
  const bool inside = InsideClip(this, p.X, p.Y);
  // Later siblings lie over earlier ones. A block holds no hit outside
  // its box and its lines' rectangle: the walk passes over the blocks that
  // do not reach the point (on a long page all but a few), or, where the
  // lines are in order, meets only the children on the lines around it.
  // An inline box's rectangle need not hold all its lines.
  // The table grid's marks reach past a table's box: with the grid on, a
  // block passed over lies that much further from the point.
  const float reach = Document->DesignerGrid ? kGridSlack : 1;
  std::vector<TElement*> near;
  const bool few =
      !stacked && NearChildren(this, p.Y, Document->DesignerGrid ? kHitSlack + kGridSlack : kHitSlack, near);
  for (int i = (few ? static_cast<int>(near.size()) : Count()) - 1; i >= 0 && (!Res || stacked); --i) {
    ++HitSearchSteps;
    TElement* c = few ? near[static_cast<size_t>(i)] : GetChild(i);
    if (!c->IsText()) {
      if (!stacked && (TBoxHits::Waiting() || BlockBox(c)) && !MayReach(c, p.Y, TBoxHits::Waiting() ? 1 : reach))
        continue;
      c->GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, Res, Outside || !inside);
      continue;
    }
    if (Outside || !inside || !Shown(c) || !c->LineBlocks) continue;
    const float cx = p.X - c->RealLeft(), cy = p.Y - c->RealTop();
    for (int k = 0; k < c->LineBlocks->Count(); ++k) {
      THtLineBlock* r = c->LineBlocks->GetBlock(k);
      if (!r->Flags.Contains(trfHidden) && InRect(r->R(), cx, cy)) {
        OfferRun(r, ATag, AStyleClass, Res);
        break;
      }
    }
  }
  if (TElement* box = boxes.Box(); box && (!Res || (stacked && PaintsAbove(box, Res->E))))
    OfferRun(box->FirstRun(), ATag, AStyleClass, Res);
  if (!Outside && this != Document && InRect(DocumentBorderRect(this), p.X, p.Y) && (!Res || PaintsAbove(this, Res->E)))
    if (THtLineBlock* own = FirstRun(); own && !(phased && TBoxHits::Defer(this))) OfferRun(own, ATag, AStyleClass, Res);
}

void THtDocument::GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass,
                                 THtLineBlock*& Res) {
  TElement::GetLineBlockAt(X, Y, ATag, AStyleClass, Res, false);
}

TElement* THtDocument::GetElementAt(int X, int Y, const String& ATag, const String& AStyleClass) {
  const TPointF p = ViewporttoDocument(TPointF{static_cast<float>(X), static_cast<float>(Y)});
  THtLineBlock* r = nullptr;
  GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, r);
  return r ? r->E : nullptr;
}

void THtDocument::GetNearestElement(int x, int y, TElement*& E, int& CharPos) {
  E = nullptr;
  CharPos = 0;
  THtLineBlock* r = nullptr;
  GetLineBlockAt(static_cast<float>(x), static_cast<float>(y), String(), String(), r);
  for (TElement* e = NextElement(); e && !r; e = e->NextElement()) r = e->FirstRun();
  if (!r) return;
  TElement* el = r->E;
  if (el->FTag == u"html" && Body()) el = Body();
  if (!r->IsLineElement()) {
    r = el->GetNearestLineBlockAt(static_cast<float>(x), static_cast<float>(y));
    if (!r) return;
  }
  el = r->E;
  if (el->Count() == 0) {
    if (el->FTag == u"td" || el->FTag == u"th") return;
    if (!el->IsText() && r->IsLineElement()) {
      E = el;
      return;
    }
  }
  while (r && !r->IsLineElement()) r = r->NextVisible();
  if (!r) return;
  // The run stands in its element's space (inside transforms and drawings).
  if (r->IsText())
    CharPos = static_cast<TTextElement*>(r->E)->NearestSpace(
        r->E->AncestorsTransformPoint(TPointF{static_cast<float>(x), static_cast<float>(y)}).X, r);
  E = r->E;
}

namespace {

// The walk of CollectElementsAt. One walk meets each element once, so only
// the elements the list held before it can repeat: Held of them are looked
// through, not the whole list grown by the walk.
bool CollectAt(TElement* E, float X, float Y, int Z, bool Outside, THtNodeList* List, int Held) {
  const bool clipped = Outside || !InsideClip(E, X, Y);
  TPointF p{X, Y};
  E->TransformPoint(p);
  bool inner = false;
  std::vector<TElement*> near;
  const bool few = NearChildren(E, p.Y, kHitSlack, near);
  for (int i = (few ? static_cast<int>(near.size()) : E->Count()) - 1; i >= 0; --i) {
    ++HitSearchSteps;
    TElement* c = few ? near[static_cast<size_t>(i)] : E->GetChild(i);
    // A block away from the point holds nothing under it.
    if (!c->IsText() && BlockBox(c) && !MayReach(c, p.Y)) continue;
    if (c->Visible() && c->Flags.Contains(efDrawn) && CollectAt(c, p.X, p.Y, Z, clipped, List, Held) &&
        !c->IsText())
      inner = true;
  }
  const bool hit =
      E->HitWhereChildrenAre() ? inner : E->HitTestRuns(X, Y, E->RealLeft(), E->RealTop(), true, Outside);
  const int z = E->FStyle ? E->FStyle->ZIndex : 0;
  if (hit && z >= Z) {
    int i = 0;
    while (i < Held && List->GetNode(i) != E) ++i;
    if (i == Held) List->Add(E);
  }
  return hit || inner;
}

}  // namespace

bool TElement::CollectElementsAt(float X, float Y, int Z, bool Outside, THtNodeList* List) {
  return CollectAt(this, X, Y, Z, Outside, List, List->Count());
}

// --- cursors and hover ----------------------------------------------------------------------------

TCursor TElement::CursorFromCSS() {
  switch (FStyle ? FStyle->Cursor() : ecAuto) {
    case ecCrossHair: return crCross;
    case ecPointer: return crHandPoint;
    case ecText: return crIBeam;
    case ecHelp: return crHelp;
    case ecWResize:
    case ecEResize: return crSizeWE;
    case ecNResize:
    case ecSResize: return crSizeNS;
    default: return crDefault;
  }
}

void TElement::MouseEnter() {
  if (!FStyle || !SetPointerState(this, pcHover, true) || !Document) return;
  Document->DoElementEnter(this);
  if (HasPseudo(this, pcLink) && Document->OnURLEnter) Document->OnURLEnter(this);
}

void TElement::MouseLeave() {
  if (!FStyle || !SetPointerState(this, pcHover, false) || !Document) return;
  Document->DoElementExit(this);
  if (HasPseudo(this, pcLink) && Document->OnURLExit) Document->OnURLExit(this);
}

// --- element moves, presses and wheel turns -------------------------------------------------------

bool TElement::MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  if (!doc || !doc->Event || !Shown(this)) return false;
  // With stacked elements the walk goes on past the first target, and an
  // element met after it takes its place only when painted over it.
  const bool stacked = Stacked(this);
  TElement* const before = doc->Event->Target;
  // On the way down DI.ZIndex carries the highest layer of the boxes around
  // (0 at least): a box neither raised nor inside a raised one never lies
  // over a target that is on no layer below 0, and is not hit-tested then.
  THtDrawInfo di = DI;
  di.ZIndex = std::max(DI.ZIndex, LayerOf(this));
  const bool phased = this != doc && PaintsInPhases(this);
  TBoxHits boxes(!phased);
  if (Count() > 0) {
    TPointF p{X, Y};
    TransformPoint(p);
    const bool inside = InsideClip(this, p.X, p.Y);
    const bool table = DisplayOf(this) == dsTable || DisplayOf(this) == dsTableRow;
    // The resize zones and handles reach a few pixels past a box.
    std::vector<TElement*> near;
    const bool few = !stacked && NearChildren(this, p.Y, kHitSlack + (doc->DesignerGrid ? kGridSlack : 6), near);
    for (int i = (few ? static_cast<int>(near.size()) : Count()) - 1; i >= 0; --i) {
      TElement* c = few ? near[static_cast<size_t>(i)] : GetChild(i);
      if (c->IsText() || (!stacked && TBoxHits::Waiting() && !MayReach(c, p.Y))) continue;
      c->MouseMove(p.X, p.Y, State, Outside || !inside, di);
      if (doc->Event->Target && !table && !stacked) break;
    }
  }
  const TDisplayStyle d = DisplayOf(this);
  if (TElement* box = boxes.Box(); box && (!doc->Event->Target || (stacked && PaintsAbove(box, doc->Event->Target))))
    doc->Event->Target = box;
  TElement* const target = doc->Event->Target;
  const bool mayCover = !target || (stacked && (di.ZIndex > 0 || OnNegativeLayer(target)));
  if (mayCover && FStyle && FStyle->PointerEvents() != peNone && d != dsTable && d != dsTableRowGroup &&
      this != doc && HitTestRuns(X, Y, RealLeft(), RealTop(), true, Outside) && (!target || PaintsAbove(this, target)) &&
      !(phased && TBoxHits::Defer(this)))
    doc->Event->Target = this;
  // Past the first target an element lying under it offers no resize zone
  // or handle; the cells of a table still do (their column edges).
  if (stacked && before && doc->Event->Target == before) {
    const TDisplayStyle pd = Parent() ? DisplayOf(Parent()) : dsNone;
    if (pd != dsTable && pd != dsTableRow) return false;
  }
  // Resize zones along the right and bottom edges.
  if (!Outside && doc->EnableResize && !State.Contains(ssLeft) && FStyle && FStyle->Resize() != erNone) {
    const TRectF b = DocumentBorderRect(this);
    const TElementResize rz = FStyle->Resize();
    if ((rz == erHorizontal || rz == erBoth) && std::fabs(b.Right - X) < 4 && Y >= b.Top && Y < b.Bottom) {
      doc->Cursor = crHSplit;
      doc->SizingElement = this;
    } else if ((rz == erVertical || rz == erBoth) && std::fabs(b.Bottom - Y) < 4 && X >= b.Left && X < b.Right) {
      doc->Cursor = crVSplit;
      doc->SizingElement = this;
    }
  }
  if (!Outside) {
    const TCursor c = SizingCursor(DesignerHandleAt(this, X, Y));
    if (c != crDefault) {
      doc->Cursor = c;
      doc->SizingElement = this;
    }
  }
  return false;
}

void TElement::DoMouseDown(int X, int Y, bool Down, bool&, TShiftState Shift) {
  THtDocument* doc = Document;
  if (!doc) return;
  if (!Down) {
    if (HasPseudo(this, pcActive)) {
      // :active goes whatever the handlers do.
      struct TUnactivate {
        TElement* E;
        ~TUnactivate() {
          SetPointerState(E, pcActive, false);
        }
      } unactivate{this};
      if (!Flags.Contains(efDragMoved)) {
        RunEvent(u"mouseup", Shift);
        doc->DoOnClick(this, Shift);
      }
    }
    if (Flags.Contains(efDrag)) EndDrag(static_cast<float>(X), static_cast<float>(Y));
    Flags.Exclude(efDragMoved);
    return;
  }
  if (FStyle && SetPointerState(this, pcActive, true)) RunEvent(u"mousedown", Shift);
  if (doc->SizingElement == this && FStyle) doc->CropMode = FTag == u"img" && Shift.Contains(ssShift);
  if (doc->SizingElement == this && FStyle) {
    const TRectF b = DocumentBorderRect(this);
    const TElementResize rz = FStyle->Resize();
    bool horizontal = false;
    if ((rz == erHorizontal || rz == erBoth) && std::fabs(b.Right - X) < 5 && Y >= b.Top && Y < b.Bottom) {
      BeginSizing(true, false, static_cast<float>(X), static_cast<float>(Y));
      horizontal = true;
    }
    if ((rz == erVertical || rz == erBoth) && std::fabs(b.Bottom - Y) < 5 && X >= b.Left && X < b.Right)
      BeginSizing(horizontal, true, static_cast<float>(X), static_cast<float>(Y));
  }
  if (doc->SizingElement == this && doc->EnableResize) {
    if (const int h = DesignerHandleAt(this, static_cast<float>(X), static_cast<float>(Y))) {
      doc->SizingHandle = h;
      const TElementResize rz = FStyle->Resize();
      if ((h == 1 || h == 3 || h == 4 || h == 5 || h == 6 || h == 8) && (rz == erBoth || rz == erHorizontal))
        Flags.Include(efHSizeTracking);
      if ((h == 1 || h == 2 || h == 3 || h == 6 || h == 7 || h == 8) && (rz == erBoth || rz == erVertical))
        Flags.Include(efVSizeTracking);
    }
  }
  // A press on a draggable element arms a drag.
  if (!doc->SizingElement && !doc->DragElement && FStyle &&
      (FStyle->Draggable() == dgTrue || GetAttribute(u"draggable") == u"true"))
    BeginDrag(static_cast<float>(doc->Event ? doc->Event->PageX : X),
              static_cast<float>(doc->Event ? doc->Event->PageY : Y));
}

void TElement::MouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (!Flags.Contains(efHasOverflow) ||
      !HitTest(static_cast<float>(MousePos.X), static_cast<float>(MousePos.Y), false, false))
    return;
  const float x = static_cast<float>(MousePos.X), y = static_cast<float>(MousePos.Y);
  if (OverflowData && FStyle && (FStyle->OverflowY() == eoScroll || FStyle->OverflowY() == eoAuto) &&
      HitTest(x, y, true, false))
    OverflowData->SetVOffset(OverflowData->VOffset() - WheelDelta / 10);
  // Nested scrollable elements under the point all scroll.
  for (int i = 0; i < Count(); ++i)
    if (DisplayOf(GetChild(i)) != dsNone) GetChild(i)->MouseWheel(Shift, WheelDelta, MousePos);
}

// --- the document's entry points ------------------------------------------------------------------

namespace {

// Restyles after a hover change of the chain from From up to E. With the
// whole pass pending (a rule reads hover of another element), E (its parent
// for text) and its next non-text sibling are restyled: callers pass the
// topmost element of the chain, whose restyle covers the chain below it
// (restyling each element of a chain in turn restyled the subtrees below
// again and again, and a deep chain cost the cube of its depth). Else only
// what SetPointerState marked in the chain is restyled.
void RestyleHover(THtDocument* D, TElement* From, TElement* E) {
  if (!D->Changed) {
    RestyleStateChain(D, From, E);
    return;
  }
  if (E->IsText() && E->Parent()) E = E->Parent();
  E->CalcDocumentStyle();
  for (TElement* n = E->Next(); n; n = n->Next())
    if (!n->IsText()) {
      n->CalcDocumentStyle();
      break;
    }
  D->Changed = false;
}

// Places a selection end at the page point: the character under it in the
// target's text, else the nearest element.
bool PlaceSelectionEnd(THtDocument* D, bool AtStart) {
  THtMouseEvent* ev = D->Event;
  TDocSelection* sel = D->Selection;
  TElement* target = ev->Target;
  TElement* e = nullptr;
  int pos = 0;
  if (target) {
    // The target searches from its parent's space, and the run found stands
    // in its own element's (inside transforms and drawings).
    const TPointF page{static_cast<float>(ev->PageX), static_cast<float>(ev->PageY)};
    const TPointF p = target->AncestorsTransformPoint(page);
    THtLineBlock* r = nullptr;
    target->GetLineBlockAt(p.X, p.Y, String(), String(), r, false);
    if (r && r->IsText()) {
      e = r->E;
      pos = static_cast<TTextElement*>(e)->NearestSpace(e->AncestorsTransformPoint(page).X, r);
    }
  }
  if (!e) {
    D->GetNearestElement(ev->PageX, ev->PageY, e, pos);
    if (!e && !AtStart && ev->PageY >= 0.9f * D->InnerHeight) {
      e = static_cast<TElement*>(D->Last());
      pos = e->IsText() ? e->LastChar() + 1 : 1;
    }
    if (!AtStart && target && e && (e->FTag == u"html" || e->FTag == u"body")) e = nullptr;
  }
  if (e) OutOfGeneratedContent(e, pos);
  if (AtStart) {
    if (!e) return false;
    sel->StartPos = pos;
    sel->SetStartElement(e);
    return true;
  }
  if (!e && target) return false;
  const bool changed = sel->EndElement != e || sel->EndPos != pos;
  sel->EndPos = pos;
  sel->SetEndElement(e);
  return changed;
}

// A page coordinate: rounded, and kept to a range no layout reaches.
int PageCoord(float V) {
  if (!(V == V)) return 0;
  return static_cast<int>(std::lround(std::clamp(V, -1e9f, 1e9f)));
}

// The event's client and page points for a pointer at viewport (X, Y); no
// stop and no target yet.
void StartPointerEvent(THtDocument* D, int X, int Y) {
  const TPointF p = D->ViewporttoDocument(TPointF{static_cast<float>(X), static_cast<float>(Y)});
  THtMouseEvent* ev = D->Event;
  ev->ClientX = X;
  ev->ClientY = Y;
  ev->PageX = PageCoord(p.X);
  ev->PageY = PageCoord(p.Y);
  ev->Stopped = false;
  ev->Target = nullptr;
}

}  // namespace

void THtDocument::OnMouseMove(int X, int Y, TShiftState State) {
  if (!Flags.Contains(efDrawn) || !Event) return;
  try {
    if (Changed) RecalcStyles();
    if (NeedRecalc) RecalcLayout();
    if (!State.Contains(ssLeft)) {
      SizingElement = nullptr;
      SizingHandle = 0;
      DragElement = nullptr;
    }
    Cursor = X < 0 || Y < 0 ? crDefault : DefaultCursor;
    StartPointerEvent(this, X, Y);
    const bool follow = !(State.Contains(ssTouch) && !TouchMarkerTracking) && EnableSelection && Selection &&
                        State.Contains(ssLeft);
    const TElement* oldEnd = follow ? Selection->EndElement : nullptr;
    const int oldEndPos = follow ? Selection->EndPos : 0;
    if (follow) Selection->EndElement = nullptr;
    if (DragElement) {
      TrackDragOver(static_cast<float>(Event->PageX), static_cast<float>(Event->PageY), State);
    } else if (SizingElement) {
      SizingElement->TrackSizing(static_cast<float>(Event->PageX), static_cast<float>(Event->PageY));
      if (SizingHandle != 0) Cursor = SizingCursor(SizingHandle);
      if (!SizingElement->IsReplacedElement()) {
        RecalcLayout();
        NeedRecalc = false;
      }
      SizingElement->RunImmediateEvent(u"resize");
      Repaint();
      return;
    } else {
      TElement::MouseMove(static_cast<float>(Event->PageX), static_cast<float>(Event->PageY), State, false,
                          THtDrawInfo{});
    }
    TElement* target = Event->Target;
    // Leaving: the former chain up to the element that holds the target.
    if (HoverElement && HoverElement != target && !(target && target->HasAsParent(HoverElement))) {
      TElement* top = nullptr;
      for (TElement* e = HoverElement; e && !(target && (e == target || target->HasAsParent(e))); e = e->Parent()) {
        e->MouseLeave();
        top = e;
      }
      if (top) RestyleHover(this, HoverElement, top);
    }
    TElement* entered = nullptr;
    for (TElement* e = target; e; e = e->Parent()) {
      e->RunEvent(u"mousemove", State);
      if (!HasPseudo(e, pcHover)) {
        e->MouseEnter();
        entered = e;
      }
    }
    if (entered) RestyleHover(this, target, entered);
    // The cursor comes from the styles of the new hover state.
    for (TElement* e = target; e; e = e->Parent())
      if ((Cursor == crDefault || Cursor == DefaultCursor) && e->BaseStyle() && e->BaseStyle()->Cursor() != ecAuto)
        Cursor = e->CursorFromCSS();
    HoverElement = target;
    if (follow && PlaceSelectionEnd(this, false)) RepaintLater();
    if (follow && (Selection->EndElement != oldEnd || Selection->EndPos != oldEndPos)) RepaintLater();
    ProcessEvents();
    if (NeedRecalc)
      RecalcLayout();
    if (NeedRepaint) {
      fCacheReady = false;
      Repaint();
    }
  } catch (...) {
    // A failing move is dropped.
  }
  if (Control && Control->Cursor() != Cursor) Control->SetCursor(Cursor);
}

void THtDocument::OnMouseDown(int X, int Y, bool Down, TShiftState Shift) {
  if (!Event) return;
  Changed = false;
  bool ignore = false;
  if (Down) {
    ActiveTable = nullptr;
    TouchMarkerTracking = tmNone;
  }
  StartPointerEvent(this, X, Y);
  bool scrolled = false;
  if (Down)
    FPressOffset = TPoint{DocOffsetX(), DocOffsetY()};
  else
    scrolled = std::abs(DocOffsetX() - FPressOffset.X) > 5 || std::abs(DocOffsetY() - FPressOffset.Y) > 5;
  // A press on a touch handle starts dragging it, as the moving end of the
  // selection; no element receives the press.
  bool left = false;
  if (Down && Shift.Contains(ssLeft) && TouchEnabled && Selection &&
      Selection->AtPoint(Event->PageX, Event->PageY, left)) {
    if (left != Selection->Inverted()) Selection->Invert();
    TouchMarkerTracking = left ? tmLeft : tmRight;
    return;
  }
  if (Down && Shift.Contains(ssLeft) && !Shift.Contains(ssShift) && !Shift.Contains(ssTouch) && Selection)
    Selection->Clear();
  if (!Down && TouchEnabled && Selection) {
    if (TouchMarkerTracking != tmNone) {
      TouchMarkerTracking = tmNone;
      RepaintLater();
    } else if (!scrolled && !Shift.Contains(ssDouble) && !Selection->AtPoint(Event->PageX, Event->PageY, left)) {
      // A tap beside the handles drops the selection.
      Selection->Clear();
    }
  }
  if (!Down) {
    if (DragElement && DragElement->Flags.Contains(efDragMoved))
      DragElement->EndDrag(static_cast<float>(Event->PageX), static_cast<float>(Event->PageY));
    if (!DragOverList.empty()) {
      Event->Target = DragOverList.front();
      const std::vector<TElement*> left = std::move(DragOverList);
      DragOverList.clear();
      for (TElement* e : left) e->RunEvent(u"dragleave", Shift);
      ignore = true;
    }
    DragElement = nullptr;
    if (TElement* s = SizingElement) {
      s->Flags.Exclude(efHSizeTracking);
      s->Flags.Exclude(efVSizeTracking);
      s->ApplyUserSize();
      if (OnElementResizeEnd) OnElementResizeEnd(s);
      if (SizingElement == s) s->RunImmediateEvent(u"resizeend");
      SizingElement = nullptr;
      FUserWidth = FUserHeight = 0;
      NeedRecalc = true;
      RepaintLater();
    }
    Event->Target = PressedElement;
    PressedElement = nullptr;
  } else {
    OnMouseMove(X, Y, Shift);
    PressedElement = Event->Target;
    if (SizingElement) {
      const TPoint q = SizingPoint(SizingElement, Event);
      SizingElement->DoMouseDown(q.X, q.Y, Down, ignore, Shift);
    }
  }
  for (TElement* e = Event->Target; e; e = e->Parent()) {
    // The element about to be sized finds its edges and handles in its
    // own space, here too.
    const TPoint q = Down && e == SizingElement ? SizingPoint(e, Event) : TPoint{Event->PageX, Event->PageY};
    e->DoMouseDown(q.X, q.Y, Down, ignore, Shift);
  }
  ProcessEvents();
  if (Down && Shift.Contains(ssLeft) && Selection && !Selection->StartElement && EnableSelection && !SizingElement &&
      !DragElement)
    PlaceSelectionEnd(this, true);
  // The pressed chain's state restyles that chain alone; a change of
  // anything else (a handler's) takes the whole pass.
  const bool restyled = !Changed && Event->Target && RestyleStateChain(this, Event->Target);
  if (Changed) {
    if (CalcStyle(Styles)) {
      fCacheReady = false;
      if (NeedRecalc) Recalc();
      Repaint();
    } else if (NeedRepaint) {
      Repaint();
    }
  } else if (restyled) {
    fCacheReady = false;
    if (NeedRecalc) Recalc();
    Repaint();
  } else if (NeedRepaint) {
    Repaint();
  }
}

void THtDocument::OnMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (!Event) return;
  const TPointF p = ViewporttoDocument(TPointF{static_cast<float>(MousePos.X), static_cast<float>(MousePos.Y)});
  Event->PageX = PageCoord(p.X);
  Event->PageY = PageCoord(p.Y);
  Event->Stopped = false;
  TElement::MouseWheel(Shift, WheelDelta, TPoint{Event->PageX, Event->PageY});
  ProcessEvents();
  if (NeedRepaint) Repaint();
}

}  // namespace ht
