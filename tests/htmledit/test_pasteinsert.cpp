// Insertion of HTML fragments at the caret: text into the caret's text,
// inline content, blocks between the halves of the caret's block, lists,
// tables, the empty document and change tracking.
#include <vector>

#include "base/datetime.h"
#include "counting_canvas.h"
#include "edit_property.h"
#include "edit_test_util.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/htmlanalyzer.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/node.h"

namespace ht::test {

namespace {

std::function<void(THtmlEditor*)> Paste(const String& Html) {
  return [Html](THtmlEditor* E) { E->AddHTMLAtCursor(Html); };
}

// Texts StartText..EndText (their characters StartChar..EndChar) selected,
// then Html pasted over them.
std::function<void(THtmlEditor*)> SelectThenPaste(int StartText, int StartChar, int EndText, int EndChar,
                                                  const String& Html) {
  return [=](THtmlEditor* E) {
    std::vector<TTextElement*> texts;
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak()) texts.push_back(t);
    TDocSelection* sel = E->Doc()->Selection;
    sel->Clear();
    E->CarettoElement(texts[EndText], EndChar, true, false);
    sel->StartPos = StartChar;
    sel->SetStartElement(texts[StartText]);
    sel->EndPos = EndChar;
    sel->SetEndElement(texts[EndText]);
    E->AddHTMLAtCursor(Html);
  };
}

}  // namespace

class PasteInsertTest : public EditTest {
 protected:
  void TearDown() override {
    if (clockSet) {
      THtmlEditor::SetClock(savedClock);
      FormatSettings() = savedSettings;
    }
    EditTest::TearDown();
  }
  // The change marks' time and its format fixed for one test.
  void FixClock() {
    savedSettings = FormatSettings();
    FormatSettings() = TFormatSettings();
    savedClock = THtmlEditor::SetClock([] { return EncodeDate(2025, 1, 2) + EncodeTime(10, 11, 12, 0); });
    clockSet = true;
  }
  TFormatSettings savedSettings;
  THtmlEditor::TClock savedClock;
  bool clockSet = false;
};

TEST_F(PasteInsertTest, Fragments) {
  const EditCase cases[] = {
      {u"plain text into a word", u"<p>abcd</p>", 0, 3, Paste(u"xy"), u"<p>abxycd</p>", 5, u"abxycd", 1},
      {u"plain text replaces the placeholder", u"<p>&nbsp;</p>", 0, 1, Paste(u"xy"), u"<p>xy</p>", 3, u"xy", 1},
      {u"two paragraphs in a paragraph", u"<p>abcd</p>", 0, 3, Paste(u"<p>x</p><p>y</p>"),
       u"<p>abx</p><p>y</p><p>cd</p>", 1, u"cd", 1},
      {u"one paragraph joins and splits", u"<p>abcd</p>", 0, 3, Paste(u"<p>x</p>"), u"<p>abx</p><p>cd</p>", 1,
       u"cd", 1},
      {u"items outside a list", u"<p>abcd</p>", 0, 3, Paste(u"<li>1</li><li>2</li><p>z</p><li>3</li>"),
       u"<p>ab</p><ul><li>1</li><li>2</li></ul><p>z</p><ul><li>3</li></ul><p>cd</p>", -1, nullptr, 1},
      {u"bold into bold", u"<p><b>abcd</b></p>", 0, 3, Paste(u"<b>x</b>"), u"<p><b>abxcd</b></p>", 2, u"x", 1},
      {u"bold with attributes stays", u"<p><b>abcd</b></p>", 0, 3, Paste(u"<b class=\"k\">x</b>"),
       u"<p><b>ab<b class=\"k\">x</b>cd</b></p>", -1, nullptr, 1},
      {u"inline markup", u"<p>abcd</p>", 0, 3, Paste(u"<i>x</i>y"), u"<p>ab<i>x</i>ycd</p>", 2, u"y", 1},
      {u"table between the halves", u"<p>abcd</p>", 0, 3, Paste(u"<table><tr><td>1</td></tr></table>"),
       u"<p>ab</p><table><tbody><tr><td>1</td></tr></tbody></table><p>cd</p>", -1, nullptr, 1},
      {u"paragraphs at a paragraph's start", u"<p>abcd</p>", 0, 1, Paste(u"<p>x</p><p>y</p>"),
       u"<p>x</p><p>y</p><p>abcd</p>", -1, nullptr, 1},
      {u"paragraphs at a paragraph's end", u"<p>abcd</p>", 0, 5, Paste(u"<p>x</p><p>y</p>"),
       u"<p>abcdx</p><p>y</p>", -1, nullptr, 1},
      {u"paragraphs into an item", u"<ul><li>abcd</li></ul>", 0, 3, Paste(u"<p>x</p><table><tr><td>1</td></tr></table>"),
       u"<ul><li>ab</li><li>x</li><li><table><tbody><tr><td>1</td></tr></tbody></table></li><li>cd</li></ul>", -1, nullptr, 1},
      {u"one numbered list in a paragraph", u"<p>abcd</p>", 0, 3, Paste(u"<ol><li>1</li><li>2</li></ol>"),
       u"<p>ab</p><ol><li>1</li><li>2</li></ol><p>cd</p>", -1, nullptr, 1},
      {u"text after a stray end tag in an item", u"<p>abcd</p>", 0, 3, Paste(u"h<li<div><li></div>l"),
       u"<p>abh</p><ul><li><div><ul><li></li></ul></div>l</li></ul><p>cd</p>", -1, nullptr, 1},
      {u"empty fragment", u"<p>abcd</p>", 0, 3, Paste(u""), u"<p>abcd</p>", 3, u"abcd", 0},
  };
  for (const EditCase& c : cases) Run(c);
}

