// Border, outline and corner getters: every form a side's border can be
// declared in (longhands, side shorthands, all-sides shorthands, "border"),
// table cells without declarations, radii with their bases, the outline.
#include <gtest/gtest.h>

#include "gettertestutil.h"
#include "htmlcss/borderrecord.h"

namespace ht::test {
namespace {

using BorderGetters = GetterFixture;

struct TSides {
  TLineStyle Style[4];
  float Px[4];
  uint32_t Color[4];
};

TSides Sides(TBaseElementStyle* S) {
  return {{S->BorderTopStyle(), S->BorderRightStyle(), S->BorderBottomStyle(), S->BorderLeftStyle()},
          {S->BorderTopWidthPx(), S->BorderRightWidthPx(), S->BorderBottomWidthPx(), S->BorderLeftWidthPx()},
          {S->BorderTopColor(), S->BorderRightColor(), S->BorderBottomColor(), S->BorderLeftColor()}};
}

// A side's border in every form it can be declared in.
struct SideCase {
  const char16_t* Css;
  TLineStyle Style[4];
  float Px[4];
  uint32_t Color[4];
};

// The text colour of the nodes the side cases are cascaded on: a border
// without a colour of its own takes it.
constexpr uint32_t kText = 0xFFC80000;

const SideCase kSideCases[] = {
    {u"border: 1px solid red", {lsSolid, lsSolid, lsSolid, lsSolid}, {1, 1, 1, 1},
     {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}},
    // The styled side's default width and the text's colour.
    {u"border: solid", {lsSolid, lsSolid, lsSolid, lsSolid}, {3, 3, 3, 3},
     {kText, kText, kText, kText}},
    // "medium" through the border-width the expansion makes: 2 px.
    {u"border: medium solid", {lsSolid, lsSolid, lsSolid, lsSolid}, {2, 2, 2, 2},
     {kText, kText, kText, kText}},
    // The side shorthand reaches the style whole: its "medium" is 3 px.
    {u"border-top: medium solid", {lsSolid, lsNone, lsNone, lsNone}, {3, 0, 0, 0},
     {kText, 0, 0, 0}},
    {u"border-left: 2px dashed rgb(0, 128, 0)", {lsNone, lsNone, lsNone, lsDashed}, {0, 0, 0, 2},
     {0, 0, 0, 0xFF008000}},
    {u"border-bottom: thick double blue", {lsNone, lsNone, lsDouble, lsNone}, {0, 0, 5, 0},
     {0, 0, 0xFF0000FF, 0}},
    // A width without any style draws nothing.
    {u"border-top-width: 5px", {lsNone, lsNone, lsNone, lsNone}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {u"border-style: solid dotted dashed", {lsSolid, lsDotted, lsDashed, lsDotted}, {3, 3, 3, 3},
     {kText, kText, kText, kText}},
    {u"border: 2px solid green; border-right-style: hidden; border-left: 4px inset",
     {lsSolid, lsHidden, lsSolid, lsInset}, {2, 0, 2, 4}, {0xFF008000, 0xFF008000, 0xFF008000, kText}},
    {u"border-top: none", {lsNone, lsNone, lsNone, lsNone}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // A declared colour is the answer whatever its value, also one that a
    // reading without the text colour could mistake for "no colour named";
    // sides naming none still take the text colour.
    {u"border: 2px solid rgba(192, 255, 238, 0); border-left-color: rgba(192, 255, 238, 0.5)",
     {lsSolid, lsSolid, lsSolid, lsSolid}, {2, 2, 2, 2}, {0x00C0FFEE, 0x00C0FFEE, 0x00C0FFEE, 0x80C0FFEE}},
    {u"border: 2px dotted; border-top-color: rgba(192, 255, 238, 0)", {lsDotted, lsDotted, lsDotted, lsDotted},
     {2, 2, 2, 2}, {0x00C0FFEE, kText, kText, kText}},
};

TEST_F(BorderGetters, ThroughTheCascade) {
  for (const SideCase& c : kSideCases) {
    root.reset();
    sheets.clear();
    TGetterNode* n = Add(u"div", nullptr, {{u"class", u"b"}});
    Cascade(u".b {color: #c80000; " + String(c.Css) + u"}");
    TSides s = Sides(n->FStyle);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(StringToUTF8(c.Css) + " side " + std::to_string(i));
      EXPECT_EQ(s.Style[i], c.Style[i]);
      EXPECT_EQ(s.Px[i], c.Px[i]);
      if (c.Style[i] != lsNone) {
        EXPECT_EQ(s.Color[i], c.Color[i]);
      }
    }
  }
}

// One record per box answers every side and corner however often and in
// whatever order a painter asks, as the getters do one question at a time.
TEST_F(BorderGetters, RecordAnswersInAnyOrder) {
  const int order[] = {2, 0, 3, 1, 2, 1};
  for (const SideCase& c : kSideCases) {
    root.reset();
    sheets.clear();
    TGetterNode* n = Add(u"div", nullptr, {{u"class", u"b"}});
    Cascade(u".b {color: #c80000; " + String(c.Css) + u"}");
    TBorderRecord r(n->FStyle);
    for (int i : order) {
      SCOPED_TRACE(StringToUTF8(c.Css) + " side " + std::to_string(i));
      if (c.Style[i] != lsNone) {
        EXPECT_EQ(r.SideColor(i), c.Color[i]);
      }
      EXPECT_EQ(r.SideStyle(i), c.Style[i]);
      EXPECT_EQ(r.LinedWidthPx(i, r.SideStyle(i)), c.Px[i]);
    }
    EXPECT_EQ(r.Present(), n->FStyle->BorderPresent()) << StringToUTF8(c.Css);
    EXPECT_EQ(r.OneStyle(), n->FStyle->BorderOneStyle()) << StringToUTF8(c.Css);
  }

  // Four different corners, asked out of order and twice.
  TGetterNode* n = Add(u"x");
  SetDecls(n, {{u"border-top-left-radius", u"1px / 5px"}, {u"border-top-right-radius", u"2px / 6px"},
               {u"border-bottom-right-radius", u"3px / 7px"}, {u"border-bottom-left-radius", u"4px / 8px"}});
  struct Corner {
    TCSSProperty Id;
    float X, Y;
  } corners[] = {{cspBorderBottomRightRadius, 3, 7}, {cspBorderTopLeftRadius, 1, 5},
                 {cspBorderBottomRightRadius, 3, 7}, {cspBorderTopRightRadius, 2, 6},
                 {cspBorderBottomLeftRadius, 4, 8},  {cspBorderTopLeftRadius, 1, 5}};
  TBorderRecord r(n->FStyle);
  EXPECT_FALSE(r.OneRadius(1, 5, 100));
  for (const Corner& k : corners) {
    TMeasure x, y;
    r.CornerRadius(k.Id, x, y);
    EXPECT_EQ(x.ToPixels(), k.X) << int(k.Id);
    EXPECT_EQ(y.ToPixels(), k.Y) << int(k.Id);
    float px, py;
    r.CornerPixels(k.Id, px, py);
    EXPECT_EQ(px, k.X) << int(k.Id);
    EXPECT_EQ(py, k.Y) << int(k.Id);
  }
  float mx, my;
  r.MaxRadiusXY(mx, my);
  EXPECT_EQ(mx, 4);
  EXPECT_EQ(my, 8);
  EXPECT_TRUE(r.OneRadius(2, 2, 2));  // every corner capped at 2
}

// A painter asks OneStyle first; where every side reads one colour
// declaration the record answers the other sides from the top's. Each side
// must still be what a record that never asked OneStyle answers: a side
// colour, a side shorthand or a colour list over or under the all-sides
// declaration must keep its own colour, and the cascade's per-side longhands
// of "border" must not.
TEST_F(BorderGetters, SidesAfterOneStyle) {
  const char16_t* const cases[] = {
      u"border: 1px solid red",
      u"border: 2px dashed",
      u"border: 2px solid red; border-color: blue",
      u"border-color: red; border-style: solid",
      u"border: 1px solid; border-color: red red blue blue",
      u"border: 2px solid red; border-left-color: blue",
      u"border-left-color: blue; border: 2px solid red",
      u"border: 2px solid red; border-bottom: 2px solid green",
      u"border-top: 2px solid green; border-color: red",
      u"border: 2px solid red; border-width: 2px 3px",
      u"border: 2px solid red; border-right-width: 3px",
      u"border-style: solid; border-top-color: green",
  };
  for (const char16_t* css : cases) {
    root.reset();
    sheets.clear();
    TGetterNode* n = Add(u"div", nullptr, {{u"class", u"b"}});
    Cascade(u".b {color: #c80000; " + String(css) + u"}");
    TBorderRecord asked(n->FStyle);
    const bool one = asked.OneStyle();
    bool alike = true;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(StringToUTF8(css) + " side " + std::to_string(i));
      TBorderRecord fresh(n->FStyle);
      const uint32_t color = fresh.SideColor(i);
      EXPECT_EQ(asked.SideColor(i), color);
      EXPECT_EQ(asked.SideStyle(i), fresh.SideStyle(i));
      EXPECT_EQ(asked.LinedWidthPx(i, asked.SideStyle(i)), fresh.LinedWidthPx(i, fresh.SideStyle(i)));
      TBorderRecord top(n->FStyle);
      alike = alike && color == top.SideColor(0) && fresh.SideStyle(i) == top.SideStyle(0) &&
              fresh.LinedWidthPx(i, fresh.SideStyle(i)) == top.LinedWidthPx(0, top.SideStyle(0));
    }
    EXPECT_EQ(one, alike) << StringToUTF8(css);
  }
}

TEST_F(BorderGetters, FormsMetWhole) {
  TGetterNode* n = Add(u"x");
  // "border" itself, as the getters accept it.
  SetDecls(n, {{u"border", u"1px solid red"}});
  n->FStyle->GeneralProps.Include(cgBorder);
  TSides s = Sides(n->FStyle);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.Style[i], lsSolid);
    EXPECT_EQ(s.Px[i], 1);
    EXPECT_EQ(s.Color[i], 0xFFFF0000u);
  }
  EXPECT_EQ(n->FStyle->BorderTopWidth().ToPixels(), 1);
  // A name that is no colour does not end the colour scan.
  SetDecls(n, {{u"border-top", u"thin groove navy"}, {u"border-style", u"solid"}});
  EXPECT_EQ(n->FStyle->BorderTopColor(), 0xFF000080u);
  EXPECT_EQ(n->FStyle->BorderTopStyle(), lsGroove);
  EXPECT_EQ(n->FStyle->BorderTopWidth().ToPixels(), 1);
  EXPECT_EQ(n->FStyle->BorderLeftStyle(), lsSolid);
  // Only a style: the text's colour, 3 px.
  SetDecls(n, {{u"color", u"#c80000"}, {u"border-right-style", u"dotted"}});
  EXPECT_EQ(n->FStyle->BorderRightColor(), kText);
  EXPECT_EQ(n->FStyle->BorderRightWidth().ToPixels(), 3);
  EXPECT_EQ(n->FStyle->BorderTopWidth().ToPixels(), 0);
  EXPECT_FALSE(n->FStyle->BorderTopWidth().Auto());
}

