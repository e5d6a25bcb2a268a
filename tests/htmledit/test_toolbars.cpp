// The toolbars the editor hosts: the docked context toolbar painted into
// the editor's own scene (checked on the recording probe), and the
// floating selection toolbar.
#include "editor/hteditcontext/hteditcontext.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "editor_test_util.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "framework/inputstate.h"

namespace ht::test {

namespace {

// A toolbar item of a known height.
class TBandItem : public THtEditContextItem {
  HT_CLASS(TBandItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override {
    Id = u"band";
    return u"<div style=\"height:40px\">tools</div>";
  }
};
HT_IMPLEMENT_CLASS(TBandItem, THtEditContextItemClassOf<TBandItem>, THtEditContextItem)

bool Logged(const TProbeCanvas* P, const std::string& Start) {
  for (const std::string& l : P->Log)
    if (l.rfind(Start, 0) == 0) return true;
  return false;
}

}  // namespace

class ToolbarTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The default toolbars are made of the registered item classes.
    EditContextItemsStartup();
    // The toolbar's own panels measure like the editor's document.
    savedCanvas = DefaultCanvasClass;
    DefaultCanvasClass = TProbeCanvas::StaticClass();
    InputState().Reset();
    form->Show();
    editor->SetFocus();
    THtEditorOptions o = editor->Options();
    o.Include(eoContextToolbar);
    editor->SetOptions(o);
    editor->FOnCreateContextToolbar = [this](TObject*) { editor->ContextToolbar->Add(TBandItem::StaticClass()); };
  }
  void TearDown() override {
    EditorTest::TearDown();
    DefaultCanvasClass = savedCanvas;
  }
  const THtCanvasClass* savedCanvas = nullptr;
  TProbeCanvas* Probe() { return static_cast<TProbeCanvas*>(Doc()->Surface); }
  void TallDocument() {
    String lines;
    for (int i = 0; i < 60; ++i) lines += u"<p>line " + IntToStr(i) + u"</p>";
    Load(String(kFlat) + lines + u"</body></html>");
  }
};

TEST_F(ToolbarTest, DockedToolbarTakesItsBand) {
  // Unfocused, a new document's caret is not placed: no toolbar yet.
  form->SetFocused(nullptr);
  TallDocument();
  EXPECT_EQ(editor->ContextToolbar, nullptr);
  EXPECT_EQ(editor->GetViewHeight(), 300);
  editor->SetFocus();
  editor->CarettoElement(TextOf(u"line 1"), 1, true, false);
  ASSERT_NE(editor->ContextToolbar, nullptr);
  const int h = editor->ContextToolbar->Height();
  ASSERT_GE(h, 40);
  EXPECT_TRUE(Doc()->ForceFullRepaint);
  struct Case {
    int DPI, Keyboard;
  };
  for (const Case& c : {Case{96, 0}, Case{144, 0}, Case{96, 50}, Case{120, 30}}) {
    SCOPED_TRACE(c.DPI * 100 + c.Keyboard);
    Doc()->SetDPI(c.DPI);
    editor->VirtualKeyboardOffset = c.Keyboard;
    const int band = RoundEven(h * c.DPI / 96.0);
    EXPECT_EQ(editor->GetViewHeight(), 300 - band);
    EXPECT_EQ(editor->ContextToolbarTop(), RoundEven(300 - h * c.DPI / 96.0 - c.Keyboard));
  }
  Doc()->SetDPI(96);
  editor->VirtualKeyboardOffset = 0;
  // The last line can scroll above the band; a short document is not
  // made longer.
  EXPECT_EQ(editor->GetContentHeight(), editor->THtPanel::GetContentHeight() + h);
  // Focused, the caret goes to a new document's start: the toolbar is back
  // at once. A short document does not scroll.
  Load(String(kFlat) + u"<p>short</p></body></html>");
  ASSERT_NE(editor->ContextToolbar, nullptr);
  EXPECT_LE(editor->GetContentHeight(), 300);
}

