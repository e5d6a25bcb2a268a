// SVG text ("text", "tspan") and images ("image"). Text is placed at its
// baseline point in user space, never wrapped; tspans move the pen with x,
// y, dx and dy; a dx list spaces characters one by one.
#include <algorithm>
#include <cmath>

#include "fhtsvg/svgelements.h"
#include "fhtsvg/svghelpers.h"
#include "fhtsvg/svgscopes.h"
#include "htcanvas/canvas.h"
#include "htcanvas/textruns.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htutils/stringparser.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TSVGText, THtNodeClassOf<TSVGText>, TTextElement)
HT_IMPLEMENT_CLASS(TSVGTextElement, THtNodeClassOf<TSVGTextElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGImageElement, THtNodeClassOf<TSVGImageElement>, TSVGBaseElement)

namespace {

using namespace svg;

// Left and top edges count as inside, right and bottom edges as outside, so a point on the border
// of two adjoining boxes belongs to one of them only. A box from 10 to 20 holds 10 but not 20, and
// a box without width or height holds no point.
bool InRect(const TRectF& R, float X, float Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// A length attribute of a tspan in pixels; False when it is not declared.
bool Declared(TElement* E, StringView Name, float& Value) {
  // Value is written only when the attribute exists, so a caller can tell an absent x from x="0"
  // and leave the pen alone. The measure is bound to the element's own style before parsing.
  if (!E->HasAttribute(Name)) return false;
  TMeasure m;
  m.Init(E->FStyle);
  m.Parse(E->GetAttribute(Name));
  Value = Sane(m.ToPixels());
  return true;
}

}  // namespace

// --- text nodes ---

void TSVGText::BuildTextRuns() {
  // The run list is created once and emptied on later calls. The whole text becomes a single run,
  // since SVG text is never broken into lines; empty text leaves the list without runs.
  if (!TextRuns)
    TextRuns = new THtTextRuns(true);
  else
    TextRuns->Clear();
  const String& t = Text();
  if (t.empty()) return;
  THtTextRun* r = NewObject<THtTextRun>();
  // Run positions count from 1, so the run for "abc" has Start 1 and Count 3.
  r->Start = 1;
  r->Count = static_cast<int32_t>(t.size());
  r->Flags.Include(trfText);
  TextRuns->Add(r);
}

// --- text elements ---

const THtNodeClass* TSVGTextElement::GetElementClass(StringView ATag, THtNode* ARoot) {
  // An empty tag stands for a text node, which has to be a TSVGText because PlaceChildren and Draw
  // look for that class. Named tags go to the base class.
  if (ATag.empty()) return TSVGText::StaticClass();
  return TSVGBaseElement::GetElementClass(ATag, ARoot);
}

void TSVGTextElement::SetInnerText(const String& Value) {
  TSVGBaseElement::SetInnerText(Value);
  // CalcBoxes returns at once while BoxesDone is set, so new text has to clear it or the old boxes
  // would stay in use.
  BoxesDone = false;
}

void TSVGTextElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"xml:space" && Value == u"preserve") {
    AddVirtualCSS2(u"white-space", u"nowrap");
  } else if (Param == u"dx") {
    // The old list goes first, so a changed attribute never mixes with earlier numbers. A value
    // without a blank, such as "5", makes no list.
    DXList.clear();
    if (Value.find(u' ') == StringView::npos) return;
    // Numbers up to the first item that is none; what came before stays.
    TStringParser sp{String(Value)};
    while (true) {
      sp.SkipBlanks();
      if (sp.Empty()) break;
      const Char c = sp.GetCurrent();
      // Ends the list at the first item that can't begin a number: "1 2,3 x 4" yields 1, 2 and 3.
      if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.')) break;
      const double v = sp.ReadNum();
      // Huge numbers are limited to a million either way and a non-finite one becomes 0, which
      // keeps the widths summed from the list finite.
      DXList.push_back(std::isfinite(v) ? static_cast<float>(std::clamp(v, -1e6, 1e6)) : 0.0f);
      while (!sp.Empty() && sp.GetCurrent() != u' ' && sp.GetCurrent() != u',') sp.Skip(1);
      // One comma is consumed as the separator. A second one right after it can't start a number
      // and ends the list.
      if (!sp.Empty() && sp.GetCurrent() == u',') sp.Skip(1);
      // Each number takes up at least one character, so a list longer than the text would mean the
      // parser no longer advances.
      if (DXList.size() > Value.size()) break;
    }
  }
}

