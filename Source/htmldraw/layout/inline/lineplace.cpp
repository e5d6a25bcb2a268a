// TFlow: placing one broken line. Directions of neutral runs are resolved,
// runs written against the line direction keep their own order, spaces
// stretch for justified text, the line height comes from the runs' metrics
// and line-heights, a block-level box on a line of its own is laid out, and
// every run gets its place along and across the line.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/measure.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/outgrowprobe.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/style/elementstyle.h"

namespace ht {

namespace {

using namespace boxrules;

// Whether E's own style declares a vertical-align: the edges of an inline
// element without one are not raised (BaselineRaise).
bool DeclaresVAlign(const TElement* E) { return E->FStyle && E->FStyle->PropertySet.Contains(cspVerticalAlign); }

// ContentRect takes in run R's box as TFlow::UpdateContentRect(R->R())
// does; every run of a line passes here, so it is done in place.
void TakeInRun(TRectF& Content, const THtLineBlock* R) {
  const bool vertical = R->E && R->E->Flags.Contains(efVertical);
  const float l = vertical ? R->Top : R->Left, t = vertical ? R->Left : R->Top;
  const float r = R->Left + (vertical ? R->LogicalHeight : R->LogicalWidth);
  const float b = R->Top + (vertical ? R->LogicalWidth : R->LogicalHeight);
  if (l < Content.Left) Content.Left = std::trunc(l);
  if (t < Content.Top) Content.Top = std::trunc(t);
  if (r > Content.Right) Content.Right = std::ceil(r);
  if (b > Content.Bottom) Content.Bottom = b;
}

// The alignment of a block on a line of its own: auto horizontal margins
// centre it or push it right.
THAlign BlockAlign(TElement* S, TElement* Owner, THAlign OwnerAlign) {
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

// The narrowest outer width S can take beside floats. A declared length, or a
// percentage of a container whose width is definite, gives S the width it is
// laid out at again whatever room the floats leave: it cannot narrow.
float MinBoxWidth(TElement* S) {
  float w = S->SelfFlow ? S->SelfFlow->MinWidth : 0;
  if (S->FStyle) {
    const TMeasure cw = S->FStyle->Width();
    const bool ofDefinite = cw.FMUnit == muPercent && !cw.Auto() && S->Container &&
                            S->Container->SizeFlags.Contains(sfDefiniteWidth);
    if (!cw.Relative() || ofDefinite) w = std::max(w, S->InnerWidth);
  }
  return w + S->InnerDeltaX() + S->OuterDeltaX();
}

float Finite(float V) { return std::isfinite(V) ? std::clamp(V, -1e9f, 1e9f) : 0.0f; }

// The float edges of a band of Owner's lines, in whole pixels.
int LeftEdge(TElement* Owner, float Y1, float Y2) { return RoundInt(Owner->GetLeft(Y1, Y2)); }
int RightEdge(TElement* Owner, float Y1, float Y2) { return RoundInt(Owner->GetRight(Y1, Y2)); }

// The sides a line break clears (1 left, 2 right). A break is a text
// element borrowing its parent's style, so its own declarations (its style
// attribute, and what its clear attribute added) are read here.
uint8_t BreakClear(TElement* Br) {
  uint8_t clear = 0;
  for (const String& text : {Br->GetAttribute(u"style"), Br->VirtualSelfStyle()}) {
    const String decls = LowerCase(text);
    for (size_t at = 0; at < decls.size();) {
      size_t end = decls.find(u';', at);
      if (end == String::npos) end = decls.size();
      const StringView decl = StringView(decls).substr(at, end - at);
      at = end + 1;
      const size_t colon = decl.find(u':');
      if (colon == StringView::npos || Trim(decl.substr(0, colon)) != u"clear") continue;
      const String v = Trim(decl.substr(colon + 1));
      clear = v == u"left" ? 1 : v == u"right" ? 2 : v == u"both" ? 3 : 0;
    }
  }
  return clear;
}

// The room a line break that clears adds below its line L: the next line,
// or the block's end, comes below the floats it names.
float ClearanceAfter(TElement* Owner, const THtLineInfo& L, THtLineBlock* FirstBox, THtLineBlock* LastBox) {
  if (!Owner->FFloatMap) return 0;
  for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
    TElement* e = r->E;
    const uint8_t clear = r->IsLineBreak() && e && e->FTag == u"br" ? BreakClear(e) : 0;
    if (clear) {
      const float bottom = L.Y + L.Height + L.BottomMargin;
      float lt = 0, rt = 0;
      const float y = Owner->FFloatMap->FindPlace(0, bottom, 0, e, lt, rt, clear & 1, clear & 2);
      return std::max(0.0f, Finite(y - bottom));
    }
    if (r == LastBox) break;
  }
  return 0;
}

float PercentOf(const TMeasure& M, float Base) {
  return Finite(M.FMUnit == muPercent ? M.FValue * Base / 100 : M.ToPixels());
}

}  // namespace

void TFlow::ResolveBidi(THtLineBlock* FirstBox, THtLineBlock* LastBox) {
  const bool rtlOwner = Owner->FStyle && Owner->FStyle->Direction() == cdRTL;
  const THtTextRunBidi embedding = rtlOwner ? bdRTL : bdLTR;
  THtTextRunBidi strong = embedding;
  for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
    if (r->Bidi == bdLTR || r->Bidi == bdRTL) {
      strong = r->Bidi;
    } else {
      // A neutral run between runs of one direction takes it; at a change
      // of direction or at the end it takes the paragraph's.
      const THtLineBlock* n = r->NextBlock();
      r->Bidi = n && (n->Bidi == bdNeutral || n->Bidi == bdWeakLRT || n->Bidi == strong) ? strong : embedding;
    }
    if (r == LastBox) break;
  }
}

