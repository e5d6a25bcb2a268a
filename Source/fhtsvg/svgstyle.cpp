// The SVG computed style and the SVG rows of the CSS property table.
#include "fhtsvg/svgstyle.h"

#include <algorithm>
#include <cmath>

#include "fhtsvg/svgelements.h"
#include "htcanvas/canvas.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/csstokenizer.h"
#include "htmldraw/dom/document.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TSVGElementStyle, TBaseElementStyleClassOf<TSVGElementStyle>, TElementStyle)

namespace {

// The reference inside a url token: the tokenizer may hand over the bare
// reference or the whole "url(...)" text, quoted or not.
String UrlReference(const TCSSToken& T) {
  // Works on a local string and peels from the outside in: the "url(" prefix in any letter case,
  // the closing bracket, then quotes and blanks at both ends. For example url("#g1") becomes
  // "#g1") with its quotes, then loses the bracket, then the quotes, and ends as #g1. A bare
  // reference skips the first step. The "#" stays, so callers that want the id alone cut it off.
  String s = T.Name;
  if (s.size() >= 4 && LowerCase(StringView(s).substr(0, 4)) == u"url(") {
    s = s.substr(4);
    if (!s.empty() && s.back() == u')') s.pop_back();
  }
  while (!s.empty() && (s.front() == u'"' || s.front() == u'\'' || s.front() == u' ')) s.erase(0, 1);
  while (!s.empty() && (s.back() == u'"' || s.back() == u'\'' || s.back() == u' ')) s.pop_back();
  return s;
}

// The number of a token, 0 for one that is no finite number.
float TokenNumber(const TCSSToken& T) {
  // Only the three numeric token kinds carry a usable AsFloat; a keyword gives 0. The unit plays
  // no part here, so a caller that cares about percent has to check CType itself, as the
  // stop-opacity case does.
  if (T.CType != ctNumber && T.CType != ctDimension && T.CType != ctPercentage) return 0;
  return std::isfinite(T.AsFloat) ? T.AsFloat : 0;
}

void BindMeasure(TMeasure& M, TBaseElementStyle* S) { M.Init(S); }

}  // namespace

TSVGElementStyle::TSVGElementStyle() {
  // Each measure is bound to this style on construction, so that none of them is used without an
  // owner. A new TMeasure field belongs in this list as well.
  for (TMeasure* m : {&StopOffset, &X, &Y, &DX, &DY, &StrokeDashOffset}) BindMeasure(*m, this);
}

