// The caret model: placing the caret on an element and character, the
// current-block highlight, the caret's height and colour, Shift-extended
// selections, placement by a point, and the linear caret position; then
// the small queries about the caret's surroundings.
#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/localrefresh.h"
#include "framework/caret.h"
#include "framework/inputstate.h"
#include "framework/messages.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/interaction/docselection.h"
#include "htutils/charclass.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

constexpr Char kNbsp = 0x00A0;

bool HighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }

// A character the caret may not stand after: the first half of a pair or
// an Arabic combining mark.
bool Unsplittable(Char c) { return HighSurrogate(c) || IsArabicMark(c); }

bool Inside(const THtNode* N, const THtNode* Ancestor) {
  for (const THtNode* n = N; n; n = n->Parent())
    if (n == Ancestor) return true;
  return false;
}

TPoint RoundPoint(const TPointF& P) { return TPoint{RoundEven(P.X), RoundEven(P.Y)}; }

// A press into an empty cell gives it a no-break space for the caret. That
// changes the cell alone (no longer empty): the pass styles what that
// marks, and the cell is laid out in place, as a key in it is, not the
// whole page. The caret stands in the new text before the refresh, which
// places it.
TElement* FillPressedCell(THtmlEditor& Ed, TElement* Cell) {
  THtDocument* doc = Ed.Doc();
  TElement* t = doc->CreateTextNode(String(1, kNbsp));
  Cell->Add(t);
  Cell->StyleChanged(true);
  doc->RecalcIndexes();
  doc->CalcStyle(doc->Styles);
  NoteStylesPendingAtCommand(Ed);
  Ed.SetCurrent(t);
  Ed.Caret.CurrentChar = 1;
  RefreshChangedBlock(Ed, Cell, false);
  return t;
}

// The caret's block changes only by its designer frame: nothing without a
// frame colour; its inside too where the current block is highlighted;
// else a line along its edges, with the resize handles on them. The next
// paint repaints just that round E, as the frame is drawn now (Flagged: E
// has, or had, the designer's flag). A block that has just taken the
// highlight changes only by the tint laid over it (Gained): the paint may
// draw that alone over the kept picture.
void NoteFramePaint(THtDocument* D, TElement* E, bool Flagged, bool Gained = false) {
  TBaseElementStyle* s = E->FStyle;
  if (!Flagged) {
    D->NotePaintRect(E, TRectF{});
    return;
  }
  // An inline box's frame goes round its first piece, placed in its line.
  if (!s || s->fDisplay == dsInline) {
    D->NotePaintBand(E, false);
    return;
  }
  const bool cell = s->fDisplay == dsTableCell;
  const bool handles = s->Resize() != erNone && !cell && D->EnableResize;
  const bool framed = D->HighlightCurrentBlock && (!D->Selection || D->Selection->Empty());
  if ((D->DesignerSelectionColor >> 24) == 0 || (!framed && !handles)) {
    D->NotePaintRect(E, TRectF{});
    return;
  }
  // The line is a pixel wide on the edge; a handle reaches its size past it.
  float m = 3;
  if (handles) {
    const float scale = D->Surface && D->Surface->ScaleFactor() > 0 ? D->Surface->ScaleFactor() : 1.0f;
    m += std::round(5 / std::sqrt(scale));
  }
  if (Gained && framed && !handles && !cell && s->Resize() == erNone) {
    D->NotePaintTint(E);
    return;
  }
  const TRectF f = E->DesignerRect();
  const TRectF all{f.Left - m, f.Top - m, f.Right + m, f.Bottom + m};
  if ((framed && (s->Resize() == erNone || cell)) || f.Width() <= 4 * m || f.Height() <= 4 * m) {
    D->NotePaintRect(E, all);
    return;
  }
  D->NotePaintRect(E, TRectF{all.Left, all.Top, all.Right, f.Top + m});
  D->NotePaintRect(E, TRectF{all.Left, f.Bottom - m, all.Right, all.Bottom});
  D->NotePaintRect(E, TRectF{all.Left, f.Top + m, f.Left + m, f.Bottom - m});
  D->NotePaintRect(E, TRectF{f.Right - m, f.Top + m, all.Right, f.Bottom - m});
}

bool AnyOf(TDisplayStyle D, std::initializer_list<TDisplayStyle> L) {
  for (TDisplayStyle x : L)
    if (x == D) return true;
  return false;
}

