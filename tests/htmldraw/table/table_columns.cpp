// Column measuring: what each grid column records of its cells' minimum,
// content and declared widths, and the totals drawn from them. The pinned
// font makes a character 5 px wide; cells have 1 px padding per side.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class ColumnsTest : public EngineTest {
 protected:
  TOwned<THtDocument> doc;

  TTableElement* Lay(const String& Table, int Width = 500) {
    doc = LayoutDocument(u"<style>body {margin: 0} body, table {font: 10px/10px serif}</style><body>" + Table + u"</body>", Width);
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTableElement>(e)) return t;
    ADD_FAILURE() << "no table";
    return nullptr;
  }
  static const TTableColumn& Col(TTableElement* T, int I) { return T->Columns->Cols[static_cast<size_t>(I)]; }
};

TEST_F(ColumnsTest, SpanPastTheGridCountsAsItsColumnsThere) {
  TTableElement* t = Lay(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td colspan=3>xxxxxx</td></tr></table>");
  ASSERT_EQ(t->Columns->Count(), 2);
  EXPECT_EQ(Col(t, 1).fSpanMinWidths.size(), 1u);
  EXPECT_EQ(Col(t, 1).MinWidth, 32);
  EXPECT_EQ(Col(t, 0).MinWidth, 7);
}

TEST_F(ColumnsTest, DeclaredWidths) {
  TTableElement* t = Lay(u"<table><col><col width=\"*\"><col style='width:40px'>"
                         u"<tr><td colspan=2 style='width:100px'>a</td><td>x</td></tr>"
                         u"<tr><td colspan=2 style='width:150px'>a</td><td>y</td></tr>"
                         u"<tr><td style='width:30%'>a</td><td>b</td><td>z</td></tr>"
                         u"<tr><td style='width:100px'>a</td><td>b</td><td>z</td></tr></table>");
  ASSERT_EQ(t->Columns->Count(), 3);
  // The first declared width of a span wins; paddings are included.
  EXPECT_EQ(Col(t, 0).SpanWidth(2), 102);
  EXPECT_FALSE(Col(t, 0).Auto);
  EXPECT_EQ(Col(t, 0).Width.FMUnit, muPercent);
  EXPECT_EQ(Col(t, 0).Width.FValue, 30);
  EXPECT_TRUE(Col(t, 1).Auto);
  EXPECT_FALSE(Col(t, 2).Auto);
  EXPECT_EQ(Col(t, 2).Width.ToPixels(), 40);
  EXPECT_EQ(t->Columns->PercentCount(), 1);
  EXPECT_EQ(t->Columns->AutoCount(), 1);
}

TEST_F(ColumnsTest, FixedLayoutWithAHeaderMeasuresTheHeaderOnly) {
  TTableElement* t = Lay(u"<table style='table-layout:fixed'><thead><tr><td>a</td></tr></thead>"
                         u"<tr><td>aaaaaaaaaa</td></tr></table>");
  EXPECT_EQ(Col(t, 0).MaxContentWidth, 7);
  t = Lay(u"<table style='table-layout:fixed'><tr><td>a</td></tr><tr><td>aaaaaaaaaa</td></tr></table>");
  EXPECT_EQ(Col(t, 0).MaxContentWidth, 52);
}

TEST_F(ColumnsTest, CollapsedBordersCountHalf) {
  TTableElement* t = Lay(u"<table style='border-collapse:collapse'><tr><td style='border:4px solid'>a</td></tr></table>");
  EXPECT_TRUE(t->Collapsed);
  EXPECT_EQ(t->HCellSpacing, 0);
  EXPECT_EQ(Col(t, 0).MinWidth, 5 + 2 + 4);
  t = Lay(u"<table style='border-spacing:3px 7px'><tr><td style='border:4px solid'>a</td></tr></table>");
  EXPECT_EQ(t->HCellSpacing, 3);
  EXPECT_EQ(t->VCellSpacing, 7);
  EXPECT_EQ(Col(t, 0).MinWidth, 5 + 2 + 8);
}

TEST_F(ColumnsTest, Totals) {
  TTableColumns c(nullptr, 2);
  c.Cols[0].MinWidth = c.Cols[1].MinWidth = 10;
  c.Cols[0].UpdateSpanMinWidth(2, 50);
  EXPECT_EQ(c.TotalMinWidth(), 50);
  c.Cols[0].UpdateSpanMinWidth(2, 15);  // a smaller one changes nothing
  EXPECT_EQ(c.TotalMinWidth(), 50);
  // A span ending at a column is compared with the running total alone.
  c.Cols[0].UpdateSpanContentWidth(1, 30);
  c.Cols[1].UpdateSpanContentWidth(1, 20);
  c.Cols[0].UpdateSpanContentWidth(2, 45);
  EXPECT_EQ(c.TotalMaxWidth(), 50);
  c.Cols[0].UpdateSpanContentWidth(2, 80);
  EXPECT_EQ(c.TotalMaxWidth(), 80);
  EXPECT_EQ(c.TotalMaxContentWidth(), 80);
}

TEST_F(ColumnsTest, OverlappingSpansPushLaterEdges) {
  // Narrow spans first: 0-1 needs 40, 1-2 then needs 60 from edge 1 on, so
  // edge 3 stands at 10 + 60; the span over all three adds what is left.
  TTableColumns c(nullptr, 4);
  for (TTableColumn& col : c.Cols) col.MinWidth = 10;
  c.Cols[0].UpdateSpanMinWidth(2, 40);
  c.Cols[1].UpdateSpanMinWidth(2, 60);
  EXPECT_EQ(c.TotalMinWidth(), 80);
  c.Cols[0].UpdateSpanMinWidth(3, 100);
  EXPECT_EQ(c.TotalMinWidth(), 110);
  // A table as wide as the grid allows, one span ending at every column.
  TTableColumns wide(nullptr, 2047);
  for (int i = 0; i < wide.Count(); ++i) {
    wide.Cols[static_cast<size_t>(i)].MinWidth = 1;
    if (i + 3 <= wide.Count()) wide.Cols[static_cast<size_t>(i)].UpdateSpanMinWidth(3, 6);
  }
  // Each span from a multiple of 3 widens by 3; the two after it then fit.
  EXPECT_EQ(wide.TotalMinWidth(), 2047 + 682 * 3);
}

TEST_F(ColumnsTest, PercentagesScaledTo100) {
  struct Case {
    float a, b;  // percent values; 0 for an automatic column
    float wantA, wantB;
  };
  const Case cases[] = {{90, 60, 60, 40}, {30, 20, 60, 40}, {30, 0, 30, 0}, {120, 0, 100, 0}};
  for (const Case& k : cases) {
    TTableColumns c(nullptr, 2);
    const float v[2] = {k.a, k.b};
    for (int i = 0; i < 2; ++i)
      if (v[i] > 0) {
        c.Cols[size_t(i)].Auto = false;
        c.Cols[size_t(i)].Width.SetValue(v[i]);
        c.Cols[size_t(i)].Width.FMUnit = muPercent;
        ++c.fPercentCount;
        c.fPercentSum += v[i];
      }
    c.Set100Percent();
    EXPECT_FLOAT_EQ(c.Cols[0].Width.FValue, k.wantA) << k.a << " " << k.b;
    EXPECT_FLOAT_EQ(c.Cols[1].Width.FValue, k.wantB) << k.a << " " << k.b;
  }
}

TEST_F(ColumnsTest, TableMinAndMaxWidths) {
  TTableElement* t = Lay(u"<table><tr><td>aa aa</td><td>aaaa</td></tr></table>");
  // Minimum: 12 + 22 (the box pass leaves the columns' total alone),
  // maximum 27 + 22 and three spacings of 2.
  EXPECT_EQ(t->SelfFlow->MinWidth, 34);
  EXPECT_EQ(t->SelfFlow->MaxContentWidth, 49 + 6);
}

// Width distribution: markup measured, then the given width shared out;
// the column widths and the inner width out.
struct WidthCase {
  const char* what;
  const char16_t* html;
  float available;
  std::vector<float> cols;
  float inner;
};

void PrintTo(const WidthCase& C, std::ostream* OS) { *OS << C.what; }

class WidthTest : public ColumnsTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthTest, Distributes) {
  const WidthCase& c = GetParam();
  TTableElement* t = Lay(c.html);
  t->DistributeColumnWidths(c.available);
  std::vector<float> got;
  for (const TTableColumn& col : t->Columns->Cols) got.push_back(col.Width.ToPixels());
  EXPECT_EQ(got, c.cols);
  EXPECT_EQ(t->InnerWidth, c.inner);
}

