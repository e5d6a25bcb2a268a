// Table structure from a cell selection: merging the selected rectangle,
// splitting a spanned cell, deleting rows. Every case checks the landed
// table model (spans inside the grid, each position covered once).
#include "edit_test_util.h"
#include "htmldraw/interaction/docselection.h"
#include "support/box_dump.h"
#include "table_model_check.h"

namespace ht::test {

namespace {

struct CellCase {
  const char16_t* Name;
  const char16_t* Fixture;
  int From, To;  // the selection's cells, n-th cell in document order
  const char16_t* Expected;
  int UndoStates;
};

}  // namespace

class TableCellsTest : public EditTest {
 protected:
  TTableCell* Cell(int N) { return ObjectAs<TTableCell>(ByTag(u"td", N)); }
  TTableElement* Table(int N = 0) { return ObjectAs<TTableElement>(ByTag(u"table", N)); }
  void SelectCells(TElement* A, TElement* B) {
    TDocSelection* sel = Doc()->Selection;
    sel->CellMode = true;
    sel->SetStartElement(A);
    sel->SetEndElement(B);
  }
  void ExpectWholeModel() {
    for (int i = 0; Table(i); ++i) EXPECT_EQ(TableModelFault(Table(i), true), "") << "table " << i;
  }
  void RunCells(const CellCase& c, const std::function<void(THtmlEditor*)>& Command) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    ExpectWholeModel();
    SelectCells(Cell(c.From), Cell(c.To));
    Command(editor);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    ExpectWholeModel();
    EXPECT_EQ(editor->History->Count(), c.UndoStates);
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    ExpectWholeModel();
  }
};

TEST_F(TableCellsTest, Merge) {
  const CellCase cases[] = {
      {u"a 2 x 2 block", u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", 0, 3,
       u"<table><tbody><tr><td colspan=\"2\" rowspan=\"2\">a <br/>b<br/>c <br/>d</td></tr><tr></tr></tbody></table>", 1},
      {u"three cells of a row", u"<table><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr></table>", 0, 2,
       u"<table><tbody><tr><td colspan=\"3\">a <br/>b <br/>c</td><td>d</td></tr></tbody></table>", 1},
      {u"cells of a column", u"<table><tr><td>a</td><td>x</td></tr><tr><td>b</td><td>y</td></tr></table>", 0, 2,
       u"<table><tbody><tr><td rowspan=\"2\">a<br/>b</td><td>x</td></tr><tr><td>y</td></tr></tbody></table>", 1},
      // From the top right corner to the bottom left one: the rectangle
      // still runs over all six cells.
      {u"right to left",
       u"<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>", 2, 3,
       u"<table><tbody><tr><td colspan=\"3\" rowspan=\"2\">a <br/>b <br/>c<br/>d <br/>e <br/>f</td></tr><tr></tr></tbody>"
       u"</table>",
       1},
      {u"a spanned cell inside the rectangle",
       u"<table><tr><td colspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>", 0, 4,
       u"<table><tbody><tr><td colspan=\"3\" rowspan=\"2\">a <br/>b<br/>c <br/>d <br/>e</td></tr><tr></tr></tbody>"
       u"</table>",
       1},
      // A cell as wide as the table spans no rows: the rows below go, their
      // content joining it.
      {u"full-width rows", u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>"
       u"<tr><td>e</td><td>f</td></tr></table>", 0, 3,
       u"<table><tbody><tr><td colspan=\"2\">a <br/>b<br/>c <br/>d</td></tr><tr><td>e</td><td>f</td></tr></tbody>"
       u"</table>",
       1},
      {u"a one-column table", u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table>", 0, 1,
       u"<table><tbody><tr><td>a<br/>b</td></tr></tbody></table>", 1},
  };
  for (const CellCase& c : cases) RunCells(c, [](THtmlEditor* E) { E->MergeSelectedCells(); });
}

TEST_F(TableCellsTest, MergeRefused) {
  const CellCase cases[] = {
      // Cells b and d span columns 1..2, rows 0..1: "a" reaches out of it.
      {u"a cell reaching out to the left",
       u"<table><tr><td colspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>", 1, 3,
       u"<table><tbody><tr><td colspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></tbody>"
       u"</table>",
       0},
      {u"a cell reaching out below",
       u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td rowspan=\"2\">d</td></tr><tr><td>e</td></tr></table>",
       1, 2,
       u"<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td rowspan=\"2\">d</td></tr><tr><td>e</td></tr>"
       u"</tbody></table>",
       0},
      {u"one cell", u"<table><tr><td>a</td><td>b</td></tr></table>", 0, 0,
       u"<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>", 0},
  };
  for (const CellCase& c : cases) RunCells(c, [](THtmlEditor* E) { E->MergeSelectedCells(); });
}

