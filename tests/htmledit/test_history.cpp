// Undo and redo: snapshots, coalescing, the limit, and restoring caret and
// selection across changes of the tree.
#include "counting_canvas.h"
#include "editor_test_util.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htmledit/snapshotplaces.h"
#include "framework/clipboard.h"

namespace ht::test {

namespace {

const String kThree = String(kFlat) + u"<p>aaa</p><p>bbb</p><p>ccc</p></body></html>";

}  // namespace

class HistoryTest : public EditorTest {
 protected:
  // One keystroke as the typing command will do it: the snapshot of the
  // caret's block first, then the change.
  void Type(Char C, THtEditorOperation Op = eopTyping) {
    TTextElement* t = editor->CurrentText();
    editor->DocChanged(t->Parent(), Op, true);
    String s = t->Content();
    s.insert(static_cast<size_t>(editor->Caret.CurrentChar - 1), 1, C);
    t->SetContent(s);
    editor->Refresh(false);
    editor->CarettoElement(t, editor->Caret.CurrentChar + 1, true, false);
  }
};

TEST_F(HistoryTest, TypingCoalescesIntoOneState) {
  Load(kThree);
  editor->CarettoElement(TextOf(u"aaa"), 4, true, false);
  for (Char c : u"xxxxx") if (c) Type(c);
  EXPECT_EQ(editor->History->Count(), 1);
  Type(u'y', eopBackspace);
  EXPECT_EQ(editor->History->Count(), 2);
  // Typing after another operation starts a new state.
  Type(u'z');
  EXPECT_EQ(editor->History->Count(), 3);
  // One undo takes the whole typed run back.
  editor->Undo();
  editor->Undo();
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>aaa</p><p>bbb</p><p>ccc</p>");
}

// A typing state goes on standing for the next change at the same caret
// only where its snapshot holds that change: one of another element, its
// parent or a sibling, has a state of its own, and each undo puts back
// exactly what stood before its change.
TEST_F(HistoryTest, TypingJoinsOnlyAStateThatHoldsTheChange) {
  struct Case {
    const char* Name;
    const char16_t* FirstTag;
    int First;
    const char16_t* SecondTag;
    int Second;
    bool Joined;
  };
  const Case cases[] = {
      {"same element", u"p", 1, u"p", 1, true},
      {"inside the first", u"p", 2, u"b", 0, true},
      {"the first's parent", u"b", 0, u"p", 2, false},
      {"a sibling", u"p", 1, u"p", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(String(kFlat) + u"<p>one</p><p>two</p><p><b>three</b> four</p></body></html>");
    editor->CarettoElement(TextOf(u"one"), 2, true, false);
    const String original = BodyHTML();
    // A change recorded as typing, the caret left in its text: an
    // element added at the end of the one named.
    auto change = [&](const char16_t* Tag, int N, const char16_t* Added) {
      TElement* e = ByTag(Tag, N);
      ASSERT_TRUE(e);
      editor->DocChanged(e, eopTyping, true);
      e->SetInnerHTML(e->InnerHTML() + Added);
      editor->Refresh(false);
    };
    change(c.FirstTag, c.First, u"<i>1</i>");
    const String afterFirst = BodyHTML();
    change(c.SecondTag, c.Second, u"<u>2</u>");
    ASSERT_NE(BodyHTML(), afterFirst);
    editor->Undo();
    if (c.Joined) {
      EXPECT_EQ(BodyHTML(), original);
    } else {
      EXPECT_EQ(BodyHTML(), afterFirst);
      editor->Undo();
      EXPECT_EQ(BodyHTML(), original);
    }
    EXPECT_FALSE(editor->CanUndo());
    for (TElement* e = Body()->NextElement(); e && e->HasAsParent(Body()); e = e->NextElement())
      EXPECT_NE(e->Container, nullptr) << StringToUTF8(e->OuterHTML());
  }
}

TEST_F(HistoryTest, StackKeepsTheNewestThirty) {
  Load(kThree);
  TElement* p = ByTag(u"p");
  for (int i = 0; i < 31; ++i) {
    static_cast<TTextElement*>(p->GetChild(0))->SetContent(u"v" + IntToStr(i));
    editor->DocChanged(p, eopOther, true);
  }
  ASSERT_EQ(editor->History->Count(), 30);
  // The snapshot of "v0" (the first change) is gone; the oldest is "v1".
  EXPECT_EQ(editor->History->State(0)->ElementCode, u"<p>v1</p>");
}

TEST_F(HistoryTest, UndoRedoMoveStatesBetweenStacks) {
  Load(kThree);
  TElement* p = ByTag(u"p", 1);
  editor->CarettoElement(TextOf(u"bbb"), 2, true, false);
  editor->DocChanged(p, eopOther, true);
  static_cast<TTextElement*>(p->GetChild(0))->SetContent(u"BBB");
  editor->Refresh(false);
  const String changed = BodyHTML();
  editor->Undo();
  const String original = BodyHTML();
  EXPECT_EQ(original, u"<p>aaa</p><p>bbb</p><p>ccc</p>");
  EXPECT_EQ(editor->History->Count(), 0);
  ASSERT_EQ(editor->RedoHistory->Count(), 1);
  EXPECT_EQ(editor->RedoHistory->State(0)->ElementCode, u"<p>BBB</p>");
  editor->Redo();
  EXPECT_EQ(BodyHTML(), changed);
  EXPECT_EQ(editor->History->Count(), 1);
  EXPECT_EQ(editor->RedoHistory->Count(), 0);
  for (int i = 0; i < 3; ++i) {
    editor->Undo();
    EXPECT_EQ(BodyHTML(), original);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), changed);
  }
  editor->Undo();
  EXPECT_EQ(editor->RedoHistory->Count(), 1);
  // A new change with ClearRedo ends the redo chain.
  editor->DocChanged(ByTag(u"p"), eopOther, true);
  EXPECT_EQ(editor->RedoHistory->Count(), 0);
}

