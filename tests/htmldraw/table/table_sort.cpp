// Tables as report grids: sorting by a column (text, number, date),
// grouping under heading rows, ungrouping, and moving columns, also by
// dropping header cells. Text keys compare in the root collation.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/collate.h"
#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/inline/textelement.h"
#include "support/box_dump.h"
#include "support/engine.h"

namespace ht::test {
namespace {

// Shared base of the sorting, grouping and header drop tests. Each test builds a laid-out
// document, edits its table through the engine's calls and reads back the order of Body, the grid
// or the markup.
class TableSortTest : public EngineTest {
 protected:
  TOwned<THtDocument> doc;

  void SetUp() override {
    EngineTest::SetUp();
    // Set before each test, because the expected text orders depend on the collation in force.
    SetCollationLocale("");
  }
  // Returns the first table in tree order, or null, which callers check. The pointer goes into the
  // tree of the current doc, so it has to be taken anew after another Build.
  TTableElement* Build(const String& Html) {
    doc = LayoutDocument(u"<body style='margin:0'>" + Html + u"</body>");
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTableElement>(e)) return t;
    return nullptr;
  }
  TElement* El(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return e;
    // ADD_FAILURE records the failure but does not end the test, so a caller that uses the null
    // result still goes on.
    ADD_FAILURE() << "no element with that id";
    return nullptr;
  }
};

std::string Text(TElement* E) { return E ? StringToUTF8(Trim(E->InnerText())) : "(none)"; }

// The body rows in Body order: each row's id, or "[label]" for a group row.
std::string BodyOrder(TTableElement* T) {
  std::string s;
  // Reads Body, not the tree, so it shows the order the table itself works with. A row counts as a
  // heading only if its class is exactly "group".
  for (TTableRow* r : T->Body) {
    if (!s.empty()) s += " ";
    if (r->GetAttribute(u"class") == u"group")
      s += "[" + StringToUTF8(Trim(r->InnerText())) + "]";
    else
      s += StringToUTF8(r->GetAttribute(u"id"));
  }
  return s;
}

// Rows of one cell each: (id, cell) pairs, the cells with class Cls.
String Column(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Rows, const String& Cls) {
  String h = u"<table>";
  // Each row also gets a second cell "x" without the class. The tests sort by column 0, so it has
  // no part in the keys.
  for (auto& [id, text] : Rows)
    h += String(u"<tr id=") + id + u"><td class='" + Cls + u"'>" + text + u"</td><td>x</td></tr>";
  return h + u"</table>";
}

TEST_F(TableSortTest, HeaderClickedTwiceSortsUpThenDown) {
  TTableElement* t = Build(
      u"<table><thead><tr><th><a id=l0 class=link>Name</a></th><th><a id=l1>N</a></th></tr></thead>"
      u"<tr id=b><td>b</td><td>1</td></tr><tr id=c><td>c</td><td>3</td></tr>"
      u"<tr id=a><td>a</td><td>2</td></tr></table>");
  ASSERT_TRUE(t);
  // The first call on a column sorts ascending; a repeated call on the same column turns the
  // direction round.
  t->SetSortColumn(0);
  EXPECT_TRUE(t->SortAscending);
  EXPECT_EQ(BodyOrder(t), "a b c");
  EXPECT_TRUE(El(u"l0")->HasClass(u"sort-up"));
  t->SetSortColumn(0);
  EXPECT_FALSE(t->SortAscending);
  EXPECT_EQ(BodyOrder(t), "c b a");
  EXPECT_FALSE(El(u"l0")->HasClass(u"sort-up"));
  EXPECT_TRUE(El(u"l0")->HasClass(u"sort-down"));
  // Another column: ascending again, and the old link loses its mark.
  t->SetSortColumn(1);
  // Column 1 holds b=1, a=2, c=3. The direction starts at ascending again although the last sort
  // was descending.
  EXPECT_EQ(BodyOrder(t), "b a c");
  // Only the sort mark goes; the link's own class stays. Trim allows for a blank left where the
  // mark was.
  EXPECT_EQ(Trim(El(u"l0")->GetAttribute(u"class")), u"link");
  EXPECT_TRUE(El(u"l1")->HasClass(u"sort-up"));
  EXPECT_TRUE(t->RowsReordered);
  EXPECT_TRUE(doc->Changed);
  // The grid follows Body: rows are numbered in their sorted order.
  for (int i = 0; i < t->RowCount; ++i) EXPECT_EQ(t->Row(i)->Row, i);
}

// One table with the order expected after a first and after a second sort by column 0, both
// written as BodyOrder gives them.
struct KeyCase {
  const char* what;
  String html;
  const char* ascending;
  const char* descending;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& C, std::ostream* OS) { *OS << C.what; }

class KeyOrderTest : public TableSortTest, public ::testing::WithParamInterface<KeyCase> {};

// Both calls pass the same arguments: sorting again by the column already sorted reverses the
// direction, so the second result is the descending one.
TEST_P(KeyOrderTest, SortsByTheColumnsKeys) {
  const KeyCase& c = GetParam();
  TTableElement* t = Build(c.html);
  ASSERT_TRUE(t);
  t->Sort(0, true);
  EXPECT_EQ(BodyOrder(t), c.ascending);
  t->Sort(0, true);
  EXPECT_EQ(BodyOrder(t), c.descending);
}

// The class of the cells picks the kind of key. As floats "5,5", "999" and "1 000" rise in that
// order, while as text "1 000" comes before "999". The date rows would come out as a c b if
// compared as text, so a b c shows that days are compared. Descending is not the ascending list
// read backwards: x1 stays before x2, group rows keep their places, and the total row stays last
// in its group although its key "a" is the smallest there.
const KeyCase kKeyCases[] = {
    {"float: blanks between digit groups", Column({{u"k", u"1 000"}, {u"n", u"999"}, {u"f", u"5,5"}}, u"num float"),
     "f n k", "k n f"},
    {"text: by the collation, not by code units", Column({{u"b", u"b"}, {u"B", u"B"}, {u"a", u"a"}}, u""),
     "a b B", "B b a"},
    {"text: digits compared as text", Column({{u"k", u"1 000"}, {u"n", u"999"}}, u""), "k n", "n k"},
    {"date: real dates by their day",
     Column({{u"c", u"03.01.2020"}, {u"a", u"01.02.2019"}, {u"b", u"2019-12-31"}}, u"date"), "a b c", "c b a"},
    {"date: texts that are no dates keep the text order",
     Column({{u"b", u"banana"}, {u"c", u"cherry"}, {u"a", u"apple"}}, u"date"), "a b c", "c b a"},
    {"equal keys keep their order both ways", Column({{u"x1", u"x"}, {u"y", u"y"}, {u"x2", u"x"}}, u""), "x1 x2 y",
     "y x1 x2"},
    {"a row without a cell in the column sorts first",
     u"<table><tr id=m></tr><tr id=b><td>b</td></tr><tr id=a><td>a</td></tr></table>", "m a b", "b a m"},
    {"groups keep their order; totals stay last in theirs",
     u"<table><tr class=group id=g1><td>G1</td></tr><tr id=t1 class=total><td>a</td></tr>"
     u"<tr id=r1><td>b</td></tr><tr id=r0><td>c</td></tr><tr class=group id=g2><td>G2</td></tr>"
     u"<tr id=r3><td>z</td></tr><tr id=r2><td>c</td></tr></table>",
     "[G1] r1 r0 t1 [G2] r2 r3", "[G1] r0 r1 t1 [G2] r3 r2"},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyOrderTest, ::testing::ValuesIn(kKeyCases));

TEST_F(TableSortTest, EmptyAndOddTablesSortHarmlessly) {
  // A header and no body rows: sorting has nothing to order and must still accept the column
  // numbers below.
  TTableElement* t = Build(u"<table><thead><tr><th>h</th></tr></thead></table>");
  ASSERT_TRUE(t);
  t->Sort(0, true);
  t->Sort(5, true);  // no cell covers it: every row equal
  t->Sort(-1, true);
  // -1 is accepted and stored as the sort column; -2 and 70000 are rejected with ERangeError.
  EXPECT_EQ(t->SortColumn, -1);
  EXPECT_THROW(t->Sort(-2, true), ERangeError);
  EXPECT_THROW(t->Sort(70000, true), ERangeError);
  t = Build(Column({{u"b", u"b"}, {u"a", u"a"}}, u""));
  // No row has a cell in column 7, so all keys are equal and the rows keep the order they had in
  // the source.
  t->Sort(7, true);
  EXPECT_EQ(BodyOrder(t), "b a");
}

// Sorting runs across the bodies: b comes from the second tbody and lands between a and c in the
// first. The emptied tbody stays in the markup with its id.
TEST_F(TableSortTest, SavingWritesTheSortedRowsInTheFirstBody) {
  TTableElement* t = Build(
      u"<table><tbody id=one><tr id=c><td>c</td></tr><tr id=a><td>a</td></tr></tbody>"
      u"<tbody id=two><tr id=b><td>b</td></tr></tbody></table>");
  ASSERT_TRUE(t);
  t->Sort(0, true);
  EXPECT_EQ(t->OuterHTML(),
            u"<table><tbody id=\"one\"><tr id=\"a\"><td>a</td></tr><tr id=\"b\"><td>b</td></tr>"
            u"<tr id=\"c\"><td>c</td></tr></tbody><tbody id=\"two\"></tbody></table>");
}

// Field k has the values A, A, B and a blank one, which gives three groups. The header cell h0
// carries a class so that the test can see it removed.
const char16_t kGroupTable[] =
    u"<table><thead><tr><th id=h0 field=k class=hd>K</th><th id=h1 field=v>V</th></tr></thead>"
    u"<tbody><tr id=r0><td id=c0 field=k>A</td><td>1</td></tr><tr id=r1><td field=k>A</td><td>2</td></tr>"
    u"<tr id=r2><td field=k>B</td><td>3</td></tr><tr id=r3><td field=k> </td><td>4</td></tr></tbody></table>";

TEST_F(TableSortTest, GroupingInsertsHeadingRowsAndHidesTheColumn) {
  TTableElement* t = Build(kGroupTable);
  ASSERT_TRUE(t);
  t->Group(0);
  // The blank value sorts first and its group is labelled "-". Rows with the same value share one
  // heading and keep their order, as r0 and r1 do.
  EXPECT_EQ(BodyOrder(t), "[-] r3 [A] r0 r1 [B] r2");
  EXPECT_EQ(t->SortColumn, 0);
  TTableRow* g = t->Body[0];
  // The heading cell spans 2 columns, the number the table had before column k was hidden.
  const String colspan = ObjectAs<TElement>(g->GetChild(0))->GetAttribute(u"colspan");
  EXPECT_EQ(colspan, u"2");
  // Cells of the grouped column stay in the tree under the tag desc and are not displayed, which
  // lets Ungroup bring them back later.
  EXPECT_EQ(El(u"h0")->FTag, u"desc");
  EXPECT_FALSE(El(u"h0")->HasAttribute(u"class"));
  EXPECT_EQ(El(u"c0")->FTag, u"desc");
  EXPECT_EQ(El(u"c0")->FStyle->fDisplay, dsNone);
  // The hidden column leaves the grid.
  EXPECT_EQ(Text(t->Body[1]->Cells(0)), "4");
  // One header row, four data rows and three heading rows.
  EXPECT_EQ(t->RowCount, 8);
  for (int i = 0; i < t->RowCount; ++i) EXPECT_EQ(t->Row(i)->Row, i);
  // Group rows sit in the tree before the rows they head.
  EXPECT_EQ(El(u"r3")->PreviousSibling(), t->Body[0]);
}

TEST_F(TableSortTest, UngroupRestoresTagsAndMovesTheColumnToItsDropPlace) {
  TTableElement* t = Build(
      u"<table><thead><tr><th field=a>a</th><th field=b>b</th><th field=c>c</th></tr></thead>"
      u"<tbody><tr id=r0><td field=a>1</td><td>x</td><td>y</td></tr></tbody>"
      u"<tbody><tr id=r1><td field=a>2</td><td>z</td><td>w</td></tr></tbody></table>");
  ASSERT_TRUE(t);
  // With column a hidden, b is column 0 and c is column 1, which is the numbering the drop place
  // below uses.
  t->Group(0);
  EXPECT_EQ(BodyOrder(t), "[1] r0 [2] r1");
  // Dropped on "c", now column 1 of the visible header: the column goes
  // back and lands at c's place.
  t->Ungroup(u"a", 1);
  EXPECT_EQ(BodyOrder(t), "r0 r1");
  // The header and the two data rows; both heading rows are gone.
  EXPECT_EQ(t->RowCount, 3);
  EXPECT_EQ(t->ColCount, 3);
  std::string header;
  for (int c = 0; c < 3; ++c) header += StringToUTF8(t->HeaderCell(c)->FTag) + Text(t->HeaderCell(c));
  // Tag and text of each header cell run together: th b, th c, th a. The tags are th again, and a
  // has moved behind c.
  EXPECT_EQ(header, "thbthctha");
  EXPECT_EQ(t->Body[0]->Cells(2)->FTag, u"td");
  EXPECT_EQ(t->Body[0]->Cells(2)->FStyle->fDisplay, dsTableCell);
  EXPECT_EQ(Text(t->Body[1]->Cells(2)), "2");
}

// Grouping and ungrouping amid a long page restyle the table, not the
// page, and leave the layout to the next pass: the elements styled are as
// many amid 2,000 paragraphs as amid 20, no layout runs inside the edit,
// and the next layout gives the boxes and colours a whole restyle and
// layout of the page give (rules reading a row's or a cell's place and the
// table's own restyle what they reach).
TEST_F(TableSortTest, GroupingRestylesTheTableNotThePage) {
  // The row and cell rules depend on positions that heading rows and hidden cells change, and
  // "table + p" reaches an element outside the table. A restyle that covers too little would show
  // up in the colours.
  const String sheet =
      u"<style>tr:nth-child(even) td{color:#c00} td:last-child{background-color:#eef} table + p{color:#00c}"
      u" .group td{padding:3px}</style>";
  const struct {
    const char* Name;
    void (*Edit)(TTableElement*);
  } edits[] = {
      {"grouped", [](TTableElement* T) { T->Group(0); }},
      {"ungrouped", [](TTableElement* T) { T->Ungroup(u"k", 1); }},
  };
  // One line per styled element: its tag, text and background colours and display. Text nodes are
  // left out.
  const auto colours = [this] {
    std::string r;
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (e->FStyle && !e->IsText())
        r += StringToUTF8(e->Tag()) + " " + std::to_string(e->FStyle->TextColor()) + "/" +
             std::to_string(e->FStyle->BackgroundColor()) + " " + std::to_string(int(e->FStyle->fDisplay)) + "\n";
    return r;
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Name);
    int64_t styled[2] = {};
    for (const int paragraphs : {20, 2000}) {
      String page = sheet;
      // Half of the paragraphs go before the table and half after it, so work spilling over in
      // either direction would raise the count.
      for (int i = 0; i < paragraphs / 2; ++i) page += u"<p>p" + IntToStr(i) + u"</p>";
      page += kGroupTable;
      for (int i = paragraphs / 2; i < paragraphs; ++i) page += u"<p>p" + IntToStr(i) + u"</p>";
      TTableElement* t = Build(page);
      ASSERT_TRUE(t);
      // Ungrouping undoes a grouping made first.
      if (std::string(e.Name) == "ungrouped") {
        // The preparing Group and its layout have to be finished before the counters are read, or
        // their work would be charged to Ungroup.
        t->Group(0);
        doc->CalcSize(800, 600);
      }
      // StylesComputed is a static counter that keeps running across documents, so only the
      // difference over the edit means anything.
      const uint64_t pass = doc->LayoutPass;
      const int64_t styles = TElement::StylesComputed;
      e.Edit(t);
      styled[paragraphs == 2000] = TElement::StylesComputed - styles;
      // The edit may only ask for a layout through NeedRecalc; the pass itself comes with the
      // CalcSize call below.
      EXPECT_EQ(doc->LayoutPass, pass);
      EXPECT_TRUE(doc->NeedRecalc);
      doc->CalcSize(800, 600);
      // The comparison with a whole restyle is made on the small page alone; the large one serves
      // for the count.
      if (paragraphs != 20) continue;
      // Taken after the partial restyle and before RecalcStyles, so the same document supplies
      // both sides of the comparison.
      const std::string boxes = BoxDump(doc.get()), colour = colours();
      doc->RecalcStyles();
      doc->CalcSize(800, 600);
      EXPECT_EQ(boxes, BoxDump(doc.get()));
      EXPECT_EQ(colour, colours());
    }
    // Without this check two counts of 0 would pass as equal.
    EXPECT_GT(styled[0], 0);
    EXPECT_EQ(styled[0], styled[1]);
  }
}

