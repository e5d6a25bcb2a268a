// The editor's toolbar item classes: the separators render, the stand-ins
// render nothing (so a panel leaves them out), and every class is found by
// its name after start-up.
#include <gtest/gtest.h>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "htmledit/editor_test_util.h"

namespace ht {
namespace {

TEST(EditContextItems, SeparatorsRender) {
  EditContextItemsStartup();
  EditContextItemsStartup();
  TObject editor;
  TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(&editor, nullptr));
  // The docked toolbar's first items, added by name as the editor does.
  for (const char16_t* name : {u"THtEditContexBold", u"THtEditContextSpace", u"THtEditContextItalic",
                               u"THtEditContextLineBreak", u"THtEditContextSpace"}) {
    CHtEditContextItem c = FindEditContextItemClass(name);
    ASSERT_NE(c, nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
    p->Add(c);
  }
  // The space straight after the line break is refused.
  EXPECT_EQ(p->Count(), 4);
  EXPECT_EQ(p->Render(u""), String(EditContextStyle) +
                                u"</style><div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>"
                                u"<div class=\"spacer\"> </div><div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div><br/>");
  EXPECT_EQ(p->GetItem(1)->Id, u"spacer");
  EXPECT_EQ(p->GetItem(3)->Id, u"break");
  // The line break is a space by descent, but a class of its own for Add.
  EXPECT_TRUE(THtEditContextLineBreak::StaticClass()->InheritsFrom(THtEditContextSpace::StaticClass()));
  for (const char16_t* name : {u"THtEditContextImageAlignClear", u"THtEditContextFootnote", u"THtEditContextCopy",
                               u"THtEditContextMergeCells", u"THtEditContextSpellNext", u"THtEditContexSup"})
    EXPECT_NE(FindEditContextItemClass(name), nullptr);
}

}  // namespace
}  // namespace ht

namespace ht::test {
namespace {

using EditContextHTMLItem = EditorTest;

// The editor's items stand aside only while the caret is on an image and
// nothing is selected.
TEST_F(EditContextHTMLItem, ApplicableUnlessTheCaretIsOnAnImage) {
  CHtEditContextItem cls = THtEditContexBold::StaticClass();
  TObject other;
  EXPECT_TRUE(cls->IsApplicable(nullptr, false));
  EXPECT_TRUE(cls->IsApplicable(&other, false));
  EXPECT_TRUE(cls->IsApplicable(editor, false)) << "no caret element";

  Load(String(kFlat) + u"<p>ab<img src=\"x.png\" width=\"8\" height=\"8\">"
                       u"<svg width=\"8\" height=\"8\"></svg><span>cd</span></p>");
  struct Case {
    const char16_t* tag;
    bool selected, applicable;
  } cases[] = {{u"img", false, false}, {u"svg", false, false}, {u"span", false, true},
               {u"img", true, true}, {u"svg", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag, c.tag + std::char_traits<char16_t>::length(c.tag)) +
                 (c.selected ? " selected" : ""));
    TElement* e = ByTag(c.tag);
    ASSERT_NE(e, nullptr);
    editor->Selection()->Clear();
    editor->SetCurrent(e);
    if (c.selected) editor->Selection()->SelectAll();
    ASSERT_EQ(editor->Current(), e);
    EXPECT_EQ(cls->IsApplicable(editor, false), c.applicable);
    // The space is one of the editor's items too; the copy item is not.
    EXPECT_EQ(THtEditContextSpace::StaticClass()->IsApplicable(editor, true), c.applicable);
    EXPECT_TRUE(THtEditContextCopy::StaticClass()->IsApplicable(editor, true));
  }
}

// A panel that hides the text items leaves their fragments out and updates
// only the items that apply.
TEST_F(EditContextHTMLItem, PanelLeavesOutTextItemsOnAnImage) {
  EditContextItemsStartup();
  Load(String(kFlat) + u"<p>ab<img src=\"x.png\" width=\"8\" height=\"8\"></p>");
  TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(editor, nullptr));
  p->Add(THtEditContexBold::StaticClass())->Add(THtEditContextSpace::StaticClass());
  editor->SetCurrent(ByTag(u"img"));
  EXPECT_EQ(p->Render(u""), String(EditContextStyle) + u"</style>");
  editor->SetCurrent(Text(0));
  EXPECT_EQ(p->Render(u""), String(EditContextStyle) +
                                u"</style><div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>"
                                u"<div class=\"spacer\"> </div>");
}

// Editor is a checked cast of the panel's editor object.
TEST_F(EditContextHTMLItem, EditorIsACheckedCast) {
  TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(editor, nullptr));
  p->Add(THtEditContexBold::StaticClass());
  auto* item = static_cast<THtEditContextHTMLItem*>(p->GetItem(0));
  EXPECT_EQ(item->Editor(), editor);

  TObject other;
  TOwned<THtEditContextPanel> q(NewObject<THtEditContextPanel>(&other, nullptr));
  q->Add(THtEditContexBold::StaticClass());
  EXPECT_THROW(static_cast<THtEditContextHTMLItem*>(q->GetItem(0))->Editor(), EInvalidCast);

  TOwned<THtEditContextPanel> none(NewObject<THtEditContextPanel>(nullptr, nullptr));
  none->Add(THtEditContexBold::StaticClass());
  EXPECT_EQ(static_cast<THtEditContextHTMLItem*>(none->GetItem(0))->Editor(), nullptr);
}

// Which items act on the editor.
TEST(EditContextItemClasses, CopyAloneWorksWithoutTheEditor) {
  const CHtEditContextItem html = THtEditContextHTMLItem::StaticClass();
  EXPECT_FALSE(THtEditContextCopy::StaticClass()->InheritsFrom(html));
  for (CHtEditContextItem c :
       std::initializer_list<CHtEditContextItem>{THtEditContexBold::StaticClass(), THtEditContextSpace::StaticClass(), THtEditContextLineBreak::StaticClass(),
        THtEditContextImageAlignLeft::StaticClass(), THtEditContextSpellNext::StaticClass(),
        THtEditContextTextColor::StaticClass(), THtEditContextFootnote::StaticClass()})
    EXPECT_TRUE(c->InheritsFrom(html)) << StringToUTF8(c->ClassName());
}

}  // namespace
}  // namespace ht::test
