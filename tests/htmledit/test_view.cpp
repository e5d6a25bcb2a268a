// The editor's view: the equation editor over a "math" element, Refresh,
// focus, and the caret through scrolling.
#include "clip_test_util.h"
#include "editor_test_util.h"
#include "plain_math.h"
#include "framework/caret.h"
#include "framework/inputstate.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "support/box_dump.h"

namespace ht::test {

namespace {

String Flat(const String& Body) { return String(kFlat) + Body + u"</body></html>"; }

}  // namespace

TEST_F(EditorTest, MathEditorOpensClampedAndWritesBack) {
  TPlainMathFactory plain;
  editor->SetBounds(0, 0, 360, 400);
  struct Case {
    int Above;  // the height before the math element, which is 20 high
    float Top;
  };
  // Bottom at 390: y clamped to 400 - 160; bottom at 20: y clamped to 80.
  for (const Case& c : {Case{370, 160}, Case{0, 0}, Case{200, 140}}) {
    SCOPED_TRACE(c.Above);
    Load(Flat(u"<div style=\"height:" + IntToStr(c.Above) +
              u"px\"></div><math style=\"display:block;height:20px\"><mi>x</mi><mo>+</mo><mn>1</mn></math>"
              u"<p>after</p>"));
    TElement* math = ByTag(u"math");
    editor->ShowMathEditor(math);
    ASSERT_NE(editor->MathEditor, nullptr);
    EXPECT_EQ(editor->MathElement, math);
    EXPECT_EQ(editor->MathEditor->Parent(), editor);
    EXPECT_EQ(editor->MathEditor->X(), 0);
    EXPECT_EQ(editor->MathEditor->Y(), c.Top);
    EXPECT_EQ(editor->MathEditor->Width(), 360);
    EXPECT_EQ(editor->MathEditor->Height(), 160);
    const int states = editor->History->Count();
    editor->FinalizeEditing();
    EXPECT_EQ(editor->MathEditor, nullptr);
    EXPECT_EQ(editor->History->Count(), states + 1);
    math = ByTag(u"math");
    EXPECT_EQ(editor->History->Last()->ElementCode, math->OuterHTML());
    EXPECT_EQ(math->InnerHTML(), u"<mi>x</mi><mo>+</mo><mn>1</mn>");
  }
}

TEST_F(EditorTest, MathEditorGoesWithItsElement) {
  TPlainMathFactory plain;
  Load(Flat(u"<p>a</p><math><mi>x</mi></math><p>b</p>"));
  editor->ShowMathEditor(ByTag(u"math"));
  ASSERT_NE(editor->MathEditor, nullptr);
  const int states = editor->History->Count();
  Body()->DeleteChild(ByTag(u"math"));
  EXPECT_EQ(editor->MathEditor, nullptr);
  EXPECT_EQ(editor->MathElement, nullptr);
  EXPECT_EQ(editor->History->Count(), states);
  // A second one replaces the first, which is written back.
  Load(Flat(u"<math><mi>x</mi></math><math><mi>y</mi></math>"));
  editor->ShowMathEditor(ByTag(u"math"));
  editor->ShowMathEditor(ByTag(u"math", 1));
  EXPECT_EQ(editor->MathElement, ByTag(u"math", 1));
  EXPECT_EQ(editor->History->Count(), 1);
}

// Without an equation editor linked, a formula opens none (and nothing
// is written back).
TEST_F(EditorTest, WithoutAnEquationEditorNoneOpens) {
  THtMathEditorFactory old = SetMathEditorFactory(nullptr);
  Load(Flat(u"<math><mi>x</mi></math>"));
  const int states = editor->History->Count();
  editor->ShowMathEditor(ByTag(u"math"));
  EXPECT_EQ(editor->MathEditor, nullptr);
  EXPECT_EQ(editor->MathElement, nullptr);
  editor->FinalizeEditing();
  EXPECT_EQ(editor->History->Count(), states);
  SetMathEditorFactory(std::move(old));
}

TEST_F(EditorTest, MathEditorFactoryHook) {
  struct TRecordingMath : public THtMathEditorControl {
    using THtMathEditorControl::THtMathEditorControl;
    void LoadMathML(const String& M) override { Loaded = M; }
    void CaretLineStart() override { ++LineStarts; }
    String InnerCode() override { return u"<mn>2</mn>"; }
    String Loaded;
    int LineStarts = 0;
  };
  TRecordingMath* made = nullptr;
  THtMathEditorFactory old = SetMathEditorFactory([&](TComponent* Owner) {
    made = NewObject<TRecordingMath>(Owner);
    return made;
  });
  Load(Flat(u"<math><mi>x</mi></math>"));
  editor->ShowMathEditor(ByTag(u"math"));
  ASSERT_EQ(editor->MathEditor, made);
  EXPECT_EQ(made->Loaded, u"<math><mi>x</mi></math>");
  EXPECT_EQ(made->LineStarts, 1);
  editor->FinalizeEditing();
  SetMathEditorFactory(std::move(old));
  EXPECT_EQ(ByTag(u"math")->InnerHTML(), u"<mn>2</mn>");
}

TEST_F(EditorTest, RefreshRebuildsAndPutsTheCaretBack) {
  Load(Flat(u"<p>abc def</p><p>ghi</p>"));
  editor->CarettoElement(TextOf(u"ghi"), 2, true, false);
  const int layouts = Doc()->Layouts;
  // A change of the tree the commands make before they refresh.
  ByTag(u"p")->InsertHTML(u"<b>new line</b><br>");
  editor->Refresh(true);
  EXPECT_EQ(Doc()->Layouts, layouts + 1);
  EXPECT_EQ(editor->Current(), TextOf(u"ghi"));
  EXPECT_EQ(editor->Caret.CurrentChar, 2);
  EXPECT_EQ(editor->Caret.X, 8);
  EXPECT_EQ(editor->Caret.Y, 32);
  // The document was renumbered: indexes rise in document order.
  int64_t last = -1;
  for (TElement* e = Doc(); e; e = e->NextElement()) {
    EXPECT_GT(e->Index, last);
    last = e->Index;
  }
}

// A page loaded taller than the view was laid out in the whole width and
// then, its height known, again in the width the vertical bar leaves: the
// first layout stops once the body outgrows the view, and the page is laid
// out whole once, as a whole layout in that width lays it out. A page that
// fits, or whose body's height does not follow its content, is laid out
// in the whole width (and one that outgrows the view only then, again).
// No layout follows before the first paint or the first key.
TEST_F(EditorTest, ALoadedPageIsLaidOutOnce) {
  const auto lines = [](int N, const String& Style = String()) {
    String s = Style;
    for (int i = 0; i < N; ++i) s += u"<p>line " + IntToStr(i) + u"</p>";
    return s;
  };
  // The view is 300 high, the paragraphs 16 each.
  const struct {
    const char* Name;
    String Body;
    int Layouts;  // on load, before the first paint and key
    bool Bar;
  } cases[] = {
      {"fits", lines(1), 1, false},
      {"fits to the pixel", lines(18) + u"<div style=\"height:12px\"></div>", 1, false},
      {"a pixel taller than the view", lines(18) + u"<div style=\"height:13px\"></div>", 1, true},
      {"paragraphs", lines(40), 1, true},
      {"percent widths and floats",
       u"<p>line 0</p><div style=\"width:50%;float:left;height:200px\">half</div>"
       u"<table style=\"width:100%\"><tr><td style=\"width:30%\">a b c d e f</td><td>g</td></tr></table>"
       u"<p style=\"text-align:center\">centred words that wrap in a narrower page, more words here</p>"
       u"<ul><li>one</li><li>two</li></ul><div style=\"height:300px\"></div>",
       1, true},
      {"a body of a set height", lines(40, u"<style>body{height:100px}</style>"), 2, true},
      {"a body in columns", lines(40, u"<style>body{column-count:2}</style>"), 2, true},
      // The page's extent counts from the top whatever pulls the body up.
      {"a body pulled up", lines(30, u"<style>body{margin-top:-400px}</style>"), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // As a new editor starts (the last case's page left the bar showing).
    editor->VScrollBar()->SetVisible(false);
    Load(Flat(c.Body));
    EXPECT_EQ(Doc()->Layouts, c.Layouts);
    EXPECT_EQ(Doc()->Scene.ViewPort.Width(), c.Bar ? 388 : 400);
    const std::string loaded = BoxDump(Doc(), true);
    const float height = Doc()->ContentHeight;
    Paint();
    EXPECT_EQ(editor->VScrollBar()->Visible(), c.Bar);
    editor->CarettoElement(TextOf(u"line 0"), 2, true, false);
    EXPECT_EQ(Doc()->Layouts, c.Layouts);
    // A whole layout of the page in its viewport.
    Doc()->CalcSize(Doc()->Scene.ViewPort);
    EXPECT_EQ(BoxDump(Doc(), true), loaded);
    EXPECT_FLOAT_EQ(Doc()->ContentHeight, height);
  }
}

TEST_F(EditorTest, CaretFollowsScrolling) {
  String lines;
  for (int i = 0; i < 40; ++i) lines += u"<p>line " + IntToStr(i) + u"</p>";
  Load(Flat(lines));
  editor->CarettoElement(TextOf(u"line 10"), 3, true, false);
  EXPECT_EQ(editor->Caret.Y, 160);
  editor->Scroll(0, 100);
  EXPECT_EQ(editor->Caret.Y, 60);
  EXPECT_EQ(editor->Caret.X, 16);
  // A frozen caret keeps its numbers while the view moves.
  editor->DisableCaret();
  editor->Scroll(0, 20);
  editor->EnableCaret();
  EXPECT_EQ(editor->Caret.Y, 60);
  // A new width lays the text out again and the caret follows its character.
  editor->SetBounds(0, 0, 40, 300);
  editor->UpdateCaret();
  EXPECT_EQ(editor->Current(), TextOf(u"line 10"));
}

// An edit that takes the page past the view's height brings the vertical
// bar, one that takes it back within the view takes the bar away; either
// way every block's width changes. After the edit, its Undo and its Redo
// the page is laid out in the width the bar leaves, as a whole layout
// there places it: the right-aligned last line ends at the bar (not under
// it, and with no gap where the bar went), no horizontal bar appears, and
// the caret stays in the view. Lines are 16 px in a view of 400 x 300, so
// 18 lines fit and a 19th overflows.
TEST_F(EditorTest, AnEditThatBringsOrTakesTheBarLaysThePageOutInTheWidthLeft) {
  form->Show();
  editor->SetFocus();
  const auto page = [](int Lines, const String& More) {
    String r;
    for (int i = 0; i < Lines; ++i) r += u"<p>line " + IntToStr(i) + u"</p>";
    return r + More + u"<p style=\"text-align:right\">end</p>";
  };
  const auto press = [&](uint16_t Key) { HP().KeyPress(form.get(), Key, {}, String()); };
  const auto pasteHtml = [&](const String& Fragment) {
    PlaceClip({{"HTML Format", Utf8Bytes(BrowserPayload(Fragment, u"https://example.org/"))}});
    editor->PastefromClipboard();
  };
  const struct {
    const char* Name;
    int Lines;                   // short lines before the right-aligned one
    const char16_t* Caret;       // the caret's text
    int Char;                    // and place in it; -1 its end
    const char16_t* SelectTo;    // where set, selected up to the end of this text
    std::function<void()> Edit;
    bool Bar;                    // the bar after the edit (the Undo turns it)
    const char16_t* More = u"";  // after the short lines
  } cases[] = {
      {"Enter adds the line that overflows", 17, u"line 16", -1, nullptr, [&] { press(vkReturn); }, true},
      {"Backspace takes the line that overflowed", 18, u"line 17", 0, nullptr, [&] { press(vkBack); }, false},
      {"a paste adds lines", 17, u"line 5", -1, nullptr, [&] { pasteHtml(u"<p>pasted one</p><p>pasted two</p>"); },
       true},
      {"a paste over lines takes them", 20, u"line 3", 0, u"line 8", [&] { pasteHtml(u"<b>z</b>"); }, false},
      // The item is laid out in place first, its new table reaching past
      // the page's end, then the page whole (the floated picture's band).
      {"a table added in a list item", 12, u"ab c", 0, nullptr,
       [&] { editor->AddTable(1, 0, u"border=\"1\"", u"&nbsp;", 1); }, true,
       u"<ol><li>a<p>ab c</p><table border=\"1\"><thead><tr><th>x<img align=\"right\" height=\"40\" width=\"20\" "
       u"src=\"x.png\"></th></tr></thead></table></li></ol>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(Flat(page(c.Lines, c.More)));
    Paint();
    ASSERT_EQ(editor->VScrollBar()->Visible(), !c.Bar) << "the page as loaded";
    TTextElement* t = TextOf(c.Caret);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.Char < 0 ? t->LastChar() + 1 : t->FirstChar() + c.Char, true, false);
    if (c.SelectTo) {
      TTextElement* to = TextOf(c.SelectTo);
      ASSERT_NE(to, nullptr);
      TDocSelection* sel = editor->Selection();
      sel->StartPos = t->FirstChar();
      sel->SetStartElement(t);
      sel->EndPos = to->LastChar() + 1;
      sel->SetEndElement(to);
    }
    const auto expectLaidOutInTheWidthLeft = [&](const char* After, bool Bar) {
      SCOPED_TRACE(After);
      // The bar follows the edit at once; the page's width, laid out whole
      // once, by the time it shows.
      ASSERT_EQ(editor->VScrollBar()->Visible(), Bar);
      const int layouts = Doc()->Layouts;
      Paint();
      EXPECT_EQ(Doc()->Layouts, layouts + 1);
      ASSERT_EQ(editor->VScrollBar()->Visible(), Bar);
      const float left = editor->ContentLayoutWidth();
      EXPECT_EQ(left, Bar ? 400 - ScrollBarSize : 400);
      EXPECT_FALSE(editor->HScrollBar()->Visible());
      EXPECT_EQ(Doc()->ClientWidth, left);
      ASSERT_NE(Body(), nullptr);
      EXPECT_FLOAT_EQ(Body()->OuterRect.Width(), left);
      TTextElement* end = TextOf(u"end");
      ASSERT_TRUE(end && end->FirstRun());
      EXPECT_FLOAT_EQ(end->FirstRun()->RealRect().Right, left);
      // The caret's line is in the view, left of the bar.
      EXPECT_GE(editor->Caret.Y, 0);
      EXPECT_LE(editor->Caret.Y + 16, editor->GetViewHeight());
      EXPECT_LT(editor->Caret.X, left);
      const std::string kept = BoxDump(Doc(), true);
      Doc()->RecalcIndexes();
      Doc()->RecalcStyles();
      Doc()->Recalc();
      EXPECT_EQ(kept, BoxDump(Doc(), true));
    };
    const String before = BodyHTML();
    c.Edit();
    const String after = BodyHTML();
    ASSERT_NE(after, before);
    expectLaidOutInTheWidthLeft("the edit", c.Bar);
    while (editor->CanUndo()) editor->Undo();
    ASSERT_EQ(BodyHTML(), before);
    expectLaidOutInTheWidthLeft("its undo", !c.Bar);
    while (editor->CanRedo()) editor->Redo();
    ASSERT_EQ(BodyHTML(), after);
    expectLaidOutInTheWidthLeft("its redo", c.Bar);
  }
}

}  // namespace ht::test
