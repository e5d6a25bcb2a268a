// Runs: their chain, navigation in document order across nested flows, and
// words. Every walk here is a loop; lines may hold hundreds of thousands of
// runs, so nothing recurses per run.
#include <cmath>
#include <unordered_set>

#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/nodepool.h"

namespace ht {

namespace {

bool BlockDisplay(TDisplayStyle D) {
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem ||
         D == dsFlex;
}

bool InlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

TDisplayStyle DisplayOf(const TElement* E) { return E->FStyle ? E->FStyle->fDisplay : dsInline; }

// A non-text element whose display makes it a block-level box.
bool BlockElement(TElement* E) { return !E->IsText() && BlockDisplay(DisplayOf(E)); }

TElement* ContainerOf(const TElement* E) { return static_cast<TElement*>(E->Container); }

// The character Pos (1-based) of S, 0 outside it.
char16_t CharAt(const String& S, int Pos) {
  return Pos >= 1 && static_cast<size_t>(Pos) <= S.size() ? S[static_cast<size_t>(Pos - 1)] : 0;
}

bool IsBlankChar(char16_t C) { return C == u'\t' || C == u' ' || C == 0xA0; }

bool IsWordSeparator(char16_t C) {
  switch (C) {
    case u'\t': case u'\n': case u'\r': case u' ': case 0xA0: case u'+': case u'-': case u',':
    case u'.': case u':': case u';': case u'/': case u'\\': case u'=': case u'[': case u']':
    case u'(': case u')': case u'!': case u'~': case u'<': case u'>': case u'"': case u'|':
    case u'?': case 0x2026: case u'*':
      return true;
    default:
      return false;
  }
}

// Letters of words: ASCII letters and the letters of the other scripts
// (everything from Latin-1 letters up, less the signs, punctuation and
// spaces among them).
bool IsLetterChar(char16_t C) {
  if (C < 0x80) return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
  if (C < 0xC0 || C == 0xD7 || C == 0xF7) return false;
  if (C >= 0x2000 && C <= 0x2BFF) return false;  // punctuation, symbols, arrows
  if (C >= 0x3000 && C <= 0x303F) return false;  // CJK punctuation
  if (C >= 0xFF00 && C <= 0xFF20) return false;  // full-width signs
  return true;
}

}  // namespace

bool IsWordRun(const THtLineBlock* B) {
  return B->Flags.Contains(trfText) && !B->Flags.Contains(trfSpace) && !B->Flags.Contains(trfBlank) &&
         !B->Flags.Contains(trfLineBreak) && !B->Flags.Contains(trfHidden);
}

bool IsInlineEdge(const THtLineBlock* B) {
  return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd);
}

// --- chain ------------------------------------------------------------------------

THtLineBlock::~THtLineBlock() { RemoveFromFlow(); }

void THtLineBlock::SetNextBlock(THtLineBlock* Value) {
  HT_ASSERT(Value != this, "htmldraw");
  if (FNextBlock != Value && FNextBlock) FNextBlock->FPreviousBlock = nullptr;
  FNextBlock = Value;
  if (Value && Value->FPreviousBlock != this) Value->SetPreviousBlock(this);
}

void THtLineBlock::SetPreviousBlock(THtLineBlock* Value) {
  HT_ASSERT(Value != this, "htmldraw");
  if (FPreviousBlock != Value && FPreviousBlock) FPreviousBlock->FNextBlock = nullptr;
  FPreviousBlock = Value;
  if (Value && Value->FNextBlock != this) Value->SetNextBlock(this);
}

void THtLineBlock::RemoveFromFlow() {
  if (FFlow) return FFlow->Unlink(this);
  THtLineBlock* p = FPreviousBlock;
  THtLineBlock* n = FNextBlock;
  if (p && p->FNextBlock == this) p->FNextBlock = n;
  if (n && n->FPreviousBlock == this) n->FPreviousBlock = p;
  FPreviousBlock = FNextBlock = nullptr;
}

// --- geometry ---------------------------------------------------------------------

bool THtLineBlock::Vertical() const { return E && E->Flags.Contains(efVertical); }

TRectF THtLineBlock::R() const {
  if (Vertical()) return TRectF{Top, Left, Left + LogicalHeight, Top + LogicalWidth};
  return TRectF{Left, Top, Left + LogicalWidth, Top + LogicalHeight};
}

