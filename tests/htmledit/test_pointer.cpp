// Pointer input through the headless platform: clicks, double clicks,
// selections with the format painter, footnotes, table marks, resizing,
// table-draw mode, gestures, and drags of files and text from other
// programs. Text is 16 px: a character is 8 px wide, a line 16 px high.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "clip_test_util.h"
#include "edit_test_util.h"
#include "editor/htmledit/editpredicates.h"
#include "framework/headless.h"
#include "key_test_util.h"
#include "plain_math.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/table/tableelements.h"

namespace ht::test {

namespace {

String WriteFile(const std::string& Name, const TClipboardBytes& Bytes) {
  const auto dir = std::filesystem::temp_directory_path() / ("htpointer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / Name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                              static_cast<std::streamsize>(Bytes.size()));
  return UTF8ToString(path.string().c_str());
}

}  // namespace

class PointerTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    form->Show();
    // The floating toolbar is a window of its own: not wanted here.
    THtEditorOptions o = editor->Options();
    o.Exclude(eoSelectionToolbar);
    editor->SetOptions(o);
  }
  // Loads and paints Body (the document follows the pointer once drawn)
  // and puts the caret at character Char of the first text.
  void At(const String& Body, int Char) {
    LoadBody(Body);
    Paint();
    editor->CarettoElement(Text(0), Char, true, false);
  }
  void Click(float X, float Y, TShiftState Shift = {}) {
    HP().MouseDown(form.get(), mbLeft, X, Y, Shift);
    HP().MouseUp(form.get(), mbLeft, X, Y, Shift);
  }
  void WithOption(THtEditorOption O) {
    THtEditorOptions o = editor->Options();
    o.Include(O);
    editor->SetOptions(o);
  }
  int Imgs() {
    int n = 0;
    while (ByTag(u"img", n)) ++n;
    return n;
  }
};

TEST_F(PointerTest, ClickPlacesTheCaret) {
  At(u"<p>abcd</p>", 1);
  editor->SetFocus();
  Click(17, 8);
  EXPECT_EQ(editor->Current(), Text(0));
  EXPECT_EQ(editor->Caret.CurrentChar, 3);
}

// A click below a table that ends the document makes a paragraph for the
// caret; below one that something follows, none.
// A click's style work does not grow with the document: the press and
// release restyle what their pointer state reaches, not every paragraph.
TEST_F(PointerTest, AClickCostsTheSameStyleWorkOnALongDocument) {
  std::vector<int64_t> work;
  for (int n : {200, 2000}) {
    String body;
    for (int i = 0; i < n; ++i) body += u"<p>line " + IntToStr(i) + u"</p>";
    At(body, 1);
    editor->SetFocus();
    Click(40, 8);
    Paint();
    const int64_t before = TElement::StylesComputed;
    Click(20, 40);
    Paint();
    work.push_back(TElement::StylesComputed - before);
  }
  EXPECT_EQ(work[0], work[1]);
}

// A click into an empty cell gives it a text to hold the caret: the style
// work is the same amid 2,000 paragraphs as amid 200, and the cell, no
// longer empty, is styled as a whole restyle styles it.
TEST_F(PointerTest, AClickIntoAnEmptyCellRestylesTheCellNotThePage) {
  std::vector<int64_t> work;
  for (int n : {200, 2000}) {
    String body = u"<style>td:empty{background-color:#fee} td:empty > *{color:#c00}</style>"
                  u"<table style=\"width:200px\"><tr><td style=\"width:100px;height:30px\"></td></tr></table>";
    for (int i = 0; i < n; ++i) body += u"<p>line " + IntToStr(i) + u"</p>";
    LoadBody(body);
    Paint();
    editor->CarettoElement(Text(0), 1, true, false);
    editor->SetFocus();
    TElement* td = ByTag(u"td");
    ASSERT_EQ(td->Count(), 0);
    // Apart from the last size's click: not a double click.
    HP().Advance(1000);
    const int64_t before = TElement::StylesComputed;
    Click(5, 5);
    work.push_back(TElement::StylesComputed - before);
    ASSERT_EQ(td->Count(), 1);
    EXPECT_EQ(editor->Current(), td->GetChild(0));
    Paint();
    const std::string styled = StyledColours(Doc()->NextElement());
    Doc()->RecalcStyles();
    EXPECT_EQ(styled, StyledColours(Doc()->NextElement()));
  }
  EXPECT_EQ(work[0], work[1]);
}

