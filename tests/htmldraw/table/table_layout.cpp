// Table layout on the measuring surface with a pinned font (a character is
// 5 px wide, a line 10 px high; cells have 1 px padding per side and the
// cell spacing is 2 px): where the cells and rows end up, as box dumps of
// the table's boxes or as exact numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "support/box_dump.h"
#include "support/engine.h"

namespace ht::test {
namespace {

constexpr float kAnyWidth = -1;

class TableLayoutTest : public EngineTest {
 protected:
  TOwned<THtDocument> doc;

  TTableElement* Lay(const String& Body, int Width = 500) {
    doc = LayoutDocument(
        u"<style>body {margin: 0} body, table {font: 10px/10px serif}</style><body>" + Body + u"</body>", Width);
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTableElement>(e)) return t;
    ADD_FAILURE() << "no table";
    return nullptr;
  }
  TElement* El(StringView Id) { return doc->GetElementbyId(String(Id)); }
  TTableCell* Cell(StringView Id) { return ObjectAs<TTableCell>(El(Id)); }
};

// The boxes of a table, its row groups, rows and cells: the dump without
// line records and text.
std::string TableBoxes(TElement* T) {
  std::istringstream in(BoxDump(T));
  std::string line, out;
  while (std::getline(in, line)) {
    const size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || line.compare(i, 5, "line ") == 0 || line.compare(i, 5, "#text") == 0) continue;
    out += line + "\n";
  }
  return out;
}

TEST_F(TableLayoutTest, TwoCellsTakeTheirContentWidths) {
  TTableElement* t = Lay(u"<table><tr><td>aa</td><td>aaaa</td></tr></table>");
  EXPECT_EQ(TableBoxes(t),
            "table at (0,0) 40x16 content 40x16 display table\n"
            "  tbody at (0,0) 0x0 content 0x0 display tablerowgroup\n"
            "    tr at (2,2) 36x12 content 36x12 display tablerow\n"
            "      td at (0,0) 12x12 content 10x10 padding 1,1,1,1 display tablecell\n"
            "      td at (14,0) 22x12 content 20x10 padding 1,1,1,1 display tablecell\n");
  // The body's line holds the table at its own width.
  EXPECT_EQ(doc->Body()->SelfFlow->Lines[0].Width, 40);
}

TEST_F(TableLayoutTest, PercentColumnOfADeclaredTableWidth) {
  TTableElement* t = Lay(u"<table width=\"200\"><tr><td width=\"25%\">a</td><td>a</td></tr></table>");
  ASSERT_EQ(t->Columns->Count(), 2);
  // A quarter of the percentage base 200 - 3 spacings - 2 = 190.
  EXPECT_EQ(t->Columns->Cols[0].Width.ToPixels(), 47.5f);
  EXPECT_EQ(t->Columns->Cols[1].Width.ToPixels(), 146.5f);
  EXPECT_EQ(TableBoxes(t),
            "table at (0,0) 200x16 content 200x16 display table\n"
            "  tbody at (0,0) 0x0 content 0x0 display tablerowgroup\n"
            "    tr at (2,2) 196x12 content 196x12 display tablerow\n"
            "      td at (0,0) 47.5x12 content 45.5x10 padding 1,1,1,1 display tablecell\n"
            "      td at (49.5,0) 146.5x12 content 144.5x10 padding 1,1,1,1 display tablecell\n");
  // Afterwards the base is the inner width less the spacing between columns.
  EXPECT_EQ(t->ColumnPercentBase, 196);
}