TRectF THtLineBlock::RealRect() const {
  const float l = X() + E->RealLeft();
  const float t = Y() + E->RealTop();
  return TRectF{l, t, l + XSize(), t + YSize()};
}

// --- flags and style ----------------------------------------------------------------

bool THtLineBlock::IsLineElement() const { return IsText() || E->IsLineElement(); }

int THtLineBlock::VisibleLength() const {
  if (E->IsReplacedElement()) return 1;
  if (Flags.Contains(trfHidden)) return 0;
  return Count;
}

TWhiteSpace THtLineBlock::WhiteSpace() const {
  if (E->Flags.Contains(efLineBreak)) return wsPreLine;
  if (!IsText() && !InlineLevel(DisplayOf(E))) return wsNowrap;
  return E->FStyle ? E->FStyle->WhiteSpace : wsNormal;
}

namespace {
bool CanBreakAt(const THtLineBlock* B, THtTextRunFlag F) {
  if (!B->Flags.Contains(F)) return false;
  if (B->E->Flags.Contains(efLineBreak)) return true;
  if (!B->IsText() && !InlineLevel(DisplayOf(B->E))) return false;
  return !(B->E->FStyle && B->E->FStyle->WhiteSpace == wsNowrap);
}
}  // namespace

bool THtLineBlock::CanBreakBefore() const { return CanBreakAt(this, trfBreakBefore); }
bool THtLineBlock::CanBreakAfter() const { return CanBreakAt(this, trfBreakAfter); }

bool THtLineBlock::IsLetters() const {
  return IsText() && Start > 0 && IsLetterChar(CharAt(E->Content(), Start));
}

bool THtLineBlock::IsNumbers() const {
  if (!IsText() || Start <= 0) return false;
  const char16_t c = CharAt(E->Content(), Start);
  return c >= u'0' && c <= u'9';
}

namespace {
String Slice(const String& S, int Start, int Count) {
  if (Start < 1 || Count <= 0 || static_cast<size_t>(Start) > S.size()) return String();
  return S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Count));
}
}  // namespace

String THtLineBlock::Text() const { return Slice(E->Content(), Start, Count); }

String THtLineBlock::DisplayText() const {
  if (IsLineBreak() || !E->IsText()) return String();
  const String& t = static_cast<TTextElement*>(E)->Text();
  if (Start == 1 && static_cast<size_t>(Count) == t.size()) return t;
  return Slice(t, Start, Count);
}

void THtLineBlock::UpdateFlags() {
  Flags.Clear();
  if (E->IsText()) return;
  if (BlockDisplay(DisplayOf(E))) Flags.Include(trfBlock);
  if (boxrules::OutOfFlowStyle(E->FStyle)) Flags.Include(trfOutofFlow);
}

// --- navigation ------------------------------------------------------------------

THtLineBlock* THtLineBlock::Next() const {
  if (E->SelfFlow && E->SelfFlow->FirstBlock) return E->SelfFlow->FirstBlock;
  if (FNextBlock) return FNextBlock;
  for (TElement* c = ContainerOf(E); c; c = ContainerOf(c)) {
    if (ContainerOf(c) == c) break;  // the root
    if (THtLineBlock* r = c->LastRun(); r && r->FNextBlock) return r->FNextBlock;
  }
  return nullptr;
}

THtLineBlock* THtLineBlock::Previous() const {
  if (FPreviousBlock) return FPreviousBlock->E->SelfFlow ? FPreviousBlock->Last() : FPreviousBlock;
  for (TElement* c = ContainerOf(E); c; c = ContainerOf(c)) {
    if (THtLineBlock* r = c->FirstRun(); r && r->FPreviousBlock) return r->FPreviousBlock->Last();
    if (ContainerOf(c) == c) break;
  }
  return nullptr;
}

THtLineBlock* THtLineBlock::Last() {
  THtLineBlock* r = this;
  while (r->E->SelfFlow && r->E->SelfFlow->LastBlock) {
    r = r->E->SelfFlow->LastBlock;
    while (r->FNextBlock) r = r->FNextBlock;
  }
  return r;
}

namespace {
bool SkippedByVisibleWalk(const THtLineBlock* R, const TElement* StartE) {
  if (R->Flags.Contains(trfHidden) || !R->IsLineElement()) return true;
  if (!R->InFlow() && R->E != StartE) return true;
  return R->IsText() && !R->IsLineBreak() && R->Count == 0;
}
}  // namespace