// An empty block's placeholder gives way to what is pasted into it, at
// either side of it, and pasted formatting the caret already stands in is
// not written again inside itself.
TEST_F(PasteInsertTest, APasteIntoAnEmptyBlockTakesItsPlaceholdersPlace) {
  const EditCase cases[] = {
      {u"italic into an italic placeholder", u"<p><i>ab</i></p><p><i>&nbsp;</i></p>", 1, 1, Paste(u"<i>xy</i>"),
       u"<p><i>ab</i></p><p><i>xy</i></p>", 3, u"xy", 1},
      {u"italic paragraph, caret before the placeholder", u"<p><i>ab</i></p><p><i>&nbsp;</i></p>", 1, 1,
       Paste(u"<p><i>xy</i></p>"), u"<p><i>ab</i></p><p><i>xy</i></p>", 3, u"xy", 1},
      {u"italic paragraph, caret after the placeholder", u"<p><i>ab</i></p><p><i>&nbsp;</i></p>", 1, 2,
       Paste(u"<p><i>xy</i></p>"), u"<p><i>ab</i></p><p><i>xy</i></p>", 3, u"xy", 1},
      {u"a paragraph", u"<p>ab</p><p>&nbsp;</p>", 1, 1, Paste(u"<p>xy</p>"), u"<p>ab</p><p>xy</p>", 3, u"xy", 1},
      {u"two paragraphs", u"<p>ab</p><p>&nbsp;</p>", 1, 1, Paste(u"<p>x</p><p>y</p>"),
       u"<p>ab</p><p>x</p><p>y</p>", -1, nullptr, 1},
      {u"bold into a cell's placeholder", u"<table><tbody><tr><td>&nbsp;</td></tr></tbody></table>", 0, 1,
       Paste(u"<b>x</b>"), u"<table><tbody><tr><td><b>x</b></td></tr></tbody></table>", -1, nullptr, 1},
      {u"italic paragraph into an italic word", u"<p><i>abcd</i></p>", 0, 3, Paste(u"<p><i>x</i></p>"),
       u"<p><i>abx</i></p><p><i>cd</i></p>", -1, nullptr, 1},
      {u"a space of the user's stays", u"<p>a<b>&nbsp;</b>c</p>", 1, 1, Paste(u"<i>x</i>"),
       u"<p>a<b><i>x</i>&nbsp;</b>c</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

// Pasted content lands only where HTML holds it: table parts copied
// without their table give way to their content, and whatever is pasted
// between a list's items becomes items (a block or text standing in the
// list itself is taken for an item by the list commands and lost).
TEST_F(PasteInsertTest, TablePartsAndListContentLandWhereHTMLHoldsThem) {
  const EditCase cases[] = {
      {u"cells into a paragraph", u"<p>abcd</p>", 0, 3, Paste(u"<td>1</td><td>2</td>"), u"<p>ab12cd</p>", -1,
       nullptr, 1},
      {u"a row into a paragraph", u"<p>abcd</p>", 0, 3, Paste(u"<tr><td><p>1</p><p>2</p></td></tr>"),
       u"<p>ab1</p><p>2</p><p>cd</p>", -1, nullptr, 1},
      {u"a row group into an item", u"<ul><li>abcd</li></ul>", 0, 3,
       Paste(u"<tbody><tr><th>1</th></tr><tr><td>2</td></tr></tbody>"), u"<ul><li>ab12cd</li></ul>", -1, nullptr, 1},
      {u"a whole table keeps its parts", u"<p>abcd</p>", 0, 3, Paste(u"<table><tr><td>1</td></tr></table>"),
       u"<p>ab</p><table><tbody><tr><td>1</td></tr></tbody></table><p>cd</p>", -1, nullptr, 1},
      {u"a heading and a paragraph into an item", u"<ol><li>abcd</li></ol>", 0, 3, Paste(u"<h2>x</h2><p>y</p>"),
       u"<ol><li>ab</li><li>x</li><li>y</li><li>cd</li></ol>", -1, nullptr, 1},
      {u"text after the blocks gathers into one item", u"<ul><li>abcd</li></ul>", 0, 3,
       Paste(u"<p>x</p>y<b>z</b><p>w</p>"),
       u"<ul><li>ab</li><li>x</li><li>y<b>z</b></li><li>w</li><li>cd</li></ul>", -1, nullptr, 1},
      {u"items in a quotation into an item", u"<ul><li>abcd</li></ul>", 0, 3,
       Paste(u"<blockquote><li>x</li> <li>y</li></blockquote><p>z</p>"),
       u"<ul><li>ab</li><li><blockquote><ul><li>x</li> <li>y</li></ul></blockquote></li><li>z</li><li>cd</li></ul>", -1,
       nullptr, 1},
      {u"an item in a block in an item into a paragraph", u"<p>abcd</p>", 0, 3,
       Paste(u"<div>x</div><li>y<div><li>z</li></div></li>"),
       u"<p>ab</p><div>x</div><ul><li>y<div><ul><li>z</li></ul></div></li></ul><p>cd</p>", -1, nullptr, 1},
      {u"items inline into a block of an item", u"<ul><li><div>abcd</div></li></ul>", 0, 3,
       Paste(u"<li>x</li><li>y</li>"), u"<ul><li><div>ab<ul><li>x</li><li>y</li></ul>cd</div></li></ul>", -1, nullptr,
       1},
      {u"a link into a link around blocks", u"<a href=\"https://a.example/a\"><p>abcd</p><p>e</p></a>", 0, 3,
       Paste(u"<p>x</p><p><a href=\"https://example.org/x\">link</a></p>"),
       u"<a href=\"https://a.example/a\"><p>abx</p><p>link</p><p>cd</p><p>e</p></a>", -1, nullptr, 1},
      {u"a link after text into a link around blocks", u"<a href=\"https://a.example/a\"><p>abcd</p></a>", 0, 3,
       Paste(u"<p>x <a href=\"https://example.org/x\">link</a></p><p>y</p>"),
       u"<a href=\"https://a.example/a\"><p>abx&nbsp;</p></a><a href=\"https://example.org/x\">link<p>y</p></a>"
       u"<a href=\"https://a.example/a\"><p>cd</p></a>", -1, nullptr, 1},
      {u"blocks at a text standing in the list", u"<ul>ab<li>c</li></ul>", 0, 2, Paste(u"<p>x</p><p>y</p>"),
       u"<ul>a<li>x</li><li>y</li>b<li>c</li></ul>", -1, nullptr, 1},
      // An item inside the inline element would close it when read again.
      {u"a link at text of an inline element standing in the list", u"<ol><i>abc</i></ol>", 0, 2,
       Paste(u"<a href=\"h\">x</a>"), u"<ol><i>a<a href=\"h\">x</a>bc</i></ol>", -1, nullptr, 1},
      // A lone item copied from a list: the fragment's root is the item.
      {u"one item into a cell", u"<table><tr><td>abcd</td></tr></table>", 0, 3, Paste(u"<li>x</li>"),
       u"<table><tbody><tr><td>ab<ul><li>x</li></ul>cd</td></tr></tbody></table>", -1, nullptr, 1},
      {u"one item with its style into a division", u"<div>abcd</div>", 0, 3,
       Paste(u"<li style=\"color:red\">x</li>"), u"<div>ab<ul><li style=\"color:red\">x</li></ul>cd</div>", -1,
       nullptr, 1},
      {u"one item inline into a block of an item", u"<ul><li><div>abcd</div></li></ul>", 0, 3, Paste(u"<li>x</li>"),
       u"<ul><li><div>ab<ul><li>x</li></ul>cd</div></li></ul>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) {
    Run(c);
    EXPECT_EQ(editproperty::Reread(c.Expected), String(c.Expected)) << StringToUTF8(c.Name);
    LoadBody(c.Expected);
    EXPECT_EQ(editproperty::InvalidPlace(Body()), String()) << StringToUTF8(c.Name);
  }
}

// A link pasted into a link's text splits the outer link around it: HTML
// holds no link in a link, so a nested one would lose the outer link's
// tail once the document is saved and read again.
TEST_F(PasteInsertTest, ALinkPastedIntoALinkSplitsIt) {
  const String paste = u"<a href=\"https://example.org/x\">link</a>";
  const EditCase cases[] = {
      {u"in the middle", u"<p><a href=\"https://a.example/a\">abcd</a></p>", 0, 3, Paste(paste),
       u"<p><a href=\"https://a.example/a\">ab</a><a href=\"https://example.org/x\">link</a>"
       u"<a href=\"https://a.example/a\">cd</a></p>",
       5, u"link", 1},
      {u"at the start", u"<p>x<a href=\"https://a.example/a\">abcd</a></p>", 1, 1, Paste(paste),
       u"<p>x<a href=\"https://example.org/x\">link</a><a href=\"https://a.example/a\">abcd</a></p>", -1, nullptr, 1},
      {u"at the end", u"<p><a href=\"https://a.example/a\">abcd</a>y</p>", 0, 5, Paste(paste),
       u"<p><a href=\"https://a.example/a\">abcd</a><a href=\"https://example.org/x\">link</a>y</p>", -1, nullptr, 1},
      {u"inside bold inside the link", u"<p><a href=\"https://a.example/a\"><b>abcd</b></a></p>", 0, 3,
       Paste(u"x " + paste),
       u"<p><a href=\"https://a.example/a\"><b>ab</b></a>x <a href=\"https://example.org/x\">link</a>"
       u"<a href=\"https://a.example/a\"><b>cd</b></a></p>",
       -1, nullptr, 1},
      {u"text without a link stays in the link", u"<p><a href=\"https://a.example/a\">abcd</a></p>", 0, 3,
       Paste(u"<i>x</i>"), u"<p><a href=\"https://a.example/a\">ab<i>x</i>cd</a></p>", -1, nullptr, 1},
      // Over a selection the deletion takes a state of its own.
      {u"over a selection inside the link", u"<p><a href=\"https://a.example/a\">abcdef</a></p>", 0, 5,
       SelectThenPaste(0, 3, 0, 5, paste),
       u"<p><a href=\"https://a.example/a\">ab</a><a href=\"https://example.org/x\">link</a>"
       u"<a href=\"https://a.example/a\">ef</a></p>",
       -1, nullptr, 2},
      {u"over a selection from plain text into the link", u"<p>xy<a href=\"https://a.example/a\">abcd</a></p>", 1, 3,
       SelectThenPaste(0, 2, 1, 3, paste),
       u"<p>x<a href=\"https://example.org/x\">link</a><a href=\"https://a.example/a\">cd</a></p>", -1, nullptr, 2},
      {u"over a selection from the link into plain text", u"<p><a href=\"https://a.example/a\">abcd</a>xy</p>", 0, 3,
       SelectThenPaste(0, 3, 1, 2, paste),
       u"<p><a href=\"https://a.example/a\">ab</a><a href=\"https://example.org/x\">link</a>y</p>", -1, nullptr, 2},
  };
  for (const EditCase& c : cases) {
    Run(c);
    // Saved and read again, the tree is the same: every text keeps its link.
    LoadBody(c.Fixture);
    editor->CarettoElement(Text(c.Text), c.Char, true, false);
    c.Command(editor);
    TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
    again->Parse(BodyHTML());
    EXPECT_EQ(again->InnerHTML(), BodyHTML()) << StringToUTF8(c.Name);
  }
}

TEST_F(PasteInsertTest, WithoutBlockJoinAParagraphStandsAlone) {
  THtEditorOptions o = editor->Options();
  o.Include(eoDisableBlockJoinOnPaste);
  editor->SetOptions(o);
  Run({u"no join", u"<p>abcd</p>", 0, 3, Paste(u"<p>x</p>"), u"<p>ab</p><p>x</p><p>cd</p>", -1, nullptr, 1});
}

TEST_F(PasteInsertTest, ReturnsTheFirstInsertedNode) {
  LoadBody(u"<p>abcd</p>");
  editor->CarettoElement(Text(0), 3, true, false);
  TElement* t = editor->AddHTMLAtCursor(u"<table><tr><td>1</td></tr></table>");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Tag(), u"table");
  editor->CarettoElement(Text(0), 2, true, false);
  EXPECT_EQ(editor->AddHTMLAtCursor(u"plain"), nullptr);
}

// The page's head stays (its title, its styles), and Undo gives the empty
// body back.
TEST_F(PasteInsertTest, EmptyDocumentTakesTheWholeFragment) {
  Load(u"<html><head><title>kept</title><style>p{color:#ff0000}</style></head><body><div></div></body></html>");
  TElement* r = editor->AddHTMLAtCursor(u"<p>x</p><p>y</p>");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, Body());
  EXPECT_EQ(BodyHTML(), u"<p>x</p><p>y</p>");
  EXPECT_TRUE(editor->Modified());
  EXPECT_NE(ByTag(u"title"), nullptr);
  EXPECT_NE(ByTag(u"style"), nullptr);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<div></div>");
  editor->Redo();
  EXPECT_EQ(BodyHTML(), u"<p>x</p><p>y</p>");
}

// A page whose content leaves the caret no place (a floated picture, a
// positioned box alone) is no empty document: the fragment goes after
// what it holds, and Undo gives the page back.
TEST_F(PasteInsertTest, APageWithNoPlaceForTheCaretKeepsItsContent) {
  const char16_t* pages[] = {
      u"<p><img src=\"x.png\" style=\"float:left\" width=\"20\" height=\"40\"></p>",
      u"<div><span style=\"position:absolute;top:50px\">abs</span></div>",
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(StringToUTF8(page));
    LoadBody(page);
    const String before = BodyHTML();
    editor->SetCurrent(nullptr);
    editor->CaretStart();
    ASSERT_EQ(editor->Current(), nullptr);
    TElement* r = editor->AddHTMLAtCursor(u"<p>x</p><p>y</p>");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Tag(), u"p");
    EXPECT_EQ(BodyHTML(), before + u"<p>x</p><p>y</p>");
    EXPECT_EQ(editor->History->Count(), 1);
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), before + u"<p>x</p><p>y</p>");
  }
}