TElement* Ancestor(TElement* E, StringView Tag) {
  for (TElement* e = E; e; e = e->Parent())
    if (e->Tag() == Tag) return e;
  return nullptr;
}

}  // namespace

// --- units ---

int THtmlEditor::ScaleToScreen(int A) {
  if (!FDoc || !FDoc->Surface) return 0;
  return RoundEven(A * FDoc->Surface->ScaleFactor());
}

int THtmlEditor::ScaleToDocument(float X) {
  const float s = FDoc && FDoc->Surface && FDoc->Surface->ScaleFactor() > 0 ? FDoc->Surface->ScaleFactor() : 1.0f;
  return RoundEven(X / s);
}

// --- the framework caret ---
// It stands in control pixels: the caret's document units through
// ScaleToScreen, whatever the content scale.

void THtmlEditor::CreateOpenCaret() {
  FMXCaret = NewObject<TCaret>(this);
  FMXCaret->SetPos(TPointD{-1000, -1000});
  FMXCaret->SetColor(0xFF000000);
  FMXCaret->SetReadOnly(fReadOnly);
}

void THtmlEditor::FreeOpenCaret() { FreeAndNil(FMXCaret); }

void THtmlEditor::SetCaretColor(uint32_t Color) {
  if (FMXCaret) FMXCaret->SetColor(Color);
}

void THtmlEditor::SetCaretReadOnly(bool Value) {
  if (FMXCaret) FMXCaret->SetReadOnly(Value);
}

// Input-method text is typed, not a Shift-extended move.
bool THtmlEditor::ShiftIsDown() const { return !FImeProcessing && InputState().ShiftDown(); }
bool THtmlEditor::LeftButtonIsDown() const { return InputState().LeftButtonDown(); }

void THtmlEditor::MoveFMXCaret(int X, int Y) {
  if (!FMXCaret || !IsFocused() || !fEditorOptions.Contains(eoCaretVisible)) return;
  const TPointD p{double(X), double(Y)};
  if (FMXCaret->Pos().X != p.X || FMXCaret->Pos().Y != p.Y) FMXCaret->SetPos(p);
}

void THtmlEditor::MoveFMXCaretQuietly(int X, int Y) {
  if (!FMXCaret) return;
  const TPointD p{double(X), double(Y)};
  if (FMXCaret->Pos().X == p.X && FMXCaret->Pos().Y == p.Y) return;
  FMXCaret->BeginUpdate();
  FMXCaret->SetPos(p);
  FMXCaret->EndUpdate();
}

void THtmlEditor::UpdateFMXCaret() {
  if (Loading() || ComponentState().Contains(csDesigning) || !fEditorOptions.Contains(eoCaretVisible)) return;
  const double h = ScaleToScreen(Caret.Height);
  if (FMXCaret && (FMXCaret->Width() != 1 || FMXCaret->Height() != h)) {
    FMXCaret->BeginUpdate();
    try {
      FMXCaret->Hide();
      FMXCaret->SetSize(1, h);
      FMXCaret->SetPos(TPointD{double(ScaleToScreen(Caret.X - 1)), double(ScaleToScreen(Caret.Y))});
    } catch (...) {
      FMXCaret->EndUpdate();
      throw;
    }
    FMXCaret->EndUpdate();
  }
  ShowFMXCaret(true);
  fCaretVisible = true;
}

void THtmlEditor::ShowFMXCaret(bool Show) {
  if (!FMXCaret) return;
  if (!Show) {
    FMXCaret->Hide();
    return;
  }
  if (!IsFocused()) return;
  FMXCaret->SetPos(TPointD{double(ScaleToScreen(Caret.X - 1)), double(ScaleToScreen(Caret.Y))});
  FMXCaret->Show();
}

void THtmlEditor::SubscribeKeyboardMessage() {
  FStateChangeMessageId = TMessageHub::Default().Subscribe<TScreenKeyboardMessage>(
      [this](TObject*, const TMessageBase& M) {
        const auto& k = static_cast<const TScreenKeyboardMessage&>(M);
        VirtualKeyboardChanged(k.Visible, TRect{RoundEven(k.Bounds.Left), RoundEven(k.Bounds.Top),
                                                RoundEven(k.Bounds.Right), RoundEven(k.Bounds.Bottom)});
      });
}

void THtmlEditor::UnsubscribeKeyboardMessage() {
  if (FStateChangeMessageId > 0) TMessageHub::Default().Unsubscribe(FStateChangeMessageId);
  FStateChangeMessageId = -1;
}

