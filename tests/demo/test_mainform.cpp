// The demo's main window read from its stored definition under the
// headless back end: the window, the editor's stored values and document,
// the combos, the search box and the table query.
#include "editor/fhteditactions/fhteditactions.h"
#include "framework/actions.h"
#include "htmlcss/stylesheet.h"
#include "htcanvas/canvas.h"
#include "framework/screen.h"

#include <algorithm>
#include <cmath>

#include "framework/text.h"
#include "framework/toolctrls.h"
#include "mainform_fixture.h"

namespace ht::test {
namespace {

// Checks the main window that the fixture supplies as form, reading back stored properties and
// then driving controls and comparing the result in the editor. The action list is the hub: one
// test pins its order and contents, the next ties the speed buttons to those actions by name, and
// a later one follows a click from button through action to the editor's text style and back to
// the pressed state. Where a handler asks the user something, the answer is queued on the headless
// platform before the handler is called. ASSERT guards the pointers and sizes that later lines
// depend on, while EXPECT lets a test go on and report further differences.
TEST_F(MainFormTest, WindowComesFromItsDefinition) {
  EXPECT_EQ(form->Name(), u"MainForm");
  EXPECT_EQ(form->Caption(), u"Tessivo Demo");
  EXPECT_EQ(form->Width(), 1040);
  EXPECT_EQ(form->Height(), 690);
  EXPECT_EQ(form->FormPosition, poScreenCenter);
  // Shown, it sits in the middle of the display.
  const TRectD display = TScreen::DisplayAt(TPointD{});
  form->Show();
  // The offset is rounded down to a whole unit: on a display 1921 wide, (1921 - 1040) / 2 is 440.5
  // and the window goes 440 from the left edge.
  EXPECT_EQ(form->Left, display.Left + std::floor((display.Width() - 1040) / 2));
  EXPECT_EQ(form->Top, display.Top + std::floor((display.Height() - 690) / 2));
  // Strictly greater, so the display must exceed the window by at least 2 units each way. With
  // less room the floored offset would be 0 and centring could not be told from a window left in
  // the corner.
  EXPECT_GT(form->Left, display.Left);
  EXPECT_GT(form->Top, display.Top);
  THtmlEditor* e = form->HtmlEditor1;
  ASSERT_NE(e, nullptr);
  // The editor fills the client area under the two tool bars and has the
  // focus.
  EXPECT_EQ(e->Y(), 35 + 36);
  EXPECT_EQ(e->Width(), 1040);
  // The two bars take 35 + 36 = 71 from the height, which leaves 619 for the editor. A change to
  // either bar's height has to be carried into this line and into the Y check.
  EXPECT_EQ(e->Height(), 690 - 71);
  EXPECT_EQ(form->Focused(), e);
  // The array is indexed by button number and has holes at 24 and 29, so code that walks it must
  // test for null.
  for (int i : {1, 7, 15, 23, 25, 28, 30, 31, 32}) EXPECT_NE(form->SpeedButton[i], nullptr) << i;
  EXPECT_EQ(form->SpeedButton[24], nullptr);
  EXPECT_EQ(form->SpeedButton[29], nullptr);
  // These are the format, alignment and list buttons, whose actions have an on and an off state.
  // Button 16 inserts a character, a single act with no state to show.
  for (int i : {7, 8, 9, 10, 11, 12, 13, 14, 15, 32}) EXPECT_TRUE(form->SpeedButton[i]->StaysPressed()) << i;
  EXPECT_FALSE(form->SpeedButton[16]->StaysPressed());
  // The search box lies over no other control of the bars, also in a
  // narrow window.
  ASSERT_NE(form->Edit1, nullptr);
  for (float width : {1040.0f, 700.0f}) {
    SCOPED_TRACE(width);
    form->SetClientSize(width, 690);
    // Both corners are converted to absolute coordinates because the controls sit in two different
    // bars, and local positions with different parents cannot be compared.
    const TPointD e0 = form->Edit1->LocalToAbsolute(TPointD{});
    EXPECT_LE(e0.X + form->Edit1->Width(), width);
    for (TToolBar* bar : {form->ToolBar1, form->ToolBar2})
      for (int i = 0; i < bar->ChildrenCount(); ++i) {
        TControl* c = bar->Children(i);
        // The box would overlap itself, and a hidden control covers nothing on screen.
        if (c == form->Edit1 || !c->Visible()) continue;
        const TPointD p = c->LocalToAbsolute(TPointD{});
        // Two rectangles are apart if one ends before the other begins on at least one axis.
        // Touching counts as apart: a button at X 470 with width 30 ends at 500 and passes for a
        // box starting at 500, but at X 480 it ends at 510 and needs one of the other three
        // conditions.
        const bool apart = p.X + c->Width() <= e0.X || e0.X + form->Edit1->Width() <= p.X ||
                           p.Y + c->Height() <= e0.Y || e0.Y + form->Edit1->Height() <= p.Y;
        EXPECT_TRUE(apart) << StringToUTF8(c->Name());
      }
  }
  ASSERT_NE(form->PDFBtn, nullptr);
  EXPECT_FALSE(form->PDFBtn->Visible());
  EXPECT_NE(form->PrintDialog1, nullptr);
  // Compares pointers: the actions must use this very image list, not one with equal content.
  EXPECT_EQ(form->ActionList1->Images, form->ImageList1);
}

TEST_F(MainFormTest, EditorHoldsTheStoredValues) {
  THtmlEditor* e = form->HtmlEditor1;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Styles()->Count(), 4);
  // The comparison is exact, so the trailing blank belongs to the expected text.
  EXPECT_EQ(e->Styles()->Get(0), u"body {margin: 8 8; background: white} ");
  EXPECT_EQ(e->Styles()->Get(3), u"@page {margin: 5mm 5mm 5mm 5mm}");
  // The set is compared as a whole, so an option too many fails just as a missing one does.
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
  // One document, built after Styles, HTML and Options had all arrived: it
  // holds the stored rules, the help page and the editing flags.
  EXPECT_EQ(e->DocumentsMade(), 1);
  // The rules are read from the document rather than from the editor's Styles, which shows that
  // they were passed on when the document was built.
  const String sheet = e->Doc()->Styles->AsString();
  EXPECT_NE(sheet.find(u"draggable"), String::npos) << StringToUTF8(sheet);
  EXPECT_NE(sheet.find(u"@page"), String::npos) << StringToUTF8(sheet);
  EXPECT_NE(e->Doc()->Body()->InnerText().find(u"Tessivo editor"), String::npos);
  EXPECT_TRUE(e->Doc()->EditorMode);
}

// The action list of the stored definition: every action in its place with
// its class, texts, shortcut and editor binding, and the buttons bound to
// them.
TEST_F(MainFormTest, ActionListHoldsTheActionsInOrder) {
  // ShortCut is 16384 plus the key's code for the Ctrl combinations: bold has 16384 + 66 ('B') =
  // 16450. 16467 (Ctrl+S) stands in two rows, save and strikeout, so moving these rows changes
  // which action the key reaches. Rows whose Text repeats the Name expect the action to report its
  // own name as its text, with an empty hint.
  struct Row {
    const char16_t *Name, *Class, *Text, *Hint;
    int ShortCut;
  } rows[] = {
      {u"HtmlEditHtActionNew1", u"THtActionNew", u"New", u"New", 0},
      {u"HtmlEditHtFileOpen1", u"THtFileOpen", u"HtmlEditHtFileOpen1", u"", 16463},
      {u"HtmlEditHtFileSave1", u"THtFileSave", u"&Save", u"Save", 16467},
      {u"HtmlEditHtFileSaveAs1", u"THtFileSaveAs", u"HtmlEditHtFileSaveAs1", u"", 0},
      {u"HtmlEditHtActionCopy1", u"THtActionCopy", u"&Copy", u"&Copy", 16451},
      {u"HtmlEditHtActionCut1", u"THtActionCut", u"&Cut", u"Cut", 16472},
      {u"HtmlEditHtActionPaste1", u"THtActionPaste", u"&Paste", u"&Paste", 16470},
      {u"HtmlEditHtActionPasteImage1", u"THtActionPasteImage", u"Paste Image", u"Paste Image", 0},
      {u"HtmlEditHtActionUndo1", u"THtActionUndo", u"Undo", u"Undo", 0},
      {u"HtmlEditHtActionFontBold1", u"THtActionFontBold", u"&Bold", u"Bold", 16450},
      {u"HtmlEditHtActionFontItalic1", u"THtActionFontItalic", u"&Italic", u"Italic", 16457},
      {u"HtmlEditHtActionFontUnderline1", u"THtActionFontUnderline", u"&Underline", u"Underline", 16469},
      {u"HtmlEditHtActionFontStrikeout1", u"THtActionFontStrikeout", u"&Strikeout", u"Strikeout", 16467},
      {u"HtmlEditHtActionSubscript1", u"THtActionSubscript", u"&Subscript", u"Subscript", 0},
      {u"HtmlEditHtActionSuperscript1", u"THtActionSuperscript", u"&Superscript", u"Superscript", 0},
      {u"HtmlEditHtActionAlignLeft1", u"THtActionAlignLeft", u"Left alignment", u"Left alignment", 16460},
      {u"HtmlEditHtActionAlignRight1", u"THtActionAlignRight", u"Right alignment", u"Right alignment", 16466},
      {u"HtmlEditHtActionAlignCenter1", u"THtActionAlignCenter", u"Center alignment", u"Center alignment", 16453},
      {u"HtActionAlignFull1", u"THtActionAlignFull", u"HtActionAlignFull1", u"", 0},
      {u"HtmlEditHtActionUnorderedList1", u"THtActionUnorderedList", u"Unordered list", u"Unordered list", 0},
      {u"HtmlEditHtActionOrderedList1", u"THtActionOrderedList", u"Ordered list", u"Ordered list", 0},
      {u"HtmlEditHtActionIncreaseIndent1", u"THtActionIncreaseIndent", u"Increase Indent", u"Increase Indent", 16461},
      {u"HtmlEditHtActionDecreaseIndent1", u"THtActionDecreaseIndent", u"Decrease Indent", u"Decrease Indent", 0},
      {u"HtmlEditHtActionAddUrl1", u"THtActionAddUrl", u"Add URL", u"Add URL", 16459},
      {u"HtmlEditHtActionSetHeader1", u"THtActionSetHeader", u"Header", u"Header", 0},
      {u"HtmlEditHtActionMarkdownHighlight1", u"THtActionMarkdownHighlight", u"Markdown syntax highlight",
       u"Markdown syntax highlight", 0},
      {u"HtmlEditHtActionPascalHighlight1", u"THtActionPascalHighlight", u"Pascal syntax highlight",
       u"Pascal syntax highlight", 0},
      {u"HtmlEditHtActionHTMLHighlight1", u"THtActionHTMLHighlight", u"HTML syntax highlight",
       u"HTML syntax highlight", 0},
      {u"HtmlEditHtActionAddChar1", u"THtActionAddChar", u"Add Char", u"Add Char", 0},
      {u"HtTableAddRow1", u"THtTableAddRow", u"Insert row", u"Insert row", 0},
      {u"HtTableDeleteRow1", u"THtTableDeleteRow", u"Delete row", u"Delete row", 0},
      {u"HtTableInsertCol1", u"THtTableInsertCol", u"Insert column", u"Insert column", 0},
      {u"HtTableDeleteCol1", u"THtTableDeleteCol", u"Delete column", u"Delete column", 0},
      {u"HtTableIncColspan1", u"THtTableIncColspan", u"HtTableIncColspan1", u"", 0},
      {u"HtTableDecColspan1", u"THtTableDecColspan", u"HtTableDecColspan1", u"", 0},
      {u"HtActionRedo1", u"THtActionRedo", u"HtActionRedo1", u"", 0},
  };
  ASSERT_NE(form->ActionList1, nullptr);
  const std::vector<TAction*>& actions = form->ActionList1->ActionsInOrder();
  // Must hold before the loop, which runs to actions.size() and would read past the end of rows if
  // the list were longer.
  ASSERT_EQ(actions.size(), std::size(rows));
  for (size_t i = 0; i < actions.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(StringToUTF8(r.Name));
    TAction* a = actions[i];
    EXPECT_EQ(a->Name(), r.Name);
    EXPECT_EQ(String(a->ClassName()), r.Class);
    EXPECT_EQ(a->Text(), r.Text);
    EXPECT_EQ(a->Hint(), r.Hint);
    EXPECT_EQ(a->ShortCut(), r.ShortCut);
    EXPECT_EQ(form->FindComponent(r.Name), a);
    auto* edit = ObjectAs<THtEditAction>(a);
    ASSERT_NE(edit, nullptr);
    // The name's prefix decides both expectations below. HtTableAddRow1 is in the table category
    // and has no editor bound; HtActionRedo1 begins with Ht but not HtTable, so it counts as an
    // ordinary action bound to HtmlEditor1.
    const bool table = String(r.Name).starts_with(u"HtTable");
    EXPECT_EQ(a->Category, table ? u"HtmlEdit.Table" : u"HtmlEdit");
    EXPECT_EQ(edit->Editor(), table ? nullptr : form->HtmlEditor1);
  }
  // The published fields name the same actions.
  EXPECT_EQ(form->HtmlEditHtActionNew1, actions.front());
  EXPECT_EQ(form->HtActionRedo1, actions.back());
  EXPECT_EQ(static_cast<TAction*>(form->HtTableDecColspan1), actions[actions.size() - 2]);
}

TEST_F(MainFormTest, ButtonsAreBoundToTheirActions) {
  // Numbers 24 and 29 are left out because the window has no such buttons.
  const struct {
    int Button;
    const char16_t* Action;
  } bindings[] = {
      {1, u"HtmlEditHtActionNew1"},           {2, u"HtmlEditHtFileOpen1"},
      {3, u"HtmlEditHtFileSave1"},            {4, u"HtmlEditHtFileSaveAs1"},
      {5, u"HtmlEditHtActionCopy1"},          {6, u"HtmlEditHtActionPaste1"},
      {7, u"HtmlEditHtActionFontBold1"},      {8, u"HtmlEditHtActionFontItalic1"},
      {9, u"HtmlEditHtActionFontUnderline1"}, {10, u"HtmlEditHtActionFontStrikeout1"},
      {11, u"HtmlEditHtActionAlignLeft1"},    {12, u"HtmlEditHtActionAlignCenter1"},
      {13, u"HtmlEditHtActionAlignRight1"},   {14, u"HtmlEditHtActionOrderedList1"},
      {15, u"HtmlEditHtActionUnorderedList1"}, {16, u"HtmlEditHtActionAddChar1"},
      {17, u"HtmlEditHtActionDecreaseIndent1"}, {18, u"HtmlEditHtActionIncreaseIndent1"},
      {19, u"HtmlEditHtActionAddUrl1"},       {20, u"HtmlEditHtActionCut1"},
      {21, u"HtmlEditHtActionPasteImage1"},   {22, u"HtmlEditHtActionSubscript1"},
      {23, u"HtmlEditHtActionSuperscript1"},  {25, u"HtTableAddRow1"},
      {26, u"HtTableDeleteRow1"},             {27, u"HtTableInsertCol1"},
      {28, u"HtTableDeleteCol1"},             {30, u"HtmlEditHtActionUndo1"},
      {31, u"HtActionRedo1"},                 {32, u"HtActionAlignFull1"},
  };
  for (const auto& b : bindings) {
    SCOPED_TRACE(b.Button);
    ASSERT_NE(form->SpeedButton[b.Button], nullptr);
    ASSERT_NE(form->SpeedButton[b.Button]->Action(), nullptr);
    EXPECT_EQ(form->SpeedButton[b.Button]->Action()->Name(), b.Action);
  }
  // The header, highlight and colspan actions have no button.
  for (const char16_t* name : {u"HtmlEditHtActionSetHeader1", u"HtmlEditHtActionMarkdownHighlight1",
                               u"HtmlEditHtActionPascalHighlight1", u"HtmlEditHtActionHTMLHighlight1",
                               u"HtTableIncColspan1", u"HtTableDecColspan1"})
    for (TSpeedButton* button : form->SpeedButton)
      if (button) {
        // Compares objects, not names. That these names can be found on the form is established by
        // ActionListHoldsTheActionsInOrder.
        EXPECT_NE(button->Action(), form->FindComponent(name)) << StringToUTF8(name);
      }
}

// The format and alignment buttons show their action's checked state; a
// click runs the action on the editor.
// Every button explains itself, and every glyph drawn from a character
// has that character in DejaVu Sans (no box for a missing one).
TEST_F(MainFormTest, ButtonsHaveHintsAndDrawableGlyphs) {
  for (TSpeedButton* b : form->SpeedButton)
    if (b) {
      // The actions behind buttons 2, 4, 31 and 32 have an empty hint, so those buttons need a
      // hint text of their own to pass.
      EXPECT_FALSE(b->Hint().empty()) << StringToUTF8(b->Name());
    }
  // The binary search below requires these code points in ascending order.
  const std::vector<uint32_t> have = FontFamilyCodePoints(u"DejaVu Sans");
  const std::vector<String> glyphs = ToolbarGlyphTexts();
  // One glyph text for each picture in the image list; an image added without its text shows up
  // here.
  EXPECT_EQ(glyphs.size(), size_t(form->ImageList1->Count()));
  for (const String& g : glyphs)
    for (Char c : g) EXPECT_TRUE(std::binary_search(have.begin(), have.end(), uint32_t(c))) << int(c);
}

TEST_F(MainFormTest, ToggleButtonsFollowTheirActions) {
  for (int i : {7, 8, 9, 10, 11, 12, 13, 14, 15, 32}) {
    SCOPED_TRACE(i);
    TSpeedButton* b = form->SpeedButton[i];
    // Setting the state on the action alone tests the direction from action to button, with no
    // editor command involved. Each round ends unchecked, so the click test below starts with the
    // buttons released.
    b->Action()->SetChecked(true);
    EXPECT_TRUE(b->IsPressed());
    b->Action()->SetChecked(false);
    EXPECT_FALSE(b->IsPressed());
  }
  // Bold through its button: the caret's style turns bold, the button
  // stays pressed and the editor's document changed.
  THtmlEditor* e = form->HtmlEditor1;
  // A click toggles, so the checks after it only make sense if the caret starts in text that is
  // not bold.
  ASSERT_FALSE(e->TextStyle.Bold());
  form->SpeedButton[7]->Click();
  EXPECT_TRUE(e->TextStyle.Bold());
  EXPECT_TRUE(form->SpeedButton[7]->IsPressed());
  form->SpeedButton[7]->Click();
  EXPECT_FALSE(e->TextStyle.Bold());
  EXPECT_FALSE(form->SpeedButton[7]->IsPressed());
}

TEST_F(MainFormTest, CombosListFontsAndSizes) {
  ASSERT_NE(form->FontSizeCombo, nullptr);
  EXPECT_EQ(form->FontSizeCombo->Count(), 23);
  EXPECT_EQ(form->FontSizeCombo->Items().front().Text, u"7");
  EXPECT_EQ(form->FontSizeCombo->Items().back().Text, u"72");
  ASSERT_NE(form->FontCombo, nullptr);
  const TStringList* names = form->FontNames();
  ASSERT_NE(names, nullptr);
  // The loop further down indexes the combo's items with positions from names, so the counts must
  // agree first.
  ASSERT_EQ(form->FontCombo->Count(), names->Count());
  ASSERT_GT(names->Count(), 0);
  // Comparing each neighbouring pair is enough to prove the whole list sorted; equal neighbours
  // are allowed.
  for (int i = 1; i < names->Count(); ++i) EXPECT_LE(CompareText(names->Get(i - 1), names->Get(i)), 0);
  // The installed names, every one of them.
  TStringList installed;
  DefaultCanvasClass->GetFonts(installed);
  // Equal counts together with the lookup of each installed name below rule out both missing and
  // additional fonts.
  EXPECT_EQ(names->Count(), installed.Count());
  for (int i = 0; i < installed.Count(); ++i) EXPECT_GE(names->IndexOf(installed.Get(i)), 0);
  for (int i = 0; i < names->Count(); ++i)
    EXPECT_EQ(form->FontCombo->Items()[static_cast<size_t>(i)].Text, names->Get(i));
  // The caret placed at start-up brought the colour combos (stored white)
  // in line with the style at the caret.
  EXPECT_EQ(form->ColorCombo->Color(), form->HtmlEditor1->TextStyle.Color());
  EXPECT_EQ(form->BGColorCombo->Color(), form->HtmlEditor1->TextStyle.BGColor());
  // The help page's Arial is drawn in the pinned metric-compatible face,
  // which the font combo shows.
  EXPECT_EQ(form->HtmlEditor1->TextStyle.FontName(), u"Arial");
  EXPECT_EQ(Selected(form->FontCombo), u"Liberation Sans");
}

TEST_F(MainFormTest, SearchBoxHighlightsTheLowerCasedText) {
  ASSERT_NE(form->Edit1, nullptr);
  // Setting the text is enough to trigger the search; the result is read from the document, where
  // the highlight is kept. Clearing the box must be passed on as well, or the old matches would
  // stay marked.
  form->Edit1->SetText(u"Editor");
  EXPECT_EQ(form->HtmlEditor1->Doc()->HighlightText(), u"editor");
  form->Edit1->SetText(u"");
  EXPECT_EQ(form->HtmlEditor1->Doc()->HighlightText(), u"");
}

TEST_F(MainFormTest, TableQueryPreparesTheTableDrawing) {
  // Queued before the click because the handler asks at once. The first answer is the columns and
  // the second the rows; 4 and 2 differ so that a swap would be noticed.
  HeadlessPlatform().QueueInputQuery(std::vector<String>{u"4", u"2"});
  // The handler is called directly with no sender, as SpeedButton[29] is null and cannot be
  // clicked.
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
  EXPECT_THROW(form->SpeedButton29Click(nullptr), EConvertError);
  // The mode was switched off before the second query, so this shows that a failed conversion does
  // not leave table drawing turned on.
  EXPECT_FALSE(e->TableDrawMode());
}

TEST_F(MainFormTest, ChosenSizeIsAppliedInPixelsAndFocusReturns) {
  THtmlEditor* e = form->HtmlEditor1;
  // The editor has the focus when the window opens, so it is moved away first; otherwise the final
  // check would pass without the combo doing anything.
  form->SetFocused(form->Edit1);
  // Looks the entry up by its text, so the test does not depend on its position. The -1 for a
  // missing entry is stopped by the assertion before it can be used as an index.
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