const WidthCase kWidthCases[] = {
    {"content that fits takes its maximum", u"<table><tr><td>aa</td><td>aaaa</td></tr></table>", 494, {12, 22}, 40},
    {"a minimum beyond the room overflows at the minimum",
     u"<table><tr><td>aaaaaaaaaa</td><td>aaaaaaaaaa</td></tr></table>", 50, {52, 52}, 110},
    // Too little room: every automatic column ends at the same fraction
    // between its minimum and its maximum, as in a browser (taking the
    // shrink from the left squeezed a long first column to a word a line).
    // Minimums 12 and 12, maximums 102 and 57: (84 - 24) / 135 of each room.
    {"too little room: equal columns share the shrink equally",
     u"<table><tr><td>aa aa aa aa</td><td>aa aa aa aa</td></tr></table>", 60, {27, 27}, 60},
    {"too little room: the shrink follows each column's room above its minimum",
     u"<table><tr><td>aa aa aa aa aa aa aa</td><td>aa aa aa aa</td></tr></table>", 90, {52, 32}, 90},
    {"a declared table width shrinks its automatic columns the same way",
     u"<table style='width:90px'><tr><td>aa aa aa aa aa aa aa</td><td>aa aa aa aa</td></tr></table>", 90, {52, 32},
     90},
    {"percentages summing to 150 are scaled to 100",
     u"<table style='width:306px'><tr><td style='width:90%'>a</td><td style='width:60%'>a</td></tr></table>", 306,
     {180, 120}, 306},
    {"50% beside an automatic column is kept",
     u"<table style='width:206px'><tr><td style='width:50%'>a</td><td>a</td></tr></table>", 206, {98, 102}, 206},
    {"fixed layout with declared columns ignores the room",
     u"<table style='table-layout:fixed'><tr><td style='width:98px'>a</td><td style='width:98px'>a</td>"
     u"<td style='width:98px'>a</td></tr></table>",
     800, {100, 100, 100}, 308},
    {"fixed layout: automatic columns share what is left equally",
     u"<table style='table-layout:fixed'><tr><td style='width:98px'>a</td><td>aaaa</td><td>a</td></tr></table>",
     328, {100, 110, 110}, 328},
    {"a difference below half a pixel changes nothing",
     u"<table style='width:40.4px'><tr><td>aa</td><td>aaaa</td></tr></table>", 40.4f, {12, 22}, 40},
    {"a spanning cell widens the automatic columns under it",
     u"<table style='width:400px'><tr><td style='width:48px'>a</td><td>a</td></tr>"
     u"<tr><td colspan=2>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</td></tr></table>",
     0, {50, 102}, 158},
};

INSTANTIATE_TEST_SUITE_P(Table, WidthTest, ::testing::ValuesIn(kWidthCases));

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

TEST_F(ColumnsTest, ColsRemovedAfterStylingAreNotMeasured) {
  TTableElement* t = Lay(u"<table><colgroup id=g><col style='width:50px'><col></colgroup><tr><td>a</td></tr></table>");
  EXPECT_EQ(t->ColDescCount, 2);
  for (TElement* e = doc->NextElement(); e; e = e->NextElement())
    if (e->Tag() == u"colgroup") {
      e->SetInnerHTML(u"");
      break;
    }
  t->MeasureColumns();
  EXPECT_EQ(t->ColDescCount, 0);
  EXPECT_TRUE(t->Columns->Cols[0].Auto);
}

}  // namespace
}  // namespace ht::test
