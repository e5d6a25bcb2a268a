// The insert-table button on a headless editor: the grid picker's caption
// and marks, the live preview table, its properties, commit and dismissal;
// merge and cell alignment buttons in cell mode.
#include "blockitems_test_util.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/table/tableelements.h"
#include "htmledit/table_model_check.h"
#include "editor/htmledit/editpredicates.h"
#include "htutils/strutils.h"
#include <utility>

namespace ht::test {
namespace {

class TableItemsTest : public BlockItemsTest {
 protected:
  THtEditContextPanel* Open() {
    item = Toolbar<THtEditContextAddTable>();
    ClickButton(item);
    EXPECT_TRUE(item->SubmenuShown());
    return item->Submenu();
  }
  // The grid cell at 1-based column and row.
  TElement* Grid(int Col, int Row) {
    TElement* main = ById(item->Submenu(), u"main");
    if (!main) return nullptr;
    for (TElement* e = main->NextElement(); e && e->HasAsParent(main); e = e->NextElement())
      if (auto* c = ObjectAs<TTableCell>(e); c && c->Row == Row - 1 && c->Col == Col - 1) return c;
    return nullptr;
  }
  void HoverGrid(int Col, int Row) { Hover(item->Submenu(), Grid(Col, Row)); }
  void ClickId(const String& Id) { Click(item->Submenu(), ById(item->Submenu(), Id)); }
  TTableElement* DocTable(int N = 0) { return ObjectAs<TTableElement>(ByTag(u"table", N)); }
  int CheckedGridCells() {
    int n = 0;
    for (int r = 1; r <= 8; ++r)
      for (int c = 1; c <= 10; ++c) n += IsChecked(Grid(c, r)) ? 1 : 0;
    return n;
  }

  THtEditContextAddTable* item = nullptr;
};

TEST_F(TableItemsTest, HoveringTheGridInsertsAndResizesAPreviewTable) {
  Load(String(kFlat) + u"<p>before</p><p>caret <b>here</b></p><p>after</p></body></html>");
  editor->SetCurrent(TextOf(u"caret "));
  THtEditContextPanel* sub = Open();
  ASSERT_NE(Grid(10, 8), nullptr);
  EXPECT_EQ(Grid(11, 1), nullptr) << "10 columns";
  EXPECT_EQ(Grid(1, 9), nullptr) << "8 rows";
  HoverGrid(3, 2);
  EXPECT_EQ(ById(sub, u"title")->InnerHTML(), u"3 x 2");
  EXPECT_EQ(CheckedGridCells(), 6);
  EXPECT_TRUE(IsChecked(Grid(3, 2)));
  EXPECT_FALSE(IsChecked(Grid(4, 2)));
  TTableElement* t = DocTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount, 2);
  EXPECT_EQ(t->ColCount, 3);
  // The caret's paragraph went into the first cell without its "p", in
  // place of the cell's placeholder.
  EXPECT_EQ(ByTag(u"td", 0)->InnerHTML(), u"caret <b>here</b>");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(ByTag(u"td", i)->InnerHTML(), u"&nbsp;") << i;
  EXPECT_EQ(ByTag(u"p", 0)->InnerHTML(), u"before");
  EXPECT_EQ(ByTag(u"p", 1)->InnerHTML(), u"after");
  // A fresh item's table: full width, collapsed, black border colour.
  EXPECT_EQ(t->GetAttribute(u"width"), u"100%");
  EXPECT_EQ(t->GetAttribute(u"cellspacing"), u"0");
  EXPECT_EQ(t->GetAttribute(u"cellpadding"), u"2");
  EXPECT_EQ(t->GetAttribute(u"bordercolor"), u"#000000");
  EXPECT_FALSE(t->HasAttribute(u"border"));
  const String style = FastReplace(t->GetAttribute(u"style"), u" ", u"");
  for (const char16_t* d : {u"width:100%", u"table-layout:fixed", u"border-collapse:collapse", u"border-color:#000000"})
    EXPECT_NE(style.find(d), String::npos) << U8(d) << " in " << U8(style);
  EXPECT_EQ(t->FStyle->TableLayout(), tlAuto) << "the inline style has table-layout auto";