TEST_F(TableSortTest, MovingAColumnCarriesSortColAndEvent) {
  TTableElement* t = Build(
      u"<table><colgroup><col id=k0><col id=k1><col id=k2></colgroup>"
      u"<thead><tr><th>a</th><th>b</th><th>c</th></tr></thead>"
      u"<tr><td>1</td><td>2</td><td>3</td></tr><tr class=group><td colspan=3>G</td></tr></table>");
  ASSERT_TRUE(t);
  std::vector<std::tuple<TElement*, int, int>> moved;
  // Records each call, so the test can check the arguments as well as that one move reports once.
  doc->AfterTableColumnMoved = [&moved](TElement* T, int O, int N) { moved.emplace_back(T, O, N); };
  t->Sort(0, true);
  // Moving column 0 to 2 turns a b c into b c a and 1 2 3 into 2 3 1. The sort column follows its
  // data from 0 to 2.
  t->MoveColumn(0, 2);
  EXPECT_EQ(t->SortColumn, 2);
  std::string cells;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) cells += Text(t->Row(r)->Cells(c));
  EXPECT_EQ(cells, "bca231");
  // The col elements move too, both in ColDesc and in the tree, so widths and other column
  // settings stay with their column.
  EXPECT_EQ(t->ColDesc[2], El(u"k0"));
  EXPECT_EQ(El(u"k0")->PreviousSibling(), El(u"k2"));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], std::make_tuple(static_cast<TElement*>(t), 0, 2));
  // The group row's spanning cell stays as it was.
  EXPECT_EQ(t->Row(2)->Cells(0)->ColSpan, 3);
  EXPECT_THROW(t->MoveColumn(0, 3), ERangeError);
  EXPECT_THROW(t->MoveColumn(-1, 0), ERangeError);
  // Moving a column onto itself is allowed but raises no event, hence still one entry.
  t->MoveColumn(1, 1);
  EXPECT_EQ(moved.size(), 1u);
}

