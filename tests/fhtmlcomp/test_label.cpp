// The HTML label and the HTML list box item in a headless form, their
// documents on the probe surface (which measures like the measuring
// surface: every character 0.5 x the font height wide).
#include <gtest/gtest.h>

#include <vector>

#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "support/engine.h"
#include "support/probe_canvas.h"

namespace ht::test {
namespace {

class LabelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FSavedCanvasClass = DefaultCanvasClass;
    DefaultCanvasClass = TProbeCanvas::StaticClass();
    form = MakeOwned<TCustomForm>();
    form->SetSize(400, 300);
  }
  void TearDown() override {
    form.reset();
    DefaultCanvasClass = FSavedCanvasClass;
  }
  THtLabel* NewLabel(const String& Caption, float FontSize = 10) {
    auto* l = new THtLabel(form.get());
    l->Font.Size = FontSize;
    l->SetBounds(0, 0, 200, 40);
    l->SetParent(form.get());
    l->SetText(Caption);
    return l;
  }
  void Paint() { HeadlessPlatform().PaintForm(form.get()); }
  // A full left click at a label point, as the form routes it.
  void Click(float X, float Y) {
    HeadlessPlatform().MouseMove(form.get(), X, Y);
    HeadlessPlatform().MouseDown(form.get(), mbLeft, X, Y);
    HeadlessPlatform().MouseUp(form.get(), mbLeft, X, Y);
  }

  TOwned<TCustomForm> form;

 private:
  const THtCanvasClass* FSavedCanvasClass = nullptr;
};

TEST_F(LabelTest, EmptyCaptionIsOneSpaceWithAHeight) {
  THtLabel* l = NewLabel(u"");
  l->SetAutoSize(true);
  ASSERT_NE(l->Doc, nullptr);
  EXPECT_EQ(l->LastCaption, u" ");
  EXPECT_GT(l->Doc->ContentHeight, 0);
  EXPECT_EQ(l->Height(), l->Doc->ContentHeight);
  // One line of the 10 px font, as a caption of one letter has.
  THtLabel* a = NewLabel(u"a");
  a->SetAutoSize(true);
  EXPECT_EQ(l->Height(), a->Height());
}

TEST_F(LabelTest, AutoSizeFollowsTheAlignment) {
  // Aligned Top: the parent gives the width, the text only the height.
  THtLabel* top = NewLabel(u"abcd efgh");
  top->SetAlign(alTop);
  top->SetAutoSize(true);
  EXPECT_EQ(top->Width(), 400);
  EXPECT_EQ(top->Height(), top->Doc->ContentHeight);
  EXPECT_GT(top->Height(), 0);

  // Aligned None: the width shrinks to the widest line.
  struct TCase {
    String Caption;
    float Width = 0;
  };
  std::vector<TCase> cases{{u"abcd"}, {u"abcdefgh"}};
  for (TCase& c : cases) {
    THtLabel* l = NewLabel(c.Caption);
    l->SetAutoSize(true);
    EXPECT_EQ(l->Width(), l->Doc->ContentWidth) << StringToUTF8(c.Caption);
    EXPECT_EQ(l->Height(), l->Doc->ContentHeight) << StringToUTF8(c.Caption);
    c.Width = l->Width();
  }
  EXPECT_EQ(cases[1].Width - cases[0].Width, 20);
  EXPECT_LT(cases[1].Width, 200);
}

TEST_F(LabelTest, WithoutWordWrapTheTextStaysOnOneLineAcrossRestyles) {
  auto height = [&](bool Wrap) {
    THtLabel* l = NewLabel(u"");
    l->SetWordWrap(Wrap);
    l->SetBounds(0, 0, 30, 40);
    l->SetText(u"abcd efgh ijkl");
    l->Doc->RecalcStyles();
    l->Doc->CalcSize(30, 40);
    return l->Doc->ContentHeight;
  };
  const float wrapped = height(true);
  const float oneLine = height(false);
  EXPECT_GT(oneLine, 0);
  EXPECT_GE(wrapped, 3 * oneLine);

  // Switching word wrap on a label with a caption rebuilds its document.
  THtLabel* l = NewLabel(u"abcd efgh ijkl");
  l->SetWidth(30);
  EXPECT_EQ(l->Doc->ContentHeight, wrapped);
  l->SetWordWrap(false);
  EXPECT_EQ(l->Doc->ContentHeight, oneLine);
  l->SetWordWrap(true);
  EXPECT_EQ(l->Doc->ContentHeight, wrapped);
}

