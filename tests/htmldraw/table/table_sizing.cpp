// Resizing columns and rows of tables: the widths written back as col
// elements, the pair rule of tables of set width, tables sharing an id,
// and row edges inside spanning cells. Laid out on the measuring surface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "support/engine.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

TEST(FormatPercent, OneDecimalHalvesToEven) {
  struct Case {
    double value;
    const char16_t* text;
  } cases[] = {
      {33.333, u"33.3"}, {12.96, u"13"}, {12.05, u"12"}, {12.15, u"12.2"}, {12.25, u"12.2"},
      {50, u"50"},       {99.96, u"100"}, {0.04, u"0"},   {0, u"0"},         {-5, u"0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPercent(c.value), c.text) << c.value;
  EXPECT_EQ(FormatPercent(std::nan("")), u"0");
}

class TableSizingTest : public EngineTest {
 protected:
  TOwned<THtDocument> doc;

  void Lay(const String& Html) { doc = LayoutDocument(u"<body style='margin:0'>" + Html + u"</body>"); }
  void Relayout() {
    doc->RecalcStyles();
    doc->Recalc();
  }
  TElement* El(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element with that id";
    return nullptr;
  }
  TTableElement* Table(StringView Id) { return ObjectAs<TTableElement>(El(Id)); }
  TTableCell* Cell(StringView Id) { return ObjectAs<TTableCell>(El(Id)); }
  // The "width" attributes of the table's col elements, in tree order.
  static std::string ColWidths(TTableElement* T) {
    std::string s;
    for (THtNode* n : *T->Nodes())
      if (auto* e = ObjectAs<TElement>(n); e && e->FTag == u"col") s += StringToUTF8(e->GetAttribute(u"width")) + " ";
    return s;
  }
  static float Px(TTableElement* T, int Col) { return T->Columns->Cols[static_cast<size_t>(Col)].Pixels(); }
};

TEST_F(TableSizingTest, PrepareColTagsWritesOneColPerColumn) {
  Lay(u"<table id=t style='border-spacing:0'><colgroup><col width=50></colgroup>"
      u"<tr><td id=a width=60 style='width:60px;color:red'>a</td><td style='width:40px'>b</td>"
      u"<td>c</td></tr></table>");
  TTableElement* t = Table(u"t");
  ASSERT_TRUE(t && t->Columns);
  const std::string before = std::to_string(std::lround(Px(t, 0))) + " " + std::to_string(std::lround(Px(t, 1))) +
                             " " + std::to_string(std::lround(Px(t, 2))) + " ";
  t->PrepareColTags();
  EXPECT_EQ(ColWidths(t), before);
  EXPECT_EQ(t->ColDescCount, 3);
  ASSERT_EQ(t->ColDesc.size(), 3u);
  EXPECT_EQ(t->ColDesc[2], t->LastChild());
  for (const TTableColumn& c : t->Columns->Cols) EXPECT_FALSE(c.Auto);
  // No colgroup is left, and the cells hold no width of their own.
  for (THtNode* n : *t->Nodes()) EXPECT_NE(n->Tag(), u"colgroup");
  EXPECT_FALSE(El(u"a")->HasAttribute(u"width"));
  EXPECT_EQ(El(u"a")->GetAttribute(u"style"), u"color:red;");
  Relayout();
  EXPECT_EQ(std::to_string(std::lround(Px(t, 0))) + " ", before.substr(0, before.find(' ') + 1));
}

TEST_F(TableSizingTest, SetWidthTableTradesWidthWithTheNextColumn) {
  Lay(u"<table id=t style='width:300px;border-spacing:0'><tr><td>a</td><td>b</td>"
      u"<td id=c>longwordhere</td></tr></table>");
  TTableElement* t = Table(u"t");
  ASSERT_TRUE(t && t->Columns);
  t->PrepareColTags();
  const float w1 = Px(t, 1), w2 = Px(t, 2), total = Px(t, 0) + w1 + w2;
  t->SetColumnWidth(1, w1 + 20);
  EXPECT_FLOAT_EQ(Px(t, 1), w1 + 20);
  EXPECT_FLOAT_EQ(Px(t, 2), w2 - 20);
  EXPECT_FLOAT_EQ(Px(t, 0) + Px(t, 1) + Px(t, 2), total);
  // Under a pixel: nothing changes, not even the col elements.
  const std::string cols = ColWidths(t);
  t->SetColumnWidth(1, Px(t, 1) + 0.6f);
  EXPECT_FLOAT_EQ(Px(t, 1), w1 + 20);
  EXPECT_EQ(ColWidths(t), cols);
  // The next column gives no more than down to its minimum.
  t->SetColumnWidth(1, 280);
  EXPECT_FLOAT_EQ(Px(t, 2), t->Columns->Cols[2].MinWidth);
  EXPECT_GT(t->Columns->Cols[2].MinWidth, 0);
  EXPECT_THROW(t->SetColumnWidth(3, 10), ERangeError);
  EXPECT_THROW(t->SetColumnWidth(-1, 10), ERangeError);
}

TEST_F(TableSizingTest, LastColumnResizeDropsTheTableWidth) {
  Lay(u"<table id=t width=400 style='border-spacing:0'><tr><td>a</td><td id=b>b</td></tr></table>");
  TTableElement* t = Table(u"t");
  ASSERT_TRUE(t);
  EXPECT_FLOAT_EQ(t->OuterRect.Width(), 400);
  Cell(u"b")->SetUserWidth(100);
  EXPECT_FALSE(t->HasAttribute(u"width"));
  Cell(u"b")->ApplyUserSize();
  Relayout();
  ASSERT_TRUE(t->Columns);
  EXPECT_NEAR(Px(t, 1), 100 + Cell(u"b")->PaddingLeft() + Cell(u"b")->PaddingRight(), 0.5);
  EXPECT_NEAR(t->OuterRect.Width(), Px(t, 0) + Px(t, 1), 0.5);
  EXPECT_LT(t->OuterRect.Width(), 400);
}

TEST_F(TableSizingTest, TablesSharingAnIdResizeTogether) {
  Lay(u"<table id=x><tr><th id=h0>a</th><th>b</th></tr></table>"
      u"<table id=x><tr><td id=d0>a</td><td>b</td></tr></table>"
      u"<table id=x><tr><td>only</td></tr></table>"
      u"<table id=y><tr><td id=e0>a</td><td>b</td></tr></table>");
  Cell(u"h0")->SetUserWidth(80);
  auto* first = ObjectAs<TTableElement>(Cell(u"h0")->Table());
  auto* second = ObjectAs<TTableElement>(Cell(u"d0")->Table());
  auto* other = ObjectAs<TTableElement>(Cell(u"e0")->Table());
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(ColWidths(second).substr(0, ColWidths(second).find(' ')),
            ColWidths(first).substr(0, ColWidths(first).find(' ')));
  EXPECT_NE(ColWidths(second), "");
  EXPECT_EQ(ColWidths(other), "");
  // Column 1 of a three-table group: the one-column table is skipped.
  ObjectAs<TTableCell>(first->Row(0)->Cells(1))->SetUserWidth(70);
  EXPECT_EQ(ColWidths(second).substr(ColWidths(second).find(' ') + 1),
            ColWidths(first).substr(ColWidths(first).find(' ') + 1));
}

TEST_F(TableSizingTest, TableResizeGivesTheDifferenceToTheLastColumn) {
  Lay(u"<table id=t style='width:300px;border-spacing:0;resize:both;color:red'><tr><td>a</td><td>b</td></tr></table>");
  TTableElement* t = Table(u"t");
  ASSERT_TRUE(t);
  doc->SizingElement = t;
  t->SetUserWidth(360);
  t->ApplyUserSize();
  EXPECT_EQ(t->GetAttribute(u"style"), u"border-spacing:0;color:red;");
  ASSERT_EQ(t->ColDesc.size(), 2u);
  EXPECT_NEAR(Px(t, 0) + Px(t, 1), 360, 0.5);
}

TEST_F(TableSizingTest, RowEdgeInsideASpanningCellIsNoEdge) {
  Lay(u"<table id=t style='border-spacing:0'><tr id=r0><td id=a rowspan=2 style='width:50px'>a</td>"
      u"<td style='width:50px'>b</td></tr><tr id=r1><td>c</td></tr><tr id=r2><td>d</td><td>e</td></tr></table>");
  auto* r0 = ObjectAs<TTableRow>(El(u"r0"));
  auto* r1 = ObjectAs<TTableRow>(El(u"r1"));
  ASSERT_TRUE(r0 && r1);
  const float bottom = r0->OuterRect.Bottom;
  const float inA = Cell(u"a")->OuterRect.Left + 10, inB = Cell(u"a")->OuterRect.Right + 10;
  EXPECT_FALSE(r0->CanSizeAt(inA, bottom - 2, 0, 0));
  EXPECT_TRUE(r0->CanSizeAt(inB, bottom - 2, 0, 0));
  EXPECT_TRUE(r0->CanSizeAt(inA, bottom - 6, 0, 0));
  EXPECT_TRUE(r0->CanSizeAt(r0->OuterRect.Right + 3, bottom, 0, 0));
  // Below the spanning cell the edge is free again.
  EXPECT_TRUE(r1->CanSizeAt(inA, r1->OuterRect.Bottom, 0, 0));
}

// Moving along a row's bottom edge: the edge offers the resize cursor, but
// over a cell that goes on below the row the row resets it to the default.
TEST_F(TableSizingTest, RowMouseMoveResetsTheCursorOverASpanningCell) {
  doc = ProbeDocument(
      u"<body style='margin:0'><table id=t style='border-spacing:0'><tr id=r0 style='resize:vertical'>"
      u"<td id=a rowspan=2 style='width:50px'>a</td><td id=b style='width:50px'>b</td></tr>"
      u"<tr id=r1><td>c</td></tr></table></body>");
  auto* r0 = ObjectAs<TTableRow>(El(u"r0"));
  ASSERT_TRUE(r0);
  PaintDocument(doc.get());  // pointer moves reach only a painted document
  const int edge = static_cast<int>(std::lround(r0->RealTop() + r0->OuterRect.Bottom)) - 2;
  const int overA = static_cast<int>(std::lround(r0->SurfaceLeft() + Cell(u"a")->OuterRect.Left)) + 10;
  const int overB = static_cast<int>(std::lround(r0->SurfaceLeft() + Cell(u"b")->OuterRect.Left)) + 10;
  struct Case {
    int x, y;
    bool resize;
    TCursor cursor;
  } cases[] = {
      {overB, edge, true, crVSplit},       // a free edge
      {overA, edge, true, crDefault},      // inside the spanning cell
      {overB, edge, false, crDefault},     // resizing off: nothing offered
      {overB, edge - 6, true, crDefault},  // too far above the edge
  };
  for (const Case& c : cases) {
    doc->EnableResize = c.resize;
    doc->Cursor = crDefault;
    doc->OnMouseMove(c.x, c.y, {});
    EXPECT_EQ(doc->Cursor, c.cursor) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace ht::test
