// Linear positions and the selection model on laid-out documents: cell
// mode, membership, saving and restoring across tree changes, and the
// selected text.
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

// Checks how a selection maps between element and position pairs, linear document positions and
// table cell ranges. Each test lays out a small body, sets both ends through one shared helper,
// then reads the result back from the document's single selection object. Positions inside a text
// node start at 1 and mark the gap before a character, while linear positions start at 0. A new
// layout replaces the document, so tests look elements up again by id afterwards.
class SelectionTest : public RunFixture {
 protected:
  void Lay(const String& Body) { doc = LayoutDocument(u"<body>" + Body + u"</body>"); }
  TTextElement* Text(TElement* E, int I = 0) { return ObjectAs<TTextElement>(E->GetChild(I)); }
  TDocSelection* Sel() { return doc->Selection; }
  // Sets both ends through the setters (the cell check runs).
  void Select(TElement* S, int SP, TElement* E, int EP) {
    // Clearing first means no end of an earlier selection remains while the new start is being
    // set.
    Sel()->Clear();
    // Each position is set before its element because the cell check in the setters may rewrite
    // both positions, to 0 and 1 for a cell range. Assigning them afterwards would overwrite that
    // result with the text positions.
    Sel()->StartPos = SP;
    Sel()->SetStartElement(S);
    Sel()->EndPos = EP;
    Sel()->SetEndElement(E);
  }
  TTableCell* Cell(StringView Id) { return ObjectAs<TTableCell>(El(Id)); }
};

TEST_F(SelectionTest, LinearPositionsCountVisibleCharactersBreaksAndCells) {
  Lay(u"<p id=p>ab<br>cd</p>\n   <p id=e></p>   <p id=q>x</p><table><tr><td id=c>y</td></tr></table><p id=z>w</p>");
  TElement* p = El(u"p");
  TElement* ab = Text(p, 0);
  TElement* br = p->GetChild(1);
  TElement* cd = Text(p, 2);
  // The running count is "ab" at 0 and 1, the break at 2 with a width of 2, "cd" at 4 and 5, and
  // "x" at 6. The cell then takes 7, "y" 8 and "w" 9.
  EXPECT_EQ(ab->AbsolutePositionDelta(), 2);
  EXPECT_EQ(ab->AbsoluteLinePosition(), 0);
  EXPECT_EQ(br->AbsolutePositionDelta(), 2);
  EXPECT_EQ(cd->AbsoluteLinePosition(), 4);
  // Collapsed white space and an empty paragraph add nothing.
  EXPECT_EQ(Text(El(u"q"))->AbsoluteLinePosition(), 6);
  // The cell adds one before its text.
  EXPECT_EQ(El(u"c")->AbsoluteLinePosition(), 7);
  EXPECT_EQ(Text(El(u"c"))->AbsoluteLinePosition(), 8);
  EXPECT_EQ(Text(El(u"z"))->AbsoluteLinePosition(), 9);

  EXPECT_EQ(doc->GetElementbyAbsolutePosition(0, false), ab);
  EXPECT_EQ(doc->GetElementbyAbsolutePosition(1, false), ab);
  // Position 2 is the boundary between "ab" and the break. With false the lookup gives the element
  // that ends there, with true the one that starts there.
  EXPECT_EQ(doc->GetElementbyAbsolutePosition(2, false), ab);
  EXPECT_EQ(doc->GetElementbyAbsolutePosition(2, true), ab->NextLineElement());
  EXPECT_NE(ab->NextLineElement(), ab);
  EXPECT_EQ(doc->GetElementbyAbsolutePosition(5, false), cd);
  EXPECT_EQ(doc->GetElementbyAbsolutePosition(-1, false), nullptr);
  EXPECT_EQ(doc->GetElementbyAbsolutePosition(-7, true), nullptr);
  // Past the end: the last text node reached, never a crash.
  EXPECT_EQ(doc->GetElementbyAbsolutePosition(1000, false), Text(El(u"z")));

  // The position is passed in and out: it goes in as a document position and comes back as a place
  // within the block found. "cd" starts at 4, so 5 becomes 5 - 4 + 1 = 2.
  int pos = 5;
  THtLineBlock* b = doc->GetLineBlockbyAbsoluteCharPosition(pos);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->E, cd);
  EXPECT_EQ(pos, 2);  // the "d"
}