TEST_F(TableLayoutTest, RowspanTallerThanItsRowsGrowsThemByEqualShares) {
  // The spanning cell is 6 lines + padding = 62 high; three rows of 12 with
  // two spacings are 40: 22 more, shares of round(22 / 3) = 7, the last
  // row taking the remaining 8.
  TTableElement* t = Lay(u"<table><tr><td id=s rowspan=3>a<br>a<br>a<br>a<br>a<br>a</td><td>b</td></tr>"
                         u"<tr><td>c</td></tr><tr><td id=d>d</td></tr></table>");
  EXPECT_EQ(TableBoxes(t),
            "table at (0,0) 21x66 content 21x66 display table\n"
            "  tbody at (0,0) 0x0 content 0x0 display tablerowgroup\n"
            "    tr at (2,2) 17x19 content 17x19 display tablerow\n"
            "      td#s at (0,0) 8x62 content 6x60 padding 1,1,1,1 display tablecell\n"
            "      td at (10,0) 7x19 content 5x17 padding 1,1,1,1 display tablecell\n"
            "    tr at (2,23) 17x19 content 17x19 display tablerow\n"
            "      td at (10,0) 7x19 content 5x17 padding 1,1,1,1 display tablecell\n"
            "    tr at (2,44) 17x20 content 17x20 display tablerow\n"
            "      td#d at (10,0) 7x20 content 5x18 padding 1,1,1,1 display tablecell\n");
  // The short cells are centred in their grown rows.
  EXPECT_EQ(Cell(u"d")->VDelta, 4);
}

TEST_F(TableLayoutTest, DeclaredTableHeightGoesToRowsWithoutOne) {
  // 500 px (border-box) less four spacings of 2 and the 100 px row: the two
  // other rows share 392.
  TTableElement* t = Lay(u"<table style='height:500px'><tr style='height:100px'><td>a</td></tr>"
                         u"<tr><td>b</td></tr><tr><td>c</td></tr></table>");
  EXPECT_EQ(t->InnerHeight, 500);
  EXPECT_EQ(t->Row(0)->OuterRect.Height(), 100);
  EXPECT_EQ(t->Row(1)->OuterRect.Height(), 196);
  EXPECT_EQ(t->Row(2)->OuterRect.Height(), 196);
  EXPECT_EQ(t->Row(2)->OuterRect.Top, 302);
}

TEST_F(TableLayoutTest, CollapsedBordersMeetOnTheGridLines) {
  // Each edge takes the winning border of its two sides (the wider, a
  // hidden one suppressing it), half of it inside each cell; the table's
  // border is half its widest outer edge. The numbers are a browser's for
  // the same tables.
  struct Case {
    const char* what;
    const char16_t* html;
    float tableW, tableH, tableBorder;
    float aLeft, aW, aH, bLeft, bW;
  };
  const Case cases[] = {
      {"two cells of 2 px",
       u"<table style='border-collapse:collapse'><tr><td id=a style='border:2px solid'>a</td>"
       u"<td id=b style='border:2px solid'>b</td></tr></table>",
       20, 16, 1, 0, 9, 14, 9, 9},
      {"the table's wider border wins its outer edges",
       u"<table style='border-collapse:collapse;border:4px solid'><tr><td id=a style='border:2px solid'>a</td>"
       u"<td id=b style='border:2px solid'>b</td></tr></table>",
       24, 20, 2, 0, 10, 16, 10, 10},
      {"a shared edge takes the wider of its two borders",
       u"<table style='border-collapse:collapse'><tr><td id=a style='border:1px solid;padding:4px'>a</td>"
       u"<td id=b style='border:5px solid;padding:4px'>b</td></tr></table>",
       37, 28, kAnyWidth, 0, 16, 23, 16, 18},
      {"borders only on the table and one side; a hidden edge is none",
       u"<table style='border-collapse:collapse;border:3px solid'><tr><td id=a>a</td>"
       u"<td id=b style='border-left:5px solid'>b</td></tr><tr><td style='border-top:hidden'>c</td><td>d</td></tr>"
       u"</table>",
       25, 30, 1.5f, 0, 11, 13.5f, 11, 11},
  };
  for (const Case& c : cases) {
    TTableElement* t = Lay(c.html);
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->OuterRect.Width(), c.tableW) << c.what;
    EXPECT_EQ(t->OuterRect.Height(), c.tableH) << c.what;
    if (c.tableBorder != kAnyWidth) {
      EXPECT_EQ(t->BorderTop, c.tableBorder) << c.what;
      EXPECT_EQ(t->BorderLeft, c.tableBorder) << c.what;
    }
    // The first row starts at the table's content box, its cells abut.
    EXPECT_EQ(t->Row(0)->OuterRect.Top, 0) << c.what;
    EXPECT_EQ(Cell(u"a")->OuterRect, (TRectF{c.aLeft, 0, c.aLeft + c.aW, c.aH})) << c.what;
    EXPECT_EQ(Cell(u"b")->OuterRect.Left, c.bLeft) << c.what;
    EXPECT_EQ(Cell(u"b")->OuterRect.Width(), c.bW) << c.what;
  }
  // Borders of 1 and 5 px: the table's top border is half the widest top
  // edge, each side of the cells half its own edge.
  TTableElement* t = Lay(cases[2].html);
  EXPECT_EQ(t->BorderTop, 2.5f);
  EXPECT_EQ(t->BorderLeft, 0.5f);
  EXPECT_EQ(t->BorderRight, 2.5f);
  EXPECT_EQ(Cell(u"a")->BorderRight, 2.5f);
  EXPECT_EQ(Cell(u"a")->BorderTop, 0.5f);
}

