// TFlow: breaking a flow's run chain into lines. The breaker decides which
// runs share a line, where it breaks (break opportunities, word breaking,
// hyphenation, cutting over-long words), how floats narrow a line and, in
// paged mode, where the page ends; CalcCurrentLine (lineplace.cpp) places
// each finished line.
//
// Every line takes at least one run or a piece of one, so the walk always
// ends: a cut that would leave a line empty keeps the run whole instead.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "htcanvas/attributes.h"
#include "htcanvas/hyphenation.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

// A run still fits when it overflows the line by less than half a pixel:
// widths rounded on measuring must not push a word onto the next line.
constexpr float kFitTolerance = 0.5f;

using namespace boxrules;

// Runs that hold nothing (collapsed white space) keep their place in the
// chain but take no part in breaking.
bool Skipped(const THtLineBlock* R) { return R->Flags.Contains(trfHidden); }
bool IsInFlowBlock(const THtLineBlock* R) { return R->InFlow() && R->Flags.Contains(trfBlock); }
bool IsEdge(const THtLineBlock* R) {
  return R->Flags.Contains(trfInlineStart) || R->Flags.Contains(trfInlineEnd);
}
bool IsBlankRun(const THtLineBlock* R) { return R->Flags.Contains(trfBlank) && !R->IsLineBreak(); }

TWhiteSpace WhiteSpaceOf(const TElement* E) { return E && E->FStyle ? E->FStyle->WhiteSpace : wsNormal; }
bool Wraps(TWhiteSpace W) { return W == wsNormal || W == wsPreLine || W == wsPreWrap; }

// Words are cut only in text that may wrap: nowrap and pre text stays
// whole, as its minimum width already counts it.
TCSSWordBreak WordBreakOf(const TElement* E) {
  return E && E->FStyle && Wraps(E->FStyle->WhiteSpace) ? E->FStyle->CalculatedWordBreak : wbNormal;
}
bool CutsWords(TCSSWordBreak W) { return W == wbBreakWord || W == wbBreakAll || W == wbHyphens; }
bool CollapsesBlanks(TWhiteSpace W) { return W == wsNormal || W == wsNowrap || W == wsPreLine; }

bool InlineBoxToLayOut(const THtLineBlock* R) {
  if (R->IsText() || !R->InFlow() || R->Flags.Contains(trfProcessed) || !R->E) return false;
  const TDisplayStyle d = DisplayOf(R->E);
  return d == dsInlineBlock || d == dsTableCell || d == dsInlineFlex || d == dsInlineTable;
}

// A box whose lines a page end cuts, the rest going on over the next pages:
// one in flow, or a float (a tall float lost its lines past the page).
bool PagesCut(TElement* E) {
  if (E->InFlow()) return true;
  const TElementPosition p = PositionOf(E);
  return Floated(E) && p != epAbsolute && p != epFixed;
}

// Whether a box with its own flow among the runs First..Last printed part
// of its content on this page and goes on over the next: only such a box
// lets its line pass the page bottom, cutting itself there. A box that
// printed nothing, or had nothing left to cut, goes with its line.
bool BoxGoesOn(THtLineBlock* First, THtLineBlock* Last) {
  for (THtLineBlock* r = First; r; r = r->NextBlock()) {
    const TFlow* f = r->IsText() || !r->E ? nullptr : r->E->SelfFlow;
    if (f && r->InFlow() && !r->E->Flags.Contains(efCompletelyDrawn) && f->FirstBlocktoPrint != f->LastBlocktoPrint)
      return true;
    if (r == Last) break;
  }
  return false;
}

bool InlineBlockLike(TDisplayStyle D) { return D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable; }

// A declared line-height (not normal, not initial) in pixels; 0 when none.
float LineHeightPx(TElement* E) {
  TMeasure m;
  if (!DeclaredLineHeight(E, m)) return 0;
  const float v = m.ToPixels();
  return std::isfinite(v) ? std::min(v, 1e6f) : 0.0f;
}

// The text element's measures for cutting a run; nil for other runs.
TTextElement* TextOf(THtLineBlock* R) { return R->IsText() ? ObjectAs<TTextElement>(R->E) : nullptr; }

// Cuts R so that its head is at most Offset wide; the new tail run (linked
// after R), or R when it stays whole.
THtLineBlock* SplitRunAt(THtLineBlock* R, float Offset) {
  TTextElement* t = TextOf(R);
  return t ? t->SplitBlock(R, Offset) : R;
}

// Cuts R after CharPos characters; the new tail run, or R.
THtLineBlock* SplitRunAtChar(THtLineBlock* R, int CharPos) {
  TTextElement* t = TextOf(R);
  return t ? t->SplitBlockAtChar(R, CharPos) : R;
}