TEST_F(SelectionTest, EmptinessOrderAndStatistics) {
  Lay(u"<p id=p>abcdef</p>");
  TElement* t = Text(El(u"p"));
  Select(t, 3, t, 3);
  EXPECT_TRUE(Sel()->Empty());
  // Set backwards, from before "e" to before "b". The Real and Absolute getters still report the
  // ends in document order: 2 becomes linear 1 and 5 becomes linear 4, which leaves three
  // characters, "bcd".
  Select(t, 5, t, 2);
  EXPECT_FALSE(Sel()->Empty());
  EXPECT_TRUE(Sel()->Inverted());
  EXPECT_EQ(Sel()->RealStartPos(), 2);
  EXPECT_EQ(Sel()->VisibleLength(), 3);
  EXPECT_EQ(Sel()->AbsoluteStart(), 1);
  EXPECT_EQ(Sel()->AbsoluteEnd(), 4);
  EXPECT_EQ(doc->GetSelectedText(), u"bcd");
  Sel()->Invert();
  EXPECT_FALSE(Sel()->Inverted());
  EXPECT_EQ(Sel()->StartPos, 2);
  // Clearing a selection asks for a repaint.
  doc->NeedRepaint = false;
  // The flag was lowered just before, so only this call can have raised it.
  Sel()->Clear();
  EXPECT_TRUE(doc->NeedRepaint);
  EXPECT_EQ(doc->GetSelectedText(), u"");
  EXPECT_EQ(doc->GetSelectedHTML(), u"");
  EXPECT_EQ(Sel()->AbsoluteStart(), 0);
}

TEST_F(SelectionTest, TopElementNeedsAStart) {
  Lay(u"<p id=p>ab <b id=b>cd</b></p>");
  try {
    Sel()->TopElement();
    FAIL() << "no assertion failure";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"Assertion failure"), String::npos);
  }
  // The ends lie in different parents, the paragraph and the bold element inside it, so the
  // nearest element holding both is the paragraph.
  Select(Text(El(u"p")), 1, Text(El(u"b")), 2);
  EXPECT_EQ(Sel()->TopElement(), El(u"p"));
}

TEST_F(SelectionTest, DraggingIntoAnotherCellSelectsCells) {
  Lay(u"<table id=t><tr><td id=a>one<table id=n><tr><td id=i>in</td></tr></table></td>"
      u"<td id=b>two</td></tr></table>");
  // The text positions 1 and 2 passed here do not survive: both ends move up to their cells, and
  // the positions become 0 and 1.
  Select(Text(El(u"a")), 1, Text(El(u"b")), 2);
  EXPECT_TRUE(Sel()->CellMode);
  EXPECT_TRUE(Sel()->SingleTable);
  EXPECT_EQ(Sel()->StartElement, El(u"a"));
  EXPECT_EQ(Sel()->EndElement, El(u"b"));
  EXPECT_EQ(Sel()->StartPos, 0);
  EXPECT_EQ(Sel()->EndPos, 1);

  // Into a cell of a table nested in the first cell: the end climbs to the
  // outer table's cell.
  Select(Text(El(u"b")), 1, Text(El(u"i")), 2);
  EXPECT_TRUE(Sel()->CellMode);
  EXPECT_EQ(Sel()->EndElement, El(u"a"));
  EXPECT_EQ(Sel()->StartElement, El(u"b"));

  // Text within one cell stays a text selection.
  Select(Text(El(u"b")), 1, Text(El(u"b")), 3);
  EXPECT_FALSE(Sel()->CellMode);
  EXPECT_EQ(Sel()->TopCell(), El(u"b"));
}

