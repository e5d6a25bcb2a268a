// Dragging, dropping into sortable containers and interactive resizing,
// driven through the document's pointer entry points on laid-out documents
// (body margin 0, so viewport and document points agree). A recording
// script adapter shows the queued drag events in order.
#include <gtest/gtest.h>

#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmlcss/transforms.h"
#include "htmldraw/recording_adapter.h"
#include "htmldraw/runtestutil.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

int RoundTo(float V) { return static_cast<int>(std::lround(V)); }

class DragTest : public RunFixture {
 protected:
  void TearDown() override {
    if (doc) doc->SetScriptAdapter(nullptr);
  }
  void Lay(const String& Body, bool WithAdapter = true) {
    if (doc) doc->SetScriptAdapter(nullptr);
    doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>", 800, 600);
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
    adapter.Calls.clear();
    if (WithAdapter) doc->SetScriptAdapter(&adapter);
  }
  void Press(int X, int Y, TShiftState Extra = {}) {
    TShiftState s = Extra;
    s.Include(ssLeft);
    doc->OnMouseDown(X, Y, true, s);
  }
  void Move(int X, int Y, TShiftState Extra = {}) {
    TShiftState s = Extra;
    s.Include(ssLeft);
    doc->OnMouseMove(X, Y, s);
  }
  void Release(int X, int Y) { doc->OnMouseDown(X, Y, false, {ssLeft}); }
  // A drag from (X, Y) by (DX, DY) in two moves.
  void Drag(int X, int Y, int DX, int DY) {
    Press(X, Y);
    Move(X + DX / 2 + (DX > 0 ? 11 : DX < 0 ? -11 : 0), Y + DY / 2);
    Move(X + DX, Y + DY);
    Release(X + DX, Y + DY);
  }
  std::string Calls() {
    std::string s;
    for (const String& c : adapter.Calls) s += StringToUTF8(c) + "\n";
    return s;
  }
  // The ids of Container's element children in order.
  std::string Order(StringView Container) {
    std::string s;
    TElement* c = El(Container);
    for (int i = 0; i < c->Count(); ++i)
      if (!c->GetChild(i)->IsText()) s += StringToUTF8(c->GetChild(i)->GetAttribute(u"id"));
    return s;
  }
  TRecordingAdapter adapter;
};

// --- handles ---

TEST(SizingHandles, ZonesAroundARectangle) {
  const TRectF r{0, 0, 100, 50};
  struct Case {
    float x, y;
    int code;
  } cases[] = {
      {0, 0, 1},    {-4, -4, 1},  {8, 8, 1},    {-5, 0, 0},   {0, -5, 0},  {50, 0, 2},  {54, -4, 2},
      {55, 0, 0},   {100, 0, 3},  {104, 8, 3},  {92, -4, 3},  {0, 25, 4},  {-4, 29, 4}, {8, 21, 4},
      {0, 30, 0},   {100, 25, 5}, {92, 25, 5},  {105, 25, 0}, {0, 50, 6},  {8, 42, 6},  {-4, 54, 6},
      {50, 50, 7},  {46, 54, 7},  {50, 41, 0},  {100, 50, 8}, {104, 54, 8}, {92, 42, 8}, {50, 25, 0},
      {20, 20, 0},
      // A small box: the corner wins over the middle handle it overlaps.
  };
  for (const Case& c : cases) EXPECT_EQ(SizingHandleAt(r, c.x, c.y), c.code) << c.x << "," << c.y;
  EXPECT_EQ(SizingHandleAt(TRectF{0, 0, 10, 10}, 5, 0), 1);
  EXPECT_EQ(SizingHandleAt(TRectF{0, 0, 10, 10}, 10, 5), 3);
}

TEST(SizingHandles, Cursors) {
  const TCursor expected[] = {crDefault, crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE,
                              crSizeWE,  crSizeNESW, crSizeNS, crSizeNWSE, crDefault};
  for (int code = 0; code <= 9; ++code) EXPECT_EQ(SizingCursor(code), expected[code]) << code;
  EXPECT_EQ(SizingCursor(-1), crDefault);
}

// --- dragging ---

