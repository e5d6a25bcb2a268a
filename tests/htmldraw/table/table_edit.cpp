// Editing tables: rows and columns inserted and deleted, the counts
// written, column styles, the text export, and cells merged and split
// through their spans. Each case shows the grid after the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/inline/textelement.h"
#include "support/box_dump.h"
#include "support/engine.h"

namespace ht::test {
namespace {

// An element that notes the notices its children send up, and counts the
// style passes over the document (each one styles it once).
class TNoticeBox : public TElement {
  // Lets a test stand as the table's ancestor: the tests register this class under the x-notes
  // tag, wrap the table in that element, and afterwards read what the edit sent up and how often
  // styling ran.
  HT_CLASS(TNoticeBox, THtNodeClass)
 public:
  // Only notices sent by a table are logged, as "code:value " in order of arrival, so those of
  // other children such as the paragraphs around it stay out. The call is then passed on, which
  // keeps the element behaving like a plain TElement.
  void NotifyParent(TElement* Sender, int Code, int Value) override {
    if (ObjectAs<TTableElement>(Sender)) Log += std::to_string(Code) + ":" + std::to_string(Value) + " ";
    TElement::NotifyParent(Sender, Code, Value);
  }
  // Counts calls, not changes: a pass that alters nothing is counted as well. Building the
  // document adds to the count too, so a test that wants the passes of one edit must set Restyles
  // to 0 first.
  bool CalcStyle(TCSSStyleSheet* Styles) override {
    ++Restyles;
    return TElement::CalcStyle(Styles);
  }
  std::string Log;
  int Restyles = 0;
};

// The class record is a function-local static, built on the first call and kept until the program
// ends. Its address can therefore stay registered for a tag after the test that registered it is
// over.
auto TNoticeBox::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TNoticeBox> meta(u"TNoticeBox", TElement::StaticClass());
  return &meta;
}
const TClass* TNoticeBox::ClassType() const noexcept { return StaticClass(); }

class TableEditTest : public EngineTest {
 protected:
  // Owns the document of the latest Build. Element pointers obtained from it must not be used once
  // another Build has replaced it, which is why tests that compare two documents copy strings out
  // first.
  TOwned<THtDocument> doc;

  TTableElement* Build(const String& Html) {
    doc = LayoutDocument(u"<body>" + Html + u"</body>");
    return FirstTable();
  }
  // Returns null without failing the test, because several cases delete the table and check for
  // exactly that. The walk starts at the document each time, so the result reflects the tree after
  // the edit.
  TTableElement* FirstTable() {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTableElement>(e)) return t;
    return nullptr;
  }
  // A missing id is recorded as a test failure and null is returned; the failure doesn't stop the
  // test by itself. With a repeated id the first element in document order wins.
  TElement* ById(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element with that id";
    return nullptr;
  }
  // Null also when the element exists but is not a table cell.
  TTableCell* Cell(StringView Id) { return ObjectAs<TTableCell>(ById(Id)); }
};

// Rows joined by " / "; per cell its text (a no-break space as "_", a line
// break as "|"), "@"
// its column, "x" its colspan and "v" its rowspan when above 1.
std::string Grid(TTableElement* T) {
  // A cell appears only in the row that holds its element. One reaching down from above shows up
  // just through the column numbers of its neighbours: in "a@0v3 b@1 / c@1 / n@1" the last two
  // rows begin at column 1. A row without cells of its own leaves nothing after its slash.
  std::string s;
  for (int k = 0; k < T->RowCount; ++k) {
    if (k > 0) s += " / ";
    std::string row;
    for (THtNode* n : *T->Row(k)->Nodes()) {
      auto* c = ObjectAs<TTableCell>(n);
      if (!c) continue;
      // Trimming comes before the marks are put in and leaves no-break spaces alone, so a cell
      // holding just one reads "_@0" while an empty cell reads "@0". Spaces inside merged text
      // stay, as in "a |b |c".
      String text = Trim(c->InnerText());
      String shown;
      // Carriage returns are dropped and line feeds become "|", so a CR LF pair counts as one
      // break.
      for (char16_t ch : text)
        if (ch == u'\u00A0')
          shown += u'_';
        else if (ch == u'\n')
          shown += u'|';
        else if (ch != u'\r')
          shown += ch;
      text = shown;
      // The test on the row's text works as a first-cell test because even an empty cell writes
      // its "@" and column.
      if (!row.empty()) row += " ";
      row += StringToUTF8(text) + "@" + std::to_string(c->Col);
      if (c->ColSpan > 1) row += "x" + std::to_string(c->ColSpan);
      if (c->GetRowSpan() > 1) row += "v" + std::to_string(c->GetRowSpan());
    }
    s += row;
  }
  return s;
}