// The width of the first Count characters of R.
float RunPrefixWidth(THtLineBlock* R, int Count) {
  TTextElement* t = TextOf(R);
  return t ? t->TextWidth(t->Text(), R->Start, Count) : 0;
}

TCSSPageBreak PageBreakBeforeOf(TElement* E) {
  return E->FStyle && E->OwnsStyle() ? E->FStyle->PageBreakBefore() : pbAuto;
}
TCSSPageBreak PageBreakAfterOf(TElement* E) {
  return E->FStyle && E->OwnsStyle() ? E->FStyle->PageBreakAfter() : pbAuto;
}

// The page's content stops at the owner: it and its ancestors are not
// completely drawn on this page.
void NotCompletelyDrawn(TElement* Owner) { Owner->SetFlag(efCompletelyDrawn, false, true, false); }

// Whether anything is left to print after run R of Owner's flow, there or
// in the flows of the boxes around it: a page break after the last content
// opens no blank page.
bool ContentAfter(TElement* Owner, THtLineBlock* R) {
  for (int depth = 0; Owner && R && depth < 10000; ++depth) {
    for (THtLineBlock* n = R->NextBlock(); n; n = n->NextBlock())
      if (!n->Flags.Contains(trfHidden) && !n->Flags.Contains(trfBlank) && !n->Flags.Contains(trfInlineEnd))
        return true;
    auto* c = ObjectAs<TElement>(Owner->Container);
    if (!c || c == Owner || !Owner->FirstRun()) return false;
    R = Owner->FirstRun();
    Owner = c;
  }
  return true;
}

// Elements that already gave their extent to the current line: a short
// list, hashed once a line holds many elements.
struct TContributors {
  std::vector<const TElement*> Items;
  std::unordered_set<const TElement*> Many;
  bool Has(const TElement* E) const {
    return Many.empty() ? std::find(Items.begin(), Items.end(), E) != Items.end() : Many.count(E) > 0;
  }
  void Add(const TElement* E) {
    if (Many.empty() && Items.size() < 32) {
      Items.push_back(E);
      return;
    }
    if (Many.empty()) Many.insert(Items.begin(), Items.end());
    Many.insert(E);
  }
};

}  // namespace

// --- line width and line records --------------------------------------------------

float TFlow::CalcLineWidth(bool WithFloats) {
  float taken = 0;
  if (WithFloats && Owner->FFloatMap) {
    float l = 0, r = 0;
    taken = std::round(Owner->InnerWidth - Owner->FFloatMap->FreeWidth(CurrentY, FLineSize.MarginHeight(), l, r));
  }
  float width = std::round(std::clamp(Owner->Flags.Contains(efVertical) ? Owner->InnerHeight : Owner->InnerWidth,
                                      0.0f, 1e9f));
  const int columns = Owner->ColumnCount();
  if (columns > 1) width = TStyledHTMLNode::ColumnSpan(width, columns, FColumnGap);
  return std::max(0.0f, width - taken);
}

void TFlow::BeginLine() {
  *CurrentLine() = THtLineInfo{};
  FLineSize = THtLineSize{};
  FLineWidth = CalcLineWidth(true);
}

void TFlow::NextLine() {
  CurrentY += CurrentLine()->Height + CurrentLine()->BottomMargin;
  ContentHeight = std::max(ContentHeight, CurrentY);
  const THAlign align = CurrentLine()->Align;
  ++Line;
  if (LineCount() <= Line) Lines.resize(static_cast<size_t>(Line) + 1);
  THtLineInfo& l = Lines[static_cast<size_t>(Line)];
  l.Y = CurrentY;
  l.Align = align;
  const float lh = Owner->FStyle ? LineHeightPx(Owner) : 0;
  l.Height = lh > 0 ? std::round(lh) : 0;
  CurrentX = 0;
}