TEST_F(DragTest, DragStartsPastTenPixels) {
  Lay(u"<div id=d draggable=true ondragstart='s()' style='height:40px;width:100px'></div>");
  Press(20, 20);
  EXPECT_EQ(doc->DragElement, El(u"d"));
  Move(30, 30);
  EXPECT_FALSE(El(u"d")->Flags.Contains(efDragMoved));
  EXPECT_EQ(Calls().find("dragstart"), std::string::npos);
  Move(31, 20);
  Move(40, 25);
  EXPECT_TRUE(El(u"d")->Flags.Contains(efDragMoved));
  EXPECT_EQ(Calls(), "run div dragstart s()\n");
  EXPECT_EQ(doc->DragX, 20);
  EXPECT_EQ(doc->DragY, 5);
}

TEST_F(DragTest, RelativeElementGetsItsNewLeft) {
  Lay(u"<div id=d draggable=true style='position:relative;left:10px;height:40px;width:100px'></div>");
  Drag(20, 20, 30, 0);
  EXPECT_NE(El(u"d")->GetAttribute(u"style").find(u"left:40px"), String::npos)
      << StringToUTF8(El(u"d")->GetAttribute(u"style"));
  EXPECT_EQ(El(u"d")->BaseStyle()->fPosition, epRelative);
  EXPECT_EQ(doc->DragX, 0);
}

TEST_F(DragTest, StaticElementWithTransformGetsATranslateInItsInlineStyleOnly) {
  Lay(u"<div id=d draggable=true style='transform:translate(5px, 0);height:40px;width:100px'></div>");
  const String before = El(u"d")->GetAttribute(u"style");
  Drag(20, 20, 30, 12);
  TElement* d = El(u"d");
  EXPECT_EQ(d->GetAttribute(u"style"), before);
  doc->RecalcStyles();
  TTransform t;
  d->BaseStyle()->GetTransform(t, false);
  ASSERT_TRUE(t.TranslateX(false));
  EXPECT_EQ(t.TranslateX(false)->ToPixels(), 35);
  EXPECT_EQ(t.TranslateY(false)->ToPixels(), 12);
  EXPECT_EQ(d->BaseStyle()->fPosition, epStatic);
}

TEST_F(DragTest, DropIsQueuedBeforeDragEndAndTheHostHearsOnce) {
  Lay(u"<div id=t ondrop='dropped()' style='height:100px'>"
      u"<div id=d draggable=true ondragend='ended()' style='height:20px;width:50px'></div></div>");
  int ends = 0;
  doc->OnElementDragEnd = [&](TElement* E, const TPoint&) {
    EXPECT_EQ(E, El(u"d"));
    ++ends;
  };
  Drag(10, 10, 100, 40);
  EXPECT_EQ(ends, 1);
  const std::string calls = Calls();
  ASSERT_NE(calls.find("dropped()"), std::string::npos) << calls;
  EXPECT_LT(calls.find("dropped()"), calls.find("ended()"));
}

TEST_F(DragTest, EnterAndLeaveOnlyWithAScriptAdapter) {
  const String body = u"<div id=a ondragenter='inA()' ondragleave='outA()' style='height:50px'></div>"
                      u"<div id=b ondragenter='inB()' style='height:50px'></div>"
                      u"<div id=d draggable=true style='height:20px;width:50px'></div>";
  {
    // No adapter class either: the document has no script adapter.
    TRef<IHtGlobal> g = GetHtGlobal();
    CHtScriptAdapter saved = g->GetScriptAdapterClass();
    g->SetScriptAdapterClass(nullptr);
    Lay(body, false);
    Press(10, 110);
    Move(10, 20);
    EXPECT_TRUE(doc->DragOverList.empty());
    Release(10, 20);
    g->SetScriptAdapterClass(saved);
  }

  Lay(body);
  Press(10, 110);
  Move(10, 20);
  EXPECT_FALSE(doc->DragOverList.empty());
  Move(10, 70);
  Release(10, 70);
  const std::string calls = Calls();
  // Entering the new element comes before leaving the old one.
  EXPECT_EQ(calls, "run div dragenter inA()\nrun div dragenter inB()\nrun div dragleave outA()\n");
  EXPECT_TRUE(doc->DragOverList.empty());
}

// --- sortable containers ---

const char16_t kItems[] =
    u"<div id=s class=sortable style='height:40px'>"
    u"<i id=a draggable=true style='display:inline-block;width:50px;height:20px'></i>"
    u"<i id=b draggable=true style='display:inline-block;width:50px;height:20px'></i>"
    u"<i id=c draggable=true style='display:inline-block;width:50px;height:20px'></i></div>";

