// Block, cell and page formatting: alignment, vertical alignment, line
// height, heading levels and list type on the caret's block or the
// selected blocks and cells; the running page header and footer.
#include "format_test_util.h"

namespace ht::test {

namespace {

// The lambda captures the string by value because a test case stores the command and runs it
// later, when the temporary made from a literal such as u"center" is gone. Capturing the reference
// instead would leave it dangling. The helpers below keep their arguments the same way.
std::function<void(THtmlEditor*)> Align(const String& A) {
  return [A](THtmlEditor* E) { E->SetAlignment(A); };
}
std::function<void(THtmlEditor*)> VAlign(const String& A) {
  return [A](THtmlEditor* E) { E->SetVerticalAlignment(A); };
}
std::function<void(THtmlEditor*)> LineHeight(const String& H) {
  return [H](THtmlEditor* E) { E->SetLineHeight(H); };
}
std::function<void(THtmlEditor*)> Heading(int L) {
  return [L](THtmlEditor* E) { E->SetHeaderLevel(L); };
}
std::function<void(THtmlEditor*)> ListStyle(const String& Tag, const String& Type) {
  return [Tag, Type](THtmlEditor* E) { E->SetListStyle(Tag, Type); };
}

}  // namespace

class BlockFormatTest : public FormatTest {
 protected:
  // A cell selection from the From-th to the To-th cell (document order).
  void SelectCells(int From, int To) {
    // Both ends are the cell elements themselves, so their positions are 0; positions inside a
    // text count from 1. From may lie after To, which gives a reversed selection. Cell returns nil
    // for an index past the last cell, so both numbers must name cells the loaded fixture has.
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    sel->StartPos = 0;
    sel->SetStartElement(Cell(From));
    sel->EndPos = 0;
    sel->SetEndElement(Cell(To));
    sel->CellMode = true;
  }
  TElement* Cell(int N) {
    // The count goes down only on a td or th, since the tag test comes first in the condition. For
    // N = 1 the first cell fails the test and leaves N at 0, and the second is returned. The walk
    // follows document order and enters nested tables, so an inner table's cells take numbers
    // before the cells that follow it in the outer one.
    for (TElement* e = Doc(); e; e = e->NextElement())
      if ((e->Tag() == u"td" || e->Tag() == u"th") && N-- == 0) return e;
    return nullptr;
  }
  // Undoes until no state is left, so it checks the whole history since the last load and not just
  // the latest command. Call it before loading another body. Before is normally taken from
  // BodyHTML after loading, because writing a document back can differ from the fixture: tbody is
  // added and attributes are reordered.
  void ExpectUndoGivesBack(const String& Before) {
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), Before);
  }
};