void THtmlEditor::SetKeyboardAutoShow(int Value) { SetScreenKeyboardShow(static_cast<TScreenKeyboardShow>(Value)); }

// --- the caret element ---

bool THtmlEditor::CurrentIsText() { return fCurrent && fCurrent->IsText(); }

TTextElement* THtmlEditor::CurrentText() {
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t) throw EInvalidCast(u"Invalid class typecast");
  return t;
}

bool THtmlEditor::DropStaleCaret() {
  if (!fCurrent || InDocument(fCurrent, FDoc)) return false;
  fCurrent = nullptr;
  return true;
}

THtLineBlock* THtmlEditor::CurrentRun(bool UseLineEndFlag) {
  if (!fCurrent) return nullptr;
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t || t->Empty || t->Text().empty()) return fCurrent->FirstRun();
  int i = t->CharBlockIndex(Caret.CurrentChar);
  if (i < 0) return fCurrent->FirstRun();
  if (UseLineEndFlag && LineEndFlag && i > 0 && Caret.CurrentChar == t->LineBlocks->GetBlock(i)->Start) --i;
  return t->LineBlocks->GetBlock(i);
}

void THtmlEditor::ClearDesignerFlags() {
  // Only the editor sets the flag, and only on these two.
  if (DesignerElement) DesignerElement->Flags.Exclude(efDesignerSelected);
  if (fSelectedImage) fSelectedImage->Flags.Exclude(efDesignerSelected);
}

void THtmlEditor::SetCurrent(TElement* Value) {
  if (Value && FDoc && FDoc->Changed) FDoc->RecalcStyles();
  fCurrent = Value;
  if (!Value) return;
  if (!Value->Container) AssertionFailure("htmledit", 10080);
  if (!Value->FStyle) AssertionFailure("htmledit", 10081);
  CalcCaretHeight();
  TElement* block = Value;
  if (Value->IsLineElement()) block = static_cast<TElement*>(Value->NearestBlockParent());
  if (!block) block = FDoc;
  if (block != DesignerElement) {
    const String& tag = block->Tag();
    if ((tag == u"li" || tag == u"dt" || tag == u"dd") && block->Parent()) block = block->Parent();
  }
  if (block == DesignerElement) return;
  TElement* old = DesignerElement;
  const uint32_t oldColor = FDoc ? FDoc->DesignerSelectionColor : 0;
  const bool oldFlagged = old && old->Flags.Contains(efDesignerSelected);
  const bool imageFlagged = fSelectedImage && fSelectedImage->Flags.Contains(efDesignerSelected);
  ClearDesignerFlags();
  if (block != FDoc && FDoc && block != FDoc->Body()) {
    if (fEditorOptions.Contains(eoCaretVisible)) block->Flags.Include(efDesignerSelected);
    DesignerElement = block;
    if (block != fCurrent) FDoc->DesignerSelectionColor = fBlockHighlightColor;
  } else {
    DesignerElement = nullptr;
  }
  if (!FDoc) return;
  // The frame leaves the old block for the new one: only the two frames
  // look different, where the next paint may repaint parts of the view.
  // Another frame colour shows on other frames too, and a selected
  // picture loses its frame wherever it stands.
  if ((old && !InDocument(old, FDoc)) || FDoc->DesignerSelectionColor != oldColor || imageFlagged) {
    FDoc->Repaint();
    return;
  }
  if (old) NoteFramePaint(FDoc, old, oldFlagged);
  if (DesignerElement)
    NoteFramePaint(FDoc, DesignerElement, DesignerElement->Flags.Contains(efDesignerSelected), true);
  Repaint();
}

void THtmlEditor::CalcCaretHeight() {
  TElement* e = fCurrent;
  if (!e) return;
  int h = 0;
  auto fontPx = [](TElement* E) { return E->FStyle ? RoundEven(E->FStyle->IntFontSize) : 0; };
  if (auto* t = ObjectAs<TTextElement>(e)) {
    h = t->Font ? RoundEven(t->Font->LineHeight) : fontPx(e);
  } else {
    auto* c = ObjectAs<TElement>(e->Container);
    const int line = e->StartLine();
    if (c && c->SelfFlow && line >= 0 && line < c->SelfFlow->LineCount())
      h = std::max(RoundEven(e->CalcHeight()), RoundEven(c->SelfFlow->Lines[static_cast<size_t>(line)].Height));
    else
      h = std::max(fontPx(e), 10);
  }
  Caret.Height = h;
  if (fCaretVisible) UpdateFMXCaret();
}

