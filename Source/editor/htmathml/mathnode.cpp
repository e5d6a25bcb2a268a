// The layout node: font selection, the row layout every sequence-like
// element uses, vertical alignment of a child, base painting and hit
// testing.
#include "editor/htmathml/mathnode.h"

#include <algorithm>
#include <cmath>

#include "editor/htmathml/mathdocument.h"
#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htmlcss/stylesets.h"
#include "htmlpars/elementclasses.h"
#include "htutils/strutils.h"

namespace ht {

// Supplies the layout, painting and hit testing that the equation elements inherit or override.
// Calc either restores the sizes of an unchanged node or calls Measure, whose default measures the
// children as a row and then places them. MeasureRow must come before ArrangeRow, which needs the
// row's Ascent and Center, and FitChildren belongs after the children have their offsets. Draw and
// HitTest then walk the resulting OuterRects, and an edit marks the way up to the root through
// LayoutChanged so that the next Calc measures there again.
HT_IMPLEMENT_CLASS(TMathElement, THtXMLNodeClassOf<TMathElement>, THtXMLNode)

float ClampFontSize(float Size) {
  // NaN fails the first test too.
  if (!(Size >= 1)) return 1;
  return std::min(Size, 1000.0f);
}

TMathElement::TMathElement() = default;

const THtNodeClass* TMathElement::GetElementClass(StringView ATag, THtNode*) {
  // A prefixed tag ("m:mfrac") finds the class of its local name; the
  // document drops the prefixes once the tree is read.
  size_t colon = ATag.find(u':');
  if (colon != StringView::npos) ATag = ATag.substr(colon + 1);
  return MathElementClasses()->GetElementClass(ATag);
}

THtXMLNode* TMathElement::InternalParse(THtmlParser* Parser) {
  THtXMLNode::InternalParse(Parser);
  // Replaces plain children in place. Tag, type and content are copied before Delete, after which
  // c must not be used; Delete and InsertNode take the same index, so the count and the order
  // hold.
  for (int i = 0; i < Count(); ++i) {
    THtNode* c = THtNode::GetNode(i);
    if (c->Is<TMathElement>()) continue;
    TOwned<TMathElement> n = MakeOwned<TMathElement>();
    n->SetTag(c->Tag());
    n->TagType = c->TagType;
    n->FContent = c->FContent;
    Delete(i);
    InsertNode(i, n.release());
  }
  return nullptr;
}

// --- navigation -------------------------------------------------------------------

TMathElement* TMathElement::GetElement(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  THtNode* n = THtNode::GetNode(Index);
  return n && n->Is<TMathElement>() ? static_cast<TMathElement*>(n) : nullptr;
}

TMathElement* TMathElement::Parent() const {
  return FParent && FParent->Is<TMathElement>() ? static_cast<TMathElement*>(FParent) : nullptr;
}

TMathDocument* TMathElement::Document() {
  THtNode* r = Root();
  return r && r->Is<TMathDocument>() ? static_cast<TMathDocument*>(r) : nullptr;
}

bool TMathElement::CanFocus() {
  // Separate is set by the parent's Measure, so this answer depends on a layout having run.
  TMathElement* p = Parent();
  return IsSequence() || Separate || HasStopBefore() || (p && !p->IsSequence());
}

bool TMathElement::Focused() {
  TMathDocument* d = Document();
  return d && d->FocusedElement == this;
}

TMathElement* TMathElement::NextTextElement() {
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (n->Is<TMathElement>()) {
      auto* e = static_cast<TMathElement*>(n);
      if (e->IsText() || e->HasStopBefore()) return e;
    }
  return nullptr;
}

TMathElement* TMathElement::PreviousTextElement() {
  for (THtNode* n = PreviousNode(); n; n = n->PreviousNode())
    if (n->Is<TMathElement>() && static_cast<TMathElement*>(n)->IsText())
      return static_cast<TMathElement*>(n);
  return nullptr;
}

float TMathElement::SizeUnit() const { return FFont ? FFont->Height() / 10 : 0; }

// Puts a coordinate on the centre of a pixel, so that a stroke one pixel wide covers a single row
// or column. 10.0 becomes 9.75, rounds to 10 and gives 10.5; 10.6 gives 10.5 as well.
float TMathElement::SnapLine(float X) { return static_cast<float>(RoundEven(X - 0.25)) + 0.5f; }

uint32_t TMathElement::RootColor() {
  TMathDocument* d = Document();
  return d ? d->Color : 0xFF000000u;
}

TOwned<THtPen> TMathElement::NewPen(const TMathPaintContext& Context, float Width) {
  return TOwned<THtPen>(Context.Canvas->PenClass()->Create(RootColor(), Width));
}

TMathPaintContext TMathElement::ChildContext(const TMathPaintContext& Context) const {
  return {Context.Canvas, Context.CX + OuterRect.Left + MarginLeft, Context.CY + OuterRect.Top};
}

void TMathElement::RecalcDocument() {
  // The marks must be set before Recalc, or Calc would find clean nodes in an unchanged context
  // and put the old sizes back.
  LayoutChanged();
  if (TMathDocument* d = Document()) d->Recalc();
}

void TMathElement::LayoutChanged() {
  // A clean parent restores its sizes without calling Measure and so would not reach a dirty
  // child; that is why the ancestors are marked too.
  for (TMathElement* e = this; e; e = e->Parent()) e->LayoutDirty = true;
}

void TMathElement::LayoutChangedAll() {
  for (THtNode* n = this; n; n = n->NextNode()) {
    // NextNode runs on past the end of the subtree, so the walk stops at the first node that does
    // not descend from this one.
    if (n != this && !n->HasAsParent(this)) break;
    if (n->Is<TMathElement>()) static_cast<TMathElement*>(n)->LayoutDirty = true;
  }
}

// --- fonts ------------------------------------------------------------------------

THtFont* TMathElement::SelectFont(const TMathLayoutContext& Context, THtFontStyles Style,
                                  String Family, float Size) {
  if (Size == 0) Size = static_cast<float>(RoundEven(Context.Font->Height()));
  if (Family.empty()) Family = Context.Font->Family();
  if (Family == u"Cambria Math") Family = u"Cambria";
  ApplyStyleAttribute(Family, Size, Style);
  THtFontCollection* fc = Context.CanvasClass->SharedFontCollection();
  if (!fc) return Context.Font;
  // The clamp comes after the scaling, so a small scale cannot take the size below 1.
  return fc->GetFont(Family, ClampFontSize(Size * ScriptScale()), Style);
}

void TMathElement::ApplyStyleAttribute(String& Family, float& Size, THtFontStyles& Style) {
  String style = GetAttribute(u"style");
  if (style.empty()) return;
  TCSSStyleSet set;
  set.Parse(style);
  int i;
  // Relative sizes have no pixel value here: they leave the size alone.
  if (set.Find(u"font-size", i)) {
    float v = set.PixelValue(u"font-size");
    if (v != 0) Size = v;
  }
  // Styles are added here and not taken away: "normal" in the attribute leaves an italic that the
  // caller asked for.
  if (set.GetValue(u"font-style") == u"italic") Style.Include(hfsItalic);
  if (set.GetValue(u"font-weight") == u"bold") Style.Include(hfsBold);
  if (set.Find(u"font-family", i)) {
    String f = set.Items[static_cast<size_t>(i)].Value;
    // A matching pair of quotes is stripped. The length test keeps a lone quote from counting as
    // both ends, and a name left empty keeps the caller's family.
    if (f.size() >= 2 && (f.front() == u'\'' || f.front() == u'"') && f.back() == f.front())
      f = f.substr(1, f.size() - 2);
    if (!f.empty()) Family = f;
  }
}

// The scripts' smaller fonts come from their parents' script fonts alone,
// so the scale stays the parent's at every level.
float TMathElement::ScriptScale() {
  TMathElement* p = Parent();
  return p ? p->ScriptScale() : 1.0f;
}

// --- layout -----------------------------------------------------------------------

void TMathElement::Calc(TMathLayoutContext& Context) {
  // Restoring is needed even when nothing changed, because parents alter a node after its Calc:
  // ChildOffset moves OuterRect, and TMathOverElement::Measure divides an accent's InnerHeight by
  // 3. Without it a height of 18 would become 6 and, at the next layout, 2.
  if (!LayoutDirty && SameContext(Context)) {
    RestoreMeasured();
    return;
  }
  ++MathNodesMeasured;
  // Set before Measure, since SizeUnit and several Measure methods read FFont.
  FFont = Context.Font;
  FCanvasClass = Context.CanvasClass;
  TMathLayoutContext l = Context;
  l.X = 0;
  Measure(l);
  OuterRect = {l.X, l.Y, l.X + OuterWidth(), l.Y + InnerHeight};
  // Stored under the caller's Context and not under l, whose X was set to 0, because SameContext
  // compares with what the caller passes.
  KeepMeasured(Context);
}

// The font's height too: a font freed with its collection may leave its
// address to another one.
bool TMathElement::SameContext(const TMathLayoutContext& Context) const {
  const TMeasured& m = FMeasured;
  return m.CanvasClass == Context.CanvasClass && m.ContextFont == Context.Font && Context.Font &&
         m.ContextHeight == Context.Font->Height() && m.X == Context.X && m.Y == Context.Y;
}

void TMathElement::KeepMeasured(const TMathLayoutContext& Context) {
  // The values go in by position, so they must follow the field order of TMeasured, and a field
  // added there has to be put back in RestoreMeasured too.
  FMeasured = {Context.CanvasClass, Context.Font, Context.Font ? Context.Font->Height() : 0, Context.X, Context.Y,
               FFont, InnerWidth, InnerHeight, Ascent, Center, MarginLeft, MarginRight, MArginTop, MarginBottom,
               OuterRect, VAlign};
  LayoutDirty = false;
}

void TMathElement::RestoreMeasured() {
  const TMeasured& m = FMeasured;
  FFont = m.Font;
  FCanvasClass = m.CanvasClass;
  InnerWidth = m.InnerWidth;
  InnerHeight = m.InnerHeight;
  Ascent = m.Ascent;
  Center = m.Center;
  MarginLeft = m.MarginLeft;
  MarginRight = m.MarginRight;
  MArginTop = m.MarginTop;
  MarginBottom = m.MarginBottom;
  OuterRect = m.OuterRect;
  VAlign = m.VAlign;
}

void TMathElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext c = Context;
  MeasureRow(c, 0, Count() - 1);
  ArrangeRow(c, 0, Count() - 1);
}