TEST_F(BorderGetters, TableCellWithoutDeclarations) {
  TGetterNode* td = Add(u"td");
  SetDecls(td, {{u"display", u"table-cell"}, {u"color", u"#c80000"}});
  td->BorderLeft = 1;
  EXPECT_EQ(td->FStyle->BorderLeftStyle(), lsSolid);
  EXPECT_EQ(td->FStyle->BorderTopStyle(), lsNone);
  EXPECT_EQ(td->FStyle->BorderLeftColor(), kText);
  TGetterNode* div = Add(u"div");
  SetDecls(div, {});
  div->BorderLeft = 1;
  EXPECT_EQ(div->FStyle->BorderLeftStyle(), lsNone);
  EXPECT_EQ(div->FStyle->BorderLeftColor(), 0u);
}

TEST_F(BorderGetters, PresentAndOneStyle) {
  struct Case {
    const char16_t* Css;
    bool Present, OneStyle;
  } cases[] = {
      {u"color: red", false, true},
      {u"border: 1px solid red", true, true},
      {u"border: 1px solid red; border-left-width: 2px", true, false},
      {u"border: 1px solid red; border-top-color: blue", true, false},
      {u"border-style: solid dashed", true, false},
      {u"border-radius: 4px", true, true},
      {u"border: 1px solid; border-color: red red blue blue", true, false},
      // Widths: one shorthand for every side, a weaker side declaration
      // under it, a side shorthand or width list over it.
      {u"border: 2px solid red", true, true},
      {u"border-left: 3px solid red; border: 2px solid red", true, true},
      {u"border: 2px solid red; border-left: 3px solid red", true, false},
      {u"border: 2px solid red; border-left: 2px solid red", true, true},
      {u"border: 2px solid red; border-width: 2px 3px", true, false},
      {u"border: 2px solid red; border-width: 2px", true, true},
      {u"border: thin solid red; border-right-width: 1px", true, true},
      {u"border: 2px solid red; border-bottom-style: dashed", true, false},
  };
  for (const Case& c : cases) {
    root.reset();
    sheets.clear();
    TGetterNode* n = Add(u"div", nullptr, {{u"class", u"b"}});
    Cascade(u".b {" + String(c.Css) + u"}");
    EXPECT_EQ(n->FStyle->BorderPresent(), c.Present) << StringToUTF8(c.Css);
    EXPECT_EQ(n->FStyle->BorderOneStyle(), c.OneStyle) << StringToUTF8(c.Css);
  }
}