// A restyle sets each box's borders from its own style; the columns were
// measured with the shared edges' halves, and an editor lays a cell's
// content out after a restyle without measuring them again: the table and
// its cells keep the halves, and painting keeps each cell's edges.
TEST_F(TableLayoutTest, CollapsedBordersOutliveARestyle) {
  const char16_t* const tables[] = {
      u"<table style='border-collapse:collapse;border:1px solid'><tr><td style='border:1px solid'>a</td>"
      u"<td style='border:3px solid'>b</td></tr></table>",
      // A cell with no border of its own takes room for its neighbour's.
      u"<table style='border-collapse:collapse'><tr><td>a</td><td style='border:2px solid'>b</td></tr>"
      u"<tr><td style='border:1px solid'>c</td><td>d</td></tr></table>",
      // A nested collapsed table in a collapsed cell.
      u"<table style='border-collapse:collapse;border:2px solid'><tr><td style='border:1px solid'>"
      u"<table style='border-collapse:collapse'><tr><td style='border:4px solid'>a</td></tr></table></td></tr></table>",
  };
  for (const char16_t* html : tables) {
    SCOPED_TRACE(StringToUTF8(html));
    ASSERT_TRUE(Lay(html));
    auto flags = [&] {
      std::string s;
      for (TElement* e = doc.get(); e; e = e->NextElement())
        if (e->Tag() == u"td" || e->Tag() == u"table")
          s += e->Flags.Contains(efHasBorder) ? '1' : '0';
      return s;
    };
    const std::string laidOut = BoxDump(doc.get()) + flags();
    // Laid out again, the table resolves the edges from the same styles.
    doc->Recalc();
    EXPECT_EQ(BoxDump(doc.get()) + flags(), laidOut);
    doc->RecalcStyles();
    EXPECT_EQ(BoxDump(doc.get()) + flags(), laidOut);
    doc->Recalc();
    EXPECT_EQ(BoxDump(doc.get()) + flags(), laidOut);
  }
}

TEST_F(TableLayoutTest, RightToLeftPlacesColumnZeroAtTheRight) {
  TTableElement* t = Lay(u"<table dir=rtl><tr><td id=a>aa</td><td id=b>aaaa</td></tr></table>");
  EXPECT_EQ(t->InnerWidth, 40);
  // Cells stand in their row, which starts inside the outer spacing.
  EXPECT_EQ(t->Row(0)->OuterRect.Left, 2);
  EXPECT_EQ(Cell(u"a")->OuterRect.Left, 24);
  EXPECT_EQ(Cell(u"b")->OuterRect.Left, 0);
}

TEST_F(TableLayoutTest, CaptionAboveTheRowsAndHeaderRowsFirst) {
  TTableElement* t = Lay(u"<table><caption>cap</caption><tbody><tr><td id=b>body</td></tr></tbody>"
                         u"<thead><tr><td id=h>head</td></tr></thead></table>");
  EXPECT_EQ(t->Caption->OuterRect, (TRectF{0, 0, 26, 10}));
  // The thead written last still comes first, below the caption.
  EXPECT_EQ(t->Row(0)->OuterRect.Top, 12);
  EXPECT_EQ(t->Row(1)->OuterRect.Top, 26);
  EXPECT_EQ(t->InnerHeight, 40);
  // Row groups fold to an empty box; their flow keeps the rows' rectangle.
  EXPECT_EQ(t->THead->OuterRect, (TRectF{0, 0, 0, 0}));
  EXPECT_EQ(t->TBodies[0]->SelfFlow->ContentRect, (TRectF{2, 26, 24, 38}));
}

