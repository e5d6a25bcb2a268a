// TElement: painting. Draw is the entry for one element; it dispatches to
// DrawBlock, DrawInline or DrawTable, and DrawBlock paints the decorations
// in their fixed order and then the element's lines through
// DrawInnerElements, which walks the flow once per stacking layer (only the
// runs that can paint in the layer; on a page, once over the page's runs)
// and hands each run to its element or a stretch of text to DrawLineRuns.
//
// Within a layer a box that paints as a unit (a stacking context, a float,
// a positioned, inline-level or flex item box) walks twice: the backgrounds
// and borders of the blocks in it first, then its lines (text, inline boxes
// and the units in them, whole); the blocks in it paint their decorations in
// the first walk and their lines in the second. So a later block's
// background lies under what an earlier box lets overflow onto it.
//
// Every surface state pushed here (a transform, an overflow clip) is popped
// by a scope guard in the same element's painting, so the state stack stays
// balanced when a painter raises.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "htcanvas/canvas.h"
#include "htcanvas/path.h"
#include "htmlcss/borderrecord.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/measure.h"
#include "htmlcss/shadows.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/paint/linepaint.h"
#include "htmldraw/table/tableelements.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

using namespace boxrules;

bool Clips(TElementOverflow O) { return O == eoHidden || O == eoScroll || O == eoAuto; }

bool NoOpacity(float V) { return HtSameValue(V, 0); }

TRectF Grown(const TRectF& R, float By) { return TRectF{R.Left - By, R.Top - By, R.Right + By, R.Bottom + By}; }

bool IsPaged(const TElement* E) { return E->Document && E->Document->Paged; }

// The element began on an earlier page than the one being painted.
bool StartedOnEarlierPage(const TElement* E) {
  return IsPaged(E) && E->StartPage >= 0 && E->StartPage < E->Document->Page;
}

THtCanvas* SurfaceOf(const TElement* E) { return E->Document ? E->Document->Surface : nullptr; }

int ZOf(const TElement* E) { return E->FStyle ? E->FStyle->ZIndex : 0; }

// Whether the lines of E hold a block that paints in phases. An in-flow
// block has a line of its own, and lines are far fewer than runs (a run a
// word): a walk over the block backgrounds of lines that hold none would
// only skip their runs.
bool HoldsPhasedBlocks(const TElement* E) {
  if (!E->SelfFlow) return false;
  for (const THtLineInfo& l : E->SelfFlow->Lines)
    if (l.IsBlock && l.FirstBox && l.FirstBox->E && PaintsInPhases(l.FirstBox->E)) return true;
  return false;
}

// The phase DI asks of E. A phase is meant for the box the walk handed it
// to; a box that another draws of its own accord (a legend, say) paints
// whole, in the content walk. False: E has nothing to paint in this walk.
bool PhaseOf(const TElement* E, const THtDrawInfo& DI, THtPaintPhase& P) {
  if (DI.Phase == ppWhole || DI.PhaseBox == E) {
    P = DI.Phase;
    return true;
  }
  P = ppWhole;
  return DI.Phase == ppContent;
}

// Saves the surface state at most once and restores it when the scope
// ends, also when painting raises.
class TStateScope {
 public:
  explicit TStateScope(THtCanvas* ASurface) : FSurface(ASurface) {}
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;
  ~TStateScope() {
    if (FSaved) FSurface->RestoreState();
  }
  void Save() {
    if (FSaved || !FSurface) return;
    FSurface->SaveState();
    FSaved = true;
  }

 private:
  THtCanvas* FSurface;
  bool FSaved = false;
};

// Pops the transform of the element it was armed with when the scope ends.
class TTransformScope {
 public:
  TTransformScope() = default;
  TTransformScope(const TTransformScope&) = delete;
  TTransformScope& operator=(const TTransformScope&) = delete;
  ~TTransformScope() {
    if (FElement) FElement->RestoreTransform();
  }
  void Arm(TElement* AElement) { FElement = AElement; }

 private:
  TElement* FElement = nullptr;
};

// The number of a token: its parsed value, else the number its text starts
// with.
float TokenNumber(const TCSSToken& T) {
  if (T.CType == ctNumber || T.CType == ctDimension || T.CType == ctPercentage) return T.AsFloat;
  TMeasure m;
  m.Parse(T.Name);
  return m.FValue;
}

}  // namespace