void TMathElement::MeasureRow(const TMathLayoutContext& Context, int First, int Last) {
  for (int i = First; i <= Last; ++i)
    if (TMathElement* e = GetElement(i)) {
      // Cleared on each pass; a container that wants the flag sets it after this call.
      e->Separate = false;
      TMathLayoutContext c = Context;
      e->Calc(c);
    }
  AccumulateRow(First, Last);
}

void TMathElement::AccumulateRow(int First, int Last) {
  InnerWidth = InnerHeight = Ascent = Center = 0;
  float a = 0, b = 0, c = 0;
  for (int i = First; i <= Last; ++i) {
    TMathElement* e = GetElement(i);
    if (!e) continue;
    InnerWidth += e->OuterWidth();
    if (e->VAlign == vaBaseLine) {
      Ascent = std::max(Ascent, e->Ascent);
      a = std::max(a, e->InnerHeight - e->Ascent);
      c = std::max(c, e->Ascent - e->Center);
    }
    Center = std::max(Center, e->Center);
    b = std::max(b, e->InnerHeight - e->Center);
  }
  // a is the largest depth below the baseline, b the largest below the centre line, c the largest
  // distance from centre to baseline. Text of height 20, ascent 16 and centre 11 beside a fraction
  // of height 44 and centre 20 gives a = 4, b = 24, c = 5. Ascent becomes 20 + 5 = 25 and
  // InnerHeight 44, so the text starts at 9 and its centre falls at 20, level with the fraction's.
  if (Ascent != 0) {
    VAlign = vaBaseLine;
    Ascent = std::max(Ascent, Center + c);
    float h = Ascent + std::max(a, b - c);
    InnerHeight = std::max(h, Center + b);
  } else {
    // An empty range ends here too, with all sizes zero.
    VAlign = vaMiddle;
    InnerHeight = Center + b;
  }
}

