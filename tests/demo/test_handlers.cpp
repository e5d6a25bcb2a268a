// The main window's handlers: the combos follow the style at the caret
// without writing it back, apply the user's choice to the selection, and
// the two handlers no control calls (print preview, table query).
#include <memory>
#include <optional>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/borderitems.h"
#include "editor/hteditcontextitems/contextitems.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htmatheditor/matheditor.h"
#include "editor/htmatheditor/startup.h"
#include "htmlcss/elementstyle.h"
#include "framework/headless.h"
#include "framework/stdctrls.h"
#include "htmlcss/measure.h"
#include "mainform_fixture.h"

namespace ht::test {
namespace {

constexpr char16_t kSizes[] =
    u"<html><body><p><span style=\"font-size: 11px\">small</span> <span style=\"font-size: 100px\">huge</span> "
    u"<span style=\"font-size: 16px\">plain</span> <span style=\"font-size: 24px\">large</span> "
    u"<span style=\"font-size: 10000000000px\">vast</span></p></body></html>";

TEST_F(MainFormTest, SizeComboShowsTheCaretsSizeInPoints) {
  Load(kSizes);
  TComboBox* sizes = form->FontSizeCombo;
  ASSERT_EQ(sizes->Count(), 23);
  const struct {
    const char16_t* Word;
    const char16_t* Points;
    int Count;  // items afterwards
  } cases[] = {
      {u"small", u"8", 23},   // 11 x 72 / 96 = 8.25
      {u"plain", u"12", 23},  // 16 px
      {u"large", u"18", 23},  // 24 px
      {u"huge", u"75", 24},   // not in the list: appended and chosen
      {u"small", u"8", 24},   // the appended item stays
      {u"huge", u"75", 24},   // and is found again, not appended twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Word));
    CaretInto(c.Word);
    EXPECT_EQ(Selected(sizes), c.Points);
    EXPECT_EQ(sizes->Count(), c.Count);
  }
  EXPECT_EQ(sizes->Items().back().Text, u"75");
  // A size far beyond any item is named exactly, not wrapped around.
  CaretInto(u"vast");
  EXPECT_EQ(Selected(sizes), u"7500000000");
  EXPECT_EQ(sizes->Count(), 25);
}

// Following the caret only shows the style: the document and its history
// stay as they were, and the handlers are attached again afterwards.
TEST_F(MainFormTest, FollowingTheCaretNeverWritesTheStyleBack) {
  Load(u"<html><body><p><span style=\"font-size: 100px; color: #008000; background-color: #FFFF00\">huge</span> "
       u"<span style=\"font-family: 'DejaVu Serif'\">serif</span> plain</p></body></html>");
  const String before = BodyHTML();
  int changes = 0;
  Editor()->fOnChange = [&](TObject*) { ++changes; };
  for (const char16_t* word : {u"huge", u"serif", u" plain"}) {
    SCOPED_TRACE(StringToUTF8(word));
    CaretInto(word);
  }
  CaretInto(u"huge");
  EXPECT_EQ(Selected(form->FontSizeCombo), u"75");
  EXPECT_EQ(form->ColorCombo->Color(), 0xFF008000u);
  EXPECT_EQ(form->BGColorCombo->Color(), 0xFFFFFF00u);
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_FALSE(Editor()->CanUndo());
  EXPECT_FALSE(Editor()->Modified());
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(form->FontCombo->OnChange);
  EXPECT_TRUE(form->FontSizeCombo->OnChange);
  EXPECT_TRUE(form->ColorCombo->OnChange);
  EXPECT_TRUE(form->BGColorCombo->OnChange);
}

// A back end that fails to show a change of one control (a widget that
// cannot be updated): the step of HtmlEditor1CaretMoved showing that
// control raises.
class TFailingDisplayPlatform : public THeadlessPlatform {
 public:
  explicit TFailingDisplayPlatform(const TControl* Failing) : FFailing(Failing) {}
  void ControlChanged(TControl* Control) override {
    if (Control == FFailing) throw Exception(u"The control cannot be shown");
  }