// One edit and its outcome: the markup, the change made to its first table, the Grid text expected
// afterwards and the expected ColCount.
struct EditCase {
  const char* what;
  const char16_t* html;
  std::function<void(TTableElement*)> edit;
  const char* grid;
  int cols;
};

// GoogleTest calls this to print a parameter, so a failing case is named by its description and
// not by a dump of its bytes.
void PrintTo(const EditCase& C, std::ostream* OS) { *OS << C.what; }

class EditTest : public TableEditTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, GridAfterEdit) {
  const EditCase& c = GetParam();
  TTableElement* t = Build(c.html);
  ASSERT_TRUE(t);
  c.edit(t);
  EXPECT_EQ(Grid(t), c.grid);
  EXPECT_EQ(t->ColCount, c.cols);
  // Beyond the visible grid, the stored numbers must agree: header and body rows add up to the row
  // count, and each row's own index equals its position. An insertion or deletion in the middle
  // shifts the rows after it, so a stale index would show here.
  EXPECT_EQ(t->RowCount, t->HeaderCount() + t->BodyCount());
  for (int i = 0; i < t->RowCount; ++i) EXPECT_EQ(t->Row(i)->Row, i);
}

const char16_t kTwoByTwo[] = u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>";
const char16_t kFourRows[] =
    u"<table><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></table>";
// The first cell covers rows 0 and 1 of column 0, so c stands in column 1 and edge 2 is where the
// span ends.
const char16_t kRowspanAbove[] =
    u"<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>";
// The first cell covers columns 0 and 1, so edge 1 lies inside the span and edge 2 at its end.
const char16_t kColspanLeft[] =
    u"<table><tr><td colspan=2>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>";

