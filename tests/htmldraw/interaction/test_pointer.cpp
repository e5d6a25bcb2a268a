// Pointer input through the document's entry points on laid-out documents:
// hover, :active with its events, cursors, resize candidates and the
// selection following the pointer.
#include <gtest/gtest.h>

#include <climits>

#include "framework/controls.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/recording_adapter.h"
#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

class Pointer : public RunFixture {
 protected:
  void TearDown() override {
    if (doc) doc->SetScriptAdapter(nullptr);
  }
  // Lays out Body at the origin and marks every element drawn, as a paint
  // would.
  void Lay(const String& Body, const String& Css = String()) {
    if (doc) doc->SetScriptAdapter(nullptr);
    doc = LayoutDocument(u"<style>" + Css + u"</style><body style='margin:0'>" + Body + u"</body>", 800, 600);
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
    doc->SetScriptAdapter(&adapter);
  }
  bool Hovered(StringView Id) { return El(Id)->BaseStyle()->CurrentPC.Contains(pcHover); }
  TTextElement* Text(StringView Id) { return ObjectAs<TTextElement>(El(Id)->GetChild(0)); }
  TRecordingAdapter adapter;
};

TEST_F(Pointer, HoverLeavesOnlyWhatThePointerLeft) {
  Lay(u"<div id=outer style='height:100px'><div id=inner style='height:50px'></div></div>"
      u"<div id=other style='height:50px'></div>");
  doc->OnMouseMove(10, 10, {});
  EXPECT_EQ(doc->Event->Target, El(u"inner"));
  EXPECT_TRUE(Hovered(u"inner"));
  EXPECT_TRUE(Hovered(u"outer"));
  EXPECT_TRUE(doc->Body()->BaseStyle()->CurrentPC.Contains(pcHover));
  // Into the parent: the nested element only.
  doc->OnMouseMove(10, 70, {});
  EXPECT_EQ(doc->Event->Target, El(u"outer"));
  EXPECT_FALSE(Hovered(u"inner"));
  EXPECT_TRUE(Hovered(u"outer"));
  // To an unrelated element: the former chain up to the common ancestor.
  doc->OnMouseMove(10, 10, {});
  doc->OnMouseMove(10, 120, {});
  EXPECT_FALSE(Hovered(u"inner"));
  EXPECT_FALSE(Hovered(u"outer"));
  EXPECT_TRUE(Hovered(u"other"));
  EXPECT_TRUE(doc->Body()->BaseStyle()->CurrentPC.Contains(pcHover));
}

TEST_F(Pointer, PressAndReleaseActivateAndClick) {
  Lay(u"<div id=d style='height:40px' onmousedown='down()' onmouseup='up()' onclick='click()'></div>",
      u"div:active{color:red}");
  doc->OnMouseDown(5, 5, true, {ssLeft});
  EXPECT_TRUE(El(u"d")->BaseStyle()->CurrentPC.Contains(pcActive));
  doc->OnMouseDown(5, 5, false, {ssLeft});
  EXPECT_FALSE(El(u"d")->BaseStyle()->CurrentPC.Contains(pcActive));
  std::vector<String> div;
  for (const String& c : adapter.Calls)
    if (c.starts_with(u"run div")) div.push_back(c);
  EXPECT_EQ(div, (std::vector<String>{u"run div mousedown down()", u"run div mouseup up()", u"run div click click()"}));
}

TEST_F(Pointer, CursorsFromCss) {
  struct Case {
    const char16_t* css;
    TCursor cursor;
  } cases[] = {
      {u"crosshair", crCross}, {u"pointer", crHandPoint}, {u"text", crIBeam},   {u"help", crHelp},
      {u"w-resize", crSizeWE}, {u"e-resize", crSizeWE},   {u"n-resize", crSizeNS}, {u"s-resize", crSizeNS},
      {u"auto", crDefault},    {u"default", crDefault},
  };
  TOwned<TControl> host(NewObject<TControl>());
  for (const Case& c : cases) {
    Lay(String(u"<div id=x style='height:40px;cursor:") + c.css + u"'></div>");
    doc->Control = host.get();
    EXPECT_EQ(El(u"x")->CursorFromCSS(), c.cursor) << c.cursor;
    doc->OnMouseMove(5, 5, {});
    EXPECT_EQ(doc->Cursor, c.cursor) << c.cursor;
    EXPECT_EQ(host->Cursor(), c.cursor) << c.cursor;
    doc->Control = nullptr;
  }
}