// A block takes part in the two walks of the unit it lies in: its
// background and border among the block backgrounds, its content with the
// content. Any other box paints whole in the content walk, so a later
// block's background never covers what an earlier float, inline-block or
// flex item lets overflow.
bool PaintsInPhases(TElement* E) {
  // The cheap tests first: most runs are of inline boxes. The parts of a
  // table paint as the table orders them, each whole.
  const TDisplayStyle d = DisplayOf(E);
  if ((d != dsBlock && d != dsListItem && d != dsFlex) || E->Flags.Contains(efStackingContext)) return false;
  if (PositionOf(E) != epStatic || Floated(E)) return false;
  const TDisplayStyle p = E->Parent() ? DisplayOf(E->Parent()) : dsBlock;
  if (p == dsFlex || p == dsInlineFlex || E->IsReplacedElement()) return false;
  // A table shown as a block paints whole all the same. Only "table"
  // elements are of its class: the length of the tag spares most boxes the
  // class test.
  return E->FTag.size() != 5 || !ObjectAs<TTableElement>(E);
}

// --- visibility ------------------------------------------------------------------------------------

bool TElement::RectInView(const TRectF& R) {
  THtCanvas* s = SurfaceOf(this);
  return s && s->DocumentRectInView(R);
}

bool TElement::RectInView(const TRect& R) { return RectInView(RectToRectF(R)); }

namespace {

bool Outlined(const TCSSproperties& Ps) { return Ps.Contains(cspOutline) || Ps.Contains(cspOutlineStyle); }

// How far a box paints past its border box (its box shadow, its outline),
// worked out once by DrawBlock and lent to that box's own in-view tests
// while it paints its decorations, so the shadow and the outline are read
// once a paint, not for each question.
struct TInkLoan {
  const TElement* Owner = nullptr;
  float Ink = 0;
};
thread_local TInkLoan tInkLoan;

class TInkScope {
 public:
  TInkScope(const TElement* E, float Ink) : FSaved(tInkLoan) { tInkLoan = {E, Ink}; }
  ~TInkScope() { tInkLoan = FSaved; }
  TInkScope(const TInkScope&) = delete;
  TInkScope& operator=(const TInkScope&) = delete;

 private:
  TInkLoan FSaved;
};

// How far E paints past its border box: its box shadow or its outline.
float InkPast(const TElement* E) {
  if (tInkLoan.Owner == E) return tInkLoan.Ink;
  TBaseElementStyle* st = E->FStyle;
  if (!st) return 0;
  const TCSSproperties& ps = st->PropertySet;
  float reach = 0;
  if (ps.Contains(cspBoxShadow) && st->Opacity() != 0) {
    const TElementShadow sh = st->BoxShadow();
    if (!sh.IsEmpty()) reach = sh.Reach();
  }
  if (Outlined(ps)) reach = std::max(reach, OutlineReach(st));
  return reach;
}

}  // namespace

bool TElement::BoxInView(float X, float Y) {
  if (Document && Document->BodyElement == this) return true;
  if (PositionOf(this) == epRunning) return true;
  const float ink = InkPast(this);
  if (DisplayOf(this) != dsInline) return RectInView(Grown(Shifted(BorderRect(), X, Y), ink));
  if (IsReplacedElement()) {
    for (int i = 0; i < LineBlocks->Count(); ++i) {
      TRectF r = Shifted(LineBlocks->GetBlock(i)->R(), X, Y);
      r.Top -= PaddingTop + BorderTop;
      r.Bottom = r.Top + OuterRect.Height();
      if (RectInView(Grown(r, ink))) return true;
    }
    return false;
  }
  THtLineBlock* first = FirstRun();
  THtLineBlock* last = LastRun();
  if (!first) return false;
  TRectF r = first->R();
  const TRectF l = last->R();
  r.Right = std::max(r.Right, l.Right);
  r.Bottom = std::max(r.Bottom, l.Bottom);
  if (first->Line != last->Line) {
    r.Left = 0;
    r.Right = Container ? Container->OuterRect.Width() : r.Right;
  }
  return RectInView(Grown(Shifted(r, X, Y), ink));
}

// --- the entry ----------------------------------------------------------------------------------

void TElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  THtPaintPhase phase;
  if (!PhaseOf(this, DI, phase)) return;
  // A block's content walk continues the drawing its background walk began.
  if (Document && Document->BeforeElementDraw && phase != ppContent) Document->BeforeElementDraw(this);
  THtDrawInfo di = DI;
  di.Phase = phase;
  di.PhaseBox = this;
  CalcContainingRect(di);
  const bool paged = IsPaged(this);
  if (paged && !Flags.Contains(efDrawn)) DrawAnchors();
  Flags.Include(efDrawn);
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  if (s->Visibility == cvHidden || (s->fPosition == epRunning && !paged)) {
    if (SelfFlow) SelfFlow->FirstNonPrintedBlock = SelfFlow->LastBlocktoPrint;
    HideControls();
    return;
  }
  // Where the box is painted: a positioned box's origin is its containing
  // block's, not its parent's.
  if (s->OverflowX() == eoHidden && s->OverflowY() == eoHidden && !BoxInView(di.CX, di.CY)) return;
  const TDisplayStyle d = s->fDisplay;
  TTransformScope transform;
  if (d != dsInline || IsReplacedElement() || s->HasTransform()) {
    if (!ApplyTransform(di.CX, di.CY)) return;
    transform.Arm(this);
  }
  if (paged && StartPage == -1) StartPage = Document->Page;
  if (paged) {
    CountPrintedHeight();
    CountPrintedPart();
  }
  if (OwnsStyle()) {
    const TElement* p = Parent();
    const float outer = p && p->FStyle ? p->FStyle->CalculatedOpacity : (Document ? Document->Opacity : 1.0f);
    // Out-of-range opacities paint as their nearest bound.
    const float v = s->Opacity() * outer;
    s->CalculatedOpacity = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  }
  switch (d) {
    case dsInline:
      if (DI.ZIndex == s->ZIndex) DrawInline(Flow, di);
      break;
    case dsTable:
    case dsInlineTable:
      DrawTable(Flow, di);
      break;
    default:
      DrawBlock(Flow, di);
      break;
  }
}

// --- boxes --------------------------------------------------------------------------------------

void TElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  TBaseElementStyle* s = FStyle;
  THtPaintPhase phase;
  if (!s || !PhaseOf(this, DI, phase)) return;
  if (Flags.Contains(efStackingContext) && s->ZIndex != DI.ZIndex) return;
  if (NoOpacity(s->CalculatedOpacity)) return;
  const TDisplayStyle d = s->fDisplay;
  const TCSSproperties& ps = s->PropertySet;
  // A box's shadow is decoded once, kept in its border record, and read
  // from there by its in-view tests (here and the background's) and its
  // painter; no copy is made (a shadow is large to fill for every box).
  const bool shadowed = ps.Contains(cspBoxShadow) && d != dsTableRow && d != dsTableCell;
  const bool outlined = Outlined(ps);
  TFreshBorderRecord fresh;
  bool hasShadow = false, insetShadow = false;
  std::optional<TInkScope> loan;
  if ((shadowed || outlined) && s->ZIndex == DI.ZIndex) {
    float ink = 0;
    if (shadowed) {
      const TElementShadow& shadow = TBorderRecord::Kept(s, fresh).BoxShadow();
      hasShadow = !shadow.IsEmpty();
      insetShadow = shadow.Inset;
      if (hasShadow && s->Opacity() != 0) ink = shadow.Reach();
    }
    if (outlined) ink = std::max(ink, OutlineReach(s));
    loan.emplace(this, ink);
    if (Document) Document->NoteInkReach(ink);
  }
  const bool own = s->ZIndex == DI.ZIndex &&
                   (Flags.Contains(efDesignerSelected) || d == dsTableRow || BoxInView(DI.CX, DI.CY));
  const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  const bool clips = Clips(ox) || Clips(oy);
  const TRectF border = BorderRect();
  const bool collapsed = !IsPaged(this) && clips && border.Height() == 0;

  if (own && !collapsed && phase != ppContent) {
    if (ps.Contains(cspFilter)) ApplyBlurFilter(DI);
    const bool background = Flags.Contains(efHasBackground) && d != dsTableRow && d != dsTableCell;
    if (hasShadow && insetShadow) {
      if (background) FillBackground(DI);
      DrawBoxShadow(DI, TBorderRecord::Kept(s, fresh).BoxShadow());
    } else {
      if (hasShadow) DrawBoxShadow(DI, TBorderRecord::Kept(s, fresh).BoxShadow());
      if (background) FillBackground(DI);
    }
    DrawBorder(DI);
    if (outlined) DrawOutline(DI);
  }
  loan.reset();

  // The lines of a block without blocks have no backgrounds to paint.
  if (phase == ppBackgrounds && !HoldsPhasedBlocks(this)) return;
  {
    TStateScope clip(SurfaceOf(this));
    if (clips) {
      TRectF r = Shifted(PaddingRect(), DI.CX, DI.CY);
      // A visible axis does not clip.
      if (ox == eoVisible) {
        r.Left = -1000000;
        r.Right = 1000000;
      }
      if (oy == eoVisible) {
        r.Top = -1000000;
        r.Bottom = 1000000;
      }
      if (!RectInView(r)) return;
      if (!collapsed && (s->fPosition != epStatic || s->ZIndex >= DI.ZIndex)) {
        clip.Save();
        if (StartedOnEarlierPage(this)) r.Top = 0;
        std::unique_ptr<THtPath> path;
        if (ox == eoHidden && oy == eoHidden && s->PropertySet.Contains(cspBorderTopLeftRadius))
          path.reset(GetClipPath(r));
        if (path)
          Document->Surface->IntersectClip(path.get());
        else
          Document->Surface->IntersectClip(r);
      }
    }
    if (!collapsed) DrawInnerElements(Flow, DI);
  }

  // Painting the content moves no box, so the box's own layer is as before.
  if (phase == ppBackgrounds || !own || NoOpacity(s->CalculatedOpacity)) return;
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  auto* cell = d == dsTableCell ? ObjectAs<TTableCell>(this) : nullptr;
  if (TTableElement* table = cell ? cell->Table() : nullptr) {
    if (table->SelectedColumn >= 0 && table->SelectedColumn == cell->Col)
      DrawDesignerSelection(DI);
    else if (Document && Document->DesignerGrid && table->FStyle && table->FStyle->CurrentPC.Contains(pcHover) &&
        (s->BorderTopStyle() == lsNone || s->BorderRightStyle() == lsNone || s->BorderBottomStyle() == lsNone ||
         s->BorderLeftStyle() == lsNone))
      DrawDesignerCellGrid(DI);
  }
  // A declared box-reflect paints nothing.
}

void TElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  if (Flags.Contains(efHasBackground)) FillBackground(DI);
  if (Flags.Contains(efHasBorder)) DrawBorder(DI);
  if (FStyle && Outlined(FStyle->PropertySet)) DrawOutline(DI);
  if (IsReplacedElement()) DrawInnerElements(Flow, DI);
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  if (FStyle && FStyle->CurrentPC.Contains(pcLink)) DrawLinkAreas(DI);
}

void TElement::DrawTable(TFlow* Flow, const THtDrawInfo& DI) { DrawBlock(Flow, DI); }

void TElement::DrawRun(TFlow* Flow, THtLineBlock* LB, const THtDrawInfo& DI) {
  // An inline box paints all its line fragments from its first run.
  if (DisplayOf(this) != dsInline || LB == FirstRun()) {
    Draw(Flow, DI);
    return;
  }
  if (IsPaged(this) && FStyle && FStyle->CurrentPC.Contains(pcLink) && Document->Surface)
    Document->Surface->EndLink();
}

// --- layers ------------------------------------------------------------------------------------

// The runs of the flows that a stacking context's layers walk (its own and
// those of the boxes below it up to the next contexts), by the layers they
// can paint in: text in its layer, a box that is a context of its own in
// its layer (it paints nothing in the others, tables included); the rest
// (boxes whose content may lie in any layer, inline boxes) in every layer.
// Walking every run in every layer made painting grow with layers times
// boxes. Each flow is sorted when first walked.
class TPaintLayers {
 public:
  struct TFlowRuns {
    std::vector<THtLineBlock*> Runs;             // the flow's chain
    std::vector<uint32_t> Always;                // positions in Runs, ascending
    std::vector<std::vector<uint32_t>> ByLayer;  // likewise, per layer
  };

  TPaintLayers(const TElement* Context, std::vector<int> Layers) : FContext(Context), FLayers(std::move(Layers)) {}

  const TFlowRuns& Flow(const TElement* Owner) const {
    auto [it, made] = FFlows.try_emplace(Owner);
    TFlowRuns& fr = it->second;
    if (!made) return fr;
    fr.ByLayer.resize(FLayers.size());
    for (THtLineBlock* r = Owner->SelfFlow ? Owner->SelfFlow->FirstBlock : nullptr; r; r = r->NextBlock()) {
      const auto at = static_cast<uint32_t>(fr.Runs.size());
      fr.Runs.push_back(r);
      const TElement* x = r->E;
      if (!x) continue;
      int layer;
      if (r->Flags.Contains(trfText)) {
        // As the pass decides: the context's own text is in its layer 0.
        layer = LayerOf(Owner == FContext && x->Container == Owner ? 0 : ZOf(x));
        if (layer < 0) continue;
      } else {
        const TDisplayStyle d = DisplayOf(x);
        if (!x->Flags.Contains(efStackingContext) || d == dsInline) {
          fr.Always.push_back(at);
          continue;
        }
        // A context in none of the layers paints in none; it is still
        // drawn once, as every box is.
        layer = std::max(LayerOf(ZOf(x)), 0);
      }
      fr.ByLayer[static_cast<size_t>(layer)].push_back(at);
    }
    return fr;
  }
  // The position of Z among the layers; -1 when it is none of them.
  int LayerOf(int Z) const {
    auto it = std::lower_bound(FLayers.begin(), FLayers.end(), Z);
    return it != FLayers.end() && *it == Z ? static_cast<int>(it - FLayers.begin()) : -1;
  }

 private:
  const TElement* FContext;
  std::vector<int> FLayers;  // sorted, distinct
  mutable std::unordered_map<const TElement*, TFlowRuns> FFlows;
};