void THtmlEditor::StoreUserX() { Caret.UserX = Caret.X + ScaleToDocument(OffsetX); }

void THtmlEditor::SetCaret(int X, int Y) {
  Caret.X = X;
  Caret.Y = Y;
  MoveFMXCaret(ScaleToScreen(X), ScaleToScreen(Y));
  if (ShiftIsDown() && ShiftElement && FDoc) {
    TDocSelection* sel = FDoc->Selection;
    if (sel->Empty()) {
      sel->SetStartElement(ShiftElement);
      sel->StartPos = ShiftPos;
    }
    sel->SetEndElement(fCurrent);
    sel->EndPos = Caret.CurrentChar;
    FDoc->Repaint();
  }
}

void THtmlEditor::UpdateCaretColor() {
  const uint32_t bg = EffectiveBackgroundColor(fCurrent);
  SetCaretColor(ColorToHSV(bg).Value < 50 ? 0xFFFFFFFF : 0xFF000000);
}

void THtmlEditor::PlaceCaretAt(const TPoint& P) {
  // Saturated: a caret point far out (at the int limits) must not wrap.
  auto plus = [](int A, int64_t B) {
    return static_cast<int>(std::clamp<int64_t>(A + B, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  if (IsFocused() && !fCaretDisabled)
    ScrollRectIntoView(TRect{P.X, P.Y, plus(P.X, 20), plus(P.Y, static_cast<int64_t>(Caret.Height) + 5)});
  SetCaret(P.X - ScaleToDocument(OffsetX), P.Y - ScaleToDocument(OffsetY));
  TDocSelection* sel = FDoc->Selection;
  if (!fCaretDisabled && !ShiftIsDown() && !sel->Empty() && !LeftButtonIsDown() && !FTouchEnabled &&
      !sel->CellMode) {
    sel->Clear();
    FDoc->Repaint();
  }
  if (!fCaretDisabled) {
    TextStyle.Assign(fCurrent);
    LastStyle.Assign(fCurrent);
  }
  UpdateCaretColor();
  if (!fCaretDisabled) DoCaretMoved();
}

bool THtmlEditor::CarettoElement(TElement* E, int CharPos, bool UpdateUserX, bool AfterPrevious) {
  if (!E || !FDoc) return false;
  try {
    if (!ShiftIsDown()) {
      ShiftElement = nullptr;
    } else if (!ShiftElement && FDoc->Selection->Empty()) {
      ShiftElement = fCurrent;
      ShiftPos = Caret.CurrentChar;
    }
    if (fEditorOptions.Contains(eoCaretVisible)) fCaretVisible = true;
    if (E->IsLineBreak()) CharPos = 1;
    // A position past either end stands at that end.
    if (auto* t = ObjectAs<TTextElement>(E))
      CharPos = std::clamp(CharPos, 1, static_cast<int>(t->Text().size()) + 1);
    else
      CharPos = std::clamp(CharPos, 1, 2);
    if (auto* t = ObjectAs<TTextElement>(E)) {
      // From position 2 on: a caret at 2 after a leading pair would split it.
      const String& s = t->Text();
      // Not past the last character: the caret after a final mark stays
      // there rather than leaving the text.
      if (CharPos >= 2 && CharPos <= t->LastChar() + 1 && CharPos - 1 < static_cast<int>(s.size()) &&
          Unsplittable(s[static_cast<size_t>(CharPos - 2)]))
        CharPos += Caret.CurrentChar < CharPos ? 1 : -1;
    }
    Caret.CurrentChar = CharPos;
    const TPoint p = RoundPoint(E->CharPoint(CharPos, AfterPrevious));
    if (E != fCurrent) SetCurrent(E);
    const bool result = p.X >= 0;
    const float oldX = OffsetX, oldY = OffsetY;
    if (result) PlaceCaretAt(p);
    // The caret is drawn over the page by its own control, and a paint
    // with nothing noted repaints the whole view: a move that left the view
    // where it was and noted nothing else notes that the page looks the
    // same. A predicted word's tail, painted after the caret's run, moves
    // with it within the block.
    if (result && !fCaretDisabled && OffsetX == oldX && OffsetY == oldY && FDoc->PaintBands.empty() &&
        FDoc->PaintRects.empty() && !FDoc->PaintBandsWhole)
      if (TElement* block = fCurrent->IsLineElement() ? static_cast<TElement*>(fCurrent->NearestBlockParent()) : fCurrent;
          block && block != FDoc && block != FDoc->Body()) {
        if (FPredictedWord.empty())
          FDoc->NotePaintRect(block, TRectF{});
        else
          FDoc->NotePaintBand(block, false);
      }
    if (UpdateUserX) StoreUserX();
    CalcCaretHeight();
    LineEndFlag = AfterPrevious;
    if (FDoc->NeedRepaint) Repaint();
    return result;
  } catch (Exception& e) {
    e.SetMessage(u"CarettoElement: " + e.Message());
    throw;
  }
}

bool THtmlEditor::CarettoElement(TElement* E, THtLineBlock* LB, int X, bool UpdateUserX) {
  if (fSelectedImage) {
    ClearDesignerFlags();
    fSelectedImage = nullptr;
  }
  if (!E) return false;
  int charPos = 1;
  bool afterPrevious = false;
  if (auto* t = ObjectAs<TTextElement>(E)) {
    charPos = t->NearestSpace(static_cast<float>(X), LB);
    afterPrevious = LB && charPos >= LB->Start + LB->Count;
    if (IsEmptyBlock(E)) charPos = t->FirstChar();
  } else {
    charPos = X >= E->RealLeft() + E->OuterRect.Right ? 2 : 1;
  }
  return CarettoElement(E, charPos, UpdateUserX, afterPrevious);
}

void THtmlEditor::UpdateCaret() {
  if (!fCurrent) return;
  const bool was = fCaretDisabled;
  fCaretDisabled = true;
  try {
    CarettoElement(fCurrent, Caret.CurrentChar, false, false);
  } catch (...) {
    fCaretDisabled = was;
    throw;
  }
  fCaretDisabled = was;
}

void THtmlEditor::RepositionCaret() {
  if (!fCurrent || !FDoc) return;
  const TPoint p = RoundPoint(fCurrent->CharPoint(Caret.CurrentChar, LineEndFlag));
  if (p.X >= 0) SetCaret(p.X - ScaleToDocument(OffsetX), p.Y - ScaleToDocument(OffsetY));
  CalcCaretHeight();
}

// --- start and end of an element ---

TElement* THtmlEditor::AddTextChild(TElement* Parent, const String& Text) {
  TElement* t = FDoc->CreateTextNode(Text);
  Parent->Add(t);
  // The text changes the style of its parent alone (no longer empty) and
  // of the sibling after it that a rule may reach through the parent:
  // restyling every element of the page made a click into an empty cell
  // of a long page cost as much as loading it.
  Parent->StyleChanged(true);
  FDoc->RecalcIndexes();
  FDoc->CalcStyle(FDoc->Styles);
  FDoc->Recalc();
  return t;
}

void THtmlEditor::CarettoStartof(TElement* E) {
  SetCurrent(E);
  if (!E) return;
  if (!E->IsLineElement()) {
    TElement* n = E->NextLineElement();
    if (n && Inside(n, E)) {
      SetCurrent(n);
    } else if (E->Tag() == u"p") {
      SetCurrent(AddTextChild(E, u" "));
    } else {
      SetCurrent(E->PreviousLineElement());
    }
  }
  if (auto* t = ObjectAs<TTextElement>(fCurrent)) Caret.CurrentChar = t->FirstChar();
  else Caret.CurrentChar = 1;
}

void THtmlEditor::CarettoEndof(TElement* E) {
  if (!E) {
    SetCurrent(nullptr);
    return;
  }
  auto* last = static_cast<TElement*>(E->Last());
  TElement* c = last->IsLineElement() ? last : last->PreviousLineElement();
  SetCurrent(c);
  if (!c) return;
  auto* t = ObjectAs<TTextElement>(c);
  THtLineBlock* r = c->LastRun();
  Caret.CurrentChar = t && r ? r->Start + r->Count : 2;
}

TElement* THtmlEditor::FillEmptyBlock() {
  if (!FDoc || !FDoc->Body()) return nullptr;
  TElement* p = FDoc->CreateElement(fDefaultParaTag);
  FDoc->Body()->Add(p);
  // The body is no longer empty either.
  FDoc->Body()->StyleChanged(true);
  return AddTextChild(p, String(1, kNbsp));
}

bool THtmlEditor::HasLineElement() const {
  for (TElement* w = FDoc ? FDoc->NextElement() : nullptr; w; w = w->NextElement())
    if (w->IsLineElement()) return true;
  return false;
}

// An empty page (an empty file loaded) has nowhere for the caret until a
// click gives it a paragraph; a key typed or a paste before any click gets
// that paragraph too, as a step of its own, so that Undo gives back the
// empty page.
bool THtmlEditor::CaretIntoEmptyPage() {
  if (fCurrent) return true;
  if (!FDoc || !FDoc->Body() || !CanEdit() || HasLineElement()) return false;
  DocChanged(FDoc->Body(), eopOther, true);
  FillEmptyBlock();
  SetModified(true);
  Refresh(true);
  CaretStart();
  return fCurrent != nullptr;
}

// --- placement by a point ---

bool THtmlEditor::PickWholeElement(TElement* E, bool SetSelection) {
  ClearDesignerFlags();
  SetCurrent(E);
  fSelectedImage = E;
  FDoc->ResetCache();
  Caret.CurrentChar = 1;
  fCaretVisible = false;
  ShowFMXCaret(false);
  if (fEditorOptions.Contains(eoCaretVisible)) {
    E->Flags.Include(efDesignerSelected);
    if (SetSelection) {
      TDocSelection* sel = FDoc->Selection;
      sel->SetStartElement(E);
      sel->StartPos = 1;
      sel->SetEndElement(E);
      sel->EndPos = 1;
    }
  }
  FDoc->Repaint();
  return true;
}

void THtmlEditor::SetCarettoPoint(float x, float y) {
  CaretToPoint(x, y);
  // A point on generated content (a quote mark, a counter), or a run that
  // leads into it, puts the caret in its owner's own text: the generated
  // box is none of its owner's children, so what was typed or dropped
  // there was lost, and a restyle freed the box under the edit.
  if (fCurrent && InGeneratedContent(fCurrent)) {
    TElement* e = fCurrent;
    int pos = Caret.CurrentChar;
    OutOfGeneratedContent(e, pos);
    CarettoElement(e, pos, true, false);
  }
}

void THtmlEditor::CaretToPoint(float x, float y) {
  if (!FDoc || !std::isfinite(x) || !std::isfinite(y)) return;
  // Far outside the view is no place anyone clicked.
  if (std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) return;
  const TPointF p = FDoc->ViewporttoDocument(TPointF{x, y});
  THtLineBlock* lb = nullptr;
  FDoc->GetLineBlockAt(p.X, p.Y, String(), String(), lb);
  // An svg picked as a whole. The hit search ends on the topmost element
  // under the point, inside a drawing the shape or text there: a second
  // search for that element alone doubled a click's walk.
  if (lb && lb->E) {
    TElement* svg = nullptr;
    bool foreign = false;
    for (TElement* e = lb->E; e; e = e->Parent()) {
      if (e->Tag() == u"foreignobject") foreign = true;
      if (e->Tag() == u"svg") svg = e;
    }
    if (svg && !foreign) {
      PickWholeElement(svg, false);
      return;
    }
  }
  if (lb && lb->E && !lb->E->IsLineElement()) {
    TElement* e = lb->E;
    if (e->Tag() == u"html" && FDoc->Body()) e = FDoc->Body();
    if (e != FDoc->Body()) {
      if (THtLineBlock* n = e->GetNearestLineBlockAt(p.X, p.Y)) lb = n;
    } else {
      if (THtLineBlock* n = e->GetNearestLineBlockAt(p.X, p.Y)) lb = n;
      if (lb && lb->E && Ancestor(lb->E, u"table") && ParaBelowLastTable(lb->E)) return;
    }
  }
  if (!lb) {
    for (TElement* e = FDoc->NextElement(); e && !lb; e = e->NextElement()) lb = e->FirstRun();
    if (!lb) return;
  }
  TElement* e = lb->E;
  if (!e) return;
  if (e->IsReplacedElement() && e->FStyle && e->FStyle->Resize() != erNone) {
    PickWholeElement(e, true);
    return;
  }
  if (lb->IsLineBreak())
    if (THtLineBlock* prev = lb->Previous(); prev && prev->IsText() && !prev->IsLineBreak()) lb = prev;
  e = lb->E;
  if ((e->Tag() == u"td" || e->Tag() == u"th") && !HasVisibleText(e)) {
    CarettoElement(FillPressedCell(*this, e), 1, true, false);
    return;
  }
  if (e->IsLineElement()) {
    CarettoElement(e, lb, RoundEven(p.X), true);
    return;
  }
  CaretToBlockRun(lb, x, y);
}

bool THtmlEditor::ParaBelowLastTable(TElement* E) {
  TElement* top = E;
  while (top->Parent() && top->Parent() != FDoc->Body()) top = top->Parent();
  if (top->Tag() != u"table" || !top->Parent()) return false;
  if (static_cast<TElement*>(top->Last() ? top->Last() : top)->NextLineElement()) return false;
  return InsertTextAfterTable(top);
}

bool THtmlEditor::HasVisibleText(TElement* E) {
  for (TElement* e = E->Count() > 0 ? E->GetChild(0) : nullptr; e && Inside(e, E); e = e->NextElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && t->Visible() && !t->VisibleText().empty()) return true;
  return false;
}

// A block's own run: the caret goes into the nearest text below it.
void THtmlEditor::CaretToBlockRun(THtLineBlock* LB, float x, float y) {
  const int dx = ScaleToDocument(OffsetX + x);
  const int dy = ScaleToDocument(OffsetY + y);
  TElement* e = LB->E;
  TElement* c = nullptr;
  if (TBaseElementStyle* s = e->FStyle) {
    const TDisplayStyle d = s->Display();
    if ((!e->IsText() && !e->Parent()) ||
        AnyOf(d, {dsInlineBlock, dsTable, dsTableRow, dsTableCell, dsFlex, dsInlineFlex, dsInlineTable}) ||
        s->Position() == epAbsolute || s->Position() == epFixed || s->Position() == epRunning ||
        StyleFloat(s) != fNone || e == FDoc->Body() || s->OverflowX() == eoScroll || s->OverflowY() == eoScroll ||
        s->OverflowX() == eoAuto || s->OverflowY() == eoAuto)
      c = e;
  }
  TTextElement* text = nullptr;
  for (TElement* w = e; w; w = w->NextVisibleElement()) {
    if (auto* t = ObjectAs<TTextElement>(w); t && t->FirstRun()) {
      text = t;
      break;
    }
    if (w->Tag() == fDefaultParaTag && w->Count() == 0) {
      text = static_cast<TTextElement*>(AddTextChild(w, u" "));
      break;
    }
  }
  if (!text) {
    if (!HasLineElement()) {
      FillEmptyBlock();
      CaretStart();
    }
    return;
  }
  THtLineBlock* r = text->FirstRun();
  if (!r) return;
  for (THtLineBlock* n = r->NextVisible(); n && dy > r->RealRect().Bottom && (!c || Inside(n->E, c));
       n = r->NextVisible())
    r = n;
  if (THtLineBlock* near = r->Nearestto(static_cast<float>(dx))) r = near;
  TElement* table = Ancestor(r->E, u"table");
  if (dy > r->RealRect().Bottom && table && c == FDoc->Body() &&
      dy > table->RealTop() + table->OuterRect.Bottom && ParaBelowLastTable(table))
    return;
  if (r->E->IsLineElement()) {
    CarettoElement(r->E, r, dx, true);
  } else {
    CarettoEndof(r->E);
    RepositionCaret();
  }
}

// --- linear position ---

int THtmlEditor::GetAbsoluteCaretPosition() {
  if (!fCurrent) return -1;
  auto* t = ObjectAs<TTextElement>(fCurrent);
  return fCurrent->AbsoluteLinePosition() + Caret.CurrentChar - (t ? t->FirstChar() : 1);
}

void THtmlEditor::SetAbsoluteCaretPosition(int Value, TElement* From) {
  if (Value == -1 || !FDoc) return;
  TElement* e = FDoc->GetElementbyAbsolutePosition(Value, Caret.SelectRight, From);
  // A text element where nothing is laid out (one put into the head, say)
  // cannot hold the caret: the next place that can, else the previous.
  if (e && (!e->Container || !e->FStyle)) {
    TElement* n = e->NextLineElement();
    e = n ? n : e->PreviousLineElement();
  }
  if (!e) {
    CaretStart();
    return;
  }
  SetCurrent(e);
  if (auto* t = ObjectAs<TTextElement>(e)) {
    const int64_t first = t->FirstChar();
    const int64_t pos = static_cast<int64_t>(Value) + first - (From ? LinearDistance(From, e) : e->AbsoluteLinePosition());
    Caret.CurrentChar = static_cast<int>(std::clamp<int64_t>(pos, first, std::max<int64_t>(first, t->LastChar() + 1)));
  } else {
    Caret.CurrentChar = 1;
  }
  Caret.SelectRight = false;
}

void THtmlEditor::SaveCaret(TElement* From) {
  fCaretSavedFrom = nullptr;
  if (!fCurrent) {
    fCaretSavedPos = -1;
    return;
  }
  auto* t = ObjectAs<TTextElement>(fCurrent);
  const int at = From ? LinearDistance(From, fCurrent) : -1;
  if (at >= 0) fCaretSavedFrom = From;
  fCaretSavedPos = (at >= 0 ? at : fCurrent->AbsoluteLinePosition()) + Caret.CurrentChar - 1 + (t ? 1 - t->FirstChar() : 0);
  TDocSelection* sel = FDoc ? FDoc->Selection : nullptr;
  Caret.SelectRight = sel && sel->RealStartElement() == fCurrent && sel->RealStartPos() == Caret.CurrentChar;
}

void THtmlEditor::RestoreCaret() {
  if (fCaretSavedPos < 0) return;
  SetAbsoluteCaretPosition(fCaretSavedPos, fCaretSavedFrom);
  Caret.SelectRight = false;
}

void THtmlEditor::UnlinkElement(THtNode* Node) {
  if (!Node || !FDoc) return;
  if (fCurrent && Inside(fCurrent, Node)) {
    auto* last = static_cast<TElement*>(Node->Last());
    if (TElement* n = last->NextLineElement()) {
      SetCurrent(n);
      auto* t = ObjectAs<TTextElement>(n);
      Caret.CurrentChar = t ? t->FirstChar() : 0;
    } else {
      auto* node = ObjectAs<TElement>(Node);
      CarettoEndof(node ? node->PreviousLineElement() : nullptr);
    }
  }
  TDocSelection* sel = FDoc->Selection;
  if (auto* e = ObjectAs<TElement>(Node); e && !sel->Empty() && sel->InSelection(e)) sel->Clear();
}

// --- queries ---

Char THtmlEditor::CharAtCursor() {
  if (!fCurrent || !fCurrent->IsText()) return 0;
  if (fCurrent->IsLineBreak()) return 10;
  TTextElement* t = CurrentText();
  const String& s = t->Text();
  if (Caret.CurrentChar > t->LastChar()) {
    THtLineBlock* r = CurrentRun(false);
    THtLineBlock* n = r ? r->NextVisible() : nullptr;
    if (n && n->IsText()) {
      const String ns = n->Text();
      return ns.empty() ? u' ' : ns[0];
    }
  }
  if (Caret.CurrentChar >= 1 && Caret.CurrentChar <= static_cast<int>(s.size()))
    return s[static_cast<size_t>(Caret.CurrentChar - 1)];
  return Caret.CurrentChar > 0 ? u' ' : 0;
}

bool THtmlEditor::CaretAtEndOf(THtNode* Node) {
  if (!fCurrent) return false;
  TElement* n = fCurrent->NextLineElement();
  if (n && n->IsLineBreak()) {
    THtLineBlock* r = CurrentRun(false);
    if (n->FirstRun() && r && n->FirstRun()->SameLine(r)) n = n->NextLineElement();
  }
  if (n && Inside(n, Node)) return false;
  if (auto* t = ObjectAs<TTextElement>(fCurrent)) return Caret.CurrentChar > t->LastChar();
  return true;
}

bool THtmlEditor::IsEmptyBlock(TElement* E) {
  if (!E || !E->IsText()) return false;
  TElement* b = E->Parent();
  for (; b; b = b->Parent())
    if (b->FStyle &&
        AnyOf(b->FStyle->Display(), {dsBlock, dsTable, dsTableRow, dsTableRowGroup, dsListItem, dsFlex}))
      break;
  if (!b || !b->SelfFlow) return false;
  String acc;
  for (THtLineBlock* r = b->SelfFlow->FirstBlock; r; r = r->NextBlock()) {
    if (r->IsLineBreak()) return false;
    if (r->IsText() && !r->Flags.Contains(trfHidden)) {
      acc = Trim(acc + r->Text());
      if (acc.size() > 1) return false;
    }
    if (r == b->SelfFlow->LastBlock) break;
  }
  return acc.size() == 1 && acc[0] == kNbsp;
}

uint32_t THtmlEditor::EffectiveBackgroundColor(TElement* E) {
  for (TElement* e = E; e; e = e->Parent())
    if (e->FStyle && e->FStyle->BackgroundPresent()) return e->FStyle->BackgroundColor();
  return FDoc ? FDoc->DefaultBackgroundColor : 0;
}

}  // namespace ht
