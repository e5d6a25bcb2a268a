// SVG text placed at its baseline with the measuring surface's pinned
// metrics (a 10 px font: 5 px per character, ascent 8), and SVG images.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fhtsvg/svg_fixture.h"
#include "htmldraw/interaction/docselection.h"

namespace ht::test {
namespace {

std::string PaintText(const String& Inner) {
  TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0;font-size:10px'><svg width=300 height=200>" + Inner +
                                      u"</svg>");
  return ProbeLines(PaintDocument(d.get()), {"DrawStringEx"});
}

struct TTextCase {
  const char* Name;
  const char16_t* Svg;
  const char* Log;
};

TEST(SvgText, PlacementAnchorsAndTspans) {
  const TTextCase cases[] = {
      {"start", u"<text x=50 y=20>abcd</text>",
       "DrawStringEx \"abcd\" r=(50,12,70,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"middle", u"<text x=50 y=20 text-anchor=middle>abcd</text>",
       "DrawStringEx \"abcd\" r=(40,12,60,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"end", u"<text x=50 y=20 text-anchor=end>abcd</text>",
       "DrawStringEx \"abcd\" r=(30,12,50,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"tspans", u"<text x=10 y=20>ab<tspan x=100>cd</tspan><tspan>ef</tspan></text>",
       "DrawStringEx \"ab\" r=(10,12,120,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]\n"
       "DrawStringEx \"cd\" r=(100,12,110,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]\n"
       "DrawStringEx \"ef\" r=(110,12,120,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"dy adds up", u"<text x=10 y=20>a<tspan dy=5>b</tspan><tspan dy=5>c</tspan></text>",
       "DrawStringEx \"a\" r=(10,12,25,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]\n"
       "DrawStringEx \"b\" r=(15,17,20,27) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]\n"
       "DrawStringEx \"c\" r=(20,22,25,32) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"dx list spaces characters", u"<text x=10 y=20 dx='1 2 3'>abcd</text>",
       "DrawStringEx \"abcd\" r=(11,12,37,22) font=Times New Roman/10 spacing=[1,2,3] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"one dx only moves", u"<text x=10 y=20 dx=4>abcd</text>",
       "DrawStringEx \"abcd\" r=(14,12,34,22) font=Times New Roman/10 spacing=[] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"dx list stops at a word", u"<text x=10 y=20 dx='1 x 3'>abcd</text>",
       "DrawStringEx \"abcd\" r=(11,12,32,22) font=Times New Roman/10 spacing=[1] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"dx list longer than the text", u"<text x=0 y=20 dx='1 1 1 1 1 1'>ab</text>",
       "DrawStringEx \"ab\" r=(1,12,13,22) font=Times New Roman/10 spacing=[1,1,1,1,1,1] fill=FF000000 stroke=nil m=[1 0 0 1 0 0]"},
      {"fill and stroke", u"<text x=0 y=20 fill=red stroke=blue>a</text>",
       "DrawStringEx \"a\" r=(0,12,5,22) font=Times New Roman/10 spacing=[] fill=FFFF0000 stroke=FF0000FF/1/hpsSolid m=[1 0 0 1 0 0]"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PaintText(c.Svg), c.Log);
  }
}

TEST(SvgText, HitOnItsBoxAndStats) {
  TOwned<THtDocument> d =
      SvgDocument(u"<body style='margin:0;font-size:10px'><svg width=300 height=200><text x=50 y=20>abcd</text></svg>");
  PaintDocument(d.get());
  TElement* t = FirstTag(d.get(), u"text");
  EXPECT_TRUE(t->HitTest(55, 15, false, false));
  EXPECT_FALSE(t->HitTest(75, 15, false, false));
  TSVGStats st;
  FirstOf<TSVGElement>(d.get(), u"svg")->GetStats(st);
  EXPECT_EQ(st.Texts, 1);
}

TEST(SvgImage, UrlsAreKeptOrPercentDecoded) {
  StartSvg();
  TOwned<THtDocument> d = SvgDocument(
      u"<svg><image id=a xlink:href='data:image/png;base64,AB%20C' /><image id=b xlink:href='my%20pic.png' /></svg>");
  EXPECT_EQ(ObjectAs<TSVGImageElement>(static_cast<TElement*>(d->GetElementbyId(u"a")))->Url,
            u"data:image/png;base64,AB%20C");
  EXPECT_EQ(ObjectAs<TSVGImageElement>(static_cast<TElement*>(d->GetElementbyId(u"b")))->Url, u"my pic.png");
}

TEST(SvgImage, UrlWithoutAnImageIsNotAskedAgain) {
  StartSvg();
  int asked = 0;
  TOwned<THtDocument> d(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
  d->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++asked;
    return THtBytes();
  };
  d->OnGetUrl = [&](THtDocument*, const String&, TElement*) { return String(); };
  d->Parse(u"<svg width=100 height=100><image width=10 height=10 xlink:href='none.png' /></svg>", heUTF16, 0);
  d->CalcSize(800, 600);
  PaintDocument(d.get());
  PaintDocument(d.get());
  auto* img = FirstOf<TSVGImageElement>(d.get(), u"image");
  EXPECT_TRUE(img->Url.empty());
  EXPECT_LE(asked, 1);
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// HTML inside a drawing: an absolute box at x and y of the user space,
// laid out on the first paint and on every layout after it.
TEST(SvgForeign, ContentDrawsAtItsPlaceInUserSpace) {
  TOwned<THtDocument> d = SvgDocument(
      u"<body style='margin:0;font-size:10px'><div style='height:40px'></div>"
      u"<svg width=300 height=200 viewBox='0 0 150 100'>"
      u"<foreignObject x=20 y=30 width=100 height=50 opacity=0.5><div id=fo style='background:red'>ab</div>"
      u"</foreignObject></svg>");
  const std::string want =
      "FillRectangle brush=80FF0000 r=(20,30,120,40) m=[2 0 0 2 0 40]\n"
      "DrawString \"ab\" at=(20,30) font=Times New Roman/10 color=FF000000 opacity=.5 m=[2 0 0 2 0 40]";
  EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"FillRectangle", "DrawString"}), want);
  TElement* fo = FirstTag(d.get(), u"foreignobject");
  ASSERT_NE(fo, nullptr);
  EXPECT_EQ(fo->OuterRect, (TRectF{20, 30, 120, 80}));
  // It stays in the drawing's layer: no layer of its own.
  EXPECT_EQ(fo->FStyle->ZIndex, 0);
  d->RecalcLayout();
  EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"FillRectangle", "DrawString"}), want);
  // Its content is found under the pointer: user (30, 35) is (60, 110).
  auto* div = static_cast<TElement*>(d->GetElementbyId(u"fo"));
  EXPECT_EQ(d->GetElementAt(60, 110, u"div", String()), div);
  d->OnMouseMove(60, 110, {});
  EXPECT_TRUE(d->Event->Target == div || d->Event->Target->Parent() == div);
  EXPECT_EQ(d->GetElementAt(60, 170, String(), String()), FirstTag(d.get(), u"foreignobject"));
}

