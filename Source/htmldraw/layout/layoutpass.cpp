// TElement: the layout pass that places the content of built boxes, and
// the collapsing of vertical margins that line breaking asks for.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/measure.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/layoutprep.h"
#include "htmldraw/layout/overflow.h"

namespace ht {

namespace {

// The boxes a line holds are laid out by this pass, through the interface
// the line breaker knows.
class TPassBoxLayout final : public TLineBoxLayout {
 public:
  bool CalcLayout(TElement* E) override { return E->CalcLayout(); }
  void BeforeCalcLayout(TElement* E) override { E->BeforeCalcLayout(); }
  float CollapseBottomMargin(TElement* E, TFlow* Flow) override { return E->CollapseBottomMargin(Flow); }
};

}  // namespace

TLineBoxLayout& PassBoxLayout() {
  static TPassBoxLayout Boxes;
  return Boxes;
}

namespace {

using namespace boxrules;


// Adjoining vertical margins: the largest positive one plus the most
// negative one.
float CollapsedMargins(float A, float B) { return std::max({A, B, 0.0f}) + std::min({A, B, 0.0f}); }

// Whether E's vertical margins can collapse with its neighbours'.
bool TakesPartInCollapsing(TElement* E) {
  if (E->IsText() || !E->FStyle) return false;
  if (E->Document && E->Document->Body() == E) return false;
  const TElementPosition p = PositionOf(E);
  if (p != epStatic && p != epRelative) return false;
  return !Floated(E) && CollapsingBlock(DisplayOf(E));
}

}  // namespace

bool boxrules::PassesLastMarginOut(TElement* P) {
  return !P->SizeFlags.Contains(sfFixedHeight) && !P->SizeFlags.Contains(sfDefiniteHeight) &&
         TakesPartInCollapsing(P) && !AvoidsFloats(P) && P->CollapsibleMargin(2);
}

namespace {

void SetMargin(TElement* E, float& Margin, float Value) {
  Margin = Value;
  if (E->FStyle) E->FStyle->GeneralProps.Include(cgMargin);
  E->CalcRects();
}

// Where the content before the block line Index ends: a block's border
// box bottom, a text line's bottom.
float ContentEndBefore(TFlow* Flow, int Index) {
  const THtLineInfo& l = Flow->Lines[static_cast<size_t>(Index)];
  const float end = l.Y + l.Height + l.BottomMargin;
  return l.IsBlock && l.FirstBox ? end - std::max(0.0f, l.FirstBox->E->MarginBottom) : end;
}

// The margins BeforeCalcLayout worked out from Style (in the style's own
// directions), offered to the children it prepares next: a text shares its
// element's style and so has the same margins, which are the costly part of
// preparing it. It also tells a text whether the walk resets the page
// fields: a text is in its parent's document, and reading its own document
// pointer would cost the walk a cache miss a text.
struct TStyleMargins {
  const TBaseElementStyle* Style = nullptr;
  float Top = 0, Right = 0, Bottom = 0, Left = 0;
  bool Paged = true;
};
thread_local const TStyleMargins* ParentMargins = nullptr;

class TParentMarginsScope {
 public:
  explicit TParentMarginsScope(const TStyleMargins& M) : FOuter(std::exchange(ParentMargins, &M)) {}
  ~TParentMarginsScope() { ParentMargins = FOuter; }
  TParentMarginsScope(const TParentMarginsScope&) = delete;
  TParentMarginsScope& operator=(const TParentMarginsScope&) = delete;