TEST_F(SelectionTest, CellRangesCoverRowsAndColumns) {
  String rows;
  for (int r = 0; r < 3; ++r) {
    rows += u"<tr>";
    for (int c = 0; c < 3; ++c) rows += u"<td id=c" + IntToStr(r) + IntToStr(c) + u">" + IntToStr(r) + IntToStr(c) + u"</td>";
    rows += u"</tr>";
  }
  Lay(u"<table id=t>" + rows + u"</table>");
  // The range is a rectangle spanned by its two corner cells, here rows 1 to 2 and columns 1 to 2.
  // c10 shares a row with it and c02 a column, yet both are outside.
  Select(Cell(u"c11"), 0, Cell(u"c22"), 1);
  ASSERT_TRUE(Sel()->CellMode && Sel()->SingleTable);
  EXPECT_EQ(Sel()->SelectedRows(), 2);
  EXPECT_EQ(Sel()->SelectedCols(), 2);
  EXPECT_EQ(Sel()->SelectedTable(), El(u"t"));
  EXPECT_TRUE(Sel()->InSelection(Cell(u"c12")));
  EXPECT_TRUE(Sel()->InSelection(Cell(u"c21")));
  EXPECT_TRUE(Sel()->InSelection(Text(Cell(u"c21"))));
  EXPECT_FALSE(Sel()->InSelection(Cell(u"c10")));
  EXPECT_FALSE(Sel()->InSelection(Cell(u"c02")));
  EXPECT_FALSE(Sel()->InSelection(El(u"t")));
  EXPECT_TRUE(Sel()->PartiallyInSelection(El(u"t")));
  EXPECT_EQ(Sel()->FirstCell(), Cell(u"c11"));
  EXPECT_TRUE(Sel()->IsTopSelectedCell(Cell(u"c00")));

  // With the corners at the first and last cell the table itself counts as selected, where the
  // smaller range only covered it in part.
  Select(Cell(u"c00"), 0, Cell(u"c22"), 1);
  EXPECT_TRUE(Sel()->InSelection(El(u"t")));
  EXPECT_EQ(Sel()->SelectedRows(), 3);
  EXPECT_EQ(Sel()->LastCell(), Cell(u"c22"));
}

TEST_F(SelectionTest, SavedPositionsSurviveDeletingAndReinserting) {
  Lay(u"<p id=p>abc<b id=b>def</b>ghi</p>");
  TElement* p = El(u"p");
  auto* abc = Text(p, 0);
  auto* def = Text(El(u"b"));
  auto* ghi = Text(p, 2);
  struct Case {
    const char* what;
    TTextElement *s;
    int sp;
    TTextElement *e;
    int ep;
  } cases[] = {
      {"inside one node", abc, 2, abc, 3},
      {"across nodes", abc, 2, ghi, 2},
      {"inverted", ghi, 3, def, 1},
  };
  for (const Case& c : cases) {
    Select(c.s, c.sp, c.e, c.ep);
    // For the inverted case the ends are linear 6 + 2 = 8 and 3 + 0 = 3. A restore gives them back
    // in document order, hence the minimum and maximum below.
    const int as = Sel()->AbsoluteStart(), ae = Sel()->AbsoluteEnd();
    Sel()->SaveSelection();
    // The same text deleted and inserted again: new nodes, same places.
    def->SetAndPrepareContent(u"");
    doc->CalcSize(800, 600);
    Sel()->Clear();
    def->SetAndPrepareContent(u"def");
    // Laid out again before the restore, so that the saved positions are counted over the
    // reinserted text.
    doc->CalcSize(800, 600);
    Sel()->RestoreSelection();
    EXPECT_EQ(Sel()->AbsoluteStart(), std::min(as, ae)) << c.what;
    EXPECT_EQ(Sel()->AbsoluteEnd(), std::max(as, ae)) << c.what;
    EXPECT_EQ(Sel()->RealStartElement(), c.s->Index <= c.e->Index ? c.s : c.e) << c.what;
  }

  // A boundary: the later node's start as a start, the earlier node's end
  // as an end.
  Sel()->Clear();
  // Linear 3 is both the end of "abc" and the start of "def". Position 4 in "abc" is the gap after
  // its third character.
  Sel()->SetAbsoluteStart(3);
  Sel()->SetAbsoluteEnd(3);
  EXPECT_EQ(Sel()->StartElement, def);
  EXPECT_EQ(Sel()->StartPos, 1);
  EXPECT_EQ(Sel()->EndElement, abc);
  EXPECT_EQ(Sel()->EndPos, 4);

  // Beyond the document: the start stays, the end goes to the last element.
  Select(abc, 1, abc, 2);
  Sel()->SetAbsoluteStart(500);
  EXPECT_EQ(Sel()->StartElement, abc);
  Sel()->SetAbsoluteStart(-3);
  EXPECT_EQ(Sel()->StartElement, abc);
  Sel()->SetAbsoluteEnd(500);
  EXPECT_EQ(Sel()->EndElement, ghi);
  EXPECT_EQ(Sel()->EndPos, 4);

  // An empty selection restores empty.
  Sel()->Clear();
  Sel()->SaveSelection();
  // -1 marks that nothing was selected, since 0 is a valid linear position. Restoring it must also
  // drop the selection made in between.
  EXPECT_EQ(Sel()->SavedStart, -1);
  Select(abc, 1, abc, 3);
  Sel()->RestoreSelection();
  EXPECT_TRUE(Sel()->Empty());
}