void TFlow::CalcLineHeight(PHtLineInfo L, THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& Size,
                           bool HasText, bool HasInlineBox) {
  // In standards mode a line of inline content starts from its owner's
  // font (the strut): a lone picture stands on a baseline with the font's
  // descent below it.
  THtDocument* doc = Owner->Document;
  if ((HasText || HasInlineBox) && doc && !doc->QuirksModeFlag)
    if (auto* es = ObjectAs<TElementStyle>(Owner->FStyle))
      if (THtFont* f = es->GetFont()) {
        Size.Ascent = std::max(Size.Ascent, f->Ascent);
        Size.Descent = std::max(Size.Descent, f->LineHeight - f->Ascent);
      }
  Size.Inner = std::max(Size.Inner, Size.Ascent + Size.Descent);
  TMeasure ownerLh;
  if ((HasText || HasInlineBox) && DeclaredLineHeight(Owner, ownerLh)) {
    float height = 0;
    const TElement* last = nullptr;
    TMeasure lh;
    bool declared = false;
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      ++LineRunSteps;
      if (r->InFlow()) {
        TElement* e = r->E;
        if (e != last) {
          declared = DeclaredLineHeight(e, lh);
          if (!declared) lh = ownerLh;
          last = e;
        }
        const TDisplayStyle d = DisplayOf(e);
        const TWhiteSpace ws = e->FStyle ? e->FStyle->WhiteSpace : wsNormal;
        const bool keepsBlanks = ws == wsNowrap || ws == wsPre || ws == wsPreWrap;
        float c = 0;
        if (e->IsReplacedElement() || (!r->IsText() && (d == dsInlineBlock || d == dsInlineFlex))) {
          c = r->LogicalHeight;
        } else if (lh.FMUnit == muNone && !lh.Calc) {
          const bool counts = r->IsText() && !r->Flags.Contains(trfHidden) &&
                              (keepsBlanks || !r->Flags.Contains(trfBlank));
          if (counts)
            c = (e->FStyle ? e->FStyle->IntFontSize : 0) * lh.FValue;
          else if (!r->IsText() && !r->Flags.Contains(trfHidden) && !r->Flags.Contains(trfBlank) &&
                   (d == dsInlineBlock || d == dsInlineTable))
            c = r->LogicalHeight;
        } else if (!IsEdge(r) || r->IsText()) {
          c = lh.ToPixels();
        }
        height = std::max(height, Finite(c));
      }
      if (r == LastBox) break;
    }
    if (HasInlineBox) height = std::max(height, Size.Inner);
    Size.Inner = height;
  }
  // Half the leading above the text, half below.
  const float d = Size.Inner - (Size.Ascent + Size.Descent);
  if (d != 0) {
    Size.Ascent += d / 2;
    Size.Descent += d / 2;
  }
  if (Size.Descent < 0) {
    Size.Ascent += Size.Descent;
    Size.Descent = 0;
  }
  if (Size.Ascent < 0) {
    Size.Descent += Size.Ascent;
    Size.Ascent = 0;
  }
  Size.Ascent = std::max(Size.Ascent, Size.RaisedAbove);
  Size.Descent = std::max(Size.Descent, Size.RaisedBelow);
  Size.AboveTop = std::max(Size.AboveTop, Size.MarginAscent - Size.Ascent);
  Size.BelowBottom = std::max(Size.BelowBottom, Size.MarginDescent - Size.Descent);
  const float g = Size.Outer - (Size.Ascent + Size.Descent + Size.AboveTop + Size.BelowBottom);
  if (g > 0) {
    Size.AboveTop += g / 2;
    Size.BelowBottom += g / 2;
  }
  L->Height = Size.Ascent + Size.Descent;
  L->Ascent = Size.Ascent;
  L->TopMargin = Size.AboveTop;
  L->BottomMargin = Size.BelowBottom;
}

