// Caret placement and the queries about the caret's surroundings, on the
// measuring surface: a 16 px character is 8 units wide and its line 16
// units high.
#include <cmath>
#include <limits>

#include "editor_test_util.h"
#include "framework/caret.h"
#include "framework/inputstate.h"
#include "framework/messages.h"

namespace ht::test {

namespace {

// The opening part in kFlat has to leave the body element open, since only the content and the
// closing tags are added here. The tests also expect the first character at 0, 0, so that opening
// must bring no margin above or beside the first paragraph.
String Flat(const String& Body) { return String(kFlat) + Body + u"</body></html>"; }

}  // namespace

TEST_F(EditorTest, ClickPlacesCaretAtNearestBoundary) {
  Load(Flat(u"<p>hello world</p><div style=\"height:500px\"></div><p>second line</p>"));
  // X and Y are the point clicked. Char counts from 1 and names the character the caret stands
  // before, so character n has its caret at (n - 1) * 8. A click at 42 is nearest to the boundary
  // at 40, which is character 6. One at 87 is nearest to 88, which is 12, the place after the last
  // of the 11 characters.
  struct Case {
    float X, Y;
    int Char;
    int CaretX;
  };
  // Boundaries at 0, 8, 16 ... within the 16 px line at the top.
  const Case cases[] = {{1, 5, 1, 0}, {17, 5, 3, 16}, {42, 8, 6, 40}, {87, 2, 12, 88}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.X);
    editor->SetCarettoPoint(c.X, c.Y);
    EXPECT_EQ(editor->Current(), TextOf(u"hello world"));
    EXPECT_EQ(editor->Caret.CurrentChar, c.Char);
    EXPECT_EQ(editor->Caret.X, c.CaretX);
    EXPECT_EQ(editor->Caret.Y, 0);
    EXPECT_EQ(editor->Caret.Height, 16);
  }
  // Scrolled down: the caret's Y is the character point less the offset.
  editor->Scroll(0, 1000);
  // The content is 16 + 500 + 16 = 532 units high and the view 300, so a scroll by 1000 stops at
  // 232, the largest offset there is.
  ASSERT_EQ(editor->OffsetY, 532 - 300);
  // The second line begins at 516 in the document, which is 516 - 232 = 284 in the view. The 3
  // added puts the point inside the line and must not show up in the caret's Y.
  editor->SetCarettoPoint(17, 516 - 232 + 3);
  EXPECT_EQ(editor->Current(), TextOf(u"second line"));
  EXPECT_EQ(editor->Caret.CurrentChar, 3);
  EXPECT_EQ(editor->Caret.X, 16);
  EXPECT_EQ(editor->Caret.Y, 516 - 232);
  // A bigger font gives a taller caret.
  Load(Flat(u"<p style=\"font-size:30px\">big</p>"));
  editor->SetCarettoPoint(2, 2);
  EXPECT_EQ(editor->Caret.Height, 30);
}