 private:
  const TStyleMargins* FOuter;
};

// What the pass before layout does to the node itself: the page fields on
// paper, the page-break marks and the margins from the style (Shared: those
// of a style already worked out, which a text sharing it takes, and an
// element when AnyShares).
TStyleMargins PrepareOwn(TElement* E, bool Text, bool Paged, const TStyleMargins* Shared, bool AnyShares = false) {
  if (Paged) {
    E->StartPage = -1;
    if (E->FElementExtras) {
      E->FElementExtras->PageHeightUsed = E->FElementExtras->PageHeightCut = 0;
      E->FElementExtras->PageCutOn = -1;
    }
    E->PrintedAbove = 0;
    E->PrintedAboveOn = -1;
  }
  E->Flags -= TElementFlags{efPBBeforeProcessed, efPBAfterProcessed};
  const TDisplayStyle d = DisplayOf(E);
  TBaseElementStyle* s = E->FStyle;
  TStyleMargins own;
  if (s && s->GeneralProps.Contains(cgMargin) && d != dsTableRow && d != dsTableRowGroup && d != dsTableCell) {
    if (Shared && Shared->Style == s && (Text || AnyShares)) {
      own = *Shared;
    } else {
      own.Style = s;
      if (d != dsInline) {
        own.Top = s->MarginTop().ToPixels();
        own.Bottom = s->MarginBottom().ToPixels();
      }
      own.Right = s->MarginRight().ToPixels();
      own.Left = s->MarginLeft().ToPixels();
    }
    if (d != dsInline) {
      E->MarginTop = own.Top;
      E->MarginBottom = own.Bottom;
    }
    E->MarginRight = own.Right;
    E->MarginLeft = own.Left;
    if (E->Flags.Contains(efVertical)) {
      std::swap(E->MarginTop, E->MarginLeft);
      std::swap(E->MarginBottom, E->MarginRight);
    }
  } else {
    E->MarginTop = E->MarginRight = E->MarginBottom = E->MarginLeft = 0;
  }
  return own;
}

// Box building's share of the pass before layout (layoutprep.h): where it
// stands, the margins of the last style a text took, and the blocks whose
// children it prepared.
struct TBuildPrep {
  bool Active = false;  // box building prepares what it builds
  bool Listed = false;  // box building is done: PreparedBlocks is sorted
  bool LastChildren = false;  // whether the last child walk prepared every child
  TStyleMargins Text;
};
thread_local TBuildPrep BuildPrep;  // constant-initialized: read without a guard
// A block whose children box building prepared, with the margins its texts
// took from its style: the pass takes them for the block instead of
// working them out again.
struct TPreparedBlock {
  const TElement* Block;
  TStyleMargins Margins;
  bool operator<(const TPreparedBlock& O) const { return Block < O.Block; }
};
thread_local std::vector<TPreparedBlock> PreparedBlocks;

// The entry of a block box building prepared the children of, or nil.
const TPreparedBlock* PreparedEntry(const TElement* E) {
  if (!BuildPrep.Listed) return nullptr;
  const auto i = std::lower_bound(PreparedBlocks.begin(), PreparedBlocks.end(), TPreparedBlock{E, {}});
  return i != PreparedBlocks.end() && i->Block == E ? &*i : nullptr;
}

// Whether the pass tells E's texts to leave the page fields alone.
bool OnScreen(const TElement* E) { return E->Document && !E->Document->Paged; }

}  // namespace

TPrepareWhileBuilding::TPrepareWhileBuilding(bool Screen)
    : FActive(Screen && !BuildPrep.Active && !BuildPrep.Listed), FSuspended(BuildPrep.Active) {
  // A document laid out during another's box building prepares nothing,
  // nor notes its blocks among the other's.
  if (FSuspended) BuildPrep.Active = false;
  if (!FActive) return;
  BuildPrep.Active = true;
  BuildPrep.LastChildren = false;
  PreparedBlocks.clear();
  BuildPrep.Text = TStyleMargins{};
}

TPrepareWhileBuilding::~TPrepareWhileBuilding() {
  if (FSuspended) BuildPrep.Active = true;
  if (!FActive) return;
  BuildPrep.Active = BuildPrep.Listed = false;
  PreparedBlocks.clear();
}

void TPrepareWhileBuilding::Built() {
  if (!FActive) return;
  BuildPrep.Active = false;
  std::sort(PreparedBlocks.begin(), PreparedBlocks.end());
  BuildPrep.Listed = true;
}

namespace layoutprep {

bool Preparing() { return BuildPrep.Active; }

bool PrepareBuilt(TElement* C) {
  TBuildPrep& prep = BuildPrep;
  const bool children = std::exchange(prep.LastChildren, false);
  // A percentage margin counts from a width box building may still change.
  const TBaseElementStyle* s = C->FStyle;
  if (s && s->GeneralProps.Contains(cgMargin) && s->RelativeProps.Contains(cgMargin)) return false;
  if (C->IsText()) {
    const TStyleMargins own = PrepareOwn(C, true, false, &prep.Text);
    if (own.Style && own.Style != prep.Text.Style) prep.Text = own;
    return true;
  }
  // Only the plain element: other classes build or prepare in their own way.
  // Its texts are prepared as on screen, which the pass tells them from its
  // document.
  if (!children || C->ClassType() != TElement::StaticClass() || C->SelfFlow || C->Before || C->After ||
      DisplayOf(C) != dsInline || OutOfFlowStyle(s) || C->IsReplacedElement() || !OnScreen(C))
    return false;
  PrepareOwn(C, false, false, nullptr);
  return true;
}

void EndChildren(bool AllPrepared) { BuildPrep.LastChildren = AllPrepared; }

void StartChildren() { BuildPrep.LastChildren = false; }

void NoteBlock(const TElement* Block) {
  if (std::exchange(BuildPrep.LastChildren, false) && Block->ClassType() == TElement::StaticClass() &&
      OnScreen(Block))
    PreparedBlocks.push_back({Block, BuildPrep.Text.Style == Block->FStyle ? BuildPrep.Text : TStyleMargins{}});
}

}  // namespace layoutprep

void TElement::BeforeCalcLayout() {
  ++layoutprep::BeforeLayoutVisits;
  const bool text = IsText();
  // Only paged layout and painting set the page fields and only they read
  // them: a screen layout leaves them be and spares the walk the two cache
  // lines they take in every element.
  const bool paged = text && ParentMargins ? ParentMargins->Paged : !Document || Document->Paged;
  const TPreparedBlock* prepared = text ? nullptr : PreparedEntry(this);
  TStyleMargins own = prepared ? PrepareOwn(this, false, paged, &prepared->Margins, true)
                               : PrepareOwn(this, text, paged, ParentMargins);
  // A text lays out no flow of its own and, borrowing its style, has no
  // generated content; it builds no boxes for child nodes either. The walk
  // reads none of these fields of a text (three more cache lines a text).
  if (text) return;
  if (TFlow* f = SelfFlow) {
    while (f->LastBlock && f->LastBlock->Flags.Contains(trfHidden)) f->Unlink(f->LastBlock);
    f->FirstNonPrintedBlock = f->FirstBlock;
  }
  ResetFlowLines();
  // Only boxes read the mark (out-of-flow, floated and inline-level ones):
  // a text's runs are never such, nor an inline element's in flow, and the
  // walk leaves their run lists alone (a cache miss or two each).
  const bool inlineInFlow = DisplayOf(this) == dsInline && !OutOfFlowStyle(FStyle);
  if (!inlineInFlow && LineBlocks->Count() > 0) LineBlocks->GetBlock(0)->Flags.Exclude(trfProcessed);
  own.Paged = paged;
  TParentMarginsScope scope(own);
  // Children box building prepared are left alone; generated content is
  // prepared here.
  if (prepared) {
    if (auto* b = ObjectAs<TElement>(Before)) b->BeforeCalcLayout();
    if (auto* a = ObjectAs<TElement>(After)) a->BeforeCalcLayout();
    return;
  }
  ChildrenBeforeCalcLayout();
}

void TElement::ResetFlowLines() {
  TFlow* f = SelfFlow;
  if (!f) return;
  f->Lines.assign(1, THtLineInfo{});
  f->Line = 0;
  // Declared line heights shape inline lines; block lines start at 0.
  f->CurrentX = static_cast<float>(f->TextIndent);
  f->Lines[0].LeftOffset = RoundInt(GetLeft(0, 1) + static_cast<float>(f->TextIndent));
  f->Lines[0].RightOffset = RoundInt(GetRight(0, 1));
  f->ContentHeight = 0;
  f->StartY = 0;
  f->CurrentY = VDelta;
}

void TElement::ChildrenBeforeCalcLayout() {
  if (auto* b = ObjectAs<TElement>(Before)) b->BeforeCalcLayout();
  for (int i = 0, n = Count(); i < n; ++i)
    if (auto* c = NodeAsElement(FNodes->GetNode(i)); c && DisplayOf(c) != dsNone) c->BeforeCalcLayout();
  if (auto* a = ObjectAs<TElement>(After)) a->BeforeCalcLayout();
}

bool TElement::CalcLayout() {
  // However the layout ends, the flow the box stands in learns whether it
  // still paints within its line.
  struct TNoteBox {
    TElement* E;
    ~TNoteBox() { TFlow::BoxChanged(E); }
  } noteBox{this};
  Flags.Exclude(efVMProcessed);
  const TDisplayStyle d = DisplayOf(this);
  if (d == dsInline || d == dsNone) return true;
  CalcSizeFlags(false);
  const float dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
  const float MinW = static_cast<float>(MinWidth()), MaxW = static_cast<float>(MaxWidth());
  VDelta = 0;
  // A page lays out again what the previous pages did not print: boxes and
  // floats measured for the last page but left for this one are laid out
  // afresh, at their new place.
  if (Document && Document->Paged && SelfFlow)
    for (THtLineBlock* r = SelfFlow->FirstNonPrintedBlock; r; r = r->NextBlock()) r->Flags.Exclude(trfProcessed);
  const TElementPosition pos = PositionOf(this);
  if ((pos == epAbsolute || pos == epFixed || Floated(this)) && !SizeFlags.Contains(sfDefiniteWidth) && FStyle &&
      !FStyle->Width().Auto() && (FStyle->Left().Auto() || FStyle->Right().Auto()) && Container) {
    float w = Container->InnerWidth - OuterDeltaX() - InnerDeltaX();
    if (pos == epAbsolute || pos == epFixed) w -= FStyle->Left().ToPixels() + FStyle->Right().ToPixels();
    InnerWidth = std::clamp(std::min(w, MaxContentWidth()), MinW, std::max(MinW, MaxW));
    SizeFlags += TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
  }
  // Tables lay out as plain blocks until table layout takes their parts
  // over; a cell keeps its box.
  if (d == dsTableCell || pos == epRunning) {
    if (d == dsTableCell && FStyle && !FStyle->Height().Auto())
      InnerHeight = std::max(InnerHeight, FStyle->Height().ToPixels());
  } else {
    if (LineBlocks->Count() > 0) {
      const THtLineBlock* r = LineBlocks->GetBlock(0);
      const float w = OuterRect.Width(), h = OuterRect.Height();
      OuterRect = TRectF{r->Left, r->Top, r->Left + w, r->Top + h};
    }
    CalcBoxSize(dX, dY, MinW, MaxW);
    if (Document && Document->Paged) TakePrintedHeight();
  }
  const bool result = CalcContentLayout(true, true);
  if (Document && Document->Paged && d != dsTableCell) CutHeightAtPageBottom();
  return result;
}

bool TElement::CalcContentLayout(bool DoFloats, bool UpdateHeight) {
  if (LineBlocks->Count() == 0) return true;
  // What the document's content size was before this content reported to
  // it, for a second pass after a scroll bar came or went.
  const float docWidth = Document ? Document->ContentWidth : 0;
  const float docHeight = Document ? Document->ContentHeight : 0;
  const TDisplayStyle d = DisplayOf(this);
  const bool inlineGroup = d == dsInline || InlineLevelBox(d);
  float dX = InnerDeltaX() + OuterDeltaX();
  float dY = InnerDeltaY() + OuterDeltaY();
  THtLineBlock* run = LineBlocks->GetBlock(0);
  auto runHeight = [&] {
    return inlineGroup ? InnerHeight + InnerDeltaY() + BorderTop + BorderBottom : CalcHeight();
  };
  // Line breaking gives the blanks an earlier pass hung past its line ends
  // their room back; a replaced element breaks no lines.
  if (SelfFlow && IsReplacedElement())
    for (THtLineBlock* r = SelfFlow->FirstBlock; r; r = r->NextBlock())
      if (r->Flags.Contains(trfSpace) && r->LogicalWidth < 0) r->LogicalWidth = -r->LogicalWidth;
  run->SetXSize(CalcWidth());
  run->SetYSize(runHeight());
  const TElementPosition pos = PositionOf(this);
  // Shrink-to-fit boxes grow to their unbreakable content. A block-level
  // flex container does not: it is as wide as its container, as a block
  // is, and what does not fit overflows (widened, it took a documentation
  // page's whole body past the viewport because of one long code line).
  if ((d == dsInlineBlock || d == dsInlineFlex) && SelfFlow && !PositionedOut(pos) &&
      !Floated(this) && FStyle && FStyle->OverflowX() == eoVisible && FStyle->Width().Auto() &&
      SelfFlow->MinWidth > InnerWidth) {
    InnerWidth = SelfFlow->MinWidth;
    OuterRect.Right = OuterRect.Left + InnerWidth + dX;
  }
  if (!IsText() && CollapsingBlock(d) && !AvoidsFloats(this))
    OffsetRects(run->Left - OuterRect.Left, run->Top - OuterRect.Top);
  bool result = true;
  if (SelfFlow) {
    ContentHeight = 0;
    CalcRects();
    if (DoFloats) {
      if (FFloatMap) FFloatMap->Reset();
      if (!IsText() && !AvoidsFloats(this) && Container && Container != this && Container->FFloatMap)
        FloatMap()->InheritFloats();
    }
    if (!IsReplacedElement()) {
      SelfFlow->StartY = static_cast<int>(VDelta);
      result = SelfFlow->CalcLines(PassBoxLayout());
      dY = InnerDeltaY() + OuterDeltaY();
    } else {
      SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
      SelfFlow->LastBlocktoPrint = SelfFlow->LastBlock;
    }
  }
  if (UpdateHeight) {
    if (SelfFlow) ContentHeight = std::max(ContentHeight, SelfFlow->ContentHeight);
    if (SelfFlow && !(FStyle && FStyle->OverflowX() == eoHidden))
      ContentWidth = std::max(ContentWidth, static_cast<float>(SelfFlow->ContentWidth));
    // The body with an auto height keeps filling the root and grows with
    // its content beyond it.
    const bool bodyFills = Document && Document->Body() == this && Parent() && FStyle && FStyle->Height().Auto();
    if (!SizeFlags.Contains(sfDefiniteHeight))
      InnerHeight = bodyFills ? std::max(ContentHeight, InnerHeight) : ContentHeight;
    else if (d == dsTableCell && FStyle)
      InnerHeight = std::max(ContentHeight, FStyle->Height().ToPixels() - InnerDeltaY());
    InnerHeight = ClampContentHeight(this, InnerHeight);
  }
  // The box's height from its content's, and its run's size and baseline
  // in the parent's line.
  auto sizeBox = [&](float DY) {
    OuterRect.Bottom = OuterRect.Top + InnerHeight + DY;
    if (Flags.Contains(efVertical)) OuterRect.Right = OuterRect.Left + InnerWidth + dX;
    CalcRects();
    run->SetYSize(runHeight());
    if (InlineLevelBox(d)) {
      // The baseline is that of the box's last line of inline content; a box
      // without one (or that clips its content) sits on its bottom edge.
      run->Ascent = run->LogicalHeight;
      const THtLineInfo* last = nullptr;
      if (SelfFlow && !IsReplacedElement() && FStyle && FStyle->OverflowY() == eoVisible)
        for (size_t i = SelfFlow->Lines.size(); i-- > 0;)
          if (!SelfFlow->Lines[i].IsBlock && SelfFlow->Lines[i].Height > 0) {
            last = &SelfFlow->Lines[i];
            break;
          }
      if (last) run->Ascent = BorderTop + PaddingTop + last->Y + last->Ascent;
      if (float b; run->VAlign != vaMiddle && IsReplacedElement() && IntrinsicBaseline(b))
        run->Ascent = BorderTop + PaddingTop + b;
      if (IsReplacedElement() && run->VAlign == vaMiddle) run->Ascent /= 2;
    } else if (d != dsTableRowGroup) {
      run->SetXSize(CalcWidth());
      if (run->Flags.Contains(trfBlock)) run->Ascent = run->LogicalHeight;
    }
    if (d == dsTableCell || Flags.Contains(efTableCell)) UpdateVAlign();
  };
  sizeBox(dY);
  // A vertical bar that came or went changed the content width: the lines
  // are broken once more, from a fresh start of the subtree's layout.
  const float bar = VScrollBarWidth(), hBarHeight = HScrollBarHeight();
  const bool hBar = OverflowData && OverflowData->HVisible;
  UpdateScrollArea();
  if (VScrollBarWidth() != bar && SelfFlow && OverflowData && !OverflowData->Relayout) {
    // The horizontal bar was decided on the wider lines; the second pass
    // decides again, from the box as this pass sized it.
    OverflowData->HVisible = hBar;
    if (Document) {
      Document->ContentWidth = docWidth;
      Document->ContentHeight = docHeight;
    }
    ContentWidth = 0;
    CalcRects();
    ResetFlowLines();
    ChildrenBeforeCalcLayout();
    TOverflowData* o = OverflowData;
    o->Relayout = true;
    bool again;
    try {
      again = CalcContentLayout(DoFloats, UpdateHeight);
    } catch (...) {
      o->Relayout = false;
      throw;
    }
    o->Relayout = false;
    return again;
  }
  // A horizontal bar that came or went takes its room below the content,
  // as a later layout that starts with the bar counts it: the lines stay,
  // the box and its run in the parent's line change height.
  if (HScrollBarHeight() != hBarHeight) sizeBox(InnerDeltaY() + OuterDeltaY());
  if (SelfFlow) {
    // The flow's content rectangle, in margin-box coordinates. The lines'
    // reach already holds a last child's bottom margin that collapses out
    // through the box, which is the box's own bottom margin too: the box's
    // bottom edges are not added to it.
    TRectF& c = SelfFlow->ContentRect;
    if (c.Left <= c.Right)
      c = TRectF{LeftDelta() + std::min(c.Left, 0.0f), TopDelta() + std::min(c.Top, 0.0f),
                 std::max(c.Right + RightDelta(), CalcWidth()), ContentReachBottom(this, c.Bottom, CalcHeight())};
  }
  return result;
}

void TElement::UpdateVAlign() {
  CalcRects();
  const TVAlign va = LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0)->VAlign : vaBaseLine;
  if (va == vaBaseLine || va == vaMiddle)
    VDelta = (InnerHeight - ContentHeight) / 2;
  else if (va == vaBottom)
    VDelta = InnerHeight - ContentHeight;
  else
    VDelta = 0;
  // A cell at least a page high starts its content at its top: centred or
  // bottom-aligned, the content would fall below the page and be lost.
  if (Document && Document->Paged && InnerHeight >= Document->PageBottom) VDelta = 0;
}

