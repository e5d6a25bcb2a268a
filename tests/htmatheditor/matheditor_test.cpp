// The equation editor control: opening over a page's "math" element and
// writing back, painting, keys, the mouse, undo and redo, pasting MathML,
// and what happens without a document or a caret.
#include "matheditor_fixture.h"

#include "base/reflection.h"
#include "editor/hteditcontext/contextpanel.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/caret.h"

namespace ht::test {

namespace {

// A probe surface that hands its log over when it goes (the editor makes
// one per paint) and can fail on Clear.
class TKeptProbe : public TProbeCanvas {
  HT_CLASS(TKeptProbe, TProbeCanvasClass)
 public:
  TKeptProbe() { LogStates = LogShapes = LogFills = true; }
  ~TKeptProbe() override { Kept() = Log; }
  void Clear(uint32_t AColor) override {
    if (FailClear()) throw Exception(u"paint failed");
    TProbeCanvas::Clear(AColor);
  }
  static std::vector<std::string>& Kept() {
    static std::vector<std::string> k;
    return k;
  }
  static bool& FailClear() {
    static bool f = false;
    return f;
  }
};
auto TKeptProbe::StaticClass() noexcept -> const TProbeCanvasClass* {
  static const THtCanvasClassOf<TKeptProbe, TProbeCanvasClass> meta(u"TKeptProbe", TProbeCanvas::StaticClass());
  return &meta;
}
const TClass* TKeptProbe::ClassType() const noexcept { return StaticClass(); }

bool HasLine(const std::vector<std::string>& Log, const std::string& Start) {
  for (const std::string& l : Log)
    if (l.rfind(Start, 0) == 0) return true;
  return false;
}

const TShiftState kCtrl{ssCtrl}, kCtrlAlt{ssCtrl, ssAlt}, kCtrlShift{ssCtrl, ssShift}, kShift{ssShift};
constexpr char16_t kFraction[] = u"<math><mfrac><mrow/><mrow/></mfrac></math>";

}  // namespace

// --- opening and closing ----------------------------------------------------------

TEST_F(MathEditorTest, OpensOverTheElementInEditorMode) {
  Open(kFraction);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->MathML()->Text(), ByTag(u"math")->OuterHTML() + u"\n");
  ASSERT_NE(Math(), nullptr);
  EXPECT_TRUE(Math()->EditorMode);
  EXPECT_EQ(Math()->FCanvasClass, TProbeCanvas::StaticClass());
  // The caret starts at the line start.
  EXPECT_NE(Editor()->Current(), nullptr);
  EXPECT_EQ(CaretIndex(), 1);
  EXPECT_FALSE(Math()->CaretPrevious());
  EXPECT_TRUE(Editor()->IsFocused());
  EXPECT_EQ(Editor()->Height(), 160);
}

TEST_F(MathEditorTest, FirstPaintDocksTheGalleryToolbarAndCentresTheEquation) {
  Open(u"<math><mi>x</mi></math>");
  EXPECT_EQ(Editor()->ToolBar, nullptr);
  Paint();
  THtEditContextPanel* bar = Editor()->ToolBar;
  ASSERT_NE(bar, nullptr);
  std::vector<String> ids;
  for (int i = 0; i < bar->Count(); ++i) ids.push_back(bar->GetItem(i)->Id);
  EXPECT_EQ(ids, (std::vector<String>{u"char", u"mfrac", u"mindex", u"mroot", u"mintegral", u"msum", u"mfenced",
                                      u"mfunc", u"diacritic", u"lim", u"matrix"}));
  THtPanel* p = bar->Panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Parent(), Editor());
  EXPECT_EQ(p->Align(), alBottom);
  EXPECT_TRUE(p->Visible());
  EXPECT_EQ(p->Y() + p->Height(), 160);
  // The equation is centred in the area above the toolbar: "x" is 13 x 26.
  const float area = 160 - p->Height();
  EXPECT_EQ(Math()->FLeftOffset, RoundEven((Editor()->Width() - Math()->OuterRect.Width()) / 2));
  EXPECT_EQ(Math()->FTopOffset, RoundEven((area - Math()->OuterRect.Height()) / 2));
  // A second paint keeps the one toolbar.
  Paint();
  EXPECT_EQ(Editor()->ToolBar, bar);
}

