// The line spacing list and the clear formatting button on a headless
// editor.
#include "live_test_util.h"

#include "base/datetime.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class LineItems : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    Load(String(kFlat) + u"<p>one two</p><p>three</p><p>four</p></body></html>");
    Select(0, 1, 1, 6);
    before = BodyHTML();
    MakeBar({THtEditContextLineHeight::StaticClass(), THtEditContextClearFormat::StaticClass()});
    item = Item<THtEditContextLineHeight>();
  }
  void TearDown() override {
    FormatSettings().DecimalSeparator = u'.';
    LiveItemTest::TearDown();
  }
  TElement* Row(const String& Label) { return Choice(item, u"lineheight", Label); }
  THtEditContextLineHeight* item = nullptr;
  String before;
};

// Each row writes 1.2 times its spacing, with a point whatever the
// locale's separator.
TEST_F(LineItems, RowsWriteTheirLineHeight) {
  FormatSettings().DecimalSeparator = u',';
  struct Case {
    const char16_t* row;
    const char16_t* written;
  } cases[] = {{u"1,0", u"1.2"}, {u"1,15", u"1.38"}, {u"1,5", u"1.8"},
               {u"2,0", u"2.4"}, {u"2,5", u"3"},     {u"3,0", u"3.6"}};
  Click(u"lineheight");
  ASSERT_TRUE(item->SubmenuShown());
  EXPECT_NE(item->Submenu()->Render(u"").find(u"<div class=\"ecitem fade\" id=\"lineheightitem\" style=\"padding: "
                                              u"5px 0px 5px 10px; \" lineheight=\"1,15\">1,15</div>"),
            String::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.row));
    Hover(item, Row(c.row));
    const String style = String(u"<p style=\"line-height:") + c.written + u";\">";
    EXPECT_EQ(ByTag(u"p", 0)->OuterHTML(), style + u"one two</p>");
    EXPECT_EQ(ByTag(u"p", 1)->OuterHTML(), style + u"three</p>");
    EXPECT_EQ(ByTag(u"p", 2)->OuterHTML(), u"<p>four</p>");
  }
  // Closing without a click puts the blocks back.
  Click(u"lineheight");
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(Undos(), 0);
}

// Resting on rows with the caret in a long document's middle paragraph,
// and closing the list: no whole-document layout per hover or for the
// restore, and the boxes of a whole pass after each.
TEST_F(LineItems, HoversAndTheRestoreLayOutOnlyTheCaretsParagraph) {
  FormatSettings().DecimalSeparator = u',';
  String body;
  for (int i = 0; i < 300; ++i) body += u"<p>para " + IntToStr(i) + u" some words</p>";
  Load(String(kFlat) + body + u"</body></html>");
  editor->CarettoElement(Text(150), 3, true, false);
  const String loaded = BodyHTML();
  HP().PaintForm(form.get());
  auto agrees = [&] {
    const std::string local = BoxDump(Doc(), true);
    Doc()->RecalcIndexes();
    Doc()->RecalcStyles();
    Doc()->Recalc();
    EXPECT_EQ(local, BoxDump(Doc(), true));
  };
  Click(u"lineheight");
  HP().PaintForm(form.get());
  for (const char16_t* row : {u"2,0", u"1,5", u"3,0", static_cast<const char16_t*>(nullptr)}) {
    SCOPED_TRACE(row ? Narrow(row) : std::string("restore"));
    const int layouts = Doc()->Layouts;
    if (row)
      Hover(item, Row(row));
    else
      Click(u"lineheight");
    EXPECT_EQ(Doc()->Layouts - layouts, 0);
    agrees();
  }
  EXPECT_EQ(BodyHTML(), loaded);
}

