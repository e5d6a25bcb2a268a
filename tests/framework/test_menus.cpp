// Menu items with sub-items: owned by their item, found by index, cleared
// together, and each runs its own click handler.
#include <gtest/gtest.h>

#include "framework/framework.h"
#include "framework/menus.h"

namespace ht {
namespace {

TEST(MenuItems, SubItemsAreOwnedAndIndexed) {
  TPopupMenu popup;
  TMenuItem* top = popup.Add();
  top->Text = u"Insert";
  std::vector<String> clicked;
  auto record = [&](TObject* S) { clicked.push_back(static_cast<TMenuItem*>(S)->Text); };
  for (const char16_t* t : {u"Date", u"Name"}) {
    TMenuItem* i = top->Add();
    i->Text = t;
    i->OnClick = record;
  }
  TMenuItem* deeper = top->Items(1)->Add();
  deeper->Text = u"First";
  deeper->OnClick = record;
  ASSERT_EQ(top->Count(), 2);
  EXPECT_EQ(top->Items(0)->Text, u"Date");
  EXPECT_EQ(top->Items(1)->Items(0), deeper);
  for (int bad : {-1, 2, 1 << 30}) EXPECT_EQ(top->Items(bad), nullptr) << bad;
  top->Click();  // no handler: nothing runs
  deeper->Click();
  top->Items(0)->Click();
  EXPECT_EQ(clicked, (std::vector<String>{u"First", u"Date"}));
  // Clearing frees the whole sub-tree (the sanitizer sees a leak or a
  // double free); the item itself stays usable.
  top->Clear();
  EXPECT_EQ(top->Count(), 0);
  EXPECT_EQ(top->Items(0), nullptr);
  top->Add()->Text = u"Again";
  EXPECT_EQ(top->Items(0)->Text, u"Again");
  EXPECT_EQ(popup.Count(), 1);
}

}  // namespace
}  // namespace ht