TEST_F(MathEditorTest, PaintDrawsOnAFreshSurfaceAndEndsItsSceneWhenDrawingFails) {
  Open(u"<math><mi>x</mi></math>");
  Paint();
  Math()->FCanvasClass = TKeptProbe::StaticClass();
  TKeptProbe::Kept().clear();
  Editor()->Paint();
  const std::vector<std::string> log = TKeptProbe::Kept();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().rfind("BeginScene clip=(0,0,400,", 0), 0u) << log.front();
  EXPECT_TRUE(HasLine(log, "Clear color=FFFFFFFF"));
  EXPECT_TRUE(HasLine(log, "DrawString \"x\"")) << testing::PrintToString(log);
  bool dark = false;
  for (const std::string& l : log) dark |= l.find("color=FF303035") != std::string::npos;
  EXPECT_TRUE(dark);
  EXPECT_EQ(log.back(), "EndScene");
  EXPECT_EQ(Math()->FCanvas, nullptr);

  TKeptProbe::Kept().clear();
  TKeptProbe::FailClear() = true;
  EXPECT_THROW(Editor()->Paint(), Exception);
  TKeptProbe::FailClear() = false;
  ASSERT_FALSE(TKeptProbe::Kept().empty());
  EXPECT_EQ(TKeptProbe::Kept().back(), "EndScene");
  EXPECT_EQ(Math()->FCanvas, nullptr);
}

