// The details element (closed, only its summary lays out; a click opens
// it) and the control element hosting framework controls.
#include <gtest/gtest.h>

#include "framework/framework.h"
#include "htmldraw/runtestutil.h"
#include "support/box_dump.h"
#include "support/paint_probe.h"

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

// --- control elements ------------------------------------------------------------------------------

class ControlTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    form.reset(NewObject<TComponent>(nullptr));
    host = NewObject<TControl>(form.get());
    button = NewObject<TButton>(form.get());
    button->SetName(u"Button1");
    button->SetParent(host);
  }
  void TearDown() override { doc.reset(); }
  // A document hosted by the host control, laid out.
  void Lay(const String& Body, bool Paged = false) {
    doc = BuildDocument(u"<body style='margin:0'>" + Body + u"</body>");
    doc->Control = host;
    doc->Paged = Paged;
    // One long page.
    doc->PageBottom = 100000;
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efCompletelyDrawn);
    doc->CalcSize(800, 600);
  }
  TControl* ControlOf(StringView Id) {
    auto* e = ObjectAs<TControlElement>(El(Id));
    return e ? e->Control : nullptr;
  }
  TOwned<TComponent> form;
  TControl* host = nullptr;
  TButton* button = nullptr;
};

TEST_F(ControlTest, NamedControlIsReusedNotFreed) {
  Lay(u"<control id=c name=button1></control>");
  EXPECT_EQ(ControlOf(u"c"), button);
  EXPECT_FALSE(ObjectAs<TControlElement>(El(u"c"))->OwnsControl);
  doc.reset();
  EXPECT_EQ(form->FindComponent(u"Button1"), button);
  EXPECT_EQ(button->Parent(), host);
}

TEST_F(ControlTest, TypeCreatesTheRegisteredControl) {
  Lay(u"<control id=c type=TButton text='Hi there' align='al-client' tag=x style='font-size:16px;width:90px'>"
      u"</control>");
  auto* b = ObjectAs<TButton>(ControlOf(u"c"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), u"Hi there");
  EXPECT_EQ(b->Align(), alClient);
  // A value that does not convert leaves the property as it was.
  EXPECT_EQ(b->Tag, 0);
  EXPECT_EQ(b->Font.Size, 12);
  EXPECT_EQ(b->Width(), 90);
  EXPECT_EQ(b->Parent(), host);
  // The element alone owns what it created: freeing the form first leaves
  // the document nothing freed twice.
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_TRUE(ObjectAs<TControlElement>(El(u"c"))->OwnsControl);
  EXPECT_EQ(El(u"c")->OuterRect.Width(), 90);
  EXPECT_EQ(host->ChildrenCount(), 2);
  doc.reset();
  EXPECT_EQ(host->ChildrenCount(), 1);
}

