// The equation toolbars: the gallery buttons of the equation editor, their
// gallery documents and templates, and the HTML editor's equation button.

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "fhtmlcomp/htpanel.h"
#include "matheditor_fixture.h"

namespace ht::test {

namespace {

// The first element of D whose "id" is Id, or the N-th such.
TElement* ById(THtDocument* D, const String& Id, int N = 0) {
  // N drops only on an element whose id matches, since && stops before N-- otherwise. So N = 2
  // gives the third match in document order. A null D, or fewer than N + 1 matches, gives nullptr.
  for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement())
    if (e->GetAttribute(u"id") == Id && N-- == 0) return e;
  return nullptr;
}

// The number of cells of each row of a gallery document.
std::vector<int> RowSizes(const String& Html) {
  // The count starts with one open row, so markup without "<br>" still gives one number, such as
  // {68} for the characters. A "<br>" at the very end would add a row of 0.
  std::vector<int> rows{0};
  const std::string s = StringToUTF8(Html);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 4, "<br>") == 0) rows.push_back(0);
    // The scan reads raw markup, not a parsed tree, so a cell counts only when its id is written
    // exactly like this, with double quotes and no spaces.
    if (s.compare(i, 9, "id=\"math\"") == 0) ++rows.back();
  }
  return rows;
}

}  // namespace

// Drives the toolbar by element ids: a button is found by its Id, its gallery is the button's
// submenu, and a cell is the N-th element with the id "math". Call OpenPainted first, then
// ClickButton, then ClickCell, as each step uses what the one before it made.
class GalleryTest : public MathEditorTest {
 protected:
  // The equation editor open on Math, painted once so its toolbar exists.
  void OpenPainted(const String& Math) {
    Open(Math);
    Paint();
    // A failed ASSERT returns from this helper only, so the calling test still runs on.
    ASSERT_NE(Editor()->ToolBar, nullptr);
  }
  // Gives nullptr for an Id the toolbar doesn't have. Gallery calls through the result unchecked,
  // so pass only ids of existing buttons.
  THtEditContextItem* Button(const String& Id) {
    THtEditContextPanel* bar = Editor()->ToolBar;
    for (int i = 0; i < bar->Count(); ++i)
      if (bar->GetItem(i)->Id == Id) return bar->GetItem(i);
    return nullptr;
  }
  // Clicks the button's element in the toolbar document.
  void ClickButton(const String& Id) {
    // The handler is called directly with the element, so no mouse coordinates or hit test take
    // part. A click on a button whose gallery is open closes it again.
    Editor()->ToolBar->OnElementClick(ById(Editor()->ToolBar->Document(), Id), mbLeft, {});
  }
  THtEditContextPanel* Gallery(const String& Id) { return Button(Id)->Submenu(); }
  // Clicks the N-th cell of the open gallery of the button.
  void ClickCell(const String& Id, int N) {
    // N counts from 0 through the whole gallery and takes no notice of rows: with rows of three, N
    // = 3 is the first cell of the second row.
    THtEditContextPanel* g = Gallery(Id);
    g->OnElementClick(ById(g->Document(), u"math", N), mbLeft, {});
  }
};

TEST_F(GalleryTest, ButtonsRenderTheirPreviewsAndOpenTheirGalleryBelow) {
  OpenPainted(u"<math><mrow/></math>");
  // The whole string is compared, so a change in attribute order or spacing fails here too.
  EXPECT_EQ(Button(u"mfrac")->Render(),
            u"<div class=\"ecbutton down\" id=\"mfrac\" style=\"text-align: center; width: 30px; height: 30px;\">"
            u"<math style=\"position: relative; font-size: 16px; top: -5px\"><mfrac><mi>x</mi><mi>y</mi></math></div>");
  EXPECT_EQ(Button(u"mindex")->Render(),
            u"<div class=\"ecbutton down\" id=\"mindex\" style=\"text-align: center; width: 30px; height: 30px; "
            u"position: relative\"><math style=\"font-size: 20px; position: absolute; top: 10px;\"><msup><mi>e</mi>"
            u"<mi>x</mi></math></div>");
  ClickButton(u"mfrac");
  THtEditContextPanel* g = Gallery(u"mfrac");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->Showing());
  EXPECT_EQ(g->DefaultWidth, 300);
  // Below the button: its bottom less 3 pixels.
  TElement* b = ById(Editor()->ToolBar->Document(), u"mfrac");
  // The element's position is relative to the panel's page, while the form's Top is compared in
  // screen coordinates, hence the conversion.
  const TPoint at = Editor()->ToolBar->PanelToScreen(TPoint{b->PageX(), b->PageY()});
  TCustomForm* f = g->Window()->Form();
  ASSERT_NE(f, nullptr);
  // The tolerance of 3 takes in the 3 pixel overlap: with a button bottom at 100, a Top from 97 to
  // 103 passes.
  EXPECT_NEAR(f->Top, at.Y + RoundEven(b->CalcHeight()), 3);
  ClickButton(u"mfrac");
  EXPECT_FALSE(g->Showing());
}