// Rows and columns differ at the end of a span. InsertRow(2) on kRowspanAbove, right below the
// rowspan of 2, stretches it to 3 and adds a cell in column 1 only; InsertCol(2) on kColspanLeft,
// right behind the colspan of 2, leaves it at 2 and adds a cell of its own. Inside a span both
// stretch it. Cells made by the count setters or by a split hold a no-break space ("_"), those a
// deleted row or a shortened rowspan leaves behind are empty.
const EditCase kEditCases[] = {
    {"row count 2 to 4 appends rows of no-break spaces", kTwoByTwo, [](TTableElement* t) { t->SetRowCount(4); },
     "a@0 b@1 / c@0 d@1 / _@0 _@1 / _@0 _@1", 2},
    {"row count 4 to 1 deletes from the end", kFourRows, [](TTableElement* t) { t->SetRowCount(1); }, "a@0", 1},
    {"a row under a rowspan ending above widens it", kRowspanAbove, [](TTableElement* t) { t->InsertRow(2, u"n"); },
     "a@0v3 b@1 / c@1 / n@1 / d@0 e@1", 2},
    {"a row inside a rowspan widens it", kRowspanAbove, [](TTableElement* t) { t->InsertRow(1, u"n"); },
     "a@0v3 b@1 / n@1 / c@1 / d@0 e@1", 2},
    {"a row on top", kTwoByTwo, [](TTableElement* t) { t->InsertRow(0, u"n"); }, "n@0 n@1 / a@0 b@1 / c@0 d@1", 2},
    {"deleting a row with a rowspan gives the row below its cell", kRowspanAbove,
     [](TTableElement* t) { t->DeleteRow(0); }, "@0 c@1 / d@0 e@1", 2},
    {"deleting a row inside a rowspan shortens it", kRowspanAbove, [](TTableElement* t) { t->DeleteRow(1); },
     "a@0 b@1 / d@0 e@1", 2},
    {"a column after a colspan ending there is a new cell", kColspanLeft,
     [](TTableElement* t) { t->InsertCol(2, u"n", u""); }, "a@0x2 n@2 b@3 / c@0 d@1 n@2 e@3", 4},
    {"a column inside a colspan widens it", kColspanLeft, [](TTableElement* t) { t->InsertCol(1, u"n", u""); },
     "a@0x3 b@3 / c@0 n@1 d@2 e@3", 4},
    {"a column in front", kTwoByTwo, [](TTableElement* t) { t->InsertCol(0, u"n", u""); },
     "n@0 a@1 b@2 / n@0 c@1 d@2", 3},
    {"deleting a column inside a colspan narrows it", kColspanLeft, [](TTableElement* t) { t->DeleteCol(1); },
     "a@0 b@1 / c@0 e@1", 2},
    {"deleting the column a colspan starts at keeps its other columns", kColspanLeft,
     [](TTableElement* t) { t->DeleteCol(0); }, "_@0 b@1 / d@0 e@1", 2},
    {"column count 2 to 3", kTwoByTwo, [](TTableElement* t) { t->SetColCount(3); }, "a@0 b@1 _@2 / c@0 d@1 _@2", 3},
    {"column count 3 to 1", kColspanLeft, [](TTableElement* t) { t->SetColCount(1); }, "a@0 / c@0", 1},
    {"colspans alike in column 0 go", u"<table><tr><td colspan=2>a</td><td>b</td></tr><tr><td colspan=2>c</td><td>d</td></tr></table>",
     [](TTableElement* t) { t->RemoveUnecessaryColspans(); }, "a@0 b@1 / c@0 d@1", 2},
    {"colspans that differ stay", u"<table><tr><td colspan=2>a</td><td>b</td></tr><tr><td colspan=3>c</td></tr></table>",
     [](TTableElement* t) { t->RemoveUnecessaryColspans(); }, "a@0x2 b@2 / c@0x3", 3},
    {"colspan 3 absorbs the two cells to the right",
     u"<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>",
     [](TTableElement* t) { t->Cells(0, 0)->SetColSpan(3); }, "a |b |c@0x3 / d@0 e@1 f@2", 3},
    {"colspan over two rows takes both rows' neighbours",
     u"<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
     [](TTableElement* t) { t->Cells(0, 0)->SetColSpan(2); }, "a |b |c@0x2v2 / ", 1},  // no cell starts column 1: the grid has one
    {"colspan back to 1 splits", u"<table><tr><td colspan=3>a</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>",
     [](TTableElement* t) { t->Cells(0, 0)->SetColSpan(1); }, "a@0 _@1 _@2 / d@0 e@1 f@2", 3},
    {"colspan 2 takes one column of a wider neighbour",
     u"<table><tr><td>a</td><td colspan=2>b</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>",
     [](TTableElement* t) { t->Cells(0, 0)->SetColSpan(2); }, "a@0x2 b@2 / d@0 e@1 f@2", 3},
    {"rowspan 2 absorbs the cell below",
     u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
     [](TTableElement* t) { t->Cells(0, 0)->SetRowSpan(2); }, "a|c@0v2 b@1 / d@1", 2},
    {"rowspan over a lower cell of another colspan changes nothing",
     u"<table><tr><td>a</td><td>b</td></tr><tr><td colspan=2>c</td></tr></table>",
     [](TTableElement* t) { t->Cells(0, 0)->SetRowSpan(2); }, "a@0 b@1 / c@0x2", 2},
    {"rowspan on a full-width cell deletes the rows below",
     u"<table><tr><td colspan=2>a</td></tr><tr><td>c</td><td>d</td></tr><tr><td>e</td><td>f</td></tr></table>",
     [](TTableElement* t) { t->Cells(0, 0)->SetRowSpan(2); }, "a@0x2 / e@0 f@1", 2},
    {"rowspan back to 1 gives the freed row a cell", kRowspanAbove,
     [](TTableElement* t) { t->Cells(0, 0)->SetRowSpan(1); }, "a@0 b@1 / @0 c@1 / d@0 e@1", 2},
};

INSTANTIATE_TEST_SUITE_P(Table, EditTest, ::testing::ValuesIn(kEditCases));

