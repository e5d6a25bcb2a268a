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
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/measure.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/style/elementstyle.h"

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

// The line-height E declares (not normal, not initial), read once: Box is
// the height of a text's box (a number times the whole-pixel font size),
// Inner the pixels the measure gives; both 0 when none.
struct TDeclaredLineHeight {
  float Box = 0, Inner = 0;
  bool Declared = false;  // whether E declares one at all
};
TDeclaredLineHeight DeclaredLineHeights(const TStyledHTMLNode* E) {
  TMeasure m;
  if (!DeclaredLineHeight(E, m)) return {};
  const float px = m.ToPixels();
  const float box = m.FMUnit == muNone && !m.Calc ? (E->FStyle ? E->FStyle->IntFontSize : 0) * m.FValue : px;
  return {std::isfinite(box) ? std::clamp(box, 0.0f, 1e6f) : 0.0f, std::isfinite(px) ? std::min(px, 1e6f) : 0.0f,
          true};
}

// While a flow breaks its lines every line asks for the owner's declared
// line-height and every element on a line for its own, and the same few
// styles answer again and again (the answer is the style's alone, and no
// style changes during a pass). The answers are kept from the start of the
// outermost pass of a document to its end, a few styles at once; a pass of
// another document inside it (a document laid out on the way) starts and
// leaves the memo empty, so no style of a document that may be gone stays.
struct TLineHeightMemo {
  static constexpr size_t kSlots = 8;
  int Passes = 0;  // breaking passes running, nested flows included
  const THtDocument* Doc = nullptr;  // of the innermost pass
  const TBaseElementStyle* Keys[kSlots] = {};
  TDeclaredLineHeight Values[kSlots];
  void Clear() { std::fill(std::begin(Keys), std::end(Keys), nullptr); }
};
thread_local TLineHeightMemo LineHeightMemo;

class TLineHeightPass {
 public:
  explicit TLineHeightPass(const THtDocument* D) : FOuterDoc(LineHeightMemo.Doc) {
    if (LineHeightMemo.Passes++ == 0 || D != FOuterDoc) LineHeightMemo.Clear();
    LineHeightMemo.Doc = D;
  }
  ~TLineHeightPass() {
    if (--LineHeightMemo.Passes == 0 || LineHeightMemo.Doc != FOuterDoc) LineHeightMemo.Clear();
    LineHeightMemo.Doc = FOuterDoc;
  }
  TLineHeightPass(const TLineHeightPass&) = delete;
  TLineHeightPass& operator=(const TLineHeightPass&) = delete;

 private:
  const THtDocument* FOuterDoc;
};

// The memo's answer for the style of E. Styles lie in memory at strides
// that share their low bits: the slot is taken from a product of the whole
// address, so that a paragraph's style and those of its inline elements do
// not keep taking one another's slot.
TDeclaredLineHeight MemoLineHeights(const TStyledHTMLNode* E, bool AskParent) {
  TLineHeightMemo& m = LineHeightMemo;
  const TBaseElementStyle* s = E->FStyle;
  static_assert(TLineHeightMemo::kSlots == 8, "the slot is the product's top three bits");
  const auto slot =
      static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(s)) * 0x9E3779B97F4A7C15ull) >> 61);
  if (m.Keys[slot] == s) return m.Values[slot];
  // A style that declares neither line-height nor font finds what its
  // parent's finds: none when the parent has none, which spares the full
  // look-up for the many inline elements of a paragraph without one (only
  // a declared value depends on the style's own font size and display).
  // Its own few declarations are read faster than the inherited look-up
  // finds that they end no chain.
  const auto declaresNone = [](const TBaseElementStyle* S) {
    if (S->Transitions || S->PropertySet.Contains(cspLineHeight) || S->PropertySet.Contains(cspFont)) return false;
    for (const PCSSValue& v : S->FProps)
      if (v && v->Prop && (v->Prop->ID == cspLineHeight || v->Prop->ID == cspFont)) return false;
    return true;
  };
  TBaseElementStyle* ps = AskParent && declaresNone(s) ? ParentStyleOf(s) : nullptr;
  const bool asParent =
      ps && ps->FElement && ps->FElement->FStyle == ps && !MemoLineHeights(ps->FElement, false).Declared;
  // That answer is kept only in the parent's slot: the many siblings of a
  // paragraph would each take a slot, the paragraph's among them, which
  // then has to be looked up afresh.
  if (asParent) return TDeclaredLineHeight{};
  const TDeclaredLineHeight v = DeclaredLineHeights(E);
  m.Values[slot] = v;
  m.Keys[slot] = s;
  return v;
}