TEST_F(BorderGetters, Radii) {
  TGetterNode* n = Add(u"div", nullptr, {{u"class", u"r"}});
  Cascade(u".r {border-radius: 10px / 20px}");
  TMeasure rx, ry;
  n->FStyle->BorderRadius(rx, ry);
  EXPECT_EQ(rx.ToPixels(), 10);
  EXPECT_EQ(ry.ToPixels(), 20);
  n->FStyle->BorderTopRightRadius(rx, ry);
  EXPECT_EQ(rx.ToPixels(), 10);
  EXPECT_EQ(ry.ToPixels(), 20);

  // A percentage of a 200 x 100 border box, in pixels after the call.
  SetDecls(n, {{u"border-bottom-left-radius", u"50%"}});
  n->InnerWidth = 180;
  n->FPaddingLeft = 5;
  n->FPaddingRight = 5;
  n->BorderLeft = n->BorderRight = 5;
  n->InnerHeight = 80;
  n->PaddingTop = n->PaddingBottom = 5;
  n->BorderTop = n->BorderBottom = 5;
  n->FStyle->BorderBottomLeftRadius(rx, ry);
  EXPECT_EQ(rx.FMUnit, muPX);
  EXPECT_EQ(rx.ToPixels(), 100);
  EXPECT_EQ(ry.ToPixels(), 50);
  // A record's pixels of the same corner, on the same box.
  float px = 0, py = 0;
  TBorderRecord(n->FStyle).CornerPixels(cspBorderBottomLeftRadius, px, py);
  EXPECT_EQ(px, 100);
  EXPECT_EQ(py, 50);
  n->FStyle->BorderTopLeftRadius(rx, ry);  // not declared: 0, present
  EXPECT_FALSE(rx.Auto());
  EXPECT_EQ(rx.ToPixels(), 0);

  // The element's one radius stays relative, on the larger inner side.
  SetDecls(n, {{u"border-radius", u"10%"}});
  n->FStyle->BorderRadius(rx, ry);
  EXPECT_EQ(rx.FMUnit, muPercent);
  EXPECT_EQ(rx.ToPixels(), 18);
  n->InnerHeight = 300;
  EXPECT_EQ(ry.ToPixels(), 18);
  n->FStyle->BorderRadius(rx, ry);
  EXPECT_EQ(ry.ToPixels(), 30);

  // The stronger corner wins over the shorthand's corner.
  root.reset();
  sheets.clear();
  n = Add(u"div", nullptr, {{u"class", u"r"}, {u"id", u"c"}});
  Cascade(u"#c {border-top-left-radius: 8px} .r {border-radius: 2px}");
  n->FStyle->BorderTopLeftRadius(rx, ry);
  EXPECT_EQ(rx.ToPixels(), 8);
  n->FStyle->BorderBottomRightRadius(rx, ry);
  EXPECT_EQ(rx.ToPixels(), 2);

  // Largest radii; ties to even.
  SetDecls(n, {{u"border-top-left-radius", u"2.5px"}, {u"border-top-right-radius", u"1px / 2px"}});
  float x, y;
  n->FStyle->MaxBorderRadiusXY(x, y);
  EXPECT_EQ(x, 2.5f);
  EXPECT_EQ(y, 2.5f);
  EXPECT_EQ(n->FStyle->MaxBorderRadius(), 2);
}