TEST_F(TableEditTest, EditsNoticeTheParents) {
  struct Case {
    const char* what;
    std::function<void(TTableElement*)> edit;
    const char* log;
  };
  // In these logs 5 goes with an added row, 6 with a deleted one, 3 with an added column and 4
  // with a deleted one, each followed by its index. Growing two rows to four gives 5:2 then 5:3;
  // shrinking runs from the end, so two rows to none gives 6:1 then 6:0.
  const Case cases[] = {
      {"rows appended", [](TTableElement* t) { t->SetRowCount(4); }, "5:2 5:3 "},
      {"rows deleted", [](TTableElement* t) { t->SetRowCount(1); }, "6:1 "},
      {"rows deleted from the end", [](TTableElement* t) { t->SetRowCount(0); }, "6:1 6:0 "},
      {"row inserted", [](TTableElement* t) { t->InsertRow(1, u""); }, "5:1 "},
      {"column inserted", [](TTableElement* t) { t->InsertCol(1, u"", u""); }, "3:1 "},
      {"columns deleted", [](TTableElement* t) { t->SetColCount(0); }, "4:1 4:0 "},
      {"row count unchanged", [](TTableElement* t) { t->SetRowCount(2); }, ""},
  };
  // A private tag, kept registered: no other test uses it.
  RegisterElementClass(u"x-notes", TNoticeBox::StaticClass());
  for (const Case& c : cases) {
    Build(String(u"<x-notes id=n>") + kTwoByTwo + u"</x-notes>");
    // Fetched before the edit and read after it: the box is outside the table and outlives it in
    // the case that removes all rows.
    auto* box = ObjectAs<TNoticeBox>(ById(u"n"));
    ASSERT_TRUE(box);
    c.edit(FirstTable());
    EXPECT_EQ(box->Log, c.log) << c.what;
  }
}

// An edit restyles (the model is exact at once: the next edit reads its
// grid, and the layout styles nothing again) and leaves the layout to the
// next pass, which lays the page out as a page read from the edited HTML:
// a merge sets a span per row, and each edit laid the whole document out.
TEST_F(TableEditTest, EditsLeaveTheLayoutToTheNextPass) {
  struct Case {
    const char* what;
    std::function<void(TTableElement*)> edit;
  };
  const Case cases[] = {
      {"row inserted", [](TTableElement* t) { t->InsertRow(1, u"n"); }},
      {"column inserted", [](TTableElement* t) { t->InsertCol(1, u"n", u"30"); }},
      {"rows appended", [](TTableElement* t) { t->SetRowCount(5); }},
      {"columns appended", [](TTableElement* t) { t->SetColCount(4); }},
      {"a cell widened over the next", [](TTableElement* t) { t->Cells(0, 0)->SetColSpan(2); }},
      {"a cell narrowed", [](TTableElement* t) { t->Cells(1, 1)->SetColSpan(1); }},
      {"a cell made taller", [](TTableElement* t) { t->Cells(0, 1)->SetRowSpan(2); }},
      {"row deleted", [](TTableElement* t) { t->DeleteRow(1); }},
      {"column deleted", [](TTableElement* t) { t->DeleteCol(1); }},
      {"every row's first cells merged",
       [](TTableElement* t) {
         // A cell is merged only if it starts in row k at column 0; a null or a cell that starts
         // elsewhere is skipped. The row count is read again on each turn because a merge may
         // change the table.
         for (int k = 0; k < t->RowCount; ++k)
           if (TTableCell* c = t->Cells(0, k); c && c->Row == k && c->Col == 0) c->SetColSpan(2);
       }},
  };
  // Cells takes the column first, then the row: Cells(1, 1) is the wide e and Cells(0, 1) is d.
  // The paragraph after the table makes a wrong table height visible in the box dump, since its
  // position depends on it.
  const String html =
      u"<p>before</p><table border=1><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td colspan=2>e "
      u"wide</td></tr><tr><td>f</td><td>g</td><td>h</td></tr></table><p>after</p>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTableElement* t = Build(html);
    ASSERT_TRUE(t);
    // An unchanged pass number after the edit shows that the edit itself ran no layout, while
    // NeedRecalc shows that one is still due.
    const uint64_t pass = doc->LayoutPass;
    const String before = doc->Body()->InnerHTML();
    c.edit(t);
    // Guards against an edit that does nothing, for which the remaining checks would prove little.
    EXPECT_NE(doc->Body()->InnerHTML(), before);
    EXPECT_EQ(doc->LayoutPass, pass);
    EXPECT_TRUE(doc->NeedRecalc);
    // The counter is static and runs on across documents, so only the difference around CalcSize
    // means anything. Zero shows that the edit had already brought the styles up to date.
    const int64_t styled = TElement::StylesComputed;
    doc->CalcSize(800, 600);
    EXPECT_EQ(TElement::StylesComputed - styled, 0);
    const std::string boxes = BoxDump(doc.get());
    // The edited markup is read into a second document and laid out from scratch. Equal dumps mean
    // the edit left no stale state behind. The size passed to CalcSize above has to lay out like
    // LayoutDocument's default, or the dumps would differ for that reason alone.
    TOwned<THtDocument> again = LayoutDocument(u"<body>" + doc->Body()->InnerHTML() + u"</body>");
    EXPECT_EQ(boxes, BoxDump(again.get()));
  }
}

