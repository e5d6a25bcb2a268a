// Live spell checking in the editor, with the spell checker on the test
// dictionary (tests/data/spell) installed as HtLiveSpellChecker.
#include "editor_test_util.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "editor/htspellwin/htspellwin.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "framework/spelling.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/shadows.h"
#include "htutils/strutils.h"

#include <algorithm>
#include <functional>

namespace ht::test {
namespace {

class SpellEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditContextItemsStartup();
    savedCanvas = DefaultCanvasClass;
    DefaultCanvasClass = TProbeCanvas::StaticClass();  // the toolbars' own documents
    saved = SpellDictionaryFolders();
    SetSpellDictionaryFolders({u"" HT_TEST_DATA "/spell"});
    HtLiveSpellChecker = std::make_shared<THtWinSpellChecker>();
    editor->SetSpellChecking(true);
  }
  void TearDown() override {
    EditorTest::TearDown();
    DefaultCanvasClass = savedCanvas;
    HtLiveSpellChecker.reset();
    HtSpellWinShutdown();
    SetSpellDictionaryFolders(saved);
  }
  void LoadBody(const String& Body) { Load(String(kFlat) + Body + u"</body></html>"); }
  // The texts of the runs marked misspelled, in document order.
  std::vector<String> Marked() {
    std::vector<String> r;
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e))
        for (THtLineBlock* b = t->FirstRun(); b && b->E == t; b = b->Next())
          if (b->Flags.Contains(trfSpellIncorrect)) r.push_back(b->Text());
    return r;
  }
  // The caret in the text holding Word, after its first character.
  void CaretInWord(const String& Word) {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak()) {
        const size_t at = t->Content().find(Word);
        if (at == String::npos) continue;
        editor->CarettoElement(t, int(at) + 2, true, false);
        return;
      }
    FAIL() << "no " << StringToUTF8(Word);
  }
  bool ToolbarShowing() { return editor->SpellToolbar && editor->SpellToolbar->Showing(); }
  // Class names and words of the spelling toolbar's items.
  std::vector<String> Items() {
    std::vector<String> r;
    THtEditContextPanel* p = editor->SpellToolbar;
    for (int i = 0; p && i < p->Count(); ++i) {
      THtEditContextItem* it = p->GetItem(i);
      String s(it->ClassName());
      if (auto* w = ObjectAs<THtEditContextWordItem>(it)) s += u":" + w->Word;
      r.push_back(s);
    }
    return r;
  }
  void Click(THtEditContextItem* Item) { editor->SpellToolbar->OnElementClick(Item->SelfElement(), mbLeft, {}); }

  std::vector<String> saved;
  const THtCanvasClass* savedCanvas = nullptr;
};

using Strings = std::vector<String>;

TEST_F(SpellEditorTest, MisspelledWordsAreMarkedWhilePainting) {
  LoadBody(u"<p>the qiuck fox a x NASA iPhone xyzzy</p><p>hello wrold</p>");
  Paint();
  EXPECT_EQ(Marked(), (Strings{u"qiuck", u"xyzzy", u"wrold"}));
}

TEST_F(SpellEditorTest, SpellCheckingOffMarksNothingAndOnMarksAtTheNextPaint) {
  editor->SetSpellChecking(false);
  LoadBody(u"<p>the qiuck fox</p>");
  Paint();
  EXPECT_EQ(Marked(), Strings{});
  CaretInWord(u"qiuck");
  editor->ShowSpellcheckerSuggestions();
  EXPECT_EQ(editor->SpellToolbar, nullptr);
  editor->SetSpellChecking(true);
  EXPECT_TRUE(Doc()->SpellChecking);
  Paint();
  EXPECT_EQ(Marked(), (Strings{u"qiuck"}));
}