// A click finds its line by a search over the laid-out boxes: the steps of
// the hit searches do not grow with the paragraphs before the point, and a
// click on text searches the page once.
TEST_F(EditorTest, AClickSearchesTheLinesNotTheBlocksBeforeIt) {
  std::vector<int64_t> steps;
  // The test compares two page sizes because a count for one page says nothing about growth. The
  // larger page has 20 times the paragraphs.
  for (int n : {200, 4000}) {
    String body;
    for (int i = 0; i < n; ++i) body += u"<p>para " + IntToStr(i) + u"</p>";
    Load(Flat(body));
    // The target is the paragraph in the middle, so 100 and 2000 paragraphs stand before the point
    // that is clicked.
    TElement* target = TextOf(u"para " + IntToStr(n / 2));
    ASSERT_TRUE(target && target->FirstRun());
    const TRectF r = target->FirstRun()->RealRect();
    // Scroll takes a distance, not a position, so the present offset is taken off. The target then
    // lies 100 units below the top of the view.
    editor->Scroll(0, r.Top - 100 - editor->OffsetY);
    const float top = r.Top - static_cast<float>(editor->OffsetY);
    // GetLineBlockAt is given document coordinates, while SetCarettoPoint below takes the same
    // point in the view, so the point is converted for the direct call only.
    const TPointF at = Doc()->ViewporttoDocument(TPointF{r.Left + 17, top + 3});
    THtLineBlock* hit = nullptr;
    // HitSearchSteps is a running count that is not reset here, so each cost is the difference
    // between two readings. This first one gives the price of a single search.
    int64_t before = HitSearchSteps;
    Doc()->GetLineBlockAt(at.X, at.Y, String(), String(), hit);
    ASSERT_TRUE(hit && hit->E == target) << n;
    const int64_t once = HitSearchSteps - before;
    before = HitSearchSteps;
    // On the text, and in the margin above it.
    editor->SetCarettoPoint(r.Left + 17, top + 3);
    // The counts must be equal, not merely close: a click that searched the page a second time
    // would show more steps than the one direct search.
    EXPECT_EQ(HitSearchSteps - before, once) << n;
    EXPECT_EQ(editor->Current(), target) << n;
    EXPECT_EQ(editor->Caret.CurrentChar, 3) << n;
    editor->SetCarettoPoint(r.Left + 17, top - 5);
    EXPECT_NE(editor->Current(), nullptr) << n;
    // The sum covers both clicks, the one on the text and the one above it, because before was
    // last read ahead of the first.
    steps.push_back(HitSearchSteps - before);
  }
  // The larger page has 1900 more paragraphs before the point. A walk over them would add at least
  // that many steps, while a search that halves its range adds only a few for each search, which
  // the allowance of 60 covers.
  EXPECT_LE(steps[1], steps[0] + 60) << steps[0] << " " << steps[1];
}

TEST_F(EditorTest, CaretNeverSplitsAPairOrStandsAfterAMark) {
  // "😀a": a pair first; "\u0628\u064Ba": a mark after a letter.
  Load(Flat(u"<p>\U0001F600a</p><p>\u0628\u064Bb</p><p>b\u064B</p>"));
  // Positions count UTF-16 units, so the emoji takes two: 1 is before it, 2 between its halves, 3
  // after it. In the second text 2 lies between the letter and its mark, and 3 after the mark.
  // From matters because a forbidden place is left in the direction of travel: going to 2 ends at
  // 3 when coming from 1, and at 1 when coming from 3.
  struct Case {
    TTextElement* T;
    int From, To, Expected;
  };
  TTextElement* pair = Text(0);
  TTextElement* mark = Text(1);
  const Case cases[] = {
      {pair, 1, 2, 3}, {pair, 3, 2, 1},  // between the halves: past the pair, or before it
      {pair, 1, 3, 3},                   // after the pair is allowed
      {mark, 1, 3, 4}, {mark, 4, 3, 2},  // after the mark: on, or back before it
      {mark, 1, 2, 2},
      {Text(2), 1, 3, 3},  // after a final mark: the caret stays in the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.To);
    // The first placement only sets the position that the second one is measured from. Without it
    // the direction would depend on the case before.
    editor->CarettoElement(c.T, c.From, true, false);
    editor->CarettoElement(c.T, c.To, true, false);
    EXPECT_EQ(editor->Caret.CurrentChar, c.Expected);
  }
}

TEST_F(EditorTest, ListCaretHighlightsTheList) {
  Load(Flat(u"body text<ul><li>one</li><li>two</li></ul><p>para</p>"));
  editor->CarettoElement(TextOf(u"two"), 1, true, false);
  // The caret is in the second item, yet the element marked is the whole list, not the item.
  TElement* ul = ByTag(u"ul");
  EXPECT_EQ(editor->DesignerElement, ul);
  EXPECT_TRUE(ul->Flags.Contains(efDesignerSelected));
  editor->CarettoElement(TextOf(u"para"), 1, true, false);
  // Moving out has to take the flag off the old element, or two elements would be marked at once.
  EXPECT_FALSE(ul->Flags.Contains(efDesignerSelected));
  EXPECT_TRUE(ByTag(u"p")->Flags.Contains(efDesignerSelected));
  // Directly in the body: nothing is highlighted.
  editor->CarettoElement(TextOf(u"body text"), 1, true, false);
  EXPECT_EQ(editor->DesignerElement, nullptr);
  // A null DesignerElement does not prove that the flags are gone, so the whole tree is walked to
  // find one left on an element that is no longer current.
  for (TElement* e = Doc(); e; e = e->NextElement()) EXPECT_FALSE(e->Flags.Contains(efDesignerSelected));
}