// Walks the children in document order and recurses into tspans. Pen, baseline and width are
// shared by reference, so text after a tspan goes on where the tspan left off, including a
// baseline moved by y or dy. Width adds up text advances only, not the jumps made by x or dx.
// Placed collects the text nodes for the anchor shift that CalcBoxes applies afterwards.
void TSVGTextElement::PlaceChildren(float& PenX, float& Baseline, float& Width, std::vector<TSVGText*>& Placed) {
  THtCanvas* cv = Surface();
  for (int i = 0; i < Count(); ++i) {
    THtNode* n = GetChild(i);
    if (auto* t = ObjectAs<TSVGText>(n)) {
      if (!t->FStyle) continue;
      t->ApplyFont(1, false);
      const String& s = t->Text();
      float w = 0, ascent = 0, height = 0;
      if (t->Font && cv && !s.empty()) {
        w = cv->MetaClass()->MeasureString(s, t->Font, t->TextStyle, 1, 1, -1);
        // Each dx entry widens the text by one character's shift, and entries beyond the text are
        // ignored: with the list 2, 3, 4 and the text "ab" the width grows by 5.
        for (size_t k = 0; k < DXList.size() && k < s.size(); ++k) w += DXList[k];
        ascent = t->Font->Ascent;
        height = t->Font->LineHeight;
      }
      w = Sane(w);
      // The box hangs from the baseline by the ascent. With baseline 100, ascent 12 and line
      // height 15 it runs from 88 to 103. Without a font or canvas the sizes stay 0 and the box
      // has no extent.
      t->Box = TRectF{PenX, Baseline - ascent, PenX + w, Baseline - ascent + height};
      t->Placed = true;
      PenX += w;
      Width += w;
      Placed.push_back(t);
    } else if (auto* span = ObjectAs<TSVGTextElement>(n)) {
      if (DisplayOf(span) == dsNone) continue;
      float v;
      // Absolute positions are applied before relative ones, so x="50" with dx="5" puts the pen at
      // 55. In the other order x would wipe out the dx.
      if (Declared(span, u"x", v)) PenX = v;
      if (Declared(span, u"y", v)) Baseline = v;
      if (Declared(span, u"dx", v)) PenX += v;
      if (Declared(span, u"dy", v)) Baseline += v;
      span->PlaceChildren(PenX, Baseline, Width, Placed);
      span->BoxesDone = true;
    }
  }
}