TEST_F(HistoryTest, SnapshotTargets) {
  Load(u"<html><head><title>t</title></head><body style=\"margin:0\"><p>x</p><table><tr><td>1</td></tr></table>"
       u"</body></html>");
  struct Case {
    TElement* Element;
    int TagIndex;
    const char16_t* CodeStart;
  };
  const Case cases[] = {
      {ByTag(u"tr"), TagIndexOf(Body(), ByTag(u"table")), u"<table>"},
      {ByTag(u"tbody"), TagIndexOf(Body(), ByTag(u"table")), u"<table>"},
      // The document takes the html element's place; a snapshot of it is
      // of the whole document, head included, so that undoing a document
      // replaced by one without a body of its own gives the old one back.
      {ByTag(u"html"), -1, u"<head"},
      {Doc(), -1, u"<head"},
      {ByTag(u"head"), -1, u"<head"},
      {ByTag(u"p"), 1, u"<p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.CodeStart));
    editor->History->AddState(c.Element, eopOther);
    THtEditorState* s = editor->History->Last();
    EXPECT_EQ(s->TagIndex, c.TagIndex);
    EXPECT_EQ(s->ElementCode.substr(0, Length(c.CodeStart)), c.CodeStart);
  }
}

TEST_F(HistoryTest, TagIndexMatchesTheEngineWalk) {
  // The editor counts from the body, the engine from the document: the
  // two agree up to the tagged elements before the body.
  const String docs[] = {
      String(kFlat) + u"<p>a<!-- note -->b<b>c</b></p>text<table><tr><td>1</td><td>2<i>x</i></td></tr></table></body></html>",
      String(kFlat) + u"x<div><!--a--><!--b--><span>s</span> t </div><ul><li>1<li>2</ul></body></html>",
  };
  for (const String& html : docs) {
    Load(html);
    const int bodyIndex = Body()->AbsoluteTagIndex();
    int checked = 0;
    for (TElement* e = Body(); e; e = e->NextElement()) {
      if (e->Tag().empty()) continue;
      const int ti = TagIndexOf(Body(), e);
      ASSERT_GE(ti, 0);
      EXPECT_EQ(ElementByTagIndex(Body(), ti), e);
      EXPECT_EQ(Doc()->ElementbyAbsoluteTagIndex(ti + bodyIndex), e);
      ++checked;
    }
    EXPECT_GT(checked, 5);
    EXPECT_EQ(ElementByTagIndex(Body(), 10000), nullptr);
  }
}

// A snapshot finds the caret, the selection's ends and its element in one
// walk: each place must be what the place's own walk gives.
TEST_F(HistoryTest, SnapshotPlacesMatchTheirOwnWalks) {
  Load(String(kFlat) +
       u"<p>a<!-- n -->b<b>cc</b><img src=\"x.png\" width=4 height=4>d</p>text<br>e"
       u"<table><tr><td>1</td><td>2<i>xy</i></td></tr></table><ul><li>one<li>two</ul></body></html>");
  struct Case {
    const char16_t* Name;
    const char16_t* Caret;  // content of the caret text
    int CaretChar;
    const char16_t *SelStart, *SelEnd;  // contents of the selection's texts; nil: none
    int StartPos, EndPos;
    const char16_t* Tag;  // the snapshot's element: the first of this tag
  } cases[] = {
      {u"caret only", u"cc", 2, nullptr, nullptr, 0, 0, u"b"},
      {u"selection forward", u"d", 1, u"a", u"xy", 1, 2, u"p"},
      {u"selection backward", u"two", 3, u"two", u"b", 2, 1, u"ul"},
      {u"element after the caret", u"a", 1, nullptr, nullptr, 0, 0, u"li"},
      {u"the body", u"e", 1, u"text", u"e", 2, 2, u"body"},
      {u"the document", u"xy", 3, nullptr, nullptr, 0, 0, u"html"},
      {u"a cell", u"1", 1, nullptr, nullptr, 0, 0, u"td"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    ASSERT_NE(TextOf(c.Caret), nullptr);
    editor->CarettoElement(TextOf(c.Caret), c.CaretChar, true, false);
    TDocSelection* sel = Doc()->Selection;
    sel->Clear();
    if (c.SelStart) {
      sel->SetStartElement(TextOf(c.SelStart));
      sel->StartPos = c.StartPos;
      sel->SetEndElement(TextOf(c.SelEnd));
      sel->EndPos = c.EndPos;
    }
    TElement* element = ByTag(c.Tag);
    ASSERT_NE(element, nullptr);
    editor->History->AddState(element, eopOther);
    const THtEditorState* s = editor->History->Last();
    EXPECT_EQ(s->CaretPosition, editor->AbsoluteCaretPosition());
    EXPECT_EQ(s->SelectionStart, sel->AbsoluteStart());
    EXPECT_EQ(s->SelectionEnd, sel->AbsoluteEnd());
    EXPECT_EQ(s->CurrentTagIndex, editor->Current()->IsLineElement() ? 0 : editor->Current()->AbsoluteTagIndex());
    const int tagIndex = element == Doc() || element->Tag() == u"html" ? -1 : TagIndexOf(Body(), element);
    EXPECT_EQ(s->TagIndex, tagIndex);
    if (c.SelStart) {
      EXPECT_GT(s->SelectionEnd, 0);
    }
  }
}

// A snapshot of the caret's block counts from the block: a path of tagged
// child indexes down from the body, then the block's content up to the
// caret. A key near the top, and one at the end, costs the same on a short
// page and on one a hundred times as long: the tagged index of each block on
// the path is counted from the nearer end of its parent's children, not by
// a walk of the siblings before it.
TEST_F(HistoryTest, SnapshotCostsTheBlockNotTheDocumentBeforeIt) {
  struct Shape {
    const char* Name;
    int Short, Long;  // sections (each a div of Per paragraphs) or paragraphs (Per 0)
    int Per;
  } shapes[] = {{"flat", 20, 2000, 0}, {"sections", 20, 2000, 10}};
  for (const Shape& sh : shapes) {
    SCOPED_TRACE(sh.Name);
    auto page = [&](int N) {
      String s = String(kFlat);
      for (int i = 0; i < N; ++i) {
        if (sh.Per == 0) {
          s += u"<p>para <b>" + IntToStr(i) + u"</b> text</p>";
          continue;
        }
        s += u"<div>";
        for (int j = 0; j < sh.Per; ++j) s += u"<p>para <b>" + IntToStr(j) + u"</b> text</p>";
        s += u"</div>";
      }
      return s + u"</body></html>";
    };
    auto steps = [&](int N, bool AtEnd) {
      Load(page(N));
      int nodes = 0;
      for (TElement* e = Doc(); e; e = e->NextElement()) ++nodes;
      const int paragraphs = sh.Per ? N * sh.Per : N;
      TElement* p = ByTag(u"p", AtEnd ? paragraphs - 1 : 1);
      editor->CarettoElement(static_cast<TElement*>(p->GetChild(2)), 3, true, false);
      const int position = editor->AbsoluteCaretPosition();
      const int64_t before = SnapshotWalkSteps + THtNodeList::TagRankSteps;
      editor->DocChanged(p, eopTyping, true);
      const int64_t taken = SnapshotWalkSteps + THtNodeList::TagRankSteps - before;
      EXPECT_EQ(editor->History->Last()->CaretPosition, position);
      return std::make_pair(taken, nodes);
    };
    const auto shortTop = steps(sh.Short, false), longTop = steps(sh.Long, false);
    EXPECT_GT(shortTop.first, 0);
    EXPECT_EQ(shortTop.first, longTop.first);
    const auto shortEnd = steps(sh.Short, true), longEnd = steps(sh.Long, true);
    EXPECT_EQ(longEnd.first, shortEnd.first);
    EXPECT_LT(longEnd.first * 4, longEnd.second);
  }
}

// Undo puts back each state's text and caret after real edits on nested
// blocks (typing, a split, a join, typing in an earlier block): the places
// a snapshot records from its block resolve in the document as restored.
TEST_F(HistoryTest, UndoRestoresTextAndCaretOfNestedBlocks) {
  Load(String(kFlat) +
       u"<div><p>one <b>two</b></p><div><p>three four</p><ul><li>five</li><li>six</li></ul></div></div>"
       u"<p>seven</p></body></html>");
  struct Step {
    const char16_t* Text;
    int Char;
    int Command;  // 0 type "x", 1 Enter, 2 Backspace
  } steps[] = {{u"three four", 4, 0}, {u"six", 3, 1}, {u"seven", 1, 2}, {u"two", 2, 0}, {u"five", 5, 1}};
  std::vector<std::pair<String, int>> states;
  for (const Step& st : steps) {
    TElement* t = TextOf(st.Text);
    ASSERT_NE(t, nullptr) << StringToUTF8(st.Text);
    editor->CarettoElement(t, st.Char, true, false);
    states.emplace_back(BodyHTML(), editor->AbsoluteCaretPosition());
    const int count = editor->History->Count();
    if (st.Command == 0) editor->AddChar(u'x');
    if (st.Command == 1) editor->SplitBlockAtCursor(true);
    if (st.Command == 2) editor->DeletePreviousChar();
    ASSERT_GT(editor->History->Count(), count) << StringToUTF8(st.Text);
  }
  const String last = BodyHTML();
  for (size_t i = states.size(); i-- > 0;) {
    SCOPED_TRACE(i);
    editor->Undo();
    EXPECT_EQ(BodyHTML(), states[i].first);
    EXPECT_EQ(editor->AbsoluteCaretPosition(), states[i].second);
  }
  for (size_t i = 0; i < states.size(); ++i) editor->Redo();
  EXPECT_EQ(BodyHTML(), last);
}

TEST_F(HistoryTest, DisabledHistoryAndEmptyStacks) {
  Load(kThree);
  editor->SetDisableHistory(true);
  editor->DocChanged(ByTag(u"p"), eopOther, true);
  EXPECT_EQ(editor->History->Count(), 0);
  EXPECT_NO_THROW(editor->History->DeleteLastState());
  editor->SetDisableHistory(false);
  try {
    editor->History->DeleteLastState();
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_EQ(e.Message(), u"Pop from empty editor state stack");
  }
  EXPECT_THROW(editor->History->PopState(false), EHtmlEditorException);
  const String before = BodyHTML();
  EXPECT_NO_THROW(editor->Undo());
  EXPECT_NO_THROW(editor->Redo());
  EXPECT_EQ(BodyHTML(), before);
  editor->DocChanged(ByTag(u"p"), eopOther, true);
  editor->History->DeleteLastState();
  EXPECT_EQ(editor->History->Count(), 0);
}

// A state whose element still reads as it did (a command that took it and
// then found nothing to do) is no undo step: CanUndo does not count it and
// Undo passes over it to the change before, in both directions. A state
// asked for during DocChanged, before its change is made, is kept.
TEST_F(HistoryTest, UndoAndRedoStopOnlyOnAChange) {
  auto change = [&](int Para, const String& To) {
    ByTag(u"p", Para)->SetInnerHTML(To);
    editor->Refresh(true);
  };
  Load(kThree);
  editor->CarettoElement(TextOf(u"aaa"), 2, true, false);
  editor->DocChanged(ByTag(u"p"), eopOther, true);
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_EQ(editor->History->Count(), 0);
  const String before = BodyHTML();
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(editor->RedoHistory->Count(), 0);

  editor->DocChanged(ByTag(u"p", 0), eopOther, true);
  change(0, u"one");
  editor->DocChanged(ByTag(u"p", 1), eopOther, true);
  editor->DocChanged(ByTag(u"p", 2), eopOther, true);
  change(2, u"three");
  editor->DocChanged(ByTag(u"p", 1), eopOther, true);
  const String after = BodyHTML();
  ASSERT_TRUE(editor->CanUndo());
  EXPECT_EQ(editor->History->Count(), 3);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>bbb</p><p>ccc</p>");
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_FALSE(editor->CanUndo());
  editor->Redo();
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>bbb</p><p>ccc</p>");
  editor->Redo();
  EXPECT_EQ(BodyHTML(), after);
  EXPECT_FALSE(editor->CanRedo());

  bool asked = true;
  editor->fOnChange = [&](TObject*) { asked = editor->CanUndo(); };
  editor->DocChanged(ByTag(u"p", 1), eopOther, true);
  editor->fOnChange = nullptr;
  EXPECT_TRUE(asked);
  change(1, u"two");
  editor->Undo();
  EXPECT_EQ(BodyHTML(), after);
}

// A snapshot of the whole document, a change, and the undo that puts the
// snapshot back cost work in proportion to the document: four times the
// paragraphs measure at most about four times the characters, the restore
// parses and lays out once whatever the size, and the caret, handed back
// from paragraph to paragraph as the body is emptied from its end, finds
// each new place near the old one.
TEST_F(HistoryTest, WholeDocumentSnapshotAndRestoreAreLinear) {
  editor->SetCanvasClass(TCountingCanvas::StaticClass());
  struct Work {
    size_t Code, Measured;
    int64_t Refuge;
    int Parses, Layouts;
  };
  auto run = [&](int Paragraphs) {
    String html = kFlat;
    for (int i = 0; i < Paragraphs; ++i)
      html += u"<p>paragraph " + IntToStr(i) + u" with <b>bold</b> and <i>italic</i> words of text</p>";
    Load(html + u"</body></html>");
    editor->Refresh(false);
    // The caret at the end: its linear position is the longest walk.
    editor->CarettoElement(Text(Paragraphs * 5 - 1), 3, true, false);
    editor->History->AddState(Doc(), eopOther);
    const size_t code = editor->History->Last()->ElementCode.size();
    const int64_t refuge = CaretRefugeSteps;
    Body()->SetInnerHTML(u"<p>x</p>");
    editor->Refresh(false);
    const int64_t refugeSteps = CaretRefugeSteps - refuge;
    measuredChars = 0;
    const int parses = Doc()->Parses, layouts = Doc()->Layouts;
    editor->Undo();
    return Work{code, measuredChars, refugeSteps, Doc()->Parses - parses, Doc()->Layouts - layouts};
  };
  const Work small = run(2000), large = run(8000);
  EXPECT_GT(small.Code, 100000u);
  EXPECT_GT(small.Measured, 0u);
  EXPECT_LE(double(large.Code) / double(small.Code), 4.2);
  EXPECT_LE(double(large.Measured) / double(small.Measured), 4.5);
  EXPECT_GT(small.Refuge, 0);
  // Each place is found by halving the body's child list: n log n.
  EXPECT_LE(double(large.Refuge) / double(small.Refuge), 5.0);
  EXPECT_LE(large.Parses, 1);
  EXPECT_EQ(large.Layouts, small.Layouts);
  // The document came back whole, the caret at its end.
  EXPECT_EQ(Text(8000 * 5 - 1)->Content(), u" words of text");
  EXPECT_EQ(editor->Current(), Text(8000 * 5 - 1));
}

TEST_F(HistoryTest, ModifiedAndReadOnly) {
  Load(kThree);
  int changes = 0;
  editor->fOnChange = [&](TObject*) { ++changes; };
  editor->SetModified(true);
  editor->SetModified(true);
  EXPECT_EQ(changes, 2);
  editor->SetModified(false);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(editor->Modified());
  auto change = [&](const String& To) {
    ByTag(u"p")->SetInnerHTML(To);
    editor->Refresh(true);
  };
  editor->DocChanged(ByTag(u"p"), eopOther, true);
  change(u"changed");
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(editor->Modified());
  editor->Undo();
  editor->DocChanged(ByTag(u"p"), eopOther, false);
  change(u"again");
  ASSERT_EQ(editor->History->Count(), 1);
  ASSERT_EQ(editor->RedoHistory->Count(), 1);
  EXPECT_TRUE(editor->CanUndo());
  EXPECT_TRUE(editor->CanRedo());
  editor->SetReadOnly(true);
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_FALSE(editor->CanRedo());
}

TEST_F(HistoryTest, CaretSelectionAndCellModeComeBack) {
  Load(String(kFlat) + u"<p>aaa</p><p>bbbb</p><table><tr><td>1</td><td>2</td></tr></table></body></html>");
  TElement* p = ByTag(u"p", 1);
  editor->CarettoElement(TextOf(u"bbbb"), 3, true, false);
  TDocSelection* sel = Doc()->Selection;
  sel->SetStartElement(TextOf(u"aaa"));
  sel->StartPos = 2;
  sel->SetEndElement(TextOf(u"bbbb"));
  sel->EndPos = 3;
  const int caret = editor->AbsoluteCaretPosition();
  const int s0 = sel->AbsoluteStart(), s1 = sel->AbsoluteEnd();
  editor->DocChanged(p, eopOther, true);
  // The element is replaced by different HTML.
  p->SetOuterHTML(u"<div><span>zz</span> and more</div>");
  Doc()->Selection->Clear();
  editor->Refresh(false);
  editor->CarettoElement(TextOf(u"aaa"), 1, true, false);
  editor->Undo();
  EXPECT_EQ(BodyHTML().substr(0, 22), u"<p>aaa</p><p>bbbb</p><");
  EXPECT_EQ(editor->AbsoluteCaretPosition(), caret);
  EXPECT_EQ(editor->Current(), TextOf(u"bbbb"));
  EXPECT_EQ(editor->Caret.CurrentChar, 3);
  EXPECT_EQ(Doc()->Selection->AbsoluteStart(), s0);
  EXPECT_EQ(Doc()->Selection->AbsoluteEnd(), s1);
  EXPECT_FALSE(Doc()->Selection->CellMode);
}

TEST_F(HistoryTest, StateOfAMissingElementRestoresOnlyTheCaret) {
  Load(kThree);
  editor->CarettoElement(TextOf(u"ccc"), 2, true, false);
  editor->DocChanged(ByTag(u"p", 2), eopOther, true);
  const int caret = editor->AbsoluteCaretPosition();
  // The tree gets shorter than the state's index.
  Body()->SetInnerHTML(u"<p>only</p>");
  editor->Refresh(false);
  const String before = BodyHTML();
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(editor->Current(), TextOf(u"only"));
  EXPECT_EQ(editor->AbsoluteCaretPosition(), std::min(caret, 4));
}

// A state forgets the text element typing went into once the document
// frees it: a new element at the same address must not coalesce.
TEST_F(HistoryTest, NoCoalescingIntoAFreedElement) {
  Load(kThree);
  editor->CarettoElement(TextOf(u"bbb"), 4, true, false);
  Type(u'x');
  ASSERT_EQ(editor->History->Last()->TextElement, TextOf(u"bbbx"));
  ByTag(u"p", 1)->DeleteChild(TextOf(u"bbbx"));
  EXPECT_EQ(editor->History->Last()->TextElement, nullptr);

  Load(kThree);
  editor->CarettoElement(TextOf(u"aaa"), 4, true, false);
  Type(u'x');
  editor->Undo();
  EXPECT_EQ(editor->RedoHistory->Last()->TextElement, nullptr);
  // Typing into the restored text starts a state of its own.
  editor->CarettoElement(TextOf(u"aaa"), 4, true, false);
  Type(u'y');
  Type(u'y');
  EXPECT_EQ(editor->History->Count(), 1);
  EXPECT_EQ(editor->RedoHistory->Count(), 0);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>aaa</p><p>bbb</p><p>ccc</p>");
}

// New HTML from the host replaces the document: undo must not write the
// old document's snapshots into the new one. The new-document command's
// whole-document snapshot right before stays undoable; Styles keep them.
TEST_F(HistoryTest, DocumentReplacementAndTheStacks) {
  Load(kThree);
  editor->DocChanged(ByTag(u"p"), eopOther, true);
  editor->Styles()->SetText(u"p {color: red}");
  EXPECT_EQ(editor->History->Count(), 1);
  Load(String(kFlat) + u"<h1>new</h1><p>other</p></body></html>");
  EXPECT_EQ(editor->History->Count(), 0);
  EXPECT_FALSE(editor->CanUndo());
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<h1>new</h1><p>other</p>");

  // An edit whose snapshot is the body's does not keep the stacks either.
  editor->DocChanged(Body(), eopOther, true);
  Load(String(kFlat) + u"<p>fresh</p></body></html>");
  EXPECT_EQ(editor->History->Count(), 0);

  // The new-document command.
  Load(String(kFlat) + u"<h1>new</h1><p>other</p></body></html>");
  editor->DocChanged(Doc(), eopOther, true);
  Load(String(kFlat) + u"<p>fresh</p></body></html>");
  ASSERT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<h1>new</h1><p>other</p>");
}

}  // namespace ht::test

namespace ht::test {

namespace {

class TFakeSpellChecker : public IHtLiveSpellChecker {
 public:
  bool CheckWord(const String&, const String&) override { return true; }
  std::vector<String> Suggest(const String&, const String&) override { return {}; }
  bool Autocorrect(const String&, String&, const String&) override { return false; }
  void AddWord(const String& AWord) override { Added.push_back(AWord); }
  std::vector<String> Added;
};

class TFakePreview : public IHtPreview {
 public:
  void Show(TObject* ADocument, const String& AStyles, const String& ACaption, int AWidth, int AHeight) override {
    Shown.push_back(ADocument);
    Caption = ACaption;
    Size = AWidth * 10000 + AHeight;
    (void)AStyles;
  }
  void Show(const String&, const String&, const String&, int, int) override {}
  std::vector<TObject*> Shown;
  String Caption;
  int Size = 0;
};

}  // namespace

// A document without its own body start tag: the head's meta and style
// elements land in the body, and undoing a snapshot of the body gives them
// back with the rest.
TEST_F(HistoryTest, UndoOfTheBodyKeepsItsMetaAndStyleElements) {
  Load(u"<meta charset=\"utf-8\"><title>t</title>\n<style>body{}</style></head>\n<body>\n<div>a</div></body>");
  const String before = Body()->OuterHTML();
  ASSERT_NE(before.find(u"<meta"), String::npos);
  ASSERT_NE(before.find(u"<style>"), String::npos);
  editor->DocChanged(Body(), eopOther, true);
  editor->Undo();
  EXPECT_EQ(Body()->OuterHTML(), before);
}

// Undoing an auto-correction: the restored spelling is accepted from now on.
TEST_F(HistoryTest, UndoingAnAutocorrectionTeachesTheSpellChecker) {
  auto checker = std::make_shared<TFakeSpellChecker>();
  HtLiveSpellChecker = checker;
  Load(String(kFlat) + u"<p>teh cat</p></body></html>");
  TTextElement* t = TextOf(u"teh cat");
  editor->CarettoElement(t, 5, true, false);
  editor->DocChanged(t->Parent(), eopAutocorrect, true);
  t->SetContent(u"the cat");
  editor->Refresh(false);
  editor->Undo();
  HtLiveSpellChecker.reset();
  EXPECT_EQ(checker->Added, std::vector<String>{u"teh"});
  // Other operations teach nothing.
  HtLiveSpellChecker = checker;
  editor->DocChanged(ByTag(u"p"), eopOther, true);
  editor->Undo();
  HtLiveSpellChecker.reset();
  EXPECT_EQ(checker->Added.size(), 1u);
}

TEST_F(EditorTest, ShowPreviewUsesTheServiceWhenSet) {
  Load(u"<p>x</p>");
  EXPECT_NO_THROW(ShowPreview(Doc(), u"", u"none", 10, 10));
  auto preview = std::make_shared<TFakePreview>();
  HtPreview = preview;
  ShowPreview(Doc(), u"", u"Preview", 800, 600);
  HtPreview.reset();
  EXPECT_EQ(preview->Shown, std::vector<TObject*>{Doc()});
  EXPECT_EQ(preview->Caption, u"Preview");
  EXPECT_EQ(preview->Size, 8000600);
}

}  // namespace ht::test

namespace ht::test {

// A whole-document snapshot survives a rebuild into a document without a
// body of its own (the new-document text "<p>&nbsp;</p>"): undo gives the
// old document back, head and body.
TEST_F(HistoryTest, WholeDocumentUndoAcrossABodilessRebuild) {
  Load(String(kFlat) + u"<p>old</p></body></html>");
  editor->DocChanged(Doc(), eopOther, true);
  editor->HTML()->SetText(u"<p>&nbsp;</p>");
  ASSERT_EQ(Body(), Doc());
  ASSERT_EQ(editor->History->Count(), 1);
  editor->Undo();
  ASSERT_NE(Body(), Doc());
  EXPECT_EQ(Body()->Tag(), u"body");
  EXPECT_EQ(BodyHTML(), u"<p>old</p>");
  EXPECT_NE(Doc()->InnerHTML().find(u"<style>"), String::npos);
}


// A page whose content lies beside its html element is its own body, and
// its html and body elements stay as read. Undo of the whole page reads
// the snapshot as the page was read: the same tags, and the same HTML.
TEST_F(HistoryTest, UndoOfAPageThatIsItsOwnBodyKeepsItsTags) {
  const char16_t* pages[] = {
      u"<html><p>a</p></html><p>bc</p>",
      u"<html><head></head><body><p>a</p></body></html>\n<p>bc</p>",
      u"<!DOCTYPE html>\n<html><body><div>a</div></body></html>\n<div>bc</div><p>d</p>",
  };
  auto tags = [this] {
    String r;
    for (THtNode* n = Doc()->NextNode(); n; n = n->NextNode())
      if (!n->FTag.empty()) r += n->FTag + u" ";
    return r;
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(StringToUTF8(page));
    Load(page);
    ASSERT_EQ(Body(), Doc());
    const String html = BodyHTML(), before = tags();
    ASSERT_NE(before.find(u"html "), String::npos);
    editor->CarettoElement(TextOf(u"bc"), 2, true, false);
    editor->DocChanged(Doc(), eopOther, true);
    editor->SplitBlockAtCursor(true);
    ASSERT_NE(BodyHTML(), html);
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), html);
    EXPECT_EQ(tags(), before);
  }
}