 private:
  const TControl* FFailing;
};

// However far the update got before a step raised, the handlers are
// attached again and nothing was written back to the document.
TEST_F(MainFormTest, ARaisingStepStillReattachesTheHandlers) {
  Load(u"<html><body><p><span style=\"font-size: 100px; color: #008000; background-color: #FFFF00; "
       u"font-family: 'DejaVu Serif'\">huge</span> plain</p></body></html>");
  CaretInto(u"huge");
  const String before = BodyHTML();
  int changes = 0;
  Editor()->fOnChange = [&](TObject*) { ++changes; };
  const struct {
    const char* Step;
    TControl* Failing;
  } cases[] = {
      {"font", form->FontCombo},  // the first step
      {"colour", form->ColorCombo},
      {"background", form->BGColorCombo},
      {"size", form->FontSizeCombo},  // the last step
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step);
    // The combos show something else than the caret's style, so every
    // step has a change to show.
    form->FontCombo->SetItemIndex(-1);
    form->FontSizeCombo->SetItemIndex(-1);
    form->ColorCombo->SetColor(0xFF0000FF);
    form->BGColorCombo->SetColor(0xFFFFFFFF);
    TFailingDisplayPlatform failing(c.Failing);
    SetPlatform(&failing);
    bool raised = false;
    try {
      form->HtmlEditor1CaretMoved(Editor());
    } catch (const Exception& e) {
      raised = e.Message() == u"The control cannot be shown";
    }
    SetPlatform(nullptr);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(form->FontCombo->OnChange);
    EXPECT_TRUE(form->FontSizeCombo->OnChange);
    EXPECT_TRUE(form->ColorCombo->OnChange);
    EXPECT_TRUE(form->BGColorCombo->OnChange);
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_FALSE(Editor()->CanUndo());
    EXPECT_EQ(changes, 0);
  }
  // The attached handlers are the window's own: a choice applies again.
  CaretInto(u" plain");
  Editor()->SelectWordAtCursor();
  ASSERT_TRUE(Editor()->Selected());
  form->FontSizeCombo->Choose(IndexOf(form->FontSizeCombo, u"14"));
  TTextElement* plain = TextOf(u"plain");
  ASSERT_NE(plain, nullptr) << StringToUTF8(BodyHTML());
  EXPECT_FLOAT_EQ(plain->FStyle->FontSize().ToPixels(), 19);
}

TEST_F(MainFormTest, FontComboFollowsTheCaretsFamily) {
  ASSERT_GE(form->FontNames()->IndexOf(u"DejaVu Serif"), 0);
  ASSERT_LT(form->FontNames()->IndexOf(u"No Such Face"), 0);
  Load(u"<html><body><p><span style=\"font-family: 'DejaVu Serif'\">serif</span> "
       u"<span style=\"font-family: 'No Such Face'\">missing</span> "
       u"<span style=\"font-family: 'No Such Face', 'DejaVu Serif'\">fallback</span></p></body></html>");
  const struct {
    const char16_t* Word;
    const char16_t* Font;
  } cases[] = {
      {u"serif", u"DejaVu Serif"},
      {u"missing", u"<none>"},            // neither the style's nor the computed family is listed
      {u"fallback", u"DejaVu Serif"},     // the computed family is
      {u"serif", u"DejaVu Serif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Word));
    CaretInto(c.Word);
    EXPECT_EQ(Selected(form->FontCombo), c.Font) << StringToUTF8(Editor()->TextStyle.FontName());
  }
  // A family drawn in a metric-compatible face shows that face, the one
  // the list holds; the pinned fonts have no Arial of its own.
  ASSERT_LT(form->FontNames()->IndexOf(u"Arial"), 0);
  Load(u"<html><body><p><span style=\"font-family: Arial\">arial</span> "
       u"<span style=\"font-family: 'courier new'\">courier</span> "
       u"<span style=\"font-family: Helvetica\">helvetica</span></p></body></html>");
  const struct {
    const char16_t* Word;
    const char16_t* Font;
  } served[] = {
      {u"arial", u"Liberation Sans"},
      {u"courier", u"Liberation Mono"},
      {u"helvetica", u"<none>"},  // drawn in a stand-in, not by a face made to replace it
      {u"arial", u"Liberation Sans"},
  };
  for (const auto& c : served) {
    SCOPED_TRACE(StringToUTF8(c.Word));
    CaretInto(c.Word);
    EXPECT_EQ(Selected(form->FontCombo), c.Font) << StringToUTF8(Editor()->TextStyle.FontName());
  }
  // A selection over two faces has no common font name: the combo shows
  // the family of the caret's element.
  Load(u"<html><body><p><span style=\"font-family: 'DejaVu Serif'\">serif</span> "
       u"<span style=\"font-family: 'DejaVu Sans Mono'\">mono</span></p></body></html>");
  Editor()->CarettoElement(TextOf(u"serif"), 1, true, false);
  HeadlessPlatform().KeyPress(form.get(), vkEnd, {ssShift});
  ASSERT_EQ(Editor()->TextStyle.FontName(), u"");
  ASSERT_NE(Editor()->Current(), nullptr);
  const String family = Editor()->Current()->FStyle->FontFamily();
  ASSERT_TRUE(family == u"DejaVu Serif" || family == u"DejaVu Sans Mono") << StringToUTF8(family);
  EXPECT_EQ(Selected(form->FontCombo), family);
}

// 14 pt is Round(14 x 96 / 72) = Round(18.67) = 19 px.
TEST_F(MainFormTest, ChosenSizeFontAndColourApplyToTheSelection) {
  Load(u"<html><body><p>one two three</p></body></html>");
  CaretInto(u"one two three");
  TTextElement* text = TextOf(u"one two three");
  Editor()->CarettoElement(text, 6, true, false);
  Editor()->SelectWordAtCursor();
  ASSERT_TRUE(Editor()->Selected());
  form->SetFocused(form->Edit1);
  form->FontSizeCombo->Choose(IndexOf(form->FontSizeCombo, u"14"));
  EXPECT_EQ(form->Focused(), Editor());
  TTextElement* two = TextOf(u"two");
  ASSERT_NE(two, nullptr) << StringToUTF8(BodyHTML());
  EXPECT_FLOAT_EQ(two->FStyle->FontSize().ToPixels(), 19) << StringToUTF8(BodyHTML());

  form->FontCombo->Choose(form->FontNames()->IndexOf(u"DejaVu Serif"));
  const int red = [] {
    const auto& colors = TColorComboBox::NamedColors();
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i].Color == 0xFFFF0000) return static_cast<int>(i);
    return -1;
  }();
  form->ColorCombo->Choose(red);
  two = TextOf(u"two");
  ASSERT_NE(two, nullptr) << StringToUTF8(BodyHTML());
  EXPECT_EQ(two->FStyle->FontFamily(), u"DejaVu Serif") << StringToUTF8(BodyHTML());
  EXPECT_EQ(two->FStyle->TextColor(), 0xFFFF0000u) << StringToUTF8(BodyHTML());
  EXPECT_FLOAT_EQ(two->FStyle->FontSize().ToPixels(), 19);
  // The words around it keep their style.
  EXPECT_NE(TextOf(u"one "), nullptr) << StringToUTF8(BodyHTML());
}