TEST_F(TableSortTest, MoveCellLeftPutsTheCellBeforeItsTarget) {
  TTableElement* t = Build(u"<table><tr><td>a</td><td colspan=2>b</td><td>c</td></tr></table>");
  ASSERT_TRUE(t);
  TTableRow* r = t->Row(0);
  // The arguments are grid columns, not cell indexes. The cell b covers columns 1 and 2, so c, the
  // third cell, is found at column 3.
  r->MoveCell(3, 0);
  std::string s;
  for (THtNode* n : *r->Nodes())
    if (auto* c = ObjectAs<TTableCell>(n)) s += Text(c) + std::to_string(c->Col);
  // The Col numbers are renewed after the move: c takes 0, a moves to 1 and b starts at 2.
  EXPECT_EQ(s, "c0a1b2");
  r->MoveCell(9, 0);  // nothing covers 9: no change
  r->MoveCell(-1, 0);
}

// Header cells dropped through the engine's drag end.
class HeaderDropTest : public TableSortTest {
 protected:
  // Sets the flags of a drag that has begun and moved, then ends it at the given point, so no
  // pointer events are needed to reach the drop code.
  void Drop(TTableCell* Cell, float X, float Y) {
    Cell->Flags.Include(efDrag);
    Cell->Flags.Include(efDragMoved);
    Cell->EndDrag(X, Y);
  }
};