TEST_F(MathEditorTest, EndingTheEditWritesTheEquationBackAsOneUndoStep) {
  Open(u"<math><mi>x</mi></math>");
  Paint();
  const String before = BodyHTML();
  Key(35);
  Type(u"y");
  editor->FinalizeEditing();
  EXPECT_EQ(editor->MathEditor, nullptr);
  EXPECT_EQ(editor->MathElement, nullptr);
  EXPECT_EQ(ByTag(u"math")->InnerHTML(), u"<mi>xy</mi>");
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(MathEditorTest, DeletingTheElementFreesTheEditorWithoutWritingBack) {
  Open(u"<math><mi>x</mi></math>");
  Type(u"z");
  editor->DeleteElement(ByTag(u"math"), true, false);
  EXPECT_EQ(editor->MathEditor, nullptr);
  EXPECT_EQ(ByTag(u"math"), nullptr);
  editor->FinalizeEditing();
  EXPECT_EQ(BodyHTML().find(u"z"), String::npos);
}

// --- keys -------------------------------------------------------------------------

TEST_F(MathEditorTest, TypingFillsAnEmptyRowAndOneUndoEmptiesIt) {
  Open(kFraction);
  const String empty = Code();
  Editor()->CarettoElement(First(u"mfrac")->GetElement(0), 1);
  Type(u"x");
  EXPECT_EQ(Code(), u"<mfrac><mrow><mi>x</mi></mrow><mrow/></mfrac>");
  EXPECT_EQ(Editor()->Current()->Tag(), u"mi");
  EXPECT_EQ(Editor()->CurrentChar(), 2);
  Key(90, kCtrl);
  EXPECT_EQ(Code(), empty);
  EXPECT_EQ(Editor()->Current(), First(u"mfrac")->GetElement(0));
  // The restored equation still draws its empty slots as editing boxes.
  EXPECT_TRUE(Math()->EditorMode);
}

TEST_F(MathEditorTest, ShortcutsInsertDashesEllipsisAndNoBreakSpace) {
  struct Case {
    uint16_t Key;
    TShiftState Shift;
    char16_t Ch;  // as a back end that sends the character with the key
    const char16_t* Inserted;
  };
  const Case cases[] = {
      {189, kCtrlAlt, 0, u"\u2014"},   {109, kCtrlAlt, 0, u"\u2014"}, {189, kCtrl, 0, u"\u2013"},
      {109, kCtrl, 0, u"\u2013"},      {190, kCtrlAlt, 0, u"\u2026"}, {32, kCtrlShift, 0, u"\u00A0"},
      {189, kCtrl, u'-', u"\u2013"},   {190, kCtrl, 0, u""},          {32, kCtrl, u' ', u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    Open(u"<math><mi>a</mi></math>");
    Key(35);
    const String before = Code();
    Key(c.Key, c.Shift, c.Ch);
    ASSERT_EQ(Math()->Count(), 1);
    EXPECT_EQ(First(u"mi")->Text(), String(u"a") + c.Inserted);
    EXPECT_EQ(Editor()->StateStack.size(), c.Inserted[0] ? 1u : 0u);
    Key(90, kCtrl);
    EXPECT_EQ(Code(), before);
  }
}

TEST_F(MathEditorTest, BackspaceAndDeleteEditAroundTheCaretAndEveryKeyIsConsumed) {
  Open(u"<math><mi>abcd</mi></math>");
  Editor()->CarettoElement(First(u"mi"), 3);  // before "c"
  Key(8);
  EXPECT_EQ(Code(), u"<mi>acd</mi>");
  Key(46);
  EXPECT_EQ(Code(), u"<mi>ad</mi>");
  EXPECT_EQ(Editor()->StateStack.size(), 2u);
  // Enter and Tab change nothing, as key codes or as characters.
  for (uint16_t k : {13, 9}) {
    Key(k);
    Key(0, {}, static_cast<char16_t>(k));
  }
  EXPECT_EQ(Code(), u"<mi>ad</mi>");
  EXPECT_EQ(Editor()->StateStack.size(), 2u);
  int reached = 0;
  Editor()->OnKeyDown = [&](TObject*, uint16_t&, char16_t&, TShiftState) { ++reached; };
  for (uint16_t k : {13, 9, 37, 65, 112, 27}) {
    uint16_t key = k;
    char16_t ch = k == 65 ? u'a' : 0;
    Editor()->KeyDown(key, ch, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ch, 0);
  }
  EXPECT_EQ(reached, 0);
}

TEST_F(MathEditorTest, UpAndDownMoveBetweenFractionAndScriptSlots) {
  struct Case {
    const char16_t* Math;
    const char16_t* Start;  // the token the caret starts in
    uint16_t Key;
    const char16_t* End;    // the token it ends in
  };
  const Case cases[] = {
      {u"<mfrac><mi>a</mi><mi>b</mi></mfrac>", u"a", 40, u"b"},
      {u"<mfrac><mi>a</mi><mi>b</mi></mfrac>", u"b", 38, u"a"},
      {u"<mfrac><mrow><mi>a</mi><mi>c</mi></mrow><mrow><mi>b</mi></mrow></mfrac>", u"c", 40, u"b"},
      {u"<mfrac><mrow><mi>a</mi></mrow><mrow><mi>b</mi></mrow></mfrac>", u"b", 38, u"a"},
      {u"<msubsup><mi>x</mi><mi>i</mi><mi>n</mi></msubsup>", u"n", 40, u"i"},
      {u"<msubsup><mi>x</mi><mi>i</mi><mi>n</mi></msubsup>", u"i", 38, u"n"},
      // Elsewhere nothing moves.
      {u"<mfrac><mi>a</mi><mi>b</mi></mfrac>", u"a", 38, u"a"},
      {u"<mfrac><mi>a</mi><mi>b</mi></mfrac>", u"b", 40, u"b"},
      {u"<msubsup><mi>x</mi><mi>i</mi><mi>n</mi></msubsup>", u"x", 40, u"x"},
      {u"<msup><mi>x</mi><mi>n</mi></msup>", u"n", 40, u"n"},
      {u"<mi>x</mi>", u"x", 38, u"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Math) + " " + std::to_string(c.Key));
    Open(String(u"<math>") + c.Math + u"</math>");
    TMathElement* start = nullptr;
    for (THtNode* n = Math(); n; n = n->NextNode())
      if (n->Tag() == u"mi" && static_cast<TMathElement*>(n)->Text() == c.Start) start = static_cast<TMathElement*>(n);
    ASSERT_NE(start, nullptr);
    Editor()->CarettoElement(start, 2);
    Key(c.Key);
    ASSERT_NE(Editor()->Current(), nullptr);
    EXPECT_EQ(Editor()->Current()->Text(), c.End);
    if (String(c.Start) != c.End) {
      EXPECT_EQ(Editor()->CurrentChar(), 1);
    }
  }
}

TEST_F(MathEditorTest, EndAndHomeGoToTheEquationsEnds) {
  Open(u"<math><mi>a</mi><mo>+</mo><mfrac><mi>b</mi><mi>c</mi></mfrac></math>");
  Key(35);
  EXPECT_FALSE(Math()->CaretNext());
  Key(36);
  EXPECT_EQ(CaretIndex(), 1);
  EXPECT_FALSE(Math()->CaretPrevious());
}

TEST_F(MathEditorTest, CopyAndCutKeysLeaveClipboardAndEquationAlone) {
  Open(u"<math><mi>a</mi></math>");
  Key(35);
  PlaceMathML("<math><mi>q</mi></math>");
  const auto clip = HeadlessClipboard()->Content();
  for (TShiftState s : {kCtrl}) {
    Key(67, s);
    Key(88, s);
    Key(45, s);
  }
  EXPECT_EQ(HeadlessClipboard()->Content(), clip);
  EXPECT_EQ(Code(), u"<mi>a</mi>");
  EXPECT_TRUE(Editor()->StateStack.empty());
  // Shift+Insert and Ctrl+V paste.
  Key(45, kShift);
  EXPECT_EQ(Code(), u"<mi>q</mi>");
  Key(90, kCtrl);
  Key(86, kCtrl, u'v');
  EXPECT_EQ(Code(), u"<mi>q</mi>");
}

TEST_F(MathEditorTest, WithoutCanEditOnlyTheCaretMoves) {
  Open(u"<math><mi>ab</mi></math>");
  Editor()->CanEdit = false;
  PlaceMathML("<math><mi>q</mi></math>");
  Key(35);
  const int end = CaretIndex();
  Key(37);
  EXPECT_EQ(CaretIndex(), end - 1);
  Type(u"xy");
  for (uint16_t k : {8, 46})
    Key(k);
  Key(86, kCtrl);
  Key(45, kShift);
  Key(189, kCtrl);
  Key(190, kCtrlAlt);
  Key(32, kCtrlShift);
  EXPECT_EQ(Code(), u"<mi>ab</mi>");
  EXPECT_TRUE(Editor()->StateStack.empty());
}

// A keystroke in a long equation measures the token it changed and the
// nodes above it; reading the equation anew (paste, undo) measures them all.
TEST_F(MathEditorTest, AKeystrokeInALongEquationMeasuresAFractionOfARebuild) {
  String math = u"<math>";
  for (int i = 0; i < 100; ++i) math += u"<mi>x</mi><mo>+</mo>";
  Open(math + u"</math>");
  Editor()->CaretLineEnd();
  Math()->SetAbsoluteCaretPosition(CaretIndex() / 2);
  Editor()->UpdateCaret();
  const String typed = u"yz";
  for (bool backspace : {false, true}) {
    const int64_t before = MathNodesMeasured;
    for (char16_t c : typed) Key(backspace ? 8 : 0, {}, backspace ? 0 : c);
    const int64_t keys = (MathNodesMeasured - before) / static_cast<int64_t>(typed.size());
    const int64_t start = MathNodesMeasured;
    TOwned<TMathDocument> anew = TMathDocument::FromXML(Math()->Code());
    anew->Calc(TProbeCanvas::StaticClass());
    const int64_t rebuild = MathNodesMeasured - start;
    EXPECT_GE(rebuild, 200);
    EXPECT_LT(keys * 10, rebuild) << backspace;
  }
  EXPECT_EQ(Code(), math.substr(6));
}

// What a key costs does not grow with the equation: typing and deleting in
// the middle of an equation of 50 tokens and of one of 500 measures the
// same nodes and notes the same changes (one a key, the token's old text).
TEST_F(MathEditorTest, AKeysWorkIsTheSameInAnEquationTenTimesLonger) {
  struct Cost {
    int64_t Measured = 0, Changes = 0, Noted = 0;
  };
  auto keys = [&](int Tokens) {
    String math = u"<math>";
    for (int i = 0; i < Tokens / 2; ++i)
      math += i % 10 == 9 ? u"<mfrac><mi>a</mi><mn>" + IntToStr(i) + u"</mn></mfrac><mo>+</mo>" : u"<mi>x</mi><mo>+</mo>";
    Open(math + u"</math>");
    Editor()->CaretLineEnd();
    Math()->SetAbsoluteCaretPosition(CaretIndex() / 2);
    Editor()->UpdateCaret();
    const String start = Math()->Code();
    Cost cost;
    const int64_t before = MathNodesMeasured;
    Type(u"yz");
    Key(8);
    Key(8);
    cost.Measured = MathNodesMeasured - before;
    Editor()->PushState(true);  // the last key's changes into its step
    for (const THtMathEditorState& s : Editor()->StateStack)
      for (int i = 0; i < s.Changes.Count(); ++i) {
        ++cost.Changes;
        cost.Noted += static_cast<int64_t>(s.Changes.Item(i).Text.size());
      }
    EXPECT_EQ(Math()->Code(), start);
    return cost;
  };
  const Cost small = keys(50), large = keys(500);
  EXPECT_EQ(large.Measured, small.Measured);
  EXPECT_EQ(large.Changes, 4);
  EXPECT_EQ(small.Changes, 4);
  EXPECT_EQ(large.Noted, small.Noted);
}

// --- mouse ------------------------------------------------------------------------

TEST_F(MathEditorTest, AClickPlacesTheCaretWhereTheHitTestAnswersAndClosesTheGallery) {
  Open(u"<math><mi>abc</mi><mo>+</mo><mi>d</mi></math>");
  Paint();
  TMathElement* t = First(u"mi");
  const TRectF b = t->CharRect(2);  // between "a" and "b"
  const float x0 = b.Left + Math()->FLeftOffset, y = b.Top + Math()->FTopOffset + 5;
  const float w = 13, half = 6.5f;  // the width of a 26 px character and half of it
  struct Case {
    float X;
    int Char;
  };
  // Past the right edge of "b" less half a character the caret goes after it.
  for (const Case& c : {Case{x0 + 1, 2}, Case{x0 + w - half - 1, 2}, Case{x0 + w - half + 1, 3}}) {
    SCOPED_TRACE(c.X);
    Editor()->MouseDown(mbLeft, {}, c.X, y);
    EXPECT_EQ(Editor()->Current(), t);
    EXPECT_EQ(Editor()->CurrentChar(), c.Char);
  }
  // The framework caret follows.
  EXPECT_EQ(Editor()->GetCaretObject()->Pos().X, Math()->Caret.X);
  EXPECT_EQ(Math()->Caret.X, RoundEven(x0 + w));
  // An open gallery closes.
  THtEditContextItem* frac = Editor()->ToolBar->GetItem(1);
  frac->ShowSubmenu(frac->SelfElement(), THtMathContextFracList::StaticClass(), 300);
  ASSERT_TRUE(frac->SubmenuShown());
  Editor()->MouseDown(mbLeft, {}, x0, y);
  EXPECT_FALSE(frac->SubmenuShown());
}

// A point on an element that is neither text nor has a stop (a fraction's
// bar, a root's sign) puts the caret into the next text element.
TEST_F(MathEditorTest, AClickOnAStoplessElementGoesToItsNextTextElement) {
  Open(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac><msqrt><mi>x</mi></msqrt><mfenced><mtable><mtr><mtd><mn>1</mn>"
       u"</mtd><mtd><mn>2</mn></mtd></mtr><mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd></mtr></mtable></mfenced>"
       u"<msup><mi>e</mi><mi>x</mi></msup><mover><mi>v</mi><mo>&rarr;</mo></mover><mi>y</mi></math>");
  Paint();
  int stopless = 0;
  for (float y = 0; y < 120; y += 1)
    for (float x = 0; x < 400; x += 2) {
      TMathElement* t = nullptr;
      int pos = 0;
      Math()->HitTest(x - Math()->FLeftOffset, y - Math()->FTopOffset, t, pos);
      if (!t || t->IsText() || t->HasStopAfter() || t->HasStopBefore()) continue;
      TMathElement* next = t->NextTextElement();
      if (!next) continue;
      ++stopless;
      Editor()->MouseDown(mbLeft, {}, x, y);
      ASSERT_EQ(Editor()->Current(), next) << x << "," << y;
    }
  EXPECT_GT(stopless, 0);
}

// --- undo and redo ----------------------------------------------------------------

TEST_F(MathEditorTest, UndoAndRedoRestoreEquationAndCaretExactly) {
  Open(u"<math><mfrac><mi>ab</mi><mi>c</mi></mfrac></math>");
  Editor()->Undo();
  Editor()->Redo();
  EXPECT_EQ(Code(), u"<mfrac><mi>ab</mi><mi>c</mi></mfrac>");
  Editor()->CarettoElement(First(u"mi"), 2);  // between "a" and "b"
  const int at = CaretIndex();
  Type(u"x");
  const String typed = Code();
  const int after = CaretIndex();
  Key(90, kCtrl);
  EXPECT_EQ(Code(), u"<mfrac><mi>ab</mi><mi>c</mi></mfrac>");
  EXPECT_EQ(CaretIndex(), at);
  EXPECT_EQ(Editor()->Current(), First(u"mi"));
  EXPECT_EQ(Editor()->CurrentChar(), 2);
  Editor()->Redo();
  EXPECT_EQ(Code(), typed);
  EXPECT_EQ(CaretIndex(), after);
  // An edit after an undo empties the redo stack.
  Key(90, kCtrl);
  Type(u"y");
  EXPECT_TRUE(Editor()->RedoStack.empty());
  const String edited = Code();
  Editor()->Redo();
  EXPECT_EQ(Code(), edited);
}

// A run of edits of every kind, then undo to the start and redo to the
// end: each undo gives back the very MathML (an emptied row writes "<mrow/>"
// again, not "<mrow></mrow>") and caret from before its key, each redo the
// MathML after it and the caret the undo left. In a run: the arrows move,
// "\b" is Backspace, "\x7f" Delete, "/" a fraction from the gallery, "#" a
// fragment of two tokens (an empty slot takes its row), "|" a paste; any
// other character is typed.
TEST_F(MathEditorTest, UndoAndRedoThroughARunOfEditsGiveBackEveryEquationExactly) {
  struct Case {
    const char16_t* Math;
    const char16_t* Run;
  };
  const Case cases[] = {
      // Into tokens, tokens emptied and gone, Delete across a token's end.
      {u"<math><mi>x</mi><mo>+</mo><mi>y</mi></math>", u"ab\u2192\u2192cd\b\b\b\b\b\x7f\x7fz\u2190\u2190\b"},
      // A fraction in an empty slot, a slot emptied back to its placeholder.
      {u"<math><mfrac><mrow/><mrow/></mfrac></math>", u"/x\u2192y\b\b\b\u2192\u2192#\u2192\x7f/"},
      // A paste replaces the equation; typing and deleting go on in it.
      {u"<math><msup><mi>e</mi><mn>2</mn></msup></math>", u"\u2192k|m\b\b\b\u2190n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Math));
    Open(c.Math);
    PlaceMathML("<math><mi>p</mi><mo>=</mo><mn>1</mn></math>");
    std::vector<String> before, after;
    std::vector<int> caretBefore;
    for (const char16_t* k = c.Run; *k; ++k) {
      const String was = Math()->Code();
      const int at = CaretIndex();
      const size_t steps = Editor()->StateStack.size();
      switch (*k) {
        case u'\u2190': Key(37); break;
        case u'\u2192': Key(39); break;
        case u'\b': Key(8); break;
        case u'\x7f': Key(46); break;
        case u'|': Key(86, kCtrl); break;
        case u'/':
        case u'#':
          Editor()->PushState(true);
          Editor()->Current()->InsertMath(*k == u'/' ? u"<math><mfrac><mrow/><mrow/></mfrac></math>"
                                                     : u"<math><mi>a</mi><mo>+</mo></math>",
                                          Editor()->CurrentChar());
          Editor()->UpdateCaret();
          break;
        default: Key(0, {}, *k); break;
      }
      if (Editor()->StateStack.size() == steps) continue;
      before.push_back(was);
      caretBefore.push_back(at);
      after.push_back(Math()->Code());
    }
    const size_t n = before.size();
    ASSERT_GE(n, 5u);
    std::vector<int> caretAtUndo(n);
    for (size_t i = n; i-- > 0;) {
      caretAtUndo[i] = CaretIndex();
      Key(90, kCtrl);
      ASSERT_EQ(Math()->Code(), before[i]) << i;
      EXPECT_EQ(CaretIndex(), caretBefore[i]) << i;
    }
    EXPECT_TRUE(Editor()->StateStack.empty());
    for (size_t i = 0; i < n; ++i) {
      Editor()->Redo();
      ASSERT_EQ(Math()->Code(), after[i]) << i;
      EXPECT_EQ(CaretIndex(), caretAtUndo[i]) << i;
    }
    EXPECT_TRUE(Editor()->RedoStack.empty());
    // The equation the steps give back measures as one read anew.
    TOwned<TMathDocument> anew = TMathDocument::FromXML(Math()->Code());
    anew->EditorMode = true;
    anew->Calc(TProbeCanvas::StaticClass());
    EXPECT_EQ(Math()->OuterRect, anew->OuterRect);
  }
}

// A step keeps what its key changed, not the equation: typing into one
// token notes the token's text before the key and nothing else.
TEST_F(MathEditorTest, EachStepHoldsOnlyWhatItsKeyChanged) {
  Open(u"<math><mrow/></math>");
  const int n = 2000;
  for (int i = 0; i < n; ++i) Key(0, {}, u'a' + i % 26);
  ASSERT_EQ(Editor()->StateStack.size(), size_t(n));
  // The first key put the token in; the last one's change is still pending.
  EXPECT_EQ(Editor()->StateStack.front().Changes.Item(0).Kind, TMathChange::mcInsert);
  for (size_t i = 1; i + 1 < Editor()->StateStack.size(); ++i) {
    const TMathChanges& c = Editor()->StateStack[i].Changes;
    ASSERT_EQ(c.Count(), 1) << i;
    EXPECT_EQ(c.Item(0).Kind, TMathChange::mcText);
    EXPECT_EQ(c.Item(0).Text.size(), i) << i;
  }
  for (int i = 0; i < n; ++i) Editor()->Undo();
  EXPECT_EQ(Code(), u"<mrow/>");
}

// A stored definition sets the equation through the published property.
TEST_F(MathEditorTest, ThePublishedMathMLSetsAndReadsTheEquation) {
  Open(u"<math><mi>x</mi></math>");
  const TRttiMember* m = FindRttiMember(Editor()->ClassType(), u"MathML");
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->Setter);
  m->Setter(Editor(), TValue::Str(u"<math><mn>2</mn></math>"));
  EXPECT_EQ(Code(), u"<mn>2</mn>");
  EXPECT_NE(m->Getter(Editor()).ToString().find(u"<mn>2</mn>"), String::npos);
}

// --- paste ------------------------------------------------------------------------

TEST_F(MathEditorTest, PasteReplacesTheEquationWithPrefixedOrPlainMathML) {
  const std::string prefixed =
      "<mml:math xmlns:mml=\"http://www.w3.org/1998/Math/MathML\"><mml:mfrac><mml:mi>a</mml:mi><mml:mi>b</mml:mi>"
      "</mml:mfrac></mml:math>";
  const std::string plain = "<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>";
  for (const std::string& text : {prefixed, plain}) {
    SCOPED_TRACE(text);
    Open(u"<math><mi>x</mi></math>");
    PlaceMathML(text);
    Key(86, kCtrl);
    EXPECT_EQ(Code(), u"<mfrac><mi>a</mi><mi>b</mi></mfrac>");
    EXPECT_TRUE(Math()->EditorMode);
    // Typing goes on after the pasted equation.
    EXPECT_NE(Editor()->Current(), nullptr);
    EXPECT_FALSE(Math()->CaretNext());
    Key(90, kCtrl);
    EXPECT_EQ(Code(), u"<mi>x</mi>");
  }
}

TEST_F(MathEditorTest, PasteWithoutMathMLOrOfBadMarkupChangesNothing) {
  const std::string deep = "<math>" + [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "<mrow>";
    s += "<mi>x</mi>";
    for (int i = 0; i < 3000; ++i) s += "</mrow>";
    return s;
  }() + "</math>";
  for (const std::string& text :
       {std::string("<math><mi>a < b</mi></math>"), std::string(), std::string("<mrow><mi>a</mi></mrow>"),
        std::string("plain text"), deep}) {
    SCOPED_TRACE(text.substr(0, 40));
    Open(u"<math><mi>x</mi></math>");
    PlaceMathML(text);
    EXPECT_NO_THROW(Key(86, kCtrl));
    EXPECT_EQ(Code(), u"<mi>x</mi>");
    EXPECT_TRUE(Editor()->StateStack.empty());
  }
  Open(u"<math><mi>x</mi></math>");
  HeadlessClipboard()->Place({{CF_UNICODETEXT, TClipboardBytes{'a', 0, 0, 0}}});
  Key(86, kCtrl);
  EXPECT_EQ(Code(), u"<mi>x</mi>");
  EXPECT_TRUE(Editor()->StateStack.empty());
}

TEST_F(MathEditorTest, AHugePasteIsLaidOut) {
  std::string text = "<math>";
  for (int i = 0; i < 5000; ++i) text += "<mi>x</mi>";
  text += "</math>";
  Open(u"<math><mi>x</mi></math>");
  PlaceMathML(text);
  Key(86, kCtrl);
  EXPECT_EQ(Math()->Count(), 5000);
  // 15 px a token, as the typesetter lays out any wide row.
  EXPECT_EQ(Math()->InnerWidth, 75000);
}

// --- characters that markup escapes ---------------------------------------------

TEST_F(MathEditorTest, TypedMarkupCharactersSurviveWritingBackAndSaving) {
  const String typed = String(u"<&\"'>") + char16_t(0xD800) + u"z";
  Open(u"<math><mrow/></math>");
  Type(typed);
  editor->FinalizeEditing();
  TElement* math = ByTag(u"math");
  ASSERT_NE(math, nullptr);
  EXPECT_EQ(math->InnerText(), typed);
  // The page's HTML reads back to the same characters.
  const String html = Doc()->GetOuterHTML();
  TOwned<THtDocument> again = BuildDocument(html);
  TElement* m = nullptr;
  for (TElement* e = again.get(); e && !m; e = e->NextElement())
    if (e->Tag() == u"math") m = e;
  ASSERT_NE(m, nullptr);
  // A lone surrogate is written as its number, which the HTML reader takes
  // as U+FFFD: no HTML text can hold it.
  String saved = typed;
  saved[5] = 0xFFFD;
  EXPECT_EQ(m->InnerText(), saved);
}

// --- without a document or a caret ----------------------------------------------

TEST_F(MathEditorTest, WithoutADocumentOrCaretNothingHappens) {
  // Markup the reader refuses leaves no equation; the element keeps its
  // content.
  Load(String(kFlat) + u"<p>a <math><mi>x</mi></math></p></body></html>");
  editor->ShowMathEditor(ByTag(u"math"));
  Editor()->LoadMathML(u"<math><mi>a < b</mi></math>");
  ASSERT_EQ(Math(), nullptr);
  PlaceMathML("<math><mi>q</mi></math>");
  for (uint16_t k : {35, 36, 37, 38, 39, 40, 46, 8}) Key(k);
  Type(u"x");
  Key(86, kCtrl);
  Key(90, kCtrl);
  Editor()->Redo();
  Editor()->MouseDown(mbLeft, {}, 10, 10);
  Paint();
  EXPECT_EQ(Math(), nullptr);
  EXPECT_EQ(Editor()->InnerCode(), u"<mi>a < b</mi>");

  // A document whose caret has no element.
  Open(u"<math><mi>x</mi></math>");
  Math()->SetCurrent(nullptr);
  for (uint16_t k : {46, 8}) Key(k);
  Type(u"y");
  Key(189, kCtrl);
  EXPECT_EQ(Code(), u"<mi>x</mi>");
  EXPECT_TRUE(Editor()->StateStack.empty());
}

}  // namespace ht::test
