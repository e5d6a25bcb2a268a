// Overflow scroll bars on documents with a headless host control: when the
// bars take room and show, the second line breaking when the vertical bar
// appears, the clamped offsets, the bars' place on the host, wheel
// scrolling, ScrollIntoView, scrolled painting, and the content areas
// placed boxes report to the document.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/controls.h"
#include "framework/scrollbox.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/recording_adapter.h"
#include "htmldraw/runtestutil.h"
#include "support/box_dump.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

class Overflow : public RunFixture {
 protected:
  void TearDown() override {
    if (doc) doc->SetScriptAdapter(nullptr);
    doc.reset();  // the bars belong to the host: the document goes first
  }
  // Parses Body into a margin-less body, hosts the document on the test's
  // control (unless Hosted is false) and lays it out.
  void Lay(const String& Body, bool Hosted = true, int Width = 400, int Height = 300,
           const THtCanvasClass* Canvas = TMeasureCanvas::StaticClass()) {
    doc = NewDocument(Canvas);
    doc->Parse(u"<body style='margin:0'>" + Body + u"</body>", heUTF16, 0);
    if (Hosted) doc->Control = host.get();
    doc->CalcSize(Width, Height);
  }
  TOverflowData* Data(StringView Id) { return El(Id)->OverflowData; }
  std::string Bounds(const TControl* C) {
    return ProbeNum(C->X()) + "," + ProbeNum(C->Y()) + " " + ProbeNum(C->Width()) + "x" + ProbeNum(C->Height());
  }
  TOwned<TControl> host{NewObject<TControl>(nullptr)};
};

// Twenty four-letter words: five to a 200 px line, four to a 188 px one.
const String kWords = [] {
  String s;
  for (int i = 0; i < 20; ++i) s += u"abcd ";
  return s;
}();