// Only the "text" element does the layout; it places its tspans in the same pass, so a tspan
// called on its own just finds its container. BoxesDone keeps repeated calls cheap.
void TSVGTextElement::CalcBoxes(TFlow* Flow) {
  (void)Flow;
  FindContainer();
  if (Count() == 0 || BoxesDone || FTag != u"text") return;
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  float penX = Sane(s->X.ToPixels()) + Sane(s->DX.ToPixels());
  float baseline = Sane(s->Y.ToPixels()) + Sane(s->DY.ToPixels());
  float width = 0;
  std::vector<TSVGText*> placed;
  PlaceChildren(penX, baseline, width, placed);
  // The anchor can be applied only now that the total width is known. For a width of 80, end moves
  // all boxes left by 80 and middle by 40.
  const float shift = s->TextAnchor == taEnd ? -width : s->TextAnchor == taMiddle ? -width / 2 : 0;
  // Starts as an inside-out rectangle so that the first box sets all four sides. With no text
  // placed it would stay inside out, hence the empty rectangle below.
  TRectF outer{kMaxCoord, kMaxCoord, -kMaxCoord, -kMaxCoord};
  for (TSVGText* t : placed) {
    t->Box.Left += shift;
    t->Box.Right += shift;
    outer.Left = std::min(outer.Left, t->Box.Left);
    outer.Top = std::min(outer.Top, t->Box.Top);
    outer.Right = std::max(outer.Right, t->Box.Right);
    outer.Bottom = std::max(outer.Bottom, t->Box.Bottom);
  }
  if (placed.empty()) outer = TRectF{};
  OuterRect = outer;
  // A tspan covers the boxes of its own text.
  for (TElement* e = NextElement(); e && e->HasAsParent(this); e = e->NextElement())
    if (auto* span = ObjectAs<TSVGTextElement>(e)) {
      // Uses the boxes after the anchor shift, so this loop has to follow the one above. Only
      // direct text children count; a nested tspan gets its own rectangle when the loop reaches
      // it.
      TRectF r{kMaxCoord, kMaxCoord, -kMaxCoord, -kMaxCoord};
      bool any = false;
      for (int i = 0; i < span->Count(); ++i)
        if (auto* t = ObjectAs<TSVGText>(span->GetChild(i)); t && t->Placed) {
          r = TRectF{std::min(r.Left, t->Box.Left), std::min(r.Top, t->Box.Top), std::max(r.Right, t->Box.Right),
                     std::max(r.Bottom, t->Box.Bottom)};
          any = true;
        }
      span->OuterRect = any ? r : TRectF{};
    }
  BoxesDone = true;
}

void TSVGTextElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  Flags.Include(efDrawn);
  Flags.Include(efCompletelyDrawn);
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* cv = Surface();
  if (!s || !cv || !SVGRoot()) return;
  if (s->Visibility == cvHidden) return;
  const TElement* p = Parent();
  // Opacity multiplies down the tree: 0.5 inside a parent at 0.5 gives 0.25. The parent's
  // CalculatedOpacity must be up to date, which holds when the parent is drawn before its
  // children.
  const float op = s->Opacity() * (p && p->FStyle ? p->FStyle->CalculatedOpacity : 1.0f);
  s->CalculatedOpacity = std::isfinite(op) ? std::clamp(op, 0.0f, 1.0f) : 0.0f;
  TSVGStateGuard transform(cv);
  // The guard lives until Draw returns, so it also spans the children drawn in the loop below. It
  // adopts the state only if a transform was applied that is not the identity.
  if (s->HasTransform() && ApplyTransform(DI.CX, DI.CY) && M.Flags != mfIdentity) transform.Adopt();
  // Layout has to come before the visibility test, which reads OuterRect. Only the "text" element
  // is tested; its tspans rely on that answer.
  if (FTag == u"text" && !BoxesDone) CalcBoxes(Flow);
  if (FTag == u"text" && !RectInView(OuterRect)) return;
  THtBrush* brush = nullptr;
  auto* parent = ObjectAs<TSVGBaseElement>(Parent());
  // An element that declares no fill of its own takes the brush of its SVG parent, together with
  // the parent's opacity and rectangle. So a fill that depends on a box is spread over the parent
  // and doesn't start afresh in each tspan.
  if (HasAttribute(u"fill") || s->PropertySet.Contains(cspFill) || !parent)
    GetFillBrush(brush, s->CalculatedOpacity, OuterRect);
  else
    parent->GetFillBrush(brush, parent->FStyle ? parent->FStyle->CalculatedOpacity : 1, parent->OuterRect);
  THtPen* pen = nullptr;
  GetStrokePen(pen, s->CalculatedOpacity);
  if (!brush && !pen) return;
  // The shared pen and brush are set up again before each text node.
  for (int i = 0; i < Count(); ++i) {
    THtNode* n = GetChild(i);
    if (auto* t = ObjectAs<TSVGText>(n)) {
      if (!t->Placed || t->Text().empty()) continue;
      t->ApplyFont(s->CalculatedOpacity * s->FillOpacity(), true);
      if (!t->Font) continue;
      // Text whose fill has no plain colour falls back to the text colour of the style.
      const uint32_t colour = NoPaint(s->Fill) ? s->TextColor() : s->Fill;
      t->TextStyle.Color = t->TextStyle.DecorationColor = colour;
      t->TextStyle.Opacity = s->FillOpacity();
      // The drawing rectangle reaches at least to the right edge of the whole element: a box
      // ending at 40 inside an outer edge of 90 is drawn with 90.
      const TRectF r{t->Box.Left, t->Box.Top, std::max(t->Box.Right, OuterRect.Right), t->Box.Bottom};
      if (parent && !(HasAttribute(u"fill") || s->PropertySet.Contains(cspFill)))
        parent->GetFillBrush(brush, parent->FStyle ? parent->FStyle->CalculatedOpacity : 1, parent->OuterRect);
      else
        GetFillBrush(brush, s->CalculatedOpacity, OuterRect);
      GetStrokePen(pen, s->CalculatedOpacity);
      // DXList is the same list that PlaceChildren added to the width, so drawing and measuring
      // have to agree on it.
      cv->DrawStringEx(t->Text(), r, t->Font, t->TextStyle, DXList, brush, pen, 1, -1);
    } else if (auto* e = ObjectAs<TElement>(n)) {
      if (DisplayOf(e) != dsNone) e->Draw(Flow, DI);
    }
  }
}