// A page whose body lies in an html element inside the page (text and a
// head beside that element): Undo of the whole page finds that body again,
// as the reader found it.
TEST_F(HistoryTest, UndoOfAPageKeepsABodyNestedInItsHtmlElement) {
  const char16_t* pages[] = {u"<html<body</body</html>><head>", u"<html><html><body></body></html>x<head></head>"};
  for (const char16_t* page : pages) {
    SCOPED_TRACE(StringToUTF8(page));
    editor->HTML()->SetText(page);
    ASSERT_NE(Body(), Doc());
    const String html = BodyHTML(), doc = Doc()->InnerHTML();
    editor->CarettoElement(Text(0), 1, true, false);
    editor->AddString(u"word ");
    ASSERT_EQ(editor->History->Count(), 1);
    editor->Undo();
    EXPECT_NE(Body(), Doc());
    EXPECT_EQ(BodyHTML(), html);
    EXPECT_EQ(Doc()->InnerHTML(), doc);
  }
}

// Ctrl+V over a selection with what the selection holds: the deletion and
// the paste each record a state (the body's, then a run of its blocks),
// and together they change nothing, which leaves nothing to undo.
TEST_F(HistoryTest, PastingWhatTheSelectionHoldsLeavesNothingToUndo) {
  const struct {
    const char* Name;
    const char16_t* Body;
    const char16_t* Fragment;
    int From, FromChar, To, ToChar;  // the selection: texts and characters
  } cases[] = {
      {"a list between paragraphs", u"<p>x</p><ul><li>x</li><li>y</li></ul><p>vfnx</p>",
       u"<ul><li>x</li><li>y</li></ul>", 0, 2, 3, 1},
      {"a table between paragraphs", u"<p>a</p><table><tbody><tr><td>t1</td><td>t2</td></tr></tbody></table><p>b</p>",
       u"<table><tr><td>t1</td><td>t2</td></tr></table>", 0, 2, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(String(u"<html><body>") + c.Body + u"</body></html>");
    form->Show();
    editor->SetFocus();
    editor->History->Clear();
    TTextElement* from = Text(c.From);
    TTextElement* to = Text(c.To);
    ASSERT_TRUE(from && to);
    editor->CarettoElement(to, c.ToChar, true, false);
    TDocSelection* sel = editor->Selection();
    sel->StartPos = c.FromChar;
    sel->SetStartElement(from);
    sel->EndPos = c.ToChar;
    sel->SetEndElement(to);
    const String before = BodyHTML();
    SetClipboard(nullptr);
    const std::string html = StringToUTF8(u"Version:0.9\r\n<html><body>\r\n<!--StartFragment-->" + String(c.Fragment) +
                                          u"<!--EndFragment-->\r\n</body></html>");
    HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(html.begin(), html.end())}});
    HP().KeyPress(form.get(), 'V', {ssCtrl}, String());
    ASSERT_EQ(BodyHTML(), before);
    EXPECT_FALSE(editor->CanUndo());
  }
  SetClipboard(nullptr);
}

}  // namespace ht::test