// Content nested in a drawing lays out alike on every layout. A nested
// drawing is a replaced box: no flow lays it out, so its foreign objects
// must be laid out by the drawing around it every time, not only on the
// first paint (a relayout left them boxed with no lines). A foreign object
// laid out again from the place the last layout gave it shifted the one
// nested in it.
TEST(SvgForeign, NestedContentLaysOutAlikeOnEveryLayout) {
  struct Case {
    const char16_t* Markup;
    const char* First;  // the first line painted; empty for none
    const char* Second;
  };
  const Case cases[] = {
      {u"<svg><svg x=10 y=5><foreignObject><div style='background:red;width:50px'>t</div></foreignObject></svg></svg>",
       "FillRectangle brush=FFFF0000 r=(0,0,50,16) m=[1 0 0 1 10 5]",
       "DrawString \"t\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 10 5]"},
      {u"<svg><g transform='translate(3,4)'><svg><svg><foreignObject y=2><div style='background:red;width:50px'>t</div>"
       u"</foreignObject></svg></svg></g></svg>",
       "FillRectangle brush=FFFF0000 r=(0,2,50,18) m=[1 0 0 1 3 4]",
       "DrawString \"t\" at=(0,2) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 3 4]"},
      {u"<svg><foreignObject x=4 y=3><foreignObject><div style='background:red;width:50px'>t</div>"
       u"</foreignObject></foreignObject></svg>",
       "FillRectangle brush=FFFF0000 r=(0,0,50,16) m=[1 0 0 1 0 0]",
       "DrawString \"t\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]"},
      // A drawing inside a foreign object of a shape outside any drawing:
      // boxed again, the foreign object was left out as already boxed.
      {u"><image<foreignObject<svg<path d=\"L1 1\"<foreignObject</",
       "DrawString \">\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]",
       "FillPath brush=FF000000 m=[1 0 0 1 0 0] L 1,1"},
      // Markup broken into itself: the tags run into each other.
      {u"<svg<svg<foreignObject>t", "",
       "DrawString \"t\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Markup));
    TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0'>" + String(c.Markup), 256, 256);
    std::string want = c.First;
    want += want.empty() ? c.Second : std::string("\n") + c.Second;
    EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"FillRectangle", "DrawString", "FillPath"}), want);
    // The first paint styles the nested content, which asks for a relayout.
    EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"FillRectangle", "DrawString", "FillPath"}), want);
    d->CalcSize(256, 256);
    EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"FillRectangle", "DrawString", "FillPath"}), want);
    d->RecalcLayout();
    EXPECT_EQ(ProbeLines(PaintDocument(d.get()), {"FillRectangle", "DrawString", "FillPath"}), want);
  }
}

