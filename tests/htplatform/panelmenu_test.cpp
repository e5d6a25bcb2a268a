/*
 * Checks how the entries of a page's popup-menu element are merged into a menu that has items of
 * its own, and how a chosen entry runs its script. The fixture parses a page where P shares a
 * parent with a popup-menu and Q does not, so the element under the pointer decides what
 * AddPageMenuItems adds. The tag on the added items is what tells them from the menu's own.
 */
#include <gtest/gtest.h>

#include "htmldraw/dom/scriptadapter.h"
#include "htmlpars/node.h"
#include "support/markup_environment.h"
#include "htplatform/panelmenu.h"

namespace ht {
namespace {

class TRecordingAdapter : public THtScriptAdapter {
 public:
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Runs.push_back(Event + u" " + Script);
    (void)Element;
  }
  std::vector<String> Runs;
};

class PageMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    Doc.Parse(
        u"<html><body><div id=a><popup-menu><item caption=Copy name=miCopy onclick='copy()'>"
        u"</item> text <item caption=Paste></item></popup-menu><p id=p>x</p></div>"
        u"<p id=q>y</p></body></html>");
    P = Doc.FindNodebyAttr(u"p", u"id", u"p");
    Q = Doc.FindNodebyAttr(u"p", u"id", u"q");
    ASSERT_TRUE(P && Q);
    for (const char16_t* Own : {u"Own 1", u"Own 2"}) Menu.Add()->Text = Own;
  }
  // "text|tag" of every item.
  std::vector<String> Items() {
    std::vector<String> R;
    for (int i = 0; i < Menu.Count(); i++)
      R.push_back(Menu.Items(i)->Text + u"|" + IntToStr(Menu.Items(i)->Tag));
    return R;
  }

  THtmlNode Doc;
  THtNode *P = nullptr, *Q = nullptr;
  TPopupMenu Menu;
};

TEST_F(PageMenu, EntriesReplacedOnEveryPopup) {
  THtNode* Origin = P;
  // Origin is captured by reference, so assigning Q to it later changes what the next popup shows.
  Menu.OnPopup = [&](TObject*) { AddPageMenuItems(Menu, Origin, nullptr); };
  Menu.Popup(10, 20);
  Menu.Popup(10, 20);
  const String T = IntToStr(PageMenuItemTag);
  // After two popups the page entries appear once: those of the first were removed by the second.
  // The separator carries the tag too, so it goes with them, and the loose text between the items
  // makes no entry.
  EXPECT_EQ(Items(), (std::vector<String>{u"Own 1|0", u"Own 2|0", u"-|" + T, u"Copy|" + T,
                                          u"Paste|" + T}));
  EXPECT_EQ(Menu.Items(3)->Name, u"miCopy");
  // The onclick script travels in HelpKeyword, from where RunPageMenuItem can get it with just the
  // item.
  EXPECT_EQ(Menu.Items(3)->HelpKeyword, u"copy()");
  EXPECT_EQ(Menu.PopupCount, 2);
  // Over an element without a "popup-menu" up its chain only the own items
  // stay.
  Origin = Q;
  Menu.Popup(0, 0);
  EXPECT_EQ(Items(), (std::vector<String>{u"Own 1|0", u"Own 2|0"}));
  // A menu without items of its own gets no separator.
  TPopupMenu Bare;
  AddPageMenuItems(Bare, P, nullptr);
  ASSERT_EQ(Bare.Count(), 2);
  EXPECT_EQ(Bare.Items(0)->Text, u"Copy");
}

TEST_F(PageMenu, ChosenEntryRunsItsScript) {
  TRecordingAdapter Adapter;
  // The sender is the clicked item itself, which the cast relies on.
  AddPageMenuItems(Menu, P, [&](TObject* Sender) {
    RunPageMenuItem(&Adapter, nullptr, *static_cast<TMenuItem*>(Sender));
  });
  Menu.Items(3)->Click();
  Menu.Items(4)->Click();  // no onclick: nothing runs
  EXPECT_EQ(Adapter.Runs, std::vector<String>{u"click copy()"});
  RunPageMenuItem(nullptr, nullptr, *Menu.Items(3));  // no adapter: nothing
}

}  // namespace
}  // namespace ht