// Runs after the base class has handled the declaration and keeps only what shapes need in plain
// fields. The fill-opacity, stroke-opacity and stroke-width properties have no case here, because
// FillOpacity, StrokeOpacity and StrokeWidth look them up when asked.
void TSVGElementStyle::ApplyProp(TCSSValue* Value, TCSSTokenSequence& TS) {
  TElementStyle::ApplyProp(Value, TS);
  if (!Value || !Value->Prop || !TS.T) return;
  const TCSSToken& t = *TS.T;
  // Numbers and hash tokens may come without a name and still carry a value; any other nameless
  // token has nothing to read and leaves the fields as they were.
  if (t.Name.empty() && t.CType != ctNumber && t.CType != ctHash) return;
  switch (Value->Prop->ID) {
    case cspClipPath:
      if (auto* e = ObjectAs<TSVGBaseElement>(FElement)) {
        const String ref = t.CType == ctURI ? UrlReference(t) : t.Name;
        const size_t hash = ref.find(u'#');
        // Keeps the id after the "#": url(#c1) gives c1. A value without "#", such as none, clears
        // the id and with it an earlier clip path.
        e->ClipPathId = hash == String::npos ? String() : ref.substr(hash + 1);
      }
      break;
    case cspDominantBaseline: {
      TSVGDominantBaseline v = DominantBaseline;
      // An unknown keyword leaves the current baseline in place, since the result is stored only
      // when the name is found.
      if (StrToEnumValue(u"db", t.Name, v)) DominantBaseline = v;
      break;
    }
    case cspFill:
      if (t.CType == ctURI) {
        // Fill itself is left alone for a url, while the colour branch clears FillUrl, so a later
        // plain colour replaces an earlier reference.
        FillUrl = UrlReference(t);
      } else {
        FillUrl.clear();
        uint32_t c = 0x1FFFFFFFu;
        TCSSTokenSequence ts = TS;
        // Text that names no colour ends as 0x1FFFFFFF, which NoPaint treats as nothing to paint.
        // The value is set again on failure, so it doesn't matter what the reader left in c. The
        // reader works on a local sequence instead of the caller's TS.
        if (!ts.ReadColor(c)) c = 0x1FFFFFFFu;
        Fill = c;
      }
      break;
    case cspFillRule:
      FillRule = t.Name == u"evenodd" ? frEvenOdd : frNonZero;
      break;
    case cspStroke: {
      uint32_t c = 0x1FFFFFFFu;
      TCSSTokenSequence ts = TS;
      if (t.CType == ctURI || !ts.ReadColor(c)) c = 0x1FFFFFFFu;
      Stroke = c;
      break;
    }
    case cspStopColor: {
      uint32_t c = StopColor;
      TCSSTokenSequence ts = TS;
      // Unlike fill and stroke, a stop keeps its earlier colour when the text can't be read.
      if (ts.ReadColor(c)) StopColor = c;
      break;
    }
    case cspStopOpacity:
      StopOpacity = TokenNumber(t);
      // A percentage is brought to the 0 to 1 scale: 40% arrives as 40 and is stored as 0.4.
      if (t.CType == ctPercentage) StopOpacity /= 100;
      break;
    case cspStrokeDasharray: {
      // A new declaration replaces the whole list. Blanks and commas only separate, so "5, 3"
      // gives 5 and 3, and a semicolon or block end closes the value so that the next declaration
      // isn't read as dashes.
      StrokeDashArray.clear();
      TCSSTokenSequence ts = TS;
      for (; ts.T; ts.Next()) {
        const TCSSToken& d = *ts.T;
        if (d.CType == ctSpace || d.CType == ctComma) continue;
        if (d.CType == ctSemicolon || d.CType == ctBlockEnd) break;
        StrokeDashArray.push_back(TokenNumber(d));
      }
      break;
    }
    case cspStrokeDashoffset: {
      TCSSTokenSequence ts = TS;
      StrokeDashOffset.Decode(ts);
      break;
    }
    case cspStrokeLinejoin:
      StrokeLineJoin = t.Name == u"bevel" ? ljBevel : t.Name == u"round" ? ljRound : ljMiter;
      break;
    case cspStrokeLinecap:
      StrokeLineCap = t.Name == u"square" ? lcSquare : t.Name == u"round" ? lcRound : lcFlat;
      break;
    case cspShapeRendering:
      ShapeRendering = t.Name == u"crispEdges" ? srCrispEdges : srDefault;
      break;
    case cspTextAnchor:
      if (t.Name == u"end")
        TextAnchor = taEnd;
      else if (t.Name == u"middle")
        TextAnchor = taMiddle;
      break;
    default:
      break;
  }
}

bool TSVGElementStyle::SameAs(TBaseElementStyle* Other, bool Force) {
  if (Force) return true;
  if (!TElementStyle::SameAs(Other, Force)) return false;
  auto* o = ObjectAs<TSVGElementStyle>(Other);
  // A style of another class has no fill or stroke to compare, so it counts as different.
  if (!o) return false;
  return Fill == o->Fill && FillOpacity() == o->FillOpacity() && Stroke == o->Stroke &&
         StrokeWidth().FValue == o->StrokeWidth().FValue && StrokeOpacity() == o->StrokeOpacity();
}

void TSVGElementStyle::Inherit(TBaseElementStyle* S) {
  // The base class goes first, because Zoom and WhiteSpace are overwritten below and would
  // otherwise be set back by it.
  TElementStyle::Inherit(S);
  if (auto* p = ObjectAs<TSVGElementStyle>(S)) {
    Fill = p->Fill;
    FillRule = p->FillRule;
    Stroke = p->Stroke;
    TextAnchor = p->TextAnchor;
    DominantBaseline = p->DominantBaseline;
    StrokeDashOffset.Assign(p->StrokeDashOffset);
    // Init follows Assign so that the measure ends up bound to this style and not to the parent's.
    StrokeDashOffset.Init(this);
    StrokeDashArray = p->StrokeDashArray;
    ShapeRendering = p->ShapeRendering;
  }
  // Shapes are scaled by their root's viewBox matrix, not by the document
  // zoom, and SVG text never wraps.
  if (ObjectAs<TSVGBaseElement>(FElement)) {
    Zoom = 1.0f;
    WhiteSpace = wsNowrap;
  }
}