TEST_F(EditorTest, ClicksThatCreateOrPick) {
  // Below a table that ends the document: a new paragraph.
  Load(Flat(u"<p>x</p><table><tr><td>1</td><td style=\"width:50px;height:20px\"></td></tr></table>"));
  // The point is inside the view but below the table. No text follows the table, so a caret can
  // stand there only in a paragraph made for it.
  editor->SetCarettoPoint(5, 200);
  TElement* last = static_cast<TElement*>(Body()->LastChild());
  EXPECT_EQ(last->Tag(), u"p");
  // The new paragraph holds a no-break space, which gives the caret a text to stand in.
  EXPECT_EQ(last->InnerHTML(), u"&nbsp;");
  EXPECT_EQ(editor->Current(), last->GetChild(0));
  // On an empty cell: a text holding U+00A0.
  TElement* cell = ByTag(u"td", 1);
  // The second cell has no child but a size of its own from its style, so its centre is a point
  // that can be hit.
  const TRectF r = cell->GetBoundingClientRect();
  editor->SetCarettoPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ASSERT_EQ(cell->Count(), 1);
  EXPECT_EQ(static_cast<TElement*>(cell->GetChild(0))->Content(), u"\u00A0");
  EXPECT_EQ(editor->Current(), cell->GetChild(0));
  // The caret stands before the space that was put in, not after it.
  EXPECT_EQ(editor->Caret.CurrentChar, 1);

  // An image with a resizable style is picked whole.
  Load(Flat(u"<p>ab<img src=\"x.png\" style=\"width:40px;height:40px\">cd</p>"));
  TElement* img = ByTag(u"img");
  const TRectF ir = img->GetBoundingClientRect();
  editor->SetCarettoPoint(ir.Left + 10, ir.Top + 10);
  EXPECT_EQ(editor->Current(), img);
  EXPECT_EQ(editor->SelectedImage(), img);
  // The image is selected as a whole, so there is no place between characters to show and the
  // caret is hidden.
  EXPECT_FALSE(editor->CaretShown());
  EXPECT_TRUE(img->Flags.Contains(efDesignerSelected));

  // Inside an svg: the svg element.
  Load(Flat(u"<p>a</p><svg width=\"50\" height=\"50\"><rect width=\"50\" height=\"50\"/></svg>"));
  TElement* svg = ByTag(u"svg");
  const TRectF sr = svg->GetBoundingClientRect();
  // The point is over the rect that fills the svg, so the result shows that the svg is picked and
  // not the shape inside it.
  editor->SetCarettoPoint(sr.Left + 25, sr.Top + 25);
  EXPECT_EQ(editor->Current(), svg);
  EXPECT_EQ(editor->SelectedImage(), svg);
}

TEST_F(EditorTest, PlacementErrors) {
  Load(Flat(u"<p>x</p>"));
  // A detached element has neither container nor style.
  TOwned<TElement> loose(NewObject<TElement>());
  // The message is compared as well as the type, which EXPECT_THROW cannot do, and FAIL reports
  // the case where nothing is thrown.
  try {
    editor->CarettoElement(loose.get(), 1, true, false);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"CarettoElement: Assertion failure (htmledit, line 10080)");
  }
  editor->SetCurrent(nullptr);
  EXPECT_THROW(editor->SetCurrent(loose.get()), EAssertionFailed);
  // The editor must not be left with loose as its current element, because loose is destroyed when
  // the test ends and the editor lives on until the fixture is torn down.
  editor->SetCurrent(nullptr);
}