TEST_F(SelectionTest, FullSelectionCountsSingleChildWrappers) {
  Lay(u"<p id=p><span id=s><b id=b>words</b></span></p><p id=q>more</p>");
  TTextElement* t = Text(El(u"b"));
  // The end position is exclusive, so covering the last character takes LastChar() + 1.
  Select(t, t->FirstChar(), t, t->LastChar() + 1);
  for (StringView id : {u"p", u"s", u"b"}) EXPECT_TRUE(Sel()->FullSelected(El(id))) << El(id)->FTag.size();
  EXPECT_TRUE(Sel()->FullSelected(t));
  EXPECT_FALSE(Sel()->FullSelected(El(u"q")));
  // One character short is no longer the whole paragraph.
  Select(t, t->FirstChar() + 1, t, t->LastChar() + 1);
  EXPECT_FALSE(Sel()->FullSelected(El(u"p")));
  EXPECT_TRUE(Sel()->PartiallyInSelection(El(u"p")));
}

TEST_F(SelectionTest, SelectedTextJoinsBlocksAndCells) {
  Lay(u"<p id=a>first</p><p id=b>second</p><table><tr><td id=c>x</td><td id=d>y</td></tr></table>");
  Select(Text(El(u"a")), 1, Text(El(u"b")), 7);
  // Blocks are joined by a line break and cells of one row by a space.
  EXPECT_EQ(doc->GetSelectedText(), u"first\r\nsecond");
  Select(Text(El(u"c")), 1, Text(El(u"d")), 2);
  EXPECT_EQ(doc->GetSelectedText(), u"x y");
  // Positions 3 to 6 cover the third to fifth characters, "rst".
  Select(Text(El(u"a")), 3, Text(El(u"a")), 6);
  EXPECT_NE(doc->GetSelectedHTML().find(u"rst"), String::npos);
  EXPECT_EQ(doc->GetSelectedHTML().find(u"second"), String::npos);
  // The flag must be down again once the selected HTML has been produced.
  EXPECT_FALSE(doc->SerializingSelection);
  Sel()->SelectAll();
  EXPECT_TRUE(Sel()->AllSelected());
  // Ending in a cell whose neighbour is fully selected counts as cells.
  EXPECT_TRUE(Sel()->CellMode);

  Lay(u"<p id=a>first</p><p>second</p>");
  Sel()->SelectAll();
  EXPECT_EQ(Sel()->StartElement, El(u"a"));
  // SelectAll puts the start on the paragraph element itself. Shrinking moves both ends onto line
  // elements, with the start before the first character.
  Sel()->ShrinktoText();
  EXPECT_EQ(Sel()->StartElement, Text(El(u"a")));
  EXPECT_EQ(Sel()->StartPos, 1);
  EXPECT_TRUE(Sel()->StartElement->IsLineElement());
  EXPECT_TRUE(Sel()->EndElement->IsLineElement());
}

}  // namespace
}  // namespace ht::test
