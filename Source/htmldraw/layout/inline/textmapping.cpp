// TTextElement: characters, visible positions, points and line parts of
// the placed runs; the line parts of inline elements; the node's place
// among its neighbours; its text written out.
#include <algorithm>
#include <cmath>

#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlpars/serialize.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/layout/inline/textplaces.h"
#include "htutils/faststring.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

bool Hidden(const THtLineBlock* B) { return B->Flags.Contains(trfHidden); }

bool Contains(const TRectF& R, float X, float Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

String Slice(const String& S, int Start, int Count) {
  if (Start < 1 || Count <= 0 || static_cast<size_t>(Start) > S.size()) return String();
  return S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Count));
}

// CR and LF as spaces, as normal white space shows them.
String LineBreaksAsSpaces(String S) {
  for (Char& c : S)
    if (c == u'\r' || c == u'\n') c = u' ';
  return S;
}

TElement* ContainerElement(const TElement* E) { return static_cast<TElement*>(E->Container); }

bool InlineDisplay(TElement* E) { return !E->FStyle || E->FStyle->fDisplay == dsInline; }

// The boxes of a text node's lines FirstLine to FirstLine + Count - 1, in one
// walk over its runs: a line's first run widened to the right end of the
// runs that follow it on that line; empty where the line holds none.
void TextLineRects(const THtLineBlocks& Blocks, int64_t FirstLine, int Count, TRectF* Out) {
  std::fill(Out, Out + Count, TRectF{0, 0, 0, 0});
  std::vector<bool> done(static_cast<size_t>(Count));
  TElement::RunsWalked += Blocks.Count();
  for (int i = 0, n = Blocks.Count(); i < n;) {
    THtLineBlock* b = Blocks.GetBlock(i++);
    const int64_t k = b->Line - FirstLine;
    if (k < 0 || k >= Count || done[static_cast<size_t>(k)]) continue;
    TRectF r = b->R();
    for (; i < n && Blocks.GetBlock(i)->Line == b->Line; ++i) r.Right = Blocks.GetBlock(i)->R().Right;
    Out[k] = r;
    done[static_cast<size_t>(k)] = true;
  }
}

}  // namespace

// --- runs and characters ------------------------------------------------------------------

THtLineBlock* TTextElement::FirstRun() {
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : TElement::FirstRun();
}

THtLineBlock* TTextElement::LastRun() {
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(LineBlocks->Count() - 1) : nullptr;
}

THtLineBlock* TTextElement::LastVisibleRun() {
  for (int i = LineBlocks->Count() - 1; i >= 0; --i)
    if (!Hidden(LineBlocks->GetBlock(i))) return LineBlocks->GetBlock(i);
  return FirstRun();
}

int TTextElement::FirstChar() {
  THtLineBlock* r = FirstRun();
  return r ? r->Start : 0;
}

int TTextElement::LastChar() {
  THtLineBlock* r = LastRun();
  return r ? std::min(r->Start + r->Count - 1, static_cast<int>(FContent.size())) : 0;
}

int TTextElement::LastVisibleChar() {
  THtLineBlock* r = LastVisibleRun();
  return r ? r->Start + r->Count - 1 : 0;
}

namespace {
// The last run starting at or before N (runs are in text order); the
// first when every run starts after it; -1 without runs.
int LastStartingBefore(const THtLineBlocks* Runs, int N) {
  int lo = 0, hi = Runs->Count() - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (Runs->GetBlock(mid)->Start <= N)
      lo = mid;
    else
      hi = mid - 1;
  }
  return hi < 0 ? -1 : lo;
}
}  // namespace

int TTextElement::CharBlockIndex(int n) {
  int i = LastStartingBefore(LineBlocks, n);
  while (i > 0 && Hidden(LineBlocks->GetBlock(i))) --i;
  return i;
}

THtLineBlock* TTextElement::CharBlock(int CharIndex) {
  const int i = LastStartingBefore(LineBlocks, CharIndex);
  return i < 0 ? nullptr : LineBlocks->GetBlock(i);
}