// The top margin E's style gives it, as the pass before layout works it out.
float OwnTopMargin(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  TBaseElementStyle* s = E->FStyle;
  if (!s || !s->GeneralProps.Contains(cgMargin) || d == dsInline || d == dsTableRow || d == dsTableRowGroup ||
      d == dsTableCell)
    return 0;
  return s->MarginTop().ToPixels();
}

namespace {

// Less margin than this is float noise from sums of places.
constexpr float kMarginCrumb = 0.01f;

// E's top margin collapsed with Value where E's run sits in Flow. A whole
// pass asks while it places E's line, with the flow's cursor on that line at
// E's top; a local layout of a block inside E finds the cursor where the
// last whole pass left it, lines further on (it took the block before that
// line for E's neighbour, and that pass's end for E's top), so the cursor
// stands on E's line for the question.
float CollapseOnOwnLine(TElement* E, TFlow* Flow, float Value) {
  THtLineBlock* run = E->LineBlocks && E->LineBlocks->Count() > 0 ? E->LineBlocks->GetBlock(0) : nullptr;
  if (!Flow || !run || run->Flow() != Flow || run->Line < 0 || run->Line >= Flow->LineCount() ||
      !Flow->Lines[static_cast<size_t>(run->Line)].IsBlock)
    return E->CollapseTopMargin(Flow, Value);
  const int line = Flow->Line;
  const float y = Flow->CurrentY;
  Flow->Line = run->Line;
  Flow->CurrentY = run->Top;
  const float result = E->CollapseTopMargin(Flow, Value);
  Flow->Line = line;
  Flow->CurrentY = y;
  return result;
}

}  // namespace