void TMathElement::ArrangeRow(TMathLayoutContext& Context, int First, int Last) {
  for (int i = First; i <= Last; ++i) {
    TMathElement* e = GetElement(i);
    if (!e) continue;
    float w = e->OuterWidth();
    e->OuterRect = {Context.X, Context.Y, Context.X + w, Context.Y + e->InnerHeight};
    e->ChildOffset(Ascent, Center, w);
    // Context.X ends at the row's right edge, and callers such as TMathSupElement::Measure place
    // what follows from there.
    Context.X += w;
  }
}

void TMathElement::ChildOffset(float AscentTarget, float CenterTarget, float Width) {
  // OuterRect must be set before this call, as its height is kept. The new top may be negative,
  // which FitChildren settles later. Passing the node's own OuterWidth as Width leaves it where it
  // is horizontally.
  float top = VAlign != vaBaseLine ? CenterTarget - Center : AscentTarget - Ascent;
  float h = OuterRect.Height();
  OuterRect.Top = top;
  OuterRect.Bottom = top + h;
  float w = OuterWidth();
  if (Width > w) {
    float dx = (Width - w) / 2;
    OuterRect.Left += dx;
    OuterRect.Right += dx;
  }
}

void TMathElement::FitChildren(int MinShift) {
  // Both overflows are taken before the children move. With MinShift 0, one child at top -3 and
  // another ending 4 below the box give b = 3 and c = 4: the children, Ascent and Center go down
  // by 3 and InnerHeight grows by 7.
  float b = static_cast<float>(MinShift), c = 0;
  for (int i = 0; i < Count(); ++i)
    if (TMathElement* e = GetElement(i)) {
      if (e->OuterRect.Top < 0) b = std::max(b, -e->OuterRect.Top);
      c = std::max(c, e->OuterRect.Bottom - InnerHeight);
    }
  if (b > 0) {
    Ascent += b;
    Center += b;
    for (int i = 0; i < Count(); ++i)
      if (TMathElement* e = GetElement(i)) {
        e->OuterRect.Top += b;
        e->OuterRect.Bottom += b;
      }
  }
  InnerHeight += std::max(b, 0.0f) + c;
}