THtLineBlock* THtLineBlock::NextVisible() const {
  THtLineBlock* r = Next();
  while (r && SkippedByVisibleWalk(r, E)) r = r->Next();
  return r;
}

THtLineBlock* THtLineBlock::PreviousVisible() const {
  THtLineBlock* r = Previous();
  while (r && SkippedByVisibleWalk(r, E)) r = r->Previous();
  return r;
}

bool THtLineBlock::SameBlock(const THtLineBlock* ABlock) const {
  return ABlock && E->Container == ABlock->E->Container;
}

namespace {
// The line of Inner's run counted in the flow of container C, which holds
// Inner's element somewhere below it: the StartLine of every element met on
// the way up is added, that of the one directly in C twice. False (nullopt)
// when a block-level box other than C lies between.
bool NestedLine(const THtLineBlock* Inner, const TElement* C, int& Line) {
  Line = Inner->Line;
  TElement* n = Inner->E;
  while (n->Container != C) {
    n = n->Parent();
    if (!n) return false;
    if (n != C && BlockElement(n)) return false;
    Line += n->StartLine();
  }
  Line += n->StartLine();
  return true;
}
}  // namespace

bool THtLineBlock::SameLine(const THtLineBlock* Block) const {
  if (!Block) return false;
  const TElement* c = ContainerOf(E);
  const TElement* bc = ContainerOf(Block->E);
  if (c == bc) return Line == Block->Line;
  int l = 0;
  if (c && Block->E->HasAsParent(c)) return NestedLine(Block, c, l) && l == Line;
  if (bc && E->HasAsParent(bc)) return NestedLine(this, bc, l) && l == Block->Line;
  return false;
}

THtLineBlock* THtLineBlock::LineStart() {
  THtLineBlock* r = this;
  for (THtLineBlock* p = r->PreviousVisible(); p && !p->IsLineBreak() && p->SameLine(r); p = r->PreviousVisible())
    r = p;
  return r;
}

THtLineBlock* THtLineBlock::WrappedLineStart() {
  THtLineBlock* r = this;
  for (THtLineBlock* p = r->PreviousVisible(); p && !p->IsLineBreak() && p->SameBlock(r);
       p = r->PreviousVisible())
    r = p;
  return r;
}

THtLineBlock* THtLineBlock::LineEnd() {
  THtLineBlock* last = this;
  THtLineBlock* r = this;
  if (!IsLineBreak())
    for (THtLineBlock* n = r->NextVisible(); n && n->SameLine(r); n = r->NextVisible()) {
      r = n;
      if (!n->IsLineBreak()) last = n;
    }
  if (r != this && r->IsLineBreak() && !last->IsText()) return r;
  return last;
}

String THtLineBlock::FullLineText() {
  THtLineBlock* end = LineEnd();
  String s;
  for (THtLineBlock* r = LineStart(); r && r != end; r = r->Next()) s += r->Text();
  return s;
}

THtLineBlock* THtLineBlock::Nearestto(float AX) {
  const float x = AX - std::round(E->RealLeft());
  THtLineBlock* r = this;
  while (r->FPreviousBlock) r = r->FPreviousBlock;
  while (r->E != E && r->FNextBlock) r = r->FNextBlock;
  const TElement* c = ContainerOf(E);
  const bool rtl = c && c->FStyle && c->FStyle->Direction() == cdRTL;
  if ((!rtl && r->Left > x) || (rtl && x > r->Left)) return r;
  for (;; r = r->FNextBlock) {
    if (r->E == E && std::trunc(r->Left) <= x && x <= std::ceil(r->Left + r->LogicalWidth)) return r;
    if (!r->FNextBlock) return r;
  }
}

// --- words --------------------------------------------------------------------------

bool THtLineBlock::GetWord(THtWord& W) {
  if (!IsWordRun(this)) return false;
  W.StartBlock = this;
  for (THtLineBlock* p = FPreviousBlock; p && ((IsWordRun(p) && p->IsLetters()) || IsInlineEdge(p));
       p = p->FPreviousBlock)
    W.StartBlock = p;
  W.EndBlock = W.StartBlock;
  for (THtLineBlock* n = W.EndBlock->FNextBlock;
       n && ((IsWordRun(n) && (n->IsLetters() || n->IsNumbers())) || IsInlineEdge(n)); n = n->FNextBlock)
    W.EndBlock = n;
  return true;
}