TEST_F(PasteInsertTest, TrackedPasteKeepsTheMark) {
  FixClock();
  editor->fTrackChanges = true;
  editor->fAuthor = u"Ann <&>";
  LoadBody(u"<p>abcd</p>");
  editor->CarettoElement(Text(0), 3, true, false);
  editor->AddHTMLAtCursor(u"<table><tr><td>1</td></tr></table>");
  TElement* mark = ByTag(u"span");
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->HasClass(u"_added"));
  // The same title as the marks of typing: the editor's clock, the short
  // date and the long time.
  EXPECT_EQ(mark->GetAttribute(u"title"), u"<b>Ann <&></b> 1/2/2025 10:11:12");
  ASSERT_NE(ByTag(u"table"), nullptr);
  EXPECT_EQ(ByTag(u"table")->Parent(), mark);
}

TEST_F(PasteInsertTest, TrackedEmptyDocumentNamesTheAuthorAsText) {
  FixClock();
  editor->fTrackChanges = true;
  editor->fAuthor = u"\"><script>x</script>";
  LoadBody(u"<div></div>");
  editor->AddHTMLAtCursor(u"<p>x</p>");
  TElement* div = ByTag(u"div");
  ASSERT_NE(div, nullptr);
  EXPECT_TRUE(div->HasClass(u"_added"));
  EXPECT_EQ(ByTag(u"script"), nullptr);
  EXPECT_EQ(div->InnerHTML(), u"<p>x</p>");
  EXPECT_EQ(div->GetAttribute(u"title"), u"<b>\"><script>x</script></b> 1/2/2025 10:11:12");
}

