// Superscripts and subscripts, limits under and over a base, pre- and
// post-scripts, and the rules, arrows and braces that stand for a few known
// over- and under-script characters.
#include <algorithm>

#include "editor/htmathml/mathdocument.h"
#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htutils/strutils.h"

namespace ht {

// Places scripts beside, in front of, above or below a base. Given enough children, the Measure
// methods take the same course: measure the base as a row of one, Calc the scripts in the smaller
// font from ScriptFont, align them with ChildOffset, and finish with FitChildren so that the box
// holds them. For over- and under-scripts, DrawStroke replaces a few known characters by lines;
// when it returns false, the script draws itself.
HT_IMPLEMENT_CLASS(TMathSupElement, THtXMLNodeClassOf<TMathSupElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathSubElement, THtXMLNodeClassOf<TMathSubElement>, TMathSupElement)
HT_IMPLEMENT_CLASS(TMathSubSupElement, THtXMLNodeClassOf<TMathSubSupElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathOverElement, THtXMLNodeClassOf<TMathOverElement>, TMathElement)
HT_IMPLEMENT_CLASS(TMathUnderElement, THtXMLNodeClassOf<TMathUnderElement>, TMathOverElement)
HT_IMPLEMENT_CLASS(TMathMultiScriptsElement, THtXMLNodeClassOf<TMathMultiScriptsElement>, TMathElement)

namespace {

// The font of a script slot: 0.72 of the level's height, at least
// MinScriptFontSize; rounded except for "msup".
THtFont* ScriptFont(const TMathLayoutContext& Context, bool Rounded) {
  THtFontCollection* fc = Context.CanvasClass->SharedFontCollection();
  if (!fc) return Context.Font;
  // A height of 20 gives 14.4, or 14 when rounded; a height of 10 gives 7.2, which is raised to 8.
  double s = Context.Font->Height() * 0.72;
  if (Rounded) s = RoundEven(s);
  return fc->GetFont(Context.Font->Family(), std::max<float>(MinScriptFontSize, static_cast<float>(s)),
                     THtFontStyles());
}

// Call it after Calc, which sets the sizes used here, and before ChildOffset, which keeps the
// height of this rect.
void BoxAt(TMathElement* E, float X, float Y) {
  E->OuterRect = {X, Y, X + E->OuterWidth(), Y + E->InnerHeight};
}

void ZeroSize(TMathElement* E) { E->InnerWidth = E->InnerHeight = E->Ascent = E->Center = 0; }

}  // namespace

// --- msup, msub -------------------------------------------------------------------

void TMathSupElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext p = Context;
  if (Count() < 2) {
    MeasureRow(p, 0, Count() - 1);
    return;
  }
  MeasureRow(p, 0, 0);
  ArrangeRow(p, 0, 0);
  TMathElement* base = GetElement(0);
  TMathElement* script = GetElement(1);
  // TMathSubElement inherits this method, so the class test decides whether the script goes up or
  // down.
  const bool sup = !Is<TMathSubElement>();
  float a = Ascent, c = Center;
  p.Font = ScriptFont(Context, !sup);
  script->Calc(p);
  script->Separate = true;
  // The script tucks into the base's right margin.
  BoxAt(script, p.X - base->MarginRight, p.Y);
  InnerWidth += script->InnerWidth;
  // With a base ascent of 20 the script's baseline lands at 14 as a superscript and at 24 as a
  // subscript. A superscript of ascent 16 then starts at -2, and FitChildren moves everything down
  // by 2.
  float k = sup ? 0.7f : 1.2f;
  script->ChildOffset(a * k, c * k, script->OuterWidth());
  FitChildren(0);
}

// --- msubsup, munderover ----------------------------------------------------------

void TMathSubSupElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext p = Context;
  if (Count() < 3) {
    MeasureRow(p, 0, std::min(Count(), 1) - 1);
    // The size comes from the first child alone, but a second is still measured so that it has a
    // font when Draw reaches it.
    if (Count() == 2) {
      TMathLayoutContext c = Context;
      GetElement(1)->Calc(c);
    }
    return;
  }
  MeasureRow(p, 0, 0);
  ArrangeRow(p, 0, 0);
  p.Font = ScriptFont(Context, true);
  if (Tag() == u"munderover") return PlaceLimits(p);
  TMathElement* base = GetElement(0);
  TMathElement* sub = GetElement(1);
  TMathElement* sup = GetElement(2);
  float a = Ascent, c = Center;
  sub->Calc(p);
  BoxAt(sub, p.X, p.Y);
  InnerWidth += sub->InnerWidth;
  sub->ChildOffset(a * 1.4f, c * 1.4f, sub->OuterWidth());
  sup->Calc(p);
  BoxAt(sup, p.X, p.Y);
  // Both scripts start at the base's right edge, so only the wider one counts. For a base ascent
  // of 20 their baselines are at 28 and 6.
  InnerWidth = base->OuterWidth() + std::max(sub->OuterWidth(), sup->OuterWidth());
  sup->ChildOffset(a * 0.3f, c * 0.3f, sup->OuterWidth());
  FitChildren(0);
}