void TSVGElementStyle::Reset() {
  TElementStyle::Reset();
  // 0 counts as no paint for NoPaint, so after a reset neither fill nor stroke has a colour until
  // one is inherited or declared.
  Fill = Stroke = 0;
  StopOpacity = 1.0f;
  StrokeDashArray.clear();
}

int TSVGElementStyle::ApplyTransitions() {
  auto* e = ObjectAs<TElement>(FElement);
  THtDocument* d = e ? e->Document : nullptr;
  // Either the document or its surface can say that output is paged; the surface is asked only if
  // there is one. In both cases the base class is not called and no transition is counted.
  if (d && (d->Paged || (d->Surface && d->Surface->Paged()))) return 0;
  return TElementStyle::ApplyTransitions();
}

float TSVGElementStyle::FillOpacity() {
  float v = 1;
  if (!GetNumberProp(cspFillOpacity, v, true, false)) return 1;
  // A value that is no finite number is treated as fully transparent before the clamp, because
  // clamping NaN would not bring it into range. Otherwise 1.7 becomes 1 and -0.2 becomes 0.
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0f, 1.0f);
}

float TSVGElementStyle::StrokeOpacity() {
  float v = 1;
  if (!GetNumberProp(cspStrokeOpacity, v, true, false)) return 1;
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0f, 1.0f);
}

TMeasure TSVGElementStyle::StrokeWidth() {
  TMeasure m;
  m.Init(this);
  const float* base = nullptr;
  // The base is passed as a pointer to the element's InnerWidth, or as null when the style has no
  // element.
  if (auto* e = ObjectAs<TElement>(FElement)) base = &e->InnerWidth;
  GetMeasure(cspStrokeWidth, m, base, false, false);
  return m;
}

void RegisterSVGProperties() {
  struct Row {
    const char16_t* Name;
    TCSSProperty ID;
    TCSSPropertyType Kind;
    bool Inherited;
    float Default;
  };
  static const Row rows[] = {
      {u"clip-path", cspClipPath, cptComplex, false, 0},
      {u"dominant-baseline", cspDominantBaseline, cptEnum, false, 0},
      {u"fill", cspFill, cptComplex, false, 0},
      {u"fill-opacity", cspFillOpacity, cptNumber, true, 1.0f},
      {u"fill-rule", cspFillRule, cptEnum, false, 0},
      {u"stroke", cspStroke, cptComplex, false, 0},
      {u"stroke-width", cspStrokeWidth, cptLength, false, 0},
      {u"stroke-opacity", cspStrokeOpacity, cptNumber, true, 1.0f},
      {u"stop-color", cspStopColor, cptColor, false, 0},
      {u"stop-opacity", cspStopOpacity, cptNumber, false, 1.0f},
      {u"stroke-dasharray", cspStrokeDasharray, cptComplex, false, 0},
      {u"stroke-dashoffset", cspStrokeDashoffset, cptLength, false, 0},
      {u"stroke-linejoin", cspStrokeLinejoin, cptEnum, false, 0},
      {u"stroke-linecap", cspStrokeLinecap, cptEnum, false, 0},
      {u"shape-rendering", cspShapeRendering, cptEnum, false, 0},
      {u"text-anchor", cspTextAnchor, cptEnum, false, 0},
  };
  // Without a property table nothing is registered, so the table has to exist before this is
  // called. Only the two opacity rows are marked inherited; Fill, Stroke, FillRule and TextAnchor
  // reach the children through TSVGElementStyle::Inherit instead.
  if (!CSSPropertyTable) return;
  for (const Row& r : rows) AddCSSProperty(new TCSSPropRec(r.Name, r.ID, r.Kind, 0, r.Inherited, r.Default, false));
}

}  // namespace ht
