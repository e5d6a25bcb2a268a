/*
 * Appends SVG path data and shape elements to one growing string. Path commands go through Com,
 * which compares the letter with LastCommand and drops a repeat; writing raw text or an attribute
 * sets LastCommand to 0, so the next command spells its letter out. Shape methods write a whole
 * element in one call, while BeginPath leaves the d attribute open for path commands until EndPath
 * closes it. The two static functions at the end return stroke settings as text and touch no
 * buffer.
 */
#include "htcanvas/svgwriter.h"

#include <cmath>

#include "htcanvas/path.h"
#include "htmlpars/serialize.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// The dash pattern of a pen style as an attribute value; empty for solid
// and clear pens.
const char16_t* StyleDashes(THtPenStyle AStyle) {
  // The lengths are in SVG user units and do not scale with the pen width.
  switch (AStyle) {
    case hpsDash: return u"8";
    case hpsDot: return u"1";
    case hpsDashDot: return u"8,1,1,1";
    case hpsDashDotDot: return u"8,1,1,1,1,1";
    default: return u"";
  }
}

// Joins the lengths with commas, halves going to even in the default rounding mode: {2.5, 3.5}
// becomes "2,4". A length that is not finite becomes 0, so no "inf" or "nan" reaches the output.
String RoundedDashes(const TSingleArray& DashArray) {
  String r;
  for (size_t i = 0; i < DashArray.size(); ++i) {
    if (i) r += u',';
    const double v = std::nearbyint(static_cast<double>(DashArray[i]));
    r += FloatToText(std::isfinite(v) ? v : 0.0, 0);
  }
  return r;
}

}  // namespace

// The writer escapes as the HTML writers do.
String SvgAttrEscape(StringView S) { return HtmlAttrEscape(String(S)); }

String SvgTextEscape(StringView S) { return HtmlEscape(String(S)); }

// --- Path commands -------------------------------------------------------------

THtSVGWriter& THtSVGWriter::Com(Char ACommand) {
  // A repeated command needs a separator only when the text ends in a digit; the methods that end
  // their numbers with a space already have one.
  if (ACommand == LastCommand) {
    if (IsDigit(LastChar())) AddChar(u' ');
  } else {
    AddChar(ACommand);
  }
  // Coordinates after a move are implicit lines.
  LastCommand = ACommand == u'M' ? u'L' : ACommand;
  return *this;
}

// Move always writes its letter, even twice in a row, because Com records a move as L and never as
// M.
THtSVGWriter& THtSVGWriter::Move(float X, float Y) {
  Com(u'M');
  Add(static_cast<double>(X), 2).AddChar(u' ').Add(static_cast<double>(Y), 2);
  return *this;
}

// Relative steps keep four decimals where absolute points keep two, since rounding errors in
// relative steps add up along the path.
THtSVGWriter& THtSVGWriter::MoveRel(float dx, float dy) {
  Com(u'm');
  Add(static_cast<double>(dx), 4).AddChar(u' ').Add(static_cast<double>(dy), 4).AddChar(u' ');
  return *this;
}

THtSVGWriter& THtSVGWriter::LineTo(float X, float Y) {
  Com(u'L');
  Add(static_cast<double>(X), 2).AddChar(u' ').Add(static_cast<double>(Y), 2);
  return *this;
}

// Picks the shortest command by exact comparison with 0: dy of 0 gives h, dx of 0 gives v,
// otherwise l. A step of 0, 0 takes the first branch and is still written, as an h of zero length.
THtSVGWriter& THtSVGWriter::LineRel(float dx, float dy) {
  if (dy == 0) {
    Com(u'h');
    Add(static_cast<double>(dx), 4).AddChar(u' ');
  } else if (dx != 0) {
    Com(u'l');
    Add(static_cast<double>(dx), 4).AddChar(u' ').Add(static_cast<double>(dy), 4).AddChar(u' ');
  } else {
    Com(u'v');
    Add(static_cast<double>(dy), 4).AddChar(u' ');
  }
  return *this;
}

THtSVGWriter& THtSVGWriter::h(float Value) {
  Com(u'H');
  return FS(Value);
}

THtSVGWriter& THtSVGWriter::HRel(float Delta) {
  Com(u'h');
  return FS(Delta);
}

THtSVGWriter& THtSVGWriter::V(float Value) {
  Com(u'V');
  return FS(Value);
}

THtSVGWriter& THtSVGWriter::VRel(float Delta) {
  Com(u'v');
  return FS(Delta);
}