void TMathSubSupElement::PlaceLimits(TMathLayoutContext& P) {
  TMathElement* base = GetElement(0);
  TMathElement* under = GetElement(1);
  TMathElement* over = GetElement(2);
  float u = SizeUnit(), h = InnerHeight;
  under->Calc(P);
  BoxAt(under, 0, P.Y);
  over->Calc(P);
  InnerWidth = std::max({base->OuterWidth(), under->OuterWidth(), over->OuterWidth()});
  // The lower limit overlaps the base by one unit and the upper one ends at 0. With h = 24, u = 2
  // and limits 14 and 12 high, they span 22 to 36 and -12 to 0; FitChildren then shifts all three
  // by 12 and makes the box 48 high. Ascent and Center shift too, so the row still aligns on the
  // base.
  under->ChildOffset(h - u + under->Ascent, h - u + under->Center, InnerWidth);
  BoxAt(over, 0, P.Y);
  over->ChildOffset(over->Ascent - over->InnerHeight, over->Center - over->InnerHeight, InnerWidth);
  float wider = std::max(under->OuterWidth(), over->OuterWidth());
  // ChildOffset centred the limits but not the base: a base 20 wide with a limit 50 wide moves
  // right by 15.
  if (base->OuterWidth() < wider) {
    float dx = (wider - base->OuterWidth()) / 2;
    base->OuterRect.Left += dx;
    base->OuterRect.Right += dx;
  }
  FitChildren(0);
}

// --- mover, munder ----------------------------------------------------------------

void TMathOverElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext p = Context;
  if (Count() < 2) {
    MeasureRow(p, 0, Count() - 1);
    return;
  }
  // VAlign stays as set here from the base, so the whole aligns in its row the way the base would.
  MeasureRow(p, 0, 0);
  ArrangeRow(p, 0, 0);
  TMathElement* base = GetElement(0);
  TMathElement* script = GetElement(1);
  float a = Ascent, c = Center;
  p.Font = ScriptFont(Context, true);
  script->Separate = true;
  p.X = 0;
  script->Calc(p);
  InnerWidth = std::max(base->OuterWidth(), script->OuterWidth());
  // An accent's box keeps its height but counts a third of it, so the
  // base starts a third of the way down.
  String v = script->Value();
  bool accent = Over() ? (v == u"~" || v == u"-" || v == u"\u23DE" || GetAttribute(u"accent") == u"true")
                       : (v == u"~" || v == u"-" || v == u"\u23DF" || GetAttribute(u"accentunder") == u"true");
  // The next Calc puts the full height back. OuterRect keeps it meanwhile: a height of 18 counts
  // as 6, and for an accent below the base FitChildren adds the other 12, as the rect ends that
  // far below the box.
  if (accent) script->InnerHeight /= 3;
  InnerHeight = base->InnerHeight + script->InnerHeight;
  if (Over()) {
    Ascent = script->InnerHeight + a;
    Center = script->InnerHeight + c;
    base->ChildOffset(Ascent, Center, InnerWidth);
    script->ChildOffset(script->Ascent, script->Center, InnerWidth);
  } else {
    Ascent = a;
    Center = c;
    base->ChildOffset(a, c, InnerWidth);
    script->ChildOffset(base->InnerHeight + script->Ascent, base->InnerHeight + script->Center, InnerWidth);
  }
  FitChildren(0);
}

void TMathOverElement::Draw(const TMathPaintContext& Context) {
  if (!FFont) return;
  FillCaretMark(Context);
  TMathPaintContext child = ChildContext(Context);
  if (TMathElement* base = GetElement(0)) base->Draw(child);
  TMathElement* script = GetElement(1);
  if (script && !DrawStroke(Context, child)) script->Draw(child);
}