TEST_F(BlockFormatTest, Alignment) {
  // A selection is first text, position, last text, position, with texts numbered from 0 and
  // positions from 1; the end position is exclusive. {0, 1, 0, 4} therefore covers all of "abc",
  // while {0, 2, 3, 2} runs from the "b" of "ab" to just behind the "g" of "gh". Cases with a
  // selection give -1 as the caret's text. The last number is the count of undo states expected.
  // Alignment takes a block even when it is only partly selected.
  const FormatCase cases[] = {
      {u"caret: the align attribute becomes a declaration", u"<p align=\"right\">abc</p><p>de</p>", {}, 0, 2,
       Align(u"center"), u"<p style=\"text-align:center;\">abc</p><p>de</p>", 1},
      {u"a selection covering one paragraph touches only it", u"<p>abc</p><p>de</p>", {0, 1, 0, 4}, -1, 0,
       Align(u"center"), u"<p style=\"text-align:center;\">abc</p><p>de</p>", 1},
      {u"three blocks and a nested div", u"<div>ab</div><div>cd<div align=\"left\">ef</div></div><div>gh</div>",
       {0, 2, 3, 2}, -1, 0, Align(u"right"),
       u"<div style=\"text-align:right;\">ab</div><div style=\"text-align:right;\">cd<div "
       u"style=\"text-align:right;\">ef</div></div><div style=\"text-align:right;\">gh</div>",
       1},
      {u"blocks outside the selection keep theirs", u"<p>ab</p><p>cd</p><p>ef</p>", {0, 2, 1, 2}, -1, 0,
       Align(u"justify"), u"<p style=\"text-align:justify;\">ab</p><p style=\"text-align:justify;\">cd</p><p>ef</p>", 1},
      {u"caret: a block so aligned already leaves no state", u"<p style=\"text-align:center;\">abc</p>", {}, 0, 2,
       Align(u"center"), u"<p style=\"text-align:center;\">abc</p>", 0},
      {u"selected blocks so aligned already leave no state",
       u"<p style=\"text-align:right;\">ab</p><p style=\"text-align:right;\">cd</p>", {0, 2, 1, 2}, -1, 0,
       Align(u"right"), u"<p style=\"text-align:right;\">ab</p><p style=\"text-align:right;\">cd</p>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

// The block a command formats may stand above the element the selection
// starts and ends in (an inline with more than one child, an image): the
// state Undo restores holds it all the same.
TEST_F(BlockFormatTest, UndoGivesBackBlocksAboveTheSelectionsInlines) {
  // A place: the N-th element of Tag (the N-th text when Tag is nil) and a
  // position in it.
  struct Place {
    const char16_t* Tag;
    int N, Pos;
  };
  // The cases differ in how the ends relate to the inlines: both in one text of the bold run, in
  // two texts at different depths, or both in one image. The image case also has its start
  // position, 5, behind its end position, 4. In each of them only the enclosing block may change.
  struct Case {
    const char16_t* Name;
    const char16_t* Fixture;
    Place From, To;
    std::function<void(THtmlEditor*)> Command;
    const char16_t* Expected;
    int UndoStates;
  } const cases[] = {
      {u"alignment: part of a bold run holding an italic", u"<p><b>ab<i>c</i></b>d</p>", {nullptr, 0, 1},
       {nullptr, 0, 2}, Align(u"center"), u"<p style=\"text-align:center;\"><b>ab<i>c</i></b>d</p>", 1},
      {u"alignment: the whole of a bold run holding an italic", u"<p><b>ab<i>c</i></b></p>", {nullptr, 0, 1},
       {nullptr, 1, 2}, Align(u"right"), u"<p style=\"text-align:right;\"><b>ab<i>c</i></b></p>", 1},
      {u"alignment: inside an image", u"<div><img src=\"x.png\" width=\"10\" height=\"10\"><img src=\"y.png\"></div>",
       {u"img", 0, 5}, {u"img", 0, 4}, Align(u"center"),
       u"<div style=\"text-align:center;\"><img height=\"10\" src=\"x.png\" width=\"10\"/><img src=\"y.png\"/></div>", 1},
      {u"line height: the whole of a bold run holding an italic", u"<p><b>ab<i>c</i></b></p>", {nullptr, 0, 1},
       {nullptr, 1, 2}, LineHeight(u"200%"), u"<p style=\"line-height:200%;\"><b>ab<i>c</i></b></p>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    auto at = [this](const Place& P) -> TElement* { return P.Tag ? ByTag(P.Tag, P.N) : Text(P.N); };
    // These assertions leave the test at once when a place is not found, so a mistake in a fixture
    // shows up here and not as a nil element handed to the caret or the selection.
    ASSERT_NE(at(c.From), nullptr);
    ASSERT_NE(at(c.To), nullptr);
    // The caret is placed first and the selection set afterwards, so the command meets exactly the
    // ends given by the case, whatever moving the caret does to a selection.
    editor->CarettoElement(at(c.From), c.From.Pos, true, false);
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    sel->StartPos = c.From.Pos;
    sel->SetStartElement(at(c.From));
    sel->EndPos = c.To.Pos;
    sel->SetEndElement(at(c.To));
    c.Command(editor);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    EXPECT_EQ(editor->History->Count(), c.UndoStates);
    ExpectUndoGivesBack(before);
  }
}

// A title or meta element the parser leaves in a paragraph is not laid out:
// with the caret (or a selection) in it there is no block to format, and
// no undo state.
TEST_F(BlockFormatTest, ContentNotLaidOutIsNotFormatted) {
  // The fixtures put text on both sides of the title, meta or head, so formatting that strayed to
  // the surrounding paragraph or div would show in the HTML. That is why each case expects the
  // body unchanged and needs no expected string of its own.
  struct Case {
    const char16_t* Name;
    const char16_t* Fixture;
    const char16_t* CaretTag;  // nil: the caret in the text "t"
    bool SelectFromFirstText;  // a selection from the first text to the caret
    std::function<void(THtmlEditor*)> Command;
  } const cases[] = {
      {u"alignment, caret in a title's text", u"<p>ab<title>t</title>cd</p>", nullptr, false, Align(u"center")},
      {u"alignment, caret on a meta", u"<p>ab<meta charset=\"utf-8\">cd</p>", u"meta", false, Align(u"center")},
      {u"alignment, selection into a title", u"<p>ab<title>t</title>cd</p>", nullptr, true, Align(u"right")},
      {u"line height, caret in a title's text", u"<p>ab<title>t</title>cd</p>", nullptr, false, LineHeight(u"200%")},
      {u"line height, selection over a head", u"<div>ab<head><meta charset=\"utf-8\"><title>t</title></head>cd</div>",
       nullptr, true, LineHeight(u"200%")},
      {u"heading, caret in a title's text", u"<div>ab<head><title>t</title></head>cd</div>", nullptr, false, Heading(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    TElement* at = c.CaretTag ? ByTag(c.CaretTag) : TextOf(u"t");
    ASSERT_NE(at, nullptr);
    editor->CarettoElement(at, 1, true, false);
    if (c.SelectFromFirstText) {
      TDocSelection* sel = editor->Selection();
      sel->Clear();
      // Start position 1 takes in the whole first text and end position 2 lies behind the single
      // "t". The first text is thus fully covered, which matters for line height, since that
      // command passes over a paragraph selected only in part.
      sel->StartPos = 1;
      sel->SetStartElement(Text(0));
      sel->EndPos = 2;
      sel->SetEndElement(at);
    }
    c.Command(editor);
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_EQ(editor->History->Count(), 0);
  }
}

// TextStyle reaches two different places. With text selected the paragraph gets a text-align
// declaration, and with all cells of a table selected the table element gets an align attribute.
TEST_F(BlockFormatTest, TextStyleAlignmentOnParagraphsAndTables) {
  LoadBody(u"<p>abc</p><p>de</p>");
  const String before = BodyHTML();
  Select({0, 2, 0, 3});
  editor->CarettoElement(Text(0), 2, true, false);
  // The same selection is made again because the caret was moved in between. It covers just the
  // "b" of "abc", positions 2 to 3, yet the whole paragraph is aligned, and the selection must
  // still hold that one letter afterwards.
  Select({0, 2, 0, 3});
  editor->TextStyle.SetAlignment(thCenter);
  EXPECT_EQ(BodyHTML(), u"<p style=\"text-align:center;\">abc</p><p>de</p>");
  EXPECT_EQ(SelectedText(), u"b");
  ExpectUndoGivesBack(before);

  LoadBody(u"<table><tr><td>a</td><td>b</td></tr></table>");
  editor->CarettoElement(Text(0), 1, true, false);
  SelectCells(0, 1);
  editor->TextStyle.SetAlignment(thRight);
  EXPECT_EQ(ByTag(u"table")->GetAttribute(u"align"), u"right");
}

// The target is the cell around the caret, not the paragraph or the table, so without a cell the
// command is a no-op that records nothing. The tbody in the expected strings comes from reading
// the table, not from the command.
TEST_F(BlockFormatTest, VerticalAlignment) {
  const FormatCase cases[] = {
      {u"caret in a cell", u"<table><tr><td>a</td><td>b</td></tr></table>", {}, 1, 1, VAlign(u"middle"),
       u"<table><tbody><tr><td>a</td><td style=\"vertical-align:middle;\">b</td></tr></tbody></table>", 1},
      {u"outside a table nothing happens", u"<p>abc</p>", {}, 0, 1, VAlign(u"middle"), u"<p>abc</p>", 0},
      {u"a cell so aligned already leaves no state", u"<table><tr><td style=\"vertical-align:top;\">a</td></tr></table>",
       {}, 0, 1, VAlign(u"top"),
       u"<table><tbody><tr><td style=\"vertical-align:top;\">a</td></tr></tbody></table>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(BlockFormatTest, VerticalAlignmentOfSelectedCellsSkipsNestedTables) {
  LoadBody(
      u"<table><tr><td>a</td><td>b<table><tr><td>n</td></tr></table></td></tr>"
      u"<tr><td>c</td><td>d</td></tr></table>");
  const String before = BodyHTML();
  editor->CarettoElement(Text(0), 1, true, false);
  // In document order the cells are a = 0, b = 1, n = 2, c = 3 and d = 4. The selection covers the
  // first row of the outer table, and n lies inside the selected cell b without being selected
  // itself, so it must keep its empty style.
  SelectCells(0, 1);
  editor->SetVerticalAlignment(u"middle");
  EXPECT_EQ(Cell(0)->GetAttribute(u"style"), u"vertical-align:middle;");
  EXPECT_EQ(Cell(1)->GetAttribute(u"style"), u"vertical-align:middle;");
  EXPECT_EQ(Cell(2)->GetAttribute(u"style"), u"");  // the nested table's cell
  EXPECT_EQ(Cell(3)->GetAttribute(u"style"), u"");
  // Two cells changed, but one command makes one undo state.
  EXPECT_EQ(editor->History->Count(), 1);
  ExpectUndoGivesBack(before);
}

// Both cells must already carry the value for the command to count as no change. The cell path is
// checked here separately from the caret and text selection cases of the alignment tests.
TEST_F(BlockFormatTest, SelectedCellsSoFormattedAlreadyLeaveNoState) {
  const struct {
    const char16_t* Style;
    std::function<void(THtmlEditor*)> Command;
  } cases[] = {
      {u"vertical-align:top;", VAlign(u"top")},
      {u"text-align:center;", Align(u"center")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Style));
    // Made a String so that the literals below can be joined to it with +; two plain character
    // pointers cannot be added.
    const String style = c.Style;
    LoadBody(u"<table><tr><td style=\"" + style + u"\">a</td><td style=\"" + style + u"\">b</td></tr></table>");
    const String before = BodyHTML();
    editor->CarettoElement(Text(0), 1, true, false);
    SelectCells(0, 1);
    c.Command(editor);
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_EQ(editor->History->Count(), 0);
  }
}

// Unlike alignment, line height changes a selected paragraph only when the selection covers it
// completely. {0, 2, 0, 3} holds one letter of "abcd" and changes nothing. {0, 1, 2, 1} covers
// "ab" and "cd" but stops before the first letter of "ef", so the third paragraph stays as it was.
// With a bare caret its paragraph is the target.
TEST_F(BlockFormatTest, LineHeight) {
  const FormatCase cases[] = {
      {u"inside one paragraph without covering it", u"<p>abcd</p><p>e</p>", {0, 2, 0, 3}, -1, 0,
       LineHeight(u"200%"), u"<p>abcd</p><p>e</p>", 0},
      {u"caret paragraph", u"<p>abcd</p><p>e</p>", {}, 1, 1, LineHeight(u"200%"),
       u"<p>abcd</p><p style=\"line-height:200%;\">e</p>", 1},
      {u"fully covered paragraphs", u"<p>ab</p><p>cd</p><p>ef</p>", {0, 1, 2, 1}, -1, 0, LineHeight(u"150%"),
       u"<p style=\"line-height:150%;\">ab</p><p style=\"line-height:150%;\">cd</p><p>ef</p>", 1},
      {u"caret paragraph of that height already", u"<p style=\"line-height:200%;\">e</p>", {}, 0, 1,
       LineHeight(u"200%"), u"<p style=\"line-height:200%;\">e</p>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

// A level change swaps the element's tag and keeps its attributes and children. Level 0 means the
// default paragraph, and inside a table cell the command leaves both the body and the history
// alone.
TEST_F(BlockFormatTest, HeadingLevels) {
  const FormatCase cases[] = {
      {u"level 2 keeps attributes and children", u"<p class=\"x\">a<b>b</b></p>", {}, 0, 1, Heading(2),
       u"<h2 class=\"x\">a<b>b</b></h2>", 1},
      {u"level 0 gives the default paragraph", u"<h2>ab</h2>", {}, 0, 1, Heading(0), u"<p>ab</p>", 1},
      {u"inside a cell nothing happens", u"<table><tr><td>a</td></tr></table>", {}, 0, 1, Heading(3),
       u"<table><tbody><tr><td>a</td></tr></tbody></table>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(BlockFormatTest, HeadingLevelsOutsideOneToSixStillRoundTrip) {
  // The level goes into the tag name unchecked by range, giving h7 and h-1. What matters is that
  // reading such a tag again and writing it out yields the same HTML, so a saved document does not
  // change on the next load.
  for (const int level : {7, -1}) {
    LoadBody(u"<p>ab</p>");
    editor->CarettoElement(Text(0), 1, true, false);
    editor->SetHeaderLevel(level);
    const String html = BodyHTML();
    EXPECT_EQ(html, u"<h" + IntToStr(level) + u">ab</h" + IntToStr(level) + u">");
    LoadBody(html);
    EXPECT_EQ(BodyHTML(), html);
  }
}

// The command works on the list around the caret: with the caret in the second item the ol itself
// is retagged, and both items stay. An empty type drops the declaration and, as it was the only
// one, the style attribute too. Only ul and ol are taken as tags here, and dl leaves no undo
// state.
TEST_F(BlockFormatTest, ListStyle) {
  const FormatCase cases[] = {
      {u"retypes an ol", u"<ol><li>a</li><li>b</li></ol>", {}, 1, 1, ListStyle(u"ul", u"square"),
       u"<ul style=\"list-style-type:square;\"><li>a</li><li>b</li></ul>", 1},
      {u"an empty type removes the old one", u"<ul style=\"list-style-type:circle\"><li>a</li></ul>", {}, 0, 1,
       ListStyle(u"ol", u""), u"<ol><li>a</li></ol>", 1},
      {u"other tags change nothing", u"<ol><li>a</li></ol>", {}, 0, 1, ListStyle(u"dl", u"disc"),
       u"<ol><li>a</li></ol>", 0},
      {u"a paragraph becomes an item", u"<p>a</p>", {}, 0, 1, ListStyle(u"ol", u"square"),
       u"<ol><li>a</li></ol>", 1},
  };
  for (const FormatCase& c : cases) Run(c);
}

// A value that would end its declaration or open markup is refused: the
// style attribute is written without escapes, so it would come back as
// declarations of its own when the document is read again.
TEST_F(BlockFormatTest, ValuesThatWouldEndTheirDeclarationAreRefused) {
  const std::function<void(THtmlEditor*, const String&)> commands[] = {
      [](THtmlEditor* E, const String& V) { E->SetLineHeight(V); },
      [](THtmlEditor* E, const String& V) { E->SetAlignment(V); },
      [](THtmlEditor* E, const String& V) { E->SetVerticalAlignment(V); },
      [](THtmlEditor* E, const String& V) { E->SetListStyle(u"ul", V); },
  };
  // Each setter meets each value, 16 runs in all. The values hold a semicolon, a closing brace, a
  // quote followed by markup, and a backslash escape, which CSS would read as a semicolon (code
  // 3B).
  for (const auto& command : commands)
    for (const char16_t* value : {u"1; color: red", u"x} p { color: red", u"\"><b>x</b>", u"a\\3b b"}) {
      SCOPED_TRACE(StringToUTF8(value));
      LoadBody(u"<ol><li>abc</li></ol><table><tr><td>x</td></tr></table>");
      const String before = BodyHTML();
      // The command runs at two carets so that every setter has something to act on: the list item
      // serves the list style, and the cell serves vertical alignment. Without a suitable target a
      // setter would change nothing anyway, and the refusal would go untested.
      editor->CarettoElement(Text(0), 1, true, false);
      command(editor, value);
      editor->CarettoElement(Text(1), 1, true, false);
      command(editor, value);
      EXPECT_EQ(BodyHTML(), before);
      EXPECT_EQ(editor->History->Count(), 0);
    }
}

TEST_F(BlockFormatTest, PageHeaderAndFooter) {
  LoadBody(u"<p>text</p>");
  EXPECT_EQ(editor->PageHeader(), u"");
  editor->SetPageFooter(u"<b>one</b>");
  // The second call must replace the first footer, not add another. PageFooter alone could not
  // prove that, so the loop below counts the elements of class footer in the whole document.
  editor->SetPageFooter(u"two");
  EXPECT_EQ(editor->PageFooter(), u"two");
  int footers = 0;
  for (TElement* e = Doc(); e; e = e->NextElement())
    if (e->HasClass(u"footer")) {
      ++footers;
      EXPECT_EQ(e->Tag(), u"div");
      EXPECT_EQ(e->FStyle->Position(), epRunning);
    }
  EXPECT_EQ(footers, 1);
  // The header is read again after the footer was set: the two are kept apart, so it must still be
  // empty.
  EXPECT_EQ(editor->PageHeader(), u"");
  EXPECT_TRUE(editor->Modified());
  // Both settings are undoable.
  EXPECT_EQ(editor->History->Count(), 2);
  ExpectUndoGivesBack(u"<p>text</p>");
}

// A paragraph counts as empty when it holds only a blank or a non-breaking space, and a run of
// such paragraphs at the end goes in one undo state. An image is content even without text, also
// when it sits inside a link.
TEST_F(BlockFormatTest, RemoveTrailingEmptyPara) {
  const FormatCase cases[] = {
      {u"two empty paragraphs at once", u"<p>a</p><p>b</p><p>&nbsp;</p><p> </p>", {}, 0, 1,
       [](THtmlEditor* E) { E->RemoveTrailingEmptyPara(); }, u"<p>a</p><p>b</p>", 1},
      {u"a last paragraph with text stays", u"<p>a</p><p>b</p>", {}, 0, 1,
       [](THtmlEditor* E) { E->RemoveTrailingEmptyPara(); }, u"<p>a</p><p>b</p>", 0},
      {u"a last paragraph of a linked image stays", u"<p>a</p><p><a href=\"#\"><img src=\"x.png\"></a></p>", {}, 0,
       1, [](THtmlEditor* E) { E->RemoveTrailingEmptyPara(); },
       u"<p>a</p><p><a href=\"#\"><img src=\"x.png\"/></a></p>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(BlockFormatTest, BlockHighlightColorReachesTheDocumentAtOnce) {
  LoadBody(u"<p>a</p>");
  editor->SetBlockHighlightColor(0xFF112233);
  // Read straight from the document with no layout or further command in between, so the setter
  // itself has to pass the colour on.
  EXPECT_EQ(Doc()->DesignerSelectionColor, 0xFF112233u);
  EXPECT_EQ(editor->BlockHighlightColor(), 0xFF112233u);
}

// The line that receives the character is copied to the other selected cells, replacing what they
// held. With the caret behind "a" the first cell becomes "ax", and so do the rest. With the caret
// outside the selected cells the character goes to the start of the first cell's line, giving
// "xa". A list below that line stays in its own cell and is not copied.
TEST_F(BlockFormatTest, TypingOverACellSelectionFillsTheCells) {
  // The caret (text, position), the selected cells (document order; the
  // first after the second for a reversed selection) and the body after
  // one typed "x"; nothing outside the selected cells changes.
  struct Case {
    const char16_t* Name;
    const char16_t* Fixture;
    int CaretText, CaretChar, FromCell, ToCell;
    const char16_t* Expected;
  } const cases[] = {
      {u"caret in the first cell", u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", 0, 2,
       0, 3, u"<table><tbody><tr><td>ax</td><td>ax</td></tr><tr><td>ax</td><td>ax</td></tr></tbody></table>"},
      {u"caret in a paragraph after the table, reversed selection",
       u"<table><tr><td>a<ul><li>i</li></ul></td><td>b</td></tr></table><p>z</p>", 3, 2, 1, 0,
       u"<table><tbody><tr><td>xa<ul><li>i</li></ul></td><td>xa</td></tr></tbody></table><p>z</p>"},
      {u"caret in a div loose in another table",
       u"<table><tr><td>a</td><td>b</td></tr></table><table>x<div>d</div> y</table>", 3, 2, 0, 1,
       u"<table><tbody><tr><td>xa</td><td>xa</td></tr></tbody></table><table>x<div>d</div> y<tbody></tbody></table>"},
      {u"no selected cell holds a line: typed at the caret", u"<table><tr><td></td><td></td></tr></table><p>z</p>",
       0, 2, 0, 1, u"<table><tbody><tr><td></td><td></td></tr></tbody></table><p>zx</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    editor->CarettoElement(Text(c.CaretText), c.CaretChar, true, false);
    SelectCells(c.FromCell, c.ToCell);
    editor->AddChar(u'x');
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    // Filling several cells from one keystroke is a single undo step, and so is the fallback that
    // types at the caret.
    EXPECT_EQ(editor->History->Count(), 1);
    ExpectUndoGivesBack(before);
  }
}

// With only some of a table's cells selected, deletion clears their content but keeps the cells
// and the row, so the table's shape is unchanged. Each emptied cell gets a non-breaking space,
// which gives the caret a text to stand in.
TEST_F(BlockFormatTest, DeletingPartOfATablesCellsEmptiesThem) {
  LoadBody(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
  const String before = BodyHTML();
  editor->CarettoElement(Text(0), 1, true, false);
  SelectCells(0, 1);
  editor->DeleteSelection(false, true, true);
  EXPECT_EQ(BodyHTML(),
            u"<table><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>");
  // Text(0) is looked up after the deletion, so it is the first cell's placeholder. The caret has
  // to end there with the selection gone.
  EXPECT_EQ(editor->Current(), Text(0));
  EXPECT_TRUE(editor->Selection()->Empty());
  ExpectUndoGivesBack(before);
}

}  // namespace ht::test
