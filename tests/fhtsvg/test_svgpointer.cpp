// Shapes reached through the document: the element under a point, the
// elements from a point, and the pointer's target with hover and click.
#include <gtest/gtest.h>

#include <functional>

#include "fhtsvg/svg_fixture.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/recording_adapter.h"

namespace ht::test {
namespace {

// A 200 x 100 drawing of a 100 x 50 viewBox (ratio 2) standing at (40, 30)
// of the page: user point (u, v) is document point (40 + 2u, 30 + 2v).
const char16_t* const kPage =
    u"<body style='margin:0'><div style='height:30px'></div><div id=box style='margin-left:40px'>"
    u"<svg id=svg width=200 height=100 viewBox='0 0 100 50'>"
    u"<g id=g transform='translate(50,0)'><rect id=r y=10 width=20 height=20 fill=red onclick='rect()' /></g>"
    u"<circle id=c cx=10 cy=25 r=10 />"
    u"<path id=p d='M80 5 H95 V45 H80 Z' fill=none stroke=blue stroke-width=2 />"
    u"<svg id=inner x=30 y=30 width=20 height=20><rect id=ir width=10 height=10 /></svg>"
    u"</svg></div><p id=after>after</p>";

struct TAt {
  int X, Y;
  const char16_t* Id;  // the element expected, by id
};

class SvgPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = SvgDocument(kPage);
    PaintDocument(doc.get());
  }
  void TearDown() override { doc->SetScriptAdapter(nullptr); }
  TElement* El(StringView Id) { return static_cast<TElement*>(doc->GetElementbyId(String(Id))); }
  bool Hovered(StringView Id) { return El(Id)->BaseStyle()->CurrentPC.Contains(pcHover); }
  TOwned<THtDocument> doc;
};

// Points on each shape, in the drawing's empty parts and beside it.
const TAt kPoints[] = {
    {145, 65, u"r"},       // user (52.5, 17.5): the rect inside the translated group
    {65, 80, u"c"},        // (12.5, 25): the circle
    {45, 35, u"svg"},      // (2.5, 2.5): the drawing's own box
    {230, 35, u"svg"},     // (95, 2.5): right part of the box, outside the path's outline
    {202, 80, u"p"},       // (81, 25): on the path's stroke
    {215, 80, u"svg"},     // (87.5, 25): inside the stroke-only path
    {105, 95, u"ir"},      // (32.5, 32.5): the nested drawing's rect
    {300, 60, u"box"},     // beside the drawing
};

TEST_F(SvgPointer, TheElementAtAPointIsTheShapeUnderIt) {
  for (const TAt& a : kPoints) {
    SCOPED_TRACE(std::to_string(a.X) + "," + std::to_string(a.Y));
    EXPECT_EQ(doc->GetElementAt(a.X, a.Y, String(), String()), El(a.Id));
  }
}

TEST_F(SvgPointer, PointerTargetsTheShapeUnderIt) {
  for (const TAt& a : kPoints) {
    SCOPED_TRACE(std::to_string(a.X) + "," + std::to_string(a.Y));
    doc->OnMouseMove(a.X, a.Y, {});
    EXPECT_EQ(doc->Event->Target, El(a.Id));
  }
}

TEST_F(SvgPointer, AFilteredSearchClimbsFromTheShape) {
  EXPECT_EQ(doc->GetElementAt(145, 65, u"g", String()), El(u"g"));
  EXPECT_EQ(doc->GetElementAt(145, 65, u"svg", String()), El(u"svg"));
  EXPECT_EQ(doc->GetElementAt(105, 95, u"svg", String()), El(u"inner"));
  EXPECT_EQ(doc->GetElementAt(145, 65, u"div", String()), El(u"box"));
  // The same point again finds the same run.
  EXPECT_EQ(doc->GetElementAt(145, 65, String(), String()), El(u"r"));
}

TEST_F(SvgPointer, ElementsFromAPointListTheShapeFirst) {
  TRef<THtNodeList> list = doc->ElementsFromPoint(145, 65);
  ASSERT_GE(list->Count(), 4);
  EXPECT_EQ(list->Items(0), El(u"r"));
  EXPECT_EQ(list->Items(1), El(u"g"));
  EXPECT_EQ(list->Items(2), El(u"svg"));
  EXPECT_EQ(list->Items(3), El(u"box"));
}

TEST_F(SvgPointer, HoverAndClickReachTheShape) {
  TRecordingAdapter adapter;
  doc->SetScriptAdapter(&adapter);
  doc->OnMouseMove(145, 65, {});
  EXPECT_EQ(doc->HoverElement, El(u"r"));
  EXPECT_TRUE(Hovered(u"r"));
  EXPECT_TRUE(Hovered(u"g"));
  EXPECT_TRUE(Hovered(u"svg"));
  doc->OnMouseDown(145, 65, true, {ssLeft});
  doc->OnMouseDown(145, 65, false, {ssLeft});
  EXPECT_NE(std::find(adapter.Calls.begin(), adapter.Calls.end(), u"run rect click rect()"), adapter.Calls.end());
  // Onto the circle: the rect and its group are left, the drawing is not.
  doc->OnMouseMove(65, 80, {});
  EXPECT_EQ(doc->HoverElement, El(u"c"));
  EXPECT_FALSE(Hovered(u"r"));
  EXPECT_FALSE(Hovered(u"g"));
  EXPECT_TRUE(Hovered(u"svg"));
}