bool TSVGTextElement::HitTestRuns(float X, float Y, float, float, bool, bool Outside) {
  if (Outside || DisplayOf(this) == dsNone) return false;
  const TPointF p = ToLocal(X, Y);
  // The element's rectangle is tried first, rounded to whole units, so a left edge of 9.6 counts
  // from 10. After that the exact box of each text node and the child elements get their turn.
  const TRectF r{std::round(OuterRect.Left), std::round(OuterRect.Top), std::round(OuterRect.Right),
                 std::round(OuterRect.Bottom)};
  if (InRect(r, p.X, p.Y)) return true;
  for (int i = 0; i < Count(); ++i) {
    THtNode* n = GetChild(i);
    if (auto* t = ObjectAs<TSVGText>(n)) {
      if (t->Placed && InRect(t->Box, p.X, p.Y)) return true;
    } else if (auto* e = ObjectAs<TElement>(n)) {
      // Child elements receive the original X and Y, not the local point p.
      if (e->HitTest(X, Y, false, false)) return true;
    }
  }
  return false;
}

void TSVGTextElement::GetStats(TSVGStats& Stats) {
  TSVGBaseElement::GetStats(Stats);
  ++Stats.Texts;
}

// --- images ---

void TSVGImageElement::ParseAttribute(StringView Param, StringView Value) {
  const String old = Url;
  if (Param == u"src")
    Url = String(Value);
  else if (Param == u"xlink:href" || Param == u"href")
    Url = Value.substr(0, 5) == u"data:" ? String(Value) : URLDecode(Value);
  // A picture already held is dropped only when the address really changed, so setting the same
  // one again costs neither a load nor a recalculation.
  if (Url != old && HI) {
    HI = nullptr;
    if (Document) Document->NeedRecalc = true;
  }
  TSVGBaseElement::ParseAttribute(Param, Value);
}

void TSVGImageElement::LoadImage() {
  if (Url.empty() || !Document) return;
  const bool refOnly = Document->CanvasClass() && Document->CanvasClass()->GetFlags().Contains(hcfSupportsImageRef);
  HI = Document->GetImage(Url, this, refOnly);
  // A URL that yields nothing is not asked for again.
  if (!HI) {
    // With Url empty, the check at the top of LoadImage returns early on later calls, until a new
    // address is set by ParseAttribute.
    Url.clear();
    return;
  }
  if (HI->Animated) {
    Document->Flags.Include(efHasAnimatedImages);
    Document->SubscribetoAnimation();
  }
}