TEST_F(PasteInsertTest, AddTableBuildsHeadAndBody) {
  LoadBody(u"<p>abcd</p>");
  editor->CarettoElement(Text(0), 5, true, false);
  TElement* t = editor->AddTable(3, 2, u"border=1", u"x", 1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Tag(), u"table");
  EXPECT_EQ(t->GetAttribute(u"border"), u"1");
  TElement* head = ByTag(u"thead");
  ASSERT_NE(head, nullptr);
  int th = 0, td = 0, rows = 0;
  for (TElement* e = t; e && InDocument(e, t); e = e->NextElement()) {
    if (e->Tag() == u"th" || e->Tag() == u"td") {
      ++(e->Tag() == u"th" ? th : td);
      EXPECT_EQ(e->GetChild(0)->Content(), u"x");
    }
    if (e->Tag() == u"tr" && !InDocument(e, head)) ++rows;
  }
  EXPECT_EQ(th, 3);
  EXPECT_EQ(td, 6);
  EXPECT_EQ(rows, 2);
}

TEST_F(PasteInsertTest, TemplateFieldsAndReadOnlyTakeNothing) {
  LoadBody(u"<p><xtemplate>abcd</xtemplate></p>");
  editor->CarettoElement(Text(0), 3, true, false);
  EXPECT_EQ(editor->AddHTMLAtCursor(u"<b>x</b>"), nullptr);
  EXPECT_EQ(BodyHTML(), u"<p><xtemplate>abcd</xtemplate></p>");
}

