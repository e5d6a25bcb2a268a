// The style book and the text style gallery on a headless editor: tiles
// drawn with the document's own style sheets, block and inline previews,
// the commit and new styles made from the caret's format.
#include "blockitems_test_util.h"
#include "htmldraw/interaction/docselection.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class StyleItemsTest : public BlockItemsTest {
 protected:
  void TearDown() override {
    // Styles a test created go with the book; the next start-up makes the
    // ten defaults again.
    BlockItemsTest::TearDown();
    StyleBookShutdown();
    StyleBookStartup();
  }
  THtEditContextPanel* Open() {
    item = Toolbar<THtEditContextTextStyle>();
    ClickButton(item);
    EXPECT_TRUE(item->SubmenuShown());
    return item->Submenu();
  }
  TElement* Tile(const String& Name) { return ByAttr(item->Submenu(), u"name", Name); }
  void Rest(const String& Name) { Hover(item->Submenu(), Tile(Name)); }

  THtEditContextTextStyle* item = nullptr;
};

TEST_F(StyleItemsTest, TheBookHoldsTenDefaultsAndTheGalleryDrawsThemWithTheDocumentsLook) {
  ASSERT_NE(HtStyleBook, nullptr);
  ASSERT_EQ(HtStyleBook->Count(), 10);
  EXPECT_EQ(HtStyleBook->GetItem(7)->Attr, u"type=\"cite\"");
  EXPECT_FALSE(HtStyleBook->GetItem(9)->IsBlock);
  Load(u"<html><head><style>body {font-family: Calibri; font-size: 16px}</style></head><body><p>text</p></body>"
       u"</html>");
  editor->SetCurrent(TextOf(u"text"));
  THtEditContextPanel* sub = Open();
  const String html = static_cast<THtEditContextStyleList*>(sub->GetItem(0))->Render();
  EXPECT_NE(html.find(u"<div class=\"eclistbox fade\" name=\"Quote\" id=\"_style\" attrs=\"type=&quot;cite&quot;\" "
                      u"styles=\"\"><div class=\"_tsname\">Quote <span style=\"font-size: 10px; position: absolute; "
                      u"right: 4px; bottom: 1px; color: gray\">Calibri 12</span></div><blockquote style=\"margin-top: "
                      u"2px; line-height: 35px; \" type=\"cite\">ABC abc</blockquote></div>"),
            String::npos);
  EXPECT_EQ(html.find(u"<style>body {font-family: Calibri; font-size: 16px}\r\nbody {margin: 0; padding: 0; }"), 0u);
  int tiles = 0;
  for (TElement* e = sub->Document()->NextElement(); e; e = e->NextElement())
    tiles += e->GetAttribute(u"id") == u"_style" ? 1 : 0;
  EXPECT_EQ(tiles, 10);
  ASSERT_NE(ById(sub, u"createstyle"), nullptr);
  EXPECT_EQ(ById(sub, u"createstyle")->InnerHTML(), u"Create style");
}

