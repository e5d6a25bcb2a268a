// Table painting on the recording probe: the order of the table's layers
// (shadow and background under the caption, caption, rows, row-group and
// table borders), row backgrounds before any row's cells, collapsed
// borders, the designer's insertion marks and the cases that paint nothing.
// The parser builds tables from "tr", so a logging row class stands in for
// "tr" while a test runs.
#include <gtest/gtest.h>

#include <string>

#include "htmlcss/background.h"
#include "htmlcss/elementstyle.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

// A table row that notes its background in the probe's log.
class TLogRow : public TTableRow {
  HT_CLASS(TLogRow, THtNodeClass)
 public:
  void FillBackground(const THtDrawInfo& DI) override {
    if (auto* p = ObjectAs<TProbeCanvas>(Document->Surface))
      p->Note("row-bg " + StringToUTF8(GetAttribute(u"id")) + " at " + ProbeNum(DI.CX + OuterRect.Left) + "," +
              ProbeNum(DI.CY + OuterRect.Top));
    TTableRow::FillBackground(DI);
  }
};

auto TLogRow::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TLogRow> meta(u"TLogRow", TTableRow::StaticClass());
  return &meta;
}
const TClass* TLogRow::ClassType() const noexcept { return StaticClass(); }

class TablePaintTest : public EngineTest {
 protected:
  void TearDown() override { RegisterElementClass(u"tr", TTableRow::StaticClass()); }

  std::string Paint(const String& Body, bool Shapes = true) {
    doc = ProbeDocument(u"<style>body {margin: 0} body, table {font: 10px/10px serif}</style><body>" + Body +
                            u"</body>",
                        500);
    ProbeOf(doc.get())->LogShapes = Shapes;
    return PaintDocument(doc.get());
  }
  TTableElement* Table() {
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTableElement>(e)) return t;
    return nullptr;
  }
  TOwned<THtDocument> doc;
};

TEST_F(TablePaintTest, LayersInOrder) {
  const std::string log =
      Paint(u"<table border=1 style='box-shadow: 3px 3px red'><caption>cap</caption>"
            u"<thead><tr><td>h</td></tr></thead><tbody style='border:2px solid blue'><tr><td>b</td></tr></tbody></table>");
  // The shadow (and the border) surround the rows, 10 px below the caption's
  // top; the body row sits where layout put it, inside the tbody's border.
  EXPECT_EQ(ProbeLines(log, {"DrawShadow", "DrawString", "DrawRectangle"}),
            "DrawShadow r=(0,10,15,46) offset=3,3 blur=0 radius=0 one=1 color=FFFF0000 opacity=255 inset=0 "
            "background=00000000/0 <no path>\n"
            "DrawString \"cap\" at=(1,1) font=Times New Roman/10 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawRectangle pen=FF808080/1/hpsSolid r=(3,13,12,27)\n"
            "DrawString \"h\" at=(5,15) font=Times New Roman/10 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawRectangle pen=FF0000FF/2/hpsSolid r=(3,29,12,43)\n"
            "DrawRectangle pen=FF808080/1/hpsSolid r=(3,29,12,43)\n"
            "DrawString \"b\" at=(5,31) font=Times New Roman/10 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawRectangle pen=FF808080/1/hpsSolid r=(0,10,15,46)");
  // The painted groups count as drawn for hit testing.
  EXPECT_TRUE(Table()->THead->Flags.Contains(efDrawn));
  EXPECT_TRUE(Table()->TBodies[0]->Flags.Contains(efDrawn));
}

TEST_F(TablePaintTest, CollapsedEdgesPaintTheirWinnerOnce) {
  // A 1 px red cell beside a 3 px dashed blue one: the shared edge is the
  // blue border, painted once, centred on the grid line at x 9.5 (the cells
  // hold 0.5 + 1 + 5 + 1 + 1.5 and 1.5 + 1 + 5 + 1 + 1.5 px); the table
  // paints no border of its own.
  const std::string log = Paint(
      u"<table style='border-collapse:collapse;border:1px solid green'><tr><td style='border:1px solid red'>a</td>"
      u"<td style='border:3px dashed blue'>b</td></tr></table>");
  EXPECT_EQ(ProbeLines(log, {"DrawLine", "DrawRectangle", "FillRect"}),
            "DrawLine pen=FFFF0000/1/hpsSolid (0,1.5)-(11,1.5)\n"
            "DrawLine pen=FFFF0000/1/hpsSolid (0,16.5)-(11,16.5)\n"
            "DrawLine pen=FFFF0000/1/hpsSolid (.5,1)-(.5,17)\n"
            "DrawLine pen=FF0000FF/3/hpsDash (8,1.5)-(21,1.5)\n"
            "DrawLine pen=FF0000FF/3/hpsDash (8,16.5)-(21,16.5)\n"
            "DrawLine pen=FF0000FF/3/hpsDash (9.5,0)-(9.5,18)\n"
            "DrawLine pen=FF0000FF/3/hpsDash (19.5,0)-(19.5,18)");
}

