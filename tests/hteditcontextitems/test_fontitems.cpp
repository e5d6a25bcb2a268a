// The font size and font family boxes on a headless editor: their lists,
// previews, choices and what they show for the caret.
#include "live_test_util.h"

#include <algorithm>

#include "base/datetime.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "framework/forms.h"
#include "htcanvas/fontcollection.h"
#include "htmlpars/serialize.h"
#include "htutils/faststringlist.h"

namespace ht::test {

// The measuring surface with a shared font collection of the test's own,
// handed out only while Families is set (the editor's document keeps the
// collection it got when it was made).
class TFamilyCanvasClass : public TProbeCanvasClass {
 public:
  using TProbeCanvasClass::TProbeCanvasClass;
  THtFontCollection* SharedFontCollection() const override {
    return Families ? Families : TProbeCanvasClass::SharedFontCollection();
  }
  static inline THtFontCollection* Families = nullptr;
};
class TFamilyCanvas : public TProbeCanvas {
  HT_CLASS(TFamilyCanvas, TFamilyCanvasClass)
 public:
  using TProbeCanvas::TProbeCanvas;
};
using TFamilyCanvasMeta = THtCanvasClassOf<TFamilyCanvas, TFamilyCanvasClass>;
HT_IMPLEMENT_CLASS(TFamilyCanvas, TFamilyCanvasMeta, TProbeCanvas)

namespace {

class FontItems : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    Load(String(kFlat) +
         u"<p>one <span style=\"font-size:10.5pt\">half</span> <span style=\"font-size:12pt\">twelve</span> "
         u"end</p></body></html>");
    editor->CarettoElement(TextOf(u"end"), 2, true, false);
  }
  void TearDown() override {
    FormatSettings().DecimalSeparator = u'.';
    TFamilyCanvasClass::Families = nullptr;
    SetFontListProvider(nullptr);
    LiveItemTest::TearDown();
  }
  TElement* Size(THtEditContextItem* Item, int N) { return Choice(Item, u"size", IntToStr(N)); }
  // The rows of a gallery's document that carry Attribute, in order.
  static std::vector<String> Rows(THtEditContextItem* Item, const String& Attribute) {
    std::vector<String> rows;
    for (TElement* e = Item->Submenu()->Document()->NextElement(); e; e = e->NextElement())
      if (e->HasAttribute(Attribute)) rows.push_back(e->GetAttribute(Attribute));
    return rows;
  }
};

// Fifteen sizes from 8 to 48, each row in its own size.
TEST_F(FontItems, SizeList) {
  MakeBar({THtEditContextFontSize::StaticClass()});
  auto* item = Item<THtEditContextFontSize>();
  Click(u"fontsize");
  ASSERT_TRUE(item->SubmenuShown());
  EXPECT_EQ(Rows(item, u"size"), (std::vector<String>{u"8", u"9", u"10", u"11", u"12", u"14", u"16", u"18", u"20",
                                                       u"22", u"24", u"26", u"28", u"36", u"48"}));
  const String html = item->Submenu()->Render(u"");
  EXPECT_NE(html.find(u"<style>div{max-width: 100px;}</style><div class=\"ecitem fade\" style=\"font-size: 8pt\" "
                      u"size=\"8\">8</div>"),
            String::npos);
  EXPECT_NE(html.find(u"<div class=\"ecitem fade\" style=\"font-size: 14pt\" size=\"14\">14</div>"), String::npos);
  Click(u"fontsize");
}