TEST_F(ToolbarTest, BandStaysAboveTheLowerEdgeWhenTheVerticalBarAppears) {
  // A tall document of wrapping text: the vertical bar takes its width from
  // the page, which must wrap inside what is left instead of growing a
  // horizontal bar that would cover the band's lower part.
  String lines;
  for (int i = 0; i < 40; ++i) lines += u"<p>word word word word word word word word word word word " + IntToStr(i) + u"</p>";
  Load(String(kFlat) + lines + u"</body></html>");
  editor->CarettoElement(Text(0), 1, true, false);
  ASSERT_NE(editor->ContextToolbar, nullptr);
  Paint();
  ASSERT_TRUE(editor->VScrollBar()->Visible());
  EXPECT_FALSE(editor->HScrollBar()->Visible());
  EXPECT_LE(Doc()->DocumentWidth, editor->ContentLayoutWidth());
  EXPECT_EQ(editor->ContextToolbarTop() + editor->ContextToolbar->Height(), editor->ContentLayoutHeight());
  // A page wider than the view keeps its horizontal bar; the band then sits
  // on top of it.
  Load(String(kFlat) + u"<div style=\"width:900px\">wide</div>" + lines + u"</body></html>");
  editor->CarettoElement(TextOf(u"wide"), 1, true, false);
  Paint();
  ASSERT_TRUE(editor->HScrollBar()->Visible());
  EXPECT_EQ(editor->ContextToolbarTop() + editor->ContextToolbar->Height(), editor->ContentLayoutHeight());
}

TEST_F(ToolbarTest, CaretScrolledIntoViewStaysAboveTheBand) {
  // The band covers the editor's lower edge: a caret moved below the view
  // must come to rest above the band, not under it (also with the on-screen
  // keyboard up).
  TallDocument();
  editor->CarettoElement(TextOf(u"line 0"), 1, true, false);
  ASSERT_NE(editor->ContextToolbar, nullptr);
  for (int keyboard : {0, 50}) {
    SCOPED_TRACE(keyboard);
    editor->VirtualKeyboardOffset = keyboard;
    editor->CarettoElement(TextOf(u"line 0"), 1, true, false);
    for (const char16_t* line : {u"line 20", u"line 40", u"line 59"}) {
      SCOPED_TRACE(StringToUTF8(line));
      editor->CarettoElement(TextOf(line), 1, true, false);
      EXPECT_GT(editor->OffsetY, 0);
      EXPECT_LE(editor->Caret.Y + editor->Caret.Height, editor->ContextToolbarTop());
    }
  }
  editor->VirtualKeyboardOffset = 0;
}