// A point over text inside a foreign object (or a transformed box) finds the
// character there: the text's runs stand in user space, so the point is
// mapped as hit searches map it. Each layout is compared with the same text
// laid out plainly at the page's origin.
TEST(SvgForeign, CharactersUnderThePointAreFoundInUserSpace) {
  struct Layout {
    const char16_t* Markup;
    float X0, Y0, Scale;  // where the text's origin is on the page, and its scale
  };
  const Layout plain{u"<div>abcdefgh</div>", 0, 0, 1};
  const Layout layouts[] = {
      {u"<div style='height:40px'></div><svg width=300 height=200 viewBox='0 0 150 100'>"
       u"<foreignObject x=20 y=30 width=100 height=50><div>abcdefgh</div></foreignObject></svg>",
       40, 100, 2},
      {u"<div style='transform:translate(100px,50px);width:100px'>abcdefgh</div>", 100, 50, 1},
  };
  const float at[] = {2, 7, 12, 20, 28};
  auto positions = [&](const Layout& L) {
    TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0;font-size:10px'>" + String(L.Markup), 400, 300);
    PaintDocument(d.get());
    auto page = [&](float U) {
      return TPoint{static_cast<int>(std::lround(L.X0 + U * L.Scale)),
                    static_cast<int>(std::lround(L.Y0 + 5 * L.Scale))};
    };
    std::vector<int> r;
    for (float u : at) {
      TElement* e = nullptr;
      int pos = -1;
      const TPoint p = page(u);
      d->GetNearestElement(p.X, p.Y, e, pos);
      r.push_back(e && e->IsText() ? pos : -1);
    }
    // A drag from the second point to the fourth selects what lies between.
    d->EnableSelection = true;
    const TPoint a = page(at[1]), b = page(at[3]);
    d->OnMouseDown(a.X, a.Y, true, {ssLeft});
    d->OnMouseMove(b.X, b.Y, {ssLeft});
    d->OnMouseDown(b.X, b.Y, false, {ssLeft});
    r.push_back(d->Selection->StartPos);
    r.push_back(d->Selection->EndPos);
    return r;
  };
  const std::vector<int> want = positions(plain);
  ASSERT_EQ(want.size(), 7u);
  EXPECT_LT(want[0], want[1]);
  EXPECT_LT(want[5], want[6]);
  for (const Layout& l : layouts) {
    SCOPED_TRACE(StringToUTF8(l.Markup));
    EXPECT_EQ(positions(l), want);
  }
}

// A resizable box inside a foreign object is resized in user space: the
// drawing shows its 150 x 100 view box at twice the size below a 40 px
// block, so user point (u, v) is page point (2u, 40 + 2v), and the box
// stands at (20..60, 30..50) in user space.
TEST(SvgForeign, ABoxInUserSpaceIsResizedWhereItIsDrawn) {
  struct Drag {
    float U0, V0, U1, V1;
    bool Horizontal;
    int Size;
  } drags[] = {{59.5f, 40, 80, 40, true, 60}, {40, 49.5f, 40, 70, false, 40}};
  for (const Drag& g : drags) {
    SCOPED_TRACE(g.Horizontal);
    TOwned<THtDocument> d = SvgDocument(
        u"<body style='margin:0'><div style='height:40px'></div><svg width=300 height=200 viewBox='0 0 150 100'>"
        u"<foreignObject x=20 y=30 width=100 height=60><div id=d style='width:40px;height:20px;resize:both'></div>"
        u"</foreignObject></svg>",
        400, 300);
    PaintDocument(d.get());
    auto* box = static_cast<TElement*>(d->GetElementbyId(u"d"));
    auto page = [](float U, float V) {
      return TPoint{static_cast<int>(std::lround(2 * U)), static_cast<int>(std::lround(40 + 2 * V))};
    };
    const TPoint p0 = page(g.U0, g.V0), p1 = page(g.U1, g.V1);
    d->OnMouseMove(p0.X, p0.Y, {});
    ASSERT_EQ(d->SizingElement, box);
    d->OnMouseDown(p0.X, p0.Y, true, {ssLeft});
    EXPECT_EQ(box->Flags.Contains(efHSizeTracking), g.Horizontal);
    EXPECT_EQ(box->Flags.Contains(efVSizeTracking), !g.Horizontal);
    d->OnMouseMove(p1.X, p1.Y, {ssLeft});
    EXPECT_EQ(g.Horizontal ? box->UserWidth() : box->UserHeight(), g.Size);
  }
}

}  // namespace
}  // namespace ht::test