bool TFlow::AddToLineSize(PHtLineInfo L, THtLineBlock* Run, THtLineSize& Size) {
  TElement* e = Run->E;
  const bool text = Run->IsText();
  if ((Run->Flags.Contains(trfBlank) || IsEdge(Run)) && !Run->IsLineBreak()) {
    const TWhiteSpace ws = WhiteSpaceOf(e);
    if (!(text && Run->Flags.Contains(trfBlank) && (ws == wsNowrap || ws == wsPre || ws == wsPreWrap)))
      return false;
  }
  Size.Inner = std::max(Size.Inner, Run->LogicalHeight);
  // A text element's box spans all its lines; a line takes its runs' own
  // height.
  Size.Outer = std::max(Size.Outer, text ? Run->LogicalHeight : std::min(e->CalcHeight(), 1e9f));
  const bool boxLike = !text && InlineBlockLike(DisplayOf(e));
  switch (Run->VAlign) {
    case vaBaseLine:
      Size.Ascent = std::max(Size.Ascent, Run->Ascent);
      Size.Descent = std::max(Size.Descent, Run->Descent());
      if (boxLike) {
        Size.MarginAscent = std::max(Size.MarginAscent, Run->Ascent + e->MarginTop);
        Size.MarginDescent = std::max(Size.MarginDescent, Run->Descent() + e->MarginBottom);
      }
      break;
    case vaBottom:
    case vaTextBottom:
      if (boxLike) Size.BelowBottom = std::max(Size.BelowBottom, e->MarginBottom);
      break;
    case vaSub:
      if (text) {
        Size.Ascent = std::max(Size.Ascent, Run->Ascent);
        Size.Descent = std::max(Size.Descent, Run->Descent() + Run->LogicalHeight / 4);
      }
      break;
    case vaSuper:
      if (text) {
        Size.Ascent = std::max(Size.Ascent, Run->Ascent + Run->LogicalHeight / 4);
        Size.Descent = std::max(Size.Descent, Run->Descent());
      }
      break;
    case vaTextTop:
      if (boxLike) Size.AboveTop = std::max(Size.AboveTop, e->MarginTop);
      break;
    default:
      break;
  }
  // The text's line-height counts before the height is read: the page
  // limit is checked against it before the line is measured.
  if (text) {
    const float lh = LineHeightPx(e);
    if (lh > 0) Size.Inner = std::max(Size.Inner, lh);
  }
  L->Height = Size.InnerHeight();
  if (AvoidsFloats(Owner) && !text) ContentHeight = std::max(ContentHeight, Size.MarginHeight());
  return true;
}

void TFlow::GrowContainerForFloat(THtLineBlock* Run) {
  TElement* f = Run->E;
  auto* B = ObjectAs<TElement>(f->BlockContainer());
  if (!B) return;
  const float fl = f->RealLeft(), bl = B->RealLeft();
  const TRectF inner = B->InnerRect();
  if (StyleFloat(f->FStyle) == fLeft)
    B->ContentWidth = std::max(B->ContentWidth, fl + f->OuterRect.Right - bl - inner.Left);
  else
    B->ContentWidth = std::max(B->ContentWidth, bl + inner.Right - (fl + f->OuterRect.Left));
  B->ContentHeight = std::max(B->ContentHeight, f->RealTop() + f->OuterRect.Bottom - B->RealTop() - inner.Top);
  if (B->SelfFlow)
    B->SelfFlow->MinWidth =
        std::max(B->SelfFlow->MinWidth, std::ceil(f->MinContentWidth() + f->InnerDeltaX() + f->OuterDeltaX()));
}

// --- hyphenation and cutting ------------------------------------------------------------

THtLineBlock* TFlow::HyphenateRun(THtLineBlock* Cursor, THtLineBlock* LineStartRun, THtLanguage* Lang,
                                  THtLineBlock*& BreakAfter) {
  TTextElement* t = TextOf(Cursor);
  const TCardinalArray pos = Lang->GetHyphenationPositions(Cursor->DisplayText());
  if (!t || pos.empty()) return Cursor == LineStartRun ? Cursor : Cursor->PreviousBlock();
  const float space = t->Font ? t->Font->SpaceWidth : 0;
  for (size_t i = pos.size(); i-- > 0;) {
    const int n = static_cast<int>(pos[i]) - 1;
    if (n <= 0 || n >= Cursor->Count) continue;
    if (CurrentX + RunPrefixWidth(Cursor, n) <= FLineWidth - space) {
      BreakAfter = SplitRunAtChar(Cursor, n);
      if (BreakAfter != Cursor) Cursor->Flags.Include(trfHyphen);
      return Cursor;
    }
  }
  // Nothing fits. At a line start the line would stay empty and the next
  // one would start at the same word again: cut at the first position,
  // which overflows least.
  if (Cursor == LineStartRun) {
    for (uint32_t p : pos) {
      const int n = static_cast<int>(p) - 1;
      if (n <= 0 || n >= Cursor->Count) continue;
      BreakAfter = SplitRunAtChar(Cursor, n);
      if (BreakAfter != Cursor) Cursor->Flags.Include(trfHyphen);
      return Cursor;
    }
    return Cursor;
  }
  BreakAfter = Cursor->PreviousBlock();
  return BreakAfter;
}

// --- the breaker ------------------------------------------------------------------------