void TSVGImageElement::CalcBoxes(TFlow* Flow) {
  if (DisplayOf(this) == dsNone) return;
  TSVGBaseElement::CalcBoxes(Flow);
  // With lazy loading the picture is left for DrawImage to fetch. An element with display none has
  // returned before this and loads nothing here.
  if (!HI && Document && !Document->LazyImageLoading) LoadImage();
}

// Starts from the picture's own size times the zoom and then lets declared sizes override it. If
// just one side is declared, the other follows the picture's proportions: a 200 by 100 picture
// with width 50 gets height 25. With both declared, each is taken as it is. Without a decoded
// picture an undeclared side keeps its previous value.
void TSVGImageElement::UpdateImageSize() {
  TBaseElementStyle* s = FStyle;
  const float zoom = s ? s->Zoom : 1;
  // Requiring both sides above 0 also protects the divisions by HI->Width and HI->Height below.
  const bool decoded = HI && HI->EnsureDecoded() && HI->Width > 0 && HI->Height > 0;
  if (decoded) {
    ContentWidth = std::round(HI->Width * zoom);
    ContentHeight = std::round(HI->Height * zoom);
  }
  if (!s) return;
  const TMeasure w = s->Width(), h = s->Height();
  if (!w.Auto()) {
    ContentWidth = std::clamp(Sane(w.ToPixels()), 0.0f, kMaxCoord);
    if (h.Auto() && decoded) ContentHeight = ContentWidth * HI->Height / HI->Width;
  }
  if (!h.Auto()) {
    ContentHeight = std::clamp(Sane(h.ToPixels()), 0.0f, kMaxCoord);
    if (w.Auto() && decoded) ContentWidth = ContentHeight * HI->Width / HI->Height;
  }
}

TRectF TSVGImageElement::UserRect() {
  TSVGElementStyle* s = SVGStyle();
  const float x = s ? Sane(s->X.ToPixels()) : 0, y = s ? Sane(s->Y.ToPixels()) : 0;
  return TRectF{x, y, x + ContentWidth, y + ContentHeight};
}

void TSVGImageElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) { DrawInnerElements(Flow, DI); }

void TSVGImageElement::DrawInnerElements(TFlow*, const THtDrawInfo&) {
  // UserRect reads ContentWidth and ContentHeight, so the size has to be brought up to date before
  // it.
  UpdateImageSize();
  OuterRect = UserRect();
  DrawImage(OuterRect);
}

void TSVGImageElement::DrawImage(const TRectF& R) {
  THtCanvas* cv = Surface();
  if (!cv || !Document) return;
  UpdateImageSize();
  const TRectF r{R.Left, R.Top, R.Left + ContentWidth, R.Top + ContentHeight};
  // Tested before loading, so a lazily loaded picture outside the view isn't fetched yet.
  if (!RectInView(r)) return;
  if (Document->LazyImageLoading && !HI) {
    LoadImage();
    // The picture's own size is known only after loading, so the content size is worked out again
    // before drawing.
    UpdateImageSize();
  }
  if (!HI) return;
  // A picture that can't be decoded here is still passed on when the canvas supports image
  // references.
  if (!HI->EnsureDecoded() && !cv->GetFlags().Contains(hcfSupportsImageRef)) return;
  cv->DrawImage(HI, TRectF{R.Left, R.Top, R.Left + ContentWidth, R.Top + ContentHeight},
                FStyle ? std::clamp(FStyle->Opacity(), 0.0f, 1.0f) : 1);
}

bool TSVGImageElement::HitTestRuns(float X, float Y, float, float, bool, bool Outside) {
  OuterRect = UserRect();
  if (Outside || DisplayOf(this) == dsNone) return false;
  const TPointF p = ToLocal(X, Y);
  return InRect(OuterRect, p.X, p.Y);
}

void TSVGImageElement::ResetJointMatrix() {
  TSVGBaseElement::ResetJointMatrix();
  // Letting go of the picture makes the next CalcBoxes or DrawImage ask for it again through Url.
  HI = nullptr;
}

}  // namespace ht
