// TFlow: tab stops. A tab run ends on the next stop of the owner's
// "tab-stops" list (keywords "right", "center" and "decimal" set how the
// text after the tab sits against the stops that follow them), or on the
// "tab-interval" grid past the last declared stop. A decimal stop shifts
// the next text run left so that its decimal separator ends on the stop.
#include <algorithm>
#include <cmath>

#include "htcanvas/canvas.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

using namespace boxrules;


// The text after a right or centred tab, up to the next tab: the width the
// stop aligns.
float TextAfterTab(THtLineBlock* Tab, THtLineBlock* LastBox) {
  float w = 0;
  if (Tab == LastBox) return 0;
  for (THtLineBlock* r = Tab->NextBlock(); r; r = r->NextBlock()) {
    if (r->Flags.Contains(trfTab)) break;
    if (r->InFlow()) w += std::fabs(r->LogicalWidth);
    if (r == LastBox) break;
  }
  return Bounded(w);
}

}  // namespace

float TFlow::CustomTabStop(THtLineBlock* LB, THtLineBlock* LastBox, float X) {
  TBaseElementStyle* os = Owner ? Owner->FStyle : nullptr;
  if (!os || !LB) return X;
  const TMeasure interval = os->TabInterval();
  float stop = 0;
  bool found = false;
  String keyword;
  if (PCSSValue v = os->TabStops()) {
    for (const TCSSToken& t : v->Tokens) {
      if (t.CType == ctIdent) {
        keyword = t.Name;
        continue;
      }
      // Only plain numbers and lengths make stops; anything else is junk.
      if (t.CType != ctNumber && t.CType != ctDimension && t.CType != ctPercentage) continue;
      TCSSTokenSequence ts;
      TCSSTokens one{t};
      ts.Init(&one);
      TMeasure m;
      m.Style = os;
      m.Decode(ts);
      const float px = Bounded(m.ToPixels());
      if (std::round(px) > X) {
        stop = px;
        found = true;
        break;
      }
    }
  }
  // A decimal stop aligns the next text run on its separator (the line
  // placement shifts it); it sits as a left stop here.
  if (found && keyword == u"decimal") DecimalTab = true;
  if (!found) {
    keyword.clear();
    const float I = interval.Auto() ? 0.0f : std::round(Bounded(interval.ToPixels()));
    // A grid of 1 px or less is no grid.
    if (I <= 1) return X;
    stop = Bounded((std::trunc((X - 1) / I) + 1) * I);
  }
  stop = std::round(stop);
  if (SameText(keyword, u"right")) return std::max(X, stop - TextAfterTab(LB, LastBox));
  if (SameText(keyword, u"center")) return std::max(X, stop - TextAfterTab(LB, LastBox) / 2);
  return std::max(X, stop);
}

float TFlow::DecimalTabWidth(THtLineBlock* Run) {
  auto* t = Run ? ObjectAs<TTextElement>(Run->E) : nullptr;
  if (!t || !t->Font || !t->Document) return 0;
  const String s = Run->Text();
  const size_t dot = s.find(u'.'), comma = s.find(u',');
  const int n = std::max(dot == String::npos ? 0 : static_cast<int>(dot) + 1,
                         comma == String::npos ? 0 : static_cast<int>(comma) + 1);
  if (n == 0) return 0;
  return Bounded(t->Document->CanvasClass()->MeasureString(s, t->Font, t->TextStyle, 1, 1, n));
}

}  // namespace ht