// --- the lines ---------------------------------------------------------------------------------

namespace {

// Whether the inline box E, opening with R on line L, can be hit outside
// L's rows: by its padding, or by a content area taller than the line.
bool InlineBoxReaches(TElement* E, const THtLineBlock* R, const THtLineInfo& L) {
  if (E->FStyle && (E->FStyle->PaddingTop().ToPixels() != 0 || E->FStyle->PaddingBottom().ToPixels() != 0))
    return true;
  return R->Top + E->InnerHeight + E->BorderTop + E->BorderBottom > L.Y + L.Height + 1;
}

}  // namespace

// Whether F's lines stand in order down the flow (tops and bottoms alike)
// and every run of its chain stands on a line, in line order, painting
// within that line's rows: a text run inside them, a block that paints
// nothing outside its box, no inline box painting decorations of its own
// (its padding reaches past the line). The hit search takes the same
// lines for the rows where each box can be hit, so an inline box whose
// padding or content area reaches past its run does not count as inside
// either. Worked out at the first paint or hit search after a change of
// the flow, kept until the next.
bool OutOfItsLines(TElement* C) {
  if (C->IsText()) return false;
  if (C->Flags.Contains(efHasOutOfFlowElements)) return true;
  const TBaseElementStyle* s = C->BaseStyle();
  return s && (s->Position() != epStatic || StyleFloat(s) != fNone);
}

bool LinesInOrderBesidesBoxesOutOfThem(TFlow* F) {
  LinesInOrder(F);
  return F->LinesOrdered >= 1;
}

bool LinesInOrder(TFlow* F) {
  if (F->LinesOrdered >= 0) return F->LinesOrdered == 1;
  LineOrderSteps += static_cast<int64_t>(F->Lines.size());
  // Where the owner holds boxes out of the lines, the runs of the children
  // that are or hold them are left out: in order without them, the flow
  // is ordered but for them (2).
  TElement* owner = F->Owner;
  const bool besides = owner && owner->Flags.Contains(efHasOutOfFlowElements);
  bool left = false;
  constexpr float kSlack = 1;
  // A reach past this is no longer a band around the line: walk the flow.
  constexpr float kMaxSlack = 200;
  float slack = kSlack;
  bool ordered = !F->Lines.empty();
  for (size_t i = 1; ordered && i < F->Lines.size(); ++i) {
    const THtLineInfo &a = F->Lines[i - 1], &b = F->Lines[i];
    ordered = b.Y >= a.Y && b.Y + b.Height >= a.Y + a.Height && b.FirstBox;
  }
  if (ordered && !F->Lines.front().FirstBox) ordered = false;
  int line = 0;
  for (THtLineBlock* r = F->FirstBlock; ordered && r; r = r->NextBlock()) {
    if (besides) {
      TElement* c = r->E;
      while (c && c->Parent() != owner) c = c->Parent();
      if (c && OutOfItsLines(c)) {
        left = true;
        continue;
      }
    }
    if (r->Line < line || r->Line >= F->LineCount() || !r->InFlow() || r->Vertical()) {
      ordered = false;
      break;
    }
    line = r->Line;
    const THtLineInfo& l = F->Lines[static_cast<size_t>(line)];
    TElement* e = r->E;
    float top = r->Top, bottom = r->Top + r->LogicalHeight;
    if (e && !r->Flags.Contains(trfText) && !e->IsText()) {
      if (r->Flags.Contains(trfBlock)) {
        float reach = 0;
        if (!TFlow::PaintsInsideBox(e, &reach)) ordered = false;
        top = e->OuterRect.Top - reach;
        bottom = e->OuterRect.Bottom - e->MarginBottom + reach;
      } else if (e->Flags.Contains(efHasBackground) || e->Flags.Contains(efHasBorder) ||
                 !TFlow::PaintsInsideBox(e) || (r->Flags.Contains(trfInlineStart) && InlineBoxReaches(e, r, l))) {
        ordered = false;
      }
    }
    slack = std::max({slack, l.Y - top, bottom - (l.Y + l.Height)});
    if (slack > kMaxSlack) ordered = false;
  }
  F->LinesOrdered = ordered ? (left ? 2 : 1) : 0;
  F->OrderSlack = ordered ? slack : 0;
  return F->LinesOrdered == 1;
}