// What crosses the steps of placing one line.
struct TFlow::TLinePlace {
  THtLineBlock* FirstBox;
  THtLineBlock* LastBox;
  THtLineSize& LineSize;
  float LineSpace;
  int StartX;
  bool IsLastLine, HasRTL;
  TBaseElementStyle* os = nullptr;
  PHtLineInfo L = nullptr;
  bool rtl = false;
  THAlign ownerAlign = thLeft;
  // The line holds one block box.
  bool blockLine = false;
  bool countsForHeight = false, hasText = false, hasInlineBox = false;
  // The line's offset from the left edge after alignment.
  float val = 0, left = 0, right = 0;
  bool result = false;
};

bool TFlow::CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& LineSize, float LineSpace,
                            int StartX, bool IsLastLine, bool HasRTL) {
  TLinePlace P{FirstBox, LastBox, LineSize, LineSpace, StartX, IsLastLine, HasRTL};
  BeginLinePlace(P);
  if (P.L->Align == thJustify) JustifyLine(P);
  WalkLineRuns(P);
  CalcLineHeight(P.L, P.FirstBox, P.LastBox, P.LineSize, P.hasText, P.hasInlineBox);
  if (P.blockLine) {
    PlaceBlockLine(P);
  } else {
    THtDocument* doc = Owner->Document;
    PHtLineInfo L = P.L;
    if (doc && doc->Paged && !Owner->InFixedBox()) doc->PageHasContent = true;
    L->LeftOffset = LeftEdge(Owner, CurrentY, CurrentY + L->Height - 0.1f);
    if (Line == 0) L->LeftOffset += TextIndent;
    L->RightOffset = RightEdge(Owner, CurrentY, CurrentY + L->Height);
    ContentWidth = std::max(ContentWidth, L->Width);
    if (Line == 0) ContentWidth = std::max(ContentWidth, L->Width + TextIndent);
  }
  AlignLine(P);
  PositionLineRuns(P);
  PHtLineInfo L = P.L;
  L->LeftOffset = RoundInt(P.val);
  if (!P.blockLine) L->BottomMargin += ClearanceAfter(Owner, *L, P.FirstBox, P.LastBox);
  if (P.countsForHeight) {
    ContentHeight = std::max(ContentHeight, L->Y + L->Height + L->BottomMargin);
    NoteFlowHeight(Owner, ContentHeight);
  }
  CurrentY = L->Y;
  return P.result;
}

// The line record started, its direction and alignment chosen.
void TFlow::BeginLinePlace(TLinePlace& P) {
  DecimalTab = false;
  while (P.LastBox != P.FirstBox && P.LastBox->Flags.Contains(trfHidden)) P.LastBox = P.LastBox->PreviousBlock();
  P.os = Owner->FStyle;
  const bool rtlOwner = P.os && TElementStyle::DirectionIn(P.os, Owner->Document) == cdRTL;
  if (P.FirstBox != P.LastBox && (P.HasRTL || rtlOwner)) ResolveBidi(P.FirstBox, P.LastBox);
  PHtLineInfo L = P.L = CurrentLine();
  L->FirstBox = P.FirstBox;
  L->IsBlock = false;
  L->Y = CurrentY;

  P.rtl = rtlOwner;
  for (THtLineBlock* r = P.FirstBox; r && !P.rtl; r = r->NextBlock()) {
    if (r->IsText() && r->Bidi != bdNeutral && r->Bidi != bdWeakLRT) {
      P.rtl = r->Bidi == bdRTL;
      break;
    }
    if (r == P.LastBox) break;
  }
  P.ownerAlign = P.os ? P.os->TextAlign() : thLeft;
  L->Align = P.ownerAlign == thJustify && P.IsLastLine ? (P.rtl ? thRight : thLeft) : P.ownerAlign;
  CurrentX = static_cast<float>(P.StartX);
}