TEST(HtmlAnalyzer, Queries) {
  struct Case {
    const char16_t* Html;
    bool Plain, Blocks, Inline, Single;
    const char16_t *Leading, *Trailing, *Tag;
  } cases[] = {
      {u"abc", true, false, false, false, u"abc", u"", u""},
      {u"<b>x</b>", false, false, true, false, u"x", u"", u"b"},
      {u"<p class=\"k\">x</p>", false, true, false, true, u"", u"", u"p"},
      {u"a<p>x</p>b", false, true, false, false, u"a", u"b", u""},
      {u"<p>x</p>\r\n \r\n", false, true, false, true, u"", u"", u"p"},
      {u"<body>a<div>b</div></body>", false, true, false, false, u"a", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    THtmlAnalyzer a(c.Html);
    EXPECT_EQ(a.PlainText(), c.Plain);
    EXPECT_EQ(a.HasBlocks(), c.Blocks);
    EXPECT_EQ(a.HasInline(), c.Inline);
    EXPECT_EQ(a.SingleBlock(), c.Single);
    EXPECT_EQ(a.LeadingText(), String(c.Leading));
    EXPECT_EQ(a.TrailingText(), String(c.Trailing));
    EXPECT_EQ(a.Node()->Tag(), String(c.Tag));
  }
}

TEST(HtmlAnalyzer, ListItemsGatherIntoLists) {
  THtmlAnalyzer a(u"<li>1</li> <li>2</li><p>x</p><li>3</li>");
  a.CheckListItems();
  EXPECT_EQ(a.Node()->InnerHTML(), u"<ul><li>1</li> <li>2</li></ul><p>x</p><ul><li>3</li></ul>");
  EXPECT_TRUE(a.HasRootTag(u"ul"));
  EXPECT_NE(a.FindNode(u"li"), nullptr);
  EXPECT_FALSE(a.HasTableCells());
  // One pasted list is lifted into the root: its items stay in it.
  for (const char16_t* list : {u"<ol><li>1</li><li>2</li></ol>", u"<ul><li>1</li></ul>"}) {
    THtmlAnalyzer one(list);
    one.CheckListItems();
    EXPECT_EQ(one.Node()->OuterHTML(), String(list));
  }
}

}  // namespace ht::test