TEST_F(DragTest, SortableDropBeforeOrAfterTheItemUnderThePoint) {
  // c (100..150) by -45: the point 55 plus half a width is left of b's
  // right edge, so c goes before b.
  Lay(kItems);
  Drag(110, 10, -45, 0);
  EXPECT_EQ(Order(u"s"), "acb");
  // a (0..50) by 80: 80 + 25 is past b's right edge, so a goes after b.
  Lay(kItems);
  Drag(10, 10, 80, 0);
  EXPECT_EQ(Order(u"s"), "bac");
}

TEST_F(DragTest, SortableItemsStartTheirTransitionsWhereTheyWere) {
  Lay(String(kItems) + u"<style>i{position:relative;transition:left 10s, top 10s}</style>");
  Drag(10, 10, 80, 0);
  ASSERT_EQ(Order(u"s"), "bac");
  // b moved from 50 to 0, a from 0 (dragged by 80) to 50, c stayed: each
  // transition starts at the old place less the new one.
  const struct {
    const char16_t* id;
    float left;
  } expected[] = {{u"b", 50}, {u"a", 80 - 50}};
  for (const auto& e : expected) {
    float left = -1;
    EXPECT_TRUE(El(e.id)->BaseStyle()->TransitionNumber(cspLeft, left)) << StringToUTF8(e.id);
    EXPECT_NEAR(left, e.left, 0.5) << StringToUTF8(e.id);
  }
  float left = 0;
  EXPECT_FALSE(El(u"c")->BaseStyle()->TransitionNumber(cspLeft, left) && left != 0);
}

TEST_F(DragTest, SortableDropIntoAnotherContainerOrAppended) {
  const String two = String(kItems) +
                     u"<div id=t class=sortable style='height:40px'>"
                     u"<i id=x style='display:inline-block;width:50px;height:20px'></i>"
                     u"<i id=y style='display:inline-block;width:50px;height:20px'></i></div>"
                     u"<div id=u class=sortable style='height:40px'></div>";
  Lay(two);
  // a to (70, 50): over y in the second container, before it.
  Drag(10, 10, 60, 40);
  EXPECT_EQ(Order(u"s"), "bc");
  EXPECT_EQ(Order(u"t"), "xay");
  // b into the empty third container: appended.
  Lay(two);
  Drag(60, 10, 0, 80);
  EXPECT_EQ(Order(u"u"), "b");
}

TEST_F(DragTest, SortableItemIsNeverDroppedIntoItself) {
  Lay(u"<div id=s class=sortable style='height:60px'>"
      u"<div id=a class=sortable draggable=true style='height:40px;width:100px'><i id=n></i></div>"
      u"<div id=b style='height:10px'></div></div>");
  Drag(20, 10, 20, 5);
  EXPECT_EQ(El(u"a")->Parent(), El(u"s"));
  EXPECT_FALSE(El(u"s")->HasAsParent(El(u"a")));
}

// A stand-in for the tables' grouping: records what Ungroup is asked.
class TUngroupTable : public TTableElement {
  HT_CLASS(TUngroupTable, THtNodeClass)
 public:
  void Ungroup(const String& ColName, int NewIndex) override {
    Calls.push_back(ColName + u"@" + IntToStr(NewIndex));
  }
  static std::vector<String> Calls;
};
std::vector<String> TUngroupTable::Calls;
auto TUngroupTable::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TUngroupTable> meta(u"TUngroupTable", TTableElement::StaticClass());
  return &meta;
}
const TClass* TUngroupTable::ClassType() const noexcept { return StaticClass(); }