// The line's spaces stretched (or shrunk) so that its runs fill it; the
// blanks that end the line keep their width.
void TFlow::JustifyLine(TLinePlace& P) {
  PHtLineInfo L = P.L;
  THtLineBlock* const FirstBox = P.FirstBox;
  THtLineBlock* const LastBox = P.LastBox;
  // The last run before the blanks that end the line.
  THtLineBlock* beforeTrailing = LastBox;
  while (beforeTrailing != FirstBox && (beforeTrailing->Flags.Contains(trfSpace) || beforeTrailing->Flags.Contains(trfInlineEnd)))
    beforeTrailing = beforeTrailing->PreviousBlock();
  L->LeftOffset = LeftEdge(Owner, CurrentY, CurrentY + L->Height);
  L->RightOffset = RightEdge(Owner, CurrentY, CurrentY + L->Height);
  float used = static_cast<float>(P.StartX), spaces = 0;
  for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
    if (!r->Flags.Contains(trfBlock) && r->InFlow()) used += r->LogicalWidth;
    if (r->Flags.Contains(trfSpace) && r->InFlow()) spaces += r->LogicalWidth;
    if (r == LastBox) break;
  }
  for (THtLineBlock* r = LastBox; r != beforeTrailing; r = r->PreviousBlock()) {
    used -= r->LogicalWidth;
    if (r->Flags.Contains(trfSpace)) spaces -= r->LogicalWidth;
  }
  float factor = 1;
  if (spaces > 0) {
    const float indent = Line == 0 ? static_cast<float>(TextIndent) : 0;
    factor = (P.LineSpace - static_cast<float>(L->LeftOffset + L->RightOffset) - indent - used + spaces) / spaces;
    // An overfull line shrinks its spaces to nothing, never below: a
    // negative width would read as a blank hanging at the line end.
    factor = std::max(0.0f, Finite(factor));
  }
  for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
    if (r->Flags.Contains(trfSpace) && r->InFlow()) r->LogicalWidth *= factor;
    if (r == beforeTrailing) break;
  }
}

