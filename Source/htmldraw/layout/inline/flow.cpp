// A block container's flow: its lines, and the building of its run chain
// with collapsed white space and the container's intrinsic widths.
#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/style/elementstyle.h"

namespace ht {

namespace {

constexpr char16_t SFlowLineIndex[] = u"flow line index out of range";

bool OutOfFlowOrInlineEdge(const THtLineBlock* B) {
  return !B->InFlow() || B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd);
}

bool IsFloat(const THtLineBlock* B) { return !B->InFlow() && StyleFloat(B->E->FStyle) != fNone; }

bool InlineBoxDisplay(TDisplayStyle D) {
  return D == dsInlineBlock || D == dsTable || D == dsTableCell || D == dsInlineFlex || D == dsInlineTable;
}

// A declared width in pixels; False when the width is auto.
bool DeclaredWidth(TElement* E, float& Width) {
  if (!E->FStyle) return false;
  const TMeasure m = E->FStyle->Width();
  if (m.Auto()) return false;
  Width = m.ToPixels();
  return true;
}

}  // namespace

TFlow::TFlow(TElement* AOwner) : Lines(1), Owner(AOwner) {}

TFlow::~TFlow() { Clear(); }

PHtLineInfo TFlow::GetLine(int Index) {
  if (Index < 0 || Index >= LineCount()) throw Exception(SFlowLineIndex);
  return &Lines[static_cast<size_t>(Index)];
}

void TFlow::UpdateContentRect(const TRectF& R) {
  if (R.Left < ContentRect.Left) ContentRect.Left = std::trunc(R.Left);
  if (R.Top < ContentRect.Top) ContentRect.Top = std::trunc(R.Top);
  if (R.Right > ContentRect.Right) ContentRect.Right = std::ceil(R.Right);
  if (R.Bottom > ContentRect.Bottom) ContentRect.Bottom = R.Bottom;
}

// --- the order of the lines -------------------------------------------------------------

bool TFlow::PaintsInsideBox(TElement* E, float* Reach) {
  const TBaseElementStyle* s = E->FStyle;
  if (!s || E->IsText() || E->IsReplacedElement() || E->OverflowData || E->MarginTop < 0 || E->MarginBottom < 0)
    return false;
  if (E->Flags.Contains(efStackingContext) || E->Flags.Contains(efHasOutOfFlowElements) ||
      E->Flags.Contains(efVertical))
    return false;
  auto* st = const_cast<TBaseElementStyle*>(s);
  if (st->HasTransform() || !st->NoShadow() || st->PropertySet.Contains(cspOutline) ||
      st->PropertySet.Contains(cspOutlineStyle))
    return false;
  // What its lines reach, in its margin box's frame, stays within it.
  if (Reach) *Reach = 0;
  if (const TFlow* f = E->SelfFlow) {
    const TRectF& cr = f->ContentRect;
    if (cr.Left > cr.Right) return true;
    const float out = std::max(-cr.Top, cr.Bottom - E->OuterRect.Height());
    if (out <= 0.01f) return true;
    if (!Reach) return false;
    *Reach = out;
  }
  return true;
}

void TFlow::BoxChanged(TElement* E) {
  if (!E || !E->LineBlocks || E->LineBlocks->Count() == 0) return;
  TFlow* f = E->LineBlocks->GetBlock(0)->Flow();
  if (!f) return;
  f->ForgetLinesFrom(E->LineBlocks->GetBlock(0)->Line);
  float reach = 0;
  if (f->LinesOrdered >= 1 && (E->LineBlocks->Count() != 1 || !PaintsInsideBox(E, &reach) || reach > f->OrderSlack))
    f->LinesOrdered = -1;
}

// --- building ------------------------------------------------------------------------

void TFlow::Clear() {
  LinesOrdered = -1;
  AboveKnown = 0;
  Below = {};
  for (THtLineBlock *r = FirstBlock, *n; r; r = n) {
    n = r->FNextBlock;
    r->FNextBlock = r->FPreviousBlock = nullptr;
    r->FFlow = nullptr;
  }
  FirstBlock = LastBlock = nullptr;
  FLastSignificant = nullptr;
  FLastSignificantKnown = true;
}