// The box shows the caret's size in points with at most one decimal, in
// the locale's separator.
TEST_F(FontItems, SizeBoxShowsTheCaretSize) {
  MakeBar({THtEditContextFontSize::StaticClass()});
  struct Case {
    const char16_t* text;
    Char separator;
    const char16_t* shown;
  } cases[] = {{u"half", u'.', u"10.5"}, {u"half", u',', u"10,5"}, {u"twelve", u',', u"12"}, {u"one", u'.', u"12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.shown));
    FormatSettings().DecimalSeparator = c.separator;
    editor->CarettoElement(TextOf(c.text), 2, true, false);
    bar->UpdateItemsState();
    EXPECT_EQ(Button(u"fontsize")->InnerHTML(), c.shown);
  }
}

// Resting on "24" sets the selection to 24 pt at once; a second click on
// the box puts it back with no undo step; clicking a size sets it as the
// editor's own step.
TEST_F(FontItems, SizePreviewAndChoice) {
  Select(0, 1, 0, 4);
  const String before = BodyHTML();
  MakeBar({THtEditContextFontSize::StaticClass()});
  auto* item = Item<THtEditContextFontSize>();
  Click(u"fontsize");
  ASSERT_NE(item->LastState(), nullptr);
  EXPECT_TRUE(Doc()->HideSelection);
  EXPECT_TRUE(editor->DisableHistory());
  Hover(item, Size(item, 24));
  EXPECT_NE(BodyHTML().find(u"24pt"), String::npos) << Narrow(BodyHTML());
  Click(u"fontsize");
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(Undos(), 0);
  EXPECT_FALSE(editor->DisableHistory());

  Select(0, 1, 0, 4);
  Click(u"fontsize");
  Hover(item, Size(item, 36));
  SubClick(item, Size(item, 24));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_NE(BodyHTML().find(u"24pt"), String::npos);
  EXPECT_EQ(BodyHTML().find(u"36pt"), String::npos);
  EXPECT_EQ(Undos(), 1);
  EXPECT_EQ(Button(u"fontsize")->InnerHTML(), u"24");
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

// A size that is no integer (a damaged gallery) is neither previewed nor
// applied.
TEST_F(FontItems, DamagedSizeRow) {
  Select(0, 1, 0, 4);
  const String before = BodyHTML();
  MakeBar({THtEditContextFontSize::StaticClass()});
  auto* item = Item<THtEditContextFontSize>();
  Click(u"fontsize");
  for (const char16_t* bad : {u"x", u"1e3", u"99999999999", u"12.5"}) {
    SCOPED_TRACE(Narrow(bad));
    TElement* row = Size(item, 24);
    ASSERT_NE(row, nullptr);
    row->SetAttribute(u"size", bad);
    Hover(item, row);
    EXPECT_FALSE(item->DocumentChanged());
    SubClick(item, row);
    EXPECT_TRUE(item->SubmenuShown());
    row->SetAttribute(u"size", u"24");
  }
  Click(u"fontsize");
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(Undos(), 0);
}

class FamilyItems : public FontItems {
 protected:
  void SetUp() override {
    FontItems::SetUp();
    families.reset(THtFontCollection::StaticClass()->Create(TFamilyCanvas::StaticClass(), true));
  }
  void TearDown() override {
    TFamilyCanvasClass::Families = nullptr;
    families.reset();
    FontItems::TearDown();
  }
  // Opens the family list of the first item with the collection in place.
  void OpenFamilies(const String& Id = u"font") {
    TFamilyCanvasClass::Families = families.get();
    Click(Id);
    TFamilyCanvasClass::Families = nullptr;
  }
  void AddFamilies(std::initializer_list<const char16_t*> Names) {
    for (const char16_t* n : Names) families->GetFont(n, 10, {});
  }
  TOwned<THtFontCollection> families;
};

// The short list: the first eight families in use, the six standard ones
// that are missing (compared without case), sorted without case, and the
// "..." row; a font-icon family is never listed. "..." expands the list to
// every installed family in a window at least 500 high.
TEST_F(FamilyItems, ShortAndExpandedList) {
  editor->SetCanvasClass(TFamilyCanvas::StaticClass());
  Load(String(kFlat) + u"<p>one two</p></body></html>");
  editor->CarettoElement(TextOf(u"one two"), 2, true, false);
  AddFamilies({u"Zeta", u"arial", u"FONTAWESOME", u"Beta", u"Gamma", u"delta", u"Epsilon", u"Eta", u"Theta",
               u"Iota", u"Kappa", u"Lambda"});
  TStringList inUse;
  families->GetFamilies(inUse);
  ASSERT_EQ(inUse.Count(), 12);
  TStringList expected;
  for (int i = 0; i < 8; ++i) expected.Add(inUse[i]);
  for (const char16_t* s : {u"Arial", u"Courier New", u"Times New Roman", u"Tahoma", u"Verdana", u"Calibri"})
    if (expected.IndexOf(s) < 0) expected.Add(s);
  expected.Sort();
  std::vector<String> names;
  for (int i = 0; i < expected.Count(); ++i)
    if (!SameText(expected[i], u"fontawesome")) names.push_back(expected[i]);

  MakeBar({THtEditContextFont::StaticClass()});
  auto* item = Item<THtEditContextFont>();
  OpenFamilies();
  ASSERT_TRUE(item->SubmenuShown());
  EXPECT_EQ(Rows(item, u"name"), names);
  EXPECT_NE(Choice(item, u"id", u"expand"), nullptr);
  ASSERT_NE(Choice(item, u"name", u"Tahoma"), nullptr);
  EXPECT_EQ(Choice(item, u"name", u"Tahoma")->OuterHTML(),
            u"<div class=\"ecitem fade\" name=\"Tahoma\" style=\"max-width:200px; padding: 4px 5px; font-size: 11pt;"
            u"font-family: 'Tahoma'\">Tahoma</div>");
  // "arial" is among the first eight or not; either way Arial is listed
  // once, in one case or the other.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const String& N) { return SameText(N, u"arial"); }), 1);

  std::vector<String> installed;
  SetFontListProvider([&](TStringList& List) {
    for (int i = 0; i < 1000; ++i) List.Add(u"Family " + IntToStr(i));
    List.Add(u"FontAwesome");
    List.Add(u"fontawesome");
  });
  SubClick(item, Choice(item, u"id", u"expand"));
  SetFontListProvider(nullptr);
  EXPECT_TRUE(item->SubmenuShown());
  const std::vector<String> rows = Rows(item, u"name");
  EXPECT_EQ(rows.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const String& A, const String& B) {
    return CompareText(A, B) < 0;
  }));
  EXPECT_EQ(Choice(item, u"id", u"expand"), nullptr);
  EXPECT_GE(item->Submenu()->Window()->Form()->Height(), 500);
  // It stays expanded when shown again.
  Click(u"font");
  SetFontListProvider([](TStringList& List) { List.Add(u"Only"); });
  Click(u"font");
  SetFontListProvider(nullptr);
  EXPECT_EQ(Rows(item, u"name"), std::vector<String>{u"Only"});
}

