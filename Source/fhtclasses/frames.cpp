// Field sets, frames and framesets, labels and comments; see formelements.h.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "htcanvas/path.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "fhtclasses/formelements.h"
#include "htmldraw/paint/surfacescopes.h"
#include "htutils/stringparser.h"
#include "htutils/strutils.h"

namespace ht {

// Lays out, draws and steers field sets, frames, framesets, labels and comment nodes, and
// registers the element classes by tag name. A field set looks up its legend in the box pass and
// later cuts a gap for it into its border. A frameset parses its track sizes, answers sizes and
// offsets per frame, and takes over a new frame size that the frame reports after a mouse move. A
// label passes presses and hovering on to the control it names, looked up afresh on each call.
HT_IMPLEMENT_CLASS(TFieldSetElement, THtNodeClassOf<TFieldSetElement>, TElement)
HT_IMPLEMENT_CLASS(TFrameElement, THtNodeClassOf<TFrameElement>, TElement)
HT_IMPLEMENT_CLASS(TFrameSetElement, THtNodeClassOf<TFrameSetElement>, TFrameElement)
HT_IMPLEMENT_CLASS(THtLabelElement, THtNodeClassOf<THtLabelElement>, TElement)
HT_IMPLEMENT_CLASS(THtCommentElement, THtNodeClassOf<THtCommentElement>, TElement)

// --- field set ------------------------------------------------------------------------------------

void TFieldSetElement::CalcBoxes(TFlow* Flow) {
  // The legend is looked up on every pass: a kept pointer would outlive a
  // legend removed by editing.
  Legend = nullptr;
  for (int i = 0, n = Count(); i < n; ++i)
    if (auto* c = ObjectAs<TElement>(FNodes->GetNode(i)); c && c->Tag() == u"legend") {
      // The first legend child wins; a second one gets no gap in the border.
      Legend = c;
      break;
    }
  TElement::CalcBoxes(Flow);
}

// Answers nil for a legend that is gone, and the drawing methods then go on as if the field set
// had none.
TElement* TFieldSetElement::LiveLegend() {
  // The legend may have been removed (and freed) since the last box pass,
  // with a repaint coming first: it is only used while it is still a child,
  // which is found by address without reading the kept pointer.
  if (!Legend) return nullptr;
  for (int i = 0, n = Count(); i < n; ++i)
    if (FNodes->GetNode(i) == Legend) return Legend;
  return nullptr;
}

void TFieldSetElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  // Painted before the base class paints the inner elements, so those come to lie over the legend
  // where they overlap.
  if (TElement* legend = LiveLegend()) legend->Draw(Flow, DI);
  TElement::DrawInnerElements(Flow, DI);
}

// Draws the ordinary border through a clip with a notch at the top edge, as wide as the legend's
// place and as deep as its height. Without a legend, a surface or a legend style the border is
// drawn whole.
void TFieldSetElement::DrawBorder(const THtDrawInfo& DI) {
  THtCanvas* c = Document ? Document->Surface : nullptr;
  TElement* legend = LiveLegend();
  if (!legend || !c || !legend->FStyle) {
    TElement::DrawBorder(DI);
    return;
  }
  const TRectF b = BorderRect();
  const float L = b.Left + DI.CX, T = b.Top + DI.CY, Rt = b.Right + DI.CX, B = b.Bottom + DI.CY;
  const float w = legend->OuterRect.Width(), h = legend->OuterRect.Height();
  float start, end;
  const TMeasure left = legend->FStyle->Left();
  // A declared "left" places the notch from the border's left edge: left 10 and a legend 50 wide
  // cut from 10 to 60.
  if (!left.Auto()) {
    start = static_cast<float>(left.ToIntPixels());
    end = start + w;
  } else {
    const bool rtl = FStyle && FStyle->Direction() == cdRTL;
    // With an automatic "left" the notch is reckoned from its right end, with 6 to spare in width.
    // InnerWidth 300, BorderLeft 2, padding 10, right 0 and a legend 50 wide give end 315 and
    // start 259.
    end = InnerWidth + BorderLeft + (rtl ? FPaddingRight : FPaddingLeft) -
          static_cast<float>(legend->FStyle->Right().ToIntPixels()) + 3;
    start = end - w - 6;
  }
  std::unique_ptr<THtPath> path(c->PathClass()->Create(true));
  // The outline runs 100 beyond the border box on all sides, so inside the box only the notch is
  // cut away.
  const TPointF pts[] = {{L - 100, T - 100}, {L + start, T - 100}, {L + start, T + h}, {L + end, T + h},
                         {L + end, T - 100},  {Rt + 100, T - 100}, {Rt + 100, B + 100}, {L - 100, B + 100}};
  path->MoveTo(pts[0].X, pts[0].Y);
  for (size_t i = 1; i < std::size(pts); ++i) path->LineTo(pts[i].X, pts[i].Y);
  path->CloseFigure();
  // Confines the clip to this border; without it whatever is painted next would be cut as well.
  TSavedState state(c);
  c->IntersectClip(path.get());
  TElement::DrawBorder(DI);
}

