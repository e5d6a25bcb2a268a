// Gradient and pattern brushes of fill url(), and SVG transform lists.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fhtsvg/svgelements.h"
#include "htcanvas/canvas.h"
#include "htmlcss/csstokenizer.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/transforms.h"
#include "htmldraw/dom/document.h"
#include "htutils/colors.h"

namespace ht {

namespace {

constexpr float kMaxCoord = 1e7f;

// Takes a double so that products are bounded before they narrow to float: 3e9 becomes 1e7, while
// NaN and infinities become 0.
float Sane(double V) { return std::isfinite(V) ? static_cast<float>(std::clamp(V, -1e7, 1e7)) : 0; }

// A length attribute with E's style; Percent receives the percentage.
bool ReadLength(TElement* G, TElement* E, StringView Name, TMeasure& M) {
  // G holds the attribute, but E, the element being painted, supplies the style its units resolve
  // against. When this returns False, M has been initialised but holds no parsed value, so the
  // caller must use its own default.
  M.Init(E->FStyle);
  if (!G->HasAttribute(Name)) return false;
  M.Parse(G->GetAttribute(Name));
  return true;
}

// A percentage is taken of Base and carries no box origin: 25% of a Base of 200 gives 50. The
// caller adds the box's left or top where needed.
float Coordinate(TElement* G, TElement* E, StringView Name, float Base, float Default) {
  TMeasure m;
  if (!ReadLength(G, E, Name, m)) return Default;
  if (m.FMUnit == muPercent) return Sane(double(m.FValue) * Base / 100);
  return Sane(m.ToPixels());
}

// The raw number of a linear coordinate, a fraction for percentages.
float Fraction(TElement* G, StringView Name) {
  // "50%" and "0.5" both give 0.5. Units other than percent are not converted, so no style is
  // needed here.
  if (!G->HasAttribute(Name)) return 0;
  TMeasure m;
  m.Parse(G->GetAttribute(Name));
  const double v = m.FMUnit == muPercent ? double(m.FValue) / 100 : m.FValue;
  return Sane(v);
}

}  // namespace

void ParseSVGTransform(TElement* E, THtMatrixData& M, const String& Text) {
  M = THtMatrixData();
  TCSSTokenizer tk(Text, true);
  TCSSTokens tokens;
  // The list reader steps from one item to the next token: blanks between
  // items would end it.
  while (tk.NextToken())
    if (tk.Token.CType != ctSpace) tokens.push_back(tk.Token);
  if (tokens.empty()) return;
  TCSSTokenSequence ts;
  ts.InitStore(std::move(tokens));
  TTransform t;
  t.Style = E ? E->FStyle : nullptr;
  t.Decode(ts);
  // SVG applies the rightmost item to a point first, so the list is walked from its end:
  // "translate(10,0) scale(2)" takes x = 1 to 2 and then to 12. Changing the direction changes
  // every list whose items don't commute.
  for (auto it = t.Items.rbegin(); it != t.Items.rend(); ++it) {
    const std::vector<TMeasure>& a = it->Args;
    if (a.empty()) continue;
    // A missing argument reads as 0, so translate(5) moves along x only.
    auto px = [&](size_t i) { return i < a.size() ? Sane(a[i].ToPixels()) : 0.0f; };
    auto num = [&](size_t i) { return i < a.size() ? Sane(a[i].FValue) : 0.0f; };
    switch (it->Kind) {
      case ttTranslate:
      case ttTranslate3d:
        M.Translate(px(0), px(1));
        break;
      case ttTranslateX:
        M.Translate(px(0), 0);
        break;
      case ttTranslateY:
        M.Translate(0, px(0));
        break;
      case ttRotate:
        if (num(0) != 0) M.Rotate(num(0));
        break;
      case ttScale: {
        // A single factor scales both axes: scale(2) is scale(2, 2).
        const float sx = num(0), sy = a.size() > 1 ? num(1) : sx;
        if (sx != 1 || sy != 1) M.Scale(sx, sy);
        break;
      }
      case ttScaleX:
        if (num(0) != 1) M.Scale(num(0), 1);
        break;
      case ttScaleY:
        if (num(0) != 1) M.Scale(1, num(0));
        break;
      case ttMatrix: {
        // A matrix with fewer than six numbers is skipped whole, and the other items still apply.
        if (a.size() < 6) break;
        // Multiplied in at its place in the list, like every other item.
        THtMatrixData n = THtMatrixData::Make(num(0), num(1), num(2), num(3), num(4), num(5));
        M.Multiply(n);
        break;
      }
      default:
        break;
    }
  }
  M.UpdateFlags();
}

THtBrush* CreateSVGPaintBrush(TElement* E, const TRectF& R) {
  auto* se = ObjectAs<TSVGBaseElement>(E);
  TSVGElementStyle* s = se ? se->SVGStyle() : nullptr;
  THtDocument* doc = E ? E->Document : nullptr;
  auto* root = E ? ObjectAs<TSVGElement>(E->Container) : nullptr;
  // The first character of FillUrl is the "#" and is cut off below, so at least one more must
  // follow: "#g1" looks up "g1".
  if (!s || !doc || !doc->Surface || !root || s->FillUrl.size() < 2) return nullptr;
  const String id = s->FillUrl.substr(1);
  auto* g = ObjectAs<TElement>(root->FindNodebyAttr(u"", u"id", id));
  if (!g) return nullptr;
  const THtBrushClass* bc = doc->Surface->MetaClass()->BrushClass();

  // A pattern: an element holding an image.
  for (int i = 0; i < g->Count(); ++i)
    if (auto* c = ObjectAs<TElement>(g->GetChild(i)); c && c->FTag == u"image") {
      // The first "image" child decides, and the gradient code below is never reached. The picture
      // is loaded on first use and belongs to the document's cache, so the brush only borrows it.
      THtBrush* b = bc->Create(0);
      b->Kind = hbImage;
      b->Image = nullptr;
      if (auto* img = ObjectAs<TSVGImageElement>(c)) {
        if (!img->HI) img->LoadImage();
        b->Image = img->HI;
      }
      return b;
    }

  const float W = Sane(R.Width()), H = Sane(R.Height()), L = Sane(R.Left), T = Sane(R.Top);
  float cx = Coordinate(g, E, u"cx", W, 0), cy = Coordinate(g, E, u"cy", H, 0);
  // The focal point falls back to the centre, so cx and cy must be read first. Neither has the
  // box's origin yet; both get the same shift below and so stay together.
  float fx = Coordinate(g, E, u"fx", W, cx), fy = Coordinate(g, E, u"fy", H, cy);
  // A percentage radius refers to the longer side: 50% in a 200 by 100 box gives 100.
  const float r = std::max(0.0f, Coordinate(g, E, u"r", std::max(W, H), 0));
  THtMatrixData m;
  if (g->HasAttribute(u"gradienttransform")) ParseSVGTransform(E, m, g->GetAttribute(u"gradienttransform"));
  const bool userSpace = g->GetAttribute(u"gradientunits") == u"userSpaceOnUse";

  THtBrush* brush = nullptr;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (g->FTag == u"radialgradient") {
    // In box units the values are still relative to the corner of R: with L = 30 and W = 200, a cx
    // of 50% is 100 and moves to 130. User-space values already stand where they belong.
    if (!userSpace) {
      cx += L;
      fx += L;
      cy += T;
      fy += T;
    }
    brush = bc->CreateRadialGradient(0, 0, cx, cy, fx, fy, r, m);
  } else {
    x1 = Fraction(g, u"x1");
    x2 = Fraction(g, u"x2");
    y1 = Fraction(g, u"y1");
    y2 = Fraction(g, u"y2");
    // The angle is measured clockwise from straight up: left to right is 90, and top to bottom (y1
    // = 0, y2 = 1) is atan2(0, -1), or 180.
    float angle;
    if (y1 == y2)
      angle = x1 < x2 ? 90 : 270;
    else
      angle = static_cast<float>(std::atan2(double(x2) - x1, double(y1) - y2) * 180 / M_PI);
    TRectF gr = R;
    // Two equal end points span no vector, so gr stays the whole of R and x1 to y2 stay unmapped.
    if (!(x1 == x2 && y1 == y2)) {
      if (!userSpace) {
        x1 = L + W * x1;
        y1 = T + H * y1;
        x2 = L + W * x2;
        y2 = T + H * y2;
      }
      gr = TRectF{Sane(x1), Sane(y1), Sane(x2), Sane(y2)};
    }
    brush = bc->CreateGradient(gr, 0, 0, angle, R);
    brush->Matrix = m;
  }

  // The stops: those of a gradient named by href, else the element's own.
  TElement* holder = g;
  String href = g->GetAttribute(u"xlink:href") + g->GetAttribute(u"href");
  // Only the stops come from the referenced element; geometry, units and transform remain those of
  // g. The reference is followed one step, and an id that isn't found leaves g's own stops in use.
  if (href.size() > 1)
    if (auto* other = ObjectAs<TElement>(g->Root()->FindNodebyAttr(u"", u"id", href.substr(1)))) holder = other;
  std::vector<TSVGBaseElement*> stops;
  for (int i = 0; i < holder->Count(); ++i)
    if (auto* st = ObjectAs<TSVGBaseElement>(holder->GetChild(i)); st && st->FTag == u"stop") stops.push_back(st);
  TSingleArray positions(stops.size(), 0.0f);
  TCardinalArray colours(stops.size(), 0u);
  // Needed only for offsets given as real lengths. For a linear gradient it relies on x1 to y2
  // having been mapped to the box above.
  const float length = g->FTag == u"radialgradient" ? r : std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
  const float fillOpacity = s->FillOpacity();
  for (size_t i = 0; i < stops.size(); ++i) {
    TSVGBaseElement* st = stops[i];
    // A stop's colour, opacity and offset are read from its style, so a stop that has none yet is
    // styled here first.
    if (!st->FStyle || st->FStyle->PropertySet.Count() == 0)
      if (doc->Styles) st->CalcStyle(doc->Styles);
    TSVGElementStyle* ss = st->SVGStyle();
    if (!ss) continue;
    // The opacities multiply: a stop at 0.5 under a fill-opacity of 0.5 ends at 0.25.
    colours[i] = ApplyOpacity(ss->StopColor, std::clamp(ss->StopOpacity, 0.0f, 1.0f) * fillOpacity);
    // A stop without an offset stands at 0 with its own colour.
    if (!st->HasAttribute(u"offset")) continue;
    // A bare number can arrive here as pixels, so the attribute's text is searched for "px" to
    // tell the two apart. "40%" and "0.4" both give 0.4, while "20px" on a length of 80 gives
    // 0.25.
    const TMeasure& o = ss->StopOffset;
    float v;
    if (o.FMUnit == muPercent)
      v = o.FValue / 100;
    else if (o.FMUnit == muNone || (o.FMUnit == muPX && st->GetAttribute(u"offset").find(u"px") == String::npos))
      v = o.FValue;
    else
      v = length > 0 ? std::min(1.0f, o.ToPixels() / length) : 0;
    positions[i] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0;
  }
  brush->SetGradientColors(positions, colours);
  return brush;
}

}  // namespace ht
