// Tokens (one line of text in their own font), rows (the base row layout;
// an empty one is a slot of the font's height) and placeholders.
#include <algorithm>

#include "editor/htmathml/mathdocument.h"
#include "htcanvas/canvas.h"
#include "htutils/strutils.h"

namespace ht {

// Lays out, draws and hit-tests the leaves of a formula. Measuring comes first: it sets the sizes,
// and for a token the font, that drawing and caret placement read later. A token takes its string
// through Text() in each of these passes, so character positions agree between them. Positions
// count from 1, and caret rectangles are built in element coordinates and then converted to
// document coordinates. A row with children leaves measuring and drawing to the base class, while
// an empty row and a placeholder share the slot size and the dotted box.
HT_IMPLEMENT_CLASS(TMathTextElement, THtXMLNodeClassOf<TMathTextElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathMrowElement, THtXMLNodeClassOf<TMathMrowElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathPlaceholderElement, THtXMLNodeClassOf<TMathPlaceholderElement>, TMathElement)

namespace {

// Built once on first use and shared by the measuring calls. Draw makes its own copy because it
// sets a colour.
const THtTextStyle& SharedTextStyle() {
  static const THtTextStyle style = THtTextStyle::Default();
  return style;
}

// A dotted rectangle over the content box less the horizontal margins,
// inset by Inset on every side.
void DrawDottedBox(TMathElement* E, const TMathPaintContext& Context, uint32_t Color, bool InsetSixth) {
  TRectF r{E->OuterRect.Left + E->MarginLeft, E->OuterRect.Top + E->MArginTop,
           E->OuterRect.Right - E->MarginRight, E->OuterRect.Bottom};
  if (InsetSixth) {
    // The inset comes from the width alone and is applied to the height too: a box 24 wide loses 4
    // on each side and is drawn 16 wide.
    float d = static_cast<float>(RoundEven(r.Width() / 6));
    r = {r.Left + d, r.Top + d, r.Right - d, r.Bottom - d};
  }
  TOwned<THtPen> pen(Context.Canvas->PenClass()->Create(Color, 1.0f));
  pen->SetStyle(hpsDot);
  Context.Canvas->DrawRectangle(pen.get(), r.Left + Context.CX, r.Top + Context.CY, r.Width(),
                                r.Height());
}

// The size of an empty slot: a square of the context font's height.
void MeasureSlot(TMathElement* E, const TMathLayoutContext& Context) {
  E->InnerWidth = E->InnerHeight = Context.Font->Height();
  E->Ascent = Context.Font->Ascent;
  E->Center = E->InnerHeight / 2;
  E->VAlign = vaBaseLine;
}

// A zero-width caret line at x in the element's content.
TRectF CaretLine(TMathElement* E, float X) {
  TRectF r{X, 0, X, E->InnerHeight};
  E->ToDocumentRect(r);
  return r;
}

}  // namespace

// --- tokens -----------------------------------------------------------------------

String TMathTextElement::Text() {
  String t = Value();
  // Line breaks are replaced one for one, so a character keeps its position; only trailing blanks
  // shorten the text, and leading ones stay.
  for (Char& c : t)
    if (c == u'\r' || c == u'\n') c = u' ';
  size_t n = t.size();
  while (n > 0 && (t[n - 1] == u' ' || t[n - 1] == u'\t')) --n;
  t.resize(n);
  return t;
}

int TMathTextElement::CharCount() { return Length(Text()); }

void TMathTextElement::Measure(TMathLayoutContext& Context) {
  String family = Context.Font->Family();
  THtFontStyles style;
  if (Tag() == u"mi") style.Include(hfsItalic);
  String variant = GetAttribute(u"mathvariant");
  // A variant replaces the whole style set, so a bold mi loses its default italic. Monospace
  // changes only the family, and an mi stays italic there.
  if (variant == u"normal")
    style.Clear();
  else if (variant == u"bold")
    style = {hfsBold};
  else if (variant == u"bold-italic")
    style = {hfsBold, hfsItalic};
  else if (variant == u"monospace")
    family = u"Courier New";
  float size = static_cast<float>(RoundEven(Context.Font->Height()));
  // Small is taken from the already rounded size: 20 gives 14.
  if (GetAttribute(u"mathsize") == u"small") size = static_cast<float>(RoundEven(size * 0.7));
  FFont = SelectFont(Context, style, family, size);
  InnerWidth = Context.CanvasClass->MeasureString(Text(), FFont, SharedTextStyle(), 1.0f, 1, -1);
  InnerHeight = FFont->LineHeight;
  Ascent = FFont->Ascent;
  Center = InnerHeight / 2;
}

float TMathTextElement::PrefixWidth(const String& T, int Chars) {
  // Clamping lets callers ask for one position past the end and get the full width.
  Chars = std::min(Chars, Length(T));
  if (Chars <= 0 || !FCanvasClass) return 0;
  return FCanvasClass->MeasureString(T, FFont, SharedTextStyle(), 1.0f, 1, Chars);
}

TRectF TMathTextElement::CharRect(int Index) {
  String t = Text();
  // For the position after the last character both edges clamp to the full width, which leaves a
  // zero-width caret rectangle at the end.
  TRectF r{PrefixWidth(t, Index - 1), 0, PrefixWidth(t, Index), InnerHeight};
  ToDocumentRect(r);
  return r;
}

void TMathTextElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  FillCaretMark(Context);
  String t = Text();
  if (t.empty()) return;
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = RootColor();
  float dx = Context.CX + MarginLeft, dy = Context.CY;
  Context.Canvas->DrawString(t, {OuterRect.Left + dx, OuterRect.Top + dy, OuterRect.Right + dx, OuterRect.Bottom + dy},
                             FFont, ts, 1, -1);
}