// Width distribution seen through layout: markup in a body of the given
// width, the table's and its cells' boxes out.
struct DistCase {
  const char* what;
  const char16_t* html;
  int width;
  const char* boxes;
};

void PrintTo(const DistCase& C, std::ostream* OS) { *OS << C.what; }

class DistributionTest : public TableLayoutTest, public ::testing::WithParamInterface<DistCase> {};

TEST_P(DistributionTest, Boxes) {
  const DistCase& c = GetParam();
  TTableElement* t = Lay(c.html, c.width);
  std::string cells;
  std::istringstream in(TableBoxes(t));
  std::string line;
  while (std::getline(in, line))
    if (line.find("table at") != std::string::npos || line.find("td at") != std::string::npos)
      cells += line.substr(line.find_first_not_of(' '), line.find(" content") - line.find_first_not_of(' ')) + "; ";
  EXPECT_EQ(cells, c.boxes);
}

const DistCase kDistCases[] = {
    {"content that fits takes its maximum, not the container's width",
     u"<table><tr><td>aa</td><td>aaaa</td></tr></table>", 500,
     "table at (0,0) 40x16; td at (0,0) 12x12; td at (14,0) 22x12; "},
    {"a minimum beyond the room overflows at the minimum",
     u"<table><tr><td>aaaaaaaaaa</td><td>aaaaaaaaaa</td></tr></table>", 50,
     "table at (0,0) 110x16; td at (0,0) 52x12; td at (54,0) 52x12; "},
    {"percentages summing to 150 are scaled to 100",
     u"<table style='width:306px'><tr><td style='width:90%'>a</td><td style='width:60%'>a</td></tr></table>", 500,
     "table at (0,0) 306x16; td at (0,0) 180x12; td at (182,0) 120x12; "},
    {"50% beside an automatic column is kept",
     u"<table style='width:206px'><tr><td style='width:50%'>a</td><td>a</td></tr></table>", 500,
     "table at (0,0) 206x16; td at (0,0) 98x12; td at (100,0) 102x12; "},
    {"fixed layout with declared columns ignores a wide container",
     u"<table style='table-layout:fixed'><tr><td style='width:98px'>a</td><td style='width:98px'>a</td>"
     u"<td style='width:98px'>a</td></tr></table>",
     800, "table at (0,0) 308x16; td at (0,0) 100x12; td at (102,0) 100x12; td at (204,0) 100x12; "},
    {"fixed layout with declared columns ignores a narrow container",
     u"<table style='table-layout:fixed'><tr><td style='width:98px'>a</td><td style='width:98px'>a</td>"
     u"<td style='width:98px'>a</td></tr></table>",
     200, "table at (0,0) 308x16; td at (0,0) 100x12; td at (102,0) 100x12; td at (204,0) 100x12; "},
    {"fixed layout in a table of fixed width takes that width as its least",
     u"<table style='table-layout:fixed; width:400px'><tr><td style='width:98px'>a</td><td style='width:98px'>a</td>"
     u"<td style='width:98px'>a</td></tr></table>",
     200, "table at (0,0) 400x16; td at (0,0) 130.667x12; td at (132.667,0) 130.667x12; td at (265.333,0) 130.667x12; "},
    {"fixed layout: automatic columns share what is left equally",
     u"<table style='table-layout:fixed; width:328px'><tr><td style='width:98px'>a</td><td>aaaa</td><td>a</td></tr></table>",
     500, "table at (0,0) 328x16; td at (0,0) 100x12; td at (102,0) 110x12; td at (214,0) 110x12; "},
    {"a difference below half a pixel changes nothing",
     u"<table style='width:40.4px'><tr><td>aa</td><td>aaaa</td></tr></table>", 500,
     "table at (0,0) 40x16; td at (0,0) 12x12; td at (14,0) 22x12; "},
    {"a spanning cell widens the automatic columns under it, not the declared ones",
     u"<table><tr><td style='width:48px'>a</td><td>a</td></tr>"
     u"<tr><td colspan=2>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</td></tr></table>",
     500, "table at (0,0) 158x30; td at (0,0) 50x12; td at (52,0) 102x12; td at (0,0) 154x12; "},
};