// A print preview service that records what it was asked to show.
class TRecordingPreview : public IHtPreview {
 public:
  void Show(TObject* ADocument, const String& AStyles, const String& ACaption, int AWidth, int AHeight) override {
    ++Shown;
    Document = ADocument;
    Styles = AStyles;
    Caption = ACaption;
    Width = AWidth;
    Height = AHeight;
  }
  void Show(const String&, const String&, const String&, int, int) override { ++Reports; }
  int Shown = 0, Reports = 0;
  TObject* Document = nullptr;
  String Styles, Caption;
  int Width = 0, Height = 0;
};

TEST_F(MainFormTest, PrintPreviewShowsTheEditorsDocument) {
  // Without a service the click does nothing.
  HtPreview.reset();
  form->PrintPreviewBtnClick(nullptr);
  auto preview = std::make_shared<TRecordingPreview>();
  HtPreview = preview;
  form->PrintPreviewBtnClick(nullptr);
  HtPreview.reset();
  EXPECT_EQ(preview->Shown, 1);
  EXPECT_EQ(preview->Reports, 0);
  EXPECT_EQ(preview->Document, Editor()->Doc());
  EXPECT_EQ(preview->Styles, Editor()->Styles()->Text());
  EXPECT_NE(preview->Styles.find(u"@page {margin: 5mm 5mm 5mm 5mm}"), String::npos);
  EXPECT_EQ(preview->Caption, u"Print Preview");
  EXPECT_EQ(preview->Width, 1200);
  EXPECT_EQ(preview->Height, 800);
}

