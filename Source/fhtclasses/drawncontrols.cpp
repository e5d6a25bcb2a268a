// Form controls drawn by their elements where no overlay shows them: on
// paper, and in documents without a host control (rendered to a picture or
// shown by a host in design state). See formshared.h.
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/paint/surfacescopes.h"
#include "fhtclasses/formshared.h"

namespace ht::forms {

bool DrawsItself(const TElement* E, const TControl* C) {
  return !C || (E->Document && E->Document->Paged);
}

void FrameWhenDrawn(TElement* E, TCSSStyleSheet* Styles, bool OverlayOnPaper) {
  THtDocument* d = E->Document;
  if (!d || !E->FStyle || E->FStyle->BorderPresent() || E->GetAttribute(u"border") == u"0") return;
  if (!d->Paged && OverlayHost(E, OverlayOnPaper)) return;
  E->AddCSS(u"border: solid gray 1px", false);
  E->TElement::CalcStyle(Styles);
}

void DrawControlText(TElement* E, const String& Text, const TRectF& R, const TRectF& Clip, uint32_t Color) {
  THtDocument* d = E->Document;
  auto* es = ObjectAs<TElementStyle>(E->FStyle);
  THtFont* font = es ? es->GetFont() : nullptr;
  if (!d || !d->Surface || !font || Text.empty()) return;
  // A value may hold line breaks or NULs; one line shows them as blanks.
  String line = Text;
  for (char16_t& ch : line)
    if (ch < u' ') ch = u' ';
  THtTextStyle ts;
  ts.Reset();
  ts.Color = Color;
  ts.RTL = E->FStyle->Direction() == cdRTL;
  THtCanvas* c = d->Surface;
  TSavedState state(c);
  c->IntersectClip(Clip);
  c->DrawString(line, R, font, ts, 1, -1);
}

TRectF ContentOnSurface(TElement* E, const THtDrawInfo& DI) {
  const TRectF r = E->InnerRect();
  return TRectF{r.Left + DI.CX, r.Top + DI.CY, r.Right + DI.CX, r.Bottom + DI.CY};
}

}  // namespace ht::forms