TEST_F(DragTest, GroupTagDroppedOnAHeaderUngroupsTheTable) {
  RegisterElementClass(u"table", TUngroupTable::StaticClass());
  struct TRestore {
    ~TRestore() { RegisterElementClass(u"table", TTableElement::StaticClass()); }
  } restore;
  TUngroupTable::Calls.clear();
  const String body = u"<table><tr><th id=h1 field=name>Name</th><th id=h2>Age</th></tr></table>"
                      u"<div id=box><span id=tag class=group-tag field=name draggable=true "
                      u"style='display:inline-block;width:40px;height:16px'>tag</span></div>";
  // Dropped beside the table: nothing happens to either.
  Lay(body);
  TRectF t = El(u"tag")->GetBoundingClientRect();
  Drag(RoundTo(t.Left + 5), RoundTo(t.Top + 5), 300, 0);
  EXPECT_TRUE(TUngroupTable::Calls.empty());
  EXPECT_EQ(El(u"tag")->Parent(), El(u"box"));
  // Dropped on the second header cell: ungrouped at its column, and gone.
  Lay(body);
  t = El(u"tag")->GetBoundingClientRect();
  const TRectF h = El(u"h2")->GetBoundingClientRect();
  const int x = RoundTo(t.Left + 5), y = RoundTo(t.Top + 5);
  Drag(x, y, RoundTo(h.Left + 3) - x, RoundTo(h.Top + 3) - y);
  EXPECT_EQ(TUngroupTable::Calls, (std::vector<String>{u"name@1"}));
  EXPECT_EQ(El(u"box")->Count(), 0);
}

// --- resizing ---

TEST_F(DragTest, ImageResizeKeepsItsRatioUnlessShiftWasHeld) {
  for (bool shift : {false, true}) {
    Lay(u"<img id=i style='display:inline-block;width:100px;height:50px;resize:both'>");
    doc->ProportionalImageResize = true;
    TElement* img = El(u"i");
    doc->OnMouseMove(99, 25, {});
    ASSERT_EQ(doc->SizingElement, img);
    Press(99, 25, shift ? TShiftState{ssShift} : TShiftState{});
    EXPECT_TRUE(img->Flags.Contains(efHSizeTracking));
    Move(150, 25);
    EXPECT_EQ(img->UserWidth(), 150);
    EXPECT_EQ(img->UserHeight(), shift ? 0 : 75);
    EXPECT_EQ(doc->Cursor, crSizeWE);
    Release(150, 25);
    // With Shift the release crops the picture instead of scaling it: the
    // element without a picture keeps its declared size.
    const String style = img->GetAttribute(u"style");
    EXPECT_EQ(style.find(u"width:150px") != String::npos, !shift) << StringToUTF8(style);
    EXPECT_EQ(style.find(u"height:75px") != String::npos, !shift) << StringToUTF8(style);
    EXPECT_FALSE(img->Flags.Contains(efHSizeTracking));
  }
}

TEST_F(DragTest, DesignerHandlesResizeFromTheirSide) {
  Lay(u"<div style='height:100px'></div><div id=d style='width:100px;height:50px;resize:both'></div>");
  TElement* d = El(u"d");
  d->Flags.Include(efDesignerSelected);
  // The bottom-left corner: 0, 150.
  doc->OnMouseMove(2, 148, {});
  EXPECT_EQ(doc->Cursor, crSizeNESW);
  ASSERT_EQ(doc->SizingElement, d);
  Press(2, 148);
  EXPECT_EQ(doc->SizingHandle, 6);
  EXPECT_TRUE(d->Flags.Contains(efHSizeTracking));
  EXPECT_TRUE(d->Flags.Contains(efVSizeTracking));
  // From the left handle the width is the right edge less the point, from
  // the bottom one the point less the top.
  Move(32, 160);
  EXPECT_EQ(d->UserWidth(), 100 - 32);
  EXPECT_EQ(d->UserHeight(), 160 - 100);
  EXPECT_EQ(doc->Cursor, crSizeNESW);
}

TEST_F(DragTest, TinyWidthAfterALargeOneIsRefused) {
  Lay(u"<div id=d style='width:100px;height:50px;resize:both'></div>");
  TElement* d = El(u"d");
  d->BeginSizing(true, false, 100, 25);
  d->TrackSizing(150, 25);
  EXPECT_EQ(d->UserWidth(), 150);
  d->TrackSizing(5, 25);
  EXPECT_EQ(d->UserWidth(), 150);
  d->TrackSizing(12, 25);
  EXPECT_EQ(d->UserWidth(), 12);
  d->TrackSizing(5, 25);
  EXPECT_EQ(d->UserWidth(), 5);
  // Points far outside never give sizes below 1 px or overflow.
  d->BeginSizing(true, true, 100, 25);
  d->TrackSizing(-1e30f, -1e30f);
  EXPECT_EQ(d->UserWidth(), 1);
  EXPECT_EQ(d->UserHeight(), 1);
  d->TrackSizing(1e30f, NAN);
  EXPECT_GE(d->UserWidth(), 1);
  EXPECT_GE(d->UserHeight(), 1);
}