TEST_F(TableCellsTest, Unmerge) {
  const CellCase cases[] = {
      {u"colspan 3 and rowspan 2", u"<table><tr><td colspan=\"3\" rowspan=\"2\">a</td></tr><tr></tr></table>", 0, 0,
       u"<table><tbody><tr><td>a</td><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td></td><td>&nbsp;</td>"
       u"<td>&nbsp;</td></tr></tbody></table>",
       1},
      {u"a single cell", u"<table><tr><td>a</td><td>b</td></tr></table>", 1, 1,
       u"<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>", 0},
      {u"two cells selected", u"<table><tr><td colspan=\"2\">a</td><td>b</td></tr></table>", 0, 1,
       u"<table><tbody><tr><td colspan=\"2\">a</td><td>b</td></tr></tbody></table>", 0},
  };
  for (const CellCase& c : cases) RunCells(c, [](THtmlEditor* E) { E->UnMergeSelectedCell(); });
}

TEST_F(TableCellsTest, SpansStayInsideTheGrid) {
  // Spans written past the grid, a selection reaching into a nested
  // table, a selection whose cell left the document.
  LoadBody(u"<table><tr><td rowspan=\"9\">a</td><td>b</td></tr><tr><td>c</td></tr></table>");
  SelectCells(Cell(0), Cell(2));
  editor->MergeSelectedCells();
  EXPECT_EQ(TableModelFault(Table(), true), "");
  EXPECT_EQ(Cell(0)->GetRowSpan(), 2);
  EXPECT_EQ(Cell(0)->ColSpan, 2);

  LoadBody(u"<table><tr><td>a</td><td><table><tr><td>x</td><td>y</td></tr></table></td></tr>"
           u"<tr><td>b</td><td>c</td></tr></table>");
  SelectCells(Cell(0), Cell(3));  // "y" of the nested table: its outer cell counts
  editor->MergeSelectedCells();
  for (int i = 0; Table(i); ++i) EXPECT_EQ(TableModelFault(Table(i), false), "");

  LoadBody(u"<table><tr><td>a</td><td>b</td></tr></table>");
  TTableCell* gone = Cell(1);
  SelectCells(Cell(0), gone);
  TOwned<TElement> holder(NewObject<TElement>());
  holder->Add(gone);  // out of the document, not freed
  editor->MergeSelectedCells();
  EXPECT_EQ(editor->History->Count(), 0);
}