// --- visible text and positions ------------------------------------------------------------

int TTextElement::VisibleLength() {
  int n = 0;
  for (int i = 0, c = LineBlocks->Count(); i < c; ++i)
    if (!Hidden(LineBlocks->GetBlock(i))) n += LineBlocks->GetBlock(i)->Count;
  return n;
}

String TTextElement::VisibleText() {
  String s;
  for (int i = 0, c = LineBlocks->Count(); i < c; ++i) {
    THtLineBlock* b = LineBlocks->GetBlock(i);
    if (!Hidden(b)) s += Slice(FContent, b->Start, b->Count);
  }
  return s;
}

int TTextElement::VisibleCharIndex(int ACharIndex) {
  const int count = LineBlocks->Count();
  if (count == 0) return 0;
  int acc = 0;
  for (int i = 0; i < count; ++i) {
    THtLineBlock* b = LineBlocks->GetBlock(i);
    if (Hidden(b)) continue;
    // A character no visible run shows counts as the next visible one.
    if (ACharIndex < b->Start) return acc + 1;
    if (ACharIndex < b->Start + b->Count) return acc + ACharIndex - b->Start + 1;
    acc += b->Count;
  }
  return acc + 1;
}

int TTextElement::CharIndex(int AVisibleIndex) {
  int acc = 0;
  for (int i = 0, count = LineBlocks->Count(); i < count; ++i) {
    THtLineBlock* b = LineBlocks->GetBlock(i);
    if (Hidden(b)) continue;
    if (AVisibleIndex <= acc + b->Count) return b->Start + std::max(0, AVisibleIndex - acc - 1);
    acc += b->Count;
  }
  return static_cast<int>(Text().size()) + 1;
}

int TTextElement::CharIndexFromVisible(int n) {
  int acc = 0;
  for (int i = 0, count = LineBlocks->Count(); i < count; ++i) {
    THtLineBlock* b = LineBlocks->GetBlock(i);
    const int vl = b->VisibleLength();
    if (n < acc + vl) return b->Start + std::max(0, n - acc);
    acc += vl;
  }
  return LastVisibleChar() + 1;
}

int TTextElement::AbsolutePositionDelta() { return Flags.Contains(efLineBreak) ? 2 : VisibleLength(); }

// --- points ---------------------------------------------------------------------------------

TPointF TTextElement::CharPoint(int CharIndex, bool AfterPrevious) {
  if (LineBlocks->Count() == 0 || Empty) return TPointF{RealLeft() + OuterRect.Left, RealTop() + OuterRect.Top};
  const String& t = Text();
  CharIndex = std::clamp(CharIndex, FirstRun()->Start, std::max(FirstRun()->Start, static_cast<int>(t.size()) + 1));
  const int i = CharBlockIndex(CharIndex);
  if (i < 0) {
    const TRectF r = InnerRect();
    return TPointF{r.Left, r.Top};
  }
  THtLineBlock* b = LineBlocks->GetBlock(i);
  if (AfterPrevious && CharIndex == b->Start && i > 0 && b->Count > 0) {
    THtLineBlock* p = LineBlocks->GetBlock(i - 1);
    const TRectF rr = p->RealRect();
    const float x = CharIndex > p->Start + p->Count ? rr.Right : rr.Left + TextWidth(t, p->Start, CharIndex - p->Start);
    return TPointF{x, rr.Top};
  }
  const TRectF rr = b->RealRect();
  const bool rtl = b->Bidi == bdRTL;
  if (CharIndex >= b->Start + b->Count) return TPointF{rtl ? rr.Left : rr.Right, rr.Top};
  const float w = TextWidth(t, b->Start, CharIndex - b->Start);
  return TPointF{rtl ? rr.Right - w : rr.Left + w, rr.Top};
}