TEST_F(Pointer, TheRightEdgeOfAResizableBoxOffersSizing) {
  Lay(u"<div id=r style='resize:horizontal;overflow:auto;width:100px;height:50px'></div>");
  doc->OnMouseMove(98, 10, {});
  EXPECT_EQ(doc->Cursor, crHSplit);
  EXPECT_EQ(doc->SizingElement, El(u"r"));
  doc->OnMouseMove(50, 10, {});
  EXPECT_EQ(doc->Cursor, crDefault);
  EXPECT_EQ(doc->SizingElement, nullptr);
  // With a button held the edge offers nothing.
  doc->OnMouseMove(98, 10, {ssLeft});
  EXPECT_NE(doc->Cursor, crHSplit);
}

TEST_F(Pointer, TheSelectionFollowsThePointer) {
  Lay(u"<p id=a style='margin:0'>hello world</p><p id=b style='margin:0'>second line</p>");
  TTextElement* a = Text(u"a");
  TTextElement* b = Text(u"b");
  TDocSelection* sel = doc->Selection;
  const float lineB = b->LineBlocks->GetBlock(0)->RealRect().Top + 2;
  // A press places the start at the word boundary nearest to the pointer.
  doc->OnMouseDown(3 * static_cast<int>(kCharWidth), 2, true, {ssLeft});
  EXPECT_EQ(sel->StartElement, a);
  EXPECT_EQ(sel->StartPos, a->NearestSpace(3 * kCharWidth, a->LineBlocks->GetBlock(0)));
  doc->OnMouseDown(3 * static_cast<int>(kCharWidth), 2, false, {});
  // A move with the left button moves the end.
  doc->OnMouseMove(2, static_cast<int>(lineB), {ssLeft});
  EXPECT_EQ(sel->StartElement, a);
  EXPECT_EQ(sel->EndElement, b);
  const int start = sel->StartPos;
  // A press with Shift keeps the start.
  doc->OnMouseDown(60, static_cast<int>(lineB), true, {ssLeft, ssShift});
  EXPECT_EQ(sel->StartElement, a);
  EXPECT_EQ(sel->StartPos, start);
  EXPECT_EQ(sel->EndElement, b);
  doc->OnMouseDown(60, static_cast<int>(lineB), false, {ssShift});
  // The bottom tenth below the last line: the document's last element.
  doc->OnMouseMove(30, 590, {ssLeft});
  EXPECT_EQ(sel->EndElement, b);
  EXPECT_EQ(doc->GetSelectedText().substr(0, 2), u"lo");
  // A plain press elsewhere starts again.
  doc->OnMouseDown(2, static_cast<int>(lineB), true, {ssLeft});
  EXPECT_EQ(sel->StartElement, b);
  EXPECT_TRUE(sel->Empty());
}