TEST_F(TablePaintTest, RowBackgroundsComeBeforeAnyRowsCells) {
  RegisterElementClass(u"tr", TLogRow::StaticClass());
  const char16_t* rows = u"<tr id=r1 style='background:#ff0'><td>a</td></tr><tr id=r2 style='background:#0f0'>"
                         u"<td>b</td></tr><tr id=r3><td>c</td></tr>";
  // Without cell spacing the rows paint their own backgrounds, all of them
  // before the first cell's content.
  std::string log = Paint(u"<table style='border-spacing:0'>" + String(rows) + u"</table>", false);
  EXPECT_EQ(ProbeLines(log, {"row-bg", "DrawString"}),
            "row-bg r1 at 0,0\n"
            "row-bg r2 at 0,12\n"
            "DrawString \"a\" at=(1,1) font=Times New Roman/10 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"b\" at=(1,13) font=Times New Roman/10 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"c\" at=(1,25) font=Times New Roman/10 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
  // With spacing the cells show it (they take the row's colour).
  log = Paint(u"<table>" + String(rows) + u"</table>", false);
  EXPECT_EQ(ProbeLines(log, {"row-bg"}), "");
}

TEST_F(TablePaintTest, TableShownAsABlockPaintsItsRowsBackgrounds) {
  RegisterElementClass(u"tr", TLogRow::StaticClass());
  const std::string log =
      Paint(u"<table style='display:block;border-spacing:0'><tr id=r style='background:#ff0'><td>a</td></tr></table>",
            false);
  EXPECT_NE(log.find("row-bg r at 0,0"), std::string::npos) << log;
}

TEST_F(TablePaintTest, CellWithoutABackgroundTakesItsRows) {
  Paint(u"<table><tr style='background-image:url(x.png)'><td id=c>a</td></tr></table>", false);
  auto* c = ObjectAs<TTableCell>(doc->GetElementbyId(u"c"));
  ASSERT_TRUE(c);
  // (The built-in sheet's inherited background colour gives cells one of
  // their own; a cell without it shows the row's image.)
  c->Flags.Exclude(efHasBackground);
  PaintDocument(doc.get());
  EXPECT_TRUE(c->Flags.Contains(efHasBackground));
  EXPECT_NE(c->FStyle->Background()->Image.find(u"x.png"), String::npos);
}

// A row group has no box of its own: its colour shows under each cell of
// its rows, once, unless the cell or its row has a colour of its own (the
// group's colour was lost).
TEST_F(TablePaintTest, RowGroupColourShowsUnderItsCells) {
  doc = ProbeDocument(u"<style>body {margin: 0} body, table {font: 10px/10px serif}</style><body>"
                      u"<table style='border-spacing:0'><tbody style='background:#ff0'>"
                      u"<tr><td>a</td><td style='background:#00f'>b</td></tr>"
                      u"<tr style='background:#0f0'><td>c</td></tr></tbody></table></body>",
                      500);
  ProbeOf(doc.get())->LogFills = true;
  const std::string log = PaintDocument(doc.get());
  size_t n = 0;
  for (size_t at = log.find("FillRectangle brush=FFFFFF00"); at != std::string::npos;
       at = log.find("FillRectangle brush=FFFFFF00", at + 1))
    ++n;
  EXPECT_EQ(n, 1u) << log;
  EXPECT_NE(log.find("FillRectangle brush=FFFFFF00 r=(0,0,"), std::string::npos) << log;
  EXPECT_NE(log.find("FillRectangle brush=FF0000FF"), std::string::npos) << log;
  EXPECT_NE(log.find("FillRectangle brush=FF00FF00"), std::string::npos) << log;
}

TEST_F(TablePaintTest, CollapsedBordersPaintEachEdgeOnce) {
  const std::string log =
      Paint(u"<table style='border-collapse:collapse'><tr><td style='border:2px solid red'>a</td>"
            u"<td style='border:2px solid blue'>b</td></tr><tr><td style='border:2px solid green' colspan=2>c</td></tr>"
            u"</table>");
  // Equal borders: the cell to the left or above wins the shared edge (a's
  // red between a and b, the first row's colours above c). Each cell paints
  // its top and left edges, its right and bottom ones only where no cell
  // adjoins; nothing is painted twice.
  EXPECT_EQ(ProbeLines(log, {"DrawRectangle", "DrawLine"}),
            "DrawLine pen=FFFF0000/2/hpsSolid (0,1)-(11,1)\n"
            "DrawLine pen=FFFF0000/2/hpsSolid (1,0)-(1,16)\n"
            "DrawLine pen=FF0000FF/2/hpsSolid (9,1)-(20,1)\n"
            "DrawLine pen=FFFF0000/2/hpsSolid (10,0)-(10,16)\n"
            "DrawLine pen=FF0000FF/2/hpsSolid (19,0)-(19,16)\n"
            "DrawLine pen=FFFF0000/2/hpsSolid (0,15)-(20,15)\n"
            "DrawLine pen=FF008000/2/hpsSolid (0,29)-(20,29)\n"
            "DrawLine pen=FF008000/2/hpsSolid (1,14)-(1,30)\n"
            "DrawLine pen=FF008000/2/hpsSolid (19,14)-(19,30)");
}

TEST_F(TablePaintTest, NothingForAClippedBlockOfNoHeight) {
  EXPECT_EQ(ProbeLines(Paint(u"<table style='display:block;overflow:hidden;height:0'><tr><td>x</td></tr></table>"),
                       {"DrawString", "DrawRectangle"}),
            "");
  // Without the clip the content shows.
  EXPECT_NE(ProbeLines(Paint(u"<table style='display:block;height:0'><tr><td>x</td></tr></table>"), {"DrawString"}),
            "");
}

TEST_F(TablePaintTest, InsertionMarks) {
  Paint(u"<p>x</p><table><tr><td>aa</td><td>bb</td></tr><tr><td>cc</td><td>dd</td></tr></table>");
  TTableElement* t = Table();
  ASSERT_TRUE(t);
  doc->DesignerSelectionColor = 0xFF112233;
  auto marks = [&] {
    return ProbeLines(PaintDocument(doc.get()), {"FillPath brush=FF112233", "DrawRectangle pen=FF112233", "DrawLine"});
  };
  // The table starts at y 20 (below the paragraph and its margin), row 1 at
  // 20 + 2 + 12 + 2; the table is 30 wide.
  t->AddRowMark = 1;
  EXPECT_EQ(marks(),
            "FillPath brush=FF112233 m=[1 0 0 1 0 0] A -8,28 16,16 0,359.9 Z\n"
            "DrawRectangle pen=FF112233/1/hpsSolid r=(0,35,30,38)\n"
            "DrawLine pen=FFFFFFFF/3/hpsSolid (-5,36)-(5,36)\n"
            "DrawLine pen=FFFFFFFF/3/hpsSolid (0,31)-(0,41)");
  // Past the last row: on its bottom edge.
  t->AddRowMark = t->RowCount;
  EXPECT_NE(marks().find("(-5,48)-(5,48)"), std::string::npos);
  // A column mark: above the table, on the left edge of column 1
  // (2 + 12 + 2 into the table).
  t->AddRowMark = -1;
  t->AddColMark = 1;
  EXPECT_EQ(marks(),
            "FillPath brush=FF112233 m=[1 0 0 1 0 0] A 8,4 16,16 0,359.9 Z\n"
            "DrawRectangle pen=FF112233/1/hpsSolid r=(15,20,18,50)\n"
            "DrawLine pen=FFFFFFFF/3/hpsSolid (11,12)-(21,12)\n"
            "DrawLine pen=FFFFFFFF/3/hpsSolid (16,7)-(16,17)");
  // Row marks wait while a column mark is shown.
  t->AddRowMark = 0;
  EXPECT_EQ(marks().find("(-5,"), std::string::npos);
}

TEST_F(TablePaintTest, InsertionMarksFollowThePointerInTheDesignerGrid) {
  Paint(u"<div style='height:30px'></div><div style='padding-left:30px'><table><tr><td>aa</td><td>bb</td></tr>"
        u"<tr><td>cc</td><td>dd</td></tr></table></div>");
  TTableElement* t = Table();
  ASSERT_TRUE(t);
  doc->DesignerGrid = true;
  doc->Options = THtDocumentOptions{hoAddRowMarks, hoAddColMarks};
  // The table's content box starts at (30, 30); rows end at 44 and 58.
  const float ox = t->RealLeft() + t->OuterRect.Left, oy = t->RealTop() + t->OuterRect.Top;
  ASSERT_EQ(ox, 30);
  ASSERT_EQ(oy, 30);
  struct Case {
    int x, y;
    int row, col;
  };
  const Case cases[] = {
      {25, 30, 0, -1},   // 5 px left of the top-left corner
      {30, 50, 1, -1},   // at the left edge, 6 px above row 0's bottom
      {30, 66, 2, -1},   // 8 px below the last row's bottom
      {30, 80, -1, -1},  // too far below
      {48, 25, -1, 1},   // just above the table, 2 px from column 1's left edge (46)
      {26, 29, 0, -1},   // a row mark wins over column 0's
      {40, 10, -1, -1},  // far above
  };
  for (const Case& c : cases) {
    doc->ActiveTable = nullptr;
    doc->OnMouseMove(c.x, c.y, {});
    EXPECT_EQ(t->AddRowMark, c.row) << c.x << "," << c.y;
    EXPECT_EQ(t->AddColMark, c.col) << c.x << "," << c.y;
    if (c.row >= 0 || c.col >= 0) {
      EXPECT_EQ(doc->ActiveTable, t);
    }
  }
  // A changed mark repaints; the same mark again does not.
  int repaints = 0;
  doc->OnRepaint = [&](TObject*) { ++repaints; };
  doc->OnMouseMove(25, 30, {});
  EXPECT_EQ(repaints, 1);
  doc->OnMouseMove(25, 31, {});
  EXPECT_EQ(repaints, 1);
  // Without the designer grid, or with a button held, the marks stay.
  doc->OnMouseMove(40, 10, {});
  doc->OnMouseMove(25, 30, {ssLeft});
  EXPECT_EQ(t->AddRowMark, -1);
  doc->DesignerGrid = false;
  doc->OnMouseMove(25, 30, {});
  EXPECT_EQ(t->AddRowMark, -1);
}

// Parts of the model (row groups, caption, col elements) deleted from the
// tree between a layout and the next style pass: layout and painting
// without a restyle must not reach them (freed elements).
// Cells whose border names no colour take the table's: read once per
// paint, and again in the next paint after the table's colour changed.
TEST_F(TablePaintTest, CellBordersFollowTheTablesColourFromPaintToPaint) {
  Paint(u"<table id=t border=1 style='border-color:red'><tr><td>a</td><td>b</td></tr></table>");
  struct Step {
    const char16_t* style;
    const char* cells;
  };
  const Step steps[] = {{u"border-color:blue", "FF0000FF"},
                        {u"border-top-color:#00ff00", "FF00FF00"},
                        {u"border-style:solid", "FF808080"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(StringToUTF8(s.style));
    doc->GetElementbyId(u"t")->SetAttribute(u"style", s.style);
    doc->RecalcStyles();
    doc->CalcSize(500, 600);
    const std::string lines = ProbeLines(PaintDocument(doc.get()), {"DrawRectangle"});
    // Two cells and the table.
    const std::string cell = std::string("pen=") + s.cells + "/1/";
    size_t at = 0;
    int found = 0;
    while ((at = lines.find(cell, at)) != std::string::npos) ++found, ++at;
    EXPECT_GE(found, 2) << lines;
  }
}

TEST_F(TablePaintTest, DeletedPartsAreNotReachedBeforeTheNextStylePass) {
  for (const char16_t* id : {u"h", u"b", u"f", u"c", u"k", u"g"}) {
    SCOPED_TRACE(StringToUTF8(id));
    Paint(u"<table><caption id=c>cap</caption><colgroup id=g><col id=k style='width:50px'></colgroup>"
          u"<thead id=h><tr><td>h</td></tr></thead><tbody id=b><tr><td>b</td></tr></tbody>"
          u"<tfoot id=f><tr><td>f</td></tr></tfoot></table>");
    TElement* e = doc->GetElementbyId(id);
    ASSERT_TRUE(e);
    e->Parent()->DeleteChild(e);
    doc->RecalcLayout();
    const std::string log = PaintDocument(doc.get());
    EXPECT_EQ(log.find(std::string("\"") + StringToUTF8(id) + "\""), std::string::npos);
    (void)Table()->OuterHTML();
    doc->RecalcStyles();
    doc->CalcSize(500, 600);
    TTableElement* t = Table();
    EXPECT_EQ(t->RowCount, t->HeaderCount() + t->BodyCount());
  }
}

}  // namespace
}  // namespace ht::test