int TTextElement::NearestSpace(float X, THtLineBlock* LB) {
  if (!LB) return FirstChar();
  const String& t = Text();
  const float rel = X - std::round(RealLeft());
  const float m = Font ? Font->MinCharWidth : 0;
  const bool rtl = LB->Bidi == bdRTL;
  const int first = LB->Start, end = LB->Start + LB->Count;
  if (rel <= LB->Left + m / 2) return rtl ? end : first;
  if (rel >= LB->Left + LB->LogicalWidth - m / 3) return rtl ? first : end;
  const float c = rtl ? LB->Left + LB->LogicalWidth - rel : rel - LB->Left;
  auto W = [&](int k) { return MeasureRange(first, k - first); };
  int lo = first, hi = end - 1;
  float e = 0;
  for (;;) {
    const int mid = lo + (hi - lo) / 2;
    e = W(mid);
    if (hi - lo < 2) break;
    if (c < e)
      hi = mid;
    else
      lo = mid;
  }
  int result;
  if (c >= e) {
    const float f = MeasureRange(lo, 1);
    result = std::fabs(e + f / 2 - c) <= std::fabs(e - c) ? lo + 1 : lo;
  } else {
    const float f = MeasureRange(lo - 1, 1);
    result = std::fabs(e - f / 2 - c) <= std::fabs(e - c) ? lo - 1 : lo;
  }
  // Never inside a surrogate pair or before a combining mark.
  if (result > 1 && static_cast<size_t>(result - 1) <= t.size()) {
    const Char before = t[static_cast<size_t>(result - 2)];
    if ((before >= 0xD800 && before <= 0xDBFF) || (before >= 0x064B && before <= 0x0653)) ++result;
  }
  return result;
}

int TTextElement::CharAtPoint(float X, float Y) {
  const String& t = Text();
  const std::vector<TRectF> parts = LineRects(LineBlocks->Count());
  for (int i = 0, n = LineBlocks->Count(); i < n; ++i) {
    const TRectF& part = parts[static_cast<size_t>(i)];
    if (!Contains(part, X, Y)) continue;
    THtLineBlock* b = LineBlocks->GetBlock(i);
    const float x = X - part.Left;
    // The first prefix of the text from the run's start whose width reaches
    // x, or the text's end. Widths grow with the characters taken, so the
    // prefix is found by halving: measuring every prefix in turn was
    // quadratic in the length of a long unbroken run.
    const int end = std::max(1, static_cast<int>(t.size()) - b->Start + 1);
    int lo = 1, hi = end;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (std::round(TextWidth(t, b->Start, mid)) >= x)
        hi = mid;
      else
        lo = mid + 1;
    }
    return b->Start + lo - 1;
  }
  return 0;
}

int TTextElement::LineAt(float X, float Y) {
  const std::vector<TRectF> parts = LineRects(EndLine() - StartLine() + 1);
  for (size_t l = 0; l < parts.size(); ++l)
    if (Contains(parts[l], X, Y)) return static_cast<int>(l);
  return -1;
}

// --- line parts --------------------------------------------------------------------------------

TRectF TTextElement::Rects(int Line) {
  const int count = LineBlocks->Count();
  if (count == 0 && Parent() && FStyle != Parent()->FStyle && !InlineDisplay(this)) return TElement::Rects(Line);
  TRectF r;
  TextLineRects(*LineBlocks, int64_t(StartLine()) + Line, 1, &r);
  return r;
}

// On paper a box begun on an earlier page paints its parts here from the
// page's first run: its own first run stands on a page laid out before,
// and the line it names is one of that page.
THtLineBlock* TElement::PartFirstRun() {
  THtLineBlock* first = FirstRun();
  if (!first || OnCurrentPage()) return first;
  TElement* c = ContainerElement(this);
  TFlow* flow = c ? c->SelfFlow : nullptr;
  return flow && flow->FirstBlocktoPrint ? flow->FirstBlocktoPrint : first;
}