// Auto bars over content that fits take no room and never show; a scroll
// bar always takes its room; tall or wide content brings the auto bar.
TEST_F(Overflow, WhenBarsTakeRoomAndShow) {
  struct TCase {
    const char* Name;
    const char16_t* Style;
    const char16_t* Content;
    float VBarWidth, HBarHeight;
    bool VShown, HShown;
  } cases[] = {
      {"auto, content fits", u"overflow:auto", u"<div style='height:20px'></div>", 0, 0, false, false},
      {"overflow-y scroll, short content", u"overflow-y:scroll", u"<div style='height:20px'></div>", 12, 0, true, false},
      {"auto, tall content", u"overflow:auto", u"<div style='height:300px'></div>", 12, 0, true, false},
      {"auto, wide content", u"overflow:auto", u"<div style='width:300px;height:20px'></div>", 0, 12, false, true},
      {"visible", u"overflow:visible", u"<div style='height:300px'></div>", 0, 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lay(u"<div id=s style='width:200px;height:100px;" + String(c.Style) + u"'>" + c.Content + u"</div>");
    TElement* s = El(u"s");
    EXPECT_EQ(s->VScrollBarWidth(), c.VBarWidth);
    EXPECT_EQ(s->HScrollBarHeight(), c.HBarHeight);
    EXPECT_EQ(s->InnerWidth, 200 - c.VBarWidth);
    doc->UpdatePositions();
    TOverflowData* o = s->OverflowData;
    EXPECT_EQ(o != nullptr, String(c.Style) != u"overflow:visible");
    if (!o) continue;
    EXPECT_TRUE(s->Flags.Contains(efHasOverflow) && doc->Body()->Flags.Contains(efHasOverflow));
    EXPECT_EQ(o->VBar->Visible(), c.VShown);
    EXPECT_EQ(o->HBar->Visible(), c.HShown);
    EXPECT_FALSE(o->VBar->TabStop());
    EXPECT_EQ(o->VBar->Owner(), host.get());
    EXPECT_EQ(o->VBar->Parent(), host.get());
  }
}

// The vertical bar appears during layout: the lines are broken again in the
// content box 12 px narrower (five words a line become four).
TEST_F(Overflow, LinesBreakAgainWhenTheVerticalBarAppears) {
  const String body = u"<div id=s style='width:200px;height:48px;overflow:auto'>" + kWords + u"</div>";
  Lay(body, false);  // no host control: no bar
  EXPECT_EQ(BoxDump(El(u"s")),
            "div#s at (0,0) 200x48 content 200x48\n"
            "  line 0 y=0 h=16 asc=12.8 w=192\n"
            "  line 1 y=16 h=16 asc=12.8 w=192\n"
            "  line 2 y=32 h=16 asc=12.8 w=192\n"
            "  line 3 y=48 h=16 asc=12.8 w=192\n"
            "  #text \"" + StringToUTF8(kWords) + "\" at (0,0) 0x0 content 0x0\n");
  Lay(body);
  EXPECT_EQ(BoxDump(El(u"s")),
            "div#s at (0,0) 200x48 content 188x48\n"
            "  line 0 y=0 h=16 asc=12.8 w=152\n"
            "  line 1 y=16 h=16 asc=12.8 w=152\n"
            "  line 2 y=32 h=16 asc=12.8 w=152\n"
            "  line 3 y=48 h=16 asc=12.8 w=152\n"
            "  line 4 y=64 h=16 asc=12.8 w=152\n"
            "  #text \"" + StringToUTF8(kWords) + "\" at (0,0) 0x0 content 0x0\n");
  TOverflowData* o = Data(u"s");
  EXPECT_EQ(o->VBar->Max(), 80);
  EXPECT_EQ(o->VBar->ViewportSize(), 48);
  // A second layout keeps the bar and breaks the same way.
  doc->CalcSize(400, 300);
  EXPECT_EQ(El(u"s")->SelfFlow->LineCount(), 5);
}

// Offsets stop at Max - ViewportSize and never go below 0; writing the
// current offset repaints nothing.
TEST_F(Overflow, OffsetsAreClamped) {
  Lay(u"<div id=s style='width:200px;height:50px;overflow:auto'><div style='width:240px;height:20px'></div></div>");
  int repaints = 0;
  doc->OnRepaint = [&](TObject*) { ++repaints; };
  TElement* s = El(u"s");
  s->SetScrollLeft(1000);
  EXPECT_EQ(s->ScrollLeft(), 40);
  EXPECT_EQ(Data(u"s")->HBar->Value(), 40);
  EXPECT_EQ(repaints, 1);
  s->SetScrollLeft(40);
  EXPECT_EQ(repaints, 1);
  s->SetScrollLeft(-5);
  EXPECT_EQ(s->ScrollLeft(), 0);
  EXPECT_EQ(repaints, 2);
  // Nothing to scroll vertically.
  s->SetScrollTop(10);
  EXPECT_EQ(s->ScrollTop(), 0);
  // A horizontal scroll bar over content narrower than the viewport has a
  // negative range; the offset still stays at 0.
  Lay(u"<div id=s style='width:200px;height:50px;overflow-x:scroll'><div style='width:20px;height:20px'></div></div>");
  El(u"s")->SetScrollLeft(10);
  EXPECT_EQ(El(u"s")->ScrollLeft(), 0);
}

// Without a host control there is nothing to show and nothing to scroll; in
// a paged document no bar takes room or shows.
TEST_F(Overflow, NoBarsWithoutHostOrOnPages) {
  const String body = u"<div id=s style='width:200px;height:50px;overflow:scroll'><div style='height:200px'></div></div>";
  Lay(body, false);
  EXPECT_EQ(Data(u"s"), nullptr);
  EXPECT_EQ(El(u"s")->VScrollBarWidth(), 0);
  El(u"s")->SetScrollTop(20);
  EXPECT_EQ(El(u"s")->ScrollTop(), 0);

  Lay(body);
  doc->UpdatePositions();
  TOverflowData* o = Data(u"s");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->VBar->Visible());
  doc->Paged = true;
  doc->PageBottom = 10000;
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efCompletelyDrawn);
  doc->CalcSize(400, 300);
  doc->UpdatePositions();
  EXPECT_FALSE(o->VBar->Visible());
  EXPECT_FALSE(o->HBar->Visible());
  EXPECT_EQ(El(u"s")->VScrollBarWidth(), 0);
  EXPECT_EQ(El(u"s")->InnerWidth, 200);
}

// The bars sit inside the borders at the right and bottom of the padding
// box, in the host's coordinates, and follow the document's scrolling.
TEST_F(Overflow, BarsArePlacedOnTheHost) {
  Lay(u"<div style='height:30px'></div><div id=s style='margin-left:10px;width:200px;height:100px;"
      u"border:2px solid;padding:3px;overflow:scroll'><div style='width:400px;height:300px'></div></div>");
  doc->UpdatePositions();
  TOverflowData* o = Data(u"s");
  // The vertical bar is inside the declared width, the horizontal one below
  // the declared height: the padding box runs from (12, 32) to (218, 150).
  EXPECT_EQ(Bounds(o->VBar), "206,32 12x106");
  EXPECT_EQ(Bounds(o->HBar), "12,138 194x12");
  doc->SetScrollTop(20);
  doc->UpdatePositions();
  EXPECT_EQ(Bounds(o->VBar), "206,12 12x106");
  EXPECT_EQ(Bounds(o->HBar), "12,118 194x12");
}