// A 24 x 24 table whose spans reach into the rows and columns that go,
// some past the end (rowspan and colspan 30), with col elements with and
// without span.
String SpannedTable() {
  struct Span {
    int row, col, rows, cols;
  };
  // In the order row, column, rows, columns. Keeping 4 rows cuts the span over rows 2 to 11, and
  // keeping 4 columns cuts the one over columns 2 to 6; the spans of 30 run past the 24 and are
  // hit by every cut in their direction. They must not overlap, or a start position would already
  // be taken and its cell skipped.
  const Span spans[] = {{0, 0, 30, 1}, {2, 1, 10, 1}, {20, 5, 30, 1}, {1, 2, 1, 5}, {14, 2, 1, 30}};
  // Marks the positions covered by cells already written. Skipping them keeps every row at 24
  // columns instead of pushing later cells to the right.
  bool taken[24][24] = {};
  // The col elements describe 3 + 1 + 2 = 6 columns and leave the other 18 without one, so
  // deleting from the right first meets columns with no col, then shortens or removes the last
  // col.
  String h = u"<table id=t border=1><col span=3><col width=40><col span=2>";
  for (int r = 0; r < 24; ++r) {
    h += u"<tr>";
    for (int c = 0; c < 24; ++c) {
      if (taken[r][c]) continue;
      Span s{r, c, 1, 1};
      for (const Span& x : spans)
        if (x.row == r && x.col == c) s = x;
      // The attribute keeps the full span, even 30, while the marking below is clipped to 24 to
      // stay inside the array.
      String attrs;
      if (s.rows > 1) attrs += u" rowspan=" + IntToStr(s.rows);
      if (s.cols > 1) attrs += u" colspan=" + IntToStr(s.cols);
      for (int i = r; i < std::min(24, r + s.rows); ++i)
        for (int j = c; j < std::min(24, c + s.cols); ++j) taken[i][j] = true;
      // The text is the start position, such as 14.2, so a cell that is lost or moved can be told
      // apart in the markup.
      h += u"<td" + attrs + u">" + IntToStr(r) + u"." + IntToStr(c) + u"</td>";
    }
    h += u"</tr>";
  }
  return h + u"</table>";
}

TEST_F(TableEditTest, ShrinkingRestylesOnceAndMatchesDeletingOneAtATime) {
  struct Case {
    const char* what;
    int keep;
    bool rows;
  };
  const Case cases[] = {{"one row", 23, true},      {"twenty rows", 4, true},    {"every row", 0, true},
                        {"one column", 23, false}, {"twenty columns", 4, false}, {"every column", 0, false}};
  // Registered here as well, so that this test also works when it is run alone.
  RegisterElementClass(u"x-notes", TNoticeBox::StaticClass());
  const String html = u"<x-notes id=n><p>before</p>" + SpannedTable() + u"<p>after</p></x-notes>";
  for (const Case& c : cases) {
    // Deleted one at a time from the end, restyled after each.
    Build(html);
    TTableElement* t = FirstTable();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->RowCount, 24);
    ASSERT_EQ(t->ColCount, 24);
    // This loop gives the reference result. Deleting the only row deletes the table, so whether it
    // is the last is noted beforehand and the pointer is cleared instead of being read again.
    // Columns need no such step: the table stays, with a count of 0.
    if (c.rows)
      while (t && t->RowCount > c.keep) {
        const bool last = t->RowCount == 1;
        t->DeleteRow(t->RowCount - 1);
        if (last) t = nullptr;
      }
    else
      while (t->ColCount > c.keep) t->DeleteCol(t->ColCount - 1);
    doc->CalcSize(800, 600);
    // Copied out, as the next Build replaces the document they come from.
    const String html1 = doc->OuterHTML();
    const std::string boxes1 = BoxDump(doc.get());
    const std::string log1 = ObjectAs<TNoticeBox>(ById(u"n"))->Log;

    Build(html);
    auto* box = ObjectAs<TNoticeBox>(ById(u"n"));
    ASSERT_TRUE(box);
    // Forgets the passes made while building, so the count below belongs to the single edit.
    box->Restyles = 0;
    if (c.rows)
      FirstTable()->SetRowCount(c.keep);
    else
      FirstTable()->SetColCount(c.keep);
    EXPECT_EQ(box->Restyles, 1) << c.what;
    doc->CalcSize(800, 600);
    EXPECT_EQ(doc->OuterHTML(), html1) << c.what;
    EXPECT_EQ(BoxDump(doc.get()), boxes1) << c.what;
    // Although styled once, the shortened edit still has to send one notice per deleted row or
    // column, in the same order as the single deletions.
    EXPECT_EQ(box->Log, log1) << c.what;
    // With nothing kept the table may be gone, and the equal markup above has covered that case.
    if (c.keep > 0) {
      TTableElement* t2 = FirstTable();
      ASSERT_TRUE(t2);
      EXPECT_EQ(c.rows ? t2->RowCount : t2->ColCount, c.keep) << c.what;
    }
  }
}