TElement::TLineParts TElement::PaintedLineParts() {
  TLineParts parts;
  parts.Count = EndLine() - StartLine() + 1;
  THtLineBlock* own = FirstRun();
  if (!Document || !Document->Paged || IsText() || !InlineDisplay(this) || !own) return parts;
  TElement* c = ContainerElement(this);
  TFlow* flow = c ? c->SelfFlow : nullptr;
  if (!flow) return parts;
  // The runs of this page: up to the box's last run or the first one left
  // for a later page, whose line numbers are still those of an earlier
  // layout.
  THtLineBlock* first = PartFirstRun();
  THtLineBlock* last = LastRun();
  int end = first->Line;
  parts.Opens = first == own;
  parts.Closes = false;
  for (THtLineBlock* b = first; b && b != flow->LastBlocktoPrint; b = b->NextBlock()) {
    if (!Hidden(b) && b->InFlow()) end = std::max(end, b->Line);
    if (b == last) {
      parts.Closes = true;
      break;
    }
  }
  parts.Count = end - first->Line + 1;
  return parts;
}

TRectF TElement::Rects(int Line) {
  TRectF r;
  PartRects(Line, 1, &r);
  return r;
}

std::vector<TRectF> TElement::LineRects(int Count) {
  std::vector<TRectF> rects(static_cast<size_t>(std::max(Count, 0)));
  if (rects.empty()) return rects;
  // A text node without runs may stand for its element's box.
  if (IsText() && LineBlocks->Count() == 0)
    for (int l = 0; l < Count; ++l) rects[static_cast<size_t>(l)] = Rects(l);
  else if (IsText())
    TextLineRects(*LineBlocks, StartLine(), Count, rects.data());
  else
    PartRects(0, Count, rects.data());
  return rects;
}

void TElement::PartRects(int First, int Count, TRectF* Out) {
  THtLineBlock* own = FirstRun();
  THtLineBlock* last = LastRun();
  if (!InlineDisplay(this) || IsText() || LineBlocks->Count() < 2 || !own || !last) {
    std::fill(Out, Out + Count, BorderRect());
    return;
  }
  THtLineBlock* first = PartFirstRun();
  const int start = first->Line;
  TElement* c = ContainerElement(this);
  TFlow* flow = c ? c->SelfFlow : nullptr;
  if (!flow || start >= flow->LineCount()) {
    std::fill(Out, Out + Count, first->R());
    return;
  }
  auto baseline = [&](int L) {
    return L < flow->LineCount() ? flow->Lines[static_cast<size_t>(L)].Y + flow->Lines[static_cast<size_t>(L)].Ascent : 0;
  };
  // From the box's top down to the baseline of its line.
  float ascent;
  if (first == own) {
    const THtLineInfo& fl = flow->Lines[static_cast<size_t>(start)];
    ascent = fl.Y + fl.Ascent - own->Top;
  } else {
    // The line of the box's first run is gone: its ascent, shifted as the
    // line shifts a subscript or superscript.
    ascent = own->Ascent + BaselineRaise(own);
  }
  const bool paged = Document && Document->Paged;
  const TLineParts parts = paged ? PaintedLineParts() : TLineParts{EndLine() - start + 1, true, true};
  // The horizontal extent of the runs on each line asked for.
  struct TExtent {
    float Left = 1e30f, Right = -1e30f;
    THtLineBlock* Trailing = nullptr;
  };
  TExtent one;
  std::vector<TExtent> many;
  if (Count > 1) many.resize(static_cast<size_t>(Count));
  TExtent* extents = Count > 1 ? many.data() : &one;
  // On paper the runs from the flow's first one left for a later page on
  // are not placed yet: what they hold is not where they will stand.
  THtLineBlock* later = paged ? flow->LastBlocktoPrint : nullptr;
  for (THtLineBlock* b = first; b && b != later; b = b->NextBlock()) {
    ++RunsWalked;
    const int64_t i = int64_t(b->Line) - start - First;
    if (i >= 0 && i < Count && b->InFlow()) {
      TExtent& e = extents[i];
      e.Left = std::min(e.Left, b->X());
      e.Right = std::max(e.Right, b->X() + b->XSize());
      e.Trailing = b;
    }
    if (b == last) break;
  }
  for (int k = 0; k < Count; ++k) {
    const int Line = First + k;
    TRectF r;
    r.Top = Line == 0 && first == own ? own->Top : baseline(start + Line) - ascent;
    // The top is the border's (the start run's ascent holds the top
    // border); the bottom border lies below the content.
    r.Bottom = r.Top + InnerHeight + BorderTop + BorderBottom;
    const bool lastPart = Line == parts.Count - 1 && parts.Closes;
    float left = extents[k].Left, right = extents[k].Right;
    if (left > right) {
      left = right = first->X();
    } else if (!lastPart && extents[k].Trailing && extents[k].Trailing->Flags.Contains(trfSpace)) {
      // A space that ends a wrapped line belongs to no line part.
      right = std::max(left, extents[k].Trailing->X());
    }
    if (Line == 0 && parts.Opens) left += MarginLeft;
    if (lastPart) right -= MarginRight;
    r.Left = left;
    r.Right = right;
    if (FStyle) {
      r.Top -= FStyle->PaddingTop().ToPixels();
      r.Bottom += FStyle->PaddingBottom().ToPixels();
    }
    Out[k] = r;
  }
}
int TElement::EndLine() {
  const int count = LineBlocks ? LineBlocks->Count() : 0;
  if (count == 0) return StartLine();
  for (int i = count - 1; i >= 0; --i)
    if (!Hidden(LineBlocks->GetBlock(i))) return LineBlocks->GetBlock(i)->Line;
  return LineBlocks->GetBlock(0)->Line;
}