  HoverGrid(10, 8);
  t = DocTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount, 8);
  EXPECT_EQ(t->ColCount, 10);
  EXPECT_EQ(TableModelFault(t, true), "");
  HoverGrid(1, 1);
  t = DocTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount, 1);
  EXPECT_EQ(t->ColCount, 1);
  EXPECT_EQ(ById(sub, u"title")->InnerHTML(), u"1 x 1");
  EXPECT_EQ(CheckedGridCells(), 1);
  EXPECT_EQ(ByTag(u"td", 0)->InnerHTML(), u"caret <b>here</b>") << "the content stays in the first cell";
  EXPECT_EQ(DocTable(1), nullptr);
}

// The pointer crosses the grid column by column, then rows, as a user
// picks 3 x 3 from an empty paragraph: the committed table declares no
// column widths, its columns come out equal, and the first cell holds one
// placeholder that the first typed character replaces.
TEST_F(TableItemsTest, APickedTableHasEqualColumnsAndOnePlaceholderPerCell) {
  Load(String(kFlat) + u"<p>&nbsp;</p></body></html>");
  editor->SetCurrent(TextOf(u"\u00A0"));
  Open();
  for (const auto& [c, r] : {std::pair{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}}) HoverGrid(c, r);
  Click(item->Submenu(), Grid(3, 3));
  TTableElement* t = DocTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ColCount, 3);
  EXPECT_EQ(t->RowCount, 3);
  EXPECT_EQ(ByTag(u"col"), nullptr) << U8(t->GetOuterHTML());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ByTag(u"td", i)->InnerHTML(), u"&nbsp;") << i;
  editor->Refresh(true);
  const float w = ByTag(u"td", 0)->CalcWidth();
  EXPECT_GT(w, 0);
  for (int i = 1; i < 3; ++i) EXPECT_NEAR(ByTag(u"td", i)->CalcWidth(), w, 1.0) << i;
  EXPECT_EQ(TableModelFault(t, true), "");
  ASSERT_TRUE(InDocument(editor->Current(), ByTag(u"td", 0)));
  for (Char ch : String(u"A1")) editor->AddChar(ch);
  EXPECT_EQ(ByTag(u"td", 0)->InnerHTML(), u"A1");
}

TEST_F(TableItemsTest, ClosingWithoutAGridClickLeavesTheDocumentAsItWas) {
  Load(String(kFlat) + u"<p>one</p><p>two</p></body></html>");
  editor->SetCurrent(TextOf(u"two"));
  const String before = BodyHTML();
  const int steps = UndoCount();
  Open();
  HoverGrid(2, 2);
  ClickId(u"s3");  // a property click on the preview table
  ASSERT_NE(DocTable(), nullptr);
  EXPECT_EQ(DocTable()->GetAttribute(u"border"), u"3");
  ClickButton(item);  // the second click closes the gallery
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(UndoCount(), steps);
  EXPECT_EQ(item->EditorElement, nullptr);
  EXPECT_FALSE(editor->DisableHistory());
}