// The flags are written as passed, so large and sweep must be 0 or 1 for valid path data.
THtSVGWriter& THtSVGWriter::Arc(float Rx, float Ry, float Angle, int large, int sweep, float X,
                                float Y) {
  Com(u'A');
  FS(Rx).FS(Ry).FS(Angle).FS(large).FS(sweep).FS(X).FS(Y);
  return *this;
}

// A second Z in a row adds nothing, as Com finds the same letter and no digit before it.
THtSVGWriter& THtSVGWriter::Z() { return Com(u'z'); }

// --- Values and text -----------------------------------------------------------

THtSVGWriter& THtSVGWriter::F(double Value) {
  Add(Value, 3);
  return *this;
}

THtSVGWriter& THtSVGWriter::FS(double Value) {
  Add(Value, 4).AddChar(u' ');
  return *this;
}

THtSVGWriter& THtSVGWriter::s(StringView Value) {
  Add(Value);
  LastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::Color(uint32_t AColor) { return s(ColorToHtml(AColor)); }

THtSVGWriter& THtSVGWriter::Raw(StringView Value) { return s(Value); }

// Value is written as it stands, so the caller passes text already fit for a quoted attribute.
THtSVGWriter& THtSVGWriter::Attr(StringView Name, StringView Value) {
  AddChar(u' ').Add(Name).Add(u"=\"").Add(Value).AddChar(u'"');
  LastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::AttrF(StringView Name, double Value) {
  AddChar(u' ').Add(Name).Add(u"=\"").Add(Value, 3).AddChar(u'"');
  LastCommand = 0;
  return *this;
}

// A fill that is left out is not the same as "none": SVG then uses the inherited fill, which is
// black by default.
THtSVGWriter& THtSVGWriter::AttrGroup(uint32_t Fill, uint32_t AStroke, float StrokeWidth) {
  if (Fill != 0) Attr(u"fill", ColorToHtml(Fill));
  if (AStroke != 0) Attr(u"stroke", ColorToHtml(AStroke));
  if (StrokeWidth != 0) Attr(u"stroke-width", FloatToText(StrokeWidth, 2));
  return *this;
}

THtSVGWriter& THtSVGWriter::DashAttr(THtPenStyle AStyle) {
  const StringView d = StyleDashes(AStyle);
  if (!d.empty()) Attr(u"stroke-dasharray", d);
  return *this;
}

// --- Attributes and elements -----------------------------------------------------

THtSVGWriter& THtSVGWriter::Stroke(uint32_t AColor, float AWidth) {
  Attr(u"stroke", ColorToHtml(AColor));
  return AttrF(u"stroke-width", AWidth);
}

// Adds to a tag the caller has opened; a null pen adds nothing.
THtSVGWriter& THtSVGWriter::Stroke(const THtPen* APen) {
  if (!APen) return *this;
  Stroke(APen->Color(), APen->Width());
  return DashAttr(APen->Style());
}

THtSVGWriter& THtSVGWriter::Line(float x1, float y1, float x2, float y2, uint32_t AStroke,
                                 float StrokeWidth) {
  Raw(u"<line");
  AttrF(u"x1", x1).AttrF(u"y1", y1).AttrF(u"x2", x2).AttrF(u"y2", y2);
  // Fill is passed as 0 because a line has no interior.
  AttrGroup(0, AStroke, StrokeWidth);
  return Raw(u"/>");
}

THtSVGWriter& THtSVGWriter::Circle(float CX, float CY, float R, uint32_t Fill, uint32_t AStroke,
                                   float StrokeWidth) {
  Raw(u"<circle");
  AttrF(u"r", R).AttrF(u"cx", CX).AttrF(u"cy", CY);
  AttrGroup(Fill, AStroke, StrokeWidth);
  return Raw(u"/>");
}

THtSVGWriter& THtSVGWriter::Ellipse(float CX, float CY, float RX, float RY, uint32_t Fill,
                                    uint32_t AStroke, float StrokeWidth) {
  Raw(u"<ellipse");
  AttrF(u"rx", RX).AttrF(u"ry", RY).AttrF(u"cx", CX).AttrF(u"cy", CY);
  AttrGroup(Fill, AStroke, StrokeWidth);
  return Raw(u"/>");
}

THtSVGWriter& THtSVGWriter::Rect(float X, float Y, float W, float H, uint32_t Fill,
                                 uint32_t AStroke, float StrokeWidth, StringView Style, float RX,
                                 float RY) {
  Raw(u"<rect");
  AttrF(u"x", X).AttrF(u"y", Y).AttrF(u"width", W).AttrF(u"height", H);
  // A radius of 0 is left out, and SVG then takes it from the other one: RX 5 with RY 0 is drawn
  // with both at 5.
  if (RX != 0) AttrF(u"rx", RX);
  if (RY != 0) AttrF(u"ry", RY);
  AttrGroup(Fill, AStroke, StrokeWidth);
  if (!Style.empty()) Attr(u"style", Style);
  return Raw(u"/>");
}

THtSVGWriter& THtSVGWriter::BeginPath(uint32_t Fill, uint32_t AStroke, float StrokeWidth,
                                      StringView Style, bool CrispEdges, StringView Attrs) {
  Raw(u"<path ");
  // Without a fill colour the path gets "none" to avoid SVG's default black, unless Attrs brings
  // its own fill; an attribute written twice would make the XML malformed.
  if (Fill != 0)
    Attr(u"fill", ColorToHtml(Fill));
  else if (Attrs.find(u"fill=") == StringView::npos)
    Attr(u"fill", u"none");
  if (AStroke != 0) Attr(u"stroke", ColorToHtml(AStroke));
  if (StrokeWidth != 0) Attr(u"stroke-width", FloatToText(StrokeWidth, 2));
  if (!Style.empty()) Attr(u"style", Style);
  if (CrispEdges) Attr(u"shape-rendering", u"crispEdges");
  // Ends inside the open quote of d, so only path data may follow until EndPath.
  AddChar(u' ').Add(Attrs).AddChar(u' ').Add(u"d=\"");
  LastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::EndPath() { return Raw(u"\"/>"); }

THtSVGWriter& THtSVGWriter::Path(StringView APath, uint32_t Fill, uint32_t AStroke,
                                 float StrokeWidth) {
  BeginPath(Fill, AStroke, StrokeWidth, {}, false, {});
  // The escaped data goes between the quotes that BeginPath opened and EndPath closes.
  Raw(SvgAttrEscape(APath));
  return EndPath();
}

THtSVGWriter& THtSVGWriter::Text(float X, float Y, StringView Anchor, StringView Value,
                                 StringView Style, StringView Transform, StringView Attrs) {
  Raw(u"<text");
  Attr(u"x", FloatToText(X, 4) + u' ');
  Attr(u"y", FloatToText(Y, 4) + u' ');
  if (!Anchor.empty()) Attr(u"text-anchor", Anchor);
  if (!Style.empty()) Attr(u"style", Style);
  if (!Transform.empty()) Attr(u"transform", Transform);
  if (!Attrs.empty()) AddChar(u' ').Add(Attrs);
  Raw(u">");
  // Only Value is escaped here; Anchor, Style, Transform and Attrs go out as given.
  Raw(SvgTextEscape(Value));
  return Raw(u"</text>");
}

// A null pen leaves out the stroke attributes, and a null path gives an empty d, so the element is
// well formed either way.
THtSVGWriter& THtSVGWriter::StrokePath(const THtPath* APath, const THtPen* APen) {
  Raw(u"<path");
  Attr(u"fill", u"none");
  if (APen) {
    Attr(u"stroke", ColorToHtml(APen->Color()));
    Attr(u"stroke-width", FloatToText(APen->Width(), 2));
    DashAttr(APen->Style());
  }
  Attr(u"d", APath ? APath->AsString() : String());
  return Raw(u"/>");
}

String THtSVGWriter::StrokeStyle(uint32_t AColor, float AWidth, THtPenStyle AStyle,
                                 const TSingleArray& DashArray) {
  String r = u"stroke=\"" + ColorToHtml(AColor) + u"\" stroke-width=\"" +
             FloatToText(AWidth, 2) + u"\"";
  // A dash array that is not empty takes precedence over AStyle; with neither giving dashes the
  // attribute is left out.
  const String dashes = DashArray.empty() ? String(StyleDashes(AStyle)) : RoundedDashes(DashArray);
  if (!dashes.empty()) r += u" stroke-dasharray=\"" + dashes + u"\"";
  return r;
}

// Every declaration ends with a semicolon, so more CSS can be appended directly.
String THtSVGWriter::StrokeStyleCSS(uint32_t AColor, float AWidth, THtPenStyle AStyle,
                                    const TSingleArray& DashArray) {
  String r = u"stroke:" + ColorToHtml(AColor) + u"; stroke-width:" + FloatToText(AWidth, 2) + u";";
  const String dashes = DashArray.empty() ? String(StyleDashes(AStyle)) : RoundedDashes(DashArray);
  if (!dashes.empty()) r += u" stroke-dasharray:" + dashes + u";";
  return r;
}

}  // namespace ht
