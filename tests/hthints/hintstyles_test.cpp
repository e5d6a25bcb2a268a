// The hint style sheet: registered once, added to documents that use a
// position class, and giving the bubble its text, colours and visibility.
#include <gtest/gtest.h>

#include "hthints/hthints.h"
#include "htmlcss/customfonts.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htutils/faststringlist.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class HintStyles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    HtHintsStartup();
  }
  void Load(const String& Html) {
    doc = NewDocument();
    doc->Parse(Html, heUTF16, 0);
  }
  TElement* ById(const String& Id) { return static_cast<TElement*>(doc->FindNodebyAttr(u"", u"id", Id)); }
  TOwned<THtDocument> doc;
};

TEST_F(HintStyles, TheSheetIsRegisteredOnceUnderTheEightPositionClasses) {
  HtHintsStartup();
  int found = 0;
  const THtObjectList* list = TCSSExtension::Extensions();
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < list->Count(); ++i)
    if (static_cast<TCSSExtension*>(list->Items(i))->KeyClasses == HintKeyClasses()) ++found;
  EXPECT_EQ(found, 1);
  EXPECT_EQ(HintKeyClasses().size(), 8u);
  EXPECT_EQ(HintKeyClasses().front(), u"hint--top-left");
  EXPECT_EQ(HintKeyClasses().back(), u"hint--bottom-right");
  // The whole sheet parses: the classes of every rule group are there.
  TCSSStyleSheet sheet;
  sheet.Parse(HintStyleSheet(), -1, false);
  TStringList classes;
  sheet.GetAllClasses(&classes);
  for (const char16_t* c : {u"hint--top", u"hint--bottom-right", u"hint--small", u"hint--large", u"hint--error",
                            u"hint--warning", u"hint--info", u"hint--success", u"hint--always", u"hint--rounded",
                            u"hint--no-animate", u"hint--bounce", u"hint--no-shadow"})
    EXPECT_GE(classes.IndexOf(c), 0) << StringToUTF8(c);
}

TEST_F(HintStyles, APositionClassBringsTheBubbleWithItsTextColoursAndHoverState) {
  Load(u"<body><span id=h class=\"hint--top\" data-hint=\"Tip\" aria-label=\"Other\">x</span> "
       u"<span id=e class=\"hint--top hint--error\" data-hint=\"E\">y</span> "
       u"<span id=a class=\"hint--left\" aria-label=\"Label\">z</span> "
       u"<span id=n class=\"hint--top\" data-hint=\"N\">n</span> "
       u"<span id=w class=\"hint--top hint--always\" data-hint=\"W\">w</span></body>");
  TElement* h = ById(u"h");
  ASSERT_NE(h->After, nullptr);
  EXPECT_EQ(h->After->FContent, u"Tip");  // data-hint wins over aria-label
  EXPECT_EQ(h->After->FStyle->BackgroundColor(), 0xFF383838u);
  EXPECT_EQ(h->After->FStyle->Opacity(), 0);
  ASSERT_NE(ById(u"a")->After, nullptr);
  EXPECT_EQ(ById(u"a")->After->FContent, u"Label");
  ASSERT_NE(ById(u"e")->After, nullptr);
  EXPECT_EQ(ById(u"e")->After->FStyle->BackgroundColor(), 0xFFB34E4Du);
  // Hovered, the bubble becomes visible (its opacity then fades in on the
  // animation ticker).
  TElement* n = ById(u"n");
  ASSERT_NE(n->After, nullptr);
  EXPECT_EQ(n->After->FStyle->Visibility, cvHidden);
  n->FStyle->ApplyPseudoClass(pcHover, true);
  n->CalcDocumentStyle();
  ASSERT_NE(n->After, nullptr);
  EXPECT_EQ(n->After->FStyle->Visibility, cvVisible);
  // "hint--always" shows it without the pointer.
  TElement* w = ById(u"w");
  ASSERT_NE(w->After, nullptr);
  EXPECT_EQ(w->After->FStyle->Visibility, cvVisible);
  EXPECT_EQ(w->After->FStyle->Opacity(), 1);
}

TEST_F(HintStyles, AColourClassAloneBringsNothing) {
  Load(u"<body><span id=e class=\"hint--error\" data-hint=\"E\">y</span></body>");
  EXPECT_EQ(ById(u"e")->After, nullptr);
}

}  // namespace
}  // namespace ht::test