// Bars leave the host with their element: hidden by a style change, or
// inside a subtree that is no longer displayed.
TEST_F(Overflow, HiddenElementsTakeTheirBarsOff) {
  Lay(u"<div id=p><div id=s style='height:50px;overflow-y:scroll'></div></div>");
  doc->UpdatePositions();
  TOverflowData* o = Data(u"s");
  ASSERT_TRUE(o->VBar->Visible());
  El(u"s")->SetAttribute(u"style", u"height:50px;overflow-y:scroll;visibility:hidden");
  doc->CalcStyle(doc->Styles);
  EXPECT_FALSE(o->VBar->Visible());
  El(u"s")->SetAttribute(u"style", u"height:50px;overflow-y:scroll");
  doc->CalcSize(400, 300);
  doc->UpdatePositions();
  ASSERT_TRUE(o->VBar->Visible());
  El(u"p")->SetAttribute(u"style", u"display:none");
  doc->CalcSize(400, 300);
  doc->UpdatePositions();
  EXPECT_FALSE(o->VBar->Visible());
}

// Dragging a bar moves the content, asks for a repaint and runs the
// element's scroll handler at once.
TEST_F(Overflow, BarChangesScrollTheElement) {
  Lay(u"<div id=s style='width:200px;height:50px;overflow:auto' onscroll='moved()'>"
      u"<div style='height:200px'></div></div>");
  TRecordingAdapter adapter;
  doc->SetScriptAdapter(&adapter);
  doc->NeedRepaint = false;
  Data(u"s")->VBar->SetValue(70);
  EXPECT_EQ(El(u"s")->ScrollTop(), 70);
  EXPECT_TRUE(doc->NeedRepaint);
  ASSERT_EQ(adapter.Calls.size(), 1u);
  EXPECT_EQ(adapter.Calls[0], u"run div scroll moved()");
}

// The wheel scrolls every scrollable element under the pointer by a tenth
// of its delta, nested ones included.
TEST_F(Overflow, WheelScrollsNestedElements) {
  Lay(u"<div id=outer style='width:300px;height:100px;overflow:auto'>"
      u"<div id=inner style='width:200px;height:50px;overflow-y:scroll'><div style='height:500px'></div></div>"
      u"<div style='height:500px'></div></div><div id=other style='height:100px;overflow:auto'>"
      u"<div style='height:500px'></div></div>");
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);  // as a paint would
  // The outer element scrolls first; the inner one, moved up by 30, is
  // still under the pointer.
  doc->OnMouseWheel({}, -300, TPoint{20, 10});
  EXPECT_EQ(El(u"outer")->ScrollTop(), 30);
  EXPECT_EQ(El(u"inner")->ScrollTop(), 30);
  EXPECT_EQ(El(u"other")->ScrollTop(), 0);
  doc->OnMouseWheel({}, 120, TPoint{20, 10});
  EXPECT_EQ(El(u"outer")->ScrollTop(), 18);
  EXPECT_EQ(El(u"inner")->ScrollTop(), 18);
  // Below the inner element only the outer one scrolls.
  doc->OnMouseWheel({}, -100, TPoint{250, 60});
  EXPECT_EQ(El(u"outer")->ScrollTop(), 28);
  EXPECT_EQ(El(u"inner")->ScrollTop(), 18);
}

// ScrollIntoView brings a descendant's box into the element's height, its
// top winning when it is taller.
TEST_F(Overflow, ScrollIntoView) {
  String rows;
  for (int i = 0; i < 10; ++i) rows += u"<div id=r" + IntToStr(i) + u" style='height:30px'></div>";
  Lay(u"<div id=s style='height:100px;overflow:auto'>" + rows + u"<div id=tall style='height:300px'></div></div>"
      u"<div id=out></div>");
  TElement* s = El(u"s");
  s->ScrollIntoView(El(u"r8"));  // 240 .. 270
  EXPECT_EQ(s->ScrollTop(), 170);
  s->ScrollIntoView(El(u"r1"));  // 30 .. 60
  EXPECT_EQ(s->ScrollTop(), 30);
  s->ScrollIntoView(El(u"r2"));  // in view already
  EXPECT_EQ(s->ScrollTop(), 30);
  s->ScrollIntoView(El(u"tall"));  // 300 .. 600: its top
  EXPECT_EQ(s->ScrollTop(), 300);
  s->ScrollIntoView(El(u"out"));  // not a descendant
  EXPECT_EQ(s->ScrollTop(), 300);
}

