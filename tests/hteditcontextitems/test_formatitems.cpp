// The character toggles, the alignment buttons and the colour buttons on a
// headless editor: what they render, what a click does to the document and
// how they show the style at the caret.
#include "live_test_util.h"

#include "fhtmlcomp/htfloatwindow.h"
#include "framework/choicectrls.h"
#include "framework/forms.h"
#include "framework/stdctrls.h"
#include "htutils/colors.h"

namespace ht::test {
namespace {

bool Active(TElement* E) { return E && E->HasClass(u"active"); }

using FormatItems = LiveItemTest;

// Each toggle is pressed while the caret's text has its style; a click
// takes the style off the word and the refresh releases the button.
TEST_F(FormatItems, TogglesShowAndFlipTheCaretStyle) {
  struct Case {
    const char16_t* id;
    const char16_t* text;
  } cases[] = {{u"bold", u"aa"}, {u"italic", u"bb"}, {u"underline", u"cc"}, {u"strike", u"dd"}};
  const char16_t* ids[] = {u"bold", u"italic", u"underline", u"strike"};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.id));
    Load(String(kFlat) + u"<p><b>aa</b> <i>bb</i> <u>cc</u> <s>dd</s> ee</p></body></html>");
    const String before = BodyHTML();
    editor->CarettoElement(TextOf(c.text), 2, true, false);
    MakeBar({THtEditContexBold::StaticClass(), THtEditContextItalic::StaticClass(),
             THtEditContextUnderline::StaticClass(), THtEditContexStrike::StaticClass()});
    for (const char16_t* id : ids) EXPECT_EQ(Active(Button(id)), String(id) == c.id) << Narrow(id);
    Click(c.id);
    EXPECT_FALSE(Active(Button(c.id)));
    TTextElement* t = TextOf(c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Parent()->Tag(), u"p") << Narrow(BodyHTML());
    EXPECT_EQ(Undos(), 1);
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
  // Only the bold button has a hint.
  EXPECT_EQ(Button(u"bold")->GetAttribute(u"title"), u"Ctrl+B");
  for (const char16_t* id : {u"italic", u"underline", u"strike"}) EXPECT_FALSE(Button(id)->HasAttribute(u"title"));
}

// In a docked toolbar the alignment buttons need an editor wider than
// 1000 pixels at 96 dots per inch; left and right also stand aside on an
// image, whatever is selected.
TEST_F(FormatItems, AlignmentApplicability) {
  Load(String(kFlat) + u"<p>ab<img src=\"x.png\" width=\"8\" height=\"8\">cd</p></body></html>");
  const CHtEditContextItem classes[] = {THtEditContexAlignLeft::StaticClass(), THtEditContexAlignCenter::StaticClass(),
                                        THtEditContexAlignRight::StaticClass(), THtEditContexAlignFull::StaticClass()};
  struct Case {
    int width, dpi;
    bool docked, onImage;
    bool left, center;  // right follows left, justify follows center
  } cases[] = {
      {900, 96, true, false, false, false},   {1200, 96, true, false, true, true},
      {1000, 96, true, false, false, false},  {1001, 96, true, false, true, true},
      {1500, 192, true, false, false, false}, {2100, 192, true, false, true, true},
      {900, 96, false, false, true, true},    {900, 96, false, true, false, true},
      {1200, 96, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.dpi) + (c.docked ? " docked" : "") +
                 (c.onImage ? " on an image" : ""));
    editor->SetBounds(0, 0, c.width, 300);
    editor->CurrentDPI = c.dpi;
    editor->Selection()->Clear();
    editor->CarettoElement(TextOf(u"ab"), 1, true, false);
    if (c.onImage) {
      editor->Selection()->SelectAll();
      editor->SetCurrent(ByTag(u"img"));
    }
    const bool expected[] = {c.left, c.center, c.left, c.center};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(classes[i]->IsApplicable(editor, c.docked), expected[i]) << StringToUTF8(classes[i]->ClassName());
  }
  editor->CurrentDPI = 96;
}

// Exactly one alignment button is pressed for a left, centred, right or
// justified paragraph; a click aligns the caret's paragraph.
TEST_F(FormatItems, AlignmentShowsAndSetsTheParagraph) {
  Load(String(kFlat) +
       u"<p style=\"text-align:left\">l</p><p style=\"text-align:center\">c</p><p style=\"text-align:right\">r</p>"
       u"<p style=\"text-align:justify\">j</p></body></html>");
  MakeBar({THtEditContexAlignLeft::StaticClass(), THtEditContexAlignCenter::StaticClass(),
           THtEditContexAlignRight::StaticClass(), THtEditContexAlignFull::StaticClass()});
  // The right button writes its stroke unquoted.
  const String html = bar->Render(u"");
  for (const char16_t* button :
       {u"<div id=\"left\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
        u"<path stroke=\"windowtext\" d=\"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14\"/></svg></div>",
        u"<div id=\"right\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
        u"<path stroke=windowtext d=\"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14\"/></svg></div>"})
    EXPECT_NE(html.find(button), String::npos) << Narrow(button);
  const char16_t* ids[] = {u"left", u"center", u"right", u"justify"};
  const char16_t* texts[] = {u"l", u"c", u"r", u"j"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(Narrow(ids[i]));
    editor->CarettoElement(TextOf(texts[i]), 1, true, false);
    bar->UpdateItemsState();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Active(Button(ids[k])), k == i) << Narrow(ids[k]);
  }
  editor->CarettoElement(TextOf(u"l"), 1, true, false);
  Click(u"center");
  EXPECT_EQ(ByTag(u"p")->OuterHTML(), u"<p style=\"text-align:center;\">l</p>");
  EXPECT_TRUE(Active(Button(u"center")));
  EXPECT_FALSE(Active(Button(u"left")));
}