TEST_F(StyleItemsTest, BlockPreviewsRestoreBeforeEachOtherAndClosingRestoresThePara) {
  Load(String(kFlat) + u"<p>one</p><p>two</p></body></html>");
  editor->SetCurrent(TextOf(u"two"));
  const String before = BodyHTML();
  Open();
  Rest(u"Header 2");
  EXPECT_EQ(BodyHTML(), u"<p>one</p><h2>two</h2>");
  Rest(u"Quote");
  EXPECT_EQ(BodyHTML(), u"<p>one</p><blockquote type=\"cite\">two</blockquote>");
  Rest(u"Header 1");
  EXPECT_EQ(BodyHTML(), u"<p>one</p><h1>two</h1>") << "no attribute of the quote stays";
  ClickButton(item);
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(StyleItemsTest, TheCommitKeepsExactlyTheClickedTile) {
  Load(String(kFlat) + u"<p>one</p><p>two</p></body></html>");
  editor->SetCurrent(TextOf(u"two"));
  const String before = BodyHTML();
  const int steps = UndoCount();
  Open();
  Rest(u"Quote");
  Click(item->Submenu(), Tile(u"Header 2"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(BodyHTML(), u"<p>one</p><h2>two</h2>");
  EXPECT_EQ(UndoCount(), steps + 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(StyleItemsTest, InlinePreviewWrapsTheSelectionAndIsUndoneFirst) {
  Load(String(kFlat) + u"<p>some words here</p></body></html>");
  SelectIn(u"some words here", 6, 11);
  const String before = BodyHTML();
  Open();
  Rest(u"Marked");
  EXPECT_EQ(BodyHTML(), u"<p>some <mark>words</mark> here</p>");
  EXPECT_TRUE(item->NeedRestore);
  Rest(u"Header 1");
  EXPECT_EQ(BodyHTML(), u"<h1>some words here</h1>");
  EXPECT_FALSE(item->NeedRestore);
  ClickButton(item);
  EXPECT_EQ(BodyHTML(), before);
}

// Resting on tiles of a long document's middle paragraph and closing the
// gallery: whole-document layouts per hover (a block tile restyles that
// paragraph alone, the one before it put back first; an inline tile wraps
// the selected word) and per restore, and the boxes of a whole pass after
// each.
TEST_F(StyleItemsTest, HoversAndTheRestoreLayOutOnlyThePreviewedParagraph) {
  String body = u"<style>p{margin:1em 0}</style>";
  for (int i = 0; i < 300; ++i) body += u"<p>para " + IntToStr(i) + u" some words</p>";
  Load(String(kFlat) + body + u"</body></html>");
  SelectIn(u"para 150 some words", 10, 14);
  const String before = BodyHTML();
  Paint();
  const int beforeOpen = Doc()->Layouts;
  Open();
  Paint();
  EXPECT_EQ(Doc()->Layouts - beforeOpen, 0) << "opening the gallery";
  auto agrees = [&] {
    const std::string local = BoxDump(Doc(), true);
    Doc()->RecalcIndexes();
    Doc()->RecalcStyles();
    Doc()->Recalc();
    EXPECT_EQ(local, BoxDump(Doc(), true));
  };
  const struct {
    const char16_t* Tile;  // nil: the gallery closes
    int Layouts;
  } steps[] = {{u"Header 2", 0}, {u"Quote", 0}, {u"Marked", 0}, {u"Header 1", 0}, {nullptr, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Tile ? U8(step.Tile) : std::string("restore"));
    const int layouts = Doc()->Layouts;
    if (step.Tile)
      Rest(step.Tile);
    else
      ClickButton(item);
    EXPECT_EQ(Doc()->Layouts - layouts, step.Layouts);
    agrees();
  }
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(StyleItemsTest, BlockStylesLeaveTextInACellAlone) {
  Load(String(kFlat) + u"<table><tr><td>cell text</td></tr></table></body></html>");
  editor->SetCurrent(TextOf(u"cell text"));
  const String before = BodyHTML();
  Open();
  for (const char16_t* name : {u"Header 1", u"Pre", u"Quote", u"Normal"}) {
    Rest(name);
    EXPECT_EQ(BodyHTML(), before) << U8(name);
  }
}

TEST_F(StyleItemsTest, HiddenWhileCellsAreSelected) {
  Load(String(kFlat) + u"<table><tr><td>a</td><td>b</td></tr></table></body></html>");
  editor->SetCurrent(TextOf(u"a"));
  EXPECT_TRUE(THtEditContextTextStyle::StaticClass()->IsApplicable(editor, false));
  TDocSelection* sel = Doc()->Selection;
  sel->CellMode = true;
  sel->SetStartElement(ByTag(u"td", 0));
  sel->SetEndElement(ByTag(u"td", 1));
  EXPECT_FALSE(THtEditContextTextStyle::StaticClass()->IsApplicable(editor, false));
  toolbar.reset(NewObject<THtEditContextPanel>(editor, nullptr));
  toolbar->Add(THtEditContextTextStyle::StaticClass());
  EXPECT_EQ(toolbar->Render(u"").find(u"textstyle"), String::npos);
}

TEST_F(StyleItemsTest, CreateStyleTakesTheCaretsFormat) {
  Load(String(kFlat) + u"<p>plain <b style=\"color: #ff0000\">bold red</b> text</p></body></html>");
  SelectIn(u"bold red", 2, 4);
  THtEditContextPanel* sub = Open();
  // Cancelled: nothing is added.
  HP().QueueInputQuery(std::nullopt);
  Click(sub, ById(sub, u"createstyle"));
  EXPECT_EQ(HtStyleBook->Count(), 10);
  ASSERT_FALSE(HP().QueriesAsked.empty());
  EXPECT_EQ(HP().QueriesAsked.back().Caption, u"Create style");
  EXPECT_EQ(HP().QueriesAsked.back().Prompts, std::vector<String>{u"Enter style name"});

  HP().QueueInputQuery(std::vector<String>{u"Alert"});
  Click(sub, ById(sub, u"createstyle"));
  ASSERT_EQ(HtStyleBook->Count(), 11);
  const THtStyleBookItem* s = HtStyleBook->GetItem(10);
  EXPECT_EQ(s->Name, u"Alert");
  EXPECT_EQ(s->Tag, u"");
  EXPECT_EQ(s->Style, u"color: #ff0000;font-weight: bold;");
  EXPECT_TRUE(item->SubmenuShown()) << "the gallery stays open";
  TElement* tile = Tile(u"Alert");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->NextElement() ? ObjectAs<TElement>(tile->Parent()->GetNode(tile->ChildIndex() + 1)) : nullptr,
            ById(sub, u"createstyle"));
  EXPECT_NE(tile->OuterHTML().find(u"right: 0px; bottom: 1px; color: gray\"></span>"), String::npos)
      << U8(tile->OuterHTML());

  // The user's style applies its declarations to the selection; a click
  // keeps them in a span.
  Load(String(kFlat) + u"<p>some words here</p></body></html>");
  SelectIn(u"some words here", 6, 11);
  toolbar.reset();
  sub = Open();
  Rest(u"Alert");
  EXPECT_EQ(ByTag(u"mark"), nullptr);
  ASSERT_NE(ByTag(u"span"), nullptr);
  EXPECT_EQ(ByTag(u"span")->InnerHTML(), u"words");
  Click(sub, Tile(u"Alert"));
  ASSERT_NE(ByTag(u"span"), nullptr);
  EXPECT_NE(ByTag(u"span")->GetAttribute(u"style").find(u"bold"), String::npos);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>some words here</p>");
}

TEST_F(StyleItemsTest, NamesOfAnyTextAreEscapedAndManyStylesAllShow) {
  Load(String(kFlat) + u"<p>text</p></body></html>");
  editor->SetCurrent(TextOf(u"text"));
  const String longName(10000, u'n');
  const String names[] = {u"", u"   ", u"a \"quoted\" <b>name</b> & more", longName};
  for (const String& n : names) HtStyleBook->Add(n, u"", u"", u"color: red", false);
  for (int i = 0; i < 1000; ++i) HtStyleBook->Add(u"style " + IntToStr(i), u"", u"", u"", false);
  THtEditContextPanel* sub = Open();
  TElement* odd = Tile(u"a \"quoted\" <b>name</b> & more");
  ASSERT_NE(odd, nullptr) << "the name survives as the attribute's value";
  EXPECT_EQ(ByTag(u"b"), nullptr);
  EXPECT_EQ(sub->Document()->XPath(u"//b")->Count(), 0) << "no markup from a name";
  EXPECT_NE(Tile(longName), nullptr);
  int tiles = 0;
  for (TElement* e = sub->Document()->NextElement(); e; e = e->NextElement())
    tiles += e->GetAttribute(u"id") == u"_style" ? 1 : 0;
  EXPECT_EQ(tiles, 1014);
  EXPECT_NE(Tile(u"style 999"), nullptr);
}

}  // namespace
}  // namespace ht::test
