// Enter, line breaks and insertions at the caret: split blocks and items,
// new paragraphs, rules, footnotes and images.
#include "edit_test_util.h"
#include "htmldraw/interaction/docselection.h"

namespace ht::test {

namespace {

void Enter(THtmlEditor* E) { E->SplitBlockAtCursor(true); }
void HardBreak(THtmlEditor* E) { E->AddLineBreak(nullptr, true, false); }
void SoftBreak(THtmlEditor* E) { E->AddLineBreak(nullptr, true, true); }

}  // namespace

class BlocksTest : public EditTest {};

TEST_F(BlocksTest, Enter) {
  const EditCase cases[] = {
      {u"middle of a bold word", u"<p class=\"k\"><b>abcd</b></p>", 0, 3, Enter,
       u"<p class=\"k\"><b>ab</b></p><p class=\"k\"><b>cd</b></p>", 1, u"cd", 1},
      {u"end of a paragraph", u"<p>ab</p>", 0, 3, Enter, u"<p>ab</p><p>&nbsp;</p>", 1, u"\u00A0", 1},
      {u"empty last item of a top-level list", u"<ul><li>a</li><li>&nbsp;</li></ul>", 1, 1, Enter,
       u"<ul><li>a</li></ul><p>&nbsp;</p>", 1, u"\u00A0", 1},
      {u"empty last item of a nested list", u"<ul><li>a<ul><li>b</li><li>&nbsp;</li></ul></li></ul>", 2, 1, Enter,
       u"<ul><li>a<ul><li>b</li></ul></li><li>&nbsp;</li></ul>", -1, nullptr, 1},
      {u"last paragraph of a quote", u"<blockquote><p>ab</p></blockquote>", 0, 3, Enter,
       u"<blockquote><p>ab</p><p>&nbsp;</p></blockquote>", 1, u"\u00A0", 1},
      {u"empty last paragraph of a quote", u"<blockquote><p>ab</p><p>&nbsp;</p></blockquote>", 1, 1, Enter,
       u"<blockquote><p>ab</p><p>&nbsp;</p></blockquote><p>&nbsp;</p>", 1, u"\u00A0", 1},
      // An item holding only its formatted placeholder is as empty as a bare one.
      {u"empty last item inside formatting", u"<ul><li>a</li><li><i><b>&nbsp;</b></i></li></ul>", 1, 1, Enter,
       u"<ul><li>a</li></ul><p>&nbsp;</p>", 1, u"\u00A0", 1},
      {u"formatted blank before text is no empty item", u"<ul><li>a</li><li><i> </i>b</li></ul>", 1, 1, Enter,
       u"<ul><li>a</li><li><i> </i></li><li>b</li></ul>", 1, u"b", 1},
      // A paragraph made of a line straight in the body ends before inline
      // content that holds a block (a paragraph around it would not read
      // back).
      {u"text in the body before a link around a block", u"ab<a href=\"x\">c<p>d</p></a>", 0, 2, Enter,
       u"a<p>b</p><a href=\"x\">c<p>d</p></a>", 1, u"b", 1},
      // Only items stand in a list: what follows an item is the next item.
      {u"empty last paragraph of an item", u"<ul><li>a<p>&nbsp;</p></li></ul>", 1, 1, Enter,
       u"<ul><li>a<p>&nbsp;</p></li><li>&nbsp;</li></ul>", 1, u"\u00A0", 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(BlocksTest, EnterKeepsTheStyleWhenAsked) {
  editor->fPreserveStyleOnNewBlock = true;
  Run({u"preserve", u"<p style=\"color:red\"><span class=\"x\"><b>ab</b></span></p>", 0, 3, Enter,
       u"<p style=\"color:red\"><span class=\"x\"><b>ab</b></span></p>"
       u"<p style=\"color:red\"><span class=\"x\"><b>&nbsp;</b></span></p>",
       1, u"\u00A0", 1});
  // Enter twice at the end of a formatted item: the second ends the list.
  Run({u"twice in a formatted list", u"<ul><li><i>ab</i></li></ul>", 0, 3,
       [](THtmlEditor* E) {
         Enter(E);
         Enter(E);
       },
       u"<ul><li><i>ab</i></li></ul><p>&nbsp;</p>", 1, u"\u00A0", 2});
}

// Enter that stays within its block records the block alone, and Undo
// takes out the blocks the split added after it; Enter that reaches
// further (an item ended, a quote left) records the block's surroundings.
// Either way Undo and Redo, over and again, give back the exact trees.
TEST_F(BlocksTest, EnterUndoesAndRedoesExactly) {
  const struct {
    const char16_t* Name;
    const char16_t* Fixture;
    int Text, Char;
    int Enters;
    bool BlockAlone;  // the last snapshot holds the split block only
  } cases[] = {
      {u"end of a paragraph in a div", u"<div><p>x</p><p>ab</p><p>y</p></div>", 1, 3, 1, true},
      {u"middle of a bold word, nested", u"<div><blockquote><p>x</p><p><b>abcd</b></p></blockquote></div>", 1, 3, 1,
       true},
      {u"start of a paragraph", u"<div><p>ab</p><p>y</p></div>", 0, 1, 1, true},
      {u"heading ended", u"<div><h2>ab</h2><p>y</p></div>", 0, 3, 1, true},
      {u"paragraph in the body", u"<p>x</p><p>ab</p>", 1, 2, 1, true},
      {u"blanks between the blocks", u"<div><p>ab</p>\n<p>y</p>\n</div>", 0, 2, 1, true},
      {u"in a table cell", u"<table><tr><td><p>ab</p><p>y</p></td></tr></table>", 0, 2, 1, true},
      {u"a list item's paragraph", u"<ul><li><p>ab</p></li></ul>", 0, 2, 1, true},
      {u"twice in one paragraph", u"<div><p>abcd</p></div>", 0, 2, 2, true},
      {u"the last of three in a row", u"<div><p>abcdef</p></div>", 0, 2, 3, true},
      {u"empty last paragraph of a quote", u"<div><blockquote><p>ab</p><p>&nbsp;</p></blockquote></div>", 1, 1, 1,
       false},
      {u"a list item", u"<div><ul><li>abcd</li></ul></div>", 0, 3, 1, false},
      {u"an empty paragraph", u"<div><p>x</p><p>&nbsp;</p><p>y</p></div>", 1, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    ASSERT_NE(Text(c.Text), nullptr);
    editor->CarettoElement(Text(c.Text), c.Char, true, false);
    String blockHTML;
    for (int i = 0; i < c.Enters; ++i) {
      blockHTML = static_cast<TElement*>(editor->Current()->NearestBlockParent())->OuterHTML();
      Enter(editor);
    }
    const String after = BodyHTML();
    ASSERT_NE(after, before);
    ASSERT_EQ(editor->History->Count(), c.Enters);
    EXPECT_EQ(editor->History->Last()->ElementCode == blockHTML, c.BlockAlone);
    for (int round = 0; round < 2; ++round) {
      while (editor->CanUndo()) editor->Undo();
      EXPECT_EQ(BodyHTML(), before);
      while (editor->CanRedo()) editor->Redo();
      EXPECT_EQ(BodyHTML(), after);
    }
    // Typing after the undo of one Enter goes into the restored block.
    editor->Undo();
    Keys(u"z")(editor);
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(BlocksTest, LineBreaks) {
  const EditCase cases[] = {
      {u"pre keeps the indent", u"<pre>  ab</pre>", 0, 4, HardBreak, u"<pre>  a\r\n  b</pre>", 8, nullptr, 1},
      {u"soft break at the end", u"<p>ab</p>", 0, 3, SoftBreak, u"<p>ab<br/><br/></p>", -1, nullptr, 1},
      {u"hard break splits an item", u"<ul><li>abcd</li></ul>", 0, 3, HardBreak,
       u"<ul><li>ab</li><li>cd</li></ul>", 1, u"cd", 1},
      // The new item is outside the paragraph's item: Undo takes it out too.
      {u"hard break in an item's paragraph", u"<ul><li><p>abcd</p></li></ul>", 0, 3, HardBreak,
       u"<ul><li><p>ab</p></li><li>cd</li></ul>", 1, u"cd", 1},
      {u"hard break in an item outside a list", u"<li><p>abcd</p></li>", 0, 3, HardBreak,
       u"<li><p>ab</p></li><li>cd</li>", 1, u"cd", 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(BlocksTest, Insertions) {
  const THtBytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  const EditCase cases[] = {
      {u"rule between the halves", u"<p><b>a</b>bc</p>", 1, 1, [](THtmlEditor* E) { E->AddHR(); },
       u"<p><b>a</b></p><hr/><p>bc</p>", -1, nullptr, 1},
      {u"rule inside a text", u"<div>abcd</div>", 0, 3, [](THtmlEditor* E) { E->AddHR(); },
       u"<div>ab<hr/>cd</div>", 1, u"cd", 1},
      {u"embedded image", u"<p>ab</p>", 0, 3,
       [png](THtmlEditor* E) { E->AddImageAtCursor(png, u"", u"png", u""); },
       u"<p>ab<img src=\"data:image/png;base64,iVBORw0KGgo=\"/></p>", -1, nullptr, 1},
      {u"image format from the bytes", u"<p>ab</p>", 0, 3,
       [png](THtmlEditor* E) { E->AddImageAtCursor(png, u"", u"", u""); },
       u"<p>ab<img src=\"data:image/png;base64,iVBORw0KGgo=\"/></p>", -1, nullptr, 1},
      {u"image by URL", u"<p>ab</p>", 0, 2,
       [](THtmlEditor* E) { E->AddImageAtCursor(u"x.png", 0, 0, u"left"); },
       u"<p>a<img align=\"left\" src=\"x.png\"/>b</p>", 2, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

// Undo is not run here: freeing a laid-out footnote float trips the
// engine (a fault noted for the document engine).
TEST_F(BlocksTest, InsertFootnote) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  TElement* span = editor->InsertFootnote(u"a<b");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->GetAttribute(u"style"), u"float:footnote");
  EXPECT_EQ(span->InnerHTML(), u"a&lt;b");
  EXPECT_EQ(span->Parent(), ByTag(u"p"));
  EXPECT_EQ(TextOf(u"a")->Next(), span);
  EXPECT_EQ(editor->History->Count(), 1);
  // With a selection the note goes at its end, wherever the caret is.
  LoadBody(u"<p>abcd</p><p>ef</p>");
  editor->CarettoElement(Text(1), 2, true, false);
  TDocSelection* sel = editor->Selection();
  sel->StartPos = 2;
  sel->SetStartElement(Text(0));
  sel->EndPos = 4;
  sel->SetEndElement(Text(0));
  TElement* note = editor->InsertFootnote(u"n");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(TextOf(u"abc")->Next(), note);
  EXPECT_EQ(note->Next(), TextOf(u"d"));
}

// Every ancestor up to the body or the cell is split, a paragraph goes
// between the halves and takes the caret; Undo gives back the fixture.
TEST_F(BlocksTest, SplitBlocktoRoot) {
  auto split = [](THtmlEditor* E) { E->SplitBlocktoRoot(E->CurrentText(), E->Caret.CurrentChar); };
  const EditCase cases[] = {
      {u"three inlines deep in a div", u"<div class=\"d\"><span style=\"color:red\"><b><i>abcd</i>e</b>f</span>g</div>", 0,
       3, split,
       u"<div class=\"d\"><span style=\"color:red\"><b><i>ab</i></b></span></div><p>&nbsp;</p>"
       u"<div class=\"d\"><span style=\"color:red\"><b><i>cd</i>e</b>f</span>g</div>",
       1, u"\u00A0", 1},
      {u"in a cell", u"<table><tr><td><p><b>abcd</b></p></td></tr></table>", 0, 3, split,
       u"<table><tbody><tr><td><p><b>ab</b></p><p>&nbsp;</p><p><b>cd</b></p></td></tr></tbody></table>", 1,
       u"\u00A0", 1},
      {u"at the text's start", u"<div>x<b>ab</b></div>", 1, 1, split,
       u"<div>x<b></b></div><p>&nbsp;</p><div><b>ab</b></div>", 1, u"\u00A0", 1},
      {u"a text in the body", u"<p>x</p>abcd", 1, 3, split, u"<p>x</p>ab<p>&nbsp;</p>cd", 1, u"\u00A0", 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(BlocksTest, SplitTextElement) {
  struct Case {
    int CharPos;
    const char16_t* Before;  // nil: none
    const char16_t* After;
  } cases[] = {
      {1, nullptr, u"ab cd"}, {0, nullptr, u"ab cd"}, {3, u"ab", u"\u00A0cd"}, {9, u"ab cd", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CharPos);
    LoadBody(u"<p>ab cd</p>");
    TTextElement *before = nullptr, *after = nullptr;
    editor->SplitTextElement(Text(0), c.CharPos, before, after);
    EXPECT_EQ(before ? before->Content() : String(u"nil"), c.Before ? String(c.Before) : String(u"nil"));
    EXPECT_EQ(after ? after->Content() : String(u"nil"), c.After ? String(c.After) : String(u"nil"));
  }
}

TEST_F(BlocksTest, SplitInlineAncestorsOutsideTheTag) {
  LoadBody(u"<p>ab</p>");
  TElement *block = nullptr, *newBlock = nullptr;
  try {
    editor->SplitInlineAncestors(u"li", Text(0), block, newBlock, false);
    ADD_FAILURE() << "no error";
  } catch (EHtmlEditorException& e) {
    EXPECT_EQ(e.Message(), u"Cannot split block - p element not found");
  }
}

TEST_F(BlocksTest, EnterTheSchemaRefusesChangesNothing) {
  editor->SetEditSchema(
      u"<xs:schema><xs:element name=\"body\"><xs:complexType><xs:choice><xs:element ref=\"div\"/></xs:choice>"
      u"</xs:complexType></xs:element></xs:schema>");
  Run({u"p refused in body", u"<p>abcd</p>", 0, 3, Enter, u"<p>abcd</p>", -1, nullptr, 0});
  Run({u"p after a div refused", u"<div>ab</div>", 0, 3, HardBreak, u"<div>ab</div>", 3, u"ab", 0});
  // Refused after the text would have been split: the text keeps its
  // unshown leading break and its blank, and the caret its place.
  editor->SetEditSchema(
      u"<xs:schema><xs:element name=\"body\"><xs:complexType><xs:choice><xs:element ref=\"p\"/>"
      u"<xs:element ref=\"ul\"/></xs:choice></xs:complexType></xs:element>"
      u"<xs:element name=\"ul\"><xs:complexType><xs:choice><xs:element ref=\"p\"/></xs:choice>"
      u"</xs:complexType></xs:element></xs:schema>");
  const EditCase refused[] = {
      {u"end of a text whose break no run shows", u"<div>abc <i>x </i>\ndiv <b>y</b></div>", 2, 6, Enter,
       u"<div>abc <i>x </i>\ndiv <b>y</b></div>", 6, u"\ndiv ", 0},
      {u"before a blank", u"<div>ab cd</div>", 0, 3, Enter, u"<div>ab cd</div>", 3, u"ab cd", 0},
      {u"list item", u"<ul><li>ab cd</li></ul>", 0, 3, Enter, u"<ul><li>ab cd</li></ul>", 3, u"ab cd", 0},
  };
  for (const EditCase& c : refused) Run(c);
}

}  // namespace ht::test