TEST_F(ControlTest, WhatCreatesNoControl) {
  struct TCase {
    const char* Name;
    const char16_t* Body;
    bool Paged;
  } cases[] = {
      {"paged", u"<control id=c type=TButton></control>", true},
      {"unknown type", u"<control id=c type=TNoSuchControl></control>", false},
      {"not a control", u"<control id=c type=TComponent></control>", false},
      {"missing name", u"<control id=c name=Button9></control>", false},
      {"bad definition", u"<control id=c>object X: TButton Width = 'w' end</control>", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lay(String(c.Body) + u"<div id=after>x</div>", c.Paged);
    EXPECT_EQ(ControlOf(u"c"), nullptr);
    // It lays out as an empty inline block and the document goes on.
    EXPECT_EQ(El(u"c")->OuterRect.Height(), 0);
    EXPECT_EQ(El(u"after")->OuterRect.Height(), 16);
  }
  EXPECT_EQ(host->ChildrenCount(), 1);
}

TEST_F(ControlTest, DefinitionInTheText) {
  doc = BuildDocument(u"<body><control id=c type=internal>object Edit7: TEdit\n Text = 'from text'\nend</control></body>");
  doc->Control = host;
  doc->CalcSize(800, 600);
  auto* e = ObjectAs<TEdit>(ControlOf(u"c"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Text(), u"from text");
  // "internal": the host owns the read control and frees it.
  EXPECT_EQ(e->Owner(), host);
  EXPECT_FALSE(ObjectAs<TControlElement>(El(u"c"))->OwnsControl);
  // The definition itself is not laid out as text.
  EXPECT_EQ(El(u"c")->SelfFlow ? El(u"c")->SelfFlow->FirstBlock : nullptr, nullptr);
}

TEST_F(ControlTest, HooksAndSerialisation) {
  TEdit* supplied = nullptr;
  std::vector<TObject*> created;
  doc = BuildDocument(u"<body><control id=c text=start></control></body>");
  doc->Control = host;
  doc->OnCreateControl = [&](THtDocument*, TElement*, TControl*& C) { C = supplied = NewObject<TEdit>(nullptr); };
  doc->AfterControlCreated = [&](TElement*, TObject* C) { created.push_back(C); };
  doc->CalcSize(800, 600);
  ASSERT_NE(supplied, nullptr);
  EXPECT_EQ(ControlOf(u"c"), supplied);
  EXPECT_EQ(created, std::vector<TObject*>{supplied});
  EXPECT_EQ(supplied->Text(), u"start");
  // What the user typed is saved in the attribute.
  supplied->SetText(u"typed by the user");
  EXPECT_NE(El(u"c")->OuterHTML().find(u"text=\"typed by the user\""), String::npos) << StringToUTF8(El(u"c")->OuterHTML());
}

// The control follows the layout, moving only when it is more than a pixel
// off; hiding keeps it hidden.
TEST_F(ControlTest, PositionsFollowTheLayout) {
  Lay(u"<div style='height:30px'></div><control id=c type=TEdit style='width:100px;height:20px;padding:2px'>"
      u"</control>");
  TControl* c = ControlOf(u"c");
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->Visible());
  El(u"c")->UpdatePositions();
  EXPECT_TRUE(c->Visible());
  EXPECT_EQ(c->X(), 2);
  EXPECT_EQ(c->Y(), 32);
  EXPECT_EQ(c->Width(), 100);
  EXPECT_EQ(c->Height(), 20);
  c->SetBounds(3, 31, 101, 19);
  El(u"c")->UpdatePositions();
  EXPECT_EQ(c->X(), 3);
  EXPECT_EQ(c->Width(), 101);
  c->SetBounds(5, 31, 101, 19);
  El(u"c")->UpdatePositions();
  EXPECT_EQ(c->X(), 2);
  EXPECT_EQ(c->Height(), 20);
  El(u"c")->HideControls();
  EXPECT_FALSE(c->Visible());
}

// The control lies over the page where its box is painted, the scroll
// added, after every paint: a direct one, and one from a surface cache,
// which copies the scrolled view from the picture it holds.
TEST_F(ControlTest, PositionsFollowTheScrollOnEveryPaintPath) {
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "direct");
    TProbeSetup setup(THtCanvasFlags{hcfCacheTextWidth}, cached);
    doc.reset(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
    doc->Control = host;
    doc->Parse(u"<body style='margin:0'><div style='height:30px'></div><control id=c type=TEdit "
               u"style='width:100px;height:20px;padding:2px'></control><div style='height:1200px'></div></body>",
               heUTF16, 0);
    doc->CalcSize(800, 600);
    ASSERT_EQ(doc->Surface->Cached(), cached);
    TControl* c = ControlOf(u"c");
    ASSERT_NE(c, nullptr);
    // The cache is filled at the top, taken whole after the first vertical
    // scroll and copied from after that, also for a horizontal scroll.
    const struct {
      float X, Y;
    } offsets[] = {{0, 0}, {0, -100}, {0, -250}, {-5, -250}, {0, -600}, {0, 0}};
    for (const auto& o : offsets) {
      SCOPED_TRACE(std::to_string(o.X) + "," + std::to_string(o.Y));
      PaintDocument(doc.get(), nullptr, o.X, o.Y);
      EXPECT_EQ(c->X(), 2 + o.X);
      EXPECT_EQ(c->Y(), 32 + o.Y);
      EXPECT_TRUE(c->Visible());
    }
    doc.reset();
  }
}

// A control in a closed details element is created hidden and stays so.
TEST_F(ControlTest, InsideClosedDetails) {
  Lay(u"<details><summary>s</summary><control id=c type=TButton></control></details>");
  TControlElement* e = ObjectAs<TControlElement>(El(u"c"));
  EXPECT_EQ(e->Control, nullptr);
  doc->UpdatePositions();
  EXPECT_EQ(e->Control, nullptr);
}

}  // namespace
}  // namespace ht::test
