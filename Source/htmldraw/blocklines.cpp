// TFlow: breaking a flow's run chain into lines and placing block lines.
// Inline content (text, inline boxes, floats) joins this breaker with the
// inline lines; until then runs between blocks share one line that takes
// no height and leaves inline start and end runs unplaced.
#include <algorithm>
#include <cmath>

#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/document.h"
#include "htmldraw/boxrules.h"
#include "htmldraw/element.h"

namespace ht {

namespace {

using namespace boxrules;

bool IsInFlowBlock(const THtLineBlock* R) { return R->InFlow() && R->Flags.Contains(trfBlock); }

// The alignment of a block on a line of its own: auto horizontal margins
// centre it or push it right.
THAlign BlockAlign(TElement* S, TElement* Owner, THAlign OwnerAlign) {
  // The first rule that fits wins: auto margins, then a table's own centring, then the owner. The
  // owner's alignment reaches the block only from a table cell, an element with an align attribute
  // or a center tag; under any other owner the block stays left, even with centred text.
  TBaseElementStyle* s = S->FStyle;
  const bool leftAuto = s && s->MarginLeft().Auto(), rightAuto = s && s->MarginRight().Auto();
  if (leftAuto && rightAuto) return thCenter;
  if (leftAuto) return thRight;
  if (DisplayOf(S) == dsTable && (S->GetAttribute(u"align") == u"center" || (s && s->TextAlign() == thXCenter)))
    return thCenter;
  if (DisplayOf(Owner) != dsTableCell && Owner->GetAttribute(u"align").empty() && Owner->FTag != u"center")
    return thLeft;
  return OwnerAlign;
}


}  // namespace

// The space is the owner's inner width, or inner height when it is vertical, and never below 0.
// With an inner width of 600 and 450 free between floats at CurrentY, 150 is taken and 450
// returned.
float TFlow::CalcLineWidth(bool WithFloats) {
  float taken = 0;
  if (WithFloats && Owner->FFloatMap) {
    float l = 0, r = 0;
    taken = std::round(Owner->InnerWidth - Owner->FFloatMap->FreeWidth(CurrentY, FLineSize.MarginHeight(), l, r));
  }
  const float width = std::round(Owner->Flags.Contains(efVertical) ? Owner->InnerHeight : Owner->InnerWidth);
  return std::max(0.0f, width - taken);
}

void TFlow::BeginLine() {
  *CurrentLine() = THtLineInfo{};
  // Cleared before the width is asked for, since CalcLineWidth searches for floats over the height
  // held here and the previous line's must not count.
  FLineSize = THtLineSize{};
  FLineWidth = CalcLineWidth(true);
}

void TFlow::NextLine() {
  // CalcCurrentLine leaves CurrentY at the top of the line, so the step down by height and bottom
  // margin happens here.
  CurrentY += CurrentLine()->Height + CurrentLine()->BottomMargin;
  ContentHeight = std::max(ContentHeight, CurrentY);
  // Copied before the resize, which may move the lines in memory.
  const THAlign align = CurrentLine()->Align;
  ++Line;
  if (LineCount() <= Line) Lines.resize(static_cast<size_t>(Line) + 1);
  THtLineInfo& l = Lines[static_cast<size_t>(Line)];
  l.Y = CurrentY;
  l.Align = align;
  l.Height = 0;
  CurrentX = 0;
}

// Splits the run chain into lines, each either one in-flow block or the runs between two blocks.
// The result is true when a nested CalcLayout returned true.
bool TFlow::CalcLines() {
  CurrentX = static_cast<float>(TextIndent);
  CurrentY = static_cast<float>(StartY);
  THtLineBlock* start = FirstNonPrintedBlock;
  while (start && start->Flags.Contains(trfHidden)) start = start->NextBlock();
  FirstBlocktoPrint = start;
  bool result = false;
  ContentHeight = 0;
  ContentWidth = 0;
  // The rectangle starts inside out, so that the first box joined to it sets its edges.
  ContentRect = TRectF{400000, 400000, -400000, -400000};
  ContentRect.Left = std::min(ContentRect.Left, CurrentX);
  Line = 0;
  if (Lines.empty()) Lines.resize(1);
  BeginLine();
  while (start) {
    // Fill the line: a block makes a line of its own; anything else
    // waits for inline lines on a line between blocks.
    THtLineBlock* cursor = start;
    bool endedBySelf = false;
    for (THtLineBlock* r = start; r; r = r->NextBlock()) {
      cursor = r;
      if (IsInFlowBlock(r)) {
        // The block is left for the next line. With runs a, b, P, c, where P is a block, the lines
        // are a to b, then P, then c.
        if (r != start) cursor = r->PreviousBlock();
        endedBySelf = true;
        break;
      }
      if (r->InFlow() && !r->IsText() && !r->Flags.Contains(trfProcessed) && r->E) {
        const TDisplayStyle d = DisplayOf(r->E);
        if (d == dsInlineBlock || d == dsTableCell || d == dsInlineFlex || d == dsInlineTable) {
          // Sized here, placed by inline lines.
          r->Left = CurrentX;
          r->Top = CurrentY;
          TRectF& o = r->E->OuterRect;
          // Moves the rectangle to the new corner and keeps its size.
          o = TRectF{r->Left, r->Top, r->Left + o.Width(), r->Top + o.Height()};
          if (r->E->CalcLayout()) result = true;
          r->Flags.Include(trfProcessed);
        }
      }
    }
    const bool last = cursor == LastBlock || !cursor->NextBlock();
    // The full width without floats, unlike FLineWidth from BeginLine.
    const float space = CalcLineWidth(false);
    if (CalcCurrentLine(start, cursor, FLineSize, space, 0, last || endedBySelf, false)) result = true;
    LastBlocktoPrint = cursor->NextBlock();
    // Leaving before NextLine keeps the last line current, which the margin step after the loop
    // relies on.
    if (last) break;
    start = cursor->NextBlock();
    CurrentX = 0;
    NextLine();
    BeginLine();
  }
  PHtLineInfo l = CurrentLine();
  if (l->IsBlock && l->FirstBox && !Owner->SizeFlags.Contains(sfFixedHeight) &&
      !Owner->SizeFlags.Contains(sfDefiniteHeight)) {
    // The last block's bottom margin merges with the owner's, by at most the owner's own margin:
    // 10 on the owner and 16 collapsible on the block take 10 off the height. An owner of fixed or
    // definite height is left out by the test above.
    const float m = std::min(Owner->MarginBottom, static_cast<float>(l->FirstBox->E->CollapseBottomMargin(this)));
    if (m > 0) {
      l->Height -= m;
      ContentHeight -= m;
    }
  }
  return result;
}

// Works in two passes. The first sets Left and Line of the runs from FirstBox to LastBox and
// notices a block; the second, for a block line only, collapses its margin, lays it out and
// measures it. Alignment then shifts the block by the space left over.
bool TFlow::CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& LineSize, float LineSpace,
                            int StartX, bool IsLastLine, bool HasRTL) {
  (void)HasRTL;
  bool result = false;
  DecimalTab = false;
  while (LastBox != FirstBox && LastBox->Flags.Contains(trfHidden)) LastBox = LastBox->PreviousBlock();
  PHtLineInfo L = CurrentLine();
  L->FirstBox = FirstBox;
  L->IsBlock = false;
  L->Y = CurrentY;
  bool countsForHeight = false;
  THAlign ownerAlign = Owner->FStyle ? Owner->FStyle->TextAlign() : thLeft;
  // The last line of a justified text is set left; CalcLines also passes a line that a block ends
  // as a last one.
  L->Align = ownerAlign == thJustify && IsLastLine ? thLeft : ownerAlign;
  CurrentX = static_cast<float>(StartX);
  bool blockLine = false;
  for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
    r->Left = CurrentX;
    r->Line = Line;
    // Runs out of the flow take no width. They are laid out here once, and trfProcessed keeps a
    // later pass from doing it again.
    if (!r->InFlow()) {
      if (!r->Flags.Contains(trfProcessed) && r->E) {
        if (r->E->CalcLayout()) result = true;
        r->Flags.Include(trfProcessed);
      }
    } else {
      if (r->Flags.Contains(trfBlock)) {
        blockLine = true;
        L->FirstBox = r;
        L->IsBlock = true;
        countsForHeight = true;
      }
      CurrentX += r->LogicalWidth;
    }
    if (r == LastBox) break;
  }
  CurrentX = std::fabs(CurrentX);
  L->Width = static_cast<int32_t>(std::ceil(CurrentX));
  // Line height of the gathered runs: none count until inline lines.
  LineSize.Inner = std::max(LineSize.Inner, LineSize.Ascent + LineSize.Descent);
  L->Height = LineSize.Ascent + LineSize.Descent;
  L->Ascent = LineSize.Ascent;
  L->TopMargin = LineSize.AboveTop;
  L->BottomMargin = LineSize.BelowBottom;

  float val = 0;
  if (blockLine) {
    THtLineBlock* run = L->FirstBox;
    TElement* S = run->E;
    // Adjoining margins also collapse when one of them is negative.
    CurrentY -= static_cast<float>(S->CollapseTopMargin(this, RoundInt(S->MarginTop)));
    L->Y = CurrentY;
    L->LeftOffset = L->RightOffset = 0;
    const float deltas = S->InnerDeltaX() + S->OuterDeltaX();
    // Used before and after CalcLayout, as the layout can change the content size; the width only
    // grows. The limit of 1e9 keeps the conversion within 32 bits.
    auto widen = [&] {
      const float w = S->Flags.Contains(efVertical) ? S->ContentHeight : S->ContentWidth + deltas;
      ContentWidth = std::max(ContentWidth, static_cast<int32_t>(std::ceil(std::min(w, 1e9f))));
    };
    widen();
    L->Align = BlockAlign(S, Owner, ownerAlign);
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      r->Top = CurrentY;
      if (r == LastBox) break;
    }
    TRectF& o = S->OuterRect;
    o = TRectF{run->Left, CurrentY, run->Left + o.Width(), CurrentY + o.Height()};
    if (S->CalcLayout()) result = true;
    widen();
    const float borderBox = S->Flags.Contains(efVertical) ? S->BorderRect().Width() : S->BorderRect().Height();
    L->Height = std::max(L->Height, borderBox + std::max(0.0f, S->MarginTop) + std::max(0.0f, S->MarginBottom));
    // The sizes are read after CalcLayout, and the alignment below depends on the width they give.
    run->SetXSize(S->CalcWidth());
    run->SetYSize(S->CalcHeight());
    L->Width = static_cast<int32_t>(std::ceil(std::clamp(run->LogicalWidth, -1e9f, 1e9f)));
  }
  const float left = static_cast<float>(L->LeftOffset), right = static_cast<float>(L->RightOffset);
  const float width = static_cast<float>(L->Width);
  // With a space of 600 and a width of 200, right gives 400 and centre 200. A block 700 wide
  // starts at 0 when centred but at -100 when set right, so it sticks out on the left.
  switch (L->Align) {
    case thRight: val = LineSpace - right - width; break;
    case thCenter:
    case thXCenter: val = left + std::max(0.0f, (LineSpace - left - right - width) / 2); break;
    default: val = left; break;
  }
  // At a surface scale of 1 lines start on whole pixels.
  const THtDocument* doc = Owner->Document;
  if (!doc || !doc->Surface || doc->Surface->ScaleFactor() == 1) val = std::round(val);
  if (blockLine) {
    L->FirstBox->Left += val;
    // Called after the shift, so the element takes its position from the final Left; the content
    // rectangle is extended after that.
    L->FirstBox->E->CalcPosition(this);
    UpdateContentRect(L->FirstBox->R());
  }
  L->LeftOffset = RoundInt(val);
  // Only a line with a block adds to the content height here.
  if (countsForHeight) ContentHeight = std::max(ContentHeight, L->Y + L->Height + L->BottomMargin);
  CurrentY = L->Y;
  return result;
}

}  // namespace ht