TEST_F(SpellEditorTest, WordCheckAndCorrectionAskTheEventFirstThenTheChecker) {
  LoadBody(u"<p>x</p>");
  TElement* e = Text(0);
  EXPECT_TRUE(editor->DoSpellCheck(e, u"q"));  // shorter than 2
  EXPECT_TRUE(editor->DoSpellCheck(e, u"the"));
  EXPECT_FALSE(editor->DoSpellCheck(e, u"qiuck"));
  String n;
  EXPECT_TRUE(editor->DoWordCorrection(e, u"teh", n));
  EXPECT_EQ(n, u"the");
  int asked = 0;
  editor->SetOnSpellCheck([&](TElement*, const String& W) {
    ++asked;
    return W == u"qiuck";
  });
  editor->fOnWordCorrection = [](TElement*, const String&, String& N) {
    N = u"event";
    return true;
  };
  EXPECT_TRUE(editor->DoSpellCheck(e, u"qiuck"));
  EXPECT_FALSE(editor->DoSpellCheck(e, u"the"));
  EXPECT_TRUE(editor->DoSpellCheck(e, u"a"));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(editor->DoWordCorrection(e, u"teh", n));
  EXPECT_EQ(n, u"event");
  // Without event and checker every word is correct and none corrected.
  editor->SetOnSpellCheck(nullptr);
  editor->fOnWordCorrection = nullptr;
  HtLiveSpellChecker.reset();
  EXPECT_TRUE(editor->DoSpellCheck(e, u"qiuck"));
  n = u"-";
  EXPECT_FALSE(editor->DoWordCorrection(e, u"teh", n));
  EXPECT_EQ(n, u"-");
}

TEST_F(SpellEditorTest, SuggestionsToolbarBelowTheWord) {
  LoadBody(u"<p>the cta sat</p>");
  Paint();
  CaretInWord(u"cta");
  editor->ShowSpellcheckerSuggestions();
  ASSERT_TRUE(ToolbarShowing());
  EXPECT_EQ(Items(), (Strings{u"THtEditContextSpellItem:cat", u"THtEditContextLineBreak",
                              u"THtEditContextSpellAddItem:cta"}));
  // Left of the run, its bottom (16) + 3, in screen coordinates.
  THtLineBlock* run = editor->CurrentRun(false);
  TCustomForm* f = editor->SpellToolbar->Window()->Form();
  const TPoint expected = editor->DocToScreenPoint(TPointD{double(RoundEven(run->RealRect().Left)), 19});
  EXPECT_EQ(run->RealRect().Bottom, 16);
  THtFloatWindow* w = editor->SpellToolbar->Window();
  EXPECT_EQ(w->UserX, expected.X);
  EXPECT_EQ(w->UserY, expected.Y);
  HP().Advance(1000);  // the window appears after its delay
  EXPECT_EQ(f->Top, expected.Y);
  // A correctly spelled word hides every toolbar.
  CaretInWord(u"sat");
  editor->ShowSpellcheckerSuggestions();
  EXPECT_FALSE(ToolbarShowing());
}

// The last word of a paragraph is replaced by the suggestion alone.
TEST_F(SpellEditorTest, ASuggestionForTheLastWordAddsNoSpace) {
  for (const char16_t* body : {u"<p>the qiuck</p>", u"<p>qiuck</p>", u"<p><b>the qiuck</b></p><p>fox</p>"}) {
    SCOPED_TRACE(StringToUTF8(body));
    LoadBody(body);
    Paint();
    CaretInWord(u"qiuck");
    editor->ShowSpellcheckerSuggestions();
    ASSERT_TRUE(ToolbarShowing());
    Click(editor->SpellToolbar->GetItem(0));
    EXPECT_EQ(Body()->InnerHTML(), FastReplace(body, u"qiuck", u"quick"));
  }
}

TEST_F(SpellEditorTest, ChoosingASuggestionReplacesTheWordInOneUndoStep) {
  LoadBody(u"<p>the qiuck fox</p>");
  Paint();
  CaretInWord(u"qiuck");
  editor->ShowSpellcheckerSuggestions();
  ASSERT_TRUE(ToolbarShowing());
  const int states = editor->History->Count();
  Click(editor->SpellToolbar->GetItem(0));
  EXPECT_EQ(Body()->InnerText(), u"the quick fox");
  EXPECT_EQ(editor->History->Count(), states + 1);
  EXPECT_FALSE(ToolbarShowing());
  // The caret went on to the next word.
  EXPECT_EQ(editor->CurrentText()->GetWordAt(editor->Caret.CurrentChar), u"fox");
  editor->Undo();
  EXPECT_EQ(Body()->InnerText(), u"the qiuck fox");
}