// After the query the next press in the editor draws the table.
TEST_F(MainFormTest, TableQueryThenAPressInsertsTheTable) {
  Load(u"<html><body><p>before</p></body></html>");
  HeadlessPlatform().QueueInputQuery(std::vector<String>{u"4", u"2"});
  form->SpeedButton29Click(nullptr);
  ASSERT_TRUE(Editor()->TableDrawMode());
  const float x = Editor()->X() + 40, y = Editor()->Y() + 40;
  HeadlessPlatform().MouseDown(form.get(), mbLeft, x, y);
  HeadlessPlatform().MouseMove(form.get(), x + 200, y + 60, {ssLeft});
  HeadlessPlatform().MouseUp(form.get(), mbLeft, x + 200, y + 60);
  TElement* table = nullptr;
  for (TElement* e = Editor()->Doc(); e && !table; e = e->NextElement())
    if (e->Tag() == u"table") table = e;
  ASSERT_NE(table, nullptr) << StringToUTF8(BodyHTML());
  const String html = table->GetOuterHTML();
  int rows = 0, cells = 0;
  for (size_t at = 0; (at = html.find(u"<tr", at)) != String::npos; ++at) ++rows;
  for (size_t at = 0; (at = html.find(u"<td", at)) != String::npos; ++at) ++cells;
  EXPECT_EQ(rows, 2) << StringToUTF8(html);
  EXPECT_EQ(cells, 8) << StringToUTF8(html);
  EXPECT_NE(html.find(u"border-collapse"), String::npos) << StringToUTF8(html);
}

// Closing the window with unsaved changes asks as opening a file does:
// Cancel keeps the window, No closes it; an unchanged document closes at
// once without a question.
TEST_F(MainFormTest, ClosingWithChangesAsks) {
  struct Case {
    bool Modified;
    std::optional<TModalResult> Answer;
    bool StaysOpen;
  } cases[] = {{true, mrCancel, true}, {true, mrNo, false}, {false, std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Modified);
    form->Show();
    Load(u"<html><body><p>text</p></body></html>");
    Editor()->SetModified(c.Modified);
    if (c.Answer) HeadlessPlatform().QueueMessageBox(*c.Answer);
    const size_t asked = HeadlessPlatform().MessagesAsked.size();
    form->Close();
    EXPECT_EQ(HeadlessPlatform().MessagesAsked.size(), asked + (c.Answer ? 1 : 0));
    if (c.Answer) {
      EXPECT_EQ(HeadlessPlatform().MessagesAsked.back(), u"Save changes?");
    }
    EXPECT_EQ(form->Shown(), c.StaysOpen);
  }
}

// The demo links the equation editor: its button is on the docked bar, a
// formula from the gallery goes in at the caret, the equation editor opens
// over it and takes keys, and ending the edit writes the formula back.
// A suite of its own: the tool bar items registered here stay registered
// for the process.
class MainFormEquationTest : public MainFormTest {};

TEST_F(MainFormEquationTest, TheButtonInsertsAFormulaAndOpensItsEditor) {
  EditContextItemsStartup();
  HtMathEditorStartup();
  // The bars are built by class name: a window made after the start-up.
  form.reset(CreateMainForm(StoredMainForm()));
  form->Show();
  Load(u"<html><body><p>ab</p></body></html>");
  CaretInto(u"ab");
  THtEditContextPanel* bar = Editor()->ContextToolbar;
  ASSERT_NE(bar, nullptr);
  THtEditContextItem* button = nullptr;
  for (int i = 0; i < bar->Count() && !button; ++i)
    if (bar->GetItem(i)->Id == u"equation") button = bar->GetItem(i);
  ASSERT_NE(button, nullptr) << "no equation button";
  ASSERT_NE(FirstElementById(bar->Document(), u"equation"), nullptr) << "the button is not drawn";
  bar->OnElementClick(FirstElementById(bar->Document(), u"equation"), mbLeft, {});
  THtEditContextPanel* gallery = button->Submenu();
  ASSERT_NE(gallery, nullptr);
  TElement* cell = FirstElementById(gallery->Document(), u"math");
  ASSERT_NE(cell, nullptr);
  gallery->OnElementClick(cell, mbLeft, {});
  TElement* math = nullptr;
  for (TElement* e = Editor()->Doc(); e && !math; e = e->NextElement())
    if (e->Tag() == u"math") math = e;
  ASSERT_NE(math, nullptr) << StringToUTF8(BodyHTML());
  auto* me = ObjectAs<THtMathEditor>(Editor()->MathEditor);
  ASSERT_NE(me, nullptr) << "the real equation editor opens";
  EXPECT_EQ(Editor()->MathElement, math);
  ASSERT_NE(me->Doc, nullptr);
  uint16_t key = 0;
  char16_t ch = u'x';
  me->KeyDown(key, ch, {});
  EXPECT_NE(me->InnerCode().find(u"<mi>x</mi>"), String::npos) << StringToUTF8(me->InnerCode());
  Editor()->FinalizeEditing();
  EXPECT_EQ(Editor()->MathEditor, nullptr);
  EXPECT_NE(math->InnerHTML().find(u"<mi>x</mi>"), String::npos) << StringToUTF8(math->InnerHTML());
}