TEST_F(LabelTest, LinkClickFiresOnUrlClickAndLeavingLeavesTheLink) {
  THtLabel* l = NewLabel(u"<a href=\"x\">link</a> text");
  std::vector<String> log;
  l->OnUrlClick = [&](TObject* S) { log.push_back(u"click " + ObjectAs<TElement>(S)->Tag()); };
  l->OnURLEnter = [&](TObject*) { log.push_back(u"enter"); };
  l->OnURLExit = [&](TObject*) { log.push_back(u"exit"); };
  Paint();
  Click(4, 5);
  EXPECT_EQ(log, (std::vector<String>{u"enter", u"click a"}));
  // Leaving the label moves the document's pointer to (-100, -100).
  log.clear();
  l->DoMouseLeave();
  EXPECT_EQ(log, (std::vector<String>{u"exit"}));
  // A click on plain text is no link click.
  log.clear();
  Click(150, 5);
  EXPECT_EQ(log, std::vector<String>{});
}

TEST_F(LabelTest, ClickHandlerMaySetANewCaption) {
  // The handler's new caption frees the clicked link's document.
  THtLabel* l = NewLabel(u"<a href=\"x\">link</a>");
  int clicks = 0;
  l->OnUrlClick = [&](TObject*) {
    ++clicks;
    l->SetText(u"<b>done</b>");
  };
  Paint();
  Click(4, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(l->LastCaption, u"<b>done</b>");
  Paint();
  Click(4, 5);
  EXPECT_EQ(clicks, 1);
}

TEST_F(LabelTest, StylesRebuildTheDocumentAndKeepAdaptiveZoom) {
  THtLabel* l = NewLabel(u"abcd");
  l->SetAutoSize(true);
  const float before = l->Height();
  l->Doc->AdaptiveZoom = true;
  l->Styles()->Add(u"body {font-size: 30px}");
  ASSERT_NE(l->Doc, nullptr);
  EXPECT_TRUE(l->Doc->AdaptiveZoom);
  EXPECT_EQ(l->LastCaption, u"abcd");
  EXPECT_GT(l->Height(), before);
  EXPECT_EQ(l->Height(), l->Doc->ContentHeight);
}

TEST_F(LabelTest, SetOnGetURLReachesTheDocument) {
  THtLabel* l = NewLabel(u"x");
  l->SetOnGetURL([](THtDocument*, const String& U, TElement*) { return u"got " + U; });
  ASSERT_TRUE(l->Doc->OnGetUrl);
  EXPECT_EQ(l->Doc->OnGetUrl(l->Doc, u"u", nullptr), u"got u");
  // A later document takes it too.
  l->SetText(u"y");
  ASSERT_TRUE(l->Doc->OnGetUrl);
}

class ListBoxItemTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    box = new TListBox(form.get());
    box->SetBounds(0, 0, 400, 300);
    box->SetParent(form.get());
  }
  THtListBoxItem* NewItem(const String& Text, bool Active) {
    auto* i = new THtListBoxItem(form.get());
    i->Font.Size = 10;
    i->SetActive(Active);
    box->AddItem(i);
    i->SetText(Text);
    return i;
  }
  TListBox* box = nullptr;
};

TEST_F(ListBoxItemTest, OnlyActiveItemsKeepTheirDocument) {
  THtListBoxItem* passive = NewItem(u"one", false);
  THtListBoxItem* active = NewItem(u"<p style=\"margin:0\">two</p><p style=\"margin:0\">lines</p>", true);
  ASSERT_NE(active->Doc, nullptr);  // made at once when Active
  Paint();
  EXPECT_EQ(passive->Doc, nullptr);
  ASSERT_NE(active->Doc, nullptr);
  // The item takes the document's height: two 10 px lines, one.
  EXPECT_EQ(active->Height(), active->Doc->ContentHeight);
  EXPECT_EQ(active->Height(), 2 * passive->Height());
  EXPECT_GT(passive->Height(), 0);
}

TEST_F(ListBoxItemTest, AWidthChangeRelaysOutTheKeptDocument) {
  THtListBoxItem* i = NewItem(u"aaaa bbbb cccc", true);
  Paint();
  THtDocument* doc = i->Doc;
  const float wide = doc->ContentHeight;
  box->SetWidth(30);
  Paint();
  EXPECT_EQ(i->Doc, doc);
  EXPECT_EQ(i->LastWidth, 30);
  EXPECT_GT(doc->ContentHeight, wide);
  // A new text rebuilds it.
  i->SetText(u"other");
  EXPECT_NE(i->Doc, nullptr);
}

TEST_F(ListBoxItemTest, OutsideAListBoxNoDocumentIsBuilt) {
  auto* i = new THtListBoxItem(form.get());
  i->SetActive(true);
  i->SetText(u"text");
  i->CreateDoc();
  EXPECT_EQ(i->Doc, nullptr);
  i->SetParent(form.get());
  Paint();
  EXPECT_EQ(i->Doc, nullptr);
}

}  // namespace
}  // namespace ht::test
