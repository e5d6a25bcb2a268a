// A toolbar's state update that returns at once when nothing its items show
// can have changed: after every kind of step the page is what a full update
// makes of it, and the editor's change count rises for every change of the
// document.
#include "live_test_util.h"

#include <functional>

#include "fhtmlcomp/htfloatwindow.h"
#include "fhtmlcomp/htpanel.h"

namespace ht::test {
namespace {

class ToolbarUpdateSkip : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    Load(String(kFlat) +
         u"<p>plain <b>bold</b> <span style=\"font-size:10.5pt;color:#ff0000\">half</span> end</p>"
         u"<p style=\"line-height:150%;text-align:right\">second line</p>"
         u"<ol><li>one</li><li>two</li></ol><p>&nbsp;</p></body></html>");
    editor->CarettoElement(TextOf(u"end"), 1, true, false);
    MakeBar({THtEditContexBold::StaticClass(), THtEditContextItalic::StaticClass(),
             THtEditContextTextColor::StaticClass(), THtEditContextBGColor::StaticClass(),
             THtEditContexAlignLeft::StaticClass(), THtEditContexAlignRight::StaticClass(),
             THtEditContextListStyle::StaticClass(), THtEditContextIncreaseIndent::StaticClass(),
             THtEditContextDecreaseIndent::StaticClass(), THtEditContextFontSize::StaticClass(),
             THtEditContextFont::StaticClass(), THtEditContextLineHeight::StaticClass(),
             THtEditContextClearFormat::StaticClass()});
  }
  // What a panel's page shows: its markup and what it shows beyond it.
  static String Shown(THtEditContextPanel* P) {
    if (!P || !P->Showing() || !P->Panel() || !P->Document()) return u"(hidden)";
    P->Document()->CalcStyle(P->Document()->Styles);
    return P->Document()->Body()->OuterHTML() + u"\n" + PanelPageState(P->Panel());
  }
  // The toolbar's page and every open gallery's.
  String AllShown() {
    String s = Shown(bar.get());
    for (int i = 0; i < bar->Count(); ++i)
      if (bar->GetItem(i)->SubmenuShown()) s += u"\n--\n" + Shown(bar->GetItem(i)->Submenu());
    return s;
  }
  // A forced full update of the toolbar and its open galleries.
  void FullUpdate() {
    bar->ForgetUpdatedState();
    for (int i = 0; i < bar->Count(); ++i)
      if (THtEditContextPanel* sub = bar->GetItem(i)->Submenu()) sub->ForgetUpdatedState();
    bar->UpdateItemsState();
  }
  THtEditContextItem* ItemOf(CHtEditContextItem C) {
    for (int i = 0; i < bar->Count(); ++i)
      if (bar->GetItem(i)->ClassType() == C) return bar->GetItem(i);
    return nullptr;
  }
};

// Every item of this toolbar takes part: without that nothing is skipped.
TEST_F(ToolbarUpdateSkip, TheToolbarIsKeyed) { EXPECT_TRUE(bar->UpdatesSetWholeState()); }