// An Undo that gives the caret back at the page's end (all selected and
// deleted, then undone) brings its line to rest above the band too, with
// the selection it restored: also the last line of a paragraph whose first
// line shows.
TEST_F(ToolbarTest, CaretAnUndoGivesBackStaysAboveTheBand) {
  String words;
  for (int i = 0; i < 60; ++i) words += u"word" + IntToStr(i) + u" ";
  const struct {
    const char* Name;
    String Last;  // the page's last paragraph
  } cases[] = {
      {"a line", u"end"},
      {"a paragraph of many lines", words + u"end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    String lines;
    for (int i = 0; i < 60; ++i) lines += u"<p>line " + IntToStr(i) + u"</p>";
    Load(String(kFlat) + lines + u"<p>" + c.Last + u"</p></body></html>");
    ASSERT_NE(editor->ContextToolbar, nullptr);
    editor->CarettoElement(TextOf(u"line 0"), 1, true, false);
    HP().KeyPress(form.get(), 'A', {ssCtrl}, String());
    HP().KeyPress(form.get(), vkDelete, {}, String());
    HP().KeyPress(form.get(), 'Z', {ssCtrl}, String());
    ASSERT_EQ(editor->Current(), TextOf(c.Last));
    EXPECT_FALSE(Doc()->Selection->IsEmpty());
    EXPECT_GT(editor->OffsetY, 0);
    EXPECT_LE(editor->Caret.Y + editor->Caret.Height, editor->ContextToolbarTop());
  }
}

TEST_F(ToolbarTest, BandIsPaintedIntoTheSceneWhileFocused) {
  TallDocument();
  editor->CarettoElement(TextOf(u"line 1"), 1, true, false);
  ASSERT_NE(editor->ContextToolbar, nullptr);
  const int top = editor->ContextToolbarTop();
  const int bottom = top + editor->ContextToolbar->Height();
  // A scrolling scene repaints the band.
  std::vector<TRect> rects;
  auto inner = Doc()->BeforeBeginScene;
  Doc()->BeforeBeginScene = [&](THtDocument* S, THtCanvasScene& Scene) {
    Scene.ScrollY = 12;
    inner(S, Scene);
    rects.assign(Scene.UpdateRects.begin(), Scene.UpdateRects.end());
  };
  Probe()->LogStates = true;
  Probe()->Log.clear();
  Paint();
  ASSERT_FALSE(rects.empty());
  const TRect& band = rects.back();
  EXPECT_EQ(band.Left, 0);
  EXPECT_EQ(band.Top, top);
  EXPECT_EQ(band.Right, 400);
  EXPECT_EQ(band.Bottom, bottom);
  // Frosted: the band blurred with radius 16, then the toolbar's document
  // painted raw over it.
  EXPECT_TRUE(Logged(Probe(), "BlurRect r=(0," + std::to_string(top) + ",400," + std::to_string(bottom) +
                                  ") radius=16"))
      << Probe()->Text();
  EXPECT_TRUE(Logged(Probe(), "DrawString \"tools\""));
  EXPECT_EQ(editor->ContextToolbar->Document()->DefaultBackgroundColor, 0u);
  // Leaving the editor paints once more, without the band.
  Doc()->BeforeBeginScene = inner;
  Probe()->Log.clear();
  form->SetFocused(nullptr);
  Paint();
  EXPECT_FALSE(Doc()->ForceFullRepaint);
  EXPECT_FALSE(Logged(Probe(), "BlurRect"));
  EXPECT_FALSE(Logged(Probe(), "DrawString \"tools\""));
}

TEST_F(ToolbarTest, CaretMovedRendersTheToolbarLast) {
  form->SetFocused(nullptr);
  Load(String(kFlat) + u"<p>abc</p></body></html>");
  std::vector<std::string> order;
  editor->fOnCaretMoved = [&](TObject*) {
    order.push_back(editor->ContextToolbar ? "event with toolbar" : "event");
  };
  editor->CarettoElement(TextOf(u"abc"), 2, true, false);
  EXPECT_EQ(order, std::vector<std::string>{"event"});
  ASSERT_NE(editor->ContextToolbar, nullptr);
  EXPECT_NE(editor->ContextToolbar->Panel()->HTML()->Text().find(u"tools"), String::npos);
  // A rebuild frees it; the next caret move makes it again.
  Load(String(kFlat) + u"<p>def</p></body></html>");
  EXPECT_EQ(editor->ContextToolbar, nullptr);
  editor->CarettoElement(TextOf(u"def"), 1, true, false);
  EXPECT_NE(editor->ContextToolbar, nullptr);
}

TEST_F(ToolbarTest, SelectionToolbar) {
  Load(String(kFlat) + u"<p>abc def</p><p><img src=\"i.png\" style=\"width:30px;height:30px\"></p></body></html>");
  editor->CarettoElement(TextOf(u"abc def"), 2, true, false);
  // The default one, in text mode, above and right of the point.
  const TPoint p = editor->DocToScreenPoint(TPointD{100, 120});
  editor->ShowSelectionToolbar(100, 120, 1.5f);
  ASSERT_NE(editor->SelectionToolbar, nullptr);
  EXPECT_GT(editor->SelectionToolbar->Count(), 30);
  ASSERT_NE(editor->SelectionToolbar->Window(), nullptr);
  EXPECT_EQ(editor->SelectionToolbar->Window()->UserX, RoundEven(p.X + 30 * 1.5));
  EXPECT_EQ(editor->SelectionToolbar->Window()->UserY, RoundEven(p.Y - 80 * 1.5));
  EXPECT_TRUE(editor->SelectionToolbar->AutoHide);
  // Image mode: at the point, never hidden by the pointer.
  editor->SetCurrent(ByTag(u"img"));
  editor->ShowSelectionToolbar(100, 120, 1);
  EXPECT_EQ(editor->SelectionToolbar->Count(), 8);
  EXPECT_EQ(editor->SelectionToolbar->Window()->UserX, p.X);
  EXPECT_EQ(editor->SelectionToolbar->Window()->UserY, p.Y);
  EXPECT_FALSE(editor->SelectionToolbar->AutoHide);
  // A host's handler replaces the default toolbar completely.
  int made = 0;
  editor->FOnCreateSelectionToolbar = [&](TObject*) {
    ++made;
    FreeAndNil(editor->SelectionToolbar);
    editor->SelectionToolbar = NewObject<THtEditContextPanel>(editor, nullptr);
    editor->SelectionToolbar->Add(TBandItem::StaticClass());
  };
  editor->SetCurrent(TextOf(u"abc def"));
  editor->ShowSelectionToolbar(10, 10, 1);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(editor->SelectionToolbar->Count(), 1);
  editor->HideAllToolbars();
  EXPECT_FALSE(editor->SelectionToolbar->Showing());
}

}  // namespace ht::test