TEST_F(GalleryTest, TheFirstFractionCellInsertsAnEmptyFraction) {
  OpenPainted(u"<math><mrow/></math>");
  ClickButton(u"mfrac");
  ClickCell(u"mfrac", 0);
  // The empty row of the equation holds it.
  EXPECT_EQ(Code(), u"<mrow><mfrac><mrow/><mrow/></mfrac></mrow>");
  // The caret lands in the numerator, the fraction's first empty row, ready for typing.
  EXPECT_EQ(Editor()->Current(), First(u"mfrac")->GetElement(0));
  // The insertion is a single undo step, so the one Undo below brings back the empty row.
  EXPECT_EQ(Editor()->StateStack.size(), 1u);
  EXPECT_FALSE(Gallery(u"mfrac")->Showing());
  EXPECT_TRUE(Editor()->IsFocused());
  Editor()->Undo();
  EXPECT_EQ(Code(), u"<mrow/>");
}

TEST_F(GalleryTest, CharacterCellsInsertTheirCharacterAndTheGalleryStaysOpen) {
  OpenPainted(u"<math><mrow/></math>");
  ClickButton(u"char");
  ClickCell(u"char", 1);  // "&infin;"
  EXPECT_EQ(Code(), u"<mrow><mi>\u221E</mi></mrow>");
  EXPECT_TRUE(Gallery(u"char")->Showing());
  ClickCell(u"char", 2);  // "="
  // The second character joins the "mi" token the first one made instead of starting a token of
  // its own, yet it is a separate undo step. Undo therefore takes away only the "=".
  EXPECT_EQ(Code(), u"<mrow><mi>\u221E=</mi></mrow>");
  EXPECT_EQ(Editor()->StateStack.size(), 2u);
  Editor()->Undo();
  EXPECT_EQ(Code(), u"<mrow><mi>\u221E</mi></mrow>");
}

TEST_F(GalleryTest, ClicksOutsideACellOrWithoutACaretInsertNothing) {
  OpenPainted(u"<math><mrow/></math>");
  // One gallery of templates and one of plain characters, as the two insert in different ways.
  for (const char16_t* id : {u"mfrac", u"char"}) {
    ClickButton(id);
    THtEditContextPanel* g = Gallery(id);
    // The gallery's body and a cell's inner "math" element.
    g->OnElementClick(g->Document()->Body(), mbLeft, {});
    // A character cell has no "math" element inside, so this click is left out for it.
    if (TElement* inner = ObjectAs<TElement>(ById(g->Document(), u"math", 0)->NodebyName(u"math")))
      g->OnElementClick(inner, mbLeft, {});
    // With the caret gone, a click on a real cell must insert nothing either.
    Math()->SetCurrent(nullptr);
    ClickCell(id, 0);
    // Gives the caret back for the next pass. Otherwise its first two clicks would insert nothing
    // merely for lack of a caret, and would prove nothing.
    Editor()->CaretLineStart();
  }
  EXPECT_EQ(Code(), u"<mrow/>");
  EXPECT_TRUE(Editor()->StateStack.empty());
}

// --- the gallery documents ------------------------------------------------------