bool TMathOverElement::DrawStroke(const TMathPaintContext& Ctx, const TMathPaintContext& Child) {
  TMathElement* base = GetElement(0);
  TMathElement* script = GetElement(1);
  if (!base || !script->FFont) return false;
  String v = script->Value();
  float u = SizeUnit(), w = InnerWidth;
  if (!Over()) {
    float h0 = base->InnerHeight;
    if (v == u"-") {
      DrawHLine(Child, 0, h0 + u, w);
    } else if (v == u"\u033F") {
      DrawHLine(Child, 0, h0 + u, w);
      DrawHLine(Child, 0, h0 + 2 * u, w);
    } else if (v == u"\u23DF") {
      // The brace gets Ctx and not Child, because DrawBrace adds OuterRect and the left margin
      // itself.
      DrawUnderBrace({Ctx.Canvas, Ctx.CX, Ctx.CY + h0 + 3 * u}, 0, w);
    } else {
      return false;
    }
    return true;
  }
  // h1 is the counted height, after an accent's division by 3. A "-" 18 high gives h1 = 6, and
  // with u = 2 the line lies at 4, just above the base, which starts at 6.
  float h1 = script->InnerHeight, y = h1 - u;
  if (v == u"-" || Trim(v) == u"\u00AF") {
    DrawHLine(Child, 0, y, w);
  } else if (v == u"\u033F") {
    DrawHLine(Child, 0, y, w);
    DrawHLine(Child, 0, h1 - 2 * u, w);
  } else if (v == u"\u23DE") {
    DrawOverBrace({Ctx.Canvas, Ctx.CX, Ctx.CY + h1 - 3 * u}, 0, w);
  } else if (v == u"\u2190") {
    DrawLeftArrow(Child, 0, y, w, false);
  } else if (v == u"\u2192") {
    DrawRightArrow(Child, 0, y, w, false);
  } else if (v == u"\u20D0") {
    DrawLeftArrow(Child, 0, y, w, true);
  } else if (v == u"\u20D1") {
    DrawRightArrow(Child, 0, y, w, true);
  } else if (v == u"\u20E1") {
    DrawLeftArrow(Child, 0, y, w, false);
    DrawRightArrow(Child, 0, y, w, false);
  } else {
    return false;
  }
  return true;
}

// --- mmultiscripts ----------------------------------------------------------------

bool TMathMultiScriptsElement::HasStopBefore() {
  TMathElement* p = Parent();
  if (!p) return false;
  THtNode* prev = PreviousSibling();
  if (!prev) return p->IsSequence();
  auto* e = prev->Is<TMathElement>() ? static_cast<TMathElement*>(prev) : nullptr;
  // Neither a text before this node nor a sibling with its own stop behind it calls for another
  // stop here.
  return e && !e->IsText() && !e->HasStopAfter();
}

void TMathMultiScriptsElement::Measure(TMathLayoutContext& Context) {
  const int n = Count();
  if (n < 3) {
    for (int i = 0; i < n; ++i) {
      TMathLayoutContext c = Context;
      GetElement(i)->Calc(c);
    }
    ZeroSize(this);
    return;
  }
  // k stays n when there is no mprescripts child, so the loops from k + 1 do not run.
  int k = n;
  for (int i = 0; i < n; ++i)
    if (GetElement(i)->Tag() == u"mprescripts") {
      k = i;
      break;
    }
  TMathLayoutContext p = Context;
  p.X = 0;
  THtFont* script = ScriptFont(Context, true);
  float x = 0;
  if (k + 1 < n) {
    GetElement(k)->OuterRect = {0, 0, 0, 0};
    p.Font = script;
    for (int i = k + 1; i < n - 1; i += 2) {
      TMathElement* sub = GetElement(i);
      TMathElement* sup = GetElement(i + 1);
      sub->Calc(p);
      sup->Calc(p);
      // Each pair is right-aligned at x, towards the base: widths 10 and 14 put x at 14 and the
      // two scripts at 4 and 0. The loop bound leaves out a last script that has no partner.
      x += std::max(sub->OuterWidth(), sup->OuterWidth());
      for (TMathElement* e : {sub, sup}) BoxAt(e, x - e->OuterWidth(), p.Y);
    }
  }
  p.Font = Context.Font;
  p.X = x;
  MeasureRow(p, 0, 0);
  ArrangeRow(p, 0, 0);
  // MeasureRow counted the base alone, while p.X also covers the pre-scripts in front of it.
  InnerWidth = p.X;
  float a = Ascent, c = Center;
  // A second pass is needed because the vertical offsets depend on the base's Ascent and Center,
  // unknown when the pre-scripts were boxed.
  for (int i = k + 1; i < n - 1; i += 2) {
    TMathElement* sub = GetElement(i);
    TMathElement* sup = GetElement(i + 1);
    sup->ChildOffset(a * 0.3f, c * 0.3f, sup->OuterWidth());
    sub->ChildOffset(a * 1.4f, c * 1.4f, sub->OuterWidth());
  }
  // Only the first post pair is laid out.
  if (k > 2) {
    // k above 2 means that children 1 and 2 both come before any mprescripts, so the pair is
    // complete.
    p.Font = script;
    TMathElement* sub = GetElement(1);
    TMathElement* sup = GetElement(2);
    sub->Calc(p);
    sup->Calc(p);
    BoxAt(sub, p.X, p.Y);
    BoxAt(sup, p.X, p.Y);
    sub->ChildOffset(a * 1.4f, c * 1.4f, sub->OuterWidth());
    sup->ChildOffset(a * 0.3f, c * 0.3f, sup->OuterWidth());
    InnerWidth += std::max(sub->OuterWidth(), sup->OuterWidth());
  }
  FitChildren(0);
}

}  // namespace ht