namespace ht::test {

// A pasted fragment, cleaned and inserted into the middle of a paragraph,
// costs work in proportion to its size, for a wide fragment up to 1 MB and
// for one nested 2,500 deep (past the parser's depth limit, where the
// deeper elements stand side by side): four times the fragment measures at
// most about four times the characters and climbs to a parent style about
// four times as often, and the paste parses and lays the page out the same
// number of times whatever its size.
TEST_F(PasteInsertTest, LargeAndDeepFragmentsCostWorkInProportionToTheirSize) {
  editor->SetCanvasClass(TCountingCanvas::StaticClass());
  struct Work {
    size_t Measured;
    int64_t ParentSteps;
    int Parses, Layouts;
  };
  auto paste = [&](const String& Fragment) {
    LoadBody(u"<p>abcd</p>");
    editor->Refresh(false);
    editor->CarettoElement(Text(0), 3, true, false);
    String html = u"<html><body><!--StartFragment-->" + Fragment + u"<!--EndFragment--></body></html>";
    measuredChars = 0;
    const int64_t steps = TBaseElementStyle::ParentSteps;
    const int parses = Doc()->Parses, layouts = Doc()->Layouts;
    editor->CleanClipboardHTML(html);
    EXPECT_NE(editor->AddHTMLAtCursor(html), nullptr);
    return Work{measuredChars, TBaseElementStyle::ParentSteps - steps, Doc()->Parses - parses,
                Doc()->Layouts - layouts};
  };
  // Paragraphs of about 1,050 characters.
  auto wide = [](int Paragraphs) {
    String s;
    for (int i = 0; i < Paragraphs; ++i) {
      s += u"<p>paragraph " + IntToStr(i) + u" with <b>bold</b> and <a href=\"x\">linked</a>";
      for (int k = 0; k < 20; ++k) s += u" words of pasted text, plain words of pasted text.";
      s += u"</p>";
    }
    return s;
  };
  auto deep = [](int Levels) {
    String s;
    for (int i = 0; i < Levels; ++i) s += u"<div>level ";
    s += u"deepest";
    for (int i = 0; i < Levels; ++i) s += u"</div>";
    return s;
  };
  struct Case {
    const char* Name;
    String Small, Large;
    const char16_t* Last;  // text near the large fragment's end
  };
  const Case cases[] = {
      {"1 MB of paragraphs", wide(250), wide(1000), u"paragraph 999 with"},
      {"2,500 levels", deep(625), deep(2500), u"deepest"},
  };
  ASSERT_GE(cases[0].Large.size(), 1000000u);  // ASCII: as many bytes in UTF-8
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Work small = paste(c.Small), large = paste(c.Large);
    EXPECT_GT(small.Measured, 0u);
    EXPECT_LE(double(large.Measured) / double(small.Measured), 4.5);
    EXPECT_GT(small.ParentSteps, 0);
    EXPECT_LE(double(large.ParentSteps) / double(small.ParentSteps), 4.5);
    EXPECT_EQ(large.Parses, small.Parses);
    EXPECT_EQ(large.Layouts, small.Layouts);
    EXPECT_NE(BodyHTML().find(c.Last), String::npos);
  }
}

}  // namespace ht::test