TEST(MathGalleries, RowsAndCellsOfEveryGallery) {
  // Rows holds the cells of each row from top to bottom. Its sum is the gallery's cell count:
  // large operators have 7 * 5 + 4 = 39.
  struct Case {
    THtMathGallery Gallery;
    std::vector<int> Rows;
  };
  const Case cases[] = {
      {mgFractions, {3, 3}},
      {mgScripts, {4, 4}},
      {mgRoots, {4, 2}},
      {mgIntegrals, {3, 3, 3, 3, 3, 3, 3}},
      {mgLargeOperators, {5, 5, 5, 5, 5, 5, 5, 4}},
      {mgFences, {4, 4, 4}},
      {mgFunctions, {3, 3, 3, 3, 3, 3, 3}},
      {mgAccents, {5, 5, 5, 5, 5, 5, 2}},
      {mgLimits, {3, 3, 2}},
      {mgMatrices, {4, 4, 4, 4, 4, 2}},
      {mgEquations, {5}},
      {mgCharacters, {68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Gallery);
    const String html = MathGalleryHTML(c.Gallery);
    EXPECT_EQ(RowSizes(html), c.Rows);
    // rfind with position 0 can match only at the start, so this tests that the markup begins with
    // the style block.
    EXPECT_EQ(html.rfind(u"<style>", 0), 0u);
  }
  const String sums = MathGalleryHTML(mgLargeOperators);
  EXPECT_NE(sums.find(u"overflow: hidden; text-align: center; \"><math ><mo stretchy=\"false\">&Sum;</mo><mrow/></math>"),
            String::npos);
  EXPECT_NE(sums.find(u"<math style=\"font-size: 14px; max-height: 30px \"><mrow><munderover>"), String::npos);
  // The two differentials are the same cell.
  const String integrals = MathGalleryHTML(mgIntegrals);
  const String dy = u"<math><mi>d</mi><mi>y</mi></math></div>";
  const size_t first = integrals.find(dy);
  ASSERT_NE(first, String::npos);
  // Searching from first + 1 finds a second copy, not the same one again.
  EXPECT_NE(integrals.find(dy, first + 1), String::npos);
  const String chars = MathGalleryHTML(mgCharacters);
  EXPECT_NE(chars.find(u">&#177</div>"), String::npos);
  EXPECT_NE(chars.find(u">&#8729</div>"), String::npos);
  const String style = u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%);}</style>";
  EXPECT_EQ(MathGalleryHTML(mgFractions).substr(0, style.size()), style);
}

// Every template, inserted into an empty equation as a click inserts it
// (the outer HTML of the cell's "math" element in the gallery document) and
// written back, reads again to the same tree.
TEST_F(GalleryTest, EveryTemplateInsertsAndReadsBackToTheSameTree) {
  int cells = 0;
  // The cast relies on the gallery values running from 0 to MathGalleryCount - 1 without gaps.
  for (int g = 0; g < MathGalleryCount; ++g) {
    const auto gallery = static_cast<THtMathGallery>(g);
    TOwned<THtDocument> doc = BuildDocument(MathGalleryHTML(gallery));
    // The walk starts at the first cell and goes through all later elements, nested ones included,
    // so the id test below picks out the cells.
    for (TElement* cell = ById(doc.get(), u"math"); cell; cell = cell->NextElement()) {
      if (cell->GetAttribute(u"id") != u"math") continue;
      SCOPED_TRACE(StringToUTF8(cell->OuterHTML()));
      ++cells;
      // A new document for each cell keeps one template from affecting the next.
      TOwned<TMathDocument> d = TMathDocument::FromXML(u"<math></math>");
      d->EditorMode = true;
      d->Calc(TProbeCanvas::StaticClass());
      d->CaretStart();
      ASSERT_NE(d->Current(), nullptr);
      // A cell with a "math" element goes in as markup, and one without as its trimmed text, which
      // is how character cells are covered.
      if (auto* m = ObjectAs<TElement>(cell->NodebyName(u"math")))
        d->Current()->InsertMath(m->GetOuterHTML(), d->Caret.CharPos);
      else
        d->Current()->InsertString(Trim(cell->GetInnerText()), d->Caret.CharPos);
      const String inner = d->InnerCode();
      EXPECT_FALSE(inner.empty());
      // InnerCode leaves out the outer "math" tags, so they are put back before the markup is read
      // again.
      TOwned<TMathDocument> again = TMathDocument::FromXML(u"<math>" + inner + u"</math>");
      EXPECT_EQ(again->Code(), d->Code());
    }
  }
  // The addends are the row sums from the table in the test above, in its order, 248 in all. The
  // total also shows that the loop did not pass by skipping cells.
  EXPECT_EQ(cells, 6 + 8 + 6 + 21 + 39 + 12 + 21 + 32 + 8 + 22 + 5 + 68);
}

// --- the HTML editor's equation button ----------------------------------------