bool TFlow::CalcLines() {
  THtDocument* doc = Owner->Document;
  const bool paged = doc && doc->Paged;
  CurrentX = static_cast<float>(TextIndent);
  CurrentY = static_cast<float>(StartY);
  THtLineBlock* start = FirstNonPrintedBlock;
  while (start && Skipped(start)) start = start->NextBlock();
  FirstBlocktoPrint = start;
  TBaseElementStyle* os = Owner->FStyle;
  bool result = false;
  if (DisplayOf(Owner) == dsFlex && !paged && CalcFlexLines(result)) return result;
  ContentHeight = 0;
  ContentWidth = 0;
  const TWhiteSpace ownerWs = WhiteSpaceOf(Owner);
  const bool wrap = Wraps(ownerWs);
  const TCSSWritingMode mode = os ? os->WritingMode() : wmHorizontalTB;
  const int columns = Owner->ColumnCount();
  FColumnGap = columns > 1 ? Owner->ColumnGapPx() : 0;
  ContentRect = TRectF{400000, 400000, -400000, -400000};
  ContentRect.Left = std::min(ContentRect.Left, CurrentX);
  Line = 0;
  if (Lines.empty()) Lines.resize(1);
  BeginLine();
  THtLanguage* lang = os && os->CalculatedWordBreak == wbHyphens ? THtLanguage::GetLanguage(Owner->Lang()) : nullptr;

  // Spaces stretched by justification get their natural width back, so a
  // second layout breaks the same way.
  if (os && os->TextAlign() == thJustify)
    for (THtLineBlock* r = start; r; r = r->NextBlock()) {
      if (r->Flags.Contains(trfSpace))
        if (TTextElement* t = TextOf(r)) {
          const float space = t->Font ? t->Font->SpaceWidth : 0, ls = t->TextStyle.LetterSpacing;
          const float count = static_cast<float>(r->Count);
          if (r->Flags.Contains(trfTab))
            r->LogicalWidth = count * 24;
          else if (r->Flags.Contains(trfBlank) && CollapsesBlanks(ownerWs))
            r->LogicalWidth = space + ls * count;
          else
            r->LogicalWidth = (space + ls) * count;
        }
      if (r == LastBlock) break;
    }

  float floatFloor = 0;
  bool pageHasContent = paged && doc->PageHasContent;
  const bool inFixed = Owner->InFixedBox();
  const bool avoidInside = os && os->PageBreakInside() == pbAvoid;
  FSurfaceTop = paged ? Owner->SurfaceTop() : 0;
  bool stopped = false;  // a page rule ended the pass
  const bool startedWithContent = pageHasContent;
  bool linePlaced = false;  // this pass has placed a line on the page
  // A forced break after this run ends the page once its line is placed.
  THtLineBlock* breakAfterRun = nullptr;

  while (start) {
    THtLineBlock* cursor = start;
    THtLineBlock* breakAfter = nullptr;
    THtLineBlock* splitRun = nullptr;
    THtLineBlock* prev = nullptr;
    TContributors contributors;
    bool hasContent = false, hasRTL = false, ended = false;
    bool ownFlowBox = false;  // the line holds a box that lays out its own flow
    // The line overflowed in a run that is cut to fit after what the line
    // already holds: it fits beside the floats as it is.
    bool cutsToFit = false;
    float tabEnd = -1;
    TCSSWordBreak wordBreak = wbNormal;
    const float lineStartX = CurrentX;
    // A page rule ends the page before run R: the line ends before it, or
    // at the line start the pass stops with R first on the next page.
    auto endPageBefore = [&](THtLineBlock* R, bool Empty) {
      NotCompletelyDrawn(Owner);
      stopped = true;
      if (R == start) {
        LastBlocktoPrint = R;
        if (Empty) result = false;
        return;
      }
      cursor = R->PreviousBlock();
      ended = true;
    };
    // One line, filled until it ends; filling starts over lower down when
    // floats leave it too narrow.
    for (THtLineBlock* r = start;;) {
      cursor = r;
      wordBreak = WordBreakOf(r->E);
      bool lineEnds = false;
      if (paged && !r->IsText() && !Skipped(r) && PageBreakBeforeOf(r->E) == pbAlways &&
          !r->E->Flags.Contains(efPBBeforeProcessed)) {
        r->E->Flags.Include(efPBBeforeProcessed);
        ++doc->PageBreakCount;
        // (The page orientation of the element is the page layout's.)
        // Content already on the line counts as content on the page.
        if (pageHasContent || hasContent) {
          endPageBefore(r, false);
          break;
        }
      }
      if (Skipped(r)) {
        // nothing to place
      } else if (IsInFlowBlock(r)) {
        if (hasContent && r != start) {
          cursor = r->PreviousBlock();
        } else {
          CurrentLine()->FirstBox = r;
          CurrentLine()->IsBlock = true;
          ownFlowBox = r->E->SelfFlow != nullptr;
          // A block is a line of its own: a page break after it ends the
          // page after this line, as after an inline box.
          if (paged && PageBreakAfterOf(r->E) == pbAlways && !r->E->Flags.Contains(efPBAfterProcessed))
            breakAfterRun = r;
        }
        ended = true;
        break;
      } else if (!r->InFlow() && !Floated(r->E)) {
        if (PositionOf(r->E) == epAbsolute) {
          float x = 0, y = CurrentY + CurrentLine()->Height;
          r->E->AddAncestorOffsets(x, y);
          r->Left = x;
          r->Top = y;
        } else {
          r->Top = CurrentY;
          r->Left = CurrentX;
        }
      } else if (!r->InFlow()) {
        if (!r->Flags.Contains(trfProcessed)) {
          TElement* f = r->E;
          float top = std::max(CurrentY, floatFloor);
          TRectF& o = f->OuterRect;
          o = TRectF{r->Left, top, r->Left + o.Width(), top + o.Height()};
          r->Top = top;
          if (f->CalcLayout()) result = true;
          r->Flags.Include(trfProcessed);
          // A float that does not fit beside the line goes below it.
          if (r->LogicalWidth > FLineWidth - CurrentX) {
            const float above = top;
            top = std::max(top, CurrentY + FLineSize.MarginHeight());
            o = TRectF{o.Left, top, o.Right, top + o.Height()};
            r->Top = top;
            // On paper a float the page bottom cut where it stood, or one
            // that now passes it, is cut again lower down, or its last lines
            // fall past the page. (Its own content counts as unprinted no
            // more than before.)
            if (paged && top != above &&
                (!f->Flags.Contains(efCompletelyDrawn) || f->SurfaceTop() + o.Bottom > doc->PageBottom)) {
              f->SetFlag(efCompletelyDrawn, true, false, true);
              if (f->CalcLayout()) result = true;
            }
          }
          f->CalcPosition(this);
          if (paged && !inFixed && doc->PageHasContent && f->OuterRect.Height() < doc->PageHeightPixels / 2 &&
              f->SurfaceTop() + f->OuterRect.Bottom > doc->PageBottom) {
            // The float waits for the next page, and the line ends before it.
            r->Flags.Exclude(trfProcessed);
            f->BeforeCalcLayout();
            endPageBefore(r, true);
            break;
          }
          float ftop = f->OuterRect.Top;
          if (PositionOf(f) == epRelative && f->FStyle && !f->FStyle->Top().Auto())
            ftop -= std::round(f->FStyle->Top().ToPixels());
          floatFloor = std::max(floatFloor, ftop);
          GrowContainerForFloat(r);
          FLineWidth = CalcLineWidth(true);
          if (CurrentX > FLineWidth && wrap && (breakAfter || splitRun)) lineEnds = true;
          if (paged && !inFixed && !f->Flags.Contains(efCompletelyDrawn)) {
            // The page cut the float: the line, and this page, end with it;
            // the next page lays it out again from its first unprinted line,
            // and what follows it there (printed here it would be printed
            // again from the float on).
            cursor = r;
            ended = true;
            break;
          }
        }
        if (lineEnds) break;
      } else if (r->IsLineBreak()) {
        if (!hasContent && !contributors.Has(r->E) && AddToLineSize(CurrentLine(), r, FLineSize))
          contributors.Add(r->E);
        ended = true;
        break;
      } else {
        if (prev && (prev->CanBreakAfter() || r->CanBreakBefore()) && r->PreviousBlock() &&
            !prev->Flags.Contains(trfProhibitRightBreak) && !r->Flags.Contains(trfProhibitLeftBreak))
          breakAfter = r->PreviousBlock();
        if (r->IsText() && (wordBreak == wbBreakAll || (wordBreak == wbHyphens && r->Count > 3))) {
          splitRun = r;
          breakAfter = nullptr;
        }
        bool taken = true;
        if (InlineBoxToLayOut(r)) {
          r->Left = CurrentX;
          r->Top = CurrentY;
          TRectF& o = r->E->OuterRect;
          o = TRectF{r->Left, r->Top, r->Left + o.Width(), r->Top + o.Height()};
          const float docWidth = doc ? doc->ContentWidth : 0;
          if (r->E->CalcLayout()) result = true;
          r->Flags.Include(trfProcessed);
          if (CurrentX + r->LogicalWidth - kFitTolerance > FLineWidth && wrap && (breakAfter || splitRun)) {
            if (doc) doc->ContentWidth = docWidth;
            cursor = r->PreviousBlock();
            CurrentX -= cursor->LogicalWidth;
            break;
          }
          if (r->E->SelfFlow) ownFlowBox = true;
        } else if (r->Flags.Contains(trfTab) && os && (os->TabStops() || !os->TabInterval().Auto())) {
          // A tab where the previous one ended moves on by 2 pixels, so two
          // tabs never share a stop.
          if (CurrentX == tabEnd) CurrentX += 2;
          const bool first = Line == 0;
          const float x = first ? CurrentX - static_cast<float>(TextIndent) : CurrentX;
          float stop = CustomTabStop(r, LastBlock, x);
          // No stop found: the tab keeps its own width.
          if (stop <= x) stop = x + r->LogicalWidth;
          if (first) stop += static_cast<float>(TextIndent);
          CurrentX = stop - r->LogicalWidth;
          tabEnd = stop;
        } else if (CurrentX + r->LogicalWidth - kFitTolerance > FLineWidth && wrap &&
                   (breakAfter || splitRun || wordBreak == wbBreakWord)) {
          if (!CutsWords(wordBreak) || breakAfter) {
            cursor = r == start ? r : r->PreviousBlock();
            if (cursor != r) CurrentX -= cursor->LogicalWidth;
          } else {
            cutsToFit = hasContent;
            if (!contributors.Has(r->E) && AddToLineSize(CurrentLine(), r, FLineSize)) contributors.Add(r->E);
          }
          taken = false;
        }
        if (!taken) break;
        CurrentX += r->LogicalWidth;
        if (!IsEdge(r)) hasContent = true;
        const THtLineSize saved = FLineSize;
        const float height = FLineSize.MarginHeight();
        if (!contributors.Has(r->E) && AddToLineSize(CurrentLine(), r, FLineSize))
          contributors.Add(r->E);
        if (std::fabs(FLineSize.MarginHeight() - height) >= 1) {
          if (paged && !inFixed && pageHasContent && !r->IsText() && r->E->FStyle && r->E->OwnsStyle() &&
              r->E->FStyle->PageBreakInside() == pbAvoid && r->YSize() < doc->PageHeightPixels / 2 &&
              FSurfaceTop + Owner->InnerRect().Top + CurrentY + r->YSize() > doc->PageBottom) {
            // A box that must not break raised the line past the page: the
            // line ends before it, and the box starts the next page.
            CurrentX -= r->LogicalWidth;
            FLineSize = saved;
            endPageBefore(r, true);
            break;
          }
          if (Owner->FFloatMap) FLineWidth = CalcLineWidth(true);
          if (CurrentX - kFitTolerance > FLineWidth && wrap && breakAfter && r != start) {
            CurrentX -= r->LogicalWidth;
            cursor = r->PreviousBlock();
            FLineSize = saved;
            FLineWidth = CalcLineWidth(true);
            break;
          }
        }
        prev = r;
        if (r->Bidi == bdRTL) hasRTL = true;
        if (paged && !r->IsText() && PageBreakAfterOf(r->E) == pbAlways &&
            !r->E->Flags.Contains(efPBAfterProcessed)) {
          breakAfterRun = r;
          ended = true;
          break;
        }
        if (!r->IsText() && r->E->FStyle && r->E->FStyle->BreakAfter() == cbaColumn && columns > 1) {
          ended = true;
          break;
        }
      }
      if (r == LastBlock || !r->NextBlock()) {
        cursor = r;
        ended = true;
        break;
      }
      r = r->NextBlock();
    }

    if (stopped && LastBlocktoPrint == start && !ended) break;

    // --- end of the line ---
    THtLineBlock* const lineStart = start;
    auto back = [&](THtLineBlock* c) { return c == lineStart || !c->PreviousBlock() ? lineStart : c->PreviousBlock(); };
    bool restart = false;
    if (!ended && !cutsToFit && Owner->FFloatMap && CurrentX + cursor->LogicalWidth - kFitTolerance > FLineWidth &&
        FLineWidth < CalcLineWidth(false)) {
      float l = 0, rr = 0;
      const float y = Owner->FFloatMap->FindPlace(CurrentX + cursor->LogicalWidth, CurrentY,
                                                  FLineSize.MarginHeight(), nullptr, l, rr, false, false);
      if (y > CurrentY) {
        // Below the floats the line starts over, its runs measured again.
        CurrentY = y;
        CurrentLine()->Y = y;
        CurrentX = lineStartX;
        FLineSize = THtLineSize{};
        FLineWidth = CalcLineWidth(true);
        restart = true;
      }
    }
    if (restart) continue;
    if (ended || !CutsWords(wordBreak)) {
      if (!ended && cursor != LastBlock && breakAfter) cursor = breakAfter;
    } else if (breakAfter) {
      cursor = breakAfter;
    } else {
      if (!splitRun && cursor->IsText()) splitRun = cursor;
      if (splitRun) {
        // The pen goes back to the left edge of the run to cut.
        CurrentX = lineStartX;
        for (THtLineBlock* c = lineStart; c && c != splitRun; c = c->NextBlock())
          if (c->InFlow() && !Skipped(c)) CurrentX += c->LogicalWidth;
        cursor = splitRun;
      }
      if (!cursor->IsText() || cursor->Count < 2) {
        cursor = back(cursor);
      } else {
        THtLineBlock* cut = cursor;
        THtLineBlock* made;
        // Hyphens asked by an inline element of an owner that does not
        // hyphenate: its own language hyphenates it. Cut by width, its words
        // broke anywhere, without a hyphen.
        THtLanguage* runLang = wordBreak != wbHyphens ? nullptr
                               : lang                  ? lang
                               : cursor->E             ? THtLanguage::GetLanguage(cursor->E->Lang())
                                                       : nullptr;
        if (runLang) {
          THtLineBlock* ba = nullptr;
          cursor = HyphenateRun(cursor, lineStart, runLang, ba);
          made = ba && ba != cut ? ba : cut;
        } else {
          made = SplitRunAt(cursor, FLineWidth - CurrentX);
        }
        if (made == cut) {
          cursor = back(cursor);
        } else {
          if (cut->NextBlock() != made) {
            THtLineBlock* after = cut->NextBlock();
            cut->SetNextBlock(made);
            made->SetNextBlock(after);
          }
          if (cut == LastBlock) LastBlock = made;
        }
      }
    }
    if (!cursor) cursor = lineStart;

    // Blanks at the line end hang past it and take no room.
    auto trimTrailing = [&] {
      if (CollapsesBlanks(ownerWs)) {
        if (IsBlankRun(cursor)) cursor->LogicalWidth = -std::fabs(cursor->LogicalWidth);
        while (cursor != LastBlock && cursor->NextBlock() && IsBlankRun(cursor->NextBlock())) {
          cursor = cursor->NextBlock();
          cursor->LogicalWidth = -std::fabs(cursor->LogicalWidth);
          cursor->Line = Line;
        }
      } else if (cursor->IsLineBreak()) {
        cursor->LogicalWidth = -std::fabs(cursor->LogicalWidth);
      }
    };
    trimTrailing();
    if (cursor != LastBlock && cursor->NextBlock() && cursor->NextBlock()->Flags.Contains(trfInlineEnd)) {
      while (cursor != LastBlock && cursor->NextBlock() && cursor->NextBlock()->Flags.Contains(trfInlineEnd))
        cursor = cursor->NextBlock();
      trimTrailing();
    }

    // Paged mode: the line must fit above the page bottom.
    if (paged && !inFixed) {
      const float limit = std::round(doc->PageBottom - FSurfaceTop - Owner->InnerRect().Top);
      if (CurrentY + CurrentLine()->Height > limit && PagesCut(Owner) && !Owner->IsReplacedElement()) {
        if (!ownFlowBox || avoidInside || (!CurrentLine()->IsBlock && !BoxGoesOn(lineStart, cursor))) {
          Owner->SetFlag(efCompletelyDrawn, false, true, false);
          if (avoidInside) {
            if (pageHasContent) {
              LastBlocktoPrint = FirstNonPrintedBlock;
              stopped = true;
              break;
            }
            // Alone on its page it breaks like any box: the line that
            // passes the bottom opens the next page (placed here it would
            // be cut off and never printed).
            if (linePlaced && !ownFlowBox) {
              LastBlocktoPrint = lineStart;
              stopped = true;
              break;
            }
          } else if (pageHasContent || columns > 1) {
            LastBlocktoPrint = lineStart;
            stopped = true;
            break;
          }
        }
      }
    }

    const float space = Owner->FFloatMap ? CalcLineWidth(false) : FLineWidth;
    const bool isLast = cursor == LastBlock || !cursor->NextBlock() || ended;
    if (CalcCurrentLine(lineStart, cursor, FLineSize, space, 0, isLast, hasRTL)) result = true;
    LastBlocktoPrint = cursor->NextBlock();
    linePlaced = true;
    if (paged && !avoidInside && !inFixed) pageHasContent = true;
    if (stopped) break;
    if (paged && breakAfterRun) {
      TElement* e = breakAfterRun->E;
      if (Owner->Flags.Contains(efCompletelyDrawn)) e->Flags.Include(efPBAfterProcessed);
      ++doc->PageBreakCount;
      if (doc->PageHasContent && ContentAfter(Owner, breakAfterRun)) {
        LastBlocktoPrint = breakAfterRun->NextBlock();
        NotCompletelyDrawn(Owner);
        stopped = true;
      }
      if (avoidInside && !inFixed && ContentHeight > static_cast<float>(RoundInt(doc->PageBottom - FSurfaceTop)) &&
          ContentHeight < doc->PageBottom / 2)
        Owner->SetFlag(efCompletelyDrawn, false, true, true);
      breakAfterRun = nullptr;
      if (stopped) break;
    }
    if (paged && !inFixed && !Owner->Flags.Contains(efCompletelyDrawn)) {
      // Something inside ended the page: the pass ends with this line.
      const THtLineInfo* l = CurrentLine();
      if (pageHasContent && startedWithContent && avoidInside) {
        LastBlocktoPrint = FirstNonPrintedBlock;
      } else if (l->IsBlock && l->FirstBox && l->FirstBox->E->SelfFlow &&
                 l->FirstBox->E->SelfFlow->FirstBlocktoPrint == l->FirstBox->E->SelfFlow->LastBlocktoPrint &&
                 (l->FirstBox->E->SelfFlow->FirstBlocktoPrint || l->FirstBox->E->PageCutOn != doc->Page)) {
        // A box that placed none of its content waits for the next page;
        // one with no content left, carried by its height, stays.
        LastBlocktoPrint = l->FirstBox;
      }
      stopped = true;
      break;
    }
    if (cursor == LastBlock || !cursor->NextBlock()) break;
    start = cursor->NextBlock();
    CurrentX = 0;
    NextLine();
    BeginLine();
  }
  if (paged && pageHasContent && !stopped) doc->PageHasContent = true;
  if (paged && !inFixed && !Owner->Flags.Contains(efCompletelyDrawn)) doc->PageOverflow = true;
  // A pass stopped before a line it had begun drops that line's record.
  if (stopped && Line > 0 && LastBlocktoPrint && CurrentLine()->FirstBox == nullptr && CurrentLine()->Width == 0) {
    --Line;
    Lines.resize(static_cast<size_t>(Line) + 1);
  }

  // --- finish ---
  if (columns > 1) CalcColumns();
  if (mode != wmHorizontalTB) ApplyWritingMode(mode);
  PHtLineInfo l = CurrentLine();
  if (!stopped && l->IsBlock && l->FirstBox && !Owner->SizeFlags.Contains(sfFixedHeight) &&
      !Owner->SizeFlags.Contains(sfDefiniteHeight)) {
    const float m = std::min(Owner->MarginBottom, static_cast<float>(l->FirstBox->E->CollapseBottomMargin(this)));
    if (m > 0) {
      l->Height -= m;
      ContentHeight -= m;
    }
  }
  return result;
}