// A click on a row commits the preview: the blocks keep it, one undo step
// more, no redo; one undo brings the old spacing back.
TEST_F(LineItems, ClickCommits) {
  Click(u"lineheight");
  Hover(item, Row(u"1,5"));
  SubClick(item, Row(u"1,5"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(ByTag(u"p", 1)->OuterHTML(), u"<p style=\"line-height:1.8;\">three</p>");
  EXPECT_EQ(Undos(), 1);
  EXPECT_EQ(Redos(), 0);
  EXPECT_FALSE(editor->DisableHistory());
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

// After an undo, a committed spacing is a new change: Redo has nothing to
// put back over it.
TEST_F(LineItems, CommitAfterUndoLeavesNothingToRedo) {
  editor->Selection()->Clear();
  editor->CarettoElement(TextOf(u"four"), 5, true, false);
  editor->AddChar(u'a');
  editor->Undo();
  ASSERT_EQ(Redos(), 1);
  const String undone = BodyHTML();
  editor->CarettoElement(TextOf(u"four"), 2, true, false);
  Click(u"lineheight");
  Hover(item, Row(u"2,0"));
  SubClick(item, Row(u"2,0"));
  EXPECT_EQ(Redos(), 0);
  editor->Redo();
  EXPECT_EQ(ByTag(u"p", 2)->OuterHTML(), u"<p style=\"line-height:2.4;\">four</p>");
  editor->Undo();
  EXPECT_EQ(BodyHTML(), undone);
}

// The button shows the caret block's spacing as a multiple of the normal
// one, after its icon.
TEST_F(LineItems, ButtonShowsTheCaretSpacing) {
  Load(String(kFlat) +
       u"<p style=\"line-height:1.38\">a</p><p style=\"line-height:150%\">b</p><p style=\"line-height:20px\">c</p>"
       u"<p>d</p></body></html>");
  struct Case {
    const char16_t* text;
    Char separator;
    const char16_t* shown;
  } cases[] = {{u"a", u'.', u"1.15"}, {u"b", u'.', u"1.5"}, {u"c", u'.', u"1.0"}, {u"d", u'.', u"1.0"},
               {u"a", u',', u"1,15"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.shown));
    FormatSettings().DecimalSeparator = c.separator;
    editor->CarettoElement(TextOf(c.text), 1, true, false);
    MakeBar({THtEditContextLineHeight::StaticClass()});
    TElement* b = Button(u"lineheight");
    // The icon stays in front of the value.
    const String html = b->InnerHTML();
    EXPECT_EQ(html.rfind(u"<svg", 0), 0u) << Narrow(html);
    EXPECT_NE(html.find(u"M0 5 l3 -3 l3 3 M3 2 v12 l-3 -3 M3 14 l3 -3"), String::npos);
    EXPECT_EQ(html.substr(html.find(u"</svg>") + 6), c.shown);
  }
}

// A row whose spacing reads as nothing is not applied.
TEST_F(LineItems, NonsenseSpacingIsNotApplied) {
  Click(u"lineheight");
  TElement* row = Row(u"2,0");
  for (const char16_t* bad : {u"abc", u"0", u"-1", u"1e99"}) {
    SCOPED_TRACE(Narrow(bad));
    row->SetAttribute(u"lineheight", bad);
    Hover(item, row);
    EXPECT_FALSE(item->DocumentChanged());
  }
  Click(u"lineheight");
  EXPECT_EQ(BodyHTML(), before);
}

// Clear formatting needs a selection and clears it as one step.
TEST_F(LineItems, ClearFormatting) {
  Load(String(kFlat) + u"<p><b>bold</b> <i>it</i></p></body></html>");
  editor->CarettoElement(TextOf(u"bold"), 2, true, false);
  const String plain = BodyHTML();
  MakeBar({THtEditContextClearFormat::StaticClass()});
  EXPECT_EQ(Button(u"clearformat"), nullptr);
  EXPECT_FALSE(THtEditContextClearFormat::StaticClass()->IsApplicable(editor, false));
  Select(0, 1, 2, 3);
  EXPECT_TRUE(THtEditContextClearFormat::StaticClass()->IsApplicable(editor, false));
  MakeBar({THtEditContextClearFormat::StaticClass()});
  ASSERT_NE(Button(u"clearformat"), nullptr);
  EXPECT_EQ(Button(u"clearformat")->GetAttribute(u"title"), u"Clear formatting");
  Click(u"clearformat");
  EXPECT_EQ(ByTag(u"b"), nullptr);
  EXPECT_EQ(ByTag(u"i"), nullptr);
  EXPECT_EQ(Undos(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), plain);
}

}  // namespace
}  // namespace ht::test