TEST_F(EditorTest, SaveAndRestoreCaretAcrossTreeChanges) {
  Load(Flat(u"<p>aaa</p><p>bbb</p><p>ccc</p>"));
  editor->CarettoElement(TextOf(u"ccc"), 3, true, false);
  // The linear position is kept to compare with the one after the change. It can stay equal
  // because the new first block has as many characters, x and yz, as the aaa it replaces.
  const int pos = editor->AbsoluteCaretPosition();
  editor->SaveCaret();
  // Before the caret: a different tree with the same text length.
  ByTag(u"p")->SetOuterHTML(u"<div><b>x</b>yz</div>");
  editor->Refresh(false);
  // With the current element dropped, RestoreCaret has to find the place itself. Otherwise the
  // test would pass just because the caret had never moved.
  editor->SetCurrent(nullptr);
  editor->RestoreCaret();
  EXPECT_EQ(editor->Current(), TextOf(u"ccc"));
  EXPECT_EQ(editor->Caret.CurrentChar, 3);
  EXPECT_EQ(editor->AbsoluteCaretPosition(), pos);
}

TEST_F(EditorTest, AbsoluteCaretPositionOutOfRange) {
  Load(Flat(u"<p>aaa</p><p>bbb</p>"));
  // Value is a linear position counted from 0 over the text, and Char counts from 1 within one
  // text. The three characters of aaa come first, so 4 is one character into bbb, which is
  // character 2. A value of 7 is one past the end of the text and stops at character 4. The
  // largest int shows that no sum on the way overflows.
  struct Case {
    int Value;
    const char16_t* Text;
    int Char;
  };
  const Case cases[] = {{-5, u"aaa", 1},
                        {0, u"aaa", 1},
                        {4, u"bbb", 2},
                        {7, u"bbb", 4},
                        {1000, u"bbb", 4},
                        {std::numeric_limits<int>::max(), u"bbb", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    editor->SetAbsoluteCaretPosition(c.Value);
    EXPECT_EQ(editor->Current(), TextOf(c.Text));
    EXPECT_EQ(editor->Caret.CurrentChar, c.Char);
  }
  // -1 is "no position": nothing changes.
  editor->SetAbsoluteCaretPosition(-1);
  // The last case left the caret in bbb. Were -1 clamped to the start as -5 is, the caret would
  // now be in aaa.
  EXPECT_EQ(editor->Current(), TextOf(u"bbb"));
}

// Elements put where nothing is laid out (into the head's style element)
// are never where a linear position puts the caret.
TEST_F(EditorTest, AbsoluteCaretPositionSkipsWhatIsNotLaidOut) {
  Load(Flat(u"<p>aaa</p><p>bbb</p>"));
  // The head comes before the body in the tree, so a count that took in each text, break or image
  // from the start of the document would meet these first.
  ByTag(u"style")->SetInnerHTML(u"<b>x</b> y<br><img src=\"a.png\">");
  editor->Refresh(false);
  // The climb through the parents tells where the caret is. With no current element the loop does
  // not run and the result is false, so a lost caret fails the test too.
  auto inBody = [&] {
    for (TElement* e = editor->Current(); e; e = e->Parent())
      if (e == Body()) return true;
    return false;
  };
  for (const int at : {0, 1, 2, 3, 4, 7, 100}) {
    SCOPED_TRACE(at);
    editor->SetAbsoluteCaretPosition(at);
    EXPECT_TRUE(inBody());
  }
  editor->SaveCaret();
  editor->RestoreCaret();
  EXPECT_TRUE(inBody());
}

TEST_F(EditorTest, PointsThatPlaceNothing) {
  Load(Flat(u"<p>aaa</p>"));
  const float bad[][2] = {{std::nanf(""), 5},
                          {5, std::numeric_limits<float>::infinity()},
                          {-std::numeric_limits<float>::infinity(), 0},
                          {1e9f, 1e9f},
                          {-3e7f, 4}};
  for (const auto& p : bad) {
    editor->SetCarettoPoint(p[0], p[1]);
    // Loading leaves no current element, and a point that is not finite or lies far outside the
    // page must not set one. As nothing is reset between the points, one that placed a caret would
    // be seen at once.
    EXPECT_EQ(editor->Current(), nullptr);
  }
}

TEST_F(EditorTest, OddDocumentsGiveACaretOrNone) {
  const String docs[] = {
      u"",
      u"<!-- only a comment -->",
      u"<html><body><!--a--><!--b--></body></html>",
      Flat(u"<b><i><u><s><span><b><i><u>deep</u></i></b></span></s></u></i></b>"),
      Flat(u"<p>\u00A0\u00A0\u00A0</p>"),
      Flat(u"<p>\xD800x\xDC00\xD801</p>"),
      u"<table><tr><td></td></tr></table>",
  };
  for (const String& html : docs) {
    SCOPED_TRACE(StringToUTF8(html));
    Load(html);
    editor->CaretStart();
    editor->SetCarettoPoint(5, 5);
    // This point is near the bottom of the 300 unit view, below the content of these short
    // documents, where a click may have to create a paragraph.
    editor->SetCarettoPoint(5, 290);
    // The moves are repeated so that they also start from the ends of the document, where there is
    // nowhere left to go.
    for (int i = 0; i < 4; ++i) {
      editor->CaretNext();
      editor->CaretDown();
      editor->CaretEnd();
      editor->CaretPrevious();
    }
    // Having no caret is a valid result for these documents. If there is one, its element must
    // have a container and a style, since CarettoElement raises an assertion for an element with
    // neither.
    if (TElement* c = editor->Current()) {
      EXPECT_NE(c->Container, nullptr);
      EXPECT_NE(c->FStyle, nullptr);
    }
  }
  // A view of no size.
  editor->SetBounds(0, 0, 0, 0);
  Load(Flat(u"<p>aaa bbb</p>"));
  editor->SetCarettoPoint(3, 3);
  editor->CaretDown();
  // Nothing is compared after a view of no size: the test is that these calls return without an
  // exception.
  editor->CaretEnd();
}

TEST_F(EditorTest, CaretQueries) {
  Load(Flat(u"<p>ab<b>cd</b></p><p>line<br>next</p><p>&nbsp;</p><p>&nbsp;<br></p><p>xy</p>"));
  editor->CarettoElement(TextOf(u"ab"), 3, true, false);
  // Position 3 is past the last character of ab, so the answer comes from the next text, inside
  // the b element.
  EXPECT_EQ(editor->CharAtCursor(), u'c');
  editor->CarettoElement(TextOf(u"ab"), 1, true, false);
  EXPECT_EQ(editor->CharAtCursor(), u'a');
  editor->CarettoElement(ByTag(u"br"), 1, true, false);
  EXPECT_EQ(editor->CharAtCursor(), u'\n');
  // Paragraph counts from 0. Only a lone no-break space makes a block empty: paragraph 2 is one,
  // while paragraph 3 has a break after its space and is not.
  struct Case {
    int Paragraph;
    bool Empty;
  };
  for (const Case& c : {Case{2, true}, Case{3, false}, Case{4, false}, Case{0, false}}) {
    SCOPED_TRACE(c.Paragraph);
    auto* t = static_cast<TElement*>(ByTag(u"p", c.Paragraph)->GetChild(0));
    EXPECT_EQ(editor->IsEmptyBlock(t), c.Empty);
  }
  EXPECT_FALSE(editor->IsEmptyBlock(ByTag(u"p")));
  editor->CarettoElement(TextOf(u"ab"), 3, true, false);
  EXPECT_TRUE(editor->CaretAtEndOf(ByTag(u"p", 1)));
  EXPECT_FALSE(editor->CaretAtEndOf(ByTag(u"p")));
}

TEST_F(EditorTest, EffectiveBackgroundColor) {
  Load(Flat(u"<p>plain</p><table><tr><td style=\"background:#202020\"><span>dark</span></td></tr></table>"));
  // Neither the first paragraph nor what is around it sets a background, so the document's default
  // is the answer there. The span sets none either and takes its cell's #202020, returned with
  // full alpha.
  Doc()->DefaultBackgroundColor = 0xFF123456;
  EXPECT_EQ(editor->EffectiveBackgroundColor(TextOf(u"plain")), 0xFF123456u);
  EXPECT_EQ(editor->EffectiveBackgroundColor(TextOf(u"dark")), 0xFF202020u);
}

// Placing and moving the caret lays nothing out again.
TEST_F(EditorTest, CaretMovesDoNotRelayout) {
  Load(Flat(u"<p>aaa bbb</p><p>ccc</p><ul><li>x</li></ul>"));
  editor->CaretStart();
  // The count is read after the first placement, so that layouts done for loading are not charged
  // to the moves.
  const int layouts = Doc()->Layouts;
  for (int i = 0; i < 10; ++i) editor->CaretNext();
  editor->CaretDown();
  editor->CaretUp();
  editor->CaretNextWord();
  editor->CaretLineEnd();
  editor->CaretParaStart();
  editor->UpdateCaret();
  editor->RepositionCaret();
  EXPECT_EQ(Doc()->Layouts, layouts);
}

}  // namespace ht::test