void TFlow::Unlink(THtLineBlock* ABlock) {
  LinesOrdered = -1;
  // What is known of the lines before the run's stays: it was worked out
  // from the runs before that line's first. Of a run on no line of the
  // flow nothing is kept.
  const int line = ABlock->Line;
  if (line >= 0 && line < LineCount()) {
    ForgetLinesFrom(line);
    // The line's record names no run that left the chain: the run may be
    // freed before the next layout, and the lines above a later one are
    // worked out again from the records.
    THtLineInfo& l = Lines[static_cast<size_t>(line)];
    if (l.FirstBox == ABlock) {
      THtLineBlock* n = ABlock->FNextBlock;
      l.FirstBox = n && n->Line == line ? n : nullptr;
    }
  } else {
    AboveKnown = 0;
    Below = {};
  }
  THtLineBlock* p = ABlock->FPreviousBlock;
  THtLineBlock* n = ABlock->FNextBlock;
  if (p) p->FNextBlock = n;
  if (n) n->FPreviousBlock = p;
  if (FirstBlock == ABlock) FirstBlock = n;
  if (LastBlock == ABlock) LastBlock = p;
  // The print marks bound a range from their run on: the next run takes
  // the place.
  for (THtLineBlock** mark : {&FirstBlocktoPrint, &LastBlocktoPrint, &FirstNonPrintedBlock})
    if (*mark == ABlock) *mark = n;
  if (FLastSignificant == ABlock) FLastSignificantKnown = false;
  ABlock->FNextBlock = ABlock->FPreviousBlock = nullptr;
  ABlock->FFlow = nullptr;
}

void TFlow::InsertAfter(THtLineBlock* Pos, THtLineBlock* ABlock) {
  LinesOrdered = -1;
  AboveKnown = 0;
  Below = {};
  HT_ASSERT(Pos != ABlock, "htmldraw");
  ABlock->RemoveFromFlow();
  THtLineBlock* n = Pos->FNextBlock;
  ABlock->FPreviousBlock = Pos;
  ABlock->FNextBlock = n;
  Pos->FNextBlock = ABlock;
  if (n) n->FPreviousBlock = ABlock;
  ABlock->FFlow = this;
  if (LastBlock == Pos) LastBlock = ABlock;
  FLastSignificantKnown = false;
}

void TFlow::InsertBefore(THtLineBlock* Pos, THtLineBlock* ABlock) {
  if (THtLineBlock* p = Pos->FPreviousBlock) {
    InsertAfter(p, ABlock);
    return;
  }
  LinesOrdered = -1;
  AboveKnown = 0;
  Below = {};
  HT_ASSERT(Pos != ABlock, "htmldraw");
  ABlock->RemoveFromFlow();
  ABlock->FPreviousBlock = nullptr;
  ABlock->FNextBlock = Pos;
  Pos->FPreviousBlock = ABlock;
  ABlock->FFlow = this;
  for (THtLineBlock** mark : {&FirstBlock, &FirstBlocktoPrint, &FirstNonPrintedBlock})
    if (*mark == Pos) *mark = ABlock;
  FLastSignificantKnown = false;
}

void TFlow::Reset() {
  Clear();
  float indent = 0;
  if (TBaseElementStyle* s = Owner ? Owner->FStyle : nullptr) {
    const TMeasure m = s->TextIndent();
    indent = m.FMUnit == muPercent ? m.FValue * Owner->InnerWidth / 100 : m.ToPixels();
    // Clamped before it becomes whole pixels: indents far outside any
    // layout still add up within range.
    if (!std::isfinite(indent)) indent = 0;
    TextIndent = static_cast<int32_t>(std::lround(std::clamp(indent, -1e9f, 1e9f)));
    // Room for the bullet of a list item whose marker sits inside.
    if (s->fDisplay == dsListItem && s->ListStylePosition() == lspInside && s->ListStyleType() != lstNone)
      TextIndent += 20;
  } else {
    TextIndent = 0;
  }
  MinWidth = MaxContentWidth = UnbreakableWidth = LineMaxWidth = static_cast<float>(TextIndent);
  FloatsWidth = 0;
  ContentWidth = TextIndent;
  ContentRect = TRectF{0, 0, 0, 0};
}