// --- coordinates ---------------------------------------------------------------------------------

// The runs lie in the content box of the container, whose origin every
// coordinate of the node starts from (an inline parent adds nothing: its
// start is a run of its own). Origin is the container's document or
// surface position.
namespace {
float ContentLeft(TElement* C, float Origin) {
  return Origin + C->OuterRect.Left + C->LeftDelta() - static_cast<float>(C->ScrollLeft());
}
float ContentTop(TElement* C, float Origin) {
  float top = Origin + C->OuterRect.Top + C->TopDelta();
  if (C->FStyle && C->FStyle->fDisplay == dsTableCell) top += C->VDelta;
  return top - static_cast<float>(C->ScrollTop());
}
}  // namespace

float TTextElement::GetRealLeft() {
  TElement* c = ContainerElement(this);
  return c && c != this ? ContentLeft(c, c->RealLeft()) : 0;
}

float TTextElement::GetRealTop() {
  TElement* c = ContainerElement(this);
  return c && c != this ? ContentTop(c, c->RealTop()) : 0;
}

float TTextElement::GetSurfaceLeft() {
  TElement* c = ContainerElement(this);
  return c && c != this ? ContentLeft(c, c->SurfaceLeft()) : 0;
}

float TTextElement::GetSurfaceTop() {
  TElement* c = ContainerElement(this);
  return c && c != this ? ContentTop(c, c->SurfaceTop()) : 0;
}

// --- visibility and hits ----------------------------------------------------------------------

bool TTextElement::Visible() {
  TElement* p = Parent();
  if (!p || !p->Flags.Contains(efVisible)) return false;
  if (Empty && TextFlags.Contains(tfNearBlock)) return false;
  return !(LineBlocks->Count() == 1 && Hidden(LineBlocks->GetBlock(0)));
}

bool TTextElement::HitTestRuns(float X, float Y, float CX, float CY, bool, bool Outside) {
  if (Outside || (FStyle && FStyle->fDisplay == dsNone) || !Flags.Contains(efDrawn)) return false;
  const int count = LineBlocks->Count();
  if (count == 0) return false;
  const float x = X - CX, y = Y - CY;
  if (y < LineBlocks->GetBlock(0)->R().Top || y > LineBlocks->GetBlock(count - 1)->R().Bottom) return false;
  for (int i = 0; i < count; ++i)
    if (Contains(LineBlocks->GetBlock(i)->R(), x, y)) return true;
  return false;
}

