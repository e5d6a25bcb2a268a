// The table model: row groups, rows and column descriptors found among the
// children, cells placed on the column grid, and the row-and-column lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "htmlcss/elementstyle.h"
#include "support/engine.h"
#define HTEST_ALLOC_COUNTER_OPERATORS_ELSEWHERE
#include "support/alloc_counter.h"

namespace ht::test {
namespace {

// Base of the table tests below. Build makes a document from markup; Table and Cell then find
// elements in it by id and cast them. The model can be read straight after Build, with no layout
// pass first.
class TableTest : public EngineTest {
 protected:
  // Owns every element the helpers return. A second Build replaces the document, so pointers
  // fetched before it must be fetched again, as HeaderCellsAndLastCell does.
  TOwned<THtDocument> doc;

  void Build(const String& Html) { doc = BuildDocument(u"<body>" + Html + u"</body>"); }
  // Walks the document in order and returns the first element whose id matches. A missing id is
  // recorded as a failure that does not stop the test, and the caller goes on with nullptr.
  TElement* ById(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element with that id";
    return nullptr;
  }
  TTableElement* Table(StringView Id = u"t") { return ObjectAs<TTableElement>(ById(Id)); }
  TTableCell* Cell(StringView Id) { return ObjectAs<TTableCell>(ById(Id)); }
};

// Markup in; the places of the cells with ids, in document order, and the
// table's counts out.
struct GridCase {
  const char* what;
  const char16_t* html;
  const char* cells;  // "id:row,col,span " per cell with an id
  // rows counts header and body rows together. cols may differ from colDescs, which counts what
  // the col elements declare: a table without any has 0 descriptors however many columns its cells
  // make.
  int rows, cols, colDescs;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const GridCase& C, std::ostream* OS) { *OS << C.what; }

class GridTest : public TableTest, public ::testing::WithParamInterface<GridCase> {};

// Writes the placement of each cell with an id into one string, so a mismatch shows the whole grid
// and not just the first wrong cell.
TEST_P(GridTest, PlacesCells) {
  const GridCase& c = GetParam();
  Build(c.html);
  TTableElement* t = Table();
  ASSERT_TRUE(t);
  std::string got;
  // NextElement runs on past the end of the table, so the walk stops at the first element that is
  // no longer a descendant. Cells sit below a row group and a row, so HasAsParent has to accept
  // any ancestor, not just the direct parent.
  for (TElement* e = t->NextElement(); e && e->HasAsParent(t); e = e->NextElement())
    if (auto* cell = ObjectAs<TTableCell>(e); cell && cell->HasAttribute(u"id"))
      got += StringToUTF8(cell->GetAttribute(u"id")) + ":" + std::to_string(cell->Row) + "," +
             std::to_string(cell->Col) + "," + std::to_string(cell->ColSpan) + " ";
  EXPECT_EQ(got, c.cells);
  EXPECT_EQ(t->RowCount, c.rows);
  EXPECT_EQ(t->ColCount, c.cols);
  EXPECT_EQ(t->ColDescCount, c.colDescs);
  // Header rows and body rows share one numbering without gaps, which the loop below checks row by
  // row, along with each row's pointer back to its table.
  EXPECT_EQ(t->RowCount, t->HeaderCount() + t->BodyCount());
  for (int i = 0; i < t->RowCount; ++i) {
    EXPECT_EQ(t->Row(i)->Row, i);
    EXPECT_EQ(t->Row(i)->Table, t);
  }
}

// Without col elements the column count is the last starting column plus one: a lone colspan of 3
// makes 1 column, and a colspan cut to 1024 followed by a cell at column 1024 makes 1025. A span
// too large for the number parser reads as 1 instead of being cut to 1024. In the colgroup case
// the cols inside win over the group's own span: 2 + 1 = 3 descriptors. An undisplayed cell gets
// column -1, while a cell in an undisplayed row keeps the values 0,0.
const GridCase kGridCases[] = {
    {"one cell of colspan 3 makes one column", u"<table id=t><tr><td id=a colspan=3>x</td></tr></table>",
     "a:0,0,3 ", 1, 1, 0},
    {"a col of span 3 makes three", u"<table id=t><col span=3><tr><td id=a colspan=3>x</td></tr></table>",
     "a:0,0,3 ", 1, 3, 3},
    {"rowspan in column 1 pushes the next row's second cell to column 2",
     u"<table id=t><tr><td id=a>1</td><td id=b rowspan=2>2</td><td id=c>3</td></tr>"
     u"<tr><td id=d>4</td><td id=e>5</td></tr></table>",
     "a:0,0,1 b:0,1,1 c:0,2,1 d:1,0,1 e:1,2,1 ", 2, 3, 0},
    {"a short row counts down only to the first uncovered column",
     // Row 1 ends at column 0; column 1 is uncovered, so the rowspan over
     // column 2 is not counted down there and still covers it in row 2.
     u"<table id=t><tr><td id=a>1</td><td id=b>2</td><td id=c rowspan=3>3</td></tr>"
     u"<tr><td id=d>4</td></tr><tr><td id=e>5</td><td id=f>6</td><td id=g>7</td></tr></table>",
     "a:0,0,1 b:0,1,1 c:0,2,1 d:1,0,1 e:2,0,1 f:2,1,1 g:2,3,1 ", 3, 4, 0},
    {"a thead after the rows numbers first",
     u"<table id=t><tbody><tr><td id=b>b</td></tr></tbody><thead><tr><td id=h>h</td></tr></thead></table>",
     "b:1,0,1 h:0,0,1 ", 2, 1, 0},
    {"colgroup cols fill one entry per span; an empty colgroup none; span 0 none",
     u"<table id=t><colgroup span=4><col span=2><col></colgroup><colgroup span=3></colgroup><col span=0>"
     u"<tr><td id=a>a</td></tr></table>",
     "a:0,0,1 ", 1, 3, 3},
    {"a row with display none is no row",
     u"<table id=t><tr style='display:none'><td id=a>a</td></tr><tr><td id=b>b</td></tr></table>",
     "a:0,0,1 b:0,0,1 ", 1, 1, 0},
    {"cells with display none take no column and stay off the grid",
     u"<table id=t><tr><td id=a style='display:none'>a</td><td id=b>b</td></tr></table>", "a:0,-1,1 b:0,0,1 ", 1, 1,
     0},
    {"a table whose only cell is undisplayed has no column",
     u"<table id=t><tr><td id=a style='display:none'>a</td></tr></table>", "a:0,-1,1 ", 1, 0, 0},
    {"colspan 5000 is 1024", u"<table id=t><tr><td id=a colspan=5000>a</td><td id=b>b</td></tr></table>",
     "a:0,0,1024 b:0,1024,1 ", 1, 1025, 0},
    {"bad colspans read 1",
     u"<table id=t><tr><td id=a colspan=0>a</td><td id=b colspan=-2>b</td><td id=c colspan=x>c</td>"
     u"<td id=d colspan=99999999999>d</td></tr></table>",
     "a:0,0,1 b:0,1,1 c:0,2,1 d:0,3,1 ", 1, 4, 0},
    {"no rows", u"<table id=t><caption>c</caption></table>", "", 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, GridTest, ::testing::ValuesIn(kGridCases));

// The caption stands between the two rows, yet both end up in one tbody, in source order, and that
// tbody follows the caption as the table's last child.
TEST_F(TableTest, BareRowsGetAnImpliedTbodyAsLastChild) {
  Build(u"<table id=t><tr id=r1><td>a</td></tr><caption>c</caption><tr id=r2><td>b</td></tr></table>");
  TTableElement* t = Table();
  auto* tb = ObjectAs<TElement>(t->LastChild());
  ASSERT_TRUE(tb);
  EXPECT_EQ(tb->Tag(), u"tbody");
  ASSERT_EQ(tb->Count(), 2);
  EXPECT_EQ(tb->GetNode(0), ById(u"r1"));
  EXPECT_EQ(tb->GetNode(1), ById(u"r2"));
  ASSERT_EQ(t->TBodies.size(), 1u);
  EXPECT_EQ(t->TBodies[0], tb);
  EXPECT_TRUE(t->Caption && t->Caption->Tag() == u"caption");
}

TEST_F(TableTest, RowDisplayRestoredRebuildsTheModel) {
  Build(u"<table id=t><tr id=r style='display:none'><td>a</td></tr><tr><td>b</td></tr></table>");
  TTableElement* t = Table();
  EXPECT_EQ(t->RowCount, 1);
  auto* r = ObjectAs<TTableRow>(ById(u"r"));
  // The hidden row is the first in the source, so once shown it must become row 0 and push the
  // other one down, not be appended.
  r->SetSelfStyle(u"display: table-row");
  doc->RecalcStyles();
  EXPECT_EQ(t->RowCount, 2);
  EXPECT_EQ(r->Row, 0);
  // The flag is already clear after the style pass: the model was rebuilt there and not left for
  // the next layout.
  EXPECT_FALSE(t->TableFlags.Contains(tfNeedPrepare));
}

// Goes over the column limit in three ways: 2100 single cells in a row, two colspans of 1024 that
// would put z at column 2048, and a col with a huge span. Cells and descriptors both stop at
// kMaxTableColumns - 1.
TEST_F(TableTest, TooManyCellsStayOffTheGrid) {
  String row;
  for (int i = 0; i < 2100; ++i) row += u"<td>x</td>";
  Build(u"<table id=t><tr>" + row + u"</tr><tr><td id=a colspan=1024>a</td><td colspan=1024>b</td><td id=z>z</td></tr>"
        u"<col span=1000000000></table>");
  TTableElement* t = Table();
  EXPECT_EQ(t->ColCount, kMaxTableColumns - 1);
  EXPECT_EQ(t->ColDescCount, kMaxTableColumns - 1);
  EXPECT_EQ(Cell(u"a")->Col, 0);
  EXPECT_FALSE(Cell(u"z")->OnGrid());
  // The limit itself is already out of range for an explicit count, which agrees with the largest
  // count seen above.
  EXPECT_THROW(t->SetGridColCount(kMaxTableColumns), Exception);
  // Nothing is checked afterwards: layout just has to get through rows holding cells that have no
  // column.
  doc->CalcSize(800, 600);
}

// A rowspan is cut to the rows that are left: a stands in row 1 of 4, so its 5 reads as 4 - 1 = 3.
// Zero, negative and non-numeric values read as 1.
TEST_F(TableTest, RowSpanReads) {
  Build(u"<table id=t><tr><td>0</td></tr><tr><td id=a rowspan=5>1</td><td id=b rowspan=0>x</td>"
        u"<td id=c rowspan=-3>y</td><td id=d rowspan=abc>y</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table>");
  EXPECT_EQ(Cell(u"a")->GetRowSpan(), 3);
  EXPECT_EQ(Cell(u"b")->GetRowSpan(), 1);
  EXPECT_EQ(Cell(u"c")->GetRowSpan(), 1);
  EXPECT_EQ(Cell(u"d")->GetRowSpan(), 1);
}

// The grid by columns 0 to 2 is a a b, then c d b, then e alone. Arguments of Cells are column
// first, then row.
TEST_F(TableTest, Lookups) {
  Build(u"<table id=t><tr><td id=a colspan=2>a</td><td id=b rowspan=2>b</td></tr>"
        u"<tr><td id=c>c</td><td id=d>d</td></tr><tr><td id=e>e</td></tr></table>");
  TTableElement* t = Table();
  // A place under a colspan answers with the spanning cell, unlike a place under a rowspan, which
  // answers null.
  EXPECT_EQ(t->Cells(1, 0), Cell(u"a"));
  EXPECT_EQ(t->Cells(2, 1), nullptr);  // under the rowspan
  EXPECT_EQ(t->Cells(1, 1), Cell(u"d"));
  EXPECT_EQ(t->Rows(1), t->Row(1));
  // Row answers null for an index past the end, while GetCells throws for the same row index.
  EXPECT_EQ(t->Row(3), nullptr);
  // A try block instead of EXPECT_THROW, because the message is compared too.
  try {
    t->GetCells(0, 3);
    ADD_FAILURE() << "no error";
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), u"Table row index out of range");
  }
  EXPECT_EQ(t->LastCell(), nullptr);  // the last row has nothing in the last column
  // BodyCell gives the lowest cell of a column. For column 2 the last row has none and row 1 is
  // under the rowspan, so the answer is b from row 0.
  EXPECT_EQ(t->BodyCell(0), Cell(u"e"));
  EXPECT_EQ(t->BodyCell(2), Cell(u"b"));
  EXPECT_EQ(t->HeaderCell(0), nullptr);
  // Walks: the last cell of a row goes on to the next row's cell covering
  // column 0; a rowspan covering that place ends the walk.
  EXPECT_EQ(Cell(u"b")->NextCell(), Cell(u"c"));
  // Walking back from the first cell of a row leads to the end of the row above.
  EXPECT_EQ(Cell(u"c")->PreviousCell(), Cell(u"b"));
  EXPECT_EQ(Cell(u"d")->NextCell(), Cell(u"e"));
  EXPECT_EQ(Cell(u"e")->NextCell(), nullptr);
  EXPECT_EQ(Cell(u"a")->PreviousCell(), nullptr);
}

// Here a covers column 0 of the second row, so the walk from b ends there and does not skip ahead
// to c in column 1.
TEST_F(TableTest, NextCellStopsUnderARowspanAtColumn0) {
  Build(u"<table id=t><tr><td id=a rowspan=2>a</td><td id=b>b</td></tr><tr><td id=c>c</td></tr></table>");
  EXPECT_EQ(Cell(u"b")->NextCell(), nullptr);
  EXPECT_EQ(Cell(u"c")->Col, 1);
}

TEST_F(TableTest, HeaderCellsAndLastCell) {
  Build(u"<table id=t><thead><tr><td id=h1 colspan=2>h</td></tr><tr><td id=h2>x</td><td id=h3>y</td></tr></thead>"
        u"<tr><td>1</td><td id=z>2</td></tr></table>");
  TTableElement* t = Table();
  EXPECT_EQ(t->HeaderCell(1), Cell(u"h3"));
  // h1 covers column 0 as well, but the lowest header row decides, as BodyCell does for the body.
  EXPECT_EQ(t->HeaderCell(0), Cell(u"h2"));
  EXPECT_EQ(t->LastCell(), Cell(u"z"));
  // This replaces the document that t points into, hence the fresh Table() calls below.
  Build(u"<table id=t></table>");
  EXPECT_EQ(Table()->LastCell(), nullptr);
  EXPECT_EQ(Table()->BodyCell(0), nullptr);
}

TEST_F(TableTest, RowsFreedLeaveTheModel) {
  Build(u"<table id=t><tbody id=g><tr><td>a</td></tr><tr><td>b</td></tr></tbody><tr><td>c</td></tr></table>");
  TTableElement* t = Table();
  EXPECT_EQ(t->RowCount, 3);
  // Frees two of the three rows while the table itself stays. The row left over was number 2 and
  // must be renumbered to 0.
  ById(u"g")->SetInnerHTML(u"");
  doc->RecalcStyles();
  EXPECT_EQ(t->RowCount, 1);
  EXPECT_EQ(t->Row(0)->Row, 0);
  // No RecalcStyles follows: the counts and the cell's table must be right straight after the new
  // content is set.
  t->SetInnerHTML(u"<tr><td id=x>x</td><td>y</td></tr>");
  EXPECT_EQ(t->RowCount, 1);
  EXPECT_EQ(t->ColCount, 2);
  EXPECT_EQ(Cell(u"x")->Table(), t);
}

// A row moved into another table belongs to that table's model alone: once
// freed there, the table it left must not place it again.
TEST_F(TableTest, RowMovedToAnotherTableLeavesTheFirstModel) {
  Build(u"<table id=a><tbody><tr id=r><td>r</td></tr><tr><td>s</td></tr></tbody></table>"
        u"<table id=b><tbody id=g><tr><td>t</td></tr></tbody></table>");
  TTableElement* a = Table(u"a");
  TTableElement* b = Table(u"b");
  ASSERT_EQ(a->RowCount, 2);
  // Add moves the row out of the first table's body. Just b is prepared explicitly, yet a must
  // have dropped the row as well.
  ById(u"g")->Add(ById(u"r"));
  b->Prepare();
  EXPECT_EQ(b->RowCount, 2);
  EXPECT_EQ(a->RowCount, 1);
  // Frees the moved row together with b's own. If a still held a pointer to it, the style pass
  // below would place a freed row.
  ById(u"g")->SetInnerHTML(u"");
  doc->RecalcStyles();
  EXPECT_EQ(b->RowCount, 0);
  ASSERT_EQ(a->RowCount, 1);
  EXPECT_EQ(a->Row(0)->Row, 0);
  EXPECT_EQ(a->ColCount, 1);
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Checks the styles cells end up with after the table's attributes are merged in. Widths are cast
// to int, so fractions of a pixel would not show up here.
class TableStyleTest : public TableTest {
 protected:
  TBaseElementStyle* S(StringView Id) { return ById(Id)->FStyle; }
  // Border widths of the four sides, left top right bottom.
  std::string Borders(StringView Id) {
    TBaseElementStyle* s = S(Id);
    return std::to_string(int(s->BorderLeftWidthPx())) + " " + std::to_string(int(s->BorderTopWidthPx())) + " " +
           std::to_string(int(s->BorderRightWidthPx())) + " " + std::to_string(int(s->BorderBottomWidthPx()));
  }
  // Same side order as Borders, left top right bottom, which is not the order of the CSS
  // shorthand.
  std::string Paddings(StringView Id) {
    TBaseElementStyle* s = S(Id);
    return std::to_string(int(s->PaddingLeftPx())) + " " + std::to_string(int(s->PaddingTopPx())) + " " +
           std::to_string(int(s->PaddingRightPx())) + " " + std::to_string(int(s->PaddingBottomPx()));
  }
};

TEST_F(TableStyleTest, BorderAttribute) {
  struct Case {
    const char16_t* attr;
    const char* table;
    const char* cell;
  };
  // A bare attribute means 1, while a value that is not a number means 0. Cells take the table's
  // full width, 3 and not 1 for border=3.
  const Case cases[] = {{u"border", "1 1 1 1", "1 1 1 1"},
                        {u"border=0", "0 0 0 0", "0 0 0 0"},
                        {u"border=abc", "0 0 0 0", "0 0 0 0"},
                        {u"border=3", "3 3 3 3", "3 3 3 3"}};
  for (const Case& c : cases) {
    // The String wrapper is needed: two plain char16_t pointers cannot be added.
    Build(String(u"<table id=t ") + c.attr + u"><tr><td id=a>x</td></tr></table>");
    EXPECT_EQ(Borders(u"t"), c.table) << StringToUTF8(c.attr);
    EXPECT_EQ(Borders(u"a"), c.cell) << StringToUTF8(c.attr);
    // The attribute works through the computed style and must not be written into the element's
    // style attribute.
    EXPECT_EQ(ById(u"t")->GetAttribute(u"style"), u"");
  }
}

TEST_F(TableStyleTest, CellStyleFromTheTable) {
  Build(u"<table id=t cellspacing=5 cellpadding=4 border bordercolor=red bgcolor=#00ff00>"
        u"<tr><th id=h>x</th><td id=a style='padding-left:9px;border-left:3px dotted blue;margin:7px;float:left'>"
        u"y</td></tr></table>");
  TTableElement* t = Table();
  EXPECT_EQ(t->CellPadding, 4);
  EXPECT_EQ(t->CellBorderWidth, 1);
  EXPECT_EQ(int(S(u"t")->BorderSpacingX().ToPixels()), 5);
  // The mask drops the top byte and leaves red, green and blue in that order.
  EXPECT_EQ(S(u"t")->BackgroundColor() & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(ById(u"t")->GetAttribute(u"style"), u"");
  EXPECT_EQ(Paddings(u"h"), "4 4 4 4");
  // The cell's own padding-left of 9 wins on its side, and the other three take cellpadding. The
  // left border of 3 below follows the same rule.
  EXPECT_EQ(Paddings(u"a"), "9 4 4 4");
  EXPECT_EQ(Borders(u"a"), "3 1 1 1");
  // Margins and float set on a cell are discarded, and its display stays that of a table cell.
  EXPECT_EQ(S(u"a")->MarginLeftPx(), 0);
  EXPECT_EQ(S(u"a")->MarginTopPx(), 0);
  EXPECT_FALSE(S(u"a")->PropertySet.Contains(cspFloat));
  EXPECT_EQ(S(u"a")->fDisplay, dsTableCell);
  EXPECT_EQ(S(u"h")->TextAlign(), thCenter);
  EXPECT_EQ(S(u"a")->TextAlign(), thLeft);
}

TEST_F(TableStyleTest, CellsTakeTheTableBorderColour) {
  Build(u"<table id=t style='border-top-color:red'><tr><td id=a style='border:1px solid'>x</td>"
        u"<td id=b style='border:1px solid blue'>y</td></tr></table>");
  // The table sets just its top border colour, yet the cell's left side takes it: the top colour
  // stands for the table's colour on the other sides too.
  EXPECT_EQ(S(u"a")->BorderLeftColor() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(S(u"b")->BorderLeftColor() & 0xFFFFFF, 0x0000FFu);
}

// A missing cellpadding gives 1, but an explicit 0 is kept, so the two must stay distinguishable.
TEST_F(TableStyleTest, DefaultPaddingIsOne) {
  Build(u"<table id=t><tr><td id=a>x</td></tr></table><table cellpadding=0><tr><td id=b>x</td></tr></table>");
  EXPECT_EQ(Paddings(u"a"), "1 1 1 1");
  EXPECT_EQ(Paddings(u"b"), "0 0 0 0");
  EXPECT_EQ(Table()->HCellSpacing, 2);
}

// The padding and border a cell takes from its table are shared between
// cells (and tables) that take the same ones: each cell still gets its own
// table's widths, on exactly the sides it leaves open.
TEST_F(TableStyleTest, CellsOfTablesAlikeTakeTheirOwnTablesSides) {
  // The first two tables differ in cellpadding alone, and the last differs from the first in
  // border alone, so sharing that ignored either value would show up. Traced for b: padding 3 with
  // its own 8 on top, border 2 with its own 0 at the right.
  Build(u"<table cellpadding=3 border=2><tr><td id=a>x</td>"
        u"<td id=b style='padding-top:8px;border-right:0 none'>y</td></tr></table>"
        u"<table cellpadding=5 border=2><tr><td id=c>x</td>"
        u"<td id=d style='padding-top:8px;border-right:0 none'>y</td></tr></table>"
        u"<table cellpadding=5><tr><td id=e>x</td><td id=f style='padding:6px'>y</td></tr></table>"
        u"<table cellpadding=0 border=4><tr><td id=g style='border-style:dashed'>x</td>"
        u"<td id=h style='border-left-style:dotted'>y</td><td id=i>z</td></tr></table>"
        u"<table cellpadding=3 border=7><tr><td id=j>x</td></tr></table>");
  struct Case {
    const char16_t* id;
    const char *paddings, *borders;
  };
  const Case cases[] = {
      {u"a", "3 3 3 3", "2 2 2 2"}, {u"b", "3 8 3 3", "2 2 0 2"}, {u"c", "5 5 5 5", "2 2 2 2"},
      {u"d", "5 8 5 5", "2 2 0 2"}, {u"e", "5 5 5 5", "0 0 0 0"}, {u"f", "6 6 6 6", "0 0 0 0"},
      // A side whose style the cell sets keeps the cell's own (medium) width.
      {u"g", "0 0 0 0", "3 3 3 3"}, {u"h", "0 0 0 0", "3 4 4 4"}, {u"i", "0 0 0 0", "4 4 4 4"},
      {u"j", "3 3 3 3", "7 7 7 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.id));
    EXPECT_EQ(Paddings(c.id), c.paddings);
    EXPECT_EQ(Borders(c.id), c.borders);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Hostile tables lay out at any width, and the model holds afterwards.
TEST_F(TableTest, HostileTablesLayOut) {
  String rows;
  // Every 25th row opens with a rowspan of 3, which pushes the single cells of the next two rows
  // to column 1.
  for (int i = 0; i < 3000; ++i) rows += i % 25 == 0 ? u"<tr><td rowspan=3>r</td><td>x</td></tr>" : u"<tr><td>x</td></tr>";
  Build(u"<table border cellspacing=-5 cellpadding=99999999 style='border-collapse:collapse'>"
        u"<caption>c</caption><colgroup><col span=3><col span=0><col span=99999></colgroup><col width='*'>"
        u"<tfoot><tr><td colspan=0>f</td><td rowspan=-1>g</td></tr></tfoot>"
        u"<thead><tr><th colspan=5000>h</th></tr><tr style='display:none'><th>x</th></tr></thead>"
        u"<tr><td rowspan=99999999999>a</td><td colspan=abc>b<table style='table-layout:fixed;width:150%'><tr>"
        u"<td style='width:300%'>n</td><td>m</td></tr></table></td></tr>"
        u"<tbody><tr><td style='display:none'>z</td><td rowspan=3 colspan=2 style='float:left;margin:9px'>s</td></tr>"
        u"<tr></tr></tbody><tr><td>1<td>2<td>3<td>4</tr></table>"
        u"<table></table><table><caption>only</caption></table><table style='table-layout:fixed'><tr><td><td><td></table>"
        u"<table border=-7 cellspacing=99999 style='width:1e30px'><tr><td style='width:5000%'>p</td></tr></table>"
        u"<table>" + rows + u"</table>");
  // The same document is laid out again at each width, so every pass starts from what the previous
  // one left behind.
  for (int width : {0, 1, 320, 100000}) {
    doc->CalcSize(width, 300);
    // Covers the whole document, so nested and empty tables are checked as well.
    for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
      auto* t = ObjectAs<TTableElement>(e);
      if (!t) continue;
      ASSERT_EQ(t->RowCount, t->HeaderCount() + t->BodyCount());
      ASSERT_LT(t->ColCount, kMaxTableColumns);
      for (int i = 0; i < t->RowCount; ++i) {
        ASSERT_EQ(t->Row(i)->Row, i);
        ASSERT_EQ(t->Row(i)->Table, t);
      }
      if (t->Columns) {
        for (const TTableColumn& c : t->Columns->Cols) ASSERT_TRUE(std::isfinite(c.Width.ToPixels()));
      }
      // Called directly with the page width, on top of a finished layout and for nested tables
      // too; the resulting width must still be finite.
      t->DistributeColumnWidths(static_cast<float>(width));
      ASSERT_TRUE(std::isfinite(t->InnerWidth));
    }
  }
}

// Every style pass builds the grid again: a small table's grid takes
// memory for its columns, not for the column limit, and places the cells
// under a rowspan as before.
TEST_F(TableTest, GridOfASmallTableTakesLittleMemory) {
  Build(u"<table id=t><tr><td id=a rowspan=2>a</td><td id=b colspan=2>b</td></tr>"
        u"<tr><td id=c>c</td><td id=d>d</td></tr></table>");
  TTableElement* t = Table();
  ASSERT_TRUE(t);
  size_t peak;
  {
    // Lives just around BuildGrid, so parsing and the first build are not measured. The peak is
    // copied out before the counter goes away.
    htest::TAllocCount count;
    t->BuildGrid();
    peak = count.Peak();
  }
  EXPECT_LT(peak, 1024u);
  // The second build must give the first one's result: a covers column 0 of both rows, so c and d
  // start at columns 1 and 2, under b.
  EXPECT_EQ(t->ColCount, 3);
  EXPECT_EQ(Cell(u"b")->Col, 1);
  EXPECT_EQ(Cell(u"c")->Col, 1);
  EXPECT_EQ(Cell(u"d")->Col, 2);
}

}  // namespace
}  // namespace ht::test
