// THtSVGWriter: a string builder for SVG path data and the common SVG shape
// elements. Path commands are chainable and repeat a command letter only
// when the command changes, so consecutive segments of one kind share it.
#pragma once

#include "base/ustring.h"
#include "htcanvas/attributes.h"
#include "htcanvas/canvastypes.h"
#include "htutils/faststring.h"

namespace ht {

class THtPath;

// Attribute-value escape of SVG and HTML output: control characters below
// TAB as numeric references, LF, quote, ampersand, angle brackets and the
// no-break space as references; everything else unchanged.
String SvgAttrEscape(StringView S);
// Text escape of element content: ampersand and angle brackets, control
// characters, the no-break space, characters beyond the plane as numeric
// references and characters with a known entity name as named references.
String SvgTextEscape(StringView S);

class THtSVGWriter : public TFastString {
 public:
  explicit THtSVGWriter(int32_t ADelta = 65535) : TFastString(ADelta) {}

  // The command letter written last, U+0000 after raw text.
  Char LastCommand = 0;
  bool Empty() const { return TotalLength() == 0; }
  String Text() const { return AsString(); }

  // --- Path commands ---
  THtSVGWriter& Com(Char ACommand);
  THtSVGWriter& Move(float X, float Y);
  THtSVGWriter& MoveRel(float dx, float dy);
  THtSVGWriter& LineTo(float X, float Y);
  THtSVGWriter& LineRel(float dx, float dy);
  // Absolute horizontal / vertical lines ("H", "V") and relative ones.
  THtSVGWriter& h(float Value);
  THtSVGWriter& HRel(float Delta);
  THtSVGWriter& V(float Value);
  THtSVGWriter& VRel(float Delta);
  THtSVGWriter& Arc(float Rx, float Ry, float Angle, int large, int sweep, float X, float Y);
  THtSVGWriter& Z();

  // --- Values and text ---
  // Number with at most 3 decimals.
  THtSVGWriter& F(double Value);
  // Number with at most 4 decimals and a space.
  THtSVGWriter& FS(double Value);
  // Raw text; the next command writes its letter.
  THtSVGWriter& s(StringView Value);
  THtSVGWriter& Color(uint32_t AColor);

  // --- Attributes and elements ---
  THtSVGWriter& Stroke(uint32_t AColor, float AWidth);
  THtSVGWriter& Stroke(const THtPen* APen);
  THtSVGWriter& Line(float x1, float y1, float x2, float y2, uint32_t AStroke, float StrokeWidth);
  THtSVGWriter& Circle(float CX, float CY, float R, uint32_t Fill, uint32_t AStroke,
                       float StrokeWidth);
  THtSVGWriter& Ellipse(float CX, float CY, float RX, float RY, uint32_t Fill, uint32_t AStroke,
                        float StrokeWidth);
  THtSVGWriter& Rect(float X, float Y, float W, float H, uint32_t Fill, uint32_t AStroke,
                     float StrokeWidth, StringView Style = {}, float RX = 0, float RY = 0);
  THtSVGWriter& BeginPath(uint32_t Fill, uint32_t AStroke, float StrokeWidth, StringView Style,
                          bool CrispEdges, StringView Attr);
  THtSVGWriter& EndPath();
  THtSVGWriter& Path(StringView APath, uint32_t Fill, uint32_t AStroke, float StrokeWidth);
  THtSVGWriter& Text(float X, float Y, StringView Anchor, StringView Value, StringView Style,
                     StringView Transform, StringView Attrs);
  THtSVGWriter& StrokePath(const THtPath* APath, const THtPen* APen);

  // Stroke attributes as text (without a leading space), with the dash
  // array rounded to integers or the pen style's pattern.
  static String StrokeStyle(uint32_t AColor, float AWidth, THtPenStyle AStyle,
                            const TSingleArray& DashArray);
  // The same as CSS declarations.
  static String StrokeStyleCSS(uint32_t AColor, float AWidth, THtPenStyle AStyle,
                               const TSingleArray& DashArray);

 private:
  // Raw markup: resets LastCommand like s.
  THtSVGWriter& Raw(StringView Value);
  // name="value"
  THtSVGWriter& Attr(StringView Name, StringView Value);
  THtSVGWriter& AttrF(StringView Name, double Value);
  // fill, stroke and stroke-width, each only when not 0.
  THtSVGWriter& AttrGroup(uint32_t Fill, uint32_t AStroke, float StrokeWidth);
  THtSVGWriter& DashAttr(THtPenStyle AStyle);
};

}  // namespace ht