void TFlow::ApplyWritingMode(TCSSWritingMode Mode) {
  const float last = Lines.back().Y;
  auto map = [&](float v) { return Mode == wmVerticalRL ? last - v : v; };
  const int n = LineCount();
  for (int k = 0; k < n; ++k) {
    const int i = Mode == wmVerticalLR ? n - 1 - k : k;
    for (THtLineBlock* r = Lines[static_cast<size_t>(i)].FirstBox; r && r->Line == i; r = r->NextBlock()) {
      const float oldLeft = r->Left, oldTop = r->Top;
      r->Left = map(oldTop);
      r->Top = oldLeft;
      TElement* e = r->E;
      if (!r->IsText() && !IsEdge(r) && e && !e->Flags.Contains(efVMProcessed)) {
        const float w = e->OuterRect.Width(), h = e->OuterRect.Height();
        const float nl = map(e->OuterRect.Top), nt = e->OuterRect.Left;
        e->OuterRect = TRectF{nl, nt, nl + w, nt + h};
        e->Flags.Include(efVMProcessed);
      }
      if (r == LastBlock) break;
    }
  }
  const float oldHeight = ContentHeight;
  Owner->InnerHeight = static_cast<float>(ContentWidth);
  Owner->InnerWidth = ContentHeight;
  ContentHeight = static_cast<float>(ContentWidth);
  ContentWidth = static_cast<int32_t>(std::lround(std::clamp(oldHeight, -1e9f, 1e9f)));
  MinWidth = MaxContentWidth = std::round(oldHeight);
}

TElement* TFlow::GetLineElement(int ALine, float X) {
  TElement* best = nullptr;
  float bestDistance = 10000;
  for (int i = 0, n = Owner->Count(); i < n; ++i) {
    auto* c = ObjectAs<TElement>(Owner->FNodes->GetNode(i));
    if (!c || PositionedOut(PositionOf(c)) || !c->Visible()) continue;
    if (ALine < c->StartLine() || ALine > c->EndLine()) continue;
    const TRectF r = c->Rects(ALine - c->StartLine());
    const float d = X < r.Left ? r.Left - X : X > r.Right ? X - r.Right : 0;
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace ht