INSTANTIATE_TEST_SUITE_P(Table, DistributionTest, ::testing::ValuesIn(kDistCases));

TEST_F(TableLayoutTest, NestedTablesLayOutInsideTheirCells) {
  TTableElement* t = Lay(u"<table><tr><td id=o><table id=i><tr><td>aa</td><td>aaaa</td></tr></table></td>"
                         u"<td>b</td></tr></table>");
  auto* inner = ObjectAs<TTableElement>(El(u"i"));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->OuterRect.Width(), 40);
  EXPECT_EQ(inner->OuterRect.Height(), 16);
  EXPECT_EQ(Cell(u"o")->OuterRect.Width(), 42);
  EXPECT_EQ(t->Row(0)->OuterRect.Height(), 18);
}

TEST_F(TableLayoutTest, NearestRunAndHitsGoThroughTheRows) {
  TTableElement* t = Lay(u"<p>x</p><table><tr><td id=a>aa</td><td id=b>bbbb</td></tr>"
                         u"<tr><td id=c>cc</td><td id=d>dd</td></tr></table>");
  const float x = t->RealLeft() + t->OuterRect.Left, y = t->RealTop() + t->OuterRect.Top;
  // Over the second row's second cell: the run of its text.
  THtLineBlock* r = t->GetNearestLineBlockAt(x + 20, y + 20);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->E->Parent(), El(u"d"));
  r = t->GetNearestLineBlockAt(x + 3, y + 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->E->Parent(), El(u"a"));

  // Hits need painted elements.
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
  EXPECT_TRUE(t->HitTestRuns(x + 1, y + 1, t->RealLeft(), t->RealTop(), true, false));
  EXPECT_FALSE(t->HitTestRuns(x + 41, y + 1, t->RealLeft(), t->RealTop(), true, false));
  EXPECT_FALSE(t->HitTestRuns(x + 1, y + 1, t->RealLeft(), t->RealTop(), true, true));
  TTableRow* row = t->Row(1);
  EXPECT_TRUE(row->HitTestRuns(x + 20, y + 20, row->RealLeft(), row->RealTop(), false, false));
  // Between the cells (in the spacing) no child is hit.
  EXPECT_FALSE(row->HitTestRuns(x + 15, y + 20, row->RealLeft(), row->RealTop(), false, false));
  EXPECT_FALSE(row->HitTestRuns(x + 20, y + 5, row->RealLeft(), row->RealTop(), false, false));
}