namespace ht::test {

// Adds a shown form and a focused editor to the fixture, as these tests look at the framework's
// caret and the keyboard. The input state is reached through a global function, so it is reset on
// both sides: a key or button still held would change what a caret move does in another test.
class FocusedEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    InputState().Reset();
    form->Show();
    editor->SetFocus();
  }
  void TearDown() override {
    InputState().Reset();
    EditorTest::TearDown();
  }
  TCaret* FrameworkCaret() { return editor->FMXCaret; }
};

TEST_F(FocusedEditorTest, CaretColourFollowsTheBackground) {
  ASSERT_TRUE(editor->Focused());
  Load(String(kFlat) +
       u"<p>light</p><table><tr><td style=\"background:#202020;color:white\">dark</td>"
       u"<td style=\"background:#ffffff\">white</td></tr></table></body></html>");
  // White is expected on the dark cell and black on the white cell and the plain page. The dark
  // cell comes twice, so the colour is seen to change in both directions.
  struct Case {
    const char16_t* Text;
    uint32_t Color;
  };
  for (const Case& c : {Case{u"dark", 0xFFFFFFFF}, Case{u"white", 0xFF000000}, Case{u"dark", 0xFFFFFFFF},
                        Case{u"light", 0xFF000000}}) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    editor->CarettoElement(TextOf(c.Text), 1, true, false);
    EXPECT_EQ(FrameworkCaret()->Color(), c.Color);
  }
  // The framework caret stands in control pixels one pixel left of the
  // character point, as tall as the line.
  editor->CarettoElement(TextOf(u"light"), 3, true, false);
  EXPECT_TRUE(FrameworkCaret()->Visible());
  EXPECT_EQ(FrameworkCaret()->Height(), 16);
  // Character 3 begins at 16, and 16 - 1 = 15.
  EXPECT_EQ(FrameworkCaret()->Pos().X, 15);
  EXPECT_EQ(FrameworkCaret()->Pos().Y, 0);
}