TEST_F(TableEditTest, InsertedCellsTakeTheNeighboursTagAndStyle) {
  TTableElement* t =
      Build(u"<table><tr><th colspan=2 style='color:red'>a</th><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>");
  // Edge 2 lies between the end of the th and b. The new cell follows the one on its left: it
  // becomes a th with the red style although b is a td, and the th keeps its colspan of 2.
  t->InsertCol(2, u"n", u"");
  TTableCell* n = t->Cells(2, 0);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->FTag, u"th");
  EXPECT_EQ(n->GetAttribute(u"style"), u"color:red");
  EXPECT_EQ(t->Cells(0, 0)->GetAttribute(u"colspan"), u"2");
}

TEST_F(TableEditTest, InsertColBeyondTheColElementsAppendsThem) {
  TTableElement* t = Build(u"<table id=t><col><tr><td>a</td><td>b</td><td>c</td></tr></table>");
  ASSERT_EQ(t->ColDescCount, 1);
  // One col describes column 0, and the new column is number 3. Entries for columns 1 and 2 have
  // to be added first so that the new col lands at index 3; those two carry no width, and the
  // returned element is the one with width 50.
  TElement* col = t->InsertCol(3, u"n", u"50");
  ASSERT_TRUE(col);
  EXPECT_EQ(col->GetAttribute(u"width"), u"50");
  EXPECT_EQ(t->ColDescCount, 4);
  EXPECT_EQ(t->ColDesc[3], col);
  for (int i = 1; i < 3; ++i) EXPECT_FALSE(t->ColDesc[size_t(i)]->HasAttribute(u"width")) << i;
  EXPECT_EQ(Grid(t), "a@0 b@1 c@2 n@3");
}

TEST_F(TableEditTest, DeleteColLowersTheColSpan) {
  struct Case {
    const char16_t* col;
    const char* outer;  // the col elements left
    int descs;
  };
  // A col element takes as many ColDesc entries as it spans. Deleting column 0 turns span 3 into 2
  // and keeps the element; span 2 becomes 1, for which the attribute is dropped; a col without a
  // span is removed.
  const Case cases[] = {{u"<col id=c span=2>", "<col id=\"c\"/>", 1},
                        {u"<col id=c span=3>", "<col id=\"c\" span=\"2\"/>", 2},
                        {u"<col id=c><col>", "<col/>", 1}};
  for (const Case& c : cases) {
    TTableElement* t = Build(String(u"<table>") + c.col + u"<tr><td>a</td><td>b</td><td>c</td></tr></table>");
    t->DeleteCol(0);
    std::string cols;
    // A spanning col is listed once per column, so markup already collected is not added again.
    for (TElement* d : t->ColDesc)
      if (cols.find(StringToUTF8(d->OuterHTML())) == std::string::npos) cols += StringToUTF8(d->OuterHTML());
    EXPECT_EQ(cols, c.outer) << StringToUTF8(c.col);
    EXPECT_EQ(t->ColDescCount, c.descs) << StringToUTF8(c.col);
    EXPECT_EQ(Grid(t), "b@0 c@1");
  }
}

TEST_F(TableEditTest, DeletingTheOnlyRowDeletesTheTable) {
  TTableElement* t = Build(u"<div id=d><table><tr><td>a</td></tr></table></div>");
  // The table is destroyed by this call, so t must not be used below.
  t->DeleteRow(0);
  EXPECT_EQ(FirstTable(), nullptr);
  EXPECT_EQ(ById(u"d")->InnerHTML(), u"");
  EXPECT_TRUE(doc->Changed);
  // Laying out again shows that the document still works after losing its table.
  doc->CalcSize(800, 600);
}