// The runs set side by side from the pen (runs against the line direction
// laid back to front), tabs advanced to their stops, boxes out of flow laid
// out; notes what the line holds.
void TFlow::WalkLineRuns(TLinePlace& P) {
  PHtLineInfo L = P.L;
  THtLineBlock* const FirstBox = P.FirstBox;
  THtLineBlock* const LastBox = P.LastBox;
  const bool rtl = P.rtl;
  const THtTextRunBidi own = rtl ? bdRTL : bdLTR, opposite = rtl ? bdLTR : bdRTL;
  THtLineBlock* segment = nullptr;
  float tabEnd = -1;
  const bool tabStops = P.os && (P.os->TabStops() || !P.os->TabInterval().Auto());
  // Runs against the line direction, from Seg to Last, are laid back to
  // front from the pen so they read in their own order.
  auto placeSegment = [&](THtLineBlock* Seg, THtLineBlock* Last) {
    float pos = CurrentX;
    for (THtLineBlock* s = Seg; s; s = s->NextBlock()) {
      if (s->InFlow()) pos += rtl ? s->LogicalWidth : -s->LogicalWidth;
      s->Left = pos;
      if (s == Last) break;
    }
  };
  // An inline element that opens on this line has its end run take the line
  // too (until a later line takes it). The end run is mostly on this line
  // and the walk reaches it: only the elements still open when the walk
  // ends, or when a box laid out on the way may ask, look up theirs (a
  // cache miss or two each on a long paragraph).
  TElement* open[16];
  int opened = 0;
  const auto closeOpened = [&] {
    for (int i = 0; i < opened; ++i)
      if (open[i]->LineBlocks->Count() > 1) open[i]->LineBlocks->GetBlock(1)->Line = Line;
    opened = 0;
  };
  for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
    ++LineRunSteps;
    r->Left = CurrentX;
    r->Line = Line;
    if (r->Flags.Contains(trfInlineStart)) {
      if (opened == static_cast<int>(std::size(open))) closeOpened();
      open[opened++] = r->E;
    } else if (opened > 0 && r->Flags.Contains(trfInlineEnd) && open[opened - 1] == r->E) {
      --opened;
    }
    if (!r->InFlow()) {
      closeOpened();
      if (!r->Flags.Contains(trfProcessed) && r->E) {
        if (r->E->CalcLayout()) P.result = true;
        r->Flags.Include(trfProcessed);
      }
    } else {
      if (r->Flags.Contains(trfBlock)) {
        P.blockLine = true;
        L->FirstBox = r;
        L->IsBlock = true;
        P.countsForHeight = true;
      } else {
        if (r->IsLineBreak() || !(r->Flags.Contains(trfBlank) || r->Flags.Contains(trfInlineEnd)))
          P.countsForHeight = true;
        // Once the line is known to hold text (or an inline box), the runs
        // after are not asked again: their elements and styles stay
        // untouched.
        // (The edges of an inline element are never a box of their own.)
        if (!r->IsText()) {
          if (!P.hasInlineBox && !IsEdge(r))
            P.hasInlineBox = r->E->IsReplacedElement() || InlineLevelBox(DisplayOf(r->E));
        } else if (!P.hasText) {
          // A blank is text where its white space is kept.
          P.hasText = !r->Flags.Contains(trfBlank) ||
                      (r->E->FStyle && (r->E->FStyle->WhiteSpace == wsPre || r->E->FStyle->WhiteSpace == wsPreWrap));
        }
      }
      if (r->Bidi == opposite && r != LastBox) {
        if (!segment) segment = r;
      } else if (r->Bidi == own && segment) {
        placeSegment(segment, r->PreviousBlock());
        segment = nullptr;
      }
      CurrentX += rtl ? -r->LogicalWidth : r->LogicalWidth;
      if (r->Flags.Contains(trfTab) && tabStops) {
        // (The 2-pixel step keeps two tabs from sharing a stop.)
        const float w = r->LogicalWidth;
        if (CurrentX - w == tabEnd) CurrentX += 2;
        const float before = r->Left;
        const float stop = CustomTabStop(r, LastBox, CurrentX - w);
        // No stop found: the tab keeps its own width.
        CurrentX = stop <= CurrentX - w ? CurrentX : stop;
        tabEnd = CurrentX;
        r->LogicalWidth = CurrentX - before;
      } else if (DecimalTab && r->IsText()) {
        r->Left -= DecimalTabWidth(r);
        DecimalTab = false;
      }
    }
    if (r == LastBox) break;
  }
  closeOpened();
  if (segment) placeSegment(segment, LastBox);
  // What follows a block box on its line (the end runs of the inline
  // elements around it) starts the line after it, at the line's start: not
  // past the block's width, which the block's layout has yet to give (a
  // width of an earlier layout, or none at all).
  if (P.blockLine)
    for (THtLineBlock* r = L->FirstBox; r != LastBox;) {
      r = r->NextBlock();
      r->Left = L->FirstBox->Left;
    }

  for (THtLineBlock* r = LastBox; r != FirstBox && r->Flags.Contains(trfSpace) && r->Flags.Contains(trfBlank);
       r = r->PreviousBlock())
    CurrentX += rtl ? r->LogicalWidth : -r->LogicalWidth;
  CurrentX = std::fabs(CurrentX);
  L->Width = WholeWidth(CurrentX);
}