THtLineBlock* TFlow::LastSignificant() {
  if (!FLastSignificantKnown) {
    FLastSignificant = LastBlock;
    while (FLastSignificant && OutOfFlowOrInlineEdge(FLastSignificant)) {
      ++LineRunSteps;
      FLastSignificant = FLastSignificant->PreviousBlock();
    }
    FLastSignificantKnown = true;
  }
  return FLastSignificant;
}

bool TFlow::AddBlock(THtLineBlock* ABlock, std::optional<TCSSWordBreak>* AWordBreak) {
  ++LineRunSteps;
  LinesOrdered = -1;
  AboveKnown = 0;
  Below = {};
  ABlock->RemoveFromFlow();
  // Out-of-flow boxes and inline edges take no part in collapsing.
  THtLineBlock* last = LastSignificant();
  const THtTextRunFlags& f = ABlock->Flags;
  if (f.Contains(trfCollapsible) &&
      (!last || last->Flags.Contains(trfCollapsible) || last->Flags.Contains(trfBlock) || last->IsLineBreak())) {
    ABlock->LogicalWidth = 0;
    if ((!f.Contains(trfBreakBefore) && !f.Contains(trfBreakAfter)) || !last ||
        last->Flags.Contains(trfBreakAfter)) {
      ABlock->Flags.Include(trfHidden);
      return false;
    }
  }
  if (f.Contains(trfBlock) && ABlock->InFlow()) {
    // Collapsible white space before a block leaves the chain.
    THtLineBlock* r = LastBlock;
    while (r) {
      if (!r->InFlow() || r->Flags.Contains(trfInlineStart)) {
        r = r->PreviousBlock();
        continue;
      }
      if (!r->Flags.Contains(trfCollapsible)) break;
      THtLineBlock* p = r->PreviousBlock();
      UnbreakableWidth -= r->LogicalWidth;
      LineMaxWidth -= r->LogicalWidth;
      r->Flags.Include(trfHidden);
      Unlink(r);
      r = p;
    }
    FLastSignificantKnown = false;
    last = LastSignificant();
  }
  ABlock->FPreviousBlock = LastBlock;
  if (LastBlock)
    LastBlock->FNextBlock = ABlock;
  else
    FirstBlock = ABlock;
  LastBlock = ABlock;
  ABlock->FFlow = this;
  if (!OutOfFlowOrInlineEdge(ABlock)) FLastSignificant = ABlock;

  if (ABlock->IsLineBreak()) {
    MinWidth = std::max(MinWidth, UnbreakableWidth);
    MaxContentWidth = std::max(MaxContentWidth, LineMaxWidth);
    UnbreakableWidth = LineMaxWidth = FloatsWidth = 0;
  }
  TElement* e = ABlock->E;
  const bool isFloat = IsFloat(ABlock);
  // An element's horizontal padding, border and margin count only for
  // boxes and floats; most runs are text.
  const auto deltasOf = [e] { return e->InnerDeltaX() + e->OuterDeltaX(); };
  if (f.Contains(trfBlock) && !isFloat) {
    if (!ABlock->InFlow()) return true;  // absolutely positioned
    const float deltas = deltasOf();
    UnbreakableWidth = std::max(UnbreakableWidth, e->MinContentWidth() + deltas);
    MinWidth = std::max(MinWidth, UnbreakableWidth);
    TBaseElementStyle* os = Owner ? Owner->FStyle : nullptr;
    if (os && os->fDisplay == dsFlex) {
      const TCSSFlexDirection d = os->FlexDirection();
      const float w = e->MaxContentWidth() + deltas;
      if (d == fdRow || d == fdRowReverse)
        LineMaxWidth += w;
      else
        LineMaxWidth = std::max(LineMaxWidth, w);
    } else {
      UnbreakableWidth = 0;
      LineMaxWidth = std::max(
          LineMaxWidth, e->SizeFlags.Contains(sfFixedWidth) ? ABlock->XSize() : e->MaxContentWidth() + deltas);
      LineMaxWidth = std::max(LineMaxWidth, FloatsWidth);
      MaxContentWidth = std::max(MaxContentWidth, LineMaxWidth);
      LineMaxWidth = FloatsWidth = 0;
    }
    return true;
  }
  if (f.Contains(trfTab)) LineMaxWidth = std::max(UnbreakableWidth, CustomTabStop(ABlock, ABlock, LineMaxWidth));
  float minC, maxC;
  const TDisplayStyle disp = e->FStyle ? e->FStyle->fDisplay : dsInline;
  if (ABlock->IsText() || !InlineBoxDisplay(disp)) {
    TBaseElementStyle* s = e->FStyle;
    const TWhiteSpace ws = s ? s->WhiteSpace : wsNormal;
    // Whether the run may break anywhere decides only what a run of some
    // width adds to the unbreakable width: an inline edge without margin,
    // border or padding (most spans) adds nothing either way, and is spared
    // the inherited look-up.
    const bool widthCounts = ABlock->LogicalWidth != 0 || std::signbit(ABlock->LogicalWidth);
    const auto wordBreaks = [s, e, AWordBreak] {
      TCSSWordBreak wb;
      if (!AWordBreak)
        wb = boxrules::InheritedWordBreak(s, e->Document);
      else if (*AWordBreak)
        wb = **AWordBreak;
      else
        *AWordBreak = wb = boxrules::InheritedWordBreak(s, e->Document);
      return wb == wbBreakWord || wb == wbBreakAll;
    };
    const bool breaksAnywhere =
        widthCounts && s && (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap) && wordBreaks();
    minC = breaksAnywhere ? 0 : ABlock->LogicalWidth;
    maxC = ABlock->LogicalWidth;
    if (isFloat) {
      const float deltas = deltasOf();
      FloatsWidth += std::max(ABlock->LogicalWidth, e->MaxContentWidth() + deltas);
    }
  } else {
    const float deltas = deltasOf();
    minC = e->MinContentWidth() + deltas;
    maxC = std::max(minC, deltas + e->MaxContentWidth());
  }
  LineMaxWidth += maxC;
  if (isFloat) return true;
  const TWhiteSpace ows = Owner && Owner->FStyle ? Owner->FStyle->WhiteSpace : wsNormal;
  const bool breakBefore =
      ows != wsNowrap && ows != wsPre &&
      ((f.Contains(trfBreakBefore) && !(last && last->Flags.Contains(trfProhibitRightBreak))) ||
       (!f.Contains(trfProhibitLeftBreak) && last && last->Flags.Contains(trfBreakAfter)));
  if (!breakBefore) {
    UnbreakableWidth += minC;
  } else {
    MinWidth = std::max(MinWidth, UnbreakableWidth);
    UnbreakableWidth = minC;
  }
  return true;
}

void TFlow::UpdateMinMax() {
  for (THtLineBlock* r = LastBlock; r && r != FirstBlock; r = r->PreviousBlock()) {
    if (!r->InFlow()) continue;
    if (r->Flags.Contains(trfCollapsible)) {
      UnbreakableWidth -= r->LogicalWidth;
      LineMaxWidth -= r->LogicalWidth;
      r->Flags.Include(trfHidden);
      r->LogicalWidth = 0;
      continue;
    }
    if (r->Flags.Contains(trfInlineStart) || r->Flags.Contains(trfInlineEnd)) continue;
    break;
  }
  MinWidth = std::max(MinWidth, UnbreakableWidth);
  LineMaxWidth = std::max(LineMaxWidth, FloatsWidth);
  MaxContentWidth = std::max(MaxContentWidth, LineMaxWidth);
  float w = 0;
  if (Owner && StyleFloat(Owner->FStyle) != fNone && DeclaredWidth(Owner, w))
    MaxContentWidth = std::min(MaxContentWidth, w);
  if (Owner && Owner->IsReplacedElement() && DeclaredWidth(Owner, w)) {
    MinWidth = std::min(MinWidth, w);
    MaxContentWidth = std::min(MaxContentWidth, w);
  }
}

}  // namespace ht