// --- frames ---------------------------------------------------------------------------------------

void TFrameElement::ParseAttribute(StringView Param, StringView Value) {
  // A frame loads nothing: its source is only kept as its content.
  if (Param == u"src") {
    SetContent(String(Value));
    return;
  }
  TElement::ParseAttribute(Param, Value);
}

bool TFrameElement::MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  // The size is taken before the base class handles the move, since only a comparison with the
  // size afterwards shows that the frame was resized.
  const int w = UserWidth(), h = UserHeight();
  const bool r = TElement::MouseMove(X, Y, State, Outside, DI);
  if ((UserWidth() != w || UserHeight() != h))
    if (auto* fs = ObjectAs<TFrameSetElement>(Parent())) fs->UpdateSize(this, UserWidth(), UserHeight());
  return r;
}

void TFrameSetElement::ParseAttribute(StringView Param, StringView Value) {
  if (Param == u"rows")
    ParseSizes(String(Value), true);
  else if (Param == u"cols")
    ParseSizes(String(Value), false);
  else
    TFrameElement::ParseAttribute(Param, Value);
}

// Rows holds the entries of either attribute and IsRows tells the direction, so the attribute
// parsed last replaces the other. A percentage keeps the address of this element's inner size,
// which need not be known yet while parsing.
void TFrameSetElement::ParseSizes(const String& Text, bool AIsRows) {
  IsRows = AIsRows;
  Rows.clear();
  TStringParser sp(Text);
  String s;
  while (sp.ReadParam(s)) {
    s = Trim(s);
    // A blank entry is dropped and takes up no position in the list.
    if (s.empty()) continue;
    TMeasure m;
    m.Init(FStyle);
    m.Parse(s);
    m.Style = FStyle;
    // The base of percentages only: it would multiply plain numbers.
    if (m.FMUnit == muPercent) m.Parent = IsRows ? &InnerHeight : &InnerWidth;
    Rows.push_back(m);
  }
}

// Counts frame children only, nested framesets included, so text or comments between them do not
// shift the numbers: in text, frame, comment, frame the last has index 1. Anything that is no
// frame child gives -1.
int TFrameSetElement::FrameIndex(TElement* F) const {
  int i = 0;
  for (int k = 0, n = Count(); k < n; ++k) {
    auto* c = ObjectAs<TFrameElement>(FNodes->GetNode(k));
    if (!c) continue;
    if (c == F) return i;
    ++i;
  }
  return -1;
}

// A frame beyond the listed sizes, or an element that is no frame here, has size 0.
int TFrameSetElement::FrameSize(TElement* F) const {
  const int i = FrameIndex(F);
  return i >= 0 && i < static_cast<int>(Sizes.size()) ? Sizes[static_cast<size_t>(i)] : 0;
}

