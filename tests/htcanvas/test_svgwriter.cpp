/*
 * Compares the exact text the SVG writer produces, from single path commands and number formats up
 * to whole elements and pen strokes. Two tables pair a lambda with its expected output and run
 * each row on a fresh writer, because a writer remembers its last path letter and that would
 * change the next row's text. The stroke test goes through the static functions, which return a
 * string, and then through Stroke and StrokePath, which append to a writer.
 */
#include <gtest/gtest.h>

#include <functional>

#include "htcanvas/htcanvas.h"
#include "htcanvas/svgwriter.h"
#include "htutils/strutils.h"

namespace ht {
namespace {

// Turns the writer's text into UTF-8 so that it compares with the narrow literals of the tables.
std::string Out(const THtSVGWriter& W) { return StringToUTF8(W.AsString()); }

// A letter is written only when it differs from the one in force. After a move, the line needs no
// L because SVG reads further coordinate pairs behind an M as lines, hence "M0 0 5 5". Raw text
// from s() makes the writer forget the letter, so the L comes back.
TEST(SVGWriter, PathCommandsShareTheirLetter) {
  // Spacing and rounding are part of the expected text: the relative commands end in a space while
  // absolute Move and LineTo don't, and zeros before the point are dropped. Colours go in as ARGB
  // and come out with alpha last, so 0x80FF0000 gives #ff000080, and an opaque alpha is left out.
  struct {
    const char* name;
    std::function<void(THtSVGWriter&)> write;
    const char* text;
  } cases[] = {
      {"repeated line", [](THtSVGWriter& w) { w.LineTo(1, 2).LineTo(3, 4); }, "L1 2 3 4"},
      {"line after move", [](THtSVGWriter& w) { w.Move(0, 0).LineTo(5, 5); }, "M0 0 5 5"},
      {"raw text forces the letter",
       [](THtSVGWriter& w) { w.LineTo(1, 2).s(u" ").LineTo(3, 4); }, "L1 2 L3 4"},
      {"relative lines pick h, v or l",
       [](THtSVGWriter& w) { w.LineRel(2, 0).LineRel(0, -3).LineRel(1.25f, 0.5f); },
       "h2 v-3 l1.25 .5 "},
      {"repeated relative line needs no separator",
       [](THtSVGWriter& w) { w.LineRel(2, 0).LineRel(3, 0); }, "h2 3 "},
      {"move relative", [](THtSVGWriter& w) { w.MoveRel(1.5f, -2); }, "m1.5 -2 "},
      {"two decimals for absolute, four for relative",
       [](THtSVGWriter& w) { w.LineTo(1.23456f, 0).HRel(1.23456f); }, "L1.23 0h1.2346 "},
      {"absolute h and v", [](THtSVGWriter& w) { w.h(4).V(5).VRel(-1); }, "H4 V5 v-1 "},
      {"arc numbers", [](THtSVGWriter& w) { w.Arc(10, 5, 0, 1, 0, 20, 0.5f); },
       "A10 5 0 1 0 20 .5 "},
      {"close", [](THtSVGWriter& w) { w.Move(1, 1).LineTo(2, 2).Z(); }, "M1 1 2 2z"},
      {"colour with alpha", [](THtSVGWriter& w) { w.Color(0x80FF0000).Color(0xFF00FF00); },
       "#ff000080#00ff00"},
      {"numbers", [](THtSVGWriter& w) { w.F(1.23456).FS(1.23456); }, "1.2351.2346 "},
  };
  for (const auto& c : cases) {
    THtSVGWriter w;
    EXPECT_TRUE(w.Empty());
    c.write(w);
    EXPECT_EQ(Out(w), c.text) << c.name;
  }
}

// A colour of 0 leaves its attribute out on the basic shapes, but a path gets fill="none" instead,
// since SVG would otherwise fill it with black. Text content and path data are escaped, while the
// extra attribute strings go in as they are.
TEST(SVGWriter, Elements) {
  struct {
    const char* name;
    std::function<void(THtSVGWriter&)> write;
    const char* text;
  } cases[] = {
      {"circle without attributes", [](THtSVGWriter& w) { w.Circle(5, 6, 2, 0, 0, 0); },
       "<circle r=\"2\" cx=\"5\" cy=\"6\"/>"},
      {"circle with fill and stroke",
       [](THtSVGWriter& w) { w.Circle(5, 6, 2, 0xFFFF0000, 0xFF0000FF, 1.5f); },
       "<circle r=\"2\" cx=\"5\" cy=\"6\" fill=\"#ff0000\" stroke=\"#0000ff\" "
       "stroke-width=\"1.5\"/>"},
      {"line has no fill", [](THtSVGWriter& w) { w.Line(0, 1, 2, 3, 0xFF000000, 1); },
       "<line x1=\"0\" y1=\"1\" x2=\"2\" y2=\"3\" stroke=\"#000000\" stroke-width=\"1\"/>"},
      {"ellipse", [](THtSVGWriter& w) { w.Ellipse(1, 2, 3, 4, 0xFF00FF00, 0, 0); },
       "<ellipse rx=\"3\" ry=\"4\" cx=\"1\" cy=\"2\" fill=\"#00ff00\"/>"},
      {"rect with rx only",
       [](THtSVGWriter& w) { w.Rect(1, 2, 3, 4, 0, 0, 0, u"opacity:.5", 4, 0); },
       "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"4\" style=\"opacity:.5\"/>"},
      {"path escapes its data",
       [](THtSVGWriter& w) { w.Path(u"M0 0\"", 0, 0xFF000000, 2); },
       "<path  fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"  d=\"M0 0&quot;\"/>"},
      {"path with a fill in its attributes",
       [](THtSVGWriter& w) {
         // With a fill in the caller's attributes the writer must not add fill="none" as well: an
         // element with the same attribute twice is not well-formed XML.
         w.BeginPath(0, 0, 0, u"", true, u"fill=\"url(#g)\"").Move(1, 2).EndPath();
       },
       "<path  shape-rendering=\"crispEdges\" fill=\"url(#g)\" d=\"M1 2\"/>"},
      {"text",
       [](THtSVGWriter& w) { w.Text(1.5f, 2, u"middle", u"a<b & c", u"", u"", u"class=\"t\""); },
       "<text x=\"1.5 \" y=\"2 \" text-anchor=\"middle\" class=\"t\">a&lt;b &amp; c</text>"},
  };
  for (const auto& c : cases) {
    THtSVGWriter w;
    c.write(w);
    EXPECT_EQ(Out(w), c.text) << c.name;
  }
}

// Runs each pen style through the attribute form and the CSS form, which must agree on the dash
// pattern. Dash lengths don't grow with the pen: dash-dot is 8,1,1,1 at width 1.5 here and at
// width 2 below.
TEST(SVGWriter, StrokeStylesAndDashes) {
  struct {
    THtPenStyle style;
    // Empty means the style picks the pattern; with {3.6, 2} the style is ignored and the output
    // is 4,2.
    TSingleArray dashes;
    const char* attr;
    const char* css;
  } cases[] = {
      {hpsSolid, {}, "stroke=\"#ff0000\" stroke-width=\"1.5\"", "stroke:#ff0000; stroke-width:1.5;"},
      {hpsDash, {}, "stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-dasharray=\"8\"",
       "stroke:#ff0000; stroke-width:1.5; stroke-dasharray:8;"},
      {hpsDot, {}, "stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-dasharray=\"1\"",
       "stroke:#ff0000; stroke-width:1.5; stroke-dasharray:1;"},
      {hpsDashDot, {}, "stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-dasharray=\"8,1,1,1\"",
       "stroke:#ff0000; stroke-width:1.5; stroke-dasharray:8,1,1,1;"},
      {hpsDashDotDot, {},
       "stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-dasharray=\"8,1,1,1,1,1\"",
       "stroke:#ff0000; stroke-width:1.5; stroke-dasharray:8,1,1,1,1,1;"},
      // An explicit dash array wins over the style and is rounded.
      {hpsDot, {3.6f, 2}, "stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-dasharray=\"4,2\"",
       "stroke:#ff0000; stroke-width:1.5; stroke-dasharray:4,2;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToUTF8(THtSVGWriter::StrokeStyle(0xFFFF0000, 1.5f, c.style, c.dashes)), c.attr);
    EXPECT_EQ(StringToUTF8(THtSVGWriter::StrokeStyleCSS(0xFFFF0000, 1.5f, c.style, c.dashes)),
              c.css);
  }

  THtPen pen(0xFF102030, 2);
  pen.SetStyle(hpsDashDot);
  THtSVGWriter w;
  // Stroke puts a space in front, so it can follow an element name or another attribute directly.
  w.Stroke(&pen);
  EXPECT_EQ(Out(w), " stroke=\"#102030\" stroke-width=\"2\" stroke-dasharray=\"8,1,1,1\"");

  THtCustomPath p;
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  THtSVGWriter w2;
  w2.StrokePath(&p, &pen);
  // The line from (0,0) to (10,0) is stored by its end point but written as the relative h10.
  EXPECT_EQ(Out(w2),
            "<path fill=\"none\" stroke=\"#102030\" stroke-width=\"2\" "
            "stroke-dasharray=\"8,1,1,1\" d=\"M0 0h10 \"/>");
}

}  // namespace
}  // namespace ht