void TMathElement::ToDocumentRect(TRectF& R) {
  for (TMathElement* e = this; e; e = e->Parent()) {
    float dx = e->OuterRect.Left + e->MarginLeft, dy = e->OuterRect.Top;
    R.Left += dx;
    R.Right += dx;
    R.Top += dy;
    R.Bottom += dy;
  }
}

TRectF TMathElement::CharRect(int) {
  TRectF r{0, 0, InnerWidth, InnerHeight};
  ToDocumentRect(r);
  return r;
}

// --- painting ---------------------------------------------------------------------

void TMathElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  // Filled before the children are drawn, so that they stay visible on top of it.
  FillCaretMark(Context);
  TMathPaintContext c = ChildContext(Context);
  for (int i = 0; i < Count(); ++i)
    if (TMathElement* e = GetElement(i)) e->Draw(c);
}

void TMathElement::FillCaretMark(const TMathPaintContext& Context) {
  if (!Focused()) return;
  TOwned<THtBrush> brush(Context.Canvas->BrushClass()->Create(0xFFEEEEFAu));
  Context.Canvas->FillRectangle(brush.get(), Context.CX + OuterRect.Left, Context.CY + OuterRect.Top,
                                OuterRect.Width(), OuterRect.Height());
}

// --- hit testing ------------------------------------------------------------------

void TMathElement::HitTest(float X, float Y, TMathElement*& Target, int& CharPos) {
  const TRectF& r = OuterRect;
  if (X < r.Left || X > r.Right || Y < r.Top || Y > r.Bottom) {
    if (!Parent()) {
      Target = this;
      CharPos = X < r.Left ? 1 : 2;
    }
    return;
  }
  float x = X - r.Left - MarginLeft, y = Y - r.Top - MArginTop;
  for (int i = Count() - 1; i >= 0; --i) {
    if (TMathElement* e = GetElement(i)) e->HitTest(x, y, Target, CharPos);
    if (Target) return;
  }
  Target = this;
  // The point is inside this node but hit no child. Going back from the last child finds, in a
  // row, the nearest one to the left at that height, and the caret goes behind it: position 4 for
  // a text of three characters.
  for (int i = Count() - 1; i >= 0; --i) {
    TMathElement* k = GetElement(i);
    if (!k || !(x > k->OuterRect.Right && y >= k->OuterRect.Top && y <= k->OuterRect.Bottom)) continue;
    Target = k;
    if (k->CharCount() > 0) {
      CharPos = k->CharCount() + 1;
    } else {
      CharPos = 2;
      if (!k->HasStopAfter()) k->LastCaretPos(Target, CharPos);
    }
    return;
  }
  CharPos = 1;
}

// --- stroke helpers ---------------------------------------------------------------