// Adds up the sizes before the frame: with 100, 200, 300 the third starts at 300. With rows this
// is the distance from the top. The 64-bit sum is clamped instead of overflowing.
int TFrameSetElement::FrameLeft(TElement* F) const {
  const int i = FrameIndex(F);
  if (i < 0) return 0;
  int64_t sum = 0;
  for (int k = 0; k < i && k < static_cast<int>(Sizes.size()); ++k) sum += Sizes[static_cast<size_t>(k)];
  return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void TFrameSetElement::UpdateSize(TElement* F, int W, int H) {
  const int i = FrameIndex(F);
  // The last frame takes what the others leave and never changes itself.
  if (i < 0 || i >= static_cast<int>(Sizes.size()) - 1) return;
  const int v = IsRows ? H : W;
  if (v == 0) return;
  const size_t k = static_cast<size_t>(i);
  // What one frame gains its neighbour loses, so the total stays the same: 100 and 200 with a new
  // size of 130 become 130 and 170. This has to be worked out before Sizes[k] is overwritten.
  const int64_t next = static_cast<int64_t>(Sizes[k + 1]) + Sizes[k] - v;
  Sizes[k + 1] = static_cast<int>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
  Sizes[k] = v;
}

// --- labels ---------------------------------------------------------------------------------------

TElement* THtLabelElement::LabelledControl() {
  TElement* c = nullptr;
  // "for" decides alone: if it names no element, the label has no control, even with an input
  // inside it.
  if (HasAttribute(u"for")) {
    if (Document) c = Document->GetElementbyId(GetAttribute(u"for"));
  } else {
    c = ObjectAs<TElement>(FindNode(u"input"));
  }
  // A label that names a label (itself included) would press it back.
  if (!c || c->Is<THtLabelElement>() || c == this) return nullptr;
  return c;
}

void THtLabelElement::StyleChanged(bool ForceRecalc) {
  TElement::StyleChanged(ForceRecalc);
  if (Document) Document->NeedRepaint = true;
}

void THtLabelElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) {
  if (TElement* c = LabelledControl()) {
    const bool active = c->FStyle && c->FStyle->CurrentPC.Contains(pcActive);
    // Passed on only when it changes the control's pressed state, so a control that is already
    // active is not pressed a second time.
    if (Down != active) {
      const TRectF r = c->Rects(0);
      // The mouse is over the label, so the control is given its own top left corner as the point
      // instead.
      c->DoMouseDown(static_cast<int>(std::lround(r.Left + c->RealLeft())),
                     static_cast<int>(std::lround(r.Top + c->RealTop())), Down, Ignore, Shift);
    }
  }
  TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
}

void THtLabelElement::MouseEnter() {
  TElement::MouseEnter();
  HoverControl(true);
}

void THtLabelElement::MouseLeave() {
  TElement::MouseLeave();
  HoverControl(false);
}

// Restyles and repaints only when ApplyPseudoClass answers true; otherwise the control is left as
// it is.
void THtLabelElement::HoverControl(bool Value) {
  TElement* c = LabelledControl();
  if (!c || !c->FStyle || !c->FStyle->ApplyPseudoClass(pcHover, Value)) return;
  c->StyleChanged(false);
  if (Document) Document->NeedRepaint = true;
}

// --- comments -------------------------------------------------------------------------------------

void THtCommentElement::AfterConstruction() {
  TElement::AfterConstruction();
  if (FStyle) FStyle->fDisplay = dsNone;
}

bool THtCommentElement::CalcStyle(TCSSStyleSheet* Styles) {
  // The base class runs first, as it may set the display anew from the style sheets.
  const bool r = TElement::CalcStyle(Styles);
  // Kept in the tree and written back, never laid out or drawn.
  if (FStyle) FStyle->fDisplay = dsNone;
  return r;
}

// --- registration ---------------------------------------------------------------------------------

namespace {
std::atomic<int> StartCount{0};
}

void FhtClassesStartup() {
  // Only the call that raises the count from 0 registers the classes; nested calls just count.
  if (StartCount.fetch_add(1) != 0) return;
  RegisterElementClass(u"frameset", TFrameSetElement::StaticClass());
  RegisterElementClass(u"frame", TFrameElement::StaticClass());
  RegisterElementClass(u"label", THtLabelElement::StaticClass());
  RegisterElementClass(u"!", THtCommentElement::StaticClass());
  RegisterElementClass(u"fieldset", TFieldSetElement::StaticClass());
  RegisterElementClass(u"input", TInputElement::StaticClass());
  RegisterElementClass(u"select", TSelectElement::StaticClass());
  RegisterElementClass(u"textarea", TTextAreaElement::StaticClass());
}

// Takes back one start and unregisters nothing; once the count is 0 again, the next start
// registers anew.
void FhtClassesShutdown() { StartCount.fetch_sub(1); }

}  // namespace ht