void boxrules::LowerTopMarginsAbove(TElement* Root) {
  bool lowered = false;
  // The blocks whose top margin meets their parent's, Root first.
  std::vector<TElement*> chain;
  for (TElement* e = Root; e && TakesPartInCollapsing(e) && e->LineBlocks->Count() > 0;) {
    // Only a flow's first line passes its top margin to the flow's owner.
    if (e->LineBlocks->GetBlock(0)->Line != 0) break;
    auto* p = ObjectAs<TElement>(e->Container);
    if (!p || p == e || !TakesPartInCollapsing(p) || AvoidsFloats(p) || !p->CollapsibleMargin(0) ||
        p->Flags.Contains(efVertical))
      break;
    if (const float own = OwnTopMargin(p); p->MarginTop != own) {
      SetMargin(p, p->MarginTop, own);
      lowered = true;
    }
    chain.push_back(e);
    e = p;
  }
  if (!lowered) return;
  // Each block's own margin passes up again, the outermost first, as the
  // parents' layouts gave them before Root's content: what an ancestor
  // between takes from its own style stays on the blocks above it (a
  // quotation's margin on the division around it), and what Root holds
  // then raises them no further than a whole layout does.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    CollapseOnOwnLine(*it, (*it)->LineBlocks->GetBlock(0)->Flow(), OwnTopMargin(*it));
}