TEST_F(FocusedEditorTest, ShiftExtendsTheSelection) {
  Load(String(kFlat) + u"<p>abcdef</p><table><tr><td>x</td><td>y</td></tr></table></body></html>");
  TTextElement* t = TextOf(u"abcdef");
  TDocSelection* sel = Doc()->Selection;
  editor->CarettoElement(t, 2, true, false);
  // Shift goes down after the caret is placed, so position 2 becomes the fixed end. Two moves take
  // the other end to 4, which selects bc.
  InputState().KeyPressed(vkLShift, {});
  editor->CaretNext();
  editor->CaretNext();
  EXPECT_EQ(sel->StartElement, t);
  EXPECT_EQ(sel->StartPos, 2);
  EXPECT_EQ(sel->EndElement, t);
  EXPECT_EQ(sel->EndPos, 4);
  InputState().KeyReleased(vkLShift, TShiftState{ssShift});
  // The left button down keeps it (a pointer selection in progress).
  InputState().ButtonPressed(mbLeft, {});
  // Shift is up by now, so only the held button keeps the selection. The same move after its
  // release empties it.
  editor->CaretNext();
  EXPECT_FALSE(sel->Empty());
  InputState().ButtonReleased(mbLeft, {});
  editor->CaretNext();
  EXPECT_TRUE(sel->Empty());
  // In cell mode the selection stays too.
  sel->SetStartElement(ByTag(u"td"));
  sel->SetEndElement(ByTag(u"td", 1));
  // Cell mode is set by hand on two neighbouring cells. No key or button is down, so the mode
  // alone must keep the selection through the move.
  sel->CellMode = true;
  editor->CaretNext();
  EXPECT_FALSE(sel->Empty());
}