// A line that holds one block box: its top margin collapsed, cleared past
// floats and narrowed beside them, the box laid out in it.
void TFlow::PlaceBlockLine(TLinePlace& P) {
  PHtLineInfo L = P.L;
  const float LineSpace = P.LineSpace;
  THtLineBlock* run = L->FirstBox;
  TElement* S = run->E;
  // Adjoining margins also collapse when one of them is negative.
  CurrentY -= S->CollapseTopMargin(this, S->MarginTop);
  const uint8_t clear = S->FStyle && S->OwnsStyle() ? S->FStyle->Clear : 0;
  float lt = 0, rt = 0;
  // Clearance brings the border box, not the margin box, below the
  // floats: a top margin that already reaches past them adds nothing.
  if (clear && Owner->FFloatMap) {
    const float margin = std::max(0.0f, S->MarginTop);
    const float below = Owner->FFloatMap->FindPlace(0, CurrentY + margin, 0, S, lt, rt, clear & 1, clear & 2);
    CurrentY = std::max(CurrentY, below - margin);
  }
  L->Y = CurrentY;
  L->LeftOffset = L->RightOffset = 0;
  const bool avoids = AvoidsFloats(S);
  if (avoids && Owner->FFloatMap) {
    // Floats beside the border box narrow it, not those beside its top
    // margin only: a float that ended above the box leaves it whole.
    const float h = std::max(L->Height, S->CalcHeight());
    const float top = CurrentY + S->MarginTop, bottom = std::max(top, CurrentY + h - std::max(0.0f, S->MarginBottom));
    L->LeftOffset = LeftEdge(Owner, top, bottom);
    L->RightOffset = RightEdge(Owner, top, bottom);
    const float sides = static_cast<float>(L->LeftOffset + L->RightOffset);
    if (sides > 0 && LineSpace <= sides + run->LogicalWidth) {
      if (LineSpace - sides <= MinBoxWidth(S)) {
        // Too narrow beside the floats: the box moves below them.
        CurrentY = Owner->FFloatMap->FindPlace(static_cast<float>(L->Width), CurrentY, 0, S, lt, rt, clear & 1,
                                               clear & 2);
        L->LeftOffset = LeftEdge(Owner, CurrentY, CurrentY + L->Height);
        L->RightOffset = RightEdge(Owner, CurrentY, CurrentY + L->Height);
        L->Y = std::max(L->Y, CurrentY);
      } else {
        const float w = LineSpace - sides;
        run->LogicalWidth = w;
        CurrentX = w;
        S->OuterRect.Right = S->OuterRect.Left + w;
        S->CalcRects();
      }
    }
  }
  const float deltas = S->InnerDeltaX() + S->OuterDeltaX();
  auto widen = [&](float Sides) {
    const float w = S->Flags.Contains(efVertical) ? S->ContentHeight : S->ContentWidth + deltas + Sides;
    ContentWidth = std::max(ContentWidth, static_cast<int32_t>(std::ceil(Finite(w))));
  };
  widen(0);
  L->Align = BlockAlign(S, Owner, P.ownerAlign);
  for (THtLineBlock* r = P.FirstBox; r; r = r->NextBlock()) {
    r->Top = CurrentY;
    if (r == P.LastBox) break;
  }
  TRectF& o = S->OuterRect;
  o = TRectF{run->Left, CurrentY, run->Left + o.Width(), CurrentY + o.Height()};
  if (S->CalcLayout()) P.result = true;
  widen(avoids ? static_cast<float>(L->LeftOffset + L->RightOffset) : 0);
  const float borderBox = S->Flags.Contains(efVertical) ? S->BorderRect().Width() : S->BorderRect().Height();
  L->Height = std::max(L->Height, borderBox + std::max(0.0f, S->MarginTop) + std::max(0.0f, S->MarginBottom));
  // A negative top margin pulls the box up and what follows with it; the
  // line keeps the box's height and gives the margin back below.
  if (S->MarginTop < 0) L->BottomMargin += S->MarginTop;
  run->SetXSize(S->CalcWidth());
  run->SetYSize(S->CalcHeight());
  L->Width = WholeWidth(run->LogicalWidth);
}

// The line's start from the left edge for its alignment.
void TFlow::AlignLine(TLinePlace& P) {
  PHtLineInfo L = P.L;
  P.left = static_cast<float>(L->LeftOffset);
  P.right = static_cast<float>(L->RightOffset);
  const float width = static_cast<float>(L->Width);
  float val;
  switch (L->Align) {
    case thRight: val = P.LineSpace - P.right - width; break;
    case thCenter:
    case thXCenter: val = P.left + std::max(0.0f, (P.LineSpace - P.left - P.right - width) / 2); break;
    default: val = P.left; break;
  }
  // At a surface scale of 1 lines start on whole pixels.
  THtDocument* doc = Owner->Document;
  if (!doc || !doc->Surface || doc->Surface->ScaleFactor() == 1) val = std::nearbyint(val);
  P.val = val;
}