TEST_F(TableItemsTest, AGridClickCommitsTableAndPropertiesAsOneStep) {
  Load(String(kFlat) + u"<p>one</p><p>two</p></body></html>");
  editor->SetCurrent(TextOf(u"two"));
  const String before = BodyHTML();
  const int steps = UndoCount();
  Open();
  HoverGrid(2, 3);
  ClickId(u"s2");
  ClickId(u"pp");
  ClickId(u"pp");
  EXPECT_EQ(item->CurrentPadding, 6);
  Click(item->Submenu(), ById(item->Submenu(), u"mp"));
  Click(item->Submenu(), ById(item->Submenu(), u"mp"));
  EXPECT_EQ(item->CurrentSpacing, 4);
  TTableElement* t = DocTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetAttribute(u"cellspacing"), u"4");
  EXPECT_EQ(t->GetAttribute(u"style").find(u"border-collapse:collapse"), String::npos) << "separate with spacing";
  Click(item->Submenu(), Grid(2, 3));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(UndoCount(), steps + 1);
  EXPECT_EQ(DocTable(), t);
  EXPECT_EQ(t->GetAttribute(u"border"), u"2");
  EXPECT_EQ(t->GetAttribute(u"cellpadding"), u"6");
  EXPECT_EQ(item->EditorElement, t) << "the item stays on the new table";
  EXPECT_FALSE(editor->DisableHistory());
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(TableItemsTest, PropertyControlsAndColours) {
  Load(String(kFlat) + u"<p>text</p></body></html>");
  editor->SetCurrent(TextOf(u"text"));
  THtEditContextPanel* sub = Open();
  EXPECT_TRUE(IsChecked(ById(sub, u"w100")));
  EXPECT_TRUE(IsChecked(ById(sub, u"m2"))) << "padding 2";
  HoverGrid(1, 1);
  TTableElement* t = DocTable();
  ASSERT_NE(t, nullptr);
  Click(sub, ByAttr(sub, u"style", u"background-color: #C00000"));
  EXPECT_EQ(item->CurrentColor, 0xFFC00000u);
  EXPECT_EQ(t->GetAttribute(u"bordercolor"), u"#c00000");
  ClickId(u"auto");
  EXPECT_EQ(t->GetAttribute(u"bordercolor"), u"#000000");
  AnswerColorDialog(false);
  ClickId(u"other");
  EXPECT_EQ(item->CurrentColor, 0xFF000000u) << "cancelled: the colour stays";
  AnswerColorDialog(true, 0xFF102030);
  ClickId(u"other");
  EXPECT_EQ(t->GetAttribute(u"bordercolor"), u"#102030");
  // A checked control is not read again; an unchecked one is.
  ClickId(u"w50");
  EXPECT_EQ(item->CurrentWidth, 50);
  EXPECT_EQ(t->GetAttribute(u"width"), u"50%");
  EXPECT_TRUE(IsChecked(ById(sub, u"w50")));
  item->CurrentWidth = 75;  // a value the control does not show
  ClickId(u"w50");
  EXPECT_EQ(item->CurrentWidth, 75);
  ClickId(u"wauto");
  EXPECT_EQ(item->CurrentWidth, 0);
  EXPECT_EQ(t->GetAttribute(u"width"), u"");
  ClickId(u"s0");
  EXPECT_FALSE(t->HasAttribute(u"border"));
  EXPECT_EQ(t->BorderWidth, 0);
  // Damaged controls: values that are no integers are ignored.
  TElement* bad = sub->Document()->CreateElement(u"div");
  sub->Document()->Body()->Add(bad);
  bad->SetAttribute(u"id", u"bad");
  bad->SetAttribute(u"w", u"thick");
  bad->SetAttribute(u"ww", u"x");
  const int w = item->CurrentLineWidth;
  EXPECT_NO_THROW(sub->OnElementClick(bad, mbLeft, {}));
  EXPECT_EQ(item->CurrentLineWidth, w);
  EXPECT_EQ(item->CurrentWidth, 0);
}