// The hover change of a whole chain is restyled once from its top: the
// styles of every element in it, of a sibling after one of them, and the
// cursor follow, also in a drawing of groups nested nearly as deep as the
// parser keeps (where restyling each element of the chain in turn took
// seconds).
TEST(SvgPointerChain, HoverRestylesTheWholeChainOnce) {
  for (int depth : {0, 240}) {
    SCOPED_TRACE(depth);
    String html =
        u"<style>#top:hover #deep { fill: #f00 } #mid:hover + #sib { fill: #00f } #mid:hover { cursor: pointer }"
        u"</style><body style='margin:0'><svg width=100 height=100><g id=top><g id=mid>";
    for (int i = 0; i < depth; ++i) html += u"<g>";
    html += u"<rect id=deep width=50 height=50 />";
    for (int i = 0; i < depth; ++i) html += u"</g>";
    html += u"</g><rect id=sib x=60 width=10 height=10 /></g></svg>";
    TOwned<THtDocument> d = SvgDocument(html, 256, 256);
    PaintDocument(d.get());
    auto fills = [&] { return ProbeLines(PaintDocument(d.get()), {"FillRectangle"}); };
    const std::string calm = fills();
    EXPECT_EQ(calm.find("FFFF0000"), std::string::npos);
    d->OnMouseMove(20, 20, {});
    ASSERT_NE(d->HoverElement, nullptr);
    EXPECT_EQ(d->HoverElement->FTag, u"rect");
    EXPECT_EQ(d->Cursor, crHandPoint);
    const std::string hovered = fills();
    EXPECT_NE(hovered.find("brush=FFFF0000 r=(0,0,50,50)"), std::string::npos) << hovered;
    EXPECT_NE(hovered.find("brush=FF0000FF r=(60,0,70,10)"), std::string::npos) << hovered;
    // Out of the drawing: the chain is left and restyled back.
    d->OnMouseMove(200, 200, {});
    EXPECT_EQ(fills(), calm);
  }
}

// A rect that counts the hit tests asked of it.
class TCountingRect : public TSVGRectElement {
  HT_CLASS(TCountingRect, THtNodeClass)
 public:
  using TSVGRectElement::TSVGRectElement;
  TCountingRect() = default;
  static inline int Asked = 0;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override {
    ++Asked;
    return TSVGRectElement::HitTestRuns(X, Y, CX, CY, SelfOnly, Outside);
  }
};
inline auto TCountingRect::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TCountingRect> meta(u"TCountingRect", TSVGRectElement::StaticClass());
  return &meta;
}
inline const TClass* TCountingRect::ClassType() const noexcept { return StaticClass(); }

// Every search from a point asks the shape at the bottom of a deep chain of
// groups about as often as a shape in no group: each group is searched once,
// through its children, never again for each group above it. The elements
// from the point still list every group of the chain, innermost first.
TEST(SvgPointerChain, DeepGroupsAreSearchedOnce) {
  StartSvg();
  RegisterElementClass(u"rect", TCountingRect::StaticClass());
  struct TRestore {
    ~TRestore() { RegisterElementClass(u"rect", TSVGRectElement::StaticClass()); }
  } restore;
  struct TSearch {
    const char* Name;
    std::function<void(THtDocument*)> Run;
  } searches[] = {
      {"elements from point", [](THtDocument* d) { d->ElementsFromPoint(20, 20); }},
      {"element at", [](THtDocument* d) { d->GetElementAt(20, 20, String(), String()); }},
      {"pointer move", [](THtDocument* d) { d->OnMouseMove(20, 20, {}); }},
  };
  auto asked = [&](int Depth, const TSearch& S) {
    String html = u"<body style='margin:0'><svg width=100 height=100>";
    for (int i = 0; i < Depth; ++i) html += u"<g id=g" + IntToStr(i) + u">";
    html += u"<rect id=r width=50 height=50 />";
    TOwned<THtDocument> d = SvgDocument(html, 256, 256);
    PaintDocument(d.get());
    TCountingRect::Asked = 0;
    S.Run(d.get());
    return TCountingRect::Asked;
  };
  for (const TSearch& s : searches) {
    SCOPED_TRACE(s.Name);
    const int flat = asked(0, s);
    EXPECT_GE(flat, 1);
    EXPECT_EQ(asked(200, s), flat);
  }
  String html = u"<body style='margin:0'><svg id=svg width=100 height=100>";
  for (int i = 0; i < 200; ++i) html += u"<g id=g" + IntToStr(i) + u">";
  html += u"<rect id=r width=50 height=50 />";
  TOwned<THtDocument> d = SvgDocument(html, 256, 256);
  PaintDocument(d.get());
  TRef<THtNodeList> list = d->ElementsFromPoint(20, 20);
  ASSERT_GE(list->Count(), 202);
  EXPECT_EQ(static_cast<TElement*>(list->Items(0))->GetAttribute(u"id"), u"r");
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(static_cast<TElement*>(list->Items(1 + i))->GetAttribute(u"id"), u"g" + IntToStr(199 - i));
  EXPECT_EQ(static_cast<TElement*>(list->Items(201))->GetAttribute(u"id"), u"svg");
  // Beside the rect, no group lies under the point.
  list = d->ElementsFromPoint(80, 80);
  for (int i = 0; i < list->Count(); ++i) EXPECT_NE(static_cast<TElement*>(list->Items(i))->FTag, u"g");
}

}  // namespace
}  // namespace ht::test