TEST_F(BorderGetters, OneRadius) {
  TGetterNode* n = Add(u"x");
  SetDecls(n, {});
  EXPECT_TRUE(n->FStyle->BorderOneRadius(0, 0, 10));
  EXPECT_FALSE(n->FStyle->BorderOneRadius(4, 4, 10));
  SetDecls(n, {{u"border-top-left-radius", u"4px"}, {u"border-top-right-radius", u"4.5px"},
               {u"border-bottom-left-radius", u"20px"}, {u"border-bottom-right-radius", u"4px"}});
  EXPECT_FALSE(n->FStyle->BorderOneRadius(4, 4, 100));
  EXPECT_TRUE(n->FStyle->BorderOneRadius(4, 4, 5));  // the large corner is capped
  EXPECT_FALSE(n->FStyle->BorderOneRadius(0, 0, 5));
}

TEST_F(BorderGetters, Outline) {
  struct Case {
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> Decls;
    TLineStyle Style;
    float Px;
    uint32_t Color;
  } cases[] = {
      {{}, lsNone, 0, 0},
      {{{u"outline", u"2px dotted red"}}, lsDotted, 2, 0xFFFF0000},
      // Without a colour of its own, the text's.
      {{{u"color", u"#c80000"}, {u"outline", u"thick solid"}}, lsSolid, 5, kText},
      {{{u"outline", u"none"}}, lsNone, 0, 0xFF000000},
      {{{u"outline-width", u"medium"}}, lsNone, 2, 0},
      {{{u"outline-color", u"blue"}, {u"outline", u"1px solid red"}}, lsSolid, 1, 0xFF0000FF},
      // Given by its style alone, the outline is drawn in the text's colour.
      {{{u"outline-style", u"dashed"}, {u"outline-width", u"3px"}}, lsDashed, 3, 0xFF000000},
  };
  for (const Case& c : cases) {
    root.reset();
    TGetterNode* n = Add(u"x");
    SetDecls(n, c.Decls);
    EXPECT_EQ(n->FStyle->OutlineStyle(), c.Style);
    EXPECT_EQ(n->FStyle->OutlineWidthPx(), c.Px);
    EXPECT_EQ(n->FStyle->OutlineColor(), c.Color);
  }
  // The keyword widths are zoomed like every length.
  TGetterNode* n = Add(u"y");
  SetDecls(n, {{u"outline", u"thin solid"}});
  n->FStyle->Zoom = 2;
  EXPECT_EQ(n->FStyle->OutlineWidthPx(), 2);
}

}  // namespace
}  // namespace ht::test