// --- neighbours ------------------------------------------------------------------------------

bool TTextElement::IsLineStart() {
  TElement* e = PreviousElement();
  while (e && !(e->Visible() && (e->IsText() || !InlineDisplay(e)))) e = e->PreviousElement();
  if (!e || e->Container != Container || e->Flags.Contains(efLineBreak)) return true;
  return e->EndLine() < StartLine();
}

bool TTextElement::IsLineEnd() {
  TElement* e = NextVisibleElement();
  if (!e || e->Container != Container || e->Flags.Contains(efLineBreak)) return true;
  return EndLine() < e->StartLine();
}

bool TTextElement::IsNext(TElement* TE) {
  if (!TE) return false;
  for (TElement* e = TE->NextElement(); e && e != this; e = e->NextElement()) {
    if (!e->Visible()) continue;
    if (!InlineDisplay(e) && !e->IsText()) return false;
    if (e->IsText() && e->FirstRun()) return false;
  }
  return true;
}

TTextElement* TTextElement::NextTextElement() {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->IsText() && e->Visible()) return static_cast<TTextElement*>(e);
  return nullptr;
}

TTextElement* TTextElement::PreviousTextElement() {
  for (TElement* e = PreviousElement(); e; e = e->PreviousElement())
    if (e->IsText() && e->Visible()) return static_cast<TTextElement*>(e);
  return nullptr;
}

// --- words ---------------------------------------------------------------------------------------

String TTextElement::GetWordAt(int CharPos) {
  THtLineBlock* b = CharBlock(CharPos);
  THtWord w;
  if (!b || !b->GetWord(w)) return String();
  String s;
  for (THtLineBlock* r = w.StartBlock; r; r = r->NextBlock()) {
    if (r->IsText()) s += r->Text();
    if (r == w.EndBlock) break;
  }
  return s;
}

void TTextElement::SelectWordAt(int CharPos) {
  CharPos = std::clamp(CharPos, FirstChar(), std::max(FirstChar(), LastChar()));
  if (CharPos <= 0) return;
  const int i = CharBlockIndex(CharPos);
  if (i >= 0) LineBlocks->GetBlock(i)->SelectWordAt(CharPos, true, true);
}

void TTextElement::ReplaceWordAt(int CharPos, const String& NewWord) {
  TDocSelection* sel = Document ? Document->Selection : nullptr;
  if (!sel) return;
  // Starts afresh: with no word at CharPos an earlier selection would stay
  // and take the new text, and a cell selection kept on would keep the word
  // from being replaced.
  sel->Clear();
  SelectWordAt(CharPos);
  sel->SetText(NewWord);
  sel->Clear();
}

void TTextElement::SelectPara() {
  TDocSelection* sel = Document ? Document->Selection : nullptr;
  auto* para = sel ? ObjectAs<TElement>(UpTo({u"td", u"th", u"p", u"li", u"h1", u"h2", u"h3", u"h4", u"h5", u"pre",
                                              u"dd", u"dt", u"blockquote"}))
                   : nullptr;
  if (!para) return;
  sel->StartElement = para->NextLineElement();
  sel->StartPos = 1;
  auto* e = ObjectAs<TElement>(para->Last());
  while (e && e != para && !e->IsLineElement()) e = e->PreviousElement();
  if (!e || e == para) return;
  sel->EndElement = e;
  sel->EndPos = e->IsText() ? static_cast<TTextElement*>(e)->LastChar() + 1 : 1;
}

// --- selection ------------------------------------------------------------------------------------

void TTextElement::UpdatePositions() {
  TDocSelection* sel = Document ? Document->Selection : nullptr;
  if (Document && Document->EnableSelection && sel && sel->StartElement && sel->EndElement)
    GetSelectionRange();
  else
    TextFlags.Exclude(tfInSelection);
}

