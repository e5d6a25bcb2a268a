// Deleting the selection: the whole document, a range in one text, ranges
// across blocks and into table cells, whole tables.
#include "edit_test_util.h"
#include "editor/htmledit/editpredicates.h"
#include "framework/inputstate.h"
#include "htmldraw/interaction/docselection.h"
#include "key_test_util.h"

namespace ht::test {

namespace {

// A selection from character A of the n-th text to character B of the
// m-th (B is one past the last selected character).
struct Range {
  int StartText, StartPos, EndText, EndPos;
};

}  // namespace

class SelectionDeleteTest : public EditTest {
 protected:
  void Select(const Range& R) {
    TDocSelection* sel = Doc()->Selection;
    sel->StartPos = R.StartPos;
    sel->SetStartElement(Text(R.StartText));
    sel->EndPos = R.EndPos;
    sel->SetEndElement(Text(R.EndText));
  }
  // The first image (or element of Tag) selected whole, then deleted.
  std::function<void(THtmlEditor*)> SelectImage(const char16_t* Tag = u"img") {
    return [this, Tag](THtmlEditor* E) {
      TDocSelection* sel = Doc()->Selection;
      sel->StartPos = 1;
      sel->SetStartElement(ByTag(Tag));
      sel->EndPos = 2;
      sel->SetEndElement(ByTag(Tag));
      E->DeleteSelection(true, true, true);
    };
  }
  std::function<void(THtmlEditor*)> Delete(Range R, bool DeleteEmpty = true) {
    return [this, R, DeleteEmpty](THtmlEditor* E) {
      Select(R);
      E->DeleteSelection(DeleteEmpty, true, true);
    };
  }
  std::function<void(THtmlEditor*)> TypedOver(Range R) {
    return [this, R](THtmlEditor* E) {
      Delete(R)(E);
      E->AddChar(u'x');
    };
  }
};

TEST_F(SelectionDeleteTest, Ranges) {
  const EditCase cases[] = {
      {u"inside one word", u"<p>abcdef</p>", -1, 0, Delete({0, 3, 0, 5}), u"<p>abef</p>", 3, u"abef", 1},
      {u"whole bold word, Delete key", u"<p>a <b>bold</b> c</p>", -1, 0, Delete({1, 1, 1, 5}), u"<p>a  c</p>", -1,
       nullptr, 1},
      {u"whole bold word, typed over", u"<p>a <b>bold</b> c</p>", -1, 0, Delete({1, 1, 1, 5}, false),
       u"<p>a <b>&nbsp;</b> c</p>", 1, u"\u00A0", 1},
      {u"typed over: the typed text is bold", u"<p>a <b>bold</b> c</p>", -1, 0,
       [this](THtmlEditor* E) {
         Delete({1, 1, 1, 5}, false)(E);
         E->AddChar(u'x');
       },
       u"<p>a <b>x</b> c</p>", 2, u"x", 2},
      {u"across two paragraphs", u"<p>abcd</p><p>mid</p><p>efgh</p>", -1, 0, Delete({0, 3, 2, 3}),
       u"<p>ab</p><p>gh</p>", 3, u"ab", 1},
      {u"into a table cell", u"<p>abcd</p><table><tr><td>xy</td><td>z</td></tr></table>", -1, 0,
       Delete({0, 3, 1, 3}), u"<p>ab</p><table><tbody><tr><td>&nbsp;</td><td>z</td></tr></tbody></table>", -1,
       nullptr, 1},
      // Text selected from one cell into another selects the cells: all of
      // a table's cells take the table, and what is typed next stands where
      // the table stood.
      {u"text across every cell of a table, typed over", u"<p>a</p><table><tr><td>t1</td><td>t2</td></tr></table>",
       -1, 0, TypedOver({1, 2, 2, 2}), u"<p>ax</p>", 3, u"ax", 2},
      {u"into a nested table, typed over",
       u"<p>a</p><table><tr><td>t1</td><td>t2<table><tr><td>n1</td><td>n2</td></tr></table></td></tr></table>"
       u"<p>z</p>",
       -1, 0, TypedOver({1, 2, 3, 2}), u"<p>ax</p><p>z</p>", 3, u"ax", 2},
      {u"part of a cell's text", u"<p>abcd</p><table><tr><td>xy</td></tr></table>", -1, 0, Delete({0, 3, 1, 2}),
       u"<p>ab</p><table><tbody><tr><td>y</td></tr></tbody></table>", -1, nullptr, 1},
      // The emptied item goes: the undo step holds its list.
      {u"the only text of a nested item", u"<ul><li>d<ol><li>e</li></ol></li><li>f</li></ul>", -1, 0,
       Delete({1, 1, 1, 2}), u"<ul><li>d<ol></ol></li><li>f</li></ul>", -1, nullptr, 1},
      {u"the only text of nested wrappers", u"<p>a<i><b>bold</b></i>c</p><p>x</p>", -1, 0, Delete({1, 1, 1, 5}),
       u"<p>ac</p><p>x</p>", -1, nullptr, 1},
      // A block whose whole content goes leaves with it: the undo step
      // holds its parent, not the block (whose place the paragraph takes).
      {u"every item of a list", u"<ul><li>c</li><li>d</li></ul><p>q</p>", -1, 0, Delete({0, 1, 1, 2}), u"<p>q</p>",
       -1, nullptr, 1},
      {u"every paragraph of a div", u"<div><p>c</p><p>d</p></div><p>q</p>", -1, 0, Delete({0, 1, 1, 2}),
       u"<p>q</p>", -1, nullptr, 1},
      // An image selected alone goes: Undo puts it back in its own place,
      // and takes away the paragraph a body left without a line receives.
      {u"an image alone", u"<p>x<img src=\"i.png\" width=\"8\" height=\"8\"></p><p>y</p>", -1, 0,
       SelectImage(), u"<p>x</p><p>y</p>", -1, nullptr, 1},
      {u"the body's only line, an image", u"<p><img src=\"i.png\" width=\"8\" height=\"8\"></p><div>"
       u"<img src=\"i.png\" width=\"8\" height=\"8\" style=\"display:block\"></div>", -1, 0, SelectImage(),
       u"<p></p><div><img height=\"8\" src=\"i.png\" style=\"display:block\" width=\"8\"/></div><p>&nbsp;</p>", -1,
       nullptr, 1},
      // A page of formulas has no line: the paragraph it receives goes
      // with the Undo too.
      {u"a formula on a page with no line", u"<div><math><mi>ab</mi></math></div><div><math><mi>cd</mi></math></div>",
       -1, 0, SelectImage(u"math"), u"<div></div><div><math><mi>cd</mi></math></div><p>&nbsp;</p>", -1, nullptr, 1},
      // Read again, a page drops the blank text that would lead its body.
      {u"the body's first blocks, blank text after them", u"<li>a</li><li>b</li>\n<li>c</li>", -1, 0,
       Delete({0, 1, 1, 2}), u"<li>c</li>", -1, nullptr, 1},
      {u"blank text that led the body before stays", u"\n<ul><li>ab</li><li>cd</li></ul><p>x</p>", -1, 0,
       Delete({1, 2, 2, 2}), u"\n<ul><li>a</li><li>d</li></ul><p>x</p>", -1, nullptr, 1},
      // Blanks a deletion leaves at the start of a line show nothing; read
      // again, a page drops them where they lead the body.
      {u"the first word of the body's text", u"h<\n/>\nd/>", -1, 0, Delete({0, 1, 1, 2}), u"/&gt;\nd/&gt;", -1,
       nullptr, 1},
      {u"blanks after a block, then leading the body", u"ab<p>x</p>\n cd", -1, 0, Delete({0, 1, 1, 2}), u"cd", -1,
       nullptr, 1},
      {u"the body's text and paragraph, blank text around", u"ww\n<p>ab</p>\n", -1, 0, Delete({0, 1, 1, 3}),
       u"<p>&nbsp;</p>", -1, nullptr, 1},
      // A link's image is content: the link keeps it when its text goes.
      {u"the text of a linked image", u"<p>x<a href=\"#\"><img src=\"i.png\" width=\"8\" height=\"8\">ln</a>y</p>",
       -1, 0, Delete({1, 1, 1, 3}), u"<p>x<a href=\"#\"><img height=\"8\" src=\"i.png\" width=\"8\"/></a>y</p>", -1,
       nullptr, 1},
      {u"a list inside a heading", u"<h1><ul><li>c</li><li>d</li></ul></h1><p>q</p>", -1, 0, Delete({0, 1, 1, 2}),
       u"<p>q</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}


// A typed character replaces the selected text (the caret stands at the
// selection's end, where selecting left it); the deletion and the typing
// are undone one after the other.
TEST_F(SelectionDeleteTest, TypingReplacesTheSelection) {
  auto typeOver = [this](Range R, const String& S) {
    return [this, R, S](THtmlEditor* E) {
      Select(R);
      Keys(S)(E);
    };
  };
  // Presses through the form, then S typed.
  auto pressed = [this](std::vector<Press> Keys, const String& S) {
    for (const Press& p : Typed(S)) Keys.push_back(p);
    return [this, Keys](THtmlEditor* E) {
      InputState().Reset();
      E->SetFocus();
      for (const Press& p : Keys) SendPress(form.get(), p);
      InputState().Reset();
    };
  };
  const EditCase cases[] = {
      {u"inside one word", u"<p>abcdef</p>", 0, 5, typeOver({0, 3, 0, 5}, u"x"), u"<p>abxef</p>", 4, u"abxef", 2},
      {u"across two paragraphs", u"<p>abcd</p><p>efgh</p>", 1, 3, typeOver({0, 3, 1, 3}, u"xy"),
       u"<p>abxy</p><p>gh</p>", 5, u"abxy", 2},
      {u"a whole bold word keeps the bold", u"<p>a <b>bold</b> c</p>", 1, 5, typeOver({1, 1, 1, 5}, u"x"),
       u"<p>a <b>x</b> c</p>", 2, u"x", 2},
      {u"a reversed selection", u"<p>abcdef</p>", 0, 3, typeOver({0, 5, 0, 3}, u"x"), u"<p>abxef</p>", 4, u"abxef",
       2},
      // Selected and typed over with the keys, as a user does: the text
      // before the selection keeps its space (which the deletion leaves at
      // the end of the block), and a selection made bold gives its bold
      // to what is typed over it.
      {u"keys: a word after a space", u"<p>ab cd</p>", 0, 6, pressed({CtrlShift(vkLeft)}, u"xy"), u"<p>ab xy</p>",
       6, u"ab xy", 2},
      {u"keys: a word ending in a space", u"<p>ab cd&nbsp;</p>", 0, 7, pressed({CtrlShift(vkLeft)}, u"x"),
       u"<p>ab x</p>", 5, u"ab x", 2},
      {u"keys: a word made bold", u"<p>ab cd&nbsp;</p>", 0, 7, pressed({CtrlShift(vkLeft), Ctrl('B')}, u"xy"),
       u"<p>ab <b>xy</b></p>", 3, u"xy", 3},
      {u"keys: a bold word deleted, then typing", u"<p>ab <b>cd</b></p>", 1, 3,
       pressed({CtrlShift(vkLeft), Key(vkDelete)}, u"x"), u"<p>ab x</p>", 5, u"ab x", 2},
      // The space after a block's first word stays between what is typed
      // and the rest; where the text leads the body, the state between
      // the two undo steps reads back as itself.
      {u"the first word of a paragraph", u"<p>teh cup</p>", 0, 4, typeOver({0, 1, 0, 4}, u"x"), u"<p>x cup</p>", 2,
       u"x cup", 2},
      {u"the first word of the body's text", u"h<\n/>\nd/>", 1, 2, typeOver({0, 1, 1, 2}, u"k"),
       u"k /&gt;\nd/&gt;", 2, nullptr, 2},
      {u"the first word of the body's text, typing undone", u"h<\n/>\nd/>", 1, 2,
       [=](THtmlEditor* E) {
         typeOver({0, 1, 1, 2}, u"k")(E);
         E->Undo();
       },
       u"&nbsp;/&gt;\nd/&gt;", -1, nullptr, 1},
      // What the deletion leaves before the p shows nothing: the letter
      // goes into the p, and nothing blank leads the body.
      {u"from the body's text into a paragraph", u"ww\n<p>ab</p>\n", 1, 3, typeOver({0, 1, 1, 3}, u"u"),
       u"<p>u</p>", 2, u"u", 2},
      // A quotation keeps its marks round what is typed over its text;
      // taken from its start on with what follows, it goes whole, marks
      // and all, as bold does.
      {u"a quotation's text", u"<p>a <q>bc</q> d</p>", 1, 3, typeOver({1, 1, 1, 3}, u"x"), u"<p>a <q>x</q> d</p>",
       2, u"x", 2},
      {u"from a quotation's start on", u"<p>a <q>bc</q>de</p>", 1, 3, typeOver({1, 1, 2, 2}, u"x"),
       u"<p>a xe</p>", 4, u"a x", 2},
      {u"from a bold word's start on", u"<p>a <b>bc</b>de</p>", 1, 3, typeOver({1, 1, 2, 2}, u"x"),
       u"<p>a xe</p>", 4, u"a x", 2},
      {u"a word replaced at the start of the body",  u"teh cup", 0, 2,
       [](THtmlEditor* E) { E->ReplaceWordAtCursor(u"the"); }, u"the cup", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(SelectionDeleteTest, SelectAllLeavesOneEmptyParagraph) {
  const EditCase cases[] = {
      {u"paragraphs", u"<p>ab</p><ul><li>x</li></ul><p>cd</p>", -1, 0,
       [](THtmlEditor* E) {
         E->SelectAll();
         E->DeleteSelection(true, true, true);
       },
       u"<p>&nbsp;</p>", 1, u"\u00A0", 1},
      {u"a table", u"<table><tr><td>a</td></tr></table>", -1, 0,
       [](THtmlEditor* E) {
         E->SelectAll();
         E->DeleteSelection(true, true, true);
       },
       u"<p>&nbsp;</p>", 1, u"\u00A0", 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(SelectionDeleteTest, NothingToDeleteLeavesNoState) {
  // Inside a template field nothing may be deleted.
  Run({u"template field", u"<p>a<xtemplate>{{value}}</xtemplate>b</p>", -1, 0, Delete({1, 2, 1, 4}),
       u"<p>a<xtemplate>{{value}}</xtemplate>b</p>", -1, nullptr, 0});
  // An empty selection, a read-only editor.
  LoadBody(u"<p>ab</p>");
  editor->DeleteSelection(true, true, true);
  Select({0, 1, 0, 2});
  editor->SetReadOnly(true);
  editor->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  EXPECT_EQ(editor->History->Count(), 0);
}

TEST_F(SelectionDeleteTest, CellSelectionOfAWholeTableRemovesIt) {
  LoadBody(u"<p>a</p><table><tr><td>x</td><td>y</td></tr><tr><td>z</td><td>w</td></tr></table><p>b</p>");
  Select({1, 1, 4, 2});
  ASSERT_TRUE(Doc()->Selection->CellMode);
  editor->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<p>a</p><p>b</p>");
  EXPECT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(),
            u"<p>a</p><table><tbody><tr><td>x</td><td>y</td></tr><tr><td>z</td><td>w</td></tr></tbody></table><p>b</p>");
}

TEST_F(SelectionDeleteTest, AnErrorInsideIsRaisedWithThePrefix) {
  LoadBody(u"<p>abcd</p><p>efgh</p>");
  editor->fAfterChange = [](TObject*) { throw EHtmlEditorException(u"no room"); };
  Select({0, 2, 1, 3});
  try {
    editor->DeleteSelection(true, true, true);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"DeleteSelection: no room");
  }
  editor->SelectAll();
  EXPECT_THROW(editor->DeleteSelection(true, true, true), Exception);
}

// Awkward selections leave a document that reads back as itself and a
// caret inside it.
TEST_F(SelectionDeleteTest, AwkwardSelectionsLeaveASoundDocument) {
  struct Case {
    const char16_t* Name;
    const char16_t* Fixture;
    Range Sel;
    const char16_t* Expected;  // nil: only soundness is checked
  } cases[] = {
      {u"inside a deleted mark", u"<p>a<span class=\"_deleted\">bcd</span>e</p>", {1, 1, 1, 3},
       u"<p>a<span class=\"_deleted\">bcd</span>e</p>"},
      {u"from a template field out", u"<p>a<xtemplate>{{v}}</xtemplate>bc</p><p>de</p>", {1, 2, 3, 2}, nullptr},
      {u"across nested tables",
       u"<p>ab</p><table><tr><td>x<table><tr><td>in</td><td>er</td></tr></table>y</td></tr></table><p>cd</p>",
       {0, 2, 4, 2}, nullptr},
      {u"out of a nested table", u"<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table><p>cd</p>",
       {0, 2, 1, 2}, nullptr},
      {u"a list into a paragraph", u"<ul><li>ab</li><li>cd</li></ul><p>ef</p>", {0, 2, 2, 2},
       u"<ul><li>a</li></ul><p>f</p>"},
      // The list goes with its only item: the end's removal read the freed
      // list afterwards.
      {u"the whole only item of a list with more in it", u"<p>ab</p><ul><li>cd</li><b>x</b></ul><p>ef</p>",
       {0, 2, 1, 3}, nullptr},
      {u"the whole only item of a list in a cell",
       u"<p>ab</p><table><tr><td><ul><li>cd</li><b>x</b></ul></td></tr></table>", {0, 2, 1, 3}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    Select(c.Sel);
    editor->DeleteSelection(true, true, true);
    const String html = BodyHTML();
    if (c.Expected) {
      EXPECT_EQ(html, String(c.Expected));
    }
    if (TElement* cur = editor->Current()) {
      EXPECT_TRUE(InDocument(cur, Doc()));
    }
    LoadBody(html);
    EXPECT_EQ(BodyHTML(), html);
  }
}

// An end a caller set inside a quotation's generated mark (no child of
// the quotation) stands at the quotation's own text: the deletion once
// threw looking for the mark among the quotation's children.
TEST_F(SelectionDeleteTest, AnEndInGeneratedContentStandsAtItsOwnersText) {
  const struct {
    const char* Name;
    bool StartInMark;  // else the end, in the closing mark
    const char16_t* Expected;
  } cases[] = {
      {"from the opening mark", true, u"<p>x fter</p>"},
      {"to the closing mark", false, u"<p>x after</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"<p>x <q>quoted</q> after</p>");
    Paint();
    const String before = BodyHTML();
    TElement* q = ByTag(u"q");
    auto* mark = ObjectAs<TElement>(c.StartInMark ? q->Before : q->After);
    ASSERT_TRUE(mark);
    while (mark->Count() > 0) mark = static_cast<TElement*>(mark->GetNode(0));
    TDocSelection* sel = Doc()->Selection;
    if (c.StartInMark) {
      sel->StartPos = 1;
      sel->SetStartElement(mark);
      sel->EndPos = 3;
      sel->SetEndElement(TextOf(u" after"));
    } else {
      sel->StartPos = 2;
      sel->SetStartElement(TextOf(u"x "));
      sel->EndPos = 2;
      sel->SetEndElement(mark);
    }
    EXPECT_NO_THROW(editor->DeleteSelection(true, true, true));
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(SelectionDeleteTest, EndsRemovedByTheHost) {
  LoadBody(u"<p>abcd</p><p>ef</p><p>gh</p>");
  Select({0, 2, 2, 2});
  // A host takes the end's paragraph away: the document's notice drops the
  // selection's end with it.
  TElement* p = ByTag(u"p", 2);
  p->Parent()->DeleteChild(p);
  editor->DeleteSelection(true, true, true);
  const String html = BodyHTML();
  if (TElement* cur = editor->Current()) {
    EXPECT_TRUE(InDocument(cur, Doc()));
  }
  LoadBody(html);
  EXPECT_EQ(BodyHTML(), html);
}

// A selection starting at an element that holds its end: removing the
// start frees the end, which the rest of the deletion must not touch.
TEST_F(SelectionDeleteTest, AStartThatHoldsTheEnd) {
  const char16_t* fixtures[] = {u"<p>a<span>bc</span>d</p><p>ef</p>", u"<p>a<b><i>bc</i></b></p><p>ef</p>"};
  for (const char16_t* f : fixtures) {
    SCOPED_TRACE(StringToUTF8(f));
    LoadBody(f);
    TDocSelection* sel = Doc()->Selection;
    sel->StartPos = 0;
    sel->SetStartElement(ByTag(String(f).find(u"span") != String::npos ? u"span" : u"b"));
    sel->EndPos = 3;
    sel->SetEndElement(TextOf(u"bc"));
    editor->DeleteSelection(true, true, true);
    const String html = BodyHTML();
    if (TElement* cur = editor->Current()) {
      EXPECT_TRUE(InDocument(cur, Doc()));
    }
    LoadBody(html);
    EXPECT_EQ(BodyHTML(), html);
  }
}

TEST_F(SelectionDeleteTest, InvertedSelection) {
  LoadBody(u"<p>abcd</p><p>efgh</p>");
  TDocSelection* sel = Doc()->Selection;
  sel->StartPos = 3;
  sel->SetStartElement(Text(1));
  sel->EndPos = 3;
  sel->SetEndElement(Text(0));
  editor->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<p>ab</p><p>gh</p>");
  EXPECT_TRUE(sel->IsEmpty());
}

}  // namespace ht::test