// A family name holding markup characters stays inside its row; a click
// applies the name exactly as the platform gave it.
TEST_F(FamilyItems, OddNamesAreEscaped) {
  const String odd = u"My \"Font\" <b>'s\\";
  SetFontListProvider([&](TStringList& List) { List.Add(odd); });
  MakeBar({THtEditContextFont::StaticClass()});
  auto* item = Item<THtEditContextFont>();
  Select(0, 1, 0, 4);
  OpenFamilies();
  SubClick(item, Choice(item, u"id", u"expand"));
  EXPECT_EQ(Rows(item, u"name"), std::vector<String>{odd});
  for (TElement* e = item->Submenu()->Document()->NextElement(); e; e = e->NextElement())
    EXPECT_NE(e->Tag(), u"b") << "no markup from a name";
  SetFontListProvider(nullptr);
  TElement* row = Choice(item, u"name", odd);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->InnerHTML(), HtmlEscape(odd));
  Hover(item, row);
  SubClick(item, row);
  EXPECT_EQ(editor->TextStyle.fFontName, odd);
  EXPECT_EQ(Undos(), 1);
  // The box shows the caret's family, escaped.
  EXPECT_EQ(Find(bar->Document(), u"class", u"fontname")->InnerHTML(), HtmlEscape(odd));
}

// The flexible box of a docked toolbar narrows in an editor narrower than
// 1000 pixels at 96 dots per inch.
TEST_F(FamilyItems, FlexibleBoxWidth) {
  struct Case {
    int width;
    bool docked;
    const char16_t* style;
  } cases[] = {{999, true, u"width:auto;min-width: 50px;"},
               {1000, true, u"min-width:110px;"},
               {600, false, u"min-width:110px;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    editor->SetBounds(0, 0, c.width, 300);
    MakeBar({THtEditContextFontFlex::StaticClass()}, c.docked);
    const String html = bar->Render(u"");
    EXPECT_NE(html.find(String(u"<div id=\"font\" class=\"ecbutton down fade\" style=\"") + c.style +
                        u"border:solid btnface 1px; padding-right:14px; text-align: left; \"><div "
                        u"class=\"fontname\">&nbsp;</div></div>"),
              String::npos);
  }
}

// Resting on a family previews it; closing puts the text back; a click
// sets it as one step and the box shows the caret's family.
TEST_F(FamilyItems, FamilyPreviewAndChoice) {
  SetFontListProvider([](TStringList& List) {
    List.Add(u"Alpha Sans");
    List.Add(u"Beta Serif");
  });
  Select(0, 1, 0, 4);
  const String before = BodyHTML();
  MakeBar({THtEditContextFont::StaticClass()});
  auto* item = Item<THtEditContextFont>();
  OpenFamilies();
  SubClick(item, Choice(item, u"id", u"expand"));
  Hover(item, Choice(item, u"name", u"Beta Serif"));
  EXPECT_NE(BodyHTML().find(u"Beta Serif"), String::npos);
  Click(u"font");
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(Undos(), 0);

  Select(0, 1, 0, 4);
  Click(u"font");
  Hover(item, Choice(item, u"name", u"Beta Serif"));
  SubClick(item, Choice(item, u"name", u"Alpha Sans"));
  EXPECT_EQ(BodyHTML().find(u"Beta Serif"), String::npos);
  EXPECT_NE(BodyHTML().find(u"Alpha Sans"), String::npos);
  EXPECT_EQ(Undos(), 1);
  EXPECT_EQ(Find(bar->Document(), u"class", u"fontname")->InnerHTML(), u"Alpha Sans");
  SetFontListProvider(nullptr);
}

}  // namespace
}  // namespace ht::test