TEST_F(FocusedEditorTest, SubscribersAndTheCaretMovedOrder) {
  Load(String(kFlat) + u"<p>abc</p></body></html>");
  std::vector<String> log;
  // Each subscriber writes its name to the shared log, which makes the order of the calls visible:
  // the editor's own event first, then the subscribers as they were added.
  struct TSubscriber : public TComponent, public IHtEditorSubscriber {
    TSubscriber(std::vector<String>* L, String N) : Log(L), Name(std::move(N)) {}
    void EditorCaretMoved(THtmlEditor*) override { Log->push_back(Name); }
    std::vector<String>* Log;
    String Name;
  };
  editor->fOnCaretMoved = [&](TObject*) { log.push_back(u"event"); };
  TOwned<TSubscriber> a(NewObject<TSubscriber>(&log, u"a"));
  auto* b = NewObject<TSubscriber>(&log, u"b");
  editor->AddSubscriber(a.get());
  editor->AddSubscriber(b);
  editor->CarettoElement(TextOf(u"abc"), 2, true, false);
  EXPECT_EQ(log, (std::vector<String>{u"event", u"a", u"b"}));
  // Freeing b has to take it off the editor's list, otherwise the next move would call a destroyed
  // object. Only b is made without an owner, so that it can be freed in the middle of the test.
  FreeObject(b);
  EXPECT_EQ(editor->SubscriberList(), std::vector<TObject*>{a.get()});
  log.clear();
  editor->CaretNext();
  EXPECT_EQ(log, (std::vector<String>{u"event", u"a"}));
}

TEST_F(FocusedEditorTest, ReadOnlyWithoutCaretKeepsTheKeyboardClosed) {
  Load(String(kFlat) + u"<p>abc</p></body></html>");
  THtEditorOptions o = editor->Options();
  o.Exclude(eoCaretVisible);
  editor->SetOptions(o);
  editor->SetReadOnly(true);
  // The editor has the focus from SetUp, so it is taken away first to make the SetFocus below a
  // real entry.
  form->SetFocused(nullptr);
  // The setting starts at a value that is neither of the two expected, so both changes can be
  // seen.
  SetScreenKeyboardShow(sksAlways);
  editor->SetFocus();
  EXPECT_EQ(ScreenKeyboardShow(), sksNever);
  form->SetFocused(nullptr);
  // Leaving sets the system's choice, not the sksAlways that held before the editor was entered.
  EXPECT_EQ(ScreenKeyboardShow(), sksSystem);
}

TEST_F(FocusedEditorTest, HidingTheCaretOption) {
  Load(String(kFlat) + u"<p>abc</p></body></html>");
  editor->CarettoElement(TextOf(u"abc"), 2, true, false);
  EXPECT_TRUE(FrameworkCaret()->Visible());
  THtEditorOptions o = editor->Options();
  o.Exclude(eoCaretVisible);
  editor->SetOptions(o);
  EXPECT_FALSE(editor->CaretShown());
  EXPECT_FALSE(FrameworkCaret()->Visible());
  o.Include(eoCaretVisible);
  editor->SetOptions(o);
  // Switching the option back on shows the caret again without any caret move.
  EXPECT_TRUE(FrameworkCaret()->Visible());
}

}  // namespace ht::test

namespace ht::test {

TEST_F(EditorTest, PositionsPastAnEndStandAtThatEnd) {
  Load(String(kFlat) + u"<p>abc<img src=\"i.png\" style=\"width:10px;height:10px\"></p></body></html>");
  // A text of n characters has positions 1 to n + 1, so 9 in abc becomes 4, and both 0 and -3
  // become 1. An image has two, 1 before it and 2 after it.
  struct Case {
    TElement* E;
    int Pos, Expected;
  };
  TElement* img = ByTag(u"img");
  for (const Case& c : {Case{TextOf(u"abc"), 9, 4}, Case{TextOf(u"abc"), -3, 1}, Case{TextOf(u"abc"), 0, 1},
                        Case{img, 5, 2}, Case{img, -1, 1}}) {
    SCOPED_TRACE(c.Pos);
    editor->CarettoElement(c.E, c.Pos, true, false);
    EXPECT_EQ(editor->Caret.CurrentChar, c.Expected);
  }
}

}  // namespace ht::test