// A press on a quotation's generated mark and a drag from there select
// from the start of the quotation's own text: an end left in the mark (a
// box no edit reaches) made the deletion of the selection (by a key, a
// cut, a drop) fail looking for the mark among the quotation's children.
TEST_F(PointerTest, ASelectionPressedOnAGeneratedMarkStartsAtTheOwnersText) {
  const struct {
    const char* Name;
    std::function<void()> Replace;
    const char16_t* Expected;
  } cases[] = {
      {"deleted", [this] { SendPress(form.get(), Key(vkDelete)); }, u"<p>x er</p>"},
      {"cut", [this] { SendPress(form.get(), Ctrl('X')); }, u"<p>x er</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"<p>x <q>quoted</q> after</p>");
    Paint();
    editor->SetFocus();
    auto* mark = ObjectAs<TElement>(ByTag(u"q")->Before);
    ASSERT_TRUE(mark && mark->Count() == 1);
    THtLineBlock* at = mark->GetChild(0)->FirstRun();
    ASSERT_TRUE(at);
    THtLineBlock* to = TextOf(u" after")->FirstRun();
    ASSERT_TRUE(to);
    // Away from where the last case left the pointer, and not a double click.
    HP().MouseMove(form.get(), 290, 190);
    HP().Advance(1000);
    HP().MouseDown(form.get(), mbLeft, at->Left + 1, at->Top + 2);
    HP().MouseMove(form.get(), to->Left + 30, to->Top + 2, {ssLeft});
    HP().MouseUp(form.get(), mbLeft, to->Left + 30, to->Top + 2);
    TDocSelection* sel = Doc()->Selection;
    ASSERT_TRUE(sel->StartElement && sel->EndElement);
    EXPECT_FALSE(InGeneratedContent(sel->StartElement));
    EXPECT_EQ(sel->StartElement, TextOf(u"quoted"));
    EXPECT_NO_THROW(c.Replace());
    EXPECT_EQ(BodyHTML(), String(c.Expected));
  }
}

TEST_F(PointerTest, ClickBelowATableThatEndsTheDocument) {
  const struct {
    const char16_t* Body;
    const char16_t* Expected;
  } cases[] = {
      {u"<p>x</p><table border=\"1\"><tr><td>a</td><td>b</td></tr></table>",
       u"<p>x</p><table border=\"1\"><tbody><tr><td>a</td><td>b</td></tr></tbody></table><p>z</p>"},
      {u"<table border=\"1\"><tr><td>a</td></tr></table><p>y</p>",
       u"<table border=\"1\"><tbody><tr><td>a</td></tr></tbody></table><p>yz</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Body));
    // The page's own margins: the click lands on the body or below it.
    Load(String(u"<html><body>") + c.Body + u"</body></html>");
    Paint();
    editor->SetFocus();
    const String before = BodyHTML();
    // Apart from the last case's click: no double click.
    HP().Advance(1000);
    Click(30, 250);
    SendPress(form.get(), {'Z', {}, u"z"});
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(PointerTest, PendingStyleOnlyFocuses) {
  At(u"<p>abcd</p>", 1);
  ASSERT_FALSE(editor->Focused());
  editor->TextStyle.fStyleChanged = true;
  HP().MouseDown(form.get(), mbLeft, 25, 8);
  EXPECT_TRUE(editor->Focused());
  EXPECT_EQ(editor->Caret.CurrentChar, 1);
  HP().MouseUp(form.get(), mbLeft, 25, 8);
}

TEST_F(PointerTest, DoubleClickOnAFormulaOpensTheEquationEditor) {
  TPlainMathFactory plain;
  At(u"<p>ab <math><mi>x</mi></math> cd</p>", 1);
  editor->SetFocus();
  TElement* math = ByTag(u"math");
  ASSERT_NE(math, nullptr);
  const float x = math->PageX() + 2, y = math->PageY() + 2;
  Click(x, y);
  Click(x, y);
  EXPECT_NE(editor->MathEditor, nullptr);
  EXPECT_EQ(editor->MathElement, math);
}

TEST_F(PointerTest, DoubleClickElsewhereSelectsAWord) {
  At(u"<p>abcd efgh</p>", 1);
  editor->SetFocus();
  Click(12, 8);
  Click(12, 8);
  EXPECT_EQ(editor->MathEditor, nullptr);
  EXPECT_FALSE(editor->Selection()->IsEmpty());
}

TEST_F(PointerTest, FormatPainterAppliesToTheNextSelection) {
  At(u"<p>abcd</p>", 1);
  editor->SetFocus();
  editor->FFormatPainter = u"color: red";
  const int states = editor->History->Count();
  HP().MouseDown(form.get(), mbLeft, 9, 8);
  HP().MouseMove(form.get(), 20, 8, {ssLeft});
  HP().MouseMove(form.get(), 24, 8, {ssLeft});
  ASSERT_FALSE(editor->Selection()->IsEmpty());
  HP().MouseUp(form.get(), mbLeft, 24, 8);
  EXPECT_EQ(BodyHTML(), u"<p>a<span style=\"color: red\">bc</span>d</p>");
  EXPECT_TRUE(editor->FFormatPainter.empty());
  EXPECT_EQ(editor->History->Count(), states + 1);
}

TEST_F(PointerTest, ReleaseOnABreakEndsTheSelectionOnTheText) {
  At(u"<p>ab<br/>cd</p>", 1);
  TDocSelection* sel = editor->Selection();
  TElement* br = ByTag(u"br");
  ASSERT_NE(br, nullptr);
  sel->StartPos = 1;
  sel->SetStartElement(Text(0));
  sel->EndPos = 1;
  sel->SetEndElement(br);
  editor->MouseUp(mbRight, {}, 300, 200);
  EXPECT_EQ(sel->EndElement, Text(0));
  EXPECT_EQ(sel->EndPos, 3);
}

TEST_F(PointerTest, FootnoteQuery) {
  At(u"<p>ab<span style=\"float:footnote\">n &lt; 1</span></p>", 1);
  TElement* host = ByTag(u"span");
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->After, nullptr);
  auto ask = [&] {
    editor->Selection()->StartPos = 0;
    editor->Selection()->SetStartElement(static_cast<TElement*>(host->After));
    editor->MouseUp(mbRight, {}, 300, 200);
  };
  HP().QueriesAsked.clear();
  HP().QueueInputQuery(std::nullopt);
  ask();
  ASSERT_EQ(HP().QueriesAsked.size(), 1u);
  EXPECT_EQ(HP().QueriesAsked[0].Caption, u"Edit footnote");
  EXPECT_EQ(HP().QueriesAsked[0].Prompts, std::vector<String>{u"Footnote text:"});
  EXPECT_EQ(HP().QueriesAsked[0].Values, std::vector<String>{u"n < 1"});
  EXPECT_EQ(host->InnerHTML(), u"n &lt; 1");
  HP().QueueInputQuery(std::vector<String>{u"a < b"});
  const int states = editor->History->Count();
  ask();
  EXPECT_EQ(host->InnerHTML(), u"a &lt; b");
  EXPECT_EQ(editor->History->Count(), states + 1);
  editor->Undo();
  EXPECT_EQ(ByTag(u"span")->InnerHTML(), u"n &lt; 1");
}

TEST_F(PointerTest, TableMarksAddRowsAndColumns) {
  At(u"<table><tr><td>a</td><td>b</td></tr></table>", 1);
  auto* table = ObjectAs<TTableElement>(ByTag(u"table"));
  ASSERT_NE(table, nullptr);
  Doc()->ActiveTable = table;
  table->AddRowMark = 1;
  const int states = editor->History->Count();
  editor->MouseUp(mbLeft, {}, 300, 200);
  EXPECT_EQ(editor->History->Count(), states + 1);
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td></tr></tbody></table>");
  table = ObjectAs<TTableElement>(ByTag(u"table"));
  Doc()->ActiveTable = table;
  table->AddRowMark = -1;
  table->AddColMark = 2;
  editor->MouseUp(mbLeft, {}, 300, 200);
  EXPECT_EQ(editor->History->Count(), states + 2);
  EXPECT_NE(BodyHTML().find(u"100"), String::npos) << StringToUTF8(BodyHTML());
  EXPECT_EQ(ByTag(u"td", 2)->GetChild(0)->Content(), u"\u00A0");
}

TEST_F(PointerTest, ResizedImagesKeepTheirSizeInTheStyle) {
  At(u"<p>ab<img src=\"x.png\" width=\"10\" height=\"20\"/></p>", 1);
  TElement* img = ByTag(u"img");
  Doc()->SizingElement = img;
  Doc()->FUserWidth = 40;
  const int states = editor->History->Count();
  editor->MouseUp(mbLeft, {}, 300, 200);
  EXPECT_EQ(editor->History->Count(), states + 1);
  Doc()->SizingElement = img;
  Doc()->FUserWidth = 40;
  editor->DoElementResizeEnd(img);
  EXPECT_FALSE(img->HasAttribute(u"width"));
  EXPECT_EQ(img->GetAttribute(u"height"), u"20");
  Doc()->SizingElement = nullptr;
}

TEST_F(PointerTest, TableDrawMode) {
  At(u"<p>abcd</p>", 5);
  editor->SetFocus();
  editor->NewTableCols = 2;
  editor->NewTableRows = 1;
  editor->SetTableDrawMode(true);
  HP().MouseDown(form.get(), mbLeft, 40, 8);
  TElement* table = ByTag(u"table");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Doc()->SizingElement, table);
  HP().MouseUp(form.get(), mbLeft, 40, 8);
  EXPECT_FALSE(editor->TableDrawMode());

  editor->NewTableCols = 0;
  editor->SetTableDrawMode(true);
  HP().MouseDown(form.get(), mbLeft, 4, 8);
  EXPECT_FALSE(editor->TableDrawMode());
  EXPECT_EQ(ByTag(u"table", 1), nullptr);
  HP().MouseUp(form.get(), mbLeft, 4, 8);
}

TEST_F(PointerTest, LongTapPutsTheCaretAtTheSelectionStart) {
  At(u"<p>abcd efgh</p>", 10);
  TDocSelection* sel = editor->Selection();
  sel->StartPos = 9;
  sel->SetStartElement(Text(0));
  sel->EndPos = 7;
  sel->SetEndElement(Text(0));
  HP().Gesture(form.get(), 264, {gfBegin}, 60, 8);
  // The panel's long tap selects the word under the finger ("efgh" from
  // 6); the caret goes to that selection's start.
  EXPECT_EQ(editor->Current(), Text(0));
  EXPECT_EQ(editor->Caret.CurrentChar, 6);
}

TEST_F(PointerTest, HarmlessInput) {
  At(u"<p>abcd</p>", 1);
  const float nan = std::nanf("");
  HP().MouseUp(form.get(), mbLeft, 10, 8);
  HP().MouseDown(form.get(), mbLeft, nan, nan);
  HP().MouseMove(form.get(), 1e9f, -1e9f, {ssLeft});
  HP().MouseUp(form.get(), mbLeft, nan, 8);
  editor->MouseDown(mbLeft, {}, nan, nan);
  editor->MouseMove({ssLeft}, nan, 1e30f);
  editor->MouseUp(mbLeft, {}, -1e30f, nan);
  HP().Gesture(form.get(), 260, {}, 10, 8);
  HP().Gesture(form.get(), 264, {gfEnd}, nan, 8);
  editor->SetTableDrawMode(true);
  editor->NewTableCols = -3;
  editor->MouseDown(mbLeft, {}, 10, 8);
  EXPECT_FALSE(editor->TableDrawMode());
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
}

TEST_F(PointerTest, DroppedImageFiles) {
  const String a = WriteFile("a b.png", PngBytes()), b = WriteFile("b.PNG", PngBytes());
  const String txt = WriteFile("c.txt", Utf8Bytes(u"text"));
  const String empty = WriteFile("d.png", {});
  const String bad = WriteFile("e.gif", Utf8Bytes(u"GIF89a but no picture"));
  WithOption(eoEmbedDroppedImages);
  At(u"<p>abcd</p>", 1);
  HP().Drop(form.get(), TDragObject{{a, txt, empty, bad, b, u"/nonexistent/x.png",
                                     UTF8ToString(std::filesystem::temp_directory_path().string().c_str()) + u"/"},
                                    String(), String()},
            20, 8);
  EXPECT_EQ(Imgs(), 2);
  EXPECT_NE(ByTag(u"img")->OuterHTML().find(u"data:image/png;base64,"), String::npos);

  At(u"<p>abcd</p>", 1);
  int calls = 0;
  editor->fOnPrepareClipboardImageEx = [&](TObject*, THtBytes&, bool& Handled) { Handled = ++calls >= 2; };
  editor->InsertDroppedFiles({a, b, a}, TPointD{20, 8});
  EXPECT_EQ(Imgs(), 1);
  EXPECT_EQ(calls, 2);
}

TEST_F(PointerTest, DroppedLinkedImagesAlignByThePoint) {
  const String a = WriteFile("a b.png", PngBytes());
  At(u"<p>abcd</p>", 1);
  editor->InsertDroppedFiles({a}, TPointD{30, 8});
  ASSERT_EQ(Imgs(), 1);
  EXPECT_EQ(ByTag(u"img")->GetAttribute(u"align"), u"left");
  EXPECT_NE(ByTag(u"img")->OuterHTML().find(u"file:///"), String::npos);
  EXPECT_NE(ByTag(u"img")->OuterHTML().find(u"/a%20b.png"), String::npos) << StringToUTF8(BodyHTML());
  At(u"<p>abcd</p>", 1);
  editor->InsertDroppedFiles({a}, TPointD{390, 8});
  EXPECT_EQ(ByTag(u"img")->GetAttribute(u"align"), u"right");
  At(u"<p>abcd</p>", 1);
  editor->InsertDroppedFiles({a}, TPointD{200, 8});
  EXPECT_FALSE(ByTag(u"img")->HasAttribute(u"align"));
  At(u"<p>abcd</p>", 1);
  editor->InsertDroppedFiles({WriteFile("x.doc", Utf8Bytes(u"x"))}, TPointD{200, 8});
  EXPECT_EQ(Imgs(), 0);
}

TEST_F(PointerTest, DroppedTextIsText) {
  At(u"<p>abcd</p>", 1);
  HP().Drop(form.get(), TDragObject{{}, u"if a < b & c", String()}, 17, 8);
  EXPECT_EQ(BodyHTML(), u"<p>abif a &lt; b &amp; ccd</p>");
  At(u"<p>abcd</p>", 1);
  HP().Drop(form.get(), TDragObject{{}, String(), u"<b onclick=\"x()\">B</b><img src=x onerror=\"y()\">"}, 17, 8);
  EXPECT_EQ(BodyHTML(), u"<p>ab<b>B</b><img src=\"x\"/>cd</p>");
}

// A drop on a quote mark (generated content, none of the quote's children),
// or below a page whose last run is one, goes into the quote's own text: a
// caret left in the mark lost what was dropped there, and blocks dropped
// there split the mark, which the refresh then freed under the edit.
TEST_F(PointerTest, ADropOnAQuoteMarkGoesIntoTheQuotesText) {
  enum TWhere { wOpening, wClosing, wBelow };
  struct Case {
    const char* Name;
    const char16_t* Body;
    TWhere Where;
    TDragObject Dropped;
    const char16_t* Expected;
  } cases[] = {
      {"text on the opening mark", u"<p><q>abc</q> d</p>", wOpening, {{}, u"XY", String()},
       u"<p><q>XYabc</q> d</p>"},
      {"text on the closing mark", u"<p><q>abc</q> d</p>", wClosing, {{}, u"XY", String()},
       u"<p><q>abcXY</q> d</p>"},
      // The first block's inline content joins the caret's line.
      {"blocks on the opening mark", u"<p><q>abc</q> d</p>", wOpening, {{}, String(), u"<p>e</p><li>f</li>"},
       u"<p><q>e</q></p><ul><li>f</li></ul><p><q>abc</q> d</p>"},
      {"blocks on the closing mark", u"<p><q>abc</q> d</p>", wClosing, {{}, String(), u"<p>e</p><li>f</li>"},
       u"<p><q>abce</q></p><ul><li>f</li></ul><p> d</p>"},
      {"blocks below a quote standing in the body", u"<q>abc</q>", wBelow, {{}, String(), u"<p>e</p><li>f</li>"},
       u"<q>abc<p>e</p><ul><li>f</li></ul></q>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    At(c.Body, 1);
    // A character is 8 pixels wide, the marks too.
    TTextElement* own = TextOf(u"abc");
    ASSERT_NE(own, nullptr);
    const float x = c.Where == wBelow ? 100 : own->PageX() + (c.Where == wClosing ? 28 : -4);
    const float y = own->PageY() + (c.Where == wBelow ? 80 : 8);
    HP().Drop(form.get(), c.Dropped, x, y);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
  }
}

TEST_F(PointerTest, DragOverAnEmptyCellGivesItAPlace) {
  At(u"<p>a</p><table style=\"width:200px\"><tr><td style=\"width:100px;height:30px\"></td></tr></table>", 1);
  TElement* td = ByTag(u"td");
  ASSERT_EQ(td->Count(), 0);
  EXPECT_EQ(HP().DragOver(form.get(), TDragObject{{}, u"x", String()}, td->PageX() + 5, td->PageY() + 5), doCopy);
  ASSERT_EQ(td->Count(), 1);
  EXPECT_EQ(td->GetChild(0)->Content(), u"\u00A0");
  HP().DragLeave(form.get());
}

TEST_F(PointerTest, DraggedFloatsFollowTheEdges) {
  At(u"<p>abcd efgh</p><p>ijkl<img src=\"x.png\" style=\"float:left;width:10px;height:10px\"/></p>", 1);
  TElement* img = ByTag(u"img");
  const int states = editor->History->Count();
  editor->DoElementDragEnd(img, TPoint{Doc()->DocumentWidth - 5, 8});
  EXPECT_NE(img->GetAttribute(u"style").find(u"float:right"), String::npos) << StringToUTF8(BodyHTML());
  EXPECT_EQ(img->Parent(), ByTag(u"p", 0));
  EXPECT_EQ(editor->History->Count(), states + 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>abcd efgh</p><p>ijkl<img src=\"x.png\" style=\"float:left;width:10px;height:10px\"/></p>");

  At(u"<p>abcd</p><p>ij<span style=\"position:relative\">kl</span></p>", 1);
  TElement* span = ByTag(u"span");
  editor->DoElementDragEnd(span, TPoint{3, 8});
  EXPECT_NE(span->GetAttribute(u"style").find(u"float:left"), String::npos) << StringToUTF8(BodyHTML());
  EXPECT_EQ(span->Parent(), ByTag(u"p", 1));
}

// A floated block dropped in a paragraph's text goes in front of that
// paragraph: a paragraph read back ends before a block, and the page
// would read back otherwise (the Redo of the drag gave a paragraph, the
// block and loose text). A floated inline element still goes into the
// text. Undo gives the page back, Redo the page after the drag.
TEST_F(PointerTest, DraggedFloatedBlocksStayOutOfParagraphs) {
  const struct {
    const char* Name;
    const char16_t* Body;
    const char16_t* Dragged;  // tag of the element dragged
    const char16_t* Expected;
  } cases[] = {
      {"a div", u"<p>abcd efgh</p><p>ijkl</p><div style=\"float:left;width:40px\">x</div>", u"div",
       u"<div style=\"float:left;width:40px\">x</div><p>abcd efgh</p><p>ijkl</p>"},
      {"a div holding a list, into a paragraph in an item",
       u"<ul><li><p>abcd efgh</p></li></ul><div style=\"float:left;width:40px\"><ol><li>x</li></ol></div>",
       u"div", u"<ul><li><div style=\"float:left;width:40px\"><ol><li>x</li></ol></div><p>abcd efgh</p></li></ul>"},
      {"a span", u"<p>abcd efgh</p><p>ijkl<span style=\"float:left;width:40px\">x</span></p>", u"span",
       u"<p>abc<span style=\"float:left;width:40px\">x</span>d efgh</p><p>ijkl</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    At(c.Body, 1);
    const String before = BodyHTML();
    TElement* p = ByTag(u"p");
    // Between the third and the fourth character of the first paragraph.
    const TPoint at{static_cast<int>(p->PageX()) + 28, static_cast<int>(p->PageY()) + 8};
    editor->DoElementDragEnd(ByTag(c.Dragged), at);
    const String after = BodyHTML();
    EXPECT_EQ(after, String(c.Expected));
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
  }
}

}  // namespace ht::test


