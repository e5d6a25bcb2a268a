// CSS, letter case and clearing on the selection, and the format painter.
#include "format_test_util.h"

namespace ht::test {

namespace {

// SetSelectionCSS leaves the snapshot to its callers.
std::function<void(THtmlEditor*)> Css(const String& CSS) {
  // The text is captured by value because the function runs later, when the argument may be gone.
  // The snapshot comes before the change, so a case expects one undo step even where the CSS holds
  // no declaration and the body stays as it was.
  return [CSS](THtmlEditor* E) {
    E->DocChanged(E->Doc()->Body(), eopOther, true);
    E->SetSelectionCSS(CSS);
  };
}

// No snapshot is taken here: SetSelectionCase records its own step, and none when no letter
// changes.
std::function<void(THtmlEditor*)> Case(TTextCaseAction A) {
  return [A](THtmlEditor* E) { E->SetSelectionCase(A); };
}

std::function<void(THtmlEditor*)> Clear() {
  return [](THtmlEditor* E) { E->ClearSelectionFormatting(); };
}

}  // namespace

class SelectionCssTest : public FormatTest {};

// A range names a text and a position from 1 for each end, the end being one past the last
// character: {0, 2, 1, 2} runs from the b of "ab" to the c of "cd". A wholly selected paragraph
// takes the style itself, written back as "color:red;", while a part gets a span that keeps the
// CSS as given. A wholly selected b or sup gives way to a span.
TEST_F(SelectionCssTest, SetSelectionCSS) {
  const FormatCase cases[] = {
      {u"whole paragraph", u"<p>abc</p><p>de</p>", {0, 1, 0, 4}, -1, 0, Css(u"color: red"),
       u"<p style=\"color:red;\">abc</p><p>de</p>", 1},
      {u"half a paragraph", u"<p>abc</p><p>de</p>", {0, 1, 0, 3}, -1, 0, Css(u"color: red"),
       u"<p><span style=\"color: red\">ab</span>c</p><p>de</p>", 1},
      {u"normal weight over a whole b", u"<p>x <b>abc</b> y</p>", {1, 1, 1, 4}, -1, 0, Css(u"font-weight: normal"),
       u"<p>x <span style=\"font-weight:normal;\">abc</span> y</p>", 1},
      {u"any declaration over a whole sup", u"<p>x <sup>abc</sup> y</p>", {1, 1, 1, 4}, -1, 0, Css(u"color: red"),
       u"<p>x <span style=\"color:red;\">abc</span> y</p>", 1},
      {u"no declaration", u"<p>abc</p>", {0, 1, 0, 3}, -1, 0, Css(u"nothing here"), u"<p>abc</p>", 1},
      {u"several declarations over two paragraphs", u"<p>ab</p><p>cd</p>", {0, 2, 1, 2}, -1, 0,
       Css(u"color: red; font-style: italic"),
       u"<p>a<span style=\"color: red; font-style: italic\">b</span></p>"
       u"<p><span style=\"color: red; font-style: italic\">c</span>d</p>",
       1},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(SelectionCssTest, MarkupInDeclarationsStaysInTheAttribute) {
  for (const char16_t* css : {u"font-family: \"Times New Roman\"", u"color: red}</p><b>x", u"content: '<&>'"}) {
    SCOPED_TRACE(StringToUTF8(css));
    LoadBody(u"<p>abc</p>");
    // Only the range matters to Place here. It covers "ab" and leaves out the c, so the style goes
    // on a new span and not on the paragraph.
    Place({u"", u"", {0, 1, 0, 3}, -1, 0, nullptr, u"", 0});
    editor->SetSelectionCSS(css);
    TElement* span = ByTag(u"span");
    ASSERT_NE(span, nullptr);
    // The attribute has to hold the text exactly as given, quotes and angle brackets included; the
    // missing b shows that none of it was read as markup.
    EXPECT_EQ(span->GetAttribute(u"style"), String(css));
    EXPECT_EQ(ByTag(u"b"), nullptr);
    const String html = BodyHTML();
    LoadBody(html);
    // Reading the written HTML and writing it again must give the same string, which fails if a
    // quote or bracket gets out of the attribute.
    EXPECT_EQ(BodyHTML(), html);
  }
}

// In the case inside a sentence the selection starts at "on", which stays lower: the words before
// it count, though they are not selected. The sharp s becomes two letters, and the y after the
// selection is left alone.
TEST_F(SelectionCssTest, SetSelectionCase) {
  const FormatCase cases[] = {
      {u"first upper on two words", u"<p>hello world</p>", {0, 1, 0, 12}, -1, 0, Case(tcaFirstUpper),
       u"<p>Hello World</p>", 1},
      {u"sentence case", u"<p>first one. SECOND ONE</p>", {0, 1, 0, 25}, -1, 0, Case(tcaSentense),
       u"<p>First one. Second one</p>", 1},
      {u"sentence case inside a sentence", u"<p>Go on NOW</p>", {0, 4, 0, 11}, -1, 0, Case(tcaSentense),
       u"<p>Go on now</p>", 1},
      {u"lower across two texts", u"<p>ABC<b>DEF</b></p>", {0, 2, 1, 3}, -1, 0, Case(tcaLower),
       u"<p>Abc<b>deF</b></p>", 1},
      {u"upper that grows", u"<p>xstra\u00DFey</p>", {0, 2, 0, 8}, -1, 0, Case(tcaUpper), u"<p>xSTRASSEy</p>", 1},
      {u"change case", u"<p>aBc</p>", {0, 1, 0, 4}, -1, 0, Case(tcaChangeCase), u"<p>AbC</p>", 1},
      {u"nothing to change", u"<p>ABC</p>", {0, 1, 0, 4}, -1, 0, Case(tcaUpper), u"<p>ABC</p>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(SelectionCssTest, ACaseChangeThatGrowsMovesTheSelectionEnd) {
  LoadBody(u"<p>xstra\u00DFey</p>");
  Select({0, 2, 0, 8});
  editor->SetSelectionCase(tcaUpper);
  // Six selected letters become seven, so the end has to move from 8 to 9; left at 8, the
  // selection would read "STRASS".
  EXPECT_EQ(SelectedText(), u"STRASSE");
  EXPECT_TRUE(editor->Modified());
}

// Wrappers such as b, i and s go, but a link stays with its href and loses only its style, and an
// image keeps its width and height while color and font-size go. In the last case only the y is
// selected, yet the outer b goes too, along with the blank text it held.
TEST_F(SelectionCssTest, ClearSelectionFormatting) {
  const FormatCase cases[] = {
      {u"b inside i", u"<p><i><b>abc</b></i> d</p>", {0, 1, 0, 4}, -1, 0, Clear(), u"<p>abc d</p>", 1},
      {u"plain text leaves no step", u"<p>abc</p>", {0, 1, 0, 4}, -1, 0, Clear(), u"<p>abc</p>", 0},
      {u"the six properties leave the style attribute",
       u"<p>ab<img src=\"i.png\" style=\"width:10px;height:10px;color:red;font-size:20px\">cd</p>", {0, 1, 1, 3}, -1,
       0, Clear(), u"<p>ab<img src=\"i.png\" style=\"width:10px;height:10px;\"/>cd</p>", 1},
      {u"a single child's parent loses its style", u"<p>x <a href=\"h\" style=\"color:red\">abc</a> y</p>",
       {1, 1, 1, 4}, -1, 0, Clear(), u"<p>x <a href=\"h\">abc</a> y</p>", 1},
      // Unwrapped at the head of the body, blanks would lead it: read
      // again, a page drops them, and they show nothing.
      {u"blanks heading a text that comes to lead the body", u"<s>\n ab</s><p>c</p>", {0, 1, 0, 5}, -1, 0, Clear(),
       u"ab<p>c</p>", 1},
      {u"a blank text that comes to lead the body", u"<b> <i>y</i></b><p>c</p>", {1, 1, 1, 2}, -1, 0, Clear(),
       u"y<p>c</p>", 1},
  };
  for (const FormatCase& c : cases) Run(c);
  LoadBody(u"<p>abc</p>");
  // Resets the flag first, so the check below sees only what the clearing does: with nothing to
  // clear, the document must not count as modified.
  editor->SetModified(false);
  Select({0, 1, 0, 4});
  editor->ClearSelectionFormatting();
  EXPECT_FALSE(editor->Modified());
}

// The format is a plain string of declarations read from the text's resulting style, so it also
// names values the fixture never sets, such as the 16px size. That form lets it go straight into
// SetSelectionCSS.
TEST_F(SelectionCssTest, FormatPainter) {
  LoadBody(u"<p style=\"font-family:Alpha\"><b>abc</b></p><p>def</p>");
  Select({0, 1, 0, 3});
  editor->GetFormatFromSelection();
  const String format = editor->FFormatPainter;
  EXPECT_EQ(format,
            u"background:none;color:#000000;font-family:'Alpha';font-size:16px;font-style:normal;"
            u"font-weight:bold;text-decoration:none;vertical-align:inherit;");
  // Painted on other text, the format reads back the same.
  Select({1, 1, 1, 4});
  editor->SetSelectionCSS(format);
  // Looks the text up by its content after the change, and checks the style that results,
  // whichever element carries it.
  TTextElement* t = TextOf(u"def");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->FStyle->TextStyle().Contains(hfsBold));
  EXPECT_EQ(t->FStyle->FontFamily(), u"Alpha");
}

}  // namespace ht::test