float TElement::CollapseTopMargin(TFlow* Flow, float Value) {
  if (!Flow || !TakesPartInCollapsing(this)) return 0;
  const int L = Flow->Line;
  if (L >= 1 && !Flow->Lines[L - 1].IsBlock) return 0;
  TElement* P = L == 0 ? ObjectAs<TElement>(Container)
                       : (Flow->Lines[L - 1].FirstBox ? Flow->Lines[L - 1].FirstBox->E : nullptr);
  if (!P) return 0;
  if (P == Container) {
    // A parent that is a formatting context of its own (overflow other than
    // visible, a flex box) keeps its children's margins inside.
    if (Container == this || !TakesPartInCollapsing(P) || AvoidsFloats(P) || !P->CollapsibleMargin(0)) return 0;
    const float own = P->MarginTop;
    if (own < 0 || Value < 0) {
      // With a negative margin among them the two collapse to one margin on
      // the parent, and the child starts at the parent's content top.
      SetMargin(P, P->MarginTop, CollapsedMargins(own, Value));
      return Value;
    }
    if (P->MarginTop >= Value) return Value;
    auto* PC = ObjectAs<TElement>(P->Container);
    const float R = PC && PC != P ? CollapseOnOwnLine(P, PC->SelfFlow, Value) : 0;
    // What the collapse before P gives is worked out from places in the
    // flow, which far down a page keep fewer fractional digits: short of
    // Value by less than a hundredth of a pixel it met all of it. Else P
    // keeps a crumb of margin that a layout of the same boxes from
    // elsewhere does not, and the tests for a margin of nought part them.
    if (R >= Value - kMarginCrumb) return R;
    SetMargin(P, P->MarginTop, P->MarginTop + std::max(0.0f, Value - R - own));
    return Value;
  }
  // A table's margin meets its siblings' as a block's does (not its
  // content's: no margin passes out of a table).
  const bool table = DisplayOf(P) == dsTable && !P->OutofFlow();
  if (!table && !P->MarginSet(2)) return 0;
  // Value may be a descendant's top margin passing up through this block
  // (a list item's first paragraph inside a nested list): that margin, not
  // only the block's own, meets the previous sibling's bottom margin.
  const float T = CollapsedMargins(MarginTop, Value);
  // Only a box with nothing between its own top and bottom margins (no
  // border, no padding, no height) lets margins collapse through it: a
  // rule is not empty.
  if (NoContentHeight(P) && P->CollapsibleMargin(0) && P->CollapsibleMargin(2)) {
    if (L < 2) return std::min(T, P->MarginBottom + P->MarginTop);
    // The margins before the empty box, its own two and T are one margin:
    // this block's border box starts that far below the content before.
    const float before = ContentEndBefore(Flow, L - 2);
    const float above = Flow->Lines[L - 1].Y + P->MarginTop - before;
    return Flow->CurrentY + T - (before + CollapsedMargins(CollapsedMargins(above, P->MarginBottom), T));
  }
  float B = P->MarginBottom;
  // A last child's bottom margin reaches past its parent's bottom only
  // where no border, padding or formatting context of the parent holds it.
  if (B == 0 && !table && P->SelfFlow && !P->SizeFlags.Contains(sfFixedHeight) &&
      !P->SizeFlags.Contains(sfDefiniteHeight) && P->CollapsibleMargin(2) && !AvoidsFloats(P)) {
    const THtLineInfo& last = P->SelfFlow->Lines.back();
    if (last.IsBlock && last.FirstBox && last.FirstBox->E->MarginSet(2)) B = last.FirstBox->E->MarginBottom;
  }
  // The previous line already holds the positive part of B; what is given
  // back leaves the two margins one collapsed gap apart.
  return std::max(0.0f, B) + T - CollapsedMargins(B, T);
}

float TElement::CollapseBottomMargin(TFlow* Flow) {
  if (!Flow || !TakesPartInCollapsing(this)) return 0;
  TElement* P = nullptr;
  if (Flow->Line >= Flow->LineCount() - 1)
    P = ObjectAs<TElement>(Container);
  else if (const THtLineInfo& next = Flow->Lines[Flow->Line + 1]; next.IsBlock && next.FirstBox)
    P = next.FirstBox->E;
  if (!P || P != Container || P == this || !TakesPartInCollapsing(P) || AvoidsFloats(P) || !P->CollapsibleMargin(2))
    return 0;
  // The last child's bottom margin and its parent's adjoin and become one,
  // the larger, outside the parent: the child's whole margin leaves the
  // parent's content. (Leaving the part the parent's own margin covered
  // inside doubled the gap after every nested list.)
  const float result = std::max(0.0f, MarginBottom);
  if (MarginBottom > P->MarginBottom) {
    P->OuterRect.Bottom += MarginBottom - P->MarginBottom;
    SetMargin(P, P->MarginBottom, MarginBottom);
  }
  return result;
}

}  // namespace ht
