// The border button and its panel on a headless editor: the target element,
// the values read from it, the marks of the panel and the declarations each
// click writes as one undo step.
#include "blockitems_test_util.h"

#include <functional>

#include "htmldraw/interaction/docselection.h"

namespace ht::test {
namespace {

// Loads small documents into a headless editor, opens the border panel on a chosen element and
// checks what clicks in the panel write back. Opening the panel reads the target's sides, padding
// and radius into the button's Current fields; a click changes one of them and writes the
// declarations to the target, or to the selected cells. The fixture keeps the button in item,
// which has to be set before a panel element is clicked or a mark is read. Undo counts are
// compared with a count taken just before the action.
class BorderItemsTest : public BlockItemsTest {
 protected:
  // Opens the border panel with the caret at the start of Caret.
  THtEditContextPanel* Open(TElement* Caret) {
    // The caret goes in place before the button is made and clicked, since the target of the panel
    // is worked out from it.
    editor->SetCurrent(Caret);
    item = Toolbar<THtEditContextBorder>();
    ClickButton(item);
    THtEditContextPanel* sub = item->Submenu();
    EXPECT_TRUE(sub && sub->Showing());
    return sub;
  }
  // Finds the element by id in the panel's page at each call and dereferences item unchecked, so
  // the panel has to be open first.
  void ClickId(const String& Id) { Click(item->Submenu(), ById(item->Submenu(), Id)); }
  bool Checked(const String& Id) { return IsChecked(ById(item->Submenu(), Id)); }
  String StyleOf(TElement* E) { return E->GetAttribute(u"style"); }

