// Input methods on the editor through the headless text service, which the
// tests drive as an input method would; the framework's text-control
// interfaces the editor hands out; the on-screen keyboard message.
#include <optional>

#include "edit_test_util.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/ime.h"
#include "htplatform/clipboard.h"
#include "framework/messages.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"

namespace ht::test {

namespace {

bool HasLoneSurrogate(const String& S) {
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= S.size() || S[i + 1] < 0xDC00 || S[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

class ImeTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    editor->SetFocus();
  }
  TTextService& Svc() { return *editor->GetTextService(); }
  THtIMEAdapter& Adapter() { return *editor->ImeAdapter(); }
  // Loads Body and puts the caret at character Char of the n-th text.
  void At(const String& Body, int Text, int Char) {
    LoadBody(Body);
    editor->CarettoElement(this->Text(Text), Char, true, false);
    editor->UpdateIME();
  }
  // One composition: starts, shows each marked text with its caret at
  // the end, commits Commit (none: the last marked text is withdrawn), ends.
  void Compose(const std::vector<String>& Marked, const std::optional<String>& Commit) {
    Svc().StartComposition();
    for (const String& m : Marked) Svc().ChangeComposition(m, int(m.size()));
    if (Commit) {
      Svc().Commit(*Commit);
    } else {
      Svc().ChangeComposition(String(), 0);
    }
    Svc().EndComposition();
  }
};

TEST_F(ImeTest, TheEditorHandsOutTheTextControlInterfaces) {
  ASSERT_NE(editor->GetTextService(), nullptr);
  IVirtualKeyboardControl* vk = editor->AsVirtualKeyboardControl();
  ITextInput* ti = editor->AsTextInput();
  IReadOnly* ro = editor->AsReadOnly();
  ICaret* caret = editor->AsCaret();
  ASSERT_TRUE(vk && ti && ro && caret && editor->AsTextActions());
  vk->SetKeyboardType(3);
  vk->SetReturnKeyType(2);
  EXPECT_EQ(vk->GetKeyboardType(), 0);
  EXPECT_EQ(vk->GetReturnKeyType(), 0);
  EXPECT_FALSE(vk->IsPassword());
  EXPECT_EQ(ti->GetSelectionPointSize().X, 3);
  EXPECT_EQ(ti->GetSelectionPointSize().Y, 3);
  ro->SetReadOnly(true);
  EXPECT_TRUE(editor->GetReadOnly());
  editor->SetReadOnly(false);
  EXPECT_FALSE(ro->GetReadOnly());
  EXPECT_EQ(caret->GetObject(), editor->FMXCaret);
  // A control without text input hands out none.
  TControl plain;
  EXPECT_EQ(plain.AsTextInput(), nullptr);
  EXPECT_EQ(plain.AsCaret(), nullptr);
}

TEST_F(ImeTest, TextActionsRunTheEditorsCommands) {
  ITextActions& ta = *editor->AsTextActions();
  At(u"<p>abc def</p>", 0, 1);
  ta.SelectAll();
  EXPECT_TRUE(Doc()->Selection->AllSelected());
  // The selection goes to the service as its text.
  EXPECT_EQ(Svc().CombinedText(), u"abc def");
  ta.ResetSelection();
  EXPECT_TRUE(Doc()->Selection->Empty());
  // The do-nothing actions change neither the text nor the selection.
  ta.SelectWord();
  ta.GoToTextEnd();
  ta.GoToTextBegin();
  ta.Replace(0, 3, u"zzz");
  EXPECT_EQ(BodyHTML(), u"<p>abc def</p>");
  EXPECT_TRUE(Doc()->Selection->Empty());

  // Copy, cut and paste go through the clipboard; delete removes the
  // selection with empty elements and one undo step.
  auto selectFirstWord = [&] {
    Doc()->Selection->SetStartElement(Text(0));
    Doc()->Selection->StartPos = 1;
    Doc()->Selection->SetEndElement(Text(0));
    Doc()->Selection->EndPos = 4;
  };
  selectFirstWord();
  ta.CopyToClipboard();
  EXPECT_EQ(THtClipboard::GetText(), u"abc");
  ta.CutToClipboard();
  EXPECT_EQ(BodyHTML(), u"<p> def</p>");
  editor->CarettoElement(Text(0), Text(0)->LastChar() + 1, true, false);
  ta.PasteFromClipboard();
  EXPECT_EQ(BodyHTML(), u"<p>&nbsp;defabc</p>");
  LoadBody(u"<p>abc def</p>");
  selectFirstWord();
  const int states = editor->History->Count();
  ta.DeleteSelection();
  EXPECT_EQ(BodyHTML(), u"<p> def</p>");
  EXPECT_EQ(editor->History->Count(), states + 1);
  // The service follows the deletion (the leading space shows nothing).
  EXPECT_EQ(Svc().CombinedText(), u"def");
}

TEST_F(ImeTest, SelectionQueries) {
  ITextInput& ti = *editor->AsTextInput();
  At(u"<p>abc def</p>", 0, 2);
  EXPECT_TRUE(ti.HasText());
  const TRectD none = ti.GetSelectionBounds();
  EXPECT_EQ(none.Left, 0);
  EXPECT_EQ(none.Right, 0);
  Doc()->Selection->SetStartElement(Text(0));
  Doc()->Selection->StartPos = 5;
  Doc()->Selection->SetEndElement(Text(0));
  Doc()->Selection->EndPos = 8;
  editor->UpdateIME();
  EXPECT_EQ(ti.GetSelection(), u"def");
  const TRectD b = ti.GetSelectionBounds();
  EXPECT_EQ(b.Left, 0);
  EXPECT_EQ(b.Top, 0);
  EXPECT_EQ(b.Right, 3);
  EXPECT_EQ(b.Bottom, 0);
  // The selection's rectangle runs from its first character on.
  const TRectD r = ti.GetSelectionRect();
  EXPECT_EQ(r.Left, 32);
  // The candidate window goes below the caret.
  Doc()->Selection->Clear();
  editor->CarettoElement(Text(0), 3, true, false);
  const TPointD p = ti.GetTargetClausePointF();
  EXPECT_EQ(p.X, editor->X() + editor->Caret.X);
  EXPECT_EQ(p.Y, editor->Y() + editor->Caret.Y + 16);
  // No text at an image.
  LoadBody(u"<p><img width=\"10\" height=\"10\"></p>");
  editor->CarettoElement(ByTag(u"img"), 1, true, false);
  EXPECT_FALSE(ti.HasText());
}

TEST_F(ImeTest, TheMirrorOfTheCaretLine) {
  // A non-breaking space goes over as a plain space.
  At(u"<p>a&nbsp;b</p>", 0, 3);
  EXPECT_EQ(Svc().CombinedText(), u"a b");
  EXPECT_EQ(Svc().CaretPosition().X, 2);
  // One entry per text element; the caret's index is its visible index.
  At(u"<p>ab<b>cd</b>ef</p><p>next</p>", 1, 2);
  const std::vector<THtTextAttr>& a = Adapter().TextAttrs;
  ASSERT_EQ(a.size(), 3u);
  const int firsts[] = {1, 3, 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a[size_t(i)].FirstChar, firsts[i]);
    EXPECT_EQ(a[size_t(i)].Count, 2);
  }
  EXPECT_EQ(a[1].E, Text(1));
  EXPECT_EQ(Adapter().EditorText, u"abcdef");
  EXPECT_EQ(Svc().CaretPosition().X, 3);
  // A line break ends the line.
  At(u"<p>ab<br>cd</p>", 1, 2);
  EXPECT_EQ(Svc().CombinedText(), u"cd");
  EXPECT_EQ(Svc().CaretPosition().X, 1);
  // A selection mirrors only its text.
  At(u"<p>abc def</p>", 0, 1);
  Doc()->Selection->SetStartElement(Text(0));
  Doc()->Selection->StartPos = 2;
  Doc()->Selection->SetEndElement(Text(0));
  Doc()->Selection->EndPos = 4;
  editor->UpdateIME();
  EXPECT_EQ(Svc().CombinedText(), u"bc");
  EXPECT_TRUE(Adapter().TextAttrs.empty());
}

// Text the sheet generates (::before, ::after) shows on the caret's line
// but is none of the page's: the mirror leaves it out, and a composition
// beside it changes only the page's text (one written into the generated
// element put it into the tree, which then freed it a second time).
TEST_F(ImeTest, GeneratedContentStaysOutOfTheMirror) {
  const String sheet = u"<style>b::before{content:\"[\"} b::after{content:\"]\"}</style>";
  struct {
    int Text, Char;
    const char16_t* Expected;
  } cases[] = {
      // At a boundary the text before takes the composition, as it does
      // where nothing is generated.
      {1, 1, u"<p>ax<b>cd</b>e</p>"},  // after the generated "["
      {1, 2, u"<p>a<b>cxd</b>e</p>"},
      {1, 3, u"<p>a<b>cdx</b>e</p>"},  // before the generated "]"
      {2, 1, u"<p>a<b>cdx</b>e</p>"},  // after the generated "]"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Expected));
    At(sheet + u"<p>a<b>cd</b>e</p>", c.Text, c.Char);
    EXPECT_EQ(Adapter().EditorText, u"acde");
    for (const THtTextAttr& a : Adapter().TextAttrs) EXPECT_FALSE(InGeneratedContent(a.E));
    const String before = BodyHTML();
    Compose({u"x"}, u"x");
    EXPECT_EQ(BodyHTML(), sheet + c.Expected);
    TElement* b = ByTag(u"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Count(), 1);  // the generated elements stay out of the tree
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(ImeTest, CompositionsChangeTheDocument) {
  struct Case {
    const char16_t* Name;
    const char16_t* Fixture;
    int Text, Char;
    std::vector<String> Marked;
    const char16_t* Commit;  // nil: withdrawn
    const char16_t* Expected;
    int CaretChar;
  };
  const Case cases[] = {
      {u"into an empty paragraph", u"<p>&nbsp;</p>", 0, 1, {u"k", u"ka"}, u"\u304B", u"<p>\u304B</p>", 2},
      {u"at the end of a line", u"<p>ab</p>", 0, 3, {u"x"}, u"xy", u"<p>abxy</p>", 5},
      {u"in the middle", u"<p>abcd</p>", 0, 3, {u"1", u"12"}, u"12", u"<p>ab12cd</p>", 5},
      {u"withdrawn", u"<p>abcd</p>", 0, 3, {u"1", u"12"}, nullptr, u"<p>abcd</p>", 3},
      {u"inside a bold word", u"<p>ab<b>cd</b>ef</p>", 1, 2, {u"x"}, u"x", u"<p>ab<b>cxd</b>ef</p>", 3},
      {u"astral character", u"<p>ab</p>", 0, 2, {u"\U0001F600"}, u"\U0001F600", u"<p>a&#x01F600;b</p>", 4},
      {u"a committed line feed splits like Enter", u"<p>abcd</p>", 0, 3, {}, u"\n", u"<p>ab</p><p>cd</p>", 1},
      {u"text before a line feed stays", u"<p>abcd</p>", 0, 3, {u"x"}, u"x\n", u"<p>abx</p><p>cd</p>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    At(c.Fixture, c.Text, c.Char);
    const String before = BodyHTML();
    Compose(c.Marked, c.Commit ? std::optional<String>(c.Commit) : std::nullopt);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    EXPECT_EQ(editor->Caret.CurrentChar, c.CaretChar);
    EXPECT_FALSE(editor->ImeInput());
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(ImeTest, MarkedTextShowsInTheDocumentWhileComposing) {
  At(u"<p>ab</p>", 0, 2);
  Svc().StartComposition();
  Svc().ChangeComposition(u"xyz", 2);
  EXPECT_EQ(BodyHTML(), u"<p>axyzb</p>");
  EXPECT_EQ(Adapter().MarkedText, u"xyz");
  // The editor's caret is the composition's caret.
  EXPECT_EQ(editor->Caret.CurrentChar, 4);
  Svc().ChangeComposition(u"x", 1);
  EXPECT_EQ(BodyHTML(), u"<p>axb</p>");
  Svc().EndComposition();
}

TEST_F(ImeTest, APendingBoldStyleWrapsTheComposedText) {
  At(u"<p>&nbsp;</p>", 0, 1);
  editor->TextStyle.SetBold(true);
  Compose({u"k"}, String(u"ka"));
  EXPECT_EQ(BodyHTML(), u"<p><b>ka</b></p>");
  At(u"<p>ab</p>", 0, 3);
  editor->TextStyle.SetBold(true);
  Svc().StartComposition();
  Svc().ChangeComposition(u"x", 1);
  EXPECT_EQ(BodyHTML(), u"<p>ab<b>x</b></p>");
  Svc().EndComposition();
}

TEST_F(ImeTest, ACaretMoveLeavesTheDocument) {
  At(u"<p>abcd</p>", 0, 1);
  Svc().StartComposition();
  const int states = editor->History->Count();
  Svc().MoveCaret(3);
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
  EXPECT_EQ(editor->Caret.CurrentChar, 4);
  EXPECT_EQ(editor->History->Count(), states);
  Svc().EndComposition();
}

TEST_F(ImeTest, AChangeAcrossElementsRemovesTheCoveredOnes) {
  At(u"<p>ab<b>cd</b>ef</p>", 0, 2);
  Svc().StartComposition();
  // The input method takes "bcd" back for a reconversion.
  Svc().DeleteSurrounding(0, 3);
  EXPECT_EQ(Text(0)->Content(), u"aef");
  EXPECT_EQ(Text(1), nullptr);
  EXPECT_EQ(ByTag(u"b") ? ByTag(u"b")->InnerHTML() : String(), String());
  Svc().EndComposition();
}

TEST_F(ImeTest, EachServiceChangeIsOneUndoStep) {
  At(u"<p>x</p><p>abcd</p>", 1, 3);
  const int states = editor->History->Count();
  Svc().StartComposition();
  Svc().ChangeComposition(u"1", 1);
  ASSERT_EQ(editor->History->Count(), states + 1);
  EXPECT_EQ(editor->History->Last()->Operation, eopTyping);
  Svc().EndComposition();
}

TEST_F(ImeTest, AReadOnlyEditorTakesNoComposition) {
  At(u"<p>abcd</p>", 0, 3);
  editor->SetReadOnly(true);
  Compose({u"x"}, String(u"x"));
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
}

TEST_F(ImeTest, ACompositionReplacesTheSelection) {
  At(u"<p>abc def</p>", 0, 1);
  Doc()->Selection->SetStartElement(Text(0));
  Doc()->Selection->StartPos = 5;
  Doc()->Selection->SetEndElement(Text(0));
  Doc()->Selection->EndPos = 8;
  editor->UpdateIME();
  ASSERT_EQ(Svc().CombinedText(), u"def");
  Svc().StartComposition();
  Svc().ChangeComposition(u"xy", 2);
  EXPECT_EQ(BodyHTML(), u"<p>abc xy</p>");
  EXPECT_EQ(editor->Caret.CurrentChar, 7);
  Svc().EndComposition();
}

// A composition that ends without an update emptying its marked text must
// not swallow that character when it is typed later.
TEST_F(ImeTest, AnEndedCompositionForgetsItsMarkedText) {
  for (bool focusLost : {false, true}) {
    SCOPED_TRACE(focusLost ? "focus lost" : "composition ended");
    At(u"<p>ab</p>", 0, 3);
    Svc().StartComposition();
    Svc().ChangeComposition(u"a", 1);
    if (focusLost) {
      editor->DoExit();
      editor->DoEnter();
    } else {
      Svc().EndComposition();
    }
    EXPECT_EQ(Adapter().MarkedText, String());
    editor->CarettoElement(Text(0), Text(0)->LastChar() + 1, true, false);
    const String text = Text(0)->Content();
    editor->AddChar(u'a');
    EXPECT_EQ(Text(0)->Content(), text + u"a");
  }
}

TEST_F(ImeTest, TypingAndClicksKeepTheServiceInStep) {
  At(u"<p>ab</p><p>second line</p>", 0, 3);
  editor->AddChar(u'c');
  EXPECT_EQ(Svc().CombinedText(), u"abc");
  EXPECT_EQ(Svc().CaretPosition().X, 3);
  // A click on the second line mirrors it.
  HP().Click(form.get(), mbLeft, 20, 24);
  EXPECT_EQ(Svc().CombinedText(), u"second line");
  EXPECT_EQ(Svc().CaretPosition().X, editor->Caret.CurrentChar - 1);
}

// Service texts the document must never take as they are.
TEST_F(ImeTest, BadServiceTextsLeaveAValidDocument) {
  const String texts[] = {
      String{u'a', 0xD800, u'b'}, String{0xDC00, u'x'}, String{u'x', 0, u'y'}, u"a\rb", u"a\r\nb\nc",
      String(300, u'z'), String(), String{0xD83D},
  };
  for (const String& t : texts) {
    At(u"<p>ab<i>cd</i></p><p>x</p>", 0, 2);
    Svc().StartComposition();
    Svc().ChangeComposition(t, 1000);
    Svc().MoveCaret(-5);
    Svc().DeleteSurrounding(-100, 1000);
    Svc().ChangeComposition(t, -3);
    Svc().Commit(t);
    Svc().EndComposition();
    EXPECT_FALSE(HasLoneSurrogate(Body()->InnerText()));
    EXPECT_NE(editor->Current(), nullptr);
    editor->AddChar(u'q');
  }
}

TEST_F(ImeTest, NotificationsWithoutADocumentOrWhileProcessingAreIgnored) {
  At(u"<p>ab</p>", 0, 2);
  Svc().StartComposition();
  editor->FImeProcessing = true;
  Svc().ChangeComposition(u"x", 1);
  editor->FImeProcessing = false;
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  Svc().EndComposition();
  // The line the mirror describes went away meanwhile.
  At(u"<p>ab</p><p>cd</p>", 1, 2);
  Svc().StartComposition();
  editor->SetCurrent(Text(0));
  editor->Caret.CurrentChar = 2;
  editor->DeleteTextElement(Text(1));
  Svc().ChangeComposition(u"x", 1);
  EXPECT_FALSE(HasLoneSurrogate(Body()->InnerText()));
  Svc().EndComposition();
}

class VirtualKeyboardTest : public ImeTest {};

TEST_F(VirtualKeyboardTest, TheContentMovesAboveTheKeyboard) {
  editor->SetBounds(0, 0, 400, 390);
  String body;
  for (int i = 0; i < 30; ++i) body += u"<p>line</p>";
  LoadBody(body);
  // The caret on a line the keyboard will cover.
  editor->CarettoElement(Text(15), 1, true, false);
  ASSERT_GT(editor->Caret.Y, 90);
  auto send = [](bool Visible, double Top) {
    TMessageHub::Default().Send(nullptr, TScreenKeyboardMessage(Visible, TRectD{0, Top, 400, 390}));
  };
  send(true, 90);
  EXPECT_EQ(editor->VirtualKeyboardOffset, 300);
  EXPECT_LT(editor->Caret.Y, 90);
  send(false, 0);
  EXPECT_EQ(editor->VirtualKeyboardOffset, 0);
  // Shown while another control has the focus: ignored; hidden after the
  // focus left: the offset goes back to 0 all the same.
  send(true, 90);
  TOwned<TControl> other(NewObject<TControl>(form.get()));
  other->SetParent(form.get());
  other->SetCanFocus(true);
  other->SetFocus();
  ASSERT_FALSE(editor->IsFocused());
  send(false, 0);
  EXPECT_EQ(editor->VirtualKeyboardOffset, 0);
  send(true, 90);
  EXPECT_EQ(editor->VirtualKeyboardOffset, 0);
}

}  // namespace ht::test

namespace ht::test {

// A composition over a cell selection that holds a table nested in one of
// its cells: emptying the outer cell frees the nested one, which must not
// be emptied after it.
TEST_F(ImeTest, ACompositionOverCellsWithANestedTable) {
  LoadBody(u"<table><tr><td>a<table><tr><td>in</td></tr></table></td><td>b</td></tr></table><p>x</p>");
  TDocSelection* sel = Doc()->Selection;
  sel->StartPos = 1;
  sel->SetStartElement(Text(0));
  sel->EndPos = 2;
  sel->SetEndElement(Text(2));
  sel->CheckCellMode();
  editor->UpdateIME();
  Svc().StartComposition();
  Svc().ChangeComposition(u"z", 1);
  Svc().EndComposition();
  EXPECT_EQ(ByTag(u"table", 1), nullptr) << StringToUTF8(BodyHTML());
  EXPECT_NE(editor->Current(), nullptr);
}

}  // namespace ht::test