// Overlapping boxes: the one painted on top takes the pointer, in the hit
// search and in the move alike, whichever comes later in the document.
TEST_F(Pointer, TheTopmostBoxTakesThePointer) {
  struct Case {
    const char* what;
    const char16_t* body;
    int y;
    const char16_t* top;
  } cases[] = {
      {"a higher z-index over a later sibling",
       u"<div id=a style='position:relative;z-index:2;height:40px'></div>"
       u"<div id=b style='position:relative;top:-20px;height:40px'></div>",
       30, u"a"},
      {"equal layers: the later sibling",
       u"<div id=a style='position:relative;height:40px'></div>"
       u"<div id=b style='position:relative;top:-20px;height:40px'></div>",
       30, u"b"},
      {"a negative z-index goes under an earlier static box",
       u"<div id=a style='height:40px'></div>"
       u"<div id=b style='position:relative;z-index:-1;top:-20px;height:40px'></div>",
       30, u"a"},
      {"a positioned box over a later static one",
       u"<div id=a style='position:relative;height:40px'></div><div id=b style='margin-top:-20px;height:40px'></div>",
       30, u"a"},
      {"a float over a later block",
       u"<div id=a style='float:left;width:50px;height:40px'></div><div id=b style='height:20px'></div>", 5, u"a"},
      {"a z-index does not lift a box out of its stacking context",
       u"<div id=b style='position:relative;z-index:2;height:40px'></div>"
       u"<div id=a style='position:relative;z-index:1;top:-20px;height:40px'>"
       u"<div id=c style='position:relative;z-index:100;height:40px'></div></div>",
       30, u"b"},
      {"a plain box inside a raised context lies over a later positioned one",
       u"<div style='position:relative;z-index:2;height:40px'><div id=p style='height:40px'></div></div>"
       u"<div id=a style='position:relative;top:-20px;height:40px'></div>",
       30, u"p"},
      {"inside its context it lies over the context's box",
       u"<div id=b style='position:relative;z-index:2;height:40px'></div>"
       u"<div id=a style='position:relative;z-index:1;top:-20px;height:40px'>"
       u"<div id=c style='position:relative;z-index:-100;height:40px'></div></div>",
       50, u"c"},
      // Boxes in lines paint over the backgrounds of all blocks of their
      // unit, also of later ones.
      {"an inline-block overflowing into a later block",
       u"<div id=a style='height:10px'><span id=i style='display:inline-block;width:50px;height:40px'></span></div>"
       u"<div id=b style='height:40px'></div>",
       30, u"i"},
      {"a flex item overflowing into a later block",
       u"<div style='display:flex;height:10px'><div id=f style='width:50px;height:40px'></div></div>"
       u"<div id=b style='height:40px'></div>",
       30, u"f"},
      {"a later block beside the overflow",
       u"<div id=a style='height:10px'><span style='display:inline-block;width:50px;height:40px'></span></div>"
       u"<div id=b style='height:40px'></div><div style='height:400px'></div>",
       45, u"b"},
      {"a nested block under an earlier overflowing inline-block",
       u"<div style='height:10px'><span id=i style='display:inline-block;width:50px;height:40px'></span></div>"
       u"<div id=b style='height:40px'><div id=c style='height:40px'></div></div>",
       30, u"i"},
  };
  for (const Case& c : cases) {
    Lay(c.body);
    EXPECT_EQ(doc->GetElementAt(5, c.y, String(), String()), El(c.top)) << c.what;
    doc->OnMouseMove(5, c.y, {});
    EXPECT_EQ(doc->Event->Target, El(c.top)) << c.what;
    EXPECT_TRUE(Hovered(c.top)) << c.what;
  }
  // A box covered by another offers no resize zone at its edge.
  Lay(u"<div id=r style='resize:horizontal;overflow:auto;width:100px;height:40px'></div>"
      u"<div id=o style='position:relative;top:-40px;width:200px;height:40px'></div>");
  doc->EnableResize = true;
  doc->OnMouseMove(99, 10, {});
  EXPECT_EQ(doc->Event->Target, El(u"o"));
  EXPECT_EQ(doc->SizingElement, nullptr);
  EXPECT_NE(doc->Cursor, crHSplit);
}

TEST_F(Pointer, WildPointsAndDestroyedElements) {
  Lay(u"<div id=o style='height:100px'><div id=i style='height:50px'>x</div></div>");
  const int points[][2] = {{-5, -5}, {INT_MAX, INT_MAX}, {INT_MIN, 3}, {3, INT_MAX}, {790, 599}};
  for (const auto& p : points) {
    doc->OnMouseMove(p[0], p[1], {ssLeft});
    doc->OnMouseDown(p[0], p[1], true, {ssLeft, ssShift});
    doc->OnMouseDown(p[0], p[1], false, {});
    doc->OnMouseWheel({}, 120, TPoint{p[0], p[1]});
  }
  // The hovered and pressed element goes before the button comes up.
  doc->OnMouseDown(10, 10, true, {ssLeft});
  ASSERT_EQ(doc->PressedElement, El(u"i"));
  El(u"o")->DeleteChild(El(u"i"));
  EXPECT_EQ(doc->PressedElement, El(u"o"));
  EXPECT_EQ(doc->HoverElement, El(u"o"));
  doc->OnMouseMove(10, 10, {ssLeft});
  doc->OnMouseDown(10, 10, false, {});
  EXPECT_EQ(doc->GetElementAt(5000, 5000, String(), String()), nullptr);
}