TEST_F(TableLayoutTest, RowHitReachesOverTheRowsItsCellsSpan) {
  TTableElement* t = Lay(u"<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
  TTableRow* row = t->Row(0);
  const float x = row->RealLeft() + 3, y = row->RealTop() + t->Row(1)->OuterRect.Top + 3;
  EXPECT_TRUE(row->HitTestRuns(x, y, row->RealLeft(), row->RealTop(), false, false));
  row->Flags.Include(efVSizeTracking);
  EXPECT_TRUE(row->HitTestRuns(-100, -100, row->RealLeft(), row->RealTop(), false, false));
}

TEST_F(TableLayoutTest, SortedRowsAreWrittenInListOrderInTheFirstBody) {
  TTableElement* t = Lay(u"<table id=t><tbody><tr><td>1</td></tr></tbody><tbody><tr><td>2</td></tr></tbody>"
                         u"<tfoot><tr><td>3</td></tr></tfoot></table>");
  std::swap(t->Body[0], t->Body[2]);
  t->RowsReordered = true;
  EXPECT_EQ(t->OuterHTML(),
            u"<table id=\"t\"><tbody><tr><td>3</td></tr><tr><td>2</td></tr><tr><td>1</td></tr></tbody>"
            u"<tbody></tbody><tfoot></tfoot></table>");
}

TEST_F(TableLayoutTest, RelayoutGivesTheSameBoxes) {
  TTableElement* t = Lay(u"<table border=1 cellpadding=3><tr><td rowspan=2>a b c d</td><td>b</td></tr>"
                         u"<tr><td>c</td></tr></table>",
                         300);
  const std::string first = TableBoxes(t);
  doc->CalcSize(300, 600);
  EXPECT_EQ(TableBoxes(t), first);
  doc->RecalcStyles();
  doc->CalcSize(300, 600);
  EXPECT_EQ(TableBoxes(t), first);
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Every box of the subtree is finite and within reach of the page.
void ExpectSaneBoxes(TElement* Root) {
  for (TElement* e = Root; e; e = e->NextElement()) {
    const TRectF& o = e->OuterRect;
    for (float v : {o.Left, o.Top, o.Right, o.Bottom, e->InnerWidth, e->InnerHeight})
      ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1e10f) << StringToUTF8(e->Tag()) << " " << v;
  }
}

TEST_F(TableLayoutTest, HostileTablesLayOutWithinBounds) {
  String wide = u"<table><tr>";
  for (int i = 0; i < 2100; ++i) wide += u"<td>x</td>";
  wide += u"</tr><tr><td colspan=1024>a</td><td colspan=1024>b</td><td>c</td></tr></table>";
  String nested;
  for (int i = 0; i < 80; ++i) nested += u"<table><tr><td>";
  nested += u"deep";
  const String cases[] = {
      wide,
      nested,
      u"<table cellpadding=-50 cellspacing=-9 border=-3><tr><td rowspan=0 colspan=-4>a</td><td rowspan=abc>b</td>"
      u"<td rowspan=99999999999 colspan=99999999999>c</td></tr></table>",
      u"<table cellpadding=2000000000 cellspacing=2000000000 border=2000000000><tr><td>a</td></tr></table>",
      u"<table style='width:1e30px;height:1e30px'><tr><td style='width:9000%;height:1e30px'>a</td></tr></table>",
      u"<table style='table-layout:fixed'><tr><td></td><td></td></tr><tr><td colspan=3></td></tr></table>",
      u"<table style='border-collapse:collapse;border:1e9px solid'><tr><td style='border:1e9px solid'>a</td></tr></table>",
      u"<table><caption>only a caption</caption></table><table></table><table><tbody></tbody></table>",
      u"<table><tr style='display:none'><td>a</td></tr><tr><td style='display:none'>b</td></tr></table>",
  };
  for (const String& html : cases)
    for (int width : {0, 1, 320}) {
      TTableElement* t = Lay(html, width);
      ASSERT_TRUE(t);
      ExpectSaneBoxes(doc.get());
    }
}

TEST_F(TableLayoutTest, DisplayChangesBetweenPassesRelayOut) {
  TTableElement* t = Lay(u"<table><tr id=a><td>a</td></tr><tr id=b><td>b</td></tr></table>");
  EXPECT_EQ(t->InnerHeight, 30);
  El(u"b")->AddCSS(u"display:none", false);
  doc->CalcSize(500, 600);
  EXPECT_EQ(t->RowCount, 1);
  EXPECT_EQ(t->InnerHeight, 16);
  El(u"b")->AddCSS(u"display:table-row", false);
  doc->CalcSize(500, 600);
  EXPECT_EQ(t->RowCount, 2);
  EXPECT_EQ(t->InnerHeight, 30);
  ExpectSaneBoxes(doc.get());
}

// Rows without an explicit body all go into the implied one, in order
// (how fast is bench_tables' concern).
TEST_F(TableLayoutTest, ThousandsOfRows) {
  constexpr int n = 5000;
  String rows;
  for (int i = 0; i < n; ++i) rows += u"<tr><td>";
  TTableElement* t = Lay(u"<table>" + rows + u"</table>");
  ASSERT_EQ(t->RowCount, n);
  // Empty cells are 2 high (their padding), with spacing 2 between rows.
  EXPECT_EQ(t->InnerHeight, n * 4 + 2);
  EXPECT_EQ(t->Row(n - 1)->OuterRect.Top, (n - 1) * 4 + 2);
}

}  // namespace
}  // namespace ht::test