TEST_F(SpellEditorTest, AddingTheWordRemovesEveryMarkAtOnce) {
  LoadBody(u"<p>qiuck the qiuck</p><p>Qiuck</p>");
  Paint();
  EXPECT_EQ(Marked(), (Strings{u"qiuck", u"qiuck", u"Qiuck"}));
  CaretInWord(u"qiuck");
  editor->ShowSpellcheckerSuggestions();
  ASSERT_TRUE(ToolbarShowing());
  THtEditContextPanel* p = editor->SpellToolbar;
  Click(p->GetItem(p->Count() - 1));
  EXPECT_FALSE(ToolbarShowing());
  Paint();
  EXPECT_EQ(Marked(), Strings{});
  EXPECT_TRUE(HtLiveSpellChecker->CheckWord(u"QIUCK", String()));
}

TEST_F(SpellEditorTest, NextMisspelledWordChecksUnpaintedTextAndStopsAtTheLast) {
  String body = u"<p>the cta sat</p>";
  for (int i = 0; i < 40; ++i) body += u"<p>the cat sat</p>";
  body += u"<p>hello wrold</p>";
  LoadBody(body);
  Paint();
  TElement* last = Doc()->Body()->GetChild(Doc()->Body()->Count() - 1);
  ASSERT_FALSE(last->Flags.Contains(efSpellChecked)) << "the last paragraph lies below the view";
  editor->CaretStart();
  editor->ShowNextMisspelledWord();
  EXPECT_EQ(Doc()->SelectedText(), u"cta");
  EXPECT_TRUE(ToolbarShowing());
  EXPECT_TRUE(editor->FShowSpellCheckerAfterScroll);
  editor->StopSmoothScroll();  // the end of the scroll shows them again
  EXPECT_FALSE(editor->FShowSpellCheckerAfterScroll);
  EXPECT_TRUE(ToolbarShowing());

  editor->ShowNextMisspelledWord();
  EXPECT_EQ(Doc()->SelectedText(), u"wrold");
  EXPECT_TRUE(last->Flags.Contains(efSpellChecked));
  EXPECT_GT(editor->OffsetY, 0);  // scrolled towards the middle
  EXPECT_EQ(Items().size(), 3u);
  const int caret = editor->GetAbsoluteCaretPosition();
  const float offset = editor->OffsetY;
  editor->ShowNextMisspelledWord();  // no wrap-around
  EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
  EXPECT_EQ(editor->OffsetY, offset);
  EXPECT_EQ(Doc()->SelectedText(), u"wrold");
}