// Pointer states restyle only the elements whose state changed: the work a
// press does must not grow with the document, and what it leaves must be
// what a whole style pass and layout give.
class PointerRestyle : public Pointer {
 protected:
  // Count paragraphs of 20 pixels, ids p0, p1, ...
  void LayParagraphs(int Count, const String& Css) {
    String body;
    for (int i = 0; i < Count; ++i)
      body += u"<p id=p" + IntToStr(i) + u" style='margin:0;height:20px'>text " + IntToStr(i) + u"</p>";
    Lay(u"<div id=wrap>" + body + u"</div>", Css);
  }
  // Colours, padding and boxes of every element.
  std::vector<std::vector<float>> Snapshot() {
    std::vector<std::vector<float>> r;
    for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
      TBaseElementStyle* s = e->BaseStyle();
      if (e->IsText() || !s) continue;
      r.push_back({static_cast<float>(s->TextColor()), static_cast<float>(s->BackgroundColor()),
                   e->OuterRect.Left, e->OuterRect.Top, e->OuterRect.Right, e->OuterRect.Bottom, e->RealLeft(),
                   e->RealTop(), e->InnerWidth});
    }
    return r;
  }
  // The snapshot after a whole style pass and layout.
  std::vector<std::vector<float>> WholePass() {
    doc->RecalcStyles();
    doc->RecalcLayout();
    return Snapshot();
  }
};

TEST_F(PointerRestyle, APressCostsTheSameOnALongDocument) {
  const char16_t* sheets[] = {
      u"",
      u"p:active{color:red}",
      u"p:hover{background:yellow} p:active{padding-left:4px}",
      u"#wrap p:active{color:blue} p:not(:hover){color:green}",
  };
  for (const char16_t* css : sheets) {
    SCOPED_TRACE(StringToUTF8(css));
    std::vector<int64_t> work;
    for (int n : {200, 2000}) {
      LayParagraphs(n, css);
      doc->OnMouseMove(700, 590, {});
      const int64_t before = TElement::StylesComputed;
      doc->OnMouseMove(5, 105, {});
      doc->OnMouseDown(5, 105, true, {ssLeft});
      EXPECT_TRUE(El(u"p5")->BaseStyle()->CurrentPC.Contains(pcActive));
      doc->OnMouseDown(5, 105, false, {ssLeft});
      work.push_back(TElement::StylesComputed - before);
    }
    EXPECT_EQ(work[0], work[1]);
    EXPECT_LT(work[1], 50);
  }
}

TEST_F(PointerRestyle, PressedStylesAreThoseOfAWholePass) {
  struct Case {
    const char16_t* css;
    bool recolours;  // whether the press changes the pressed paragraph's colour
  } cases[] = {
      {u"p{color:black} p:active{color:red; padding-left:6px}", true},
      {u"p{color:black} p:hover{color:blue} p:active{background:yellow}", false},
      // Read of an ancestor: the pressed chain's dependants follow.
      {u"p{color:black} div:active p{color:red; padding-top:3px}", true},
      {u"p{color:black} p:active::before{content:'>>'; color:red}", false},
      {u"p{color:black} p:active + p{color:red; height:30px}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.css));
    LayParagraphs(12, c.css);
    doc->OnMouseMove(5, 105, {});
    const uint32_t released = El(u"p5")->BaseStyle()->TextColor();
    EXPECT_EQ(Snapshot(), WholePass());
    doc->OnMouseDown(5, 105, true, {ssLeft});
    EXPECT_EQ(El(u"p5")->BaseStyle()->TextColor() != released, c.recolours);
    auto local = Snapshot();
    EXPECT_EQ(local, WholePass());
    doc->OnMouseDown(5, 105, false, {ssLeft});
    EXPECT_EQ(El(u"p5")->BaseStyle()->TextColor(), released);
    local = Snapshot();
    EXPECT_EQ(local, WholePass());
  }
}

}  // namespace
}  // namespace ht::test