namespace {

// The walk of a flow's runs on the screen, once per stacking layer, and in
// a unit twice per layer (block backgrounds, then content): each run is
// painted in the layer and phase it belongs to.
class TLayerWalk {
 public:
  TLayerWalk(TElement* AOwner, THtLineWalk& AWalk, THtPaintPhase APhase, bool& AMarker, bool AStretches,
             const THtDrawInfo& ADI)
      : Owner(AOwner), W(AWalk), Phase(APhase), Marker(AMarker), Stretches(AStretches), DI(ADI) {
    Stacking = Owner->Flags.Contains(efStackingContext);
    // The walk over block backgrounds culls the boxes it meets itself, as
    // drawing them would (the content walk draws them all the same), and
    // cheaply where the surface neither rotates nor mirrors: most boxes of
    // a long page lie above or below the rows in view.
    Blocks = Phase == ppWhole && HoldsPhasedBlocks(Owner);
    {
      THtCanvas* surface = Owner->Document->Surface;
      const THtMatrixData& m = *surface->CurrentMatrix();
      Window = m.a12() == 0 && m.a21() == 0 && m.a22() > 0;
      if (Window) {
        const TRect& clip = surface->Scene.ClipRect;
        ViewTop = (static_cast<float>(clip.Top) - m.a32()) / m.a22() - 1;
        ViewBottom = (static_cast<float>(clip.Bottom) - m.a32()) / m.a22() + 1;
      }
    }
  }

  // Every layer of a stacking context, or the one layer DI is painting.
  void Run() {
    if (!Stacking) {
      Pass(DI.ZIndex);
      return;
    }
    // A copy: painting must not see the layers change under it.
    const std::vector<int> layers = Owner->ZLayers();
    std::optional<TPaintLayers> index;
    if (layers.size() > 1) index.emplace(Owner, layers);
    W.DI.Layers = index ? &*index : nullptr;
    for (int z : layers) Pass(z);
  }

 private:
  TElement* Owner;
  THtLineWalk& W;
  THtPaintPhase Phase;
  bool& Marker;
  bool Stretches;
  const THtDrawInfo& DI;
  bool Stacking = false, Blocks = false, Window = false;
  float ViewTop = 0, ViewBottom = 0;

  // E's content counts grown by the shadows and outlines of the boxes
  // inside it; E's own count through its in-view test.
  bool OutOfView(TElement* E) const {
    if (E->Flags.Contains(efHasOutOfFlowElements)) return false;
    const TFlow* ef = E->SelfFlow;
    const bool lines = ef && ef->ContentRect.Left <= ef->ContentRect.Right;
    const float ink = Owner->Document->InkReach;
    const TBaseElementStyle* st = E->FStyle;
    if (!Window || !st || Outlined(st->PropertySet) || !E->FStyle->NoShadow())
      return !E->BoxInView(W.DI.CX, W.DI.CY) &&
             (!lines || !Owner->RectInView(Grown(Shifted(ef->ContentRect, W.DI.CX + E->OuterRect.Left,
                                                         W.DI.CY + E->OuterRect.Top),
                                                 ink)));
    float top = W.DI.CY + E->OuterRect.Top, bottom = W.DI.CY + E->OuterRect.Bottom;
    if (lines) {
      bottom = std::max(bottom, top + ef->ContentRect.Bottom + ink);
      top = std::min(top, top + ef->ContentRect.Top - ink);
    }
    return bottom < ViewTop || top > ViewBottom;
  }

  // Whether R is a block in the flow that paints nothing in the rows in
  // view, nor does anything it holds: the walk passes over it without
  // drawing it (on a long page, all its blocks but a few).
  bool BlockOutOfView(THtLineBlock* R) const {
    TElement* e = R->E;
    if (!Window || !e || !R->Flags.Contains(trfBlock) || R->Flags.Contains(trfText) || e->IsText()) return false;
    const TBaseElementStyle* st = e->FStyle;
    if (!st || st->HasTransform() || e->Flags.Contains(efStackingContext) || e->IsReplacedElement()) return false;
    return OutOfView(e);
  }

  // One run in layer Z and phase P; the last run painted (a stretch of
  // text takes several).
  THtLineBlock* Visit(THtLineBlock* R, int Z, THtPaintPhase P) {
    if (R->Flags.Contains(trfHidden) || R->Flags.Contains(trfInlineEnd)) return R;
    TElement* e = R->E;
    if (!e) return R;
    TFlow* f = W.Flow;
    if (P == ppBackgrounds) {
      // A block inside a unit shares the layer of the blocks around it: in
      // another layer nothing of it is among the backgrounds.
      if (R->Flags.Contains(trfText) || !e->Flags.Contains(efVisible) || ZOf(e) != Z || !PaintsInPhases(e) ||
          OutOfView(e))
        return R;
      W.DI.Phase = ppBackgrounds;
      W.DI.PhaseBox = e;
      e->DrawRun(f, R, W.DI);
      return R;
    }
    W.DI.Phase = ppWhole;
    if (R->Flags.Contains(trfText)) {
      if (InvisibleText(R)) return R;
      const int z = Stacking && e->Container == Owner ? 0 : ZOf(e);
      if (z != Z) return R;
      if (Stretches && Owner->FStyle->NoTextShadow()) {
        THtLineBlock* next = R->NextBlock();
        if (R->Flags.Contains(trfSpace) && next && next->Line == R->Line) return R;
        return DrawLineRuns(W, R);
      }
      e->DrawRun(f, R, W.DI);
    } else if (e->Flags.Contains(efVisible)) {
      if (!R->Flags.Contains(trfInlineStart) && PaintsInPhases(e)) {
        W.DI.Phase = ppContent;
        W.DI.PhaseBox = e;
      }
      e->DrawRun(f, R, W.DI);
    }
    return R;
  }

