// The details element (closed, only its summary lays out; a click opens
// it) and the control element hosting framework controls.
#include <gtest/gtest.h>

#include "runtestutil.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class DetailsTest : public RunFixture {
 protected:
  void Lay(const String& Body) {
    doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>", 800, 600);
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
  }
  void Click(int X, int Y) {
    doc->OnMouseDown(X, Y, true, {ssLeft});
    doc->OnMouseDown(X, Y, false, {});
    Repaint();
  }
  // What the host's repaint does first: a pending layout.
  void Repaint() {
    if (doc->NeedRecalc) doc->Recalc();
  }
  // The ::before text of the element with id Id.
  String Marker(StringView Id) {
    TStyledHTMLNode* b = El(Id)->Before;
    return b ? b->Content() : String(u"(none)");
  }
};

TEST_F(DetailsTest, ClickOpensAndCloses) {
  Lay(u"<details id=d><summary id=s>Sum</summary><p id=p style='margin:0'>Body</p>tail</details><div id=after>x</div>");
  auto* d = ObjectAs<TDetailsElement>(El(u"d"));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->Open());
  EXPECT_EQ(Marker(u"s"), u"\u25B8");
  EXPECT_EQ(El(u"p")->FStyle->fDisplay, dsNone);
  EXPECT_EQ(d->OuterRect.Height(), 16);
  EXPECT_EQ(El(u"after")->OuterRect.Top, 16);

  // The button-up toggles, not the press.
  doc->OnMouseDown(5, 5, true, {ssLeft});
  EXPECT_FALSE(d->Open());
  doc->OnMouseDown(5, 5, false, {});
  Repaint();
  EXPECT_TRUE(d->Open());
  EXPECT_EQ(Marker(u"s"), u"\u25BE");
  EXPECT_EQ(El(u"p")->FStyle->fDisplay, dsBlock);
  EXPECT_EQ(d->OuterRect.Height(), 48);
  EXPECT_EQ(El(u"after")->OuterRect.Top, 48);

  Click(5, 5);
  EXPECT_FALSE(d->Open());
  EXPECT_EQ(Marker(u"s"), u"\u25B8");
  EXPECT_EQ(d->OuterRect.Height(), 16);
}

// Odd shapes: no summary, nested details, an open inner one in a closed
// outer one.
TEST_F(DetailsTest, OddShapesLayOut) {
  Lay(u"<details id=a><p>hidden</p></details><div id=b>x</div>");
  EXPECT_EQ(El(u"a")->OuterRect.Height(), 0);
  EXPECT_EQ(El(u"b")->OuterRect.Top, 0);
  Lay(u"<details id=outer><summary>o</summary><details id=inner><summary>i</summary><p>deep</p></details></details>"
      u"<div id=b>x</div>");
  EXPECT_EQ(El(u"b")->OuterRect.Top, 16);
  Click(5, 5);
  EXPECT_EQ(El(u"b")->OuterRect.Top, 32);
  // The inner summary's click opens the inner details and leaves the outer
  // one open (the paragraph keeps its 16 px margins).
  Click(5, 20);
  EXPECT_TRUE(ObjectAs<TDetailsElement>(El(u"outer"))->Open());
  EXPECT_TRUE(ObjectAs<TDetailsElement>(El(u"inner"))->Open());
  EXPECT_EQ(El(u"b")->OuterRect.Top, 80);
}

}  // namespace
}  // namespace ht::test
