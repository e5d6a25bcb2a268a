// Delete and Backspace at the caret: characters, joins of blocks and
// lists, emptied blocks keeping a placeholder, and what is never joined.
#include "edit_test_util.h"
#include "editor/htmledit/editpredicates.h"

namespace ht::test {

namespace {

void Del(THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }
void Back(THtmlEditor* E) { E->DeletePreviousChar(); }

}  // namespace

class DeletionTest : public EditTest {
 protected:
  // The block holding "ab" joined to the one holding "cd": Backspace at
  // the start of "cd", or Delete at the end of "ab".
  void JoinAbAndCd(bool Backspace) {
    if (Backspace) {
      editor->CarettoElement(TextOf(u"cd"), 1, true, false);
      editor->DeletePreviousChar();
    } else {
      editor->CarettoElement(TextOf(u"ab"), 3, true, false);
      Del(editor);
    }
  }
};

TEST_F(DeletionTest, Delete) {
  const EditCase cases[] = {
      {u"a character", u"<p>abc</p>", 0, 2, Del, u"<p>ac</p>", 2, u"ac", 1},
      {u"join the next paragraph", u"<p>ab</p><p>&nbsp;<b>cd</b></p>", 0, 3, Del, u"<p>ab<b>cd</b></p>", 3, u"ab",
       1},
      {u"wrapper ends with the block", u"<p><b>ab</b></p><p><b>cd</b></p>", 0, 3, Del, u"<p><b>ab</b><b>cd</b></p>", -1,
       nullptr, 1},
      {u"end of a cell", u"<table><tr><td>ab</td><td>cd</td></tr></table>", 0, 3, Del,
       u"<table><tbody><tr><td>ab</td><td>cd</td></tr></tbody></table>", -1, nullptr, 0},
      {u"a following table stays", u"<p>ab</p><table><tr><td>cd</td></tr></table>", 0, 3, Del,
       u"<p>ab</p><table><tbody><tr><td>cd</td></tr></tbody></table>", -1, nullptr, 0},
      {u"list into list", u"<ul><li>a</li></ul><ul><li>b</li><li>c</li></ul>", 0, 2, Del,
       u"<ul><li>a</li><li>b</li><li>c</li></ul>", -1, nullptr, 1},
      {u"one-item list stays", u"<ul><li>a</li></ul><ul><li>b</li></ul>", 0, 2, Del,
       u"<ul><li>a</li></ul><ul><li>b</li></ul>", -1, nullptr, 0},
      {u"only character in the last line", u"<p>a</p><p><b>x</b></p>", 1, 1, Del, u"<p>a</p><p>&nbsp;</p>", 1,
       u"\u00A0", 1},
      {u"only character elsewhere", u"<p>x</p><p>b</p>", 0, 1, Del, u"<p>b</p>", 1, u"b", 1},
      {u"footnote", u"<p>a<span class=\"footnote\">note</span>b</p>", 1, 2, Del, u"<p>ab</p>", -1, nullptr, 1},
      {u"template field start", u"<p>a<xtemplate>{{v}}</xtemplate>b</p>", 1, 1, Del, u"<p>ab</p>", -1, nullptr, 1},
      {u"template field inside", u"<p>a<xtemplate>{{v}}</xtemplate>b</p>", 1, 3, Del,
       u"<p>a<xtemplate>{{v}}</xtemplate>b</p>", -1, nullptr, 0},
      {u"only image of a cell", u"<table><tr><td><img src=\"x.png\"></td></tr></table>", -1, 0,
       [](THtmlEditor* E) {
         E->CarettoElement(E->Doc()->Body()->GetChild(0)->GetChild(0)->GetChild(0)->GetChild(0)->GetChild(0), 1,
                           true, false);
         Del(E);
       },
       u"<table><tbody><tr><td>&nbsp;</td></tr></tbody></table>", 1, u"\u00A0", 1},
      {u"CR without LF is one unit", u"<pre>a\rb</pre>", 0, 2, Del, u"<pre>ab</pre>", -1, nullptr, 1},
      {u"only image of a list's only item", u"<p>a</p><ul><li><img src=\"x.png\"></li></ul><p>b</p>", -1, 0,
       [](THtmlEditor* E) {
         E->CarettoElement(E->Doc()->Body()->GetChild(1)->GetChild(0)->GetChild(0), 1, true, false);
         Del(E);
       },
       u"<p>a</p><p>b</p>", -1, nullptr, 1},
      // An inline element that starts with an empty one: that one goes.
      {u"empty first child of the next inline", u"<p>ab<span><b></b>c</span></p>", 0, 3, Del,
       u"<p>ab<span>c</span></p>", 3, u"ab", 1},
      {u"then the character after it", u"<p>ab<span><b></b>c</span>d</p>", 0, 3,
       [](THtmlEditor* E) {
         Del(E);
         Del(E);
       },
       u"<p>abd</p>", 3, u"ab", 2},
      // The text comes from beside the list: Undo must give it back there.
      {u"text loose after a list joins its item", u"<ul><li>a</li></ul><!--c-->b<p>p</p>", 0, 2, Del,
       u"<ul><li>ab</li></ul><!--c--><p>p</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(DeletionTest, Backspace) {
  const EditCase cases[] = {
      {u"a character", u"<p>abc</p>", 0, 3, Back, u"<p>ac</p>", 2, u"ac", 1},
      {u"a surrogate pair", u"<p>a\U0001F600</p>", 0, 4, Back, u"<p>a</p>", 2, u"a", 1},
      {u"only character", u"<p>x</p><p>b</p>", 0, 2, Back, u"<p>&nbsp;</p><p>b</p>", 1, u"\u00A0", 1},
      {u"empty paragraph joins back", u"<p>abc</p><p>&nbsp;</p>", 1, 1, Back, u"<p>abc</p>", 4, u"abc", 1},
      {u"rule before the paragraph", u"<p>a</p><hr><p>b</p>", 1, 1, Back, u"<p>a</p><p>b</p>", -1, u"b", 1},
      {u"first of several items", u"<ul><li>a</li><li>b</li></ul>", 0, 1, Back, u"a<ul><li>b</li></ul>", -1, nullptr,
       1},
      {u"text loose after a nested list", u"<ul><li>a<ol><li>b</li></ol></li></ul>c", 2, 1, Back,
       u"<ul><li>a<ol><li>bc</li></ol></li></ul>", 2, u"b", 1},
      // An item's text in its paragraph or in a wrapper starts the item as
      // a text of its own does.
      {u"first item's paragraph", u"<p>x</p>\n<ul>\n<li><p>ab</p></li>\n<li><p>cd</p></li>\n</ul>", 3, 1, Back,
       u"<p>x</p>\n<p>ab</p><ul>\n\n<li><p>cd</p></li>\n</ul>", 1, u"ab", 1},
      {u"only item's paragraph", u"<p>x</p><ul><li><p>ab</p></li></ul>", 1, 1, Back, u"<p>x</p><div><p>ab</p></div>", 1,
       u"ab", 1},
      {u"first item's wrapped text", u"<p>x</p><ul><li><b>ab</b></li><li>cd</li></ul>", 1, 1, Back,
       u"<p>x</p><b>ab</b><ul><li>cd</li></ul>", 1, u"ab", 1},
      {u"second paragraph of the first item", u"<p>x</p><ul><li><p>ab</p><p>cd</p></li><li>ef</li></ul>", 2, 1, Back,
       u"<p>x</p><ul><li><p>abcd</p></li><li>ef</li></ul>", 3, u"ab", 1},
      // The document's last character takes its wrappers with it; Undo
      // gives them back.
      {u"last character in wrappers", u"<p>a</p><p><b><i>x</i></b></p>", 1, 2, Back, u"<p>a</p><p>&nbsp;</p>", 1,
       u"\u00A0", 1},
      {u"last character in a wrapper in the body", u"<p>a</p><span style=\"color:red\">x</span>", 1, 2, Back,
       u"<p>a</p>&nbsp;", 1, u"\u00A0", 1},
      {u"last character of a wrapper holding more", u"<p>a</p><p><b>y<i>x</i></b></p>", 2, 2, Back,
       u"<p>a</p><p><b>y&nbsp;</b></p>", 1, u"\u00A0", 1},
  };
  for (const EditCase& c : cases) Run(c);
}

// A floated picture stands beside the lines, out of the caret's way, yet
// it is the page's content right before the caret: Backspace after it
// takes it, as it takes an inline picture, and Delete before it the same.
TEST_F(DeletionTest, FloatedPictureBesideTheCaret) {
  const EditCase cases[] = {
      {u"inline picture", u"<p>one <img src=\"x.png\">two</p>", 1, 1, Back, u"<p>one two</p>", 1, u"two", 1},
      {u"float left", u"<p>one <img src=\"x.png\" style=\"float:left\">two</p>", 1, 1, Back, u"<p>one two</p>", 1,
       u"two", 1},
      {u"float right", u"<p>one <img src=\"x.png\" style=\"float:right\">two</p>", 1, 1, Back, u"<p>one two</p>", 1,
       u"two", 1},
      {u"align right", u"<p>one <img align=\"right\" src=\"x.png\">two</p>", 1, 1, Back, u"<p>one two</p>", 1, u"two",
       1},
      {u"at a line's start", u"<p>a</p><p><img src=\"x.png\" style=\"float:left\">two</p>", 1, 1, Back,
       u"<p>a</p><p>two</p>", 1, u"two", 1},
      {u"wrapped text after it", u"<p>one <img src=\"x.png\" style=\"float:left\"><b>two</b></p>", 1, 1, Back,
       u"<p>one <b>two</b></p>", 1, u"two", 1},
      {u"Delete before it", u"<p>one <img src=\"x.png\" style=\"float:left\">two</p>", 0, 5, Del,
       u"<p>one two</p>", 5, u"one ", 1},
      // At the end of the paragraph before, the picture is still what lies
      // before the caret: it goes first, the next key joins.
      {u"floated in the paragraph before", u"<p>one<img src=\"x.png\" style=\"float:left\"></p><p>two</p>", 1, 1,
       Back, u"<p>one</p><p>two</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

// A text emptied behind the editor's back holds no character to delete.
TEST_F(DeletionTest, BackspaceInAnEmptyText) {
  LoadBody(u"<p>ab</p><p>c</p>");
  editor->CarettoElement(Text(1), 2, true, false);
  editor->CurrentText()->SetContent(String());
  editor->DeletePreviousChar();
  EXPECT_EQ(BodyHTML(), u"<p>ab</p><p></p>");
  ASSERT_NE(editor->Current(), nullptr);
  EXPECT_EQ(editor->Current()->Root(), Doc());
}

TEST_F(DeletionTest, Predicates) {
  struct Case {
    const char16_t* Html;
    bool Empty;
  } cases[] = {
      {u"<p><img src=\"x.png\"></p>", false},
      {u"<p><br></p>", true},
      {u"<p> &nbsp; </p>", true},
      {u"<p><b></b></p>", true},
      {u"<p><b>x</b></p>", false},
      {u"<p><b><img src=\"x.png\"></b></p>", false},
      {u"<p><a href=\"#\"><i><img src=\"x.png\"></i></a></p>", false},
      {u"<p><span><input value=\"v\"></span></p>", false},
      {u"<p><b><video></video></b></p>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    LoadBody(c.Html);
    EXPECT_EQ(IsEmptyElement(ByTag(u"p")), c.Empty);
  }
  LoadBody(u"<p><b><i>&nbsp;</i></b><b><i>x</i></b><b>&nbsp;<i></i></b></p>");
  EXPECT_TRUE(IsNbspContent(ByTag(u"b", 0)));
  EXPECT_FALSE(IsEmptyTextContent(ByTag(u"b", 0)));
  EXPECT_FALSE(IsNbspContent(ByTag(u"b", 1)));
  EXPECT_FALSE(IsNbspContent(ByTag(u"b", 2)));
  EXPECT_TRUE(IsNotTablePart(ByTag(u"p")));
}

TEST_F(DeletionTest, RemovingLastItemsRemovesTheList) {
  LoadBody(u"<p>a</p><ul><li>x</li></ul><dl><dd>y</dd></dl>");
  editor->CarettoElement(Text(0), 2, true, false);
  editor->CleanupLists(ByTag(u"li"));
  editor->CleanupLists(ByTag(u"dd"));
  EXPECT_EQ(BodyHTML(), u"<p>a</p>");
}

// Content the parser left loose in a list (a stray inline element or
// text beside the items) is no item: when the last item goes, it takes
// the list's place instead of going with it, and reads back the same.
TEST_F(DeletionTest, RemovingTheLastItemKeepsWhatElseTheListHolds) {
  // As its callers do, a snapshot of what the removal changes first.
  auto cleanup = [this](const char16_t* Tag, int N = 0) {
    return [this, Tag, N](THtmlEditor* E) {
      TElement* item = ByTag(Tag, N);
      E->DocChanged(item->Parent()->Parent(), eopOther, true);
      E->CleanupLists(item);
    };
  };
  auto outdent = [](THtmlEditor* E) { E->DecreaseIdent(); };
  auto unlist = [](THtmlEditor* E) { E->UnListSelection(); };
  const EditCase cases[] = {
      {u"an element before the item", u"<ul><b>x</b><li>a</li></ul><p>p</p>", 2, 1, cleanup(u"li"),
       u"<b>x</b><p>p</p>", -1, nullptr, 1},
      {u"text after the item", u"<p>p</p><ol><li>a</li>y</ol>", 0, 1, cleanup(u"li"), u"<p>p</p>y", -1, nullptr, 1},
      {u"a nested list", u"<ul><li>o<ul><li>a</li><i>z</i></ul></li></ul>", 0, 1, cleanup(u"li", 1),
       u"<ul><li>o<i>z</i></li></ul>", -1, nullptr, 1},
      {u"a definition list", u"<p>p</p><dl><dd>d</dd><b>x</b></dl>", 0, 1, cleanup(u"dd"), u"<p>p</p><b>x</b>", -1,
       nullptr, 1},
      {u"outdenting the only item", u"<ul><b>x</b><li>a</li></ul>", 1, 1, outdent, u"<p>a</p><b>x</b>", -1, nullptr,
       1},
      {u"outdenting the last item of a nested list", u"<ul><li>o<ul><i>z</i><li>a</li></ul></li></ul>", 2, 1,
       outdent, u"<ul><li>o<i>z</i></li><li>a</li></ul>", -1, nullptr, 1},
      {u"unlisting the items after it", u"<ul><b>x</b><li>a</li><li>b</li></ul>", 1, 1, unlist,
       u"<b>x</b><p>a</p><ul><li>b</li></ul>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) {
    Run(c);
    LoadBody(c.Expected);
    EXPECT_EQ(BodyHTML(), String(c.Expected)) << StringToUTF8(c.Name);
  }
}

TEST_F(DeletionTest, BackspaceAtDocumentStartDeletesOnlyAnEmptyParagraph) {
  // No previous position: a paragraph of hidden text stays, an empty one
  // goes with an undo state.
  const EditCase cases[] = {
      {u"hidden text stays", u"<p style=\"display:none\">x</p><p>b</p>", 1, 1, Back,
       u"<p style=\"display:none\">x</p><p>b</p>", -1, nullptr, 0},
      {u"empty paragraph goes", u"<p></p><p>b</p>", 0, 1, Back, u"<p>b</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(DeletionTest, JoinBlockUnwrapsARepeatedWrapper) {
  LoadBody(u"<p><b>ab<img src=\"x.png\"></b></p><p><b>cd</b></p>");
  TElement* b = ByTag(u"b");
  EXPECT_TRUE(editor->JoinBlock(ByTag(u"p", 1), b, TextOf(u"ab"), true));
  EXPECT_EQ(BodyHTML(), u"<p><b>abcd<img src=\"x.png\"/></b></p>");
}

// A copy of an inline element made by an edit has no box yet; text moved
// into it, and then the copy moved into another block whose old block is
// freed (a join after a split), must not keep the freed block as its box.
TEST_F(DeletionTest, ContentOfAnUnstyledCopyLeavesAFreedBlock) {
  LoadBody(u"<p>a</p><div>b</div>");
  Paint();
  TElement* p = ByTag(u"p");
  TElement* div = ByTag(u"div");
  TTextElement* b = TextOf(u"b");
  ASSERT_EQ(b->Container, div);
  TElement* copy = Doc()->CreateElement(u"span");
  p->InsertAfter(p->GetChild(0), copy);
  copy->Add(b);
  ASSERT_EQ(b->Container, p);
  div->Add(copy);
  Body()->DeleteChild(p);
  for (TElement* e = Body()->NextElement(); e; e = e->NextElement())
    if (e->Container && e->Container != e) {
      EXPECT_TRUE(e->HasAsParent(e->Container)) << StringToUTF8(e->Tag());
    }
  editor->Refresh(false);
  EXPECT_EQ(BodyHTML(), u"<div><span>b</span></div>");
}

TEST_F(DeletionTest, JoinRefusedBySchemaChangesNothing) {
  editor->SetEditSchema(
      u"<xs:schema><xs:element name=\"p\"><xs:complexType><xs:choice><xs:element ref=\"b\"/></xs:choice>"
      u"</xs:complexType></xs:element></xs:schema>");
  Run({u"i refused in p", u"<p>ab</p><p><i>cd</i></p>", 0, 3, Del, u"<p>ab</p><p><i>cd</i></p>", -1, nullptr, 0});
  // Refused, the key leaves the blank text between too, and takes no state.
  // A block holding blocks gives its first line: refused too.
  Run({u"first line refused", u"<p>ab</p><div><i>cd</i><p>y</p></div>", 0, 3, Del,
       u"<p>ab</p><div><i>cd</i><p>y</p></div>", -1, nullptr, 0});
  Run({u"refused after a blank text", u"<p>ab</p>\n<p><i>cd</i></p>", 0, 3, Del, u"<p>ab</p>\n<p><i>cd</i></p>", -1,
       nullptr, 0});
}

// A page whose paragraphs of class "a" end and of class "b" start with
// generated content.
static String GeneratedContentPage(const char16_t* Body) {
  return String(u"<html><head><style>p,dl,dd{margin:0} .a::after{content:\"[A]\"} .b::before{content:\"[B]\"}"
                u"</style></head><body style=\"margin:0;font-size:16px\">") +
         Body + u"</body></html>";
}

// Generated content (::before, ::after) is not the user's text: a join
// steps over it. Blank texts between the blocks, as a page's source has
// them, go with whatever the key joins or removes after them (a block, a
// list, a line break, a footnote, the next line) under the same undo
// state: one key, one state, and Undo gives the source back, blank texts
// included.
TEST_F(DeletionTest, JoinOverGeneratedContentAndBlankTexts) {
  const struct {
    const char16_t* Name;
    const char16_t* Body;
    bool Backspace;  // at the start of "cd"; Delete at the end of "ab"
    const char16_t* Expected;
    const char16_t* CaretText;
    int CaretChar;
    int UndoStates;
  } cases[] = {
      {u"after the previous", u"<p class=\"a\">ab</p><p>cd</p>", true, u"<p class=\"a\">abcd</p>", u"ab", 3, 1},
      {u"after the previous, lines between", u"<p class=\"a\">ab</p>\n<p>cd</p>\n", true,
       u"<p class=\"a\">abcd</p>\n", u"ab", 3, 1},
      {u"before the joined", u"<p>ab</p><p class=\"b\">cd</p>", true, u"<p>abcd</p>", u"ab", 3, 1},
      {u"before the joined, lines between", u"<p>ab</p>\n<p class=\"b\">cd</p>\n", true, u"<p>abcd</p>\n", u"ab", 3,
       1},
      {u"both, in a div", u"<div>\n<p class=\"a\">ab</p>\n<p class=\"b\">cd</p>\n</div>", true,
       u"<div>\n<p class=\"a\">abcd</p>\n</div>", u"ab", 3, 1},
      {u"after the previous, in a dd", u"<dl><dt>t</dt><dd>\n<p class=\"a\">ab</p>\n<p>cd</p>\n</dd></dl>", true,
       u"<dl><dt>t</dt><dd>\n<p class=\"a\">abcd</p>\n</dd></dl>", u"ab", 3, 1},
      {u"no generated content, lines between", u"<p>ab</p>\n<p>cd</p>\n", true, u"<p>abcd</p>\n", u"ab", 3, 1},
      {u"no generated content, in a dd", u"<dl><dt>t</dt><dd>\n<p>ab</p>\n<p>cd</p>\n</dd></dl>", true,
       u"<dl><dt>t</dt><dd>\n<p>abcd</p>\n</dd></dl>", u"ab", 3, 1},
      {u"delete before the next's", u"<p>ab</p><p class=\"b\">cd</p>", false, u"<p>abcd</p>", u"ab", 3, 1},
      {u"delete before the next's, lines between", u"<div>\n<p>ab</p>\n<p class=\"b\">cd</p>\n</div>", false,
       u"<div>\n<p>abcd</p>\n</div>", u"ab", 3, 1},
      {u"delete at the end of one with after", u"<p class=\"a\">ab</p>\n<p>cd</p>", false,
       u"<p class=\"a\">abcd</p>", u"ab", 3, 1},
      // Every other join path after blank texts: one state too.
      {u"list into a list of its kind",
       u"<ul>\n<li>ab</li>\n</ul>\n<ul>\n<li>cd</li>\n<li>ef</li>\n</ul>\n", false,
       u"<ul>\n<li>ab</li>\n<li>cd</li>\n<li>ef</li>\n</ul>\n", u"ab", 3, 1},
      {u"items' paragraphs, list into a list of its kind",
       u"<ul>\n<li><p>ab</p></li>\n</ul>\n<ul>\n<li><p>cd</p></li>\n<li><p>ef</p></li>\n</ul>\n", false,
       u"<ul>\n<li><p>ab</p></li>\n<li><p>cd</p></li>\n<li><p>ef</p></li>\n</ul>\n", u"ab", 3, 1},
      // Backspace there takes the item out of its list, as for an item
      // holding its text itself.
      {u"first item after a list of its kind",
       u"<ul>\n<li><p>ab</p></li>\n</ul>\n<ul>\n<li><p>cd</p></li>\n<li><p>ef</p></li>\n</ul>\n", true,
       u"<ul>\n<li><p>ab</p></li>\n</ul>\n<p>cd</p><ul>\n\n<li><p>ef</p></li>\n</ul>\n", u"cd", 1, 1},
      {u"list of an empty item", u"<p>ab</p>\n<ul>\n<li>&nbsp;</li>\n</ul>\n<p>cd</p>", false,
       u"<p>ab</p>\n<p>cd</p>", u"ab", 3, 1},
      {u"empty first item", u"<p>ab</p>\n<ul>\n<li>&nbsp;</li>\n<li>cd</li>\n</ul>\n", false,
       u"<p>ab</p><ul>\n\n<li>cd</li>\n</ul>\n", u"ab", 3, 1},
      {u"line break", u"<div>\n<p>ab</p>\n<br>\n<p>cd</p>\n</div>", false, u"<div>\n<p>ab</p>\n<p>cd</p>\n</div>",
       u"ab", 3, 1},
      {u"footnote", u"<div>\n<p>ab</p>\n<span class=\"footnote\">n</span>\n<p>cd</p>\n</div>", false,
       u"<div>\n<p>ab</p>\n<p>cd</p>\n</div>", u"ab", 3, 1},
      {u"next line", u"<div>\n<p>ab</p>\n<!--c-->\n<b>cd</b>\n</div>", false,
       u"<div>\n<p>ab\n<b>cd</b></p><!--c-->\n</div>", u"ab", 3, 1},
      {u"next line into an item", u"<ul>\n<li>ab</li>\n</ul>\n<b>cd</b>\n<p>p</p>", false,
       u"<ul>\n<li>ab<b>cd</b></li></ul>\n<p>p</p>", u"ab", 3, 1},
      // The character after an empty inline goes with its text, under a
      // state of the paragraph's parent.
      {u"next character after an empty inline", u"<div>\n<p><b>ab</b><span></span><i>c</i></p>\n<p>x</p>\n</div>",
       false, u"<div>\n<p><b>ab</b></p>\n<p>x</p>\n</div>", u"ab", 3, 1},
      {u"rule", u"<p>ab</p>\n<hr>\n<p>cd</p>\n", false, u"<p>ab</p>\n<p>cd</p>\n", u"ab", 3, 1},
      // What joins goes after a link ending the line, not into it.
      {u"items ending with links",
       u"<ul>\n<li><a href=\"#a\"><code>ab</code></a></li>\n<li><a href=\"#c\"><code>cd</code></a></li>\n</ul>\n",
       true, u"<ul>\n<li><a href=\"#a\"><code>ab</code></a><a href=\"#c\"><code>cd</code></a></li>\n</ul>\n", u"ab", 3,
       1},
      {u"entry's paragraph after a term ending with a link",
       u"<dl>\n<dt><a href=\"#a\">ab</a></dt>\n<dd>\n<p>cd <a href=\"#c\">ef</a></p>\n</dd>\n</dl>\n", false,
       u"<dl>\n<dt><a href=\"#a\">ab</a>cd <a href=\"#c\">ef</a></dt>\n</dl>\n", u"ab", 3, 1},
      // A block holding blocks gives its first one; emptied, it goes.
      {u"paragraph of the next item", u"<ul>\n<li><p>ab</p></li>\n<li><p>cd</p></li>\n</ul>\n", true,
       u"<ul>\n<li><p>abcd</p></li>\n</ul>\n", u"ab", 3, 1},
      // Empty anchors before the next section's heading stay in it.
      {u"heading after anchors, delete",
       u"<dl><dt>t</dt><dd><p>ab</p></dd></dl>\n<section>\n<span id=\"x\"></span><h2>cd</h2>\n<p>ef</p>\n</section>",
       false, u"<dl><dt>t</dt><dd><p>abcd</p></dd></dl><section>\n<span id=\"x\"></span>\n<p>ef</p>\n</section>", u"ab",
       3, 1},
      {u"heading after anchors, backspace",
       u"<dl><dt>t</dt><dd><p>ab</p></dd></dl>\n<section>\n<span id=\"x\"></span><h2>cd</h2>\n<p>ef</p>\n</section>",
       true, u"<dl><dt>t</dt><dd><p>abcd</p></dd></dl><section>\n<span id=\"x\"></span>\n<p>ef</p>\n</section>", u"ab",
       3, 1},
      {u"first term of the next list", u"<div>\n<p>ab</p>\n<dl>\n<dt>cd</dt>\n<dd>e</dd>\n</dl>\n</div>", false,
       u"<div>\n<p>abcd</p><dl>\n\n<dd>e</dd>\n</dl>\n</div>", u"ab", 3, 1},
      // Where nothing joins, the blank texts stay too and no state is
      // taken: its Undo would show no change.
      {u"table", u"<div>\n<p>ab</p>\n<!--c-->\n<table><tr><td>cd</td></tr></table>\n</div>", false,
       u"<div>\n<p>ab</p>\n<!--c-->\n<table><tbody><tr><td>cd</td></tr></tbody></table>\n</div>", u"ab", 3, 0},
      {u"table in a div", u"<p>ab</p>\n<div><table><tr><td>cd</td></tr></table></div>", false,
       u"<p>ab</p>\n<div><table><tbody><tr><td>cd</td></tr></tbody></table></div>", u"ab", 3, 0},
      {u"end of a cell", u"<table><tr><td>\n<p>ab</p>\n<!--c-->\n</td><td>cd</td></tr></table>", false,
       u"<table><tbody><tr><td>\n<p>ab</p>\n<!--c-->\n</td><td>cd</td></tr></tbody></table>", u"ab", 3, 0},
      {u"end of the document", u"<div>\n<p>ab</p>\n</div>\n", false, u"<div>\n<p>ab</p>\n</div>\n", u"ab", 3, 0},
      {u"list that stays", u"<p>ab</p>\n<ul>\n<li>cd</li>\n</ul>\n", false, u"<p>ab</p>\n<ul>\n<li>cd</li>\n</ul>\n",
       u"ab", 3, 0},
      {u"one-item list after an item", u"<ul>\n<li>ab</li>\n</ul>\n<ul>\n<li>cd</li>\n</ul>\n", false,
       u"<ul>\n<li>ab</li>\n</ul>\n<ul>\n<li>cd</li>\n</ul>\n", u"ab", 3, 0},
      // Nothing the user wrote lies before: as at the document's start.
      {u"only generated content before", u"<p class=\"b\">cd</p>", true, u"<p class=\"b\">cd</p>", u"cd", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    Load(GeneratedContentPage(c.Body));
    Paint();
    const String before = BodyHTML();
    JoinAbAndCd(c.Backspace);
    const String after = BodyHTML();
    EXPECT_EQ(after, String(c.Expected));
    ASSERT_TRUE(editor->CurrentIsText());
    EXPECT_EQ(editor->CurrentText()->Content(), String(c.CaretText));
    EXPECT_EQ(editor->Caret.CurrentChar, c.CaretChar);
    EXPECT_EQ(editor->History->Count(), c.UndoStates);
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
  }
}

// The inline elements a join moves keep their generated boxes, sized in
// lengths: the style pass after the join finds each box's container anew
// (the block they came from is freed by the join) before it reads the old
// values, which are measured against that container's width.
TEST_F(DeletionTest, JoinMovesInlinesWithSizedGeneratedContent) {
  const struct {
    const char16_t* Name;
    const char16_t* Body;
    bool Backspace;  // at the start of "cd"; Delete at the end of "ab"
    const char16_t* Expected;
  } cases[] = {
      {u"after, delete", u"<p>ab</p><p><span class=\"w\">cd</span> e</p>", false,
       u"<p>ab<span class=\"w\">cd</span> e</p>"},
      {u"after, backspace", u"<p>ab</p><p><span class=\"w\">cd</span> e</p>", true,
       u"<p>ab<span class=\"w\">cd</span> e</p>"},
      {u"before, delete", u"<p>ab</p><p><span class=\"v\">cd</span></p>", false,
       u"<p>ab<span class=\"v\">cd</span></p>"},
      {u"nested in a span", u"<p>ab</p><p><span><b class=\"w\">cd</b></span></p>", false,
       u"<p>ab<span><b class=\"w\">cd</b></span></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    Load(String(u"<html><head><style>p{margin:0} .w::after{content:\":\"; display:inline-block; width:12px; "
                u"margin-left:10%} .v::before{content:\"-\"; display:inline-block; width:8px; padding:5%}"
                u"</style></head><body>") +
         c.Body + u"</body></html>");
    Paint();
    const String before = BodyHTML();
    JoinAbAndCd(c.Backspace);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    Paint();
    for (TElement* e = Body()->NextElement(); e; e = e->NextElement())
      for (TStyledHTMLNode* g : {e->Before, e->After})
        if (g) {
          const THtNode* up = g->Container;
          while (up && up != Doc()) up = up->Parent();
          EXPECT_EQ(up, Doc()) << "a generated box of <" << StringToUTF8(e->Tag()) << "> outside the page";
        }
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

// A join with a block that holds blocks takes its first line only, the
// inline run before its first block, as the next line of a paragraph is
// taken: its blocks moved into the paragraph would nest there, which the
// page read back does not keep. Delete at the end of "a" and Backspace at
// the start of "x" join alike; where the block starts with a table or a
// list nothing joins and no state is taken.
TEST_F(DeletionTest, JoinWithABlockHoldingBlocksTakesItsFirstLine) {
  const struct {
    const char16_t* Name;
    const char16_t* Body;
    const char16_t* Expected;
    int UndoStates;
    bool Backspace = true;  // also Backspace at the start of "x"
  } cases[] = {
      {u"div", u"<p>a</p><div><b>x</b><p>y</p></div>", u"<p>a<b>x</b></p><div><p>y</p></div>", 1},
      {u"div in a div", u"<p>a</p><div><div><b>x</b><p>y</p></div></div>",
       u"<p>a<b>x</b></p><div><div><p>y</p></div></div>", 1},
      {u"blockquote", u"<p>a</p><blockquote>x<i> z</i><p>y</p>w</blockquote>",
       u"<p>ax<i> z</i></p><blockquote><p>y</p>w</blockquote>", 1},
      {u"item holding a paragraph", u"<ul><li><p>a</p></li><li>x<p>y</p></li></ul>",
       u"<ul><li><p>ax</p></li><li><p>y</p></li></ul>", 1},
      {u"item into an item", u"<ul><li>a</li><li>x<ol><li>y</li></ol></li></ul>",
       u"<ul><li>ax</li><li><ol><li>y</li></ol></li></ul>", 1},
      // Blank texts at the run's ends stay with the blocks; the one before the
      // block goes with the join, as before any other.
      {u"source lines between", u"<p>a</p>\n<div>\n<b>x</b>\n<p>y</p>\n</div>",
       u"<p>a<b>x</b></p><div>\n\n<p>y</p>\n</div>", 1},
      {u"table first", u"<p>a</p><div><table><tbody><tr><td>x</td></tr></tbody></table></div>",
       u"<p>a</p><div><table><tbody><tr><td>x</td></tr></tbody></table></div>", 0},
      // (Backspace there takes the item out of its list.)
      {u"list first", u"<p>a</p><div><ul><li>x</li></ul></div>", u"<p>a</p><div><ul><li>x</li></ul></div>", 0,
       false},
  };
  for (const auto& c : cases) {
    for (const bool backspace : {false, true}) {
      if (backspace && !c.Backspace) continue;
      SCOPED_TRACE(StringToUTF8(c.Name) + (backspace ? " (backspace)" : " (delete)"));
      LoadBody(c.Body);
      Paint();
      const String before = BodyHTML();
      if (backspace) {
        editor->CarettoElement(TextOf(u"x"), 1, true, false);
        editor->DeletePreviousChar();
      } else {
        editor->CarettoElement(TextOf(u"a"), 2, true, false);
        Del(editor);
      }
      const String after = BodyHTML();
      EXPECT_EQ(after, String(c.Expected));
      EXPECT_EQ(editor->History->Count(), c.UndoStates);
      if (c.UndoStates > 0) {
        ASSERT_TRUE(editor->CurrentIsText());
        EXPECT_EQ(editor->CurrentText()->Content(), u"a");
        EXPECT_EQ(editor->Caret.CurrentChar, 2);
      }
      editor->Undo();
      EXPECT_EQ(BodyHTML(), before);
      editor->Redo();
      EXPECT_EQ(BodyHTML(), after);
      // Read back, the page is the same.
      LoadBody(after);
      EXPECT_EQ(BodyHTML(), after);
    }
  }
}

// An image, a form field or other embedded content is what the reader
// sees, not an empty inline: a join keeps it, and the key removes no more
// than one thing.
TEST_F(DeletionTest, EmbeddedContentIsNoEmptyInline) {
  const EditCase cases[] = {
      {u"image loose after the paragraph joins it", u"<p>a</p><img src=\"x.png\"><p>b</p>", 0, 2, Del,
       u"<p>a<img src=\"x.png\"/></p><p>b</p>", 2, u"a", 1},
      {u"image in a wrapper after the paragraph", u"<p>a</p><b><img src=\"x.png\"></b><p>b</p>", 0, 2, Del,
       u"<p>a<b><img src=\"x.png\"/></b></p><p>b</p>", 2, u"a", 1},
      {u"input after the paragraph", u"<p>a</p><input value=\"v\"><p>b</p>", 0, 2, Del,
       u"<p>a<input value=\"v\"/></p><p>b</p>", 2, u"a", 1},
      {u"image before the next text: only the image goes", u"<p>ab<img src=\"x.png\">cd</p>", 0, 3, Del,
       u"<p>abcd</p>", 3, u"ab", 1},
      {u"input before the next text", u"<p>ab<input value=\"v\">cd</p>", 0, 3, Del, u"<p>abcd</p>", 3, u"ab", 1},
      {u"wrapped image before the next text", u"<p>ab<i><img src=\"x.png\"></i>cd</p>", 0, 3, Del,
       u"<p>abcd</p>", 3, u"ab", 1},
      // An emptied wrapper before it still goes with the join.
      {u"empty wrapper before an image", u"<p>a</p><span></span><img src=\"x.png\"><p>b</p>", 0, 2, Del,
       u"<p>a<img src=\"x.png\"/></p><p>b</p>", 2, u"a", 1},
  };
  for (const EditCase& c : cases) {
    Run(c);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), String(c.Expected)) << StringToUTF8(c.Name);
  }
}

// The caret steps over generated content as over nothing.
TEST_F(DeletionTest, CaretStepsOverGeneratedContent) {
  const struct {
    const char16_t* Name;
    const char16_t* Body;
    bool Back;  // Left from the start of "cd"; Right from the end of "ab"
    const char16_t* CaretText;
    int CaretChar;
  } cases[] = {
      {u"left over after", u"<p class=\"a\">ab</p><p>cd</p>", true, u"ab", 3},
      {u"left over before", u"<p>ab</p><p class=\"b\">cd</p>", true, u"ab", 3},
      {u"right over after", u"<p class=\"a\">ab</p><p>cd</p>", false, u"cd", 1},
      {u"right over before", u"<p>ab</p><p class=\"b\">cd</p>", false, u"cd", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    Load(GeneratedContentPage(c.Body));
    Paint();
    if (c.Back) {
      editor->CarettoElement(TextOf(u"cd"), 1, true, false);
      editor->CaretPrevious(false);
    } else {
      editor->CarettoElement(TextOf(u"ab"), 3, true, false);
      editor->CaretNext();
    }
    ASSERT_TRUE(editor->CurrentIsText());
    EXPECT_EQ(editor->CurrentText()->Content(), String(c.CaretText));
    EXPECT_EQ(editor->Caret.CurrentChar, c.CaretChar);
  }
}

}  // namespace ht::test