// Scrolled content paints moved by the offsets, and the pointer finds what
// is painted there.
TEST_F(Overflow, ScrolledContentPaintsAndHitsMoved) {
  Lay(u"<div id=s style='width:200px;height:50px;overflow:auto'><div style='height:40px'>top</div>"
      u"<div id=low style='height:100px'>low</div></div>",
      true, 400, 300, TProbeCanvas::StaticClass());
  El(u"s")->SetScrollTop(30);
  // "top" went above the clipped box; "low" moved from 40 to 10.
  EXPECT_EQ(ProbeLines(PaintDocument(doc.get()), {"DrawString"}),
            "DrawString \"low\" at=(0,10) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
  EXPECT_EQ(doc->GetElementAt(5, 15, u"div", u""), El(u"low"));
}

// Placed boxes report their area to the document's content size: through
// their transform, only on axes no container clips, and never for fixed
// boxes.
TEST_F(Overflow, ContentAreas) {
  Lay(u"<div style='width:100px;height:100px;transform:rotate(45deg)'></div>", false, 100, 50);
  const float corner = 50 + 50 * std::sqrt(2.0f);
  // The width reaches the document through the body's content rectangle,
  // which keeps whole pixels.
  EXPECT_EQ(doc->ContentWidth, std::ceil(corner));
  EXPECT_NEAR(doc->ContentHeight, corner, 0.01);

  Lay(u"<div style='height:50px;overflow-y:hidden'>"
      u"<div style='width:100px;height:100px;transform:rotate(45deg)'></div></div>", false, 100, 50);
  EXPECT_EQ(doc->ContentWidth, std::ceil(corner));
  EXPECT_EQ(doc->ContentHeight, 50);

  Lay(u"<div style='position:absolute;top:500px;height:10px;width:10px'></div>", false, 100, 50);
  EXPECT_EQ(doc->ContentHeight, 510);
  Lay(u"<div style='position:fixed;top:500px;left:300px;height:10px;width:10px'></div>", false, 100, 50);
  EXPECT_EQ(doc->ContentHeight, 50);
  EXPECT_EQ(doc->ContentWidth, 100);
}

// A running element is laid out for the pages' margins, never in the flow
// of the content: however large, it leaves the content size alone.
TEST_F(Overflow, RunningElementsReportNoContentArea) {
  for (bool paged : {false, true}) {
    SCOPED_TRACE(paged);
    doc = NewDocument();
    doc->Paged = paged;
    doc->Parse(u"<body style='margin:0'><div id=r style='position:running(heading);width:3000px;height:2000px'>H</div>"
               u"<p style='margin:0;height:20px'>a</p></body>",
               heUTF16, 0);
    doc->CalcSize(100, 50);
    EXPECT_EQ(doc->ContentWidth, 100);
    EXPECT_EQ(doc->ContentHeight, 50);
  }
}


// A horizontal bar decided after the content is laid out takes its room
// below the content at once: the first layout gives the box, its line in
// the parent and what follows the height that a layout starting with the
// bar gives, and a second layout changes nothing (a documentation page's
// wide code blocks left the next blocks 12 px too high until one did).
TEST_F(Overflow, AHorizontalBarTakesItsRoomInTheFirstLayout) {
  struct TCase {
    const char* Name;
    const char16_t* Box;  // #s, then a 10 px block #n
    float BoxHeight;      // #s's margin box, bar included
  } cases[] = {
      {"auto, wide content",
       u"<div id=s style='width:200px;overflow-x:auto'><div style='width:300px;height:20px'></div></div>", 32},
      {"scroll, narrow content",
       u"<div id=s style='width:200px;overflow-x:scroll'><div style='width:30px;height:20px'></div></div>", 32},
      {"a code block", u"<pre id=s style='width:200px;overflow-x:auto;padding:5px;border:1px solid;margin:0'>"
                       u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nbb</pre>",
       50},
      {"an inline block", u"<div id=s style='display:inline-block;width:200px;overflow-x:auto'>"
                          u"<div style='width:300px;height:20px'></div></div>",
       32},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lay(u"<div id=c>" + String(c.Box) + u"<div id=n style='height:10px'></div></div>");
    const std::string first = BoxDump(El(u"c"), true);
    EXPECT_EQ(El(u"s")->HScrollBarHeight(), 12);
    EXPECT_EQ(El(u"s")->OuterRect.Height(), c.BoxHeight);
    EXPECT_EQ(El(u"n")->OuterRect.Top, c.BoxHeight);
    EXPECT_EQ(El(u"c")->OuterRect.Height(), c.BoxHeight + 10);
    doc->CalcSize(400, 300);
    EXPECT_EQ(BoxDump(El(u"c"), true), first);
  }
  // The bar goes when the content narrows, and its room with it.
  Lay(u"<div id=c><div id=s style='width:200px;overflow-x:auto'><div id=w style='width:300px;height:20px'></div>"
      u"</div><div id=n style='height:10px'></div></div>");
  El(u"w")->SetAttribute(u"style", u"width:100px;height:20px");
  doc->CalcStyle(doc->Styles);
  doc->CalcSize(400, 300);
  EXPECT_EQ(El(u"s")->HScrollBarHeight(), 0);
  EXPECT_EQ(El(u"n")->OuterRect.Top, 20);
}

}  // namespace
}  // namespace ht::test