// The runs moved to their places on the line: across by the alignment,
// down by their vertical alignment; boxes in and out of flow positioned.
void TFlow::PositionLineRuns(TLinePlace& P) {
  PHtLineInfo L = P.L;
  const bool rtl = P.rtl;
  const float val = P.val;
  if (P.blockLine) {
    THtLineBlock* run = L->FirstBox;
    // A right-to-left line starts its block at the right edge; centred and
    // right-aligned blocks are already placed from the left by Val.
    const bool fromLeft = L->Align == thCenter || L->Align == thXCenter || L->Align == thRight;
    run->Left = rtl && !fromLeft ? run->Left + P.LineSpace - P.right - run->LogicalWidth + val : run->Left + val;
    run->E->CalcPosition(this);
    UpdateContentRect(run->R());
    return;
  }
  THtDocument* doc = Owner->Document;
  P.result = true;
  L->Y += L->TopMargin;
  const float Y = L->Y, A = L->Ascent, H = L->Height;
  const float fontSize = P.os ? P.os->IntFontSize : 0;
  for (THtLineBlock* r = P.FirstBox; r; r = r->NextBlock()) {
    ++LineRunSteps;
    TElement* e = r->E;
    if (!r->InFlow()) {
      if (!Floated(e)) {
        const TElementPosition pos = PositionOf(e);
        if (pos == epAbsolute) {
          // A block starts the line; a box that was inline stands where
          // the text put it.
          float x = e->InlineStatic()                                  ? r->Left + (rtl ? CurrentX : 0) + val
                    : !e->IsText() && CollapsingBlock(DisplayOf(e)) ? P.left
                                                                    : r->Left,
                y = Y;
          e->AddAncestorOffsets(x, y);
          r->Left = x;
          r->Top = y;
        } else {
          r->Top = Y;
        }
        if (doc && doc->Paged && StyleFloat(e->FStyle) == fFootNote) doc->AddFootNote(e);
        e->CalcPosition(this);
      }
    } else {
      const float lh = r->LogicalHeight;
      const bool edge = IsEdge(r);
      float top;
      switch (r->VAlign) {
        case vaTop: top = Y - L->TopMargin; break;
        case vaBottom: top = Y + std::max(-L->TopMargin, H + L->BottomMargin - lh); break;
        case vaMiddle:
          // Centred on a point F/3.5 above the baseline, F the owner's font
          // size; never below the line.
          top = Y + std::max(0.0f, A - fontSize / 3.5f - lh / 2);
          if (top + lh > Y + H) top = Y + H - lh;
          break;
        case vaTextTop: {
          const THtFont* f = AlignParentFont(r);
          top = Y + (A - (f ? f->Ascent : lh));
          break;
        }
        case vaTextBottom: {
          const THtFont* f = AlignParentFont(r);
          top = Y + (A + (f ? f->Descent : P.LineSize.Descent) - lh);
          break;
        }
        default:
          // (Y plus the difference keeps whole lines on whole pixels.)
          top = Y + (A - r->Ascent - (edge && !DeclaresVAlign(e) ? 0 : BaselineRaise(r)));
          if (!r->IsText() && !edge && InlineLevelBox(DisplayOf(e))) top -= e->MarginTop;
          break;
      }
      r->Top = top;
      TakeInRun(ContentRect, r);
      // An edge in flow belongs to an inline element that does not float.
      if (r->IsText() || edge || (!Floated(e) && DisplayOf(e) != dsBlock))
        r->Left = rtl ? r->Left + CurrentX - r->LogicalWidth + val : r->Left + val;
      if (!r->IsText() && !edge) {
        e->CalcPosition(this);
      } else if (PositionOf(e) == epRelative && DisplayOf(e) == dsInline && e->FStyle) {
        TElement* c = ObjectAs<TElement>(e->Container);
        if (!e->FStyle->Top().Auto()) r->Top += PercentOf(e->FStyle->Top(), c ? c->InnerHeight : 0);
        if (!e->FStyle->Left().Auto()) r->Left += PercentOf(e->FStyle->Left(), c ? c->InnerWidth : 0);
      }
    }
    if (r == P.LastBox) break;
  }
}

}  // namespace ht
