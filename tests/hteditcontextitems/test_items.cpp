// The editor's toolbar item classes: the separators render, the stand-ins
// render nothing (so a panel leaves them out), and every class is found by
// its name after start-up.
#include <gtest/gtest.h>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"

namespace ht {
namespace {

TEST(EditContextItems, SeparatorsRenderStandInsAreLeftOut) {
  EditContextItemsStartup();
  EditContextItemsStartup();
  TObject editor;
  TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(&editor, nullptr));
  // The docked toolbar's first items, added by name as the editor does.
  for (const char16_t* name : {u"THtEditContexBold", u"THtEditContextSpace", u"THtEditContextItalic",
                               u"THtEditContextLineBreak", u"THtEditContextSpace", u"THtEditContextAddImage"}) {
    CHtEditContextItem c = FindEditContextItemClass(name);
    ASSERT_NE(c, nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
    p->Add(c);
  }
  // The space straight after the line break is refused.
  EXPECT_EQ(p->Count(), 5);
  EXPECT_EQ(p->Render(u""), String(EditContextStyle) + u"</style><div class=\"spacer\"> </div><br/>");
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