void TTextElement::GetSelectionRange() {
  TDocSelection* sel = Document ? Document->Selection : nullptr;
  if (!sel || !sel->InSelection(this)) {
    TextFlags.Exclude(tfInSelection);
    return;
  }
  TextFlags.Include(tfInSelection);
  SelStart = 1;
  SelEnd = static_cast<int>(Text().size());
  if (!sel->Inverted()) {
    if (sel->StartElement == this) SelStart = sel->StartPos;
    if (sel->EndElement == this) SelEnd = sel->EndPos - 1;
  } else {
    if (sel->StartElement == this) SelEnd = sel->StartPos - 1;
    if (sel->EndElement == this) SelStart = sel->EndPos;
  }
}

bool TTextElement::FullySelected() {
  TDocSelection* sel = Document ? Document->Selection : nullptr;
  return sel && sel->FullSelected(this);
}

String TTextElement::SelectedText() {
  if (Document && Document->EnableSelection) GetSelectionRange();
  if (!TextFlags.Contains(tfInSelection)) return String();
  String s = FullySelected() ? VisibleText() : Copy(Text(), SelStart, SelEnd - SelStart + 1);
  for (Char& c : s)
    if (c == 0xA0) c = u' ';
  return WhiteSpace() == wsNormal ? LineBreaksAsSpaces(std::move(s)) : s;
}

String TTextElement::SelectedHTMLText() {
  if (Document && Document->EnableSelection) GetSelectionRange();
  if (!TextFlags.Contains(tfInSelection)) return String();
  return FullySelected() ? FContent : Copy(Text(), SelStart, SelEnd - SelStart + 1);
}

int TTextElement::AbsoluteCharPosition(int CharIndex) { return AbsoluteLinePosition() + CharPositionInText(this, CharIndex); }

int CharPositionInText(TTextElement* T, int CharIndex) {
  int pos = 0;
  const int i = LastStartingBefore(T->LineBlocks, CharIndex);
  if (i < 0) return pos;
  for (int k = 0; k < i; ++k) pos += T->LineBlocks->GetBlock(k)->VisibleLength();
  // A character no run shows (or one past the runs) stands after the run.
  THtLineBlock* b = T->LineBlocks->GetBlock(i);
  return pos + std::clamp(CharIndex - b->Start, 0, b->VisibleLength());
}

int TElement::AbsoluteLinePosition() {
  TElement* root = this;
  while (root->Parent()) root = root->Parent();
  int n = 0;
  for (TElement* e = root; e && e != this; e = e->NextElement()) {
    ++DocumentOrderSteps;
    n += e->AbsolutePositionDelta();
  }
  return n;
}

// --- text out ------------------------------------------------------------------------------------

String TTextElement::GetInnerText() {
  if (Flags.Contains(efLineBreak)) return u"\r\n";
  String s = TextFlags.Contains(tfTextPrepared) ? VisibleText() : FContent;
  if (HasTemplate()) s = Template();
  return WhiteSpace() == wsNormal ? LineBreaksAsSpaces(std::move(s)) : s;
}

String TTextElement::GetRawInnerText() {
  if (Flags.Contains(efLineBreak)) return u"\r\n";
  return VisibleText();
}

void TTextElement::FastInnerHTML(TFastString& FS) {
  // A whole write, once decided for the writer, never reads Document: its
  // line is one more cache miss per node in a large document.
  if (FS.SelectionOnly != false && WritesSelectionOnly(FS, Document) && Document) {
    if (!Document->Selection || !Document->Selection->InSelection(this)) return;
    if (Flags.Contains(efLineBreak))
      FS.Add(u"<br/>");
    else
      HtmlEscapeInto(HasTemplate() ? Template() : SelectedHTMLText(), FS);
    return;
  }
  if (HasTemplate())
    HtmlEscapeInto(Template(), FS);
  else if (Flags.Contains(efLineBreak))
    FS.Add(u"<br/>");
  else
    HtmlEscapeInto(FContent, FS);
}

}  // namespace ht