TEST_F(MathEditorTest, TheEquationButtonIsRegisteredAndStandsAsideOnReplacedElements) {
  // The lookup by name succeeds only if the class has been registered.
  EXPECT_EQ(FindEditContextItemClass(u"THtEditContextEquation"), THtEditContextEquation::StaticClass());
  EXPECT_FALSE(THtEditContextEquation::StaticClass()->InheritsFrom(THtEditContextHTMLItem::StaticClass()));
  Load(String(kFlat) + u"<p>text <img src=\"x.png\" width=\"10\" height=\"10\"> <math><mi>x</mi></math></p>"
                       u"</body></html>");
  const THtEditContextItemClass* c = THtEditContextEquation::StaticClass();
  editor->CarettoElement(TextOf(u"text "), 1, true, false);
  EXPECT_TRUE(c->IsApplicable(editor, false));
  for (const char16_t* tag : {u"img", u"math"}) {
    editor->CarettoElement(ByTag(tag), 1, true, false);
    ASSERT_EQ(editor->Current(), ByTag(tag));
    EXPECT_FALSE(c->IsApplicable(editor, false)) << StringToUTF8(tag);
  }
  // Without an editor the answer is yes, so IsApplicable has to check for null before it looks at
  // the caret.
  EXPECT_TRUE(c->IsApplicable(nullptr, false));
}

TEST_F(MathEditorTest, TheEquationButtonInsertsAnEquationAndOpensTheEquationEditorOnIt) {
  Load(String(kFlat) + u"<p>abc def</p></body></html>");
  editor->SetFocus();
  // Positions count from 1, which is before the first character, so 4 stands after three
  // characters.
  editor->CarettoElement(TextOf(u"abc def"), 4, true, false);  // after "abc"
  const String before = BodyHTML();
  TOwned<THtEditContextPanel> bar(NewObject<THtEditContextPanel>(editor, nullptr));
  bar->Add(THtEditContextEquation::StaticClass());
  bar->Show(10, 10, form.get());
  THtEditContextItem* button = bar->GetItem(0);
  bar->OnElementClick(ById(bar->Document(), u"equation"), mbLeft, {});
  THtEditContextPanel* g = button->Submenu();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->Showing());
  EXPECT_EQ(g->DefaultWidth, 300);
  g->OnElementClick(ById(g->Document(), u"math", 2), mbLeft, {});  // the quadratic formula
  TElement* math = ByTag(u"math");
  ASSERT_NE(math, nullptr);
  // The equation goes into the paragraph at the caret and does not become a block beside it.
  EXPECT_EQ(math->Parent()->Tag(), u"p");
  EXPECT_EQ(editor->MathElement, math);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Code(), u"<mi>x</mi><mo>=</mo><mfrac><mrow><mo>-</mo><mi>b</mi><mo>\u00B1</mo><msqrt><msup><mrow><mi>b"
                    u"</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt>"
                    u"</mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac>");
  // The new equation editor keeps the keyboard; the gallery and the toolbar
  // are gone.
  EXPECT_TRUE(Editor()->IsFocused());
  EXPECT_FALSE(g->Showing());
  EXPECT_FALSE(bar->Showing());
  // This is the page's undo, not the equation editor's: one step removes the element and closes
  // the equation editor open on it.
  editor->Undo();
  EXPECT_EQ(ByTag(u"math"), nullptr);
  EXPECT_EQ(editor->MathEditor, nullptr);
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(MathEditorTest, TheEquationButtonWithoutACaretInsertsNothing) {
  // This has to come before Load, as a page loaded with the focus could get a caret and the test
  // would lose its point.
  form->SetFocused(nullptr);
  Load(String(kFlat) + u"<p>abc</p></body></html>");
  TOwned<THtEditContextPanel> bar(NewObject<THtEditContextPanel>(editor, nullptr));
  bar->Add(THtEditContextEquation::StaticClass());
  bar->Show(10, 10, form.get());
  bar->OnElementClick(ById(bar->Document(), u"equation"), mbLeft, {});
  THtEditContextPanel* g = bar->GetItem(0)->Submenu();
  ASSERT_NE(g, nullptr);
  const String before = BodyHTML();
  // The step count is compared as well, since an undo step that changes nothing would not show in
  // the HTML.
  const int states = editor->History->Count();
  // Not a cell, then a cell without a caret in the page.
  g->OnElementClick(g->Document()->Body(), mbLeft, {});
  // Loaded without the focus, the page has no caret yet.
  ASSERT_EQ(editor->Current(), nullptr);
  g->OnElementClick(ById(g->Document(), u"math", 1), mbLeft, {});
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(editor->History->Count(), states);
  EXPECT_EQ(editor->MathEditor, nullptr);
}

}  // namespace ht::test
