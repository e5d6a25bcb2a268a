// The columns and text case galleries, the footnote and the format painter
// buttons on a headless editor.
#include "blockitems_test_util.h"
#include "htmldraw/interaction/docselection.h"

namespace ht::test {
namespace {

// Opens the columns and text case galleries and clicks the footnote and format painter buttons,
// checking the document after each action. Resting on a gallery item previews it in the document
// without an undo step, and closing the gallery takes the preview back. A click makes the choice
// one undo step; the columns gallery then stays open, while the text case gallery closes.
class ColumnItemsTest : public BlockItemsTest {
 protected:
  // T is deduced from the pointer passed in, so the type of the caller's variable picks the
  // button. The pointer is filled in and the open panel returned.
  template <class T>
  THtEditContextPanel* Open(T*& Item) {
    Item = Toolbar<T>();
    ClickButton(Item);
    EXPECT_TRUE(Item->SubmenuShown());
    return Item->Submenu();
  }
  // A missing element counts as not active, so a failed lookup does not crash the check.
  static bool Active(TElement* E) { return E && E->HasClass(u"active"); }
};

TEST_F(ColumnItemsTest, ColumnHoversOverwriteEachOtherAndCloseRestores) {
  Load(String(kFlat) + u"<p>one</p><div>two</div></body></html>");
  editor->SetCurrent(TextOf(u"two"));
  THtEditContextColumns* item = nullptr;
  THtEditContextPanel* sub = Open(item);
  Hover(sub, ByAttr(sub, u"columns", u"3"));
  Hover(sub, ByAttr(sub, u"columns", u"2"));
  // The full text is compared, so a leftover of the three-column preview would show.
  EXPECT_EQ(ByTag(u"div")->GetAttribute(u"style"), u"column-count:2;");
  EXPECT_EQ(ByTag(u"div")->FStyle->ColumnCount(), 2);
  // A second click on the button closes the gallery. The attribute has to go entirely, as the div
  // had none before.
  ClickButton(item);
  EXPECT_FALSE(ByTag(u"div")->HasAttribute(u"style"));
}

TEST_F(ColumnItemsTest, EachClickIsAStepAndTheGalleryStaysOpen) {
  Load(String(kFlat) + u"<div>text</div></body></html>");
  editor->SetCurrent(TextOf(u"text"));
  const String before = BodyHTML();
  const int steps = UndoCount();
  THtEditContextColumns* item = nullptr;
  THtEditContextPanel* sub = Open(item);
  EXPECT_TRUE(Active(ByAttr(sub, u"columns", u"1")));
  Click(sub, ByAttr(sub, u"columns", u"2"));
  EXPECT_TRUE(item->SubmenuShown());
  EXPECT_EQ(UndoCount(), steps + 1);
  EXPECT_TRUE(Active(ByAttr(sub, u"columns", u"2")));
  EXPECT_FALSE(Active(ByAttr(sub, u"columns", u"1")));
  // A preview on top of a committed choice: closing must drop the rule and keep the two columns,
  // going back to the last click rather than to the state at opening.
  Hover(sub, ByAttr(sub, u"line", u"3"));
  EXPECT_NE(ByTag(u"div")->GetAttribute(u"style").find(u"column-rule"), String::npos);
  ClickButton(item);
  EXPECT_EQ(ByTag(u"div")->GetAttribute(u"style"), u"column-count:2;") << "two columns, no rule";
  EXPECT_EQ(UndoCount(), steps + 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(ColumnItemsTest, GalleryMarksTheBlocksCountAndRule) {
  struct Case {
    const char16_t* style;
    const char16_t* columns;
    const char16_t* line;
  } cases[] = {{u"column-rule: solid 2px gray", u"1", u"2"}, {u"column-count: 3", u"3", u"0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.style));
    // Drops the toolbar of the case before, so the gallery is opened afresh for the new document.
    toolbar.reset();
    Load(String(kFlat) + u"<div style=\"" + c.style + u"\">text</div></body></html>");
    editor->SetCurrent(TextOf(u"text"));
    THtEditContextColumns* item = nullptr;
    THtEditContextPanel* sub = Open(item);
    for (const char16_t* v : {u"1", u"2", u"3", u"4"})
      EXPECT_EQ(Active(ByAttr(sub, u"columns", v)), String(v) == c.columns) << "columns " << U8(v);
    for (const char16_t* v : {u"0", u"1", u"2", u"3"})
      EXPECT_EQ(Active(ByAttr(sub, u"line", v)), String(v) == c.line) << "line " << U8(v);
  }
  // Hidden while cells are selected.
  Load(String(kFlat) + u"<table><tr><td>a</td><td>b</td></tr></table></body></html>");
  editor->SetCurrent(TextOf(u"a"));
  // Asked of the class, so no button is needed. A caret in a cell still allows columns; only the
  // cell selection made below rules them out.
  EXPECT_TRUE(THtEditContextColumns::StaticClass()->IsApplicable(editor, false));
  Doc()->Selection->CellMode = true;
  Doc()->Selection->SetStartElement(ByTag(u"td", 0));
  Doc()->Selection->SetEndElement(ByTag(u"td", 1));
  EXPECT_FALSE(THtEditContextColumns::StaticClass()->IsApplicable(editor, false));
}

TEST_F(ColumnItemsTest, DamagedGalleryValuesWriteNothing) {
  Load(String(kFlat) + u"<div>text</div></body></html>");
  editor->SetCurrent(TextOf(u"text"));
  THtEditContextColumns* item = nullptr;
  THtEditContextPanel* sub = Open(item);
  // The first value begins with a valid 2 and has to be refused as a whole, or the text behind it
  // would reach the style. 0 and -1 are integers but no usable counts.
  for (const char16_t* v : {u"2; color: red", u"-1", u"0", u"x"}) {
    TElement* e = ByAttr(sub, u"columns", u"2");
    e->SetAttribute(u"columns", v);
    Hover(sub, e);
    EXPECT_FALSE(ByTag(u"div")->HasAttribute(u"style")) << U8(v);
    // Puts the value back, because the next round finds the element by columns="2".
    e->SetAttribute(u"columns", u"2");
  }
}

TEST_F(ColumnItemsTest, CaseHoversStartFromTheOriginalTextAndAClickCommits) {
  Load(String(kFlat) + u"<p>Some Mixed words</p></body></html>");
  // The text has 16 characters, so positions 1 to 17 select all of it, the end being one past the
  // last letter.
  SelectIn(u"Some Mixed words", 1, 17);
  const String before = BodyHTML();
  const int steps = UndoCount();
  THtEditContextTextCase* item = nullptr;
  THtEditContextPanel* sub = Open(item);
  EXPECT_EQ(ByAttr(sub, u"textcase", u"0")->OuterHTML(),
            u"<div class=\"ecitem fade\" id=\"textcaseitem\" style=\"padding: 5px 0px 5px 10px; font-family: "
            u"'Courier New' \" textcase=\"0\">Aaaa aa aaa.</div>");
  EXPECT_EQ(ByAttr(sub, u"textcase", u"4"), nullptr) << "the case toggle is not offered";
  Hover(sub, ByAttr(sub, u"textcase", u"2"));
  EXPECT_EQ(BodyHTML(), u"<p>SOME MIXED WORDS</p>");
  // Had this started from the preview, the lower-case letters of the original would already be
  // lost.
  Hover(sub, ByAttr(sub, u"textcase", u"3"));
  EXPECT_EQ(BodyHTML(), u"<p>Some Mixed Words</p>") << "from the original text, not the upper-cased preview";
  Hover(sub, ByAttr(sub, u"textcase", u"1"));
  EXPECT_EQ(BodyHTML(), u"<p>some mixed words</p>");
  Click(sub, ByAttr(sub, u"textcase", u"1"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(BodyHTML(), u"<p>some mixed words</p>");
  // Three hovers and a click leave one step, and undoing it gives the mixed case back.
  EXPECT_EQ(UndoCount(), steps + 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(ColumnItemsTest, FootnoteAsksAndInsertsEvenAnEmptyText) {
  Load(String(kFlat) + u"<p>text</p></body></html>");
  editor->CarettoElement(TextOf(u"text"), 3, true, false);
  auto* item = Toolbar<THtEditContextFootnote>();
  // The answer is queued before the click that asks for it; nullopt stands for cancel.
  HP().QueueInputQuery(std::nullopt);
  ClickButton(item);
  EXPECT_EQ(BodyHTML(), u"<p>text</p>") << "cancel does nothing";
  ASSERT_FALSE(HP().QueriesAsked.empty());
  EXPECT_EQ(HP().QueriesAsked.back().Caption, u"Insert footnote");
  EXPECT_EQ(HP().QueriesAsked.back().Prompts, std::vector<String>{u"Footnote text:"});
  EXPECT_EQ(HP().QueriesAsked.back().Values, std::vector<String>{u""});
  // An empty answer is not a cancel: the footnote span is inserted with nothing in it.
  HP().QueueInputQuery(std::vector<String>{u""});
  ClickButton(item);
  TElement* span = ByTag(u"span");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->GetAttribute(u"style"), u"float:footnote");
  EXPECT_EQ(span->InnerHTML(), u"");
  // The typed text is taken as text, so its angle brackets appear escaped in the body.
  HP().QueueInputQuery(std::vector<String>{u"a <note>"});
  ClickButton(item);
  EXPECT_NE(BodyHTML().find(u"a &lt;note&gt;"), String::npos);
}

TEST_F(ColumnItemsTest, FormatPainterTakesTheSelectionsFormat) {
  Load(String(kFlat) + u"<p>plain <b>bold</b></p></body></html>");
  // Selects only part of the word, inside the b element whose format is to be taken.
  SelectIn(u"bold", 1, 3);
  auto* item = Toolbar<THtEditContexFormatPainter>();
  EXPECT_NE(toolbar->Render(u"").find(u"id=\"formatpainter\""), String::npos);
  // Emptied first, so the bold found afterwards can come only from the click.
  editor->FFormatPainter.clear();
  ClickButton(item);
  EXPECT_NE(editor->FFormatPainter.find(u"bold"), String::npos) << U8(editor->FFormatPainter);
}

}  // namespace
}  // namespace ht::test