// A table whose last tbody moves out (a split of the table takes it) gets
// from its own style pass the empty tbody that reading it back gives it:
// else an Undo or Redo that reads it back would differ from the edit.
TEST_F(TableEditTest, ATableLosingItsLastBodyGetsTheOneReadingGivesIt) {
  TTableElement* t =
      Build(u"<div id=d><table><thead><tr><th>a</th></tr></thead><tbody id=b><tr><td>b</td></tr></tbody></table></div>");
  // Add moves the body out of the table into the div, leaving the table with its header alone.
  ById(u"d")->Add(ById(u"b"));
  t->CalcStyle(doc->Styles);
  doc->CalcSize(800, 600);
  // Kept as a string because the Build below replaces the document that owns t.
  const std::string edited = StringToUTF8(t->OuterHTML());
  TTableElement* read = Build(u"<table><thead><tr><th>a</th></tr></thead></table>");
  EXPECT_EQ(StringToUTF8(read->OuterHTML()), "<table><thead><tr><th>a</th></tr></thead><tbody></tbody></table>");
  EXPECT_EQ(edited, StringToUTF8(read->OuterHTML()));
}

TEST_F(TableEditTest, RowCountZeroDeletesTheTable) {
  TTableElement* t = Build(kFourRows);
  t->SetRowCount(0);
  EXPECT_EQ(FirstTable(), nullptr);
}

TEST_F(TableEditTest, AsCSV) {
  TTableElement* t = Build(u"<table><tr><td>a </td><td>b</td></tr><tr><td>c</td><td>\"d\"</td></tr></table>");
  // Fields are separated by tabs and rows by CR LF, with none after the last row. Each field is
  // trimmed and quoted, and a quote inside it is doubled.
  EXPECT_EQ(t->AsCSV(), u"\"a\"\t\"b\"\r\n\"c\"\t\"\"\"d\"\"\"");
  // A span repeats its text; a position under a rowspan is empty.
  t = Build(u"<table><tr><td colspan=2>a</td></tr><tr><td rowspan=2>b</td><td>c</td></tr><tr><td>d</td></tr></table>");
  EXPECT_EQ(t->AsCSV(), u"\"a\"\t\"a\"\r\n\"b\"\t\"c\"\r\n\"\"\t\"d\"");
}

TEST_F(TableEditTest, SetColumnStyleSkipsTotalAndGroupRows) {
  TTableElement* t = Build(
      u"<table><thead><tr><th id=h>h</th></tr></thead><tr><td id=a>a</td></tr><tr class='x total'><td id=b>b</td></tr>"
      u"<tr class=group><td id=c>c</td></tr></table>");
  t->SetColumnStyle(0, u"color:red");
  EXPECT_EQ(Cell(u"a")->GetAttribute(u"style"), u"color:red");
  // The header row is left out, and so are rows with the class total or group; total is recognised
  // among several classes, as in "x total".
  for (StringView id : {u"h", u"b", u"c"}) EXPECT_FALSE(Cell(id)->HasAttribute(u"style")) << StringToUTF8(String(id));
  doc->RecalcStyles();
  EXPECT_NE(Cell(u"a")->FStyle->TextColor(), Cell(u"b")->FStyle->TextColor());
}

TEST_F(TableEditTest, MergedCellTakesContentAndRightBorder) {
  TTableElement* t = Build(
      u"<table><tr><td id=a style='color:red'>a</td><td style='border-right: 2px solid blue;color:green'>b</td>"
      u"<td>c</td></tr></table>");
  TTableCell* a = Cell(u"a");
  a->SetColSpan(3);
  // The merged contents are joined in column order with a line break between them.
  EXPECT_EQ(a->InnerHTML(), u"a <br/>b <br/>c");
  // Only the right border comes over from b, not its green; c has no style, so it does not
  // displace that border, and the cell keeps its own red.
  EXPECT_EQ(a->GetAttribute(u"style"), u"color:red;border-right: 2px solid blue;");
  EXPECT_EQ(a->GetAttribute(u"colspan"), u"3");
  // Splitting does not hand the texts back: they stay in the first cell, the attribute is removed
  // rather than set to 1, and the new cells get a no-break space and a copy of the whole style,
  // including the border taken over.
  a->SetColSpan(1);
  EXPECT_FALSE(a->HasAttribute(u"colspan"));
  ASSERT_EQ(t->ColCount, 3);
  for (int c = 1; c < 3; ++c) {
    TTableCell* n = t->Cells(c, 0);
    ASSERT_TRUE(n);
    EXPECT_EQ(Trim(n->InnerText()), u"\u00A0");
    EXPECT_EQ(n->GetAttribute(u"style"), a->GetAttribute(u"style"));
  }
}