  // The runs of layer Z in phase P, in flow order: all of them, or with a
  // layer index those of every layer and those of this one.
  void Walk(int Z, THtPaintPhase P) {
    if (P != ppBackgrounds && Marker) {
      Owner->DrawListMarker(DI);
      Marker = false;
    }
    const int layer = W.DI.Layers ? W.DI.Layers->LayerOf(Z) : -1;
    if (layer < 0) {
      TFlow* f = W.Flow;
      THtLineBlock* r = f->FirstBlock;
      // Lines in order: the runs in view are those of the lines that reach
      // the rows in view, found by a search over the lines.
      if (Window && f->LineCount() > 8 && !Owner->Flags.Contains(efHasOutOfFlowElements) && LinesInOrder(f)) {
        const float ink = Owner->Document->InkReach + f->OrderSlack;
        const float top = ViewTop - W.DI.CY - ink, bottom = ViewBottom - W.DI.CY + ink;
        const auto& lines = f->Lines;
        const auto first = std::partition_point(lines.begin(), lines.end(),
                                                [&](const THtLineInfo& L) { return L.Y + L.Height < top; });
        const int last = static_cast<int>(
            std::partition_point(lines.begin(), lines.end(), [&](const THtLineInfo& L) { return L.Y <= bottom; }) -
            lines.begin());
        r = first == lines.end() ? nullptr : first->FirstBox;
        while (r && r->PreviousBlock() && r->PreviousBlock()->Line == r->Line) r = r->PreviousBlock();
        for (; r && r->Line < last; r = r->NextBlock()) r = Visit(r, Z, P);
        return;
      }
      for (; r; r = r->NextBlock())
        if (!BlockOutOfView(r)) r = Visit(r, Z, P);
      return;
    }
    const TPaintLayers::TFlowRuns& fr = W.DI.Layers->Flow(Owner);
    const std::vector<uint32_t>& one = fr.ByLayer[static_cast<size_t>(layer)];
    size_t a = 0, b = 0, next = 0;  // next: past the runs painted so far
    while (a < fr.Always.size() || b < one.size()) {
      const uint32_t at = b == one.size() || (a < fr.Always.size() && fr.Always[a] < one[b]) ? fr.Always[a++] : one[b++];
      if (at < next) continue;
      const THtLineBlock* last = Visit(fr.Runs[at], Z, P);
      for (next = at + 1; fr.Runs[next - 1] != last && next < fr.Runs.size(); ++next) {
      }
    }
  }

  // A unit walks the layer twice, a block inside one once, in the walk of
  // the unit it was reached in.
  void Pass(int Z) {
    W.DI.ZIndex = Z;
    if (Phase != ppWhole) {
      Walk(Z, Phase);
      return;
    }
    if (Blocks) Walk(Z, ppBackgrounds);
    Walk(Z, ppContent);
  }
};

// A page: the runs of the current page, every layer in one walk. Notes in
// the flow the first run the next page has left to print.
void DrawPageRuns(TElement* Owner, THtLineWalk& W, bool Stretches, const THtDrawInfo& DI) {
  TFlow* f = W.Flow;
  THtDocument* doc = Owner->Document;
  const bool link = Owner->FStyle->CurrentPC.Contains(pcLink);
  if (link) Owner->DrawLinkAreas(DI);
  bool incomplete = false;
  // Inline boxes begun on an earlier page and going on here are painted by
  // none of this page's runs (a box paints from its first run): they paint
  // their parts here first, the outermost first.
  if (THtLineBlock* top = f->FirstBlocktoPrint; top && top->E) {
    std::vector<TElement*> open;
    for (TElement* e = top->E; e && e != Owner; e = e->Parent())
      if (!e->IsText() && DisplayOf(e) == dsInline && !e->OnCurrentPage()) open.push_back(e);
    for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->Draw(f, W.DI);
  }
  for (THtLineBlock* r = f->FirstBlocktoPrint; r && r != f->LastBlocktoPrint; r = r ? r->NextBlock() : nullptr) {
    TElement* e = r->E;
    if (!e || r->Flags.Contains(trfHidden) || InvisibleText(r)) continue;
    const bool text = r->Flags.Contains(trfText);
    if (!text && PositionOf(e) == epRunning) continue;
    const bool goesOn = !e->Flags.Contains(efCompletelyDrawn) && (e->SelfFlow || e->PageCutOn() == doc->Page) &&
                        PositionOf(e) != epAbsolute && PositionOf(e) != epRunning;
    // The next page lays out again all that follows a box going on over
    // it (the words after an inline box cut by the page printed on both):
    // here only other boxes going on print their part.
    if (incomplete && !goesOn) continue;
    THtLineBlock* painted = r;
    if (text && Stretches)
      painted = DrawLineRuns(W, r);
    else
      e->DrawRun(f, r, W.DI);
    if (!incomplete && !r->Flags.Contains(trfInlineEnd) && e->Flags.Contains(efCompletelyDrawn))
      f->FirstNonPrintedBlock = painted->NextBlock();
    else if (goesOn)
      incomplete = true;
    r = painted;
  }
  if (!incomplete) f->FirstNonPrintedBlock = f->LastBlocktoPrint;
  if (link) doc->Surface->EndLink();
}

}  // namespace

void TElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  TFlow* f = SelfFlow;
  THtPaintPhase phase;
  if (!f || !f->FirstBlock || !FStyle || !Document || !Document->Surface || !PhaseOf(this, DI, phase)) return;
  TBaseElementStyle* s = FStyle;
  const TDisplayStyle d = s->fDisplay;
  const bool paged = IsPaged(this);
  // The marker is inline content: painted when the content walks begin. It
  // stands beside the item's first line, not again beside the first line of
  // each later page the item goes on over.
  bool marker = d == dsListItem && s->ZIndex == DI.ZIndex && !StartedOnEarlierPage(this);
  if (marker && (paged || phase == ppContent)) {
    DrawListMarker(DI);
    marker = false;
  }
  // The shadows of the boxes inside may reach in from outside the content.
  if (!Flags.Contains(efHasOutOfFlowElements) && d != dsTableRow && d != dsTableRowGroup &&
      !RectInView(Grown(Shifted(f->ContentRect, DI.CX + OuterRect.Left, DI.CY + OuterRect.Top), Document->InkReach))) {
    if (paged) f->FirstNonPrintedBlock = f->LastBlocktoPrint;
    if (marker && phase == ppWhole) DrawListMarker(DI);
    return;
  }
  if (!Flags.Contains(efSpellChecked)) ProcessSpellcheck();
  const TRectF inner = InnerRect();
  f->OriginX = DI.CX + inner.Left;
  f->OriginY = DI.CY + inner.Top + VDelta;
  if (OverflowData) {
    f->OriginX -= static_cast<float>(OverflowData->HOffset());
    f->OriginY -= static_cast<float>(OverflowData->VOffset());
  }

  const THtCanvasFlags canvasFlags = Document->Surface->GetFlags();
  THtLineWalk w;
  w.Owner = this;
  w.Flow = f;
  w.UseLayouts = canvasFlags.Contains(hcfSupportsTextLayouts);
  w.DI = DI;
  AddOffsets(w.DI.CX, w.DI.CY);
  TElement* firstE = f->FirstBlock->E;
  // The mask only decides which runs join a stretch: a flow of one run (a
  // table cell's text, typically) need not look up its alignment.
  const bool justify = f->FirstBlock->NextBlock() &&
                       (s->TextAlign() == thJustify ||
                        (firstE && firstE->FStyle && firstE->FStyle->PropertySet.Contains(cspWordSpacing)));
  w.Mask = justify ? THtTextRunFlags{trfText, trfSpace, trfBlank} : THtTextRunFlags{trfText};
  const bool stretches = w.UseLayouts || canvasFlags.Contains(hcfSupportsSimpleLayouts);
  if (paged)
    DrawPageRuns(this, w, stretches, DI);
  else
    TLayerWalk(this, w, phase, marker, stretches, DI).Run();
}

// --- filters ------------------------------------------------------------------------------------

void TElement::ApplyBlurFilter(const THtDrawInfo& DI) {
  THtCanvas* surface = SurfaceOf(this);
  PCSSValue v = FStyle ? FStyle->Filter() : nullptr;
  if (!surface || !v || v->Tokens.size() < 3 || !SameText(v->Tokens[0].Name, u"blur")) return;
  const TRectF r = Shifted(BorderRect(), DI.CX, DI.CY);
  std::unique_ptr<THtPath> path(GetClipPath(r));
  surface->BlurRect(r, path.get(), TokenNumber(v->Tokens[2]));
}

// --- painters of the decorations drawn elsewhere --------------------------------------------------

}  // namespace ht