// A box inside a transformed container is resized where it is drawn: the
// pointer is carried into the box's space through the inverse of each
// ancestor's transform, as hit testing carries it, so the edge follows the
// pointer. The container stands at (200, 200) and turns about its top-left
// corner; At gives the page point of a point of the box.
TEST_F(DragTest, ResizingUnderATransformFollowsThePointer) {
  struct Case {
    const char16_t* Transform;
    float A, B, C, D;  // page = (200 + A u + C v, 200 + B u + D v)
  } cases[] = {
      {u"none", 1, 0, 0, 1},
      {u"scale(2)", 2, 0, 0, 2},
      {u"rotate(90deg)", 0, 1, -1, 0},
      {u"rotate(180deg) scale(0.5)", -0.5f, 0, 0, -0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Transform));
    auto at = [&](float U, float V) {
      return TPoint{RoundTo(200 + c.A * U + c.C * V), RoundTo(200 + c.B * U + c.D * V)};
    };
    auto lay = [&](const String& Box) {
      doc = ProbeDocument(u"<body style='margin:0'><div style='position:absolute;left:200px;top:200px;width:300px;"
                          u"height:300px;transform-origin:0 0;transform:" +
                          String(c.Transform) + u"'>" + Box + u"</div></body>");
      PaintDocument(doc.get());
      return El(u"d");
    };
    // The right edge, then the bottom edge of a resizable box.
    struct Drag {
      float U0, V0, U1, V1;
      bool Horizontal;
      int Size;
    } drags[] = {{99, 25, 150, 25, true, 150}, {50, 49, 50, 80, false, 80}};
    for (const Drag& g : drags) {
      TElement* d = lay(u"<div id=d style='width:100px;height:50px;resize:both'></div>");
      const TPoint p0 = at(g.U0, g.V0), p1 = at(g.U1, g.V1);
      doc->OnMouseMove(p0.X, p0.Y, {});
      ASSERT_EQ(doc->SizingElement, d);
      Press(p0.X, p0.Y);
      EXPECT_EQ(d->Flags.Contains(efHSizeTracking), g.Horizontal);
      EXPECT_EQ(d->Flags.Contains(efVSizeTracking), !g.Horizontal);
      Move(p1.X, p1.Y);
      EXPECT_EQ(g.Horizontal ? d->UserWidth() : d->UserHeight(), g.Size);
      Release(p1.X, p1.Y);
      const String want = (g.Horizontal ? u"width:" : u"height:") + IntToStr(g.Size) + u"px";
      EXPECT_NE(d->GetAttribute(u"style").find(want), String::npos) << StringToUTF8(d->GetAttribute(u"style"));
    }
    // A designer handle: the bottom-left corner moved right and down.
    TElement* d = lay(u"<div style='height:20px'></div><div id=d style='width:100px;height:50px;resize:both'></div>");
    d->Flags.Include(efDesignerSelected);
    const TPoint p0 = at(2, 68), p1 = at(30, 90);
    doc->OnMouseMove(p0.X, p0.Y, {});
    ASSERT_EQ(doc->SizingElement, d);
    Press(p0.X, p0.Y);
    EXPECT_EQ(doc->SizingHandle, 6);
    Move(p1.X, p1.Y);
    EXPECT_EQ(d->UserWidth(), 100 - 30);
    EXPECT_EQ(d->UserHeight(), 90 - 20);
  }
}

TEST_F(DragTest, BorderBoxWidthIncludesPaddingAndBorder) {
  Lay(u"<div id=d style='box-sizing:border-box;width:130px;padding:10px;border:5px solid;height:50px;"
      u"resize:horizontal'></div>");
  TElement* d = El(u"d");
  d->BeginSizing(true, false, 130, 25);
  // The point less the border box's left and both paddings: 100 px of
  // content; written with paddings and borders.
  d->TrackSizing(120, 25);
  EXPECT_EQ(d->UserWidth(), 100);
  d->ApplyUserSize();
  EXPECT_NE(d->GetAttribute(u"style").find(u"width:130px"), String::npos)
      << StringToUTF8(d->GetAttribute(u"style"));
}

}  // namespace
}  // namespace ht::test