// After each step the update the editor would run (skipped or not) leaves
// the toolbar and its gallery as a forced full update does; a second update
// with nothing between is skipped.
TEST_F(ToolbarUpdateSkip, SkippedUpdateShowsWhatAFullOneDoes) {
  auto* size = static_cast<THtEditContextItem*>(ItemOf(THtEditContextFontSize::StaticClass()));
  auto* spacing = static_cast<THtEditContextItem*>(ItemOf(THtEditContextLineHeight::StaticClass()));
  auto* family = ItemOf(THtEditContextFont::StaticClass());
  ASSERT_NE(family, nullptr);
  ASSERT_NE(size, nullptr);
  ASSERT_NE(spacing, nullptr);
  struct TStep {
    const char* Name;
    std::function<void()> Run;
  };
  const std::vector<TStep> steps = {
      {"caret move", [&] { editor->CaretNext(); }},
      {"typing", [&] { editor->AddChar(u'x'); }},
      {"caret into the blank line", [&] { editor->CarettoElement(TextOf(u"\u00A0"), 1, true, false); }},
      // Nothing to apply it to: the style waits in the editor for typing.
      {"pending bold", [&] { editor->TextStyle.SetBold(!editor->TextStyle.Bold()); }},
      {"pending colour", [&] { editor->TextStyle.SetColor(0x123456); }},
      {"typing in the pending style", [&] { editor->AddChar(u'y'); }},
      {"caret into the second line", [&] { editor->CarettoElement(TextOf(u"second line"), 3, true, false); }},
      {"selection", [&] { Select(0, 1, 0, 4); }},
      {"bold key on the selection", [&] { editor->TextStyle.SetBold(!editor->TextStyle.Bold()); }},
      {"italic button", [&] { Click(u"italic"); }},
      {"undo", [&] { editor->Undo(); }},
      {"undo again", [&] { editor->Undo(); }},
      {"redo", [&] { editor->Redo(); }},
      {"size gallery opened", [&] { Click(u"fontsize"); }},
      {"size preview", [&] { Hover(size, Choice(size, u"size", u"24")); }},
      {"another size preview", [&] { Hover(size, Choice(size, u"size", u"36")); }},
      {"size gallery closed (restored)", [&] { Click(u"fontsize"); }},
      {"caret into the list", [&] { editor->CarettoElement(TextOf(u"two"), 2, true, false); }},
      {"spacing gallery opened", [&] { Click(spacing->Id); }},
      {"spacing preview", [&] { Hover(spacing, Find(spacing->Submenu()->Document(), u"lineheight", u"2,0")); }},
      {"spacing chosen", [&] { SubClick(spacing, Find(spacing->Submenu()->Document(), u"lineheight", u"2,0")); }},
      {"undo of the choice", [&] { editor->Undo(); }},
      // The spacing box reads the caret's block, which these change with
      // the caret, the selection and the editor's style record left alone.
      {"spacing set by a command", [&] { editor->SetLineHeight(u"3"); }},
      {"undo of the command", [&] { editor->Undo(); }},
      {"redo of the command", [&] { editor->Redo(); }},
      {"spacing gallery opened again", [&] { Click(spacing->Id); }},
      {"a spacing previewed", [&] { Hover(spacing, Find(spacing->Submenu()->Document(), u"lineheight", u"3,0")); }},
      {"gallery window closed by itself", [&] { spacing->Submenu()->Window()->Form()->Hide(); }},
      {"family gallery opened", [&] { Click(family->Id); }},
      {"family list expanded", [&] { SubClick(family, Choice(family, u"id", u"expand")); }},
      {"family gallery closed", [&] { Click(family->Id); }},
      {"caret to the start", [&] { editor->CaretStart(); }},
      {"new document",
       [&] {
         Load(String(kFlat) + u"<p style=\"text-align:right\"><i>new</i> text</p></body></html>");
         editor->CarettoElement(TextOf(u"text"), 1, true, false);
       }},
      {"styles changed", [&] { editor->Styles()->SetText(u"p { font-size: 20pt; font-family: Serif }"); }},
      {"caret after the restyle", [&] { editor->CarettoElement(TextOf(u"text"), 2, true, false); }},
  };
  int skipped = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Run();
    bar->UpdateItemsState();
    const String after = AllShown();
    FullUpdate();
    EXPECT_EQ(Narrow(after), Narrow(AllShown()));
    const int done = bar->UpdatesDone();
    const int before = bar->UpdatesSkipped();
    bar->UpdateItemsState();
    EXPECT_EQ(bar->UpdatesDone(), done);
    EXPECT_EQ(bar->UpdatesSkipped(), before + 1);
    skipped += bar->UpdatesSkipped() - before;
  }
  EXPECT_EQ(skipped, static_cast<int>(steps.size()));
}

// Opening a gallery and closing it again without a preview changes nothing
// the toolbar shows: the toolbar's updates after both clicks are skipped
// (the gallery updates itself as it shows).
TEST_F(ToolbarUpdateSkip, GalleryOpenedAndClosedCostsNoUpdate) {
  const int done = bar->UpdatesDone(), skipped = bar->UpdatesSkipped();
  Click(u"fontsize");
  ASSERT_TRUE(ItemOf(THtEditContextFontSize::StaticClass())->SubmenuShown());
  Click(u"fontsize");
  EXPECT_FALSE(ItemOf(THtEditContextFontSize::StaticClass())->SubmenuShown());
  EXPECT_EQ(bar->UpdatesDone(), done);
  EXPECT_EQ(bar->UpdatesSkipped(), skipped + 2);
}

// The count rises for every change of the document, whichever way it
// comes, and stays for what changes nothing.
TEST_F(ToolbarUpdateSkip, ChangeCountFollowsTheDocument) {
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    bool Changes;
  };
  auto* size = ItemOf(THtEditContextFontSize::StaticClass());
  const std::vector<TCase> cases = {
      {"caret move", [&] { editor->CaretNext(); }, false},
      {"selection", [&] { Select(0, 1, 0, 4); }, false},
      {"typing", [&] { editor->AddChar(u'q'); }, true},
      {"undo", [&] { editor->Undo(); }, true},
      {"redo", [&] { editor->Redo(); }, true},
      {"gallery opened", [&] { Click(u"fontsize"); }, false},
      {"preview", [&] { Hover(size, Choice(size, u"size", u"24")); }, true},
      {"preview put back", [&] { Click(u"fontsize"); }, true},
      {"html set", [&] { Load(String(kFlat) + u"<p>other</p></body></html>"); }, true},
      {"styles set", [&] { editor->Styles()->SetText(u"p { color: red }"); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint64_t before = editor->ChangeCount;
    c.Run();
    EXPECT_EQ(editor->ChangeCount != before, c.Changes);
  }
}

}  // namespace
}  // namespace ht::test
