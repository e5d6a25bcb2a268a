// The list style gallery and the indentation buttons on a headless editor.
#include "live_test_util.h"

namespace ht::test {
namespace {

class ListItems : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    Load(String(kFlat) + u"<p>alpha</p><p>beta</p></body></html>");
    editor->CarettoElement(TextOf(u"beta"), 2, true, false);
    before = BodyHTML();
    MakeBar({THtEditContextListStyle::StaticClass(), THtEditContextDecreaseIndent::StaticClass(),
             THtEditContextIncreaseIndent::StaticClass()});
    item = Item<THtEditContextListStyle>();
  }
  TElement* Tile(const String& Type) { return Choice(item, u"listtype", Type); }
  THtEditContextListStyle* item = nullptr;
  String before;
};

// Nine tiles, bulleted first, each a sample list of its kind.
TEST_F(ListItems, GalleryTiles) {
  Click(u"list");
  ASSERT_TRUE(item->SubmenuShown());
  const String html = item->Submenu()->Render(u"");
  EXPECT_NE(html.find(u"<div class=\"eclistbox fade\" style=\"min-width:60px\" listtype=\"circle\"><ul "
                      u"style=\"list-style-type: circle\"><li>- - -</li><li>- - -</li><li>- - -</li></ul></div>"),
            String::npos);
  const char16_t* types[] = {u"none",    u"circle",      u"disc",        u"square",     u"decimal",
                             u"lower-alpha", u"lower-roman", u"upper-alpha", u"upper-roman"};
  size_t at = 0;
  int tiles = 0;
  for (const char16_t* t : types) {
    SCOPED_TRACE(Narrow(t));
    const size_t p = html.find(String(u"listtype=\"") + t + u"\"><", at);
    ASSERT_NE(p, String::npos);
    at = p + 1;
    ++tiles;
    const String tag = html.substr(p + 13 + std::char_traits<char16_t>::length(t), 2);
    EXPECT_EQ(tag, tiles <= 4 ? u"ul" : u"ol");
  }
  EXPECT_EQ(tiles, 9);
  Click(u"list");
}

// Resting on a tile makes the caret's paragraph a list of that kind;
// leaving puts the paragraph back; a click applies it as the editor's own
// step; a click beside the tiles only closes the gallery.
TEST_F(ListItems, TilesPreviewAndApply) {
  Click(u"list");
  Hover(item, Tile(u"upper-roman"));
  TElement* ol = ByTag(u"ol");
  ASSERT_NE(ol, nullptr);
  EXPECT_NE(ol->GetAttribute(u"style").find(u"list-style-type"), String::npos);
  EXPECT_NE(ol->OuterHTML().find(u"upper-roman"), String::npos);
  EXPECT_EQ(Undos(), 0);
  Click(u"list");
  EXPECT_EQ(BodyHTML(), before);

  Click(u"list");
  Hover(item, Tile(u"upper-roman"));
  Hover(item, Tile(u"none"));
  SubClick(item, Tile(u"none"));
  EXPECT_FALSE(item->SubmenuShown());
  TElement* ul = ByTag(u"ul");
  ASSERT_NE(ul, nullptr);
  EXPECT_EQ(ByTag(u"ol"), nullptr);
  EXPECT_NE(ul->OuterHTML().find(u"list-style-type:none"), String::npos) << Narrow(ul->OuterHTML());
  EXPECT_EQ(ByTag(u"li")->FStyle->ListStyleType(), lstNone);
  EXPECT_EQ(Undos(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);

  // Inside a list, a new style changes the whole list, and leaving puts
  // the list back.
  Load(String(kFlat) + u"<ul><li>one</li><li>two</li></ul></body></html>");
  editor->CarettoElement(TextOf(u"two"), 2, true, false);
  const String list = BodyHTML();
  MakeBar({THtEditContextListStyle::StaticClass()});
  item = Item<THtEditContextListStyle>();
  Click(u"list");
  ASSERT_NE(item->LastState(), nullptr);
  EXPECT_EQ(item->LastState()->TagIndex, 1) << "the list, not the item";
  Hover(item, Tile(u"decimal"));
  EXPECT_NE(ByTag(u"ol"), nullptr);
  SubClick(item, item->Submenu()->Document()->Body());
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(BodyHTML(), list);
  EXPECT_EQ(Undos(), 0);
}

// Whole selected table cells leave out the three buttons; the indentation
// buttons nest and unnest.
TEST_F(ListItems, CellModeAndIndentation) {
  const CHtEditContextItem classes[] = {THtEditContextListStyle::StaticClass(),
                                        THtEditContextIncreaseIndent::StaticClass(),
                                        THtEditContextDecreaseIndent::StaticClass()};
  for (CHtEditContextItem c : classes) EXPECT_TRUE(c->IsApplicable(editor, false));
  editor->Selection()->CellMode = true;
  for (CHtEditContextItem c : classes) EXPECT_FALSE(c->IsApplicable(editor, false)) << StringToUTF8(c->ClassName());
  editor->Selection()->CellMode = false;

  Click(u"increase-indent");
  EXPECT_NE(BodyHTML(), before);
  EXPECT_EQ(Undos(), 1);
  Click(u"decrease-indent");
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(Undos(), 2);
}

}  // namespace
}  // namespace ht::test