TEST_F(TableEditTest, AddRowAndCellJoinAtTheNextStylePass) {
  TTableElement* t = Build(u"<table><tbody><tr><td>a</td></tr></tbody><tbody><tr><td>b</td></tr></tbody></table>");
  TTableRow* r = t->AddRow();
  // The row counts at once and goes to the end of the last body. The cell added to it is looked up
  // only after the restyle, which gives it its place in the grid.
  EXPECT_EQ(t->RowCount, 3);
  EXPECT_EQ(t->Row(2), r);
  EXPECT_EQ(r->Parent(), t->TBodies.back());
  r->AddCell(u"<b>x</b>");
  doc->RecalcStyles();
  EXPECT_EQ(Grid(t), "a@0 / b@0 / x@0");
  EXPECT_EQ(r->Cells(0)->InnerHTML(), u"<b>x</b>");
}

TEST_F(TableEditTest, RowSpanTakesTheLowestBottomBorder) {
  TTableElement* t = Build(
      u"<table><tr><td id=a>a</td><td>1</td></tr><tr><td>b</td><td>2</td></tr>"
      u"<tr><td style='border-bottom-color: red; color: blue'>c</td><td>3</td></tr></table>");
  Cell(u"a")->SetRowSpan(3);
  EXPECT_EQ(Grid(t), "a|b|c@0v3 1@1 / 2@1 / 3@1");
  // The border comes from c in the lowest row, since b has none; the blue text colour is not taken
  // along.
  EXPECT_EQ(Cell(u"a")->GetAttribute(u"style"), u"border-bottom-color: red;");
}

TEST_F(TableEditTest, IndexesOutsideTheTableRaise) {
  // On two rows and two columns an insertion accepts 0 to 2 and a deletion 0 to 1, so these are
  // the first values outside. GetCells(0, 2) asks for column 0 in row 2. Columns raise the same
  // message as rows.
  const std::function<void(TTableElement*)> edits[] = {
      [](TTableElement* t) { t->DeleteRow(2); },       [](TTableElement* t) { t->DeleteRow(-1); },
      [](TTableElement* t) { t->InsertRow(3, u""); },  [](TTableElement* t) { t->DeleteCol(2); },
      [](TTableElement* t) { t->DeleteCol(-1); },      [](TTableElement* t) { t->InsertCol(3, u"", u""); },
      [](TTableElement* t) { (void)t->GetCells(0, 2); }};
  for (const auto& edit : edits) {
    TTableElement* t = Build(kTwoByTwo);
    try {
      edit(t);
      ADD_FAILURE() << "no error";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), u"Table row index out of range");
    }
    // The index has to be checked before anything is changed, so a refused edit leaves the grid as
    // it was.
    EXPECT_EQ(Grid(t), "a@0 b@1 / c@0 d@1");
  }
}

TEST_F(TableEditTest, TooManyColumnsLeavesTheTableUnchanged) {
  String row;
  // One below the constant is the widest table accepted here: a single further column is refused,
  // at the front as well as at the end.
  for (int i = 0; i < kMaxTableColumns - 1; ++i) row += u"<td></td>";
  TTableElement* t = Build(u"<table><tr>" + row + u"</tr></table>");
  ASSERT_EQ(t->ColCount, kMaxTableColumns - 1);
  const String before = t->OuterHTML();
  for (int at : {0, kMaxTableColumns - 1}) {
    try {
      t->InsertCol(at, u"n", u"");
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Too many table columns");
    }
    EXPECT_EQ(t->OuterHTML(), before);
    EXPECT_EQ(t->ColCount, kMaxTableColumns - 1);
  }
  // Asks for just one column more than there is; the markup afterwards must show no partly added
  // column.
  EXPECT_THROW(t->SetColCount(kMaxTableColumns), Exception);
  EXPECT_EQ(t->OuterHTML(), before);
}

TEST_F(TableEditTest, ColCountOfATableWithoutRowsEnds) {
  // No row can take a cell, so the count cannot grow: the write stops
  // instead of adding col elements without end.
  TTableElement* t = Build(u"<table><thead></thead></table>");
  ASSERT_TRUE(t);
  // Reaching the checks below is part of the test, since a loop waiting for the count to become 3
  // would not return.
  t->SetColCount(3);
  EXPECT_EQ(t->ColCount, 0);
  EXPECT_EQ(t->RowCount, 0);
}

}  // namespace
}  // namespace ht::test