// The list belongs to one word at one place: it closes when the caret
// leaves the word, the word changes or moves, the text scrolls or the
// focus goes to another control; a caret move within the word keeps it.
TEST_F(SpellEditorTest, TheListClosesWhenItsWordIsLeftChangedOrMoved) {
  struct Case {
    const char* Event;
    std::function<void()> Do;
    bool Stays;
  } cases[] = {
      {"caret within the word", [&] { CaretInWord(u"ta"); }, true},
      {"caret to another word", [&] { CaretInWord(u"sat"); }, false},
      {"a letter typed into it", [&] { editor->AddChar(u'x'); }, false},
      {"the paragraph centred", [&] { editor->TextStyle.SetAlignment(thCenter); }, false},
      {"made bold", [&] { editor->TextStyle.SetBold(true); }, false},
      {"the text scrolled", [&] { editor->Scroll(0, 5, true); }, false},
      {"the focus left", [&] { editor->DoExit(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Event);
    String body = u"<p>the cta sat</p>";
    for (int i = 0; i < 40; ++i) body += u"<p>the cat sat</p>";
    LoadBody(body);
    Paint();
    CaretInWord(u"cta");
    editor->ShowSpellcheckerSuggestions();
    ASSERT_TRUE(ToolbarShowing());
    c.Do();
    EXPECT_EQ(ToolbarShowing(), c.Stays);
  }
}

// The list is a popup that cannot pass for text: a frame and a shadow,
// and its window no larger than what it draws, so a click beside the
// suggestions reaches the text below.
TEST_F(SpellEditorTest, TheListIsFramedAndNoWiderThanItsItems) {
  LoadBody(u"<p>the cta sat</p>");
  Paint();
  CaretInWord(u"cta");
  editor->ShowSpellcheckerSuggestions();
  ASSERT_TRUE(ToolbarShowing());
  THtDocument* d = editor->SpellToolbar->Document();
  ASSERT_NE(d, nullptr);
  TElement* body = d->Body();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->FStyle, nullptr);
  EXPECT_GT(body->BorderTop, 0) << "a frame";
  EXPECT_FALSE(body->FStyle->BoxShadow().IsEmpty()) << "a shadow";
  TCustomForm* f = editor->SpellToolbar->Window()->Form();
  float widest = 0;
  for (TElement* e = d; e; e = e->NextElement())
    if (e->HasClass(u"ecbutton")) widest = std::max(widest, e->CalcWidth());
  EXPECT_GT(widest, 0);
  EXPECT_LE(f->Width(), widest + 40) << "no wide transparent margin that takes clicks";
}

// A click in a misspelled word opens the suggestions; a double click
// (which selects the word) opens none. A word scrolled above the view puts
// the toolbar at the top edge, not above it.
TEST_F(SpellEditorTest, ClickShowsSuggestionsDoubleClickNoneAndTheTopIsClamped) {
  String body = u"<p>the cta sat</p>";
  for (int i = 0; i < 40; ++i) body += u"<p>the cat sat</p>";
  LoadBody(body);
  Paint();
  // "cta" spans x 32 to 56 on the first line (8 units a character).
  HP().Click(form.get(), mbLeft, 40, 8);
  EXPECT_TRUE(ToolbarShowing());
  editor->HideAllToolbars();
  HP().Advance(2000);
  HP().Click(form.get(), mbLeft, 40, 8);
  HP().Click(form.get(), mbLeft, 40, 8);
  EXPECT_FALSE(ToolbarShowing());
  // Also when the double click selects nothing.
  THtEditorOptions o = editor->Options();
  o.Include(eoSelectionDisabled);
  editor->SetOptions(o);
  HP().Advance(2000);
  HP().Click(form.get(), mbLeft, 40, 8);
  editor->HideAllToolbars();
  HP().Click(form.get(), mbLeft, 40, 8);
  EXPECT_TRUE(editor->Selection()->IsEmpty());
  EXPECT_FALSE(ToolbarShowing());

  HP().Advance(2000);
  CaretInWord(u"cta");
  editor->Scroll(0, 100, true);
  editor->ShowSpellcheckerSuggestions();
  ASSERT_TRUE(ToolbarShowing());
  const TPoint top = editor->DocToScreenPoint(TPointD{0, 0});
  EXPECT_EQ(editor->SpellToolbar->Window()->UserY, top.Y);
}

TEST_F(SpellEditorTest, TypedMisspellingIsCorrectedAndUndoAcceptsIt) {
  editor->fWordCorrection = true;
  LoadBody(u"<p>So x</p>");
  editor->CarettoElement(Text(0), 4, true, false);
  for (Char c : String(u"teh ")) editor->AddChar(c);
  EXPECT_EQ(Body()->InnerText(), u"So the x");
  editor->Undo();
  EXPECT_EQ(Body()->InnerText(), u"So teh x");
  EXPECT_TRUE(HtLiveSpellChecker->CheckWord(u"teh", String()));
  // Accepted from now on: typed again, it stays.
  editor->CarettoElement(Text(0), 4, true, false);
  for (Char c : String(u"teh ")) editor->AddChar(c);
  EXPECT_EQ(Body()->InnerText(), u"So teh teh x");
}

}  // namespace
}  // namespace ht::test