class ColorItems : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    Load(String(kFlat) + u"<p>one two three</p></body></html>");
    Select(0, 5, 0, 8);
    before = BodyHTML();
    MakeBar({THtEditContextTextColor::StaticClass(), THtEditContextBGColor::StaticClass()});
  }
  void TearDown() override {
    HP().OnModal = nullptr;
    LiveItemTest::TearDown();
  }
  TElement* Swatch(THtEditContextItem* Item, const char16_t* Hex) {
    return Choice(Item, u"style", String(u"background-color: #") + Hex);
  }
  // The computed colour of the text "two".
  uint32_t TwoColor() {
    TTextElement* t = TextOf(u"two");
    return t && t->Parent() ? static_cast<TElement*>(t->Parent())->FStyle->TextColor() : 0;
  }
  String before;
};

// Resting on a swatch colours the selection at once; a click closes the
// palette and sets the colour as the editor's own step.
TEST_F(ColorItems, SwatchPreviewsAndSets) {
  auto* text = Item<THtEditContextTextColor>(0);
  Click(u"textcolor");
  ASSERT_TRUE(text->SubmenuShown());
  Hover(text, Swatch(text, u"C00000"));
  EXPECT_EQ(TwoColor(), 0xFFC00000u) << Narrow(BodyHTML());
  EXPECT_EQ(Undos(), 0);
  Hover(text, Swatch(text, u"0070C0"));
  EXPECT_EQ(TwoColor(), 0xFF0070C0u);
  SubClick(text, Swatch(text, u"0070C0"));
  EXPECT_FALSE(text->SubmenuShown());
  EXPECT_EQ(TwoColor(), 0xFF0070C0u);
  EXPECT_EQ(Undos(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);

  // The background button does the same with the background.
  Select(0, 5, 0, 8);
  auto* bg = Item<THtEditContextBGColor>(1);
  Click(u"bgcolor");
  Hover(bg, Swatch(bg, u"FFFF00"));
  EXPECT_NE(BodyHTML().find(u"background-color"), String::npos);
  EXPECT_EQ(Undos(), 0);
  Click(u"bgcolor");
  EXPECT_EQ(BodyHTML(), before);
}

// "Other colors..." closes the palette, puts the text back and asks the
// dialog; Cancel changes nothing, OK sets the chosen colour. The automatic
// entry does nothing and keeps the palette open.
TEST_F(ColorItems, OtherColorsAndAutomatic) {
  auto* text = Item<THtEditContextTextColor>(0);
  struct Case {
    const char16_t* button;
    bool changed;
  } cases[] = {{u"CancelButton", false}, {u"OkButton", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.button));
    int asked = 0;
    HP().OnModal = [&](TCustomForm& F) {
      ++asked;
      EXPECT_EQ(BodyHTML(), before) << "the preview is undone before the dialog";
      for (int i = 0; i < F.ComponentCount(); ++i)
        if (auto* p = ObjectAs<TColorPanel>(F.Components(i))) p->SetColor(0xFF123456u);
      if (auto* b = ObjectAs<TButton>(F.FindComponent(c.button))) b->Click();
    };
    Click(u"textcolor");
    Hover(text, Swatch(text, u"C00000"));
    SubClick(text, Choice(text, u"id", u"other"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(text->SubmenuShown());
    if (c.changed) {
      EXPECT_EQ(TwoColor(), 0xFF123456u);
      EXPECT_EQ(Undos(), 1);
      editor->Undo();
    } else {
      EXPECT_EQ(BodyHTML(), before);
      EXPECT_EQ(Undos(), 0);
    }
    Select(0, 5, 0, 8);
  }
  Click(u"textcolor");
  Hover(text, Swatch(text, u"C00000"));
  SubClick(text, Choice(text, u"id", u"auto"));
  EXPECT_TRUE(text->SubmenuShown());
  EXPECT_EQ(TwoColor(), 0xFFC00000u) << "the preview stays";
  EXPECT_EQ(Undos(), 0);
  Click(u"textcolor");
  EXPECT_EQ(BodyHTML(), before);
}

// After every refresh the text colour bar shows the caret's colour; the
// background disc keeps its own colour; the style attributes stay as
// rendered.
TEST_F(ColorItems, BarShowsTheCaretColour) {
  Load(String(kFlat) + u"<p>black <span style=\"color:#c00000\">red</span></p></body></html>");
  struct Case {
    const char16_t* text;
    uint32_t bar;
  } cases[] = {{u"black", 0xFF000000u}, {u"red", 0xFFC00000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    editor->CarettoElement(TextOf(c.text), 2, true, false);
    MakeBar({THtEditContextBGColor::StaticClass(), THtEditContextTextColor::StaticClass()});
    TElement* bar_ = Button(u"textcolor-color");
    ASSERT_NE(bar_, nullptr);
    EXPECT_EQ(bar_->BackgroundColor(), c.bar);
    EXPECT_NE(bar_->GetAttribute(u"style").find(u"background:red"), String::npos);
    EXPECT_EQ(Button(u"bgcolor-color")->BackgroundColor(), FindSystemColor(u"infobk"));
  }
  // A toolbar without the text colour button has no bar to refresh.
  MakeBar({THtEditContextBGColor::StaticClass()});
  bar->UpdateItemsState();
  EXPECT_EQ(Button(u"textcolor-color"), nullptr);
}

}  // namespace
}  // namespace ht::test