void TMathElement::DrawHLine(const TMathPaintContext& Ctx, float X0, float Y, float X1) {
  TOwned<THtPen> pen = NewPen(Ctx);
  THtCanvas* c = Ctx.Canvas;
  float y = SnapLine(Ctx.CY + Y);
  c->SetSmoothingMode(false);
  c->DrawLine(pen.get(), SnapLine(Ctx.CX + X0), y, SnapLine(Ctx.CX + X1), y);
  c->SetSmoothingMode(true);
}

void TMathElement::DrawLeftArrow(const TMathPaintContext& Ctx, float X0, float Y, float X1,
                                 bool Harpoon) {
  TOwned<THtPen> pen = NewPen(Ctx);
  THtCanvas* c = Ctx.Canvas;
  float u = SizeUnit(), x = Ctx.CX + X0, y = Ctx.CY + Y;
  c->SetSmoothingMode(false);
  c->DrawLine(pen.get(), x, SnapLine(y), Ctx.CX + X1, SnapLine(y));
  c->SetSmoothingMode(true);
  // The head slants, so it is drawn with smoothing on. With u = 2 each barb runs 6 back and 3 up
  // or down; a harpoon has the upper one alone.
  c->DrawLine(pen.get(), x, y, SnapLine(x + 3 * u), SnapLine(y - 1.5f * u));
  if (!Harpoon) c->DrawLine(pen.get(), x, y, SnapLine(x + 3 * u), SnapLine(y + 1.5f * u));
}

void TMathElement::DrawRightArrow(const TMathPaintContext& Ctx, float X0, float Y, float X1,
                                  bool Harpoon) {
  TOwned<THtPen> pen = NewPen(Ctx);
  THtCanvas* c = Ctx.Canvas;
  float u = SizeUnit(), x = Ctx.CX + X1, y = Ctx.CY + Y;
  c->SetSmoothingMode(false);
  c->DrawLine(pen.get(), Ctx.CX + X0, SnapLine(y), x, SnapLine(y));
  c->SetSmoothingMode(true);
  c->DrawLine(pen.get(), x, y, SnapLine(x - 3 * u), SnapLine(y - 1.5f * u));
  if (!Harpoon) c->DrawLine(pen.get(), x, y, SnapLine(x - 3 * u), SnapLine(y + 1.5f * u));
}

void TMathElement::DrawUnderBrace(const TMathPaintContext& Ctx, float X, float W) {
  DrawBrace(Ctx, X, W, false);
}

void TMathElement::DrawOverBrace(const TMathPaintContext& Ctx, float X, float W) {
  DrawBrace(Ctx, X, W, true);
}

// A brace glyph while the element is no taller than a line of its font,
// else two quadratic halves meeting at the tip; the over brace mirrors the
// under brace.
void TMathElement::DrawBrace(const TMathPaintContext& Ctx, float X, float W, bool Over) {
  float x0 = Ctx.CX + OuterRect.Left + MarginLeft + X, y0 = Ctx.CY + OuterRect.Top + MArginTop;
  float s = W / 10, v = Over ? -SizeUnit() : SizeUnit();
  if (FFont->LineHeight >= InnerHeight) {
    THtTextStyle ts = THtTextStyle::Default();
    ts.Color = RootColor();
    Ctx.Canvas->DrawString(String(1, Over ? u'\u23DE' : u'\u23DF'),
                           {x0, y0, x0 + 5 * s, y0 + InnerHeight}, FFont, ts, 1, -1);
    return;
  }
  x0 += MarginLeft;
  TOwned<THtPath> path(Ctx.Canvas->PathClass()->Create(false));
  // With W = 100, s is 10 and the tip lies at 50. For u = 2 the under brace has its ends at y0 - 6
  // and its tip at y0 + 2; the negative v of the over brace turns that upside down.
  path->MoveTo(x0, y0 - 3 * v);
  path->AddQBeziers({{x0, y0 - 3 * v}, {x0, y0}, {x0 + 3 * s, y0 - v}, {x0 + 4 * s, y0 - v},
                     {x0 + 5 * s, y0 + v}});
  path->AddQBeziers({{x0 + 5 * s, y0 + v}, {x0 + 5 * s, y0 - v}, {x0 + 8 * s, y0 - v},
                     {x0 + 10 * s, y0 - v}, {x0 + 10 * s, y0 - 3 * v}});
  TOwned<THtPen> pen = NewPen(Ctx);
  Ctx.Canvas->DrawPath(pen.get(), path.get());
}

}  // namespace ht