// A property click styles again only the controls whose check mark moved,
// and a click that moves none leaves the gallery's page alone.
TEST_F(TableItemsTest, PropertyChecksRestyleOnlyTheMarksThatMoved) {
  Load(String(kFlat) + u"<p>text</p></body></html>");
  editor->SetCurrent(TextOf(u"text"));
  THtEditContextPanel* sub = Open();
  HoverGrid(1, 1);
  THtDocument* gallery = sub->Document();
  ASSERT_NE(gallery, nullptr);
  int elements = 0;
  for (TElement* e = gallery->NextElement(); e; e = e->NextElement()) ++elements;
  ASSERT_TRUE(IsChecked(ById(sub, u"w100")));
  struct Case {
    const char16_t* id;
    bool movesMarks;
  } cases[] = {{u"w100", false}, {u"w50", true}, {u"w50", false}, {u"s4", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.id));
    const uint64_t pass = gallery->LayoutPass;
    const int64_t styled = TElement::StylesComputed;
    ClickId(c.id);
    EXPECT_TRUE(IsChecked(ById(sub, c.id)));
    const int64_t restyled = TElement::StylesComputed - styled;
    if (c.movesMarks) {
      EXPECT_NE(gallery->LayoutPass, pass) << "a moved mark may change a control's box";
    } else {
      EXPECT_EQ(gallery->LayoutPass, pass);
    }
    // The table page styled again by the click is much smaller than the
    // gallery: a whole restyle of the gallery shows here.
    EXPECT_LT(restyled, elements / 2) << "of " << elements;
  }
  EXPECT_FALSE(IsChecked(ById(sub, u"w100")));
  EXPECT_EQ(item->CurrentWidth, 50);
}