// The sizes fix the drop points: the group box fills y 0 to 40, and below it the header cells are
// 100 wide each, K from x 0 and V from x 100.
const char16_t kDropTable[] =
    u"<div id=box class=table-group-box style='height:40px;width:300px'>Drop</div>"
    u"<table style='border-spacing:0'><thead><tr>"
    u"<th id=h0 field=k style='width:100px;padding:0'><a onclick='sort()' href='#'>K</a></th>"
    u"<th id=h1 style='width:100px;padding:0'>V</th></tr></thead>"
    u"<tr id=r0><td>A</td><td>1</td></tr><tr id=r1><td>B</td><td>2</td></tr></table>";

TEST_F(HeaderDropTest, OnAnotherHeaderCellMovesTheColumn) {
  TTableElement* t = Build(kDropTable);
  ASSERT_TRUE(t);
  auto* h0 = ObjectAs<TTableCell>(El(u"h0"));
  // x 150 and y 45 lie in the header cell V, just below the group box.
  Drop(h0, 150, 45);
  EXPECT_EQ(Text(t->HeaderCell(0)), "V");
  EXPECT_EQ(Text(t->HeaderCell(1)), "K");
  // The box still holds nothing but its text, so a drop on a header cell adds no tag.
  EXPECT_EQ(El(u"box")->Count(), 1);
}

TEST_F(HeaderDropTest, OnTheGroupBoxAddsATagAndGroups) {
  TTableElement* t = Build(kDropTable);
  ASSERT_TRUE(t);
  // x 20 and y 10 lie inside the group box.
  Drop(ObjectAs<TTableCell>(El(u"h0")), 20, 10);
  TElement* box = El(u"box");
  // The text "Drop" and the new tag after it.
  ASSERT_EQ(box->Count(), 2);
  auto* tag = ObjectAs<TElement>(box->GetChild(1));
  EXPECT_EQ(tag->FTag, u"div");
  EXPECT_EQ(tag->GetAttribute(u"class"), u"group-tag");
  EXPECT_EQ(tag->GetAttribute(u"field"), u"k");
  // The tag takes over the header's link with its href but without the onclick handler, and its
  // field names the grouped column.
  EXPECT_EQ(tag->InnerHTML(), u"<a href=\"#\">K</a>");
  EXPECT_EQ(BodyOrder(t), "[A] r0 [B] r1");
  EXPECT_TRUE(doc->Changed);
}

}  // namespace
}  // namespace ht::test