  // Null until Open or the test assigns it. Tests that reset the toolbar fetch the button again
  // before they use it.
  THtEditContextBorder* item = nullptr;
};

TEST_F(BorderItemsTest, SidesClickedOneAfterAnotherAreEachAnUndoStep) {
  Load(String(kFlat) + u"<p>first</p><p>second</p></body></html>");
  TElement* p = ByTag(u"p", 1);
  editor->SetCurrent(TextOf(u"second"));
  item = Toolbar<THtEditContextBorder>();
  EXPECT_NE(toolbar->Render(u"").find(u"border:dotted silver 1px;"), String::npos) << "no side chosen yet";
  ClickButton(item);
  ASSERT_TRUE(item->SubmenuShown());
  EXPECT_EQ(item->EditorElement, p);
  EXPECT_TRUE(Checked(u"none"));
  // Taken after the panel has opened, so the differences below count the clicks alone.
  const int before = UndoCount();
  ClickId(u"top");
  EXPECT_EQ(UndoCount(), before + 1);
  ClickId(u"bottom");
  EXPECT_EQ(UndoCount(), before + 2);
  // The text the second click applies; the unpadded, square paragraph also
  // gets its (zero) padding and radius back.
  THtEditContextBorderPanel* panel = static_cast<THtEditContextBorderPanel*>(item->Submenu()->GetItem(0));
  // Sides that are not chosen are written as none instead of being left out, so one click settles
  // all four sides.
  EXPECT_EQ(panel->BorderCSS(), u"border-top:  solid #000000 1px;border-right: none;border-bottom:  solid #000000 "
                                u"1px;border-left: none;padding: 0px 0px;border-radius: 0px;");
  // The attribute holds the same declarations with the blanks after the colons dropped, so the two
  // texts cannot be compared with each other directly.
  EXPECT_EQ(StyleOf(p), u"border-top:solid #000000 1px;border-right:none;border-bottom:solid #000000 "
                        u"1px;border-left:none;padding:0px 0px;border-radius:0px;");
  EXPECT_TRUE(Checked(u"top"));
  EXPECT_TRUE(Checked(u"bottom"));
  EXPECT_FALSE(Checked(u"none"));
  // The button's box now shows the two sides.
  EXPECT_EQ(item->BorderSideCSS(), u"border-top:  solid #000000 1px;border-bottom:  solid #000000 1px;");
  // Takes back the bottom side only. The first click had already written border-bottom:none, so
  // that declaration stays until the second undo removes the whole attribute. The paragraph is
  // looked up anew after each undo, so the check does not rest on the element object surviving.
  editor->Undo();
  EXPECT_EQ(StyleOf(ByTag(u"p", 1)), u"border-top:solid #000000 1px;border-right:none;border-bottom:none;"
                                     u"border-left:none;padding:0px 0px;border-radius:0px;");
  editor->Undo();
  EXPECT_FALSE(ByTag(u"p", 1)->HasAttribute(u"style"));
}

// The marks behave in two ways: all is a state that a second click leaves alone, while a side is a
// switch that a second click turns off.
TEST_F(BorderItemsTest, CheckedSetBoxesStayAndCheckedSidesGo) {
  Load(String(kFlat) + u"<p>text</p></body></html>");
  TElement* p = ByTag(u"p");
  Open(Text(0));
  ClickId(u"all");
  // The byte holds one bit for each side: 15 is all four, and the 7 further down is 15 without the
  // left side's 8.
  EXPECT_EQ(BorderSidesToByte(item->CurrentBorder), 15);
  EXPECT_TRUE(Checked(u"all"));
  const int steps = UndoCount();
  const String style = StyleOf(p);
  ClickId(u"all");
  EXPECT_EQ(UndoCount(), steps) << "a checked all does nothing";
  EXPECT_EQ(StyleOf(p), style);
  ClickId(u"left");
  EXPECT_EQ(BorderSidesToByte(item->CurrentBorder), 7);
  EXPECT_NE(StyleOf(p).find(u"border-left:none;"), String::npos);
  EXPECT_FALSE(Checked(u"all"));
  // Clearing the sides does not remove the style: four explicit none declarations are written,
  // along with the zero padding and radius.
  ClickId(u"none");
  EXPECT_TRUE(item->CurrentBorder.Empty());
  EXPECT_TRUE(Checked(u"none"));
  EXPECT_EQ(StyleOf(p), u"border-top:none;border-right:none;border-bottom:none;border-left:none;padding:0px 0px;border-radius:0px;");
}

TEST_F(BorderItemsTest, TargetIsTheImageTheCellOrTheCaretBlock) {
  Load(String(kFlat) +
       u"<p id=\"para\">aa <span>bb</span></p><table><tr><td id=\"cell\"><p>in cell</p></td></tr></table>"
       u"<div id=\"box\"><img src=\"x.png\" width=\"8\" height=\"8\"></div><p id=\"last\">zz</p></body></html>");
  struct Case {
    const char* name;
    TElement* caret;
    bool selectAll;
    // The id expected on the target; nullptr stands for the image, which has no id and is compared
    // as an element.
    const char16_t* target;
  } cases[] = {
      {"text in a span", TextOf(u"bb"), false, u"para"},
      {"paragraph in a cell", TextOf(u"in cell"), false, u"cell"},
      {"image", ByTag(u"img"), false, nullptr},
      {"selection over the body", TextOf(u"zz"), true, u"last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.caret, nullptr);
    // Clears what the case before may have selected, so that each target follows from this case's
    // caret and selection.
    editor->Selection()->Clear();
    editor->SetCurrent(c.caret);
    if (c.selectAll) editor->Selection()->SelectAll();
    auto* b = Toolbar<THtEditContextBorder>();
    // Rendering the button is enough to settle its target; no panel is opened here.
    b->Render();
    ASSERT_NE(b->EditorElement, nullptr);
    if (c.target)
      EXPECT_EQ(b->EditorElement->GetAttribute(u"id"), c.target);
    else
      EXPECT_EQ(b->EditorElement, ByTag(u"img"));
    EXPECT_NE(b->EditorElement, Body());
  }
  // Text straight in the body: its block is the body, which takes nothing.
  Load(String(kFlat) + u"loose text</body></html>");
  // The caret's nearest block is now the body itself, so the button ends up with no target rather
  // than with the body.
  editor->SetCurrent(TextOf(u"loose text"));
  auto* b = Toolbar<THtEditContextBorder>();
  b->Render();
  EXPECT_EQ(b->EditorElement, nullptr);
}

TEST_F(BorderItemsTest, PaddingAndRadiusChoicesAreMarkedFromTheTarget) {
  struct Case {
    const char16_t* style;
    const char16_t* checked;  // nullptr: none of m1..m5
    // The padding read from the target: one number when the four sides agree, -1 when they differ,
    // as with 2px and 5px in the last case.
    int padding;
  } cases[] = {
      {u"padding: 4px", nullptr, 4},
      {u"padding: 5px", u"m3", 5},
      {u"padding: 2px 5px 5px 5px", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.style));
    Load(String(kFlat) + u"<p style=\"" + c.style + u"\">text</p></body></html>");
    Open(Text(0));
    EXPECT_EQ(item->CurrentPadding, c.padding);
    // A mark needs an exact match: 5 checks m3, while 4 is read correctly and still checks none of
    // the five.
    for (const char16_t* m : {u"m1", u"m2", u"m3", u"m4", u"m5"})
      EXPECT_EQ(Checked(m), c.checked && String(m) == c.checked) << U8(m);
    ClickId(u"top");
    const String s = StyleOf(ByTag(u"p"));
    // With mixed padding the click must leave the original declaration as the only one. The search
    // resumes one character past its start, so it can only hit a second padding. A uniform padding
    // is written back as a pair instead, 4 giving padding:4px 4px.
    if (c.padding == -1)
      EXPECT_EQ(s.find(u"padding", s.find(u"padding:2px 5px 5px 5px;") + 1), String::npos) << U8(s);
    else
      EXPECT_NE(s.find(u"padding:" + IntToStr(c.padding) + u"px " + IntToStr(c.padding) + u"px;"), String::npos) << U8(s);
  }
}

TEST_F(BorderItemsTest, PaddingRadiusAndWidthChoicesWriteTheirDeclarations) {
  Load(String(kFlat) + u"<p>para</p><ul><li>item</li></ul></body></html>");
  Open(Text(0));
  EXPECT_EQ(item->CurrentRadius, 0) << "a square corner reads as radius 0";
  // Sets the 'leave alone' value by hand, because reading a square paragraph gives 0. The plus
  // then has to land on 1, not on the 0 that plain counting from -1 would give.
  item->CurrentRadius = -1;
  ClickId(u"rp");
  EXPECT_EQ(item->CurrentRadius, 1) << "the first plus from 'leave alone'";
  EXPECT_NE(StyleOf(ByTag(u"p")).find(u"border-radius:1px;"), String::npos);
  // This choice writes a percentage, unlike the pixel value that the plus wrote.
  ClickId(u"r5");
  EXPECT_NE(StyleOf(ByTag(u"p")).find(u"border-radius:50%;"), String::npos);
  ClickId(u"m2");
  EXPECT_EQ(item->CurrentPadding, 2);
  // Only the sum of the two pluses is checked: from 2 to 6.
  ClickId(u"mp");
  ClickId(u"mp");
  EXPECT_EQ(item->CurrentPadding, 6);
  EXPECT_NE(StyleOf(ByTag(u"p")).find(u"padding:6px 6px;"), String::npos);
  // The dotted style is picked while no side is chosen. It has to be remembered, so that the top
  // side clicked next is drawn with it.
  ClickId(u"d1");
  ClickId(u"top");
  EXPECT_NE(StyleOf(ByTag(u"p")).find(u"border-top:dotted #000000 1px;"), String::npos);
  EXPECT_TRUE(Checked(u"d1"));
  EXPECT_FALSE(Checked(u"s1"));

  // A list keeps its left padding (its items' indentation).
  toolbar.reset();
  editor->SetCurrent(TextOf(u"item"));
  editor->Selection()->Clear();
  TElement* ul = ByTag(u"ul");
  item = Toolbar<THtEditContextBorder>();
  // The caret sits in the li, so the list is made the target by hand. It is set again after the
  // panel opens, so the click goes to the ul whatever target the opening chose.
  item->SetEditorElement(ul);
  ClickButton(item);
  item->SetEditorElement(ul);
  // Starts from 'leave alone', so the 8px checked below can come only from the click. It is
  // written as three single declarations, because the padding shorthand would also overwrite the
  // left side.
  item->CurrentPadding = -1;
  ClickId(u"m4");
  const String s = StyleOf(ul);
  EXPECT_NE(s.find(u"padding-top:8px;padding-right:8px;padding-bottom:8px;"), String::npos) << U8(s);
  EXPECT_EQ(s.find(u"padding-left"), String::npos);
}

TEST_F(BorderItemsTest, ColoursFromSwatchAutoAndTheDialog) {
  Load(String(kFlat) + u"<p>text</p></body></html>");
  TElement* p = ByTag(u"p");
  Open(Text(0));
  // A side has to be drawn first, so that a colour choice shows up in the border-top declaration.
  ClickId(u"top");
  THtEditContextPanel* sub = item->Submenu();
  // The swatch has no id here and is found by the exact text of its style attribute.
  Click(sub, ByAttr(sub, u"style", u"background-color: #C00000"));
  // The colour is held as alpha, red, green, blue: #C00000 becomes 0xFFC00000, and the style
  // writes it in lower case.
  EXPECT_EQ(item->CurrentColor, 0xFFC00000u);
  EXPECT_NE(StyleOf(p).find(u"border-top:solid #c00000 1px;"), String::npos) << U8(StyleOf(p));

  const int steps = UndoCount();
  const String style = StyleOf(p);
  // The answer is set before the click that asks for it; false stands for a cancelled dialog.
  AnswerColorDialog(false);
  ClickId(u"other");
  EXPECT_EQ(item->CurrentColor, 0xFFC00000u);
  EXPECT_EQ(StyleOf(p), style);
  EXPECT_EQ(UndoCount(), steps) << "a cancelled dialog writes nothing";

  AnswerColorDialog(true, 0xFF00FF00);
  ClickId(u"other");
  EXPECT_EQ(item->CurrentColor, 0xFF00FF00u);
  // Starts from the green just chosen, so the return to opaque black is a real change.
  ClickId(u"auto");
  EXPECT_EQ(item->CurrentColor, 0xFF000000u);
  EXPECT_NE(StyleOf(p).find(u"border-top:solid #000000 1px;"), String::npos);
}

TEST_F(BorderItemsTest, SelectedCellsTakeTheDeclarationsInOneStep) {
  Load(String(kFlat) + u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table></body></html>");
  editor->SetCurrent(TextOf(u"a"));
  TDocSelection* sel = Doc()->Selection;
  sel->CellMode = true;
  // Both ends lie in the first row, so the selection covers a and b and leaves c and d outside.
  sel->SetStartElement(ByTag(u"td", 0));
  sel->SetEndElement(ByTag(u"td", 1));
  ASSERT_TRUE(sel->CellMode);
  item = Toolbar<THtEditContextBorder>();
  ClickButton(item);
  const String before = BodyHTML();
  const int steps = UndoCount();
  ClickId(u"all");
  // Two cells change but the count rises by one, so the single undo below has to restore both.
  EXPECT_EQ(UndoCount(), steps + 1);
  for (int i : {0, 1}) EXPECT_NE(ByTag(u"td", i)->GetAttribute(u"style").find(u"border-top:solid"), String::npos);
  EXPECT_EQ(ByTag(u"td", 2)->GetAttribute(u"style").find(u"border-top"), String::npos);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(BorderItemsTest, DamagedChoicesAndAGoneTargetWriteNothing) {
  Load(String(kFlat) + u"<p>one</p><p>two</p></body></html>");
  THtEditContextPanel* sub = Open(TextOf(u"one"));
  // Hand-made panel elements: attributes that are no integers, a side
  // number that names no side.
  struct Case {
    const char16_t* attr;
    // x, wide, 1e9 and the empty text are no integers; 9 and -1 are integers that name no side.
    const char16_t* value;
  } cases[] = {{u"bs", u"x"}, {u"bs", u"9"}, {u"bs", u"-1"}, {u"w", u"wide"}, {u"p", u"1e9"}, {u"r", u""}};
  TElement* body = sub->Document()->Body();
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.attr) + "=" + U8(c.value));
    TElement* e = sub->Document()->CreateElement(u"div");
    body->Add(e);
    e->SetAttribute(u"id", u"hand");
    e->SetAttribute(c.attr, c.value);
    // The state is read afresh for each case, so a wrong change is reported under the case that
    // made it.
    const uint8_t sides = BorderSidesToByte(item->CurrentBorder);
    const int w = item->CurrentLineWidth, pad = item->CurrentPadding, r = item->CurrentRadius;
    EXPECT_NO_THROW(sub->OnElementClick(e, mbLeft, {}));
    EXPECT_EQ(BorderSidesToByte(item->CurrentBorder), sides);
    EXPECT_EQ(item->CurrentLineWidth, w);
    EXPECT_EQ(item->CurrentPadding, pad);
    EXPECT_EQ(item->CurrentRadius, r);
  }
  // The target deleted behind the panel's back: nothing is written.
  TElement* p = ByTag(u"p");
  ASSERT_EQ(item->EditorElement, p);
  // Moves the caret out of the paragraph about to be deleted. It also gives the click another
  // block it could wrongly take as its target.
  editor->SetCurrent(TextOf(u"two"));
  p->Parent()->DeleteChild(p);
  // Counted after the deletion, so only a step added by the click would show.
  const int steps = UndoCount();
  EXPECT_NO_THROW(ClickId(u"top"));
  EXPECT_EQ(UndoCount(), steps);
  EXPECT_EQ(item->EditorElement, nullptr);
  // An undo puts the element back in place: it stays the target.
  toolbar.reset();
  Load(String(kFlat) + u"<p>one</p></body></html>");
  Open(TextOf(u"one"));
  ClickId(u"top");
  // The undo removes the style written by the click, yet the open panel must still be able to
  // write to the paragraph.
  editor->Undo();
  ClickId(u"bottom");
  EXPECT_NE(StyleOf(ByTag(u"p")).find(u"border-bottom:solid"), String::npos);
  // A new document: the old target is gone with it.
  Load(String(kFlat) + u"<p>fresh</p></body></html>");
  // The panel stays open across the load, so the click comes from a button whose target belonged
  // to the old document.
  const int fresh = UndoCount();
  EXPECT_NO_THROW(ClickId(u"left"));
  EXPECT_EQ(BodyHTML(), u"<p>fresh</p>");
  EXPECT_EQ(UndoCount(), fresh);
}

// The toolbar updates its open panel after every caret move and click: an
// update that moves no mark leaves the panel's page as it was, one that
// moves a mark lays it out again (a mark may change a control's box).
TEST_F(BorderItemsTest, AnUpdateLaysThePanelOutOnlyWhenAMarkMoves) {
  Load(String(kFlat) + u"<p>first</p><p>second</p></body></html>");
  THtEditContextPanel* sub = Open(TextOf(u"first"));
  THtDocument* gallery = sub->Document();
  ASSERT_NE(gallery, nullptr);
  auto update = [&] { toolbar->UpdateItemsState(); };
  struct Case {
    const char* Name;
    std::function<void()> Run;
    const char16_t* Checked;
    // Whether the step should lay the page out. The cases run on the same panel and build on each
    // other, so their order matters.
    bool MovesMarks;
  } cases[] = {
      {"an update with nothing changed", update, u"none", false},
      {"the caret in another paragraph without a border",
       [&] {
         // The target changes here but the marks do not, as neither paragraph has a border.
         editor->SetCurrent(TextOf(u"second"));
         update();
       },
       u"none", false},
      {"a click on the top side", [&] { ClickId(u"top"); }, u"top", true},
      {"an update after the click", update, u"top", false},
      {"a click on the bottom side", [&] { ClickId(u"bottom"); }, u"bottom", true},
      {"an update after that click", update, u"bottom", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint64_t pass = gallery->LayoutPass;
    c.Run();
    // If the panel had swapped its page, the pass number of gallery would say nothing about the
    // page shown.
    ASSERT_EQ(sub->Document(), gallery) << "the page shown stays";
    EXPECT_TRUE(Checked(c.Checked));
    if (c.MovesMarks)
      EXPECT_NE(gallery->LayoutPass, pass);
    else
      EXPECT_EQ(gallery->LayoutPass, pass);
  }
}

}  // namespace
}  // namespace ht::test