void THtLineBlock::SelectWordAt(int CharPos, bool ALeft, bool ARight) {
  TDocSelection* sel = E->Document ? E->Document->Selection : nullptr;
  if (!sel) return;
  // A position past the run moves the request on to the following runs.
  THtLineBlock* b = this;
  while (!(CharPos <= b->LastChar() && b->Count > 0)) {
    if (!(ALeft && ARight)) return;
    THtLineBlock* n = b->Next();
    if (!n || n->IsLineBreak() || !n->SameBlock(b)) return;
    b = n;
    CharPos = n->Start;
  }
  const String& text = b->E->Content();
  if (ALeft && ARight) {
    if (IsBlankChar(CharAt(text, CharPos))) return;
    if (CharPos > b->Start && IsBlankChar(CharAt(text, CharPos - 1))) ALeft = false;
    if (CharPos == b->Start) {
      THtLineBlock* p = b->Previous();
      if (!p || p->IsLineBreak() || !p->SameBlock(b)) {
        sel->StartElement = b->E;
        sel->StartPos = b->Start;
        ALeft = false;
      }
    }
  }
  // The walks along the line end at a run met before: the run before a
  // block with a flow of its own is the last run of that flow, from which
  // the walk back may come round to where it started (a word in a
  // footnote walked round its flow for ever).
  // A set: a word may run across many inline edges.
  std::unordered_set<const THtLineBlock*> met{b};
  const auto again = [&met](const THtLineBlock* R) { return !met.insert(R).second; };
  if (ALeft) {
    THtLineBlock* r = b;
    for (int pos = CharPos;;) {
      const String& t = r->E->Content();
      int i = std::min(pos, r->LastChar());
      while (i >= r->Start && !IsWordSeparator(CharAt(t, i))) --i;
      if (i >= r->Start) {
        sel->StartElement = r->E;
        sel->StartPos = i + 1;
        break;
      }
      // A word goes on across the edges of inline elements ("ab<b>cd</b>").
      THtLineBlock* p = r->Previous();
      while (p && IsInlineEdge(p) && !p->IsText() && p->SameLine(r)) p = p->Previous();
      // The word ends at the edge when a separator stands beyond it.
      if (p && p->SameLine(r) && p->IsText() && !p->IsLineBreak() &&
          !IsWordSeparator(CharAt(p->E->Content(), p->LastChar())) && !again(p)) {
        r = p;
        pos = p->LastChar();
        continue;
      }
      sel->StartElement = r->E;
      sel->StartPos = r->Start;
      break;
    }
  }
  met = {b};
  if (ARight) {
    THtLineBlock* r = b;
    for (int pos = CharPos;;) {
      const String& t = r->E->Content();
      int i = std::max(pos, r->Start);
      while (i <= r->LastChar() && !IsWordSeparator(CharAt(t, i))) ++i;
      if (i > r->LastChar()) {
        THtLineBlock* n = r->Next();
        while (n && IsInlineEdge(n) && !n->IsText() && n->SameLine(r)) n = n->Next();
        if (n && n->SameLine(r) && n->IsText() && !n->IsLineBreak() &&
            !IsWordSeparator(CharAt(n->E->Content(), n->Start)) && !again(n)) {
          r = n;
          pos = n->Start;
          continue;
        }
      }
      sel->EndElement = r->E;
      sel->EndPos = i;
      // The text element's selected range is refreshed by the text layout.
      break;
    }
  }
}

// --- the run list -----------------------------------------------------------------

namespace {
// A run made for an element: pooled where a pool is open (a document's
// first layout makes one per word, space and inline edge); a THtLineBlock in
// every other respect.
class TLayoutRun final : public THtLineBlock {
 public:
  using THtLineBlock::THtLineBlock;
  HT_POOLED_ALLOCATION
};
}  // namespace

THtLineBlock* THtLineBlocks::CreateBlock(TElement* AE) {
  THtLineBlock* b = NewObject<TLayoutRun>(AE);
  Add(b);
  b->UpdateFlags();
  return b;
}

THtLineBlock* THtLineBlocks::CreateBlock(TElement* AE, THtTextRunFlags Flags) {
  THtLineBlock* b = NewObject<TLayoutRun>(AE);
  Add(b);
  b->Flags = Flags;
  return b;
}

}  // namespace ht