void TMathTextElement::HitTest(float X, float Y, TMathElement*& Target, int& CharPos) {
  // A miss leaves Target and CharPos as the caller set them.
  if (!FFont || X < OuterRect.Left || X > OuterRect.Right || Y < OuterRect.Top || Y > OuterRect.Bottom) return;
  Target = this;
  CharPos = 1;
  String t = Text();
  int n = Length(t);
  // Each character's boundary is moved left by half the font's minimum character width. With
  // prefix widths 10 and 20 and a half of 2, x = 7 gives position 1 and x = 9 gives 2; past the
  // last character the result is n + 1.
  float x = X - OuterRect.Left - MarginLeft, half = FFont->MinCharWidth / 2;
  while (CharPos <= n && x > PrefixWidth(t, CharPos) - half) ++CharPos;
}

// --- rows -------------------------------------------------------------------------

TMathMrowElement::TMathMrowElement() { MarginLeft = MarginRight = 0; }

bool TMathMrowElement::HasStopBefore() {
  TMathElement* e = GetElement(0);
  return e && !e->IsText();
}

bool TMathMrowElement::HasStopAfter() {
  TMathElement* e = GetElement(Count() - 1);
  return e && !e->IsText();
}

void TMathMrowElement::Measure(TMathLayoutContext& Context) {
  if (Count() > 0)
    TMathElement::Measure(Context);
  else
    MeasureSlot(this, Context);
}

TRectF TMathMrowElement::CharRect(int Index) {
  // An empty slot has its caret in the middle; otherwise position 1 is the left edge and any other
  // position the right edge.
  return CaretLine(this, Count() == 0 ? InnerWidth / 2 : Index == 1 ? 0 : InnerWidth);
}

void TMathMrowElement::Draw(const TMathPaintContext& Context) {
  if (Count() > 0) return TMathElement::Draw(Context);
  if (!FFont) return;
  TMathDocument* d = Document();
  // Keeps the root colour's low 24 bits and sets the top byte to 0xAA.
  uint32_t color = (RootColor() & 0x00FFFFFFu) | 0xAA000000u;
  // The box has full size only in a document in editor mode; otherwise, or with no document, it is
  // inset.
  DrawDottedBox(this, Context, color, !(d && d->EditorMode));
}

// --- placeholders -----------------------------------------------------------------

void TMathPlaceholderElement::Measure(TMathLayoutContext& Context) { MeasureSlot(this, Context); }

TRectF TMathPlaceholderElement::CharRect(int) { return CaretLine(this, InnerWidth / 2); }

void TMathPlaceholderElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  DrawDottedBox(this, Context, 0xFF908080u, false);
}

}  // namespace ht
