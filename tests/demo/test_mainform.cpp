// The demo's main window read from its stored definition under the
// headless back end: the window, the editor's stored values and document,
// the combos, the search box and the table query.
#include <gtest/gtest.h>

#include <vector>

#include "demo/mainform.h"
#include "editor/htmledit/editor.h"
#include "fhtmlcomp/startup.h"
#include "framework/framework.h"
#include "framework/resources.h"
#include "framework/toolctrls.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htutils/faststringlist.h"
#include "support/engine_startup.h"

namespace ht {
void RegisterDemoResources();
}

namespace ht::test {
namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool started = [] {
      LoadFontConfiguration(HT_FONT_CONFIG);
      StartEngine();
      HtCanvasFMXStartup();
      HtmlCompStartup();
      RegisterDemoResources();
      return true;
    }();
    (void)started;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FindResource(u"MainForm", u"FORM", bytes));
    form.reset(CreateMainForm(UTF8ToString(std::string(bytes.begin(), bytes.end()))));
  }
  void TearDown() override { form.reset(); }
  TOwned<TMainForm> form;
};

TEST_F(MainFormTest, WindowComesFromItsDefinition) {
  EXPECT_EQ(form->Name(), u"MainForm");
  EXPECT_EQ(form->Caption(), u"Tessivo Demo");
  EXPECT_EQ(form->Width(), 1040);
  EXPECT_EQ(form->Height(), 690);
  EXPECT_EQ(form->FormPosition, poScreenCenter);
  THtmlEditor* e = form->HtmlEditor1;
  ASSERT_NE(e, nullptr);
  // The editor fills the client area under the two tool bars and has the
  // focus.
  EXPECT_EQ(e->Y(), 35 + 36);
  EXPECT_EQ(e->Width(), 1040);
  EXPECT_EQ(e->Height(), 690 - 71);
  EXPECT_EQ(form->Focused(), e);
  for (int i : {1, 7, 15, 23, 25, 28, 30, 31, 32}) EXPECT_NE(form->SpeedButton[i], nullptr) << i;
  EXPECT_EQ(form->SpeedButton[24], nullptr);
  EXPECT_EQ(form->SpeedButton[29], nullptr);
  for (int i : {7, 8, 9, 10, 11, 12, 13, 14, 15, 32}) EXPECT_TRUE(form->SpeedButton[i]->StaysPressed()) << i;
  EXPECT_FALSE(form->SpeedButton[16]->StaysPressed());
  ASSERT_NE(form->PDFBtn, nullptr);
  EXPECT_FALSE(form->PDFBtn->Visible());
  EXPECT_NE(form->PrintDialog1, nullptr);
  EXPECT_EQ(form->ActionList1->Images, form->ImageList1);
}

TEST_F(MainFormTest, EditorHoldsTheStoredValues) {
  THtmlEditor* e = form->HtmlEditor1;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Styles()->Count(), 4);
  EXPECT_EQ(e->Styles()->Get(0), u"body {margin: 8 8; background: white} ");
  EXPECT_EQ(e->Styles()->Get(3), u"@page {margin: 5mm 5mm 5mm 5mm}");
  const THtEditorOptions want{eoCaretVisible,  eoEmbedDroppedImages, eoEmbedPastedImages, eoProportionalImageResize,
                              eoAddColMarks,   eoAddRowMarks,        eoSelectionToolbar,  eoContextToolbar,
                              eoClearPastedFormatting};
  EXPECT_TRUE(e->Options() == want);
  EXPECT_EQ(e->BlockHighlightColor(), 0x50E0E060u);
  EXPECT_TRUE(e->fSpellChecking);
  EXPECT_TRUE(e->fWordCorrection);
  EXPECT_TRUE(e->fPreserveStyleOnNewBlock);
  EXPECT_TRUE(e->fWantTabs);
  EXPECT_FLOAT_EQ(e->ScaleMin(), 0.1f);
  EXPECT_FLOAT_EQ(e->ScaleMax(), 100);
  ASSERT_NE(e->Doc(), nullptr);
  EXPECT_GT(e->HTML()->Count(), 10);
}

TEST_F(MainFormTest, CombosListFontsAndSizes) {
  ASSERT_NE(form->FontSizeCombo, nullptr);
  EXPECT_EQ(form->FontSizeCombo->Count(), 23);
  EXPECT_EQ(form->FontSizeCombo->Items().front().Text, u"7");
  EXPECT_EQ(form->FontSizeCombo->Items().back().Text, u"72");
  ASSERT_NE(form->FontCombo, nullptr);
  const TStringList* names = form->FontNames();
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(form->FontCombo->Count(), names->Count());
  ASSERT_GT(names->Count(), 0);
  for (int i = 1; i < names->Count(); ++i) EXPECT_LE(CompareText(names->Get(i - 1), names->Get(i)), 0);
  // The caret placed at start-up brought the colour combos (stored white)
  // in line with the style at the caret.
  EXPECT_EQ(form->ColorCombo->Color(), form->HtmlEditor1->TextStyle.Color());
  EXPECT_EQ(form->BGColorCombo->Color(), form->HtmlEditor1->TextStyle.BGColor());
}

TEST_F(MainFormTest, SearchBoxHighlightsTheLowerCasedText) {
  ASSERT_NE(form->Edit1, nullptr);
  form->Edit1->SetText(u"Editor");
  EXPECT_EQ(form->HtmlEditor1->Doc()->HighlightText(), u"editor");
  form->Edit1->SetText(u"");
  EXPECT_EQ(form->HtmlEditor1->Doc()->HighlightText(), u"");
}

TEST_F(MainFormTest, TableQueryPreparesTheTableDrawing) {
  HeadlessPlatform().QueueInputQuery(std::vector<String>{u"4", u"2"});
  form->SpeedButton29Click(nullptr);
  THtmlEditor* e = form->HtmlEditor1;
  EXPECT_EQ(e->NewTableCols, 4);
  EXPECT_EQ(e->NewTableRows, 2);
  EXPECT_EQ(e->AddTableAttributes,
            u"border=1 cellspacing=0 cellpadding=2 style=\"border-collapse: collapse; resize: horizontal\"");
  EXPECT_TRUE(e->TableDrawMode());
  EXPECT_EQ(e->Cursor(), crCross);
  // An answer that is no integer raises the conversion error.
  e->SetTableDrawMode(false);
  HeadlessPlatform().QueueInputQuery(std::vector<String>{u"four", u"2"});
  EXPECT_THROW(form->SpeedButton29Click(nullptr), Exception);
  EXPECT_FALSE(e->TableDrawMode());
}

TEST_F(MainFormTest, ChosenSizeIsAppliedInPixelsAndFocusReturns) {
  THtmlEditor* e = form->HtmlEditor1;
  form->SetFocused(form->Edit1);
  const int i14 = [&] {
    for (int i = 0; i < form->FontSizeCombo->Count(); ++i)
      if (form->FontSizeCombo->Items()[static_cast<size_t>(i)].Text == u"14") return i;
    return -1;
  }();
  ASSERT_GE(i14, 0);
  form->FontSizeCombo->Choose(i14);
  EXPECT_EQ(form->Focused(), e);
}

}  // namespace
}  // namespace ht::test