TDeclaredLineHeight PassLineHeights(TElement* E) {
  if (LineHeightMemo.Passes == 0 || !E->FStyle) return DeclaredLineHeights(E);
  return MemoLineHeights(E, true);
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
  // Empty for the next line; the storage stays, so lines allocate nothing.
  void Clear() {
    Items.clear();
    if (!Many.empty()) Many.clear();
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
  const float lh = Owner->FStyle ? PassLineHeights(Owner).Inner : 0;
  l.Height = lh > 0 ? std::round(lh) : 0;
  CurrentX = 0;
}

// Whether R leaves its line's extent alone: blanks (but those that keep
// their place) and the edges of inline elements.
static bool AddsNoExtent(const THtLineBlock* R) {
  if (!(R->Flags.Contains(trfBlank) || IsEdge(R)) || R->IsLineBreak()) return false;
  if (!R->IsText() || !R->Flags.Contains(trfBlank)) return true;
  const TWhiteSpace ws = WhiteSpaceOf(R->E);
  return !(ws == wsNowrap || ws == wsPre || ws == wsPreWrap);
}

bool TFlow::AddToLineSize(PHtLineInfo L, THtLineBlock* Run, THtLineSize& Size) {
  TElement* e = Run->E;
  const bool text = Run->IsText();
  if (AddsNoExtent(Run)) return false;
  Size.Inner = std::max(Size.Inner, Run->LogicalHeight);
  // A text element's box spans all its lines; a line takes its runs' own
  // height.
  // A text's declared line-height is its line's height even where the
  // font is taller: tight code listings keep their lines tight.
  const TDeclaredLineHeight declared = text ? PassLineHeights(e) : TDeclaredLineHeight{};
  const float textHeight = declared.Box;
  Size.Outer = std::max(Size.Outer, text ? (textHeight > 0 ? textHeight : Run->LogicalHeight)
                                         : std::min(e->CalcHeight(), 1e9f));
  const bool boxLike = !text && InlineBlockLike(DisplayOf(e));
  const float raise = BaselineRaise(Run);
  THtFont* parentFont = nullptr;
  switch (Run->VAlign) {
    case vaBaseLine:
    case vaSub:
    case vaSuper:
      if (raise != 0) {
        // A raised or lowered run reaches as far as its own half-leading
        // takes it from its shifted baseline.
        const float leading = text && declared.Box > 0 ? (declared.Box - Run->LogicalHeight) / 2 : 0;
        Size.RaisedAbove =
            std::max(Size.RaisedAbove, Run->Ascent + leading + raise + (boxLike ? e->MarginTop : 0));
        Size.RaisedBelow =
            std::max(Size.RaisedBelow, Run->Descent() + leading - raise + (boxLike ? e->MarginBottom : 0));
        break;
      }
      Size.Ascent = std::max(Size.Ascent, Run->Ascent);
      Size.Descent = std::max(Size.Descent, Run->Descent());
      if (boxLike) {
        Size.MarginAscent = std::max(Size.MarginAscent, Run->Ascent + e->MarginTop);
        Size.MarginDescent = std::max(Size.MarginDescent, Run->Descent() + e->MarginBottom);
      }
      break;
    case vaBottom:
      if (boxLike) Size.BelowBottom = std::max(Size.BelowBottom, e->MarginBottom);
      break;
    case vaTextBottom:
      // Its bottom on the parent's text bottom: what is taller reaches up.
      if (boxLike) Size.BelowBottom = std::max(Size.BelowBottom, e->MarginBottom);
      if ((parentFont = AlignParentFont(Run)))
        Size.RaisedAbove = std::max(Size.RaisedAbove, Run->LogicalHeight - parentFont->Descent);
      break;
    case vaTextTop:
      // Its top on the parent's text top: what is taller reaches down.
      if (boxLike) Size.AboveTop = std::max(Size.AboveTop, e->MarginTop);
      if ((parentFont = AlignParentFont(Run)))
        Size.RaisedBelow = std::max(Size.RaisedBelow, Run->LogicalHeight - parentFont->Ascent);
      break;
    default:
      break;
  }
  // The text's line-height counts before the height is read: the page
  // limit is checked against it before the line is measured.
  if (text && declared.Inner > 0) Size.Inner = std::max(Size.Inner, declared.Inner);
  L->Height = Size.InnerHeight();
  if (!text && AvoidsFloats(Owner)) ContentHeight = std::max(ContentHeight, Size.MarginHeight());
  return true;
}

// S's own vertical-align when it is a length or a percentage (of the
// line-height).
static bool AlignLength(TBaseElementStyle* S, TMeasure& M) {
  PCSSValue v = S->PropByID(cspVerticalAlign);
  if (!v || v->Inherit || v->Tokens.empty()) return false;
  const TCSSTokenType t = v->Tokens[0].CType;
  if (t != ctDimension && t != ctPercentage) return false;
  M.Init(S);
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  ts.Next(0);
  if (!ts.T) return false;
  M.Decode(ts);
  M.Calc = nullptr;
  return true;
}

// The style whose vertical-align places R: a box's own; for text (which
// borrows its parent's style) that of the nearest inline ancestor that
// declares one. Nil when nothing inline declares it.
static TBaseElementStyle* AlignStyle(const THtLineBlock* R) {
  TBaseElementStyle* s = R && R->E ? R->E->FStyle : nullptr;
  for (; s; s = ParentStyleOf(s)) {
    if (R->IsText() && s->fDisplay != dsInline) return nullptr;
    if (s->PropertySet.Contains(cspVerticalAlign)) return s;
    if (!R->IsText()) return nullptr;
  }
  return nullptr;
}

// The font of the box a run is aligned in: the parent of the element that
// declares the alignment.
THtFont* AlignParentFont(const THtLineBlock* R) {
  TBaseElementStyle* s = AlignStyle(R);
  TBaseElementStyle* p = s ? s->ParentStyle() : nullptr;
  auto* es = ObjectAs<TElementStyle>(p);
  return es ? es->GetFont() : nullptr;
}

float BaselineRaise(const THtLineBlock* R) {
  if (R->VAlign != vaBaseLine && R->VAlign != vaSub && R->VAlign != vaSuper) return 0;
  TBaseElementStyle* s = AlignStyle(R);
  if (!s) return 0;
  // Sub and super move by a share of the parent's font size.
  const TBaseElementStyle* p = s->ParentStyle();
  const float parentSize = p ? p->IntFontSize : s->IntFontSize;
  if (R->VAlign == vaSub) return -(parentSize / 5 + 1);
  if (R->VAlign == vaSuper) return parentSize / 3 + 1;
  TMeasure m;
  if (!AlignLength(s, m)) return 0;
  const auto finite = [](float V) { return std::isfinite(V) ? std::clamp(V, -1e6f, 1e6f) : 0.0f; };
  if (m.FMUnit != muPercent) return finite(m.ToPixels());
  // A percentage of the element's own line-height.
  const TMeasure lh = s->LineHeight();
  const TBaseElementStyle* d = s->StyleWithDeclaration(cspLineHeight);
  const PCSSValue dv = d ? d->PropByID(cspLineHeight) : nullptr;
  const bool normal = !dv || dv->Tokens.empty() || SameText(dv->Tokens[0].Name, u"normal") ||
                      SameText(dv->Tokens[0].Name, u"initial") || lh.Auto();
  float height;
  if (normal) {
    auto* es = ObjectAs<TElementStyle>(s);
    THtFont* f = es ? es->GetFont() : nullptr;
    height = f ? f->LineHeight : s->IntFontSize * 1.2f;
  } else {
    height = lh.FMUnit == muNone && !lh.Calc ? s->IntFontSize * lh.FValue : lh.ToPixels();
  }
  return finite(m.FValue * height / 100);
}

namespace {

// Where F's box coordinates start, from the top-left of the content box of
// B, its block container: summed up the containers in between, each in
// the flow of the next. Read as the difference of two page positions it
// would carry the page position's rounding, and a float's reach (a
// height that sizes a cell, and a row) would change with where its block
// stands on the page. False where a box on the way is placed otherwise
// (positioned out of the flow or dragged).
bool OriginInBlock(TElement* F, TElement* B, float& X, float& Y) {
  X = Y = 0;
  TElement* e = F;
  // A deeper chain is taken from page positions.
  for (int steps = 0; steps < 1024; ++steps) {
    const TElementPosition pos = PositionOf(e);
    if ((pos != epStatic && pos != epRelative) || e->Flags.Contains(efDrag)) return false;
    auto* c = ObjectAs<TElement>(e->Container);
    if (!c || c == e) return false;
    const float scrollX = c == c->Document ? 0 : static_cast<float>(c->GetScrollLeft());
    const float scrollY = c == c->Document ? 0 : static_cast<float>(c->GetScrollTop());
    X -= scrollX;
    Y -= scrollY;
    if (!(Floated(e) && DisplayOf(c) != dsTableCell)) Y += c->VDelta;
    if (c == B) return true;
    X += c->OuterRect.Left + c->LeftDelta();
    Y += c->OuterRect.Top + c->TopDelta();
    e = c;
  }
  return false;
}

}  // namespace

void TFlow::GrowContainerForFloat(THtLineBlock* Run) {
  TElement* f = Run->E;
  auto* B = ObjectAs<TElement>(f->BlockContainer());
  if (!B) return;
  // The float's box in B's content coordinates.
  const TRectF inner = B->InnerRect();
  float ox, oy;
  if (!OriginInBlock(f, B, ox, oy)) {
    ox = f->RealLeft() - B->RealLeft() - inner.Left;
    oy = f->RealTop() - B->RealTop() - inner.Top;
  }
  if (StyleFloat(f->FStyle) == fLeft)
    B->ContentWidth = std::max(B->ContentWidth, ox + f->OuterRect.Right);
  else
    B->ContentWidth = std::max(B->ContentWidth, inner.Right - inner.Left - (ox + f->OuterRect.Left));
  B->ContentHeight = std::max(B->ContentHeight, oy + f->OuterRect.Bottom);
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
//
// CalcLines fills one line at a time: FillLine takes runs until one ends
// the line, RetryBelowFloats may start it over lower down, ChooseLineEnd
// and HangTrailingBlanks settle its last run, FitsOnPage may end the pass
// before it, PlaceLine places it and PageEndsAfterLine may end the pass
// after it. What crosses the steps lives in a TLineBreak.

namespace {

// The state of the line being filled; it starts over with each line, and
// when filling restarts below floats.
struct TLineFill {
  THtLineBlock* Cursor = nullptr;      // the last run the line takes so far
  THtLineBlock* BreakAfter = nullptr;  // the last run after which the line may break
  THtLineBlock* SplitRun = nullptr;    // a text run whose words break anywhere
  THtLineBlock* Prev = nullptr;        // the last run taken
  bool HasContent = false, HasRTL = false;
  bool Ended = false;       // a run ended the line: no cutting, no retry below floats
  bool OwnFlowBox = false;  // the line holds a box that lays out its own flow
  // The line overflowed in a run that is cut to fit after what the line
  // already holds: it fits beside the floats as it is.
  bool CutsToFit = false;
  float TabEnd = -1;
  TCSSWordBreak WordBreak = wbNormal;  // of the run being taken
  float StartX = 0;
};

// A blank an earlier pass hung past a line end (its width negated) takes
// its room back.
void RestoreHungBlank(THtLineBlock* R) {
  if (R->Flags.Contains(trfSpace) && R->LogicalWidth < 0) R->LogicalWidth = -R->LogicalWidth;
}

void RestoreHungBlanks(THtLineBlock* First) {
  for (THtLineBlock* r = First; r; r = r->NextBlock()) {
    ++LineRunSteps;
    RestoreHungBlank(r);
  }
}

// Spaces stretched by justification get their natural width back, so a
// second layout breaks the same way.
void RestoreNaturalSpaces(THtLineBlock* First, THtLineBlock* Last) {
  for (THtLineBlock* r = First; r; r = r->NextBlock()) {
    RestoreHungBlank(r);
    if (r->Flags.Contains(trfSpace) && TextOf(r)) r->LogicalWidth = r->NaturalWidth;
    if (r == Last) break;
  }
}

}  // namespace

// The settings of one pass, its page state and the line being filled.
struct TFlow::TLineBreak : TLineFill {
  explicit TLineBreak(TLineBoxLayout& ABoxes) : Boxes(ABoxes) {}
  TLineBoxLayout& Boxes;
  THtDocument* Doc = nullptr;
  bool Paged = false;
  TBaseElementStyle* Style = nullptr;  // the owner's
  TWhiteSpace WhiteSpace = wsNormal;   // the owner's
  bool Wrap = false;
  TCSSWritingMode Mode = wmHorizontalTB;
  int Columns = 1;
  THtLanguage* Lang = nullptr;  // hyphenates the owner's text; nil when it does not
  float FloatFloor = 0;         // a float goes no higher than one placed before it
  bool PageHasContent = false;
  bool StartedWithContent = false;
  bool InFixed = false;
  bool AvoidInside = false;
  bool Stopped = false;     // a page rule ended the pass
  bool LinePlaced = false;  // this pass has placed a line on the page
  // A forced break after this run ends the page once its line is placed.
  THtLineBlock* BreakAfterRun = nullptr;
  bool Result = false;
  THtLineBlock* Start = nullptr;  // the first run of the line being filled
  // Every hung blank of the chain has its room back; until then the walk
  // gives it back to each run it reaches.
  bool BlanksRestored = false;

  // The elements that gave their extent to the line being filled (kept
  // here, not in TLineFill, so that its storage lasts over the lines).
  TContributors Contributors;

  void NewLine(float X) {
    static_cast<TLineFill&>(*this) = TLineFill{};
    Contributors.Clear();
    Cursor = Start;
    StartX = X;
  }
};

bool TFlow::CalcLines(TLineBoxLayout& Boxes) {
  LinesOrdered = -1;
  AboveKnown = 0;
  Below = {};
  TLineHeightPass lineHeights(Owner->Document);
  TLineBreak C(Boxes);
  C.Doc = Owner->Document;
  C.Paged = C.Doc && C.Doc->Paged;
  CurrentX = static_cast<float>(TextIndent);
  CurrentY = static_cast<float>(StartY);
  C.Start = FirstNonPrintedBlock;
  // The blanks an earlier pass hung take their room back as the walk
  // reaches them (a second walk over a long chain costs a cache miss a
  // run), or all at once where the walk may stop early, start past the
  // chain's start or be a flex container's own.
  if (C.Paged || FirstNonPrintedBlock != FirstBlock || DisplayOf(Owner) == dsFlex) {
    RestoreHungBlanks(FirstBlock);
    C.BlanksRestored = true;
  }
  for (; C.Start && Skipped(C.Start); C.Start = C.Start->NextBlock()) RestoreHungBlank(C.Start);
  FirstBlocktoPrint = C.Start;
  C.Style = Owner->FStyle;
  if (DisplayOf(Owner) == dsFlex && !C.Paged && CalcFlexLines(C.Result)) return C.Result;
  BeginBreaking(C);
  while (C.Start) {
    C.NewLine(CurrentX);
    FillLine(C);
    if (C.Stopped && LastBlocktoPrint == C.Start && !C.Ended) break;
    if (RetryBelowFloats(C)) continue;
    ChooseLineEnd(C);
    HangTrailingBlanks(C);
    if (!FitsOnPage(C)) break;
    PlaceLine(C);
    if (C.Stopped || PageEndsAfterLine(C)) break;
    if (C.Cursor == LastBlock || !C.Cursor->NextBlock()) break;
    C.Start = C.Cursor->NextBlock();
    CurrentX = 0;
    NextLine();
    BeginLine();
  }
  EndPass(C);
  FinishFlow(C);
  return C.Result;
}

// Resets the flow's extent and lines and reads what the whole pass goes by:
// the owner's white space, writing mode, columns, hyphenation language and,
// on paper, where the page stands.
void TFlow::BeginBreaking(TLineBreak& C) {
  ContentHeight = 0;
  ContentWidth = 0;
  C.WhiteSpace = WhiteSpaceOf(Owner);
  // Text that may wrap inside a block that does not (a white-space:normal
  // span in a nowrap block) breaks the line where its own runs allow.
  C.Wrap = Wraps(C.WhiteSpace);
  for (THtLineBlock* r = C.Start; r && !C.Wrap; r = r->NextBlock()) {
    if (r->IsText() && Wraps(WhiteSpaceOf(r->E))) C.Wrap = true;
    if (r == LastBlock) break;
  }
  C.Mode = C.Style ? C.Style->WritingMode() : wmHorizontalTB;
  C.Columns = Owner->ColumnCount();
  FColumnGap = C.Columns > 1 ? Owner->ColumnGapPx() : 0;
  ContentRect = TRectF{400000, 400000, -400000, -400000};
  ContentRect.Left = std::min(ContentRect.Left, CurrentX);
  Line = 0;
  if (Lines.empty()) Lines.resize(1);
  BeginLine();
  C.Lang = C.Style && C.Style->CalculatedWordBreak == wbHyphens ? THtLanguage::GetLanguage(Owner->Lang()) : nullptr;
  if (C.Style && C.Style->TextAlign() == thJustify) {
    RestoreNaturalSpaces(C.Start, LastBlock);
    C.BlanksRestored = true;
  }
  C.PageHasContent = C.Paged && C.Doc->PageHasContent;
  C.InFixed = Owner->InFixedBox();
  C.AvoidInside = C.Style && C.Style->PageBreakInside() == pbAvoid;
  FSurfaceTop = C.Paged ? Owner->SurfaceTop() : 0;
  C.StartedWithContent = C.PageHasContent;
}

// Takes runs from C.Start into the line until one ends it: a line break, a
// block (a line of its own), a run that no longer fits, a float or page
// rule, or the last run of the chain. Runs out of flow take no room; their
// place is noted on the way.
void TFlow::FillLine(TLineBreak& C) {
  for (THtLineBlock* r = C.Start;;) {
    ++LineRunSteps;
    if (!C.BlanksRestored) RestoreHungBlank(r);
    C.Cursor = r;
    C.WordBreak = WordBreakOf(r->E);
    if (BreaksPageBefore(C, r)) return;
    if (Skipped(r)) {
      // nothing to place
    } else if (IsInFlowBlock(r)) {
      TakeBlock(C, r);
      return;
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
      if (!PlaceFloat(C, r)) return;
    } else if (r->IsLineBreak()) {
      if (!C.HasContent) CountInLine(C, r);
      C.Ended = true;
      return;
    } else if (!FitRun(C, r)) {
      return;
    }
    if (r == LastBlock || !r->NextBlock()) {
      C.Cursor = r;
      C.Ended = true;
      return;
    }
    r = r->NextBlock();
  }
}

// Adds R's extent to the line once per element: the runs of one element
// share its height.
void TFlow::CountInLine(TLineBreak& C, THtLineBlock* R) {
  if (!AddsNoExtent(R) && !C.Contributors.Has(R->E) && AddToLineSize(CurrentLine(), R, FLineSize))
    C.Contributors.Add(R->E);
}

// A forced page break before a box on paper, counted once: the page ends
// before the box when the page or this line already holds content; at the
// top of a page it opens no blank page. True when the line ends here.
bool TFlow::BreaksPageBefore(TLineBreak& C, THtLineBlock* R) {
  if (!C.Paged || R->IsText() || Skipped(R) || PageBreakBeforeOf(R->E) != pbAlways ||
      R->E->Flags.Contains(efPBBeforeProcessed))
    return false;
  R->E->Flags.Include(efPBBeforeProcessed);
  ++C.Doc->PageBreakCount;
  // (The page orientation of the element is the page layout's.)
  // Content already on the line counts as content on the page.
  if (!C.PageHasContent && !C.HasContent) return false;
  EndPageBefore(C, R, false);
  return true;
}

// A page rule ends the page before run R: the line ends before it, or at
// the line start the pass stops with R first on the next page (reporting
// no content when the line stays Empty).
void TFlow::EndPageBefore(TLineBreak& C, THtLineBlock* R, bool Empty) {
  NotCompletelyDrawn(Owner);
  C.Stopped = true;
  if (R == C.Start) {
    LastBlocktoPrint = R;
    if (Empty) C.Result = false;
    return;
  }
  C.Cursor = R->PreviousBlock();
  C.Ended = true;
}

// A block in flow is a line of its own: met after content, it ends the line
// before it; at the line start the line is the block.
void TFlow::TakeBlock(TLineBreak& C, THtLineBlock* R) {
  if (C.HasContent && R != C.Start) {
    C.Cursor = R->PreviousBlock();
  } else {
    CurrentLine()->FirstBox = R;
    CurrentLine()->IsBlock = true;
    C.OwnFlowBox = R->E->SelfFlow != nullptr;
    // A page break after the block ends the page after this line, as after
    // an inline box.
    if (C.Paged && PageBreakAfterOf(R->E) == pbAlways && !R->E->Flags.Contains(efPBAfterProcessed))
      C.BreakAfterRun = R;
  }
  C.Ended = true;
}

// Lays a float out where the line stands, or below the line when it does
// not fit beside it, and narrows the line by it. On paper a float that
// passes the page bottom waits for the next page, and one the page cuts
// ends the page. False when the line ends here.
bool TFlow::PlaceFloat(TLineBreak& C, THtLineBlock* R) {
  if (R->Flags.Contains(trfProcessed)) return true;
  TElement* f = R->E;
  float top = std::max(CurrentY, C.FloatFloor);
  TRectF& o = f->OuterRect;
  o = TRectF{R->Left, top, R->Left + o.Width(), top + o.Height()};
  R->Top = top;
  if (C.Boxes.CalcLayout(f)) C.Result = true;
  R->Flags.Include(trfProcessed);
  if (R->LogicalWidth > FLineWidth - CurrentX) {
    const float above = top;
    top = std::max(top, CurrentY + FLineSize.MarginHeight());
    o = TRectF{o.Left, top, o.Right, top + o.Height()};
    R->Top = top;
    // On paper a float the page bottom cut where it stood, or one that now
    // passes it, is cut again lower down, or its last lines fall past the
    // page. (Its own content counts as unprinted no more than before.)
    if (C.Paged && top != above &&
        (!f->Flags.Contains(efCompletelyDrawn) || f->SurfaceTop() + o.Bottom > C.Doc->PageBottom)) {
      f->SetFlag(efCompletelyDrawn, true, false, true);
      if (C.Boxes.CalcLayout(f)) C.Result = true;
    }
  }
  f->CalcPosition(this);
  if (C.Paged && !C.InFixed && C.Doc->PageHasContent && f->OuterRect.Height() < C.Doc->PageHeightPixels / 2 &&
      f->SurfaceTop() + f->OuterRect.Bottom > C.Doc->PageBottom) {
    // The float waits for the next page, and the line ends before it.
    R->Flags.Exclude(trfProcessed);
    C.Boxes.BeforeCalcLayout(f);
    EndPageBefore(C, R, true);
    return false;
  }
  float ftop = f->OuterRect.Top;
  if (PositionOf(f) == epRelative && f->FStyle && !f->FStyle->Top().Auto())
    ftop -= std::round(f->FStyle->Top().ToPixels());
  C.FloatFloor = std::max(C.FloatFloor, ftop);
  GrowContainerForFloat(R);
  FLineWidth = CalcLineWidth(true);
  const bool lineEnds = CurrentX > FLineWidth && C.Wrap && (C.BreakAfter || C.SplitRun);
  if (C.Paged && !C.InFixed && !f->Flags.Contains(efCompletelyDrawn)) {
    // The page cut the float: the line, and this page, end with it; the
    // next page lays it out again from its first unprinted line, and what
    // follows it there (printed here it would be printed again from the
    // float on).
    C.Cursor = R;
    C.Ended = true;
    return false;
  }
  return !lineEnds;
}

// Takes an inline run into the line when it fits. Where the line may break
// is noted first (between two runs when either allows it and neither
// forbids it; inside the run when its words break anywhere). A run that
// overflows ends the line at the last break, or stays to be cut when its
// words may be cut. False when the line ends here.
bool TFlow::FitRun(TLineBreak& C, THtLineBlock* R) {
  // (The flags are asked first: most runs, an inline element's start and
  // the run after it among them, settle it without the style.)
  if (C.Prev && !C.Prev->Flags.Contains(trfProhibitRightBreak) && !R->Flags.Contains(trfProhibitLeftBreak) &&
      R->PreviousBlock() &&
      ((C.Prev->Flags.Contains(trfBreakAfter) && C.Prev->CanBreakAfter()) ||
       (R->Flags.Contains(trfBreakBefore) && R->CanBreakBefore())))
    C.BreakAfter = R->PreviousBlock();
  if (R->IsText() && (C.WordBreak == wbBreakAll || (C.WordBreak == wbHyphens && R->Count > 3))) {
    C.SplitRun = R;
    C.BreakAfter = nullptr;
  }
  if (InlineBoxToLayOut(R)) {
    if (!LayOutInlineBox(C, R)) return false;
  } else if (R->Flags.Contains(trfTab) && C.Style && (C.Style->TabStops() || !C.Style->TabInterval().Auto())) {
    AdvanceToTabStop(C, R);
  } else if (CurrentX + R->LogicalWidth - kFitTolerance > FLineWidth && C.Wrap &&
             (C.BreakAfter || C.SplitRun || C.WordBreak == wbBreakWord)) {
    if (!CutsWords(C.WordBreak) || C.BreakAfter) {
      C.Cursor = R == C.Start ? R : R->PreviousBlock();
      if (C.Cursor != R) CurrentX -= C.Cursor->LogicalWidth;
    } else {
      C.CutsToFit = C.HasContent;
      CountInLine(C, R);
    }
    return false;
  }
  CurrentX += R->LogicalWidth;
  if (!IsEdge(R)) C.HasContent = true;
  if (!GrowLine(C, R)) return false;
  C.Prev = R;
  if (R->Bidi == bdRTL) C.HasRTL = true;
  // Only pages and columns break after a run.
  return !((C.Paged || C.Columns > 1) && BreaksAfterRun(C, R));
}

// An inline-level box is laid out where it stands to learn its width; when
// it then overflows a line that may break before it, the line ends before
// it (the document's width it widened is given back) and it is laid out
// again on the next line. False when the line ends here.
bool TFlow::LayOutInlineBox(TLineBreak& C, THtLineBlock* R) {
  R->Left = CurrentX;
  R->Top = CurrentY;
  TRectF& o = R->E->OuterRect;
  o = TRectF{R->Left, R->Top, R->Left + o.Width(), R->Top + o.Height()};
  const float docWidth = C.Doc ? C.Doc->ContentWidth : 0;
  if (C.Boxes.CalcLayout(R->E)) C.Result = true;
  R->Flags.Include(trfProcessed);
  if (CurrentX + R->LogicalWidth - kFitTolerance > FLineWidth && C.Wrap && (C.BreakAfter || C.SplitRun)) {
    if (C.Doc) C.Doc->ContentWidth = docWidth;
    C.Cursor = R->PreviousBlock();
    CurrentX -= C.Cursor->LogicalWidth;
    return false;
  }
  if (R->E->SelfFlow) C.OwnFlowBox = true;
  return true;
}

// A tab under the owner's tab stops moves the pen to the next stop (the
// first line's stops count from the indent); the run's own width is then
// added as for any run.
void TFlow::AdvanceToTabStop(TLineBreak& C, THtLineBlock* R) {
  // A tab where the previous one ended moves on by 2 pixels, so two tabs
  // never share a stop.
  if (CurrentX == C.TabEnd) CurrentX += 2;
  const bool first = Line == 0;
  const float x = first ? CurrentX - static_cast<float>(TextIndent) : CurrentX;
  float stop = CustomTabStop(R, LastBlock, x);
  // No stop found: the tab keeps its own width.
  if (stop <= x) stop = x + R->LogicalWidth;
  if (first) stop += static_cast<float>(TextIndent);
  CurrentX = stop - R->LogicalWidth;
  C.TabEnd = stop;
}

// The taken run's height joins the line's. When it raises the line, the
// line is measured again: on paper a box that must not break and would pass
// the page bottom starts the next page, and beside floats the taller line
// may be narrower, so a run that no longer fits ends it before the run.
// False when the line ends here.
bool TFlow::GrowLine(TLineBreak& C, THtLineBlock* R) {
  // Most runs leave the line as it is: a space, an inline element's edge,
  // another word of a text the line holds already.
  if (AddsNoExtent(R) || C.Contributors.Has(R->E)) return true;
  const THtLineSize saved = FLineSize;
  const float height = FLineSize.MarginHeight();
  if (AddToLineSize(CurrentLine(), R, FLineSize)) C.Contributors.Add(R->E);
  if (std::fabs(FLineSize.MarginHeight() - height) >= 1) {
    if (C.Paged && !C.InFixed && C.PageHasContent && !R->IsText() && R->E->FStyle && R->E->OwnsStyle() &&
        R->E->FStyle->PageBreakInside() == pbAvoid && R->YSize() < C.Doc->PageHeightPixels / 2 &&
        FSurfaceTop + Owner->InnerRect().Top + CurrentY + R->YSize() > C.Doc->PageBottom) {
      CurrentX -= R->LogicalWidth;
      FLineSize = saved;
      EndPageBefore(C, R, true);
      return false;
    }
    if (Owner->FFloatMap) FLineWidth = CalcLineWidth(true);
    if (CurrentX - kFitTolerance > FLineWidth && C.Wrap && C.BreakAfter && R != C.Start) {
      CurrentX -= R->LogicalWidth;
      C.Cursor = R->PreviousBlock();
      FLineSize = saved;
      FLineWidth = CalcLineWidth(true);
      return false;
    }
  }
  return true;
}

// A forced page break after a box (on paper) or column break after it (in
// columns) ends the line after the box. True when the line ends here.
bool TFlow::BreaksAfterRun(TLineBreak& C, THtLineBlock* R) {
  if (C.Paged && !R->IsText() && PageBreakAfterOf(R->E) == pbAlways && !R->E->Flags.Contains(efPBAfterProcessed)) {
    C.BreakAfterRun = R;
    C.Ended = true;
    return true;
  }
  // Asked only with columns: the look-up costs a cache miss a run on a
  // long paragraph.
  if (C.Columns > 1 && !R->IsText() && R->E->FStyle && R->E->FStyle->BreakAfter() == cbaColumn) {
    C.Ended = true;
    return true;
  }
  return false;
}

// A line that overflows beside floats, and is not to be cut where it
// stands, moves below the floats where it fits; its runs are then measured
// again from its start. True when the line starts over.
bool TFlow::RetryBelowFloats(TLineBreak& C) {
  if (!C.Ended && !C.CutsToFit && Owner->FFloatMap && CurrentX + C.Cursor->LogicalWidth - kFitTolerance > FLineWidth &&
      FLineWidth < CalcLineWidth(false)) {
    float l = 0, r = 0;
    const float y = Owner->FFloatMap->FindPlace(CurrentX + C.Cursor->LogicalWidth, CurrentY, FLineSize.MarginHeight(),
                                                nullptr, l, r, false, false);
    if (y > CurrentY) {
      CurrentY = y;
      CurrentLine()->Y = y;
      CurrentX = C.StartX;
      FLineSize = THtLineSize{};
      FLineWidth = CalcLineWidth(true);
      return true;
    }
  }
  return false;
}

// The line's last run. A line that a run ended keeps it; otherwise the line
// ends at its last break opportunity, and text whose words may be cut is
// cut to the room left when there is none.
void TFlow::ChooseLineEnd(TLineBreak& C) {
  if (C.Ended || !CutsWords(C.WordBreak)) {
    if (!C.Ended && C.Cursor != LastBlock && C.BreakAfter) C.Cursor = C.BreakAfter;
  } else if (C.BreakAfter) {
    C.Cursor = C.BreakAfter;
  } else {
    CutRunToFit(C);
  }
  if (!C.Cursor) C.Cursor = C.Start;
}

// Cuts the overflowing text run at the room left: at a hyphenation point
// when the words hyphenate, else by width. The head ends the line and the
// tail, linked after it, starts the next; a run that cannot be cut goes to
// the next line whole, unless it starts the line.
void TFlow::CutRunToFit(TLineBreak& C) {
  THtLineBlock* const lineStart = C.Start;
  auto back = [&](THtLineBlock* c) { return c == lineStart || !c->PreviousBlock() ? lineStart : c->PreviousBlock(); };
  if (!C.SplitRun && C.Cursor->IsText()) C.SplitRun = C.Cursor;
  if (C.SplitRun) {
    // The pen goes back to the left edge of the run to cut.
    CurrentX = C.StartX;
    for (THtLineBlock* c = lineStart; c && c != C.SplitRun; c = c->NextBlock())
      if (c->InFlow() && !Skipped(c)) CurrentX += c->LogicalWidth;
    C.Cursor = C.SplitRun;
  }
  if (!C.Cursor->IsText() || C.Cursor->Count < 2) {
    C.Cursor = back(C.Cursor);
    return;
  }
  THtLineBlock* cut = C.Cursor;
  THtLineBlock* made;
  // Hyphens asked by an inline element of an owner that does not hyphenate:
  // its own language hyphenates it. Cut by width, its words broke anywhere,
  // without a hyphen.
  THtLanguage* runLang = C.WordBreak != wbHyphens ? nullptr
                         : C.Lang                 ? C.Lang
                         : C.Cursor->E            ? THtLanguage::GetLanguage(C.Cursor->E->Lang())
                                                  : nullptr;
  if (runLang) {
    THtLineBlock* ba = nullptr;
    C.Cursor = HyphenateRun(C.Cursor, lineStart, runLang, ba);
    made = ba && ba != cut ? ba : cut;
  } else {
    made = SplitRunAt(C.Cursor, FLineWidth - CurrentX);
  }
  if (made == cut) {
    C.Cursor = back(C.Cursor);
    return;
  }
  if (cut->NextBlock() != made) InsertAfter(cut, made);
  if (cut == LastBlock) LastBlock = made;
}

// Blanks at the line end hang past it and take no room (where white space
// collapses; elsewhere only a closing line break does), also behind the
// inline elements that close at the line end, which the line takes too.
void TFlow::HangTrailingBlanks(TLineBreak& C) {
  auto hang = [&] {
    if (CollapsesBlanks(C.WhiteSpace)) {
      if (IsBlankRun(C.Cursor)) C.Cursor->LogicalWidth = -std::fabs(C.Cursor->LogicalWidth);
      while (C.Cursor != LastBlock && C.Cursor->NextBlock() && IsBlankRun(C.Cursor->NextBlock())) {
        C.Cursor = C.Cursor->NextBlock();
        C.Cursor->LogicalWidth = -std::fabs(C.Cursor->LogicalWidth);
        C.Cursor->Line = Line;
      }
    } else if (C.Cursor->IsLineBreak()) {
      C.Cursor->LogicalWidth = -std::fabs(C.Cursor->LogicalWidth);
    }
  };
  hang();
  if (C.Cursor != LastBlock && C.Cursor->NextBlock() && C.Cursor->NextBlock()->Flags.Contains(trfInlineEnd)) {
    while (C.Cursor != LastBlock && C.Cursor->NextBlock() && C.Cursor->NextBlock()->Flags.Contains(trfInlineEnd))
      C.Cursor = C.Cursor->NextBlock();
    hang();
  }
}

// On paper the line must fit above the page bottom. Only a line holding a
// box that goes on over the next page may pass it, the box cutting itself
// there; any other line that passes it opens the next page, unless nothing
// stands on this page before it. False when the pass stops before the line.
bool TFlow::FitsOnPage(TLineBreak& C) {
  if (!C.Paged || C.InFixed) return true;
  const float limit = std::round(C.Doc->PageBottom - FSurfaceTop - Owner->InnerRect().Top);
  if (!(CurrentY + CurrentLine()->Height > limit && PagesCut(Owner) && !Owner->IsReplacedElement())) return true;
  if (C.OwnFlowBox && !C.AvoidInside && (CurrentLine()->IsBlock || BoxGoesOn(C.Start, C.Cursor))) return true;
  NotCompletelyDrawn(Owner);
  if (C.AvoidInside) {
    if (C.PageHasContent) {
      LastBlocktoPrint = FirstNonPrintedBlock;
      C.Stopped = true;
      return false;
    }
    // Alone on its page it breaks like any box: the line that passes the
    // bottom opens the next page (placed here it would be cut off and
    // never printed).
    if (C.LinePlaced && !C.OwnFlowBox) {
      LastBlocktoPrint = C.Start;
      C.Stopped = true;
      return false;
    }
  } else if (C.PageHasContent || C.Columns > 1) {
    LastBlocktoPrint = C.Start;
    C.Stopped = true;
    return false;
  }
  return true;
}

// Places the runs C.Start .. C.Cursor as the current line, beside the
// floats in the room they leave, and notes that the page now holds it.
void TFlow::PlaceLine(TLineBreak& C) {
  const float space = Owner->FFloatMap ? CalcLineWidth(false) : FLineWidth;
  const bool isLast = C.Cursor == LastBlock || !C.Cursor->NextBlock() || C.Ended;
  if (CalcCurrentLine(C.Start, C.Cursor, FLineSize, space, 0, isLast, C.HasRTL)) C.Result = true;
  LastBlocktoPrint = C.Cursor->NextBlock();
  C.LinePlaced = true;
  if (C.Paged && !C.AvoidInside && !C.InFixed) C.PageHasContent = true;
}

// On paper, after a placed line: a forced break after one of its boxes ends
// the page when content follows, and a box inside that ended the page ends
// the pass with this line. True when the pass ends.
bool TFlow::PageEndsAfterLine(TLineBreak& C) {
  if (C.Paged && C.BreakAfterRun) {
    TElement* e = C.BreakAfterRun->E;
    if (Owner->Flags.Contains(efCompletelyDrawn)) e->Flags.Include(efPBAfterProcessed);
    ++C.Doc->PageBreakCount;
    if (C.Doc->PageHasContent && ContentAfter(Owner, C.BreakAfterRun)) {
      LastBlocktoPrint = C.BreakAfterRun->NextBlock();
      NotCompletelyDrawn(Owner);
      C.Stopped = true;
    }
    if (C.AvoidInside && !C.InFixed &&
        ContentHeight > static_cast<float>(RoundInt(C.Doc->PageBottom - FSurfaceTop)) &&
        ContentHeight < C.Doc->PageBottom / 2)
      Owner->SetFlag(efCompletelyDrawn, false, true, true);
    C.BreakAfterRun = nullptr;
    if (C.Stopped) return true;
  }
  if (!C.Paged || C.InFixed || Owner->Flags.Contains(efCompletelyDrawn)) return false;
  const THtLineInfo* l = CurrentLine();
  if (C.PageHasContent && C.StartedWithContent && C.AvoidInside) {
    LastBlocktoPrint = FirstNonPrintedBlock;
  } else if (l->IsBlock && l->FirstBox && l->FirstBox->E->SelfFlow &&
             l->FirstBox->E->SelfFlow->FirstBlocktoPrint == l->FirstBox->E->SelfFlow->LastBlocktoPrint &&
             (l->FirstBox->E->SelfFlow->FirstBlocktoPrint || l->FirstBox->E->PageCutOn() != C.Doc->Page)) {
    // A box that placed none of its content waits for the next page; one
    // with no content left, carried by its height, stays.
    LastBlocktoPrint = l->FirstBox;
  }
  C.Stopped = true;
  return true;
}

// Hands the pass's page state to the document, and drops the record of a
// line the pass began but stopped before.
void TFlow::EndPass(TLineBreak& C) {
  if (C.Paged && C.PageHasContent && !C.Stopped) C.Doc->PageHasContent = true;
  if (C.Paged && !C.InFixed && !Owner->Flags.Contains(efCompletelyDrawn)) C.Doc->PageOverflow = true;
  if (C.Stopped && Line > 0 && LastBlocktoPrint && CurrentLine()->FirstBox == nullptr && CurrentLine()->Width == 0) {
    --Line;
    Lines.resize(static_cast<size_t>(Line) + 1);
  }
}

// Lays the lines out in columns and turns them for a vertical writing mode.
// A last line that is a block gives back the bottom margin it shares with
// the owner's, which collapses through the owner's bottom edge.
void TFlow::FinishFlow(TLineBreak& C) {
  if (C.Columns > 1) CalcColumns();
  if (C.Mode != wmHorizontalTB) ApplyWritingMode(C.Mode);
  PHtLineInfo l = CurrentLine();
  if (!C.Stopped && l->IsBlock && l->FirstBox && !Owner->SizeFlags.Contains(sfFixedHeight) &&
      !Owner->SizeFlags.Contains(sfDefiniteHeight)) {
    const float m = std::min(Owner->MarginBottom, C.Boxes.CollapseBottomMargin(l->FirstBox->E, this));
    if (m > 0) {
      l->Height -= m;
      ContentHeight -= m;
    }
  }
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