// A format change made anywhere (a shortcut, a tool button, a combo)
// shows at once on the docked bar and on the floating one, not only at the
// next caret move.
TEST_F(MainFormEquationTest, TheBarsFollowEveryFormatChange) {
  EditContextItemsStartup();
  form.reset(CreateMainForm(StoredMainForm()));
  form->Show();
  Load(u"<html><body><p>some plain words</p></body></html>");
  CaretInto(u"some plain words");
  THtEditContextPanel* bar = Editor()->ContextToolbar;
  ASSERT_NE(bar, nullptr);
  auto active = [](THtEditContextPanel* P, const char16_t* Id) {
    TElement* e = FirstElementById(P->Document(), Id);
    return e && e->HasClass(u"active");
  };
  const TPoint caret{Editor()->Caret.X, Editor()->Caret.Y};
  ASSERT_FALSE(active(bar, u"bold"));
  HeadlessPlatform().KeyPress(form.get(), u'B', {ssCtrl});
  EXPECT_TRUE(Editor()->TextStyle.Bold());
  EXPECT_TRUE(active(bar, u"bold"));
  HeadlessPlatform().KeyPress(form.get(), u'I', {ssCtrl});
  EXPECT_TRUE(active(bar, u"italic"));
  ASSERT_FALSE(active(bar, u"center"));
  form->SpeedButton[12]->Click();  // centre
  EXPECT_TRUE(active(bar, u"center"));
  EXPECT_FALSE(active(bar, u"left"));

  // The floating bar over a selection: its size and font boxes.
  Editor()->SelectWordAtCursor();
  Editor()->ShowSelectionToolbar(caret.X, caret.Y, 1.0f);
  THtEditContextPanel* floating = Editor()->SelectionToolbar;
  ASSERT_NE(floating, nullptr);
  ASSERT_TRUE(floating->Showing());
  form->FontSizeCombo->SetItemIndex(IndexOf(form->FontSizeCombo, u"24"));
  form->FontSizeComboChange(nullptr);
  TElement* size = FirstElementById(floating->Document(), u"fontsize");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(Trim(size->InnerText()), u"24");
  form->FontCombo->SetItemIndex(IndexOf(form->FontCombo, u"Liberation Mono"));
  form->FontComboChange(nullptr);
  TElement* font = FirstElementById(floating->Document(), u"font");
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->InnerText().find(u"Liberation Mono"), String::npos) << StringToUTF8(font->InnerText());
}

// A form field's native control scrolled under the docked bar is not
// shown over it; in the text above the bar it is.
TEST_F(MainFormEquationTest, NativeControlsStayOffTheDockedBar) {
  EditContextItemsStartup();
  form.reset(CreateMainForm(StoredMainForm()));
  form->Show();
  Load(u"<html><body><p>text</p></body></html>");
  CaretInto(u"text");
  ASSERT_NE(Editor()->ContextToolbar, nullptr);
  ASSERT_GT(Editor()->ContextToolbar->Height(), 10);
  auto* edit = NewObject<TEdit>(Editor());
  edit->SetParent(Editor());
  edit->SetBounds(20, 20, 100, 10);
  EXPECT_TRUE(edit->InsideParentClips());
  edit->SetBounds(20, Editor()->Height() - 12, 100, 10);
  EXPECT_FALSE(edit->InsideParentClips());
}

}  // namespace
}  // namespace ht::test