TEST_F(TableCellsTest, DeleteRowMovesTheCaret) {
  LoadBody(u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table><p>after</p>");
  editor->CarettoElement(TextOf(u"a"), 1, true, false);
  editor->DeleteTableRow(Table(), 0);
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td>b</td></tr></tbody></table><p>after</p>");
  EXPECT_EQ(editor->Current(), TextOf(u"b"));
  EXPECT_EQ(editor->Caret.CurrentChar, 1);
  EXPECT_EQ(TableModelFault(Table(), true), "");

  // The last row: the caret goes after the table.
  LoadBody(u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table><p>after</p>");
  editor->CarettoElement(TextOf(u"b"), 2, true, false);
  editor->DeleteTableRow(Table(), 1);
  EXPECT_EQ(editor->Current(), TextOf(u"after"));
  EXPECT_EQ(editor->Caret.CurrentChar, 1);
  EXPECT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td>a</td></tr><tr><td>b</td></tr></tbody></table><p>after</p>");
}

TEST_F(TableCellsTest, DeletingTheOnlyRowSnapshotsTheParent) {
  LoadBody(u"<p>x</p><div><table><tr><td>a</td></tr></table></div>");
  editor->CarettoElement(TextOf(u"a"), 1, true, false);
  editor->DeleteTableRow(Table(), 0);
  EXPECT_EQ(BodyHTML(), u"<p>x</p><div></div>");
  ASSERT_EQ(editor->History->Count(), 1);
  EXPECT_TRUE(editor->History->Last()->ElementCode.starts_with(u"<div>"));
  EXPECT_EQ(editor->Current(), TextOf(u"x"));
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>x</p><div><table><tbody><tr><td>a</td></tr></tbody></table></div>");
}

TEST_F(TableCellsTest, DeleteRowRowspansAndRange) {
  // A cell spanning into the deleted row shrinks; one spanning out of it
  // leaves a cell in the row below.
  LoadBody(u"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr>"
           u"<tr><td>d</td><td>e</td></tr></table>");
  editor->DeleteTableRow(Table(), 1);
  EXPECT_EQ(TableModelFault(Table(), true), "");
  EXPECT_EQ(Table()->RowCount, 2);
  LoadBody(u"<table><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td>c</td></tr></table>");
  editor->DeleteTableRow(Table(), 0);
  EXPECT_EQ(TableModelFault(Table(), true), "");
  // Rows outside the table change nothing and leave no undo step.
  for (int row : {-1, 1, 7}) {
    editor->DeleteTableRow(Table(), row);
    EXPECT_EQ(Table()->RowCount, 1);
  }
  EXPECT_EQ(editor->History->Count(), 1);
}

// A table edit amid a long page restyles the table, not the page: the
// elements styled by the edit and the layout after it are as many amid
// 2,000 paragraphs as amid 20, and the page then has the boxes and colours
// of the edited HTML read afresh (rules that read a row's or a cell's
// place, and the table's, restyle what they reach).
TEST_F(TableCellsTest, AnEditRestylesTheTableNotThePage) {
  const String sheet =
      u"<style>tr:nth-child(even) td{color:#c00} td:last-child{background-color:#eef} table + p{color:#00c}"
      u" td{padding:2px}</style>";
  const String table =
      u"<table border=\"1\"><tr><td>a</td><td>b</td><td>c</td></tr><tr><td colspan=\"2\">d</td><td>e</td></tr>"
      u"<tr><td>f</td><td>g</td><td>h</td></tr></table>";
  // Each edit as the editor's table actions make it: an undo state of the
  // table, the model's change, the refresh.
  const auto action = [&](const std::function<void(TTableElement*)>& Change) {
    return [this, Change](TTableElement* T) {
      editor->DocChanged(T, eopOther, true);
      Change(T);
      editor->RefreshLaidOut(true);
    };
  };
  const struct {
    const char* Name;
    std::function<void(TTableElement*)> Edit;
  } edits[] = {
      {"merge", [this](TTableElement*) {
         SelectCells(Cell(5), Cell(7));
         editor->MergeSelectedCells();
       }},
      {"unmerge", [this](TTableElement*) {
         SelectCells(Cell(3), Cell(3));
         editor->UnMergeSelectedCell();
       }},
      {"row deleted", [this](TTableElement* T) { editor->DeleteTableRow(T, 0); }},
      {"row inserted", action([](TTableElement* T) { T->InsertRow(1, u"\u00A0"); })},
      {"column inserted", action([](TTableElement* T) { T->InsertCol(1, u"\u00A0", u"100"); })},
      {"column deleted", action([](TTableElement* T) { T->DeleteCol(2); })},
      {"a cell widened", action([](TTableElement* T) { T->Cells(0, 0)->SetColSpan(2); })},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Name);
    int64_t styled[2] = {};
    for (const int paragraphs : {20, 2000}) {
      String page = sheet;
      for (int i = 0; i < paragraphs / 2; ++i) page += u"<p>p" + IntToStr(i) + u"</p>";
      page += table;
      for (int i = paragraphs / 2; i < paragraphs; ++i) page += u"<p>p" + IntToStr(i) + u"</p>";
      LoadBody(page);
      Paint();
      const String before = BodyHTML();
      const int64_t styles = TElement::StylesComputed;
      e.Edit(Table());
      Paint();
      styled[paragraphs == 2000] = TElement::StylesComputed - styles;
      ASSERT_NE(BodyHTML(), before);
      ExpectWholeModel();
      if (paragraphs != 20) continue;
      const std::string boxes = BoxDump(Doc()), colour = StyledColours(Body());
      LoadBody(BodyHTML());
      Paint();
      EXPECT_EQ(boxes, BoxDump(Doc()));
      EXPECT_EQ(colour, StyledColours(Body()));
    }
    EXPECT_GT(styled[0], 0);
    EXPECT_EQ(styled[1], styled[0]);
  }
}

// Merging and splitting cells changes the table alone: it is laid out in
// place and what follows moves by its new height, without a layout of the
// page; the boxes are those of the edited HTML read afresh.
TEST_F(TableCellsTest, MergeAndUnmergeLayTheTableOutInPlace) {
  const struct {
    const char* Name;
    const char16_t* Table;
    int From, To;  // the selection's cells
    bool Merge;
  } cases[] = {
      {"a 2 x 2 block merged, its second row left empty",
       u"<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", 0, 3, true},
      {"a row's cells merged, the cell taller",
       u"<table border=\"1\"><tr><td>a</td><td>b</td><td>c</td></tr></table>", 0, 1, true},
      {"a full-width column merged, the rows below deleted",
       u"<table border=\"1\"><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table>", 0, 2, true},
      {"a spanned cell split",
       u"<table border=\"1\"><tr><td colspan=\"2\" rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
       0, 0, false},
      {"a cell of a table in a cell split",
       u"<table border=\"1\"><tr><td>x<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td></tr>"
       u"</table></td><td>y</td></tr></table>",
       1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"<p>before</p>" + String(c.Table) + u"<p>after</p><p>last</p>");
    Paint();
    const uint64_t pass = Doc()->LayoutPass;
    const String before = BodyHTML();
    SelectCells(Cell(c.From), Cell(c.To));
    if (c.Merge)
      editor->MergeSelectedCells();
    else
      editor->UnMergeSelectedCell();
    ASSERT_NE(BodyHTML(), before);
    EXPECT_EQ(Doc()->LayoutPass, pass);
    ExpectWholeModel();
    Paint();
    const std::string boxes = BoxDump(Doc());
    LoadBody(BodyHTML());
    Paint();
    EXPECT_EQ(boxes, BoxDump(Doc()));
  }
}

}  // namespace ht::test