TEST_F(TableItemsTest, ASelectedTableIsEditedWithoutGridAndUndoneInOneStep) {
  Load(String(kFlat) + u"<table border=\"3\" cellpadding=\"4\" cellspacing=\"5\" width=\"75%\" "
                       u"style=\"border-color: #336699\"><tr><td>a</td><td>b</td></tr></table><p>x</p></body></html>");
  editor->SetCurrent(TextOf(u"a"));
  TDocSelection* sel = Doc()->Selection;
  sel->CellMode = true;
  sel->SetStartElement(ByTag(u"td", 0));
  sel->SetEndElement(ByTag(u"td", 1));
  item = Toolbar<THtEditContextAddTable>();
  EXPECT_EQ(item->EditorElement, DocTable());
  EXPECT_EQ(item->CurrentLineWidth, DocTable()->CellBorderWidth);
  EXPECT_EQ(item->CurrentSpacing, 5);
  EXPECT_EQ(item->CurrentColor, 0xFF336699u);
  item->UpdateState();
  EXPECT_EQ(item->CurrentPadding, 4);
  EXPECT_EQ(item->CurrentWidth, 75);
  const String before = BodyHTML();
  const int steps = UndoCount();
  ClickButton(item);
  THtEditContextPanel* sub = item->Submenu();
  EXPECT_EQ(ById(sub, u"main"), nullptr) << "no grid";
  ClickId(u"m5");
  ClickId(u"auto");
  EXPECT_EQ(DocTable()->GetAttribute(u"cellpadding"), u"12");
  ClickButton(item);
  EXPECT_EQ(DocTable()->GetAttribute(u"cellpadding"), u"12") << "kept on closing";
  EXPECT_EQ(UndoCount(), steps + 1);
  EXPECT_EQ(editor->RedoHistory->Count(), 0);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(TableItemsTest, TheSelectedTablesWidthKind) {
  struct Case {
    const char16_t* attrs;
    int width;
  } cases[] = {{u"", 0}, {u" width=\"50%\"", 50}, {u" style=\"width: 33.4%\"", 33}, {u" width=\"300\"", -1},
               {u" style=\"width: 10em\"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.attrs));
    toolbar.reset();
    Load(String(kFlat) + u"<table" + c.attrs + u"><tr><td>a</td><td>b</td></tr></table></body></html>");
    editor->SetCurrent(TextOf(u"a"));
    TDocSelection* sel = Doc()->Selection;
    sel->CellMode = true;
    sel->SetStartElement(ByTag(u"td", 0));
    sel->SetEndElement(ByTag(u"td", 1));
    item = Toolbar<THtEditContextAddTable>();
    item->UpdateState();
    EXPECT_EQ(item->CurrentWidth, c.width);
  }
}

TEST_F(TableItemsTest, NoPreviewWhereATableCannotGo) {
  struct Case {
    const char* name;
    const char16_t* body;
    const char16_t* caret;  // text of the caret; nullptr: none
    bool inserted;
  } cases[] = {
      {"no caret", u"<p>text</p>", nullptr, false},
      {"row group caret", u"<table><tbody id=\"g\"><tr><td>c</td></tr></tbody></table>", u"", false},
      {"text in the body", u"loose", u"loose", true},
      {"text in a cell", u"<table><tr><td>cell</td></tr></table>", u"cell", true},
      {"list item", u"<ul><li>item</li></ul>", u"item", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolbar.reset();
    Load(String(kFlat) + c.body + u"</body></html>");
    const int tables = ByTag(u"table") ? 1 : 0;
    if (c.caret && *c.caret)
      editor->SetCurrent(TextOf(c.caret));
    else if (c.caret)
      editor->SetCurrent(ByTag(u"tbody"));
    else
      editor->SetCurrent(nullptr);
    Open();
    HoverGrid(2, 2);
    EXPECT_EQ(ByTag(u"table", tables) != nullptr, c.inserted);
    // The document saves and parses back as itself.
    const String html = Doc()->OuterHTML();
    for (int i = 0; ByTag(u"table", i); ++i) EXPECT_EQ(TableModelFault(DocTable(i), true), "");
    Load(html);
    EXPECT_EQ(Doc()->OuterHTML(), html);
  }
}

TEST_F(TableItemsTest, MergeAndAlignmentShowOnlyInCellMode) {
  Load(String(kFlat) + u"<table><tr><td style=\"vertical-align: middle\">a</td><td>b</td></tr></table></body></html>");
  editor->SetCurrent(TextOf(u"a"));
  for (CHtEditContextItem c : {THtEditContextMergeCells::StaticClass(), THtEditContexAlignTop::StaticClass(),
                               THtEditContexAlignMiddle::StaticClass(), THtEditContexAlignBottom::StaticClass()})
    EXPECT_FALSE(c->IsApplicable(editor, false)) << U8(String(c->ClassName()));
  TDocSelection* sel = Doc()->Selection;
  sel->CellMode = true;
  sel->SetStartElement(ByTag(u"td", 0));
  sel->SetEndElement(ByTag(u"td", 1));
  toolbar.reset(NewObject<THtEditContextPanel>(editor, nullptr));
  toolbar->Add(THtEditContextMergeCells::StaticClass())
      ->Add(THtEditContexAlignTop::StaticClass())
      ->Add(THtEditContexAlignMiddle::StaticClass())
      ->Add(THtEditContexAlignBottom::StaticClass());
  toolbar->Show(0, 0);
  auto active = [&](const char16_t* Id) { return ById(toolbar.get(), Id)->HasClass(u"active"); };
  struct Case {
    TVAlign align;
    const char16_t* active;
  } cases[] = {{vaTop, u"aligntop"}, {vaMiddle, u"alignmiddle"}, {vaBottom, u"alignbottom"}, {vaBaseLine, nullptr}};
  for (const Case& c : cases) {
    editor->TextStyle.fVAlign = c.align;
    toolbar->UpdateItemsState();
    int n = 0;
    for (const char16_t* id : {u"aligntop", u"alignmiddle", u"alignbottom"}) {
      n += active(id) ? 1 : 0;
      if (c.active) {
        EXPECT_EQ(active(id), String(id) == c.active) << U8(id);
      }
    }
    EXPECT_EQ(n, c.active ? 1 : 0);
  }
  editor->TextStyle.fVAlign = vaMiddle;
  const String before = BodyHTML();
  const int steps = UndoCount();
  Click(toolbar.get(), ById(toolbar.get(), u"alignmiddle"));
  EXPECT_EQ(BodyHTML(), before) << "the active alignment again";
  EXPECT_EQ(UndoCount(), steps);
  Click(toolbar.get(), ById(toolbar.get(), u"aligntop"));
  EXPECT_NE(ByTag(u"td", 1)->GetAttribute(u"style").find(u"top"), String::npos);
  Click(toolbar.get(), ById(toolbar.get(), u"mergecells"));
  EXPECT_EQ(ByTag(u"td", 1), nullptr) << "merged into one cell";
}

}  // namespace
}  // namespace ht::test
