// The text style at the caret: what it reads from the caret element, and
// its setters on the selection, on the word at the caret and as a pending
// style for the next typed characters.
#include <cmath>

#include "format_test_util.h"
#include "key_test_util.h"
#include "support/reread.h"

namespace ht::test {

namespace {

// Throws from SetModified once armed: the setters must still end their
// bracket.
class TThrowingEditor : public THtmlEditor {
 public:
  using THtmlEditor::THtmlEditor;
  // The countdown runs before the base call, so the refused call leaves the modified state as it
  // was. With ThrowAt at 2 the first call takes it to 1 and passes, the second takes it to 0 and
  // throws. At 0 the check is off again, so calls made while the exception unwinds go through.
  void SetModified(bool Value) override {
    if (ThrowAt > 0 && --ThrowAt == 0) throw Exception(u"modified refused");
    THtmlEditor::SetModified(Value);
  }
  // The call that throws (1: the next); 0: none.
  int ThrowAt = 0;
};

// Adapts a function on the text style to one on the editor, the form the FormatCase rows take. F
// is captured by value because the returned function runs long after the argument is gone, and the
// style is fetched from the editor only when the function runs.
std::function<void(THtmlEditor*)> Style(std::function<void(THtEditorTextStyle&)> F) {
  return [F](THtmlEditor* E) { F(E->TextStyle); };
}

}  // namespace

// Adds a counter of caret events to the formatting fixture. The setters raise that event too when
// they only store a pending style, so the counter shows whether a setter did anything that
// listeners should hear of.
class TextStyleTest : public FormatTest {
 protected:
  void SetUp() override {
    FormatTest::SetUp();
    // The base SetUp has to come first, since the handler is hung on the editor it provides. An
    // editor that a test creates itself does not have this handler.
    editor->fOnCaretMoved = [this](TObject*) { ++moved; };
  }
  // Runs on across calls and is never reset by the fixture. A test that compares it sets it to 0
  // after loading and placing the caret, so that only the step under test is counted.
  int moved = 0;
};

// Placing the caret is enough to fill TextStyle: no row calls Assign. Each fixture has its text at
// index 0, and the caret goes between its first and second character.
TEST_F(TextStyleTest, AssignReadsTheCaretElement) {
  // Colours are written with alpha first, so 0xFF000000 is opaque black and a Bg of 0 is fully
  // transparent, the value read where no background is set. A null Size skips the size check, as
  // for the sub and sup rows.
  struct Case {
    const char16_t* Name;
    const char16_t* Fixture;
    bool Bold, Italic, Underline, Strike, Sub, Sup;
    uint32_t Color, Bg;
    const char16_t* Size;
    bool Ordered, Unordered;
    const char16_t* LeftMargin;
    TVAlign VAlign;
  } cases[] = {
      {u"plain", u"<p>abc</p>", false, false, false, false, false, false, 0xFF000000, 0, u"16px", false, false, u"",
       vaTop},
      {u"b i u", u"<p><b><i><u>abc</u></i></b></p>", true, true, true, false, false, false, 0xFF000000, 0, u"16px",
       false, false, u"", vaTop},
      {u"s and colour", u"<p style=\"color:#ff0000\"><s>abc</s></p>", false, false, false, true, false, false,
       0xFFFF0000, 0, u"16px", false, false, u"", vaTop},
      {u"inline background", u"<p><span style=\"background-color:#00ff00\">abc</span></p>", false, false, false,
       false, false, false, 0xFF000000, 0xFF00FF00, u"16px", false, false, u"", vaTop},
      {u"points keep their unit", u"<p style=\"font-size:9pt\">abc</p>", false, false, false, false, false, false,
       0xFF000000, 0, u"9pt", false, false, u"", vaTop},
      {u"em becomes pixels", u"<p style=\"font-size:1.5em\">abc</p>", false, false, false, false, false, false,
       0xFF000000, 0, u"24px", false, false, u"", vaTop},
      {u"sub", u"<p><sub>abc</sub></p>", false, false, false, false, true, false, 0xFF000000, 0, nullptr, false,
       false, u"", vaTop},
      {u"sup in an ordered list", u"<ol><li><sup>abc</sup></li></ol>", false, false, false, false, false, true,
       0xFF000000, 0, nullptr, true, false, u"", vaTop},
      {u"unordered list", u"<ul><li>abc</li></ul>", false, false, false, false, false, false, 0xFF000000, 0,
       u"16px", false, true, u"", vaTop},
      {u"left margin", u"<p style=\"margin-left:20px\">abc</p>", false, false, false, false, false, false,
       0xFF000000, 0, u"16px", false, false, u"20px", vaTop},
      {u"cell alignment", u"<table><tr><td style=\"vertical-align:bottom\">abc</td></tr></table>", false, false,
       false, false, false, false, 0xFF000000, 0, u"16px", false, false, u"", vaBottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    editor->CarettoElement(Text(0), 2, true, false);
    const THtEditorTextStyle& s = editor->TextStyle;
    EXPECT_EQ(s.Bold(), c.Bold);
    EXPECT_EQ(s.Italic(), c.Italic);
    EXPECT_EQ(s.Underline(), c.Underline);
    EXPECT_EQ(s.StrikeOut(), c.Strike);
    EXPECT_EQ(s.Subscript(), c.Sub);
    EXPECT_EQ(s.SuperScript(), c.Sup);
    EXPECT_EQ(s.Color(), c.Color);
    EXPECT_EQ(s.BGColor(), c.Bg);
    if (c.Size) {
      // The string form shows the unit as well as the number: 9pt stays in points, while 1.5em is
      // resolved against the 16px base to 24px.
      EXPECT_EQ(s.fFontSize.AsString(), String(c.Size));
    }
    EXPECT_EQ(s.fOrderedList, c.Ordered);
    EXPECT_EQ(s.fUnorderedList, c.Unordered);
    EXPECT_EQ(s.fLeftMargin, String(c.LeftMargin));
    EXPECT_EQ(s.VAlign(), c.VAlign);
    // Reading a style must not look like a pending change, or the next typed characters would be
    // treated as if a setter had been called.
    EXPECT_FALSE(s.fStyleChanged);
    EXPECT_EQ(editor->LastStyle.Bold(), c.Bold);
  }
}

TEST_F(TextStyleTest, FontNameAtTheCaretAndOverASelection) {
  LoadBody(u"<p><span style=\"font-family:Alpha\">ab</span><span style=\"font-family:Beta\">cd</span></p>");
  editor->CarettoElement(Text(0), 2, true, false);
  const String first = editor->TextStyle.FontName();
  EXPECT_FALSE(first.empty());
  // The numbers are text index and position, for start and end: from before "a" in the first text
  // to behind "d" in the second. The selection covers two font families, so the style has no
  // single name to report and gives an empty one.
  Select({0, 1, 1, 3});
  editor->TextStyle.Assign(Text(0));
  EXPECT_EQ(editor->TextStyle.FontName(), u"");
  // Letter case alone is a change for the setter, not for Same.
  editor->Selection()->Clear();
  // With the selection gone the same element gives a single name again. This has to be read anew,
  // since the empty name from the mixed selection would otherwise still be in the record.
  editor->TextStyle.Assign(Text(0));
  EXPECT_TRUE(editor->TextStyle.Same(Text(0)));
  const int before = editor->History->Count();
  editor->TextStyle.SetFontName(UpperCase(first));
  EXPECT_EQ(editor->TextStyle.FontName(), UpperCase(first));
  EXPECT_EQ(editor->History->Count(), before + 1);
  EXPECT_TRUE(editor->TextStyle.Same(TextOf(u"ab")));
}

// Each setter gets the value it already reads, which must end the call early: no wrapping, no
// history state, no caret event and no modified flag. A toolbar that writes back what it shows
// therefore leaves the document alone.
TEST_F(TextStyleTest, SettingTheSameValueDoesNothing) {
  LoadBody(u"<p>one <b>two</b> three</p>");
  // Text 0 is "one ", so text 1 is the "two" inside the b element and SetBold(true) really is a
  // repeat.
  editor->CarettoElement(Text(1), 2, true, false);
  moved = 0;
  THtEditorTextStyle& s = editor->TextStyle;
  s.SetBold(true);
  s.SetItalic(false);
  s.SetSubscript(false);
  s.SetColor(s.Color());
  s.SetBGColor(s.BGColor());
  s.SetFontName(s.FontName());
  s.SetFontSize(s.FontSize());
  s.SetTextTransform(s.TextTransform());
  EXPECT_EQ(BodyHTML(), u"<p>one <b>two</b> three</p>");
  EXPECT_EQ(editor->History->Count(), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_FALSE(editor->Modified());
}

// Without a selection the setter works on the whole word around the caret. In "one two three"
// position 6 lies between "t" and "w", so the text is split into "one ", "two" and " three" and
// only the middle part is wrapped. Turning bold off inside a b works the other way round: the b is
// split and "two" is left standing between the halves.
TEST_F(TextStyleTest, SettersOnTheWordAtTheCaret) {
  // A row holds the name, the fixture, the selection, the caret's text index and position, the
  // action, the expected body and the number of history states. Rows with a selection pass -1 as
  // the caret's text. Positions count from 1 and the end is the one behind the last character: {0,
  // 5, 0, 14} covers the nine characters of "two three".
  const FormatCase cases[] = {
      {u"bold", u"<p>one two three</p>", {}, 0, 6, Style([](THtEditorTextStyle& S) { S.SetBold(true); }),
       u"<p>one <b>two</b> three</p>", 1},
      {u"bold in a cell", u"<table><tr><td>one two</td></tr></table>", {}, 0, 6,
       Style([](THtEditorTextStyle& S) { S.SetBold(true); }),
       u"<table><tbody><tr><td>one <b>two</b></td></tr></tbody></table>", 1},
      {u"italic at the word's last letter", u"<p>one two three</p>", {}, 0, 7,
       Style([](THtEditorTextStyle& S) { S.SetItalic(true); }), u"<p>one <i>two</i> three</p>", 1},
      {u"colour", u"<p>one two three</p>", {}, 0, 6, Style([](THtEditorTextStyle& S) { S.SetColor(0xFFFF0000); }),
       u"<p>one <span style=\"color: #ff0000\">two</span> three</p>", 1},
      {u"background", u"<p>one two three</p>", {}, 0, 6,
       Style([](THtEditorTextStyle& S) { S.SetBGColor(0xFF00FF00); }),
       u"<p>one <span style=\"background-color: #00ff00\">two</span> three</p>", 1},
      {u"font name", u"<p>one two three</p>", {}, 0, 6,
       Style([](THtEditorTextStyle& S) { S.SetFontName(u"Serif Pro"); }),
       u"<p>one <span style=\"font-family: 'Serif Pro'\">two</span> three</p>", 1},
      {u"text transform", u"<p>one two three</p>", {}, 0, 6,
       Style([](THtEditorTextStyle& S) { S.SetTextTransform(cttUpperCase); }),
       u"<p>one <span style=\"text-transform: upper-case\">two</span> three</p>", 1},
      {u"font size with decimals", u"<p>one two three</p>", {}, 0, 6,
       Style([](THtEditorTextStyle& S) { S.SetFontSize(13.333f); }),
       u"<p>one <span style=\"font-size:13.33px\">two</span> three</p>", 1},
      {u"whole font size", u"<p>one two three</p>", {}, 0, 6, Style([](THtEditorTextStyle& S) { S.SetFontSize(12); }),
       u"<p>one <span style=\"font-size:12px\">two</span> three</p>", 1},
      {u"font size in points", u"<p>one two three</p>", {}, 0, 6,
       Style([](THtEditorTextStyle& S) { S.SetFontSizeValue(10, muPt); }),
       u"<p>one <span style=\"font-size:10pt;\">two</span> three</p>", 1},
      {u"bold off in a b", u"<p><b>one two three</b></p>", {}, 0, 6,
       Style([](THtEditorTextStyle& S) { S.SetBold(false); }), u"<p><b>one </b>two<b> three</b></p>", 1},
      {u"selection: strike-out", u"<p>one two three</p>", {0, 1, 0, 4}, -1, 0,
       Style([](THtEditorTextStyle& S) { S.SetStrikeOut(true); }), u"<p><s>one</s> two three</p>", 1},
      {u"selection: underline", u"<p>one two three</p>", {0, 5, 0, 14}, -1, 0,
       Style([](THtEditorTextStyle& S) { S.SetUnderline(true); }), u"<p>one <u>two three</u></p>", 1},
      {u"superscript over a subscript", u"<p>a<sub>bc</sub>d</p>", {1, 1, 1, 3}, -1, 0,
       Style([](THtEditorTextStyle& S) { S.SetSuperScript(true); }), u"<p>a<sup>bc</sup>d</p>", 1},
      {u"subscript off keeps a classed element as span", u"<p>a <sub class=\"k\">bc</sub> d</p>", {}, 1, 2,
       Style([](THtEditorTextStyle& S) { S.SetSubscript(false); }), u"<p>a <span class=\"k\">bc</span> d</p>", 1},
      {u"subscript off unwraps a plain element", u"<p>a <sub>bc</sub> d</p>", {}, 1, 2,
       Style([](THtEditorTextStyle& S) { S.SetSubscript(false); }), u"<p>a bc d</p>", 1},
  };
  for (const FormatCase& c : cases) Run(c);
}

// Wrapping splits the text node, so the caret ends up in a new, shorter text, "two", while its
// absolute position in the document stays the same. Both are checked because a caret left on the
// old node and offset would point to the wrong place.
TEST_F(TextStyleTest, BoldOnTheWordLeavesTheCaretAndNoSelection) {
  LoadBody(u"<p>one two three</p>");
  editor->CarettoElement(Text(0), 6, true, false);
  const int pos = editor->AbsoluteCaretPosition();
  editor->TextStyle.SetBold(true);
  EXPECT_TRUE(editor->Selection()->Empty());
  EXPECT_EQ(editor->AbsoluteCaretPosition(), pos);
  EXPECT_EQ(editor->CurrentText()->Content(), u"two");
  EXPECT_FALSE(editor->CaretDisabled());
  EXPECT_TRUE(editor->TextStyle.Bold());
  EXPECT_TRUE(editor->Modified());
}

// Undo changes the tree under the caret, so the style has to be read again afterwards. Otherwise
// TextStyle and LastStyle would still report bold for a word that is plain again.
TEST_F(TextStyleTest, UndoReadsTheStyleAgain) {
  LoadBody(u"<p>one two three</p>");
  editor->CarettoElement(Text(0), 6, true, false);
  editor->TextStyle.SetBold(true);
  ASSERT_TRUE(editor->TextStyle.Bold());
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>one two three</p>");
  EXPECT_FALSE(editor->TextStyle.Bold());
  EXPECT_FALSE(editor->LastStyle.Bold());
}

TEST_F(TextStyleTest, ABlankFontNameOnlyWaits) {
  LoadBody(u"<p>one two three</p>");
  editor->CarettoElement(Text(0), 6, true, false);
  // The caret is inside "two", where a real family name would wrap the word at once. A blank name
  // gives nothing to write, so body and history stay untouched.
  editor->TextStyle.SetFontName(u" ");
  EXPECT_EQ(BodyHTML(), u"<p>one two three</p>");
  EXPECT_EQ(editor->History->Count(), 0);
  // Typing ignores a blank pending family.
  editor->CarettoElement(Text(0), 4, true, false);
  editor->TextStyle.SetFontName(u"");
  Keys(u"x")(editor);
  EXPECT_EQ(ByTag(u"span"), nullptr);
}

TEST_F(TextStyleTest, PendingStyleWrapsTheNextTypedCharacters) {
  // Position 5 lies between the no-break space and the plain space, so there is no word to style
  // and the setter only stores the value. Typing then creates the element, and text and wrapping
  // together make one history state. The plain space behind the caret is saved as a no-break space
  // once it starts its own text.
  const FormatCase cases[] = {
      {u"bold", u"<p>one&nbsp; two</p>", {}, 0, 5,
       [](THtmlEditor* E) {
         E->TextStyle.SetBold(true);
         Keys(u"xy")(E);
       },
       u"<p>one&nbsp;<b>xy</b>&nbsp;two</p>", 1},
      {u"font name", u"<p>one&nbsp; two</p>", {}, 0, 5,
       [](THtmlEditor* E) {
         E->TextStyle.SetFontName(u"Serif Pro");
         Keys(u"x")(E);
       },
       u"<p>one&nbsp;<span style=\"font-family: 'Serif Pro'\">x</span>&nbsp;two</p>", 1},
      {u"size", u"<p>one&nbsp; two</p>", {}, 0, 5,
       [](THtmlEditor* E) {
         E->TextStyle.SetFontSize(20);
         Keys(u"x")(E);
       },
       u"<p>one&nbsp;<span style=\"font-size: 20px\">x</span>&nbsp;two</p>", 1},
      {u"colour and background", u"<p>one&nbsp; two</p>", {}, 0, 5,
       [](THtmlEditor* E) {
         E->TextStyle.SetColor(0xFF0000FF);
         // The alpha moves from the front of the number to the end of the CSS value: 0x80FFFF00 is
         // written as #ffff0080. Two pending span styles give two nested spans, colour outside and
         // background inside.
         E->TextStyle.SetBGColor(0x80FFFF00);
         Keys(u"x")(E);
       },
       u"<p>one&nbsp;<span style=\"color: #0000ff\"><span style=\"background-color: #ffff0080\">x</span></span>"
       u"&nbsp;two</p>",
       1},
      {u"bold off inside a b", u"<p><b>one&nbsp; two</b></p>", {}, 0, 5,
       [](THtmlEditor* E) {
         // Bold comes from the surrounding b here, so no wrapper could take it away. The b is
         // split at the caret and the typed x goes between the two halves.
         E->TextStyle.SetBold(false);
         Keys(u"x")(E);
       },
       u"<p><b>one&nbsp;</b>x<b>&nbsp;two</b></p>", 1},
  };
  for (const FormatCase& c : cases) {
    Run(c);
  }
  // Nothing changed before the typing.
  LoadBody(u"<p>one&nbsp; two</p>");
  editor->CarettoElement(Text(0), 5, true, false);
  moved = 0;
  editor->TextStyle.SetBold(true);
  EXPECT_EQ(BodyHTML(), u"<p>one&nbsp; two</p>");
  EXPECT_EQ(editor->History->Count(), 0);
  // The value is held in the record with fStyleChanged set. The caret event is raised although the
  // caret has not moved, so that listeners can show the new style.
  EXPECT_TRUE(editor->TextStyle.fStyleChanged);
  EXPECT_EQ(moved, 1);
}

// A text emptied by Delete shows no run: the caret stands in it as between
// blanks, so Ctrl+B, Ctrl+I and Ctrl+U wait for the typing there rather
// than styling the text node itself (a style nothing shows or saves); the
// typed text takes the inline element, in a cell as in a paragraph.
TEST_F(TextStyleTest, AStyleInAnEmptiedTextWaitsForTheTyping) {
  // Empty prepares the state and leaves the caret in it. Emptied is the body before typing, and
  // Typed is the body afterwards with a mark where the typed text, plain or wrapped, goes.
  struct Way {
    const char16_t* Name;
    const char16_t* Fixture;
    std::function<void()> Empty;  // leaves the caret in the emptied text
    const char16_t *Emptied, *Typed;  // "{}" stands for the typed part
  };
  const Way ways[] = {
      {u"a cell emptied by Delete", u"<table><tr><td>x</td><td>z</td></tr></table>",
       [this] {
         editor->CarettoElement(TextOf(u"x"), 1, true, false);
         SendPress(form.get(), Key(vkDelete));
         ASSERT_EQ(editor->CurrentText()->Content(), u"");
       },
       u"<table><tbody><tr><td></td><td>z</td></tr></tbody></table>",
       u"<table><tbody><tr><td>{}</td><td>z</td></tr></tbody></table>"},
      {u"a cell's placeholder", u"<table><tr><td>x</td><td>z</td></tr></table>",
       [this] {
         // Here the caret stands behind the x and Backspace removes it, which leaves a no-break
         // space as placeholder instead of an empty text. Typing must replace that placeholder,
         // not add to it.
         editor->CarettoElement(TextOf(u"x"), 2, true, false);
         SendPress(form.get(), Key(vkBack));
         ASSERT_EQ(editor->CurrentText()->Content(), u"\u00A0");
       },
       u"<table><tbody><tr><td>&nbsp;</td><td>z</td></tr></tbody></table>",
       u"<table><tbody><tr><td>{}</td><td>z</td></tr></tbody></table>"},
      {u"an emptied paragraph", u"<p>x</p><p>z</p>",
       [this] {
         // This row empties the text directly instead of by a key, so the paragraph holds a truly
         // empty text and not the no-break space that the last row gets.
         TTextElement* t = TextOf(u"x");
         t->SetAndPrepareContent(String());
         editor->Refresh(false);
         editor->CarettoElement(t, 1, true, false);
         ASSERT_FALSE(t->IsLineElement());
       },
       u"<p></p><p>z</p>", u"<p>{}</p><p>z</p>"},
      {u"a placeholder paragraph", u"<p>z</p><p>x</p>",
       [this] {
         editor->CarettoElement(TextOf(u"x"), 1, true, false);
         SendPress(form.get(), Key(vkDelete));
         ASSERT_EQ(editor->CurrentText()->Content(), u"\u00A0");
       },
       u"<p>z</p><p>&nbsp;</p>", u"<p>z</p><p>{}</p>"},
  };
  // The member pointer lets one loop read back whichever of the three styles the key has toggled.
  const struct {
    uint16_t Key;
    const char16_t* Tag;
    bool (THtEditorTextStyle::*Read)() const;
  } commands[] = {{'B', u"b", &THtEditorTextStyle::Bold},
                  {'I', u"i", &THtEditorTextStyle::Italic},
                  {'U', u"u", &THtEditorTextStyle::Underline}};
  auto filled = [](const String& Html, const String& Part) {
    // The result of find is used unchecked, so every Typed string has to contain the "{}" mark.
    String r = Html;
    return r.replace(r.find(u"{}"), 2, Part);
  };
  for (const Way& w : ways) {
    for (const auto& c : commands) {
      // One press sets the pending style and a second takes it back, so after two presses the
      // typed text must come out without any element.
      for (int presses : {1, 2}) {
        SCOPED_TRACE(StringToUTF8(String(w.Name) + u", Ctrl+" + Char(c.Key) + u" x" + Char(u'0' + presses)));
        InputState().Reset();
        LoadBody(w.Fixture);
        editor->SetFocus();
        w.Empty();
        // A failed ASSERT inside the lambda only leaves the lambda. Without this check the test
        // would go on from a state that was never reached.
        if (HasFatalFailure()) return;
        ASSERT_EQ(BodyHTML(), w.Emptied);
        // Emptying the text may itself have added states, so the count is taken here and later
        // checks compare against it, not against 0.
        const int states = editor->History->Count();
        for (int i = 0; i < presses; ++i) SendPress(form.get(), Ctrl(c.Key));
        // Nothing changes before the typing; the style waits in the record.
        EXPECT_EQ(BodyHTML(), w.Emptied);
        EXPECT_EQ(editor->History->Count(), states);
        EXPECT_EQ((editor->TextStyle.*c.Read)(), presses == 1);
        for (const Press& p : Typed(u"ab")) SendPress(form.get(), p);
        const String ab = presses == 1 ? u"<" + String(c.Tag) + u">ab</" + c.Tag + u">" : String(u"ab");
        EXPECT_EQ(BodyHTML(), filled(w.Typed, ab));
        EXPECT_EQ(Reread(BodyHTML()), BodyHTML());
        // The current text holds just the typed characters, which shows that a placeholder is
        // gone, and position 3 is the one behind the second character.
        EXPECT_EQ(editor->CurrentText()->Content(), u"ab");
        EXPECT_EQ(editor->Caret.CurrentChar, 3);
        EXPECT_EQ(editor->History->Count(), states + 1);
        // One undo takes back both the typing and the inline element, but not the emptying that
        // came before.
        editor->Undo();
        EXPECT_EQ(BodyHTML(), w.Emptied);
        InputState().Reset();
      }
    }
  }
  // The span styles wait there too, instead of going on the text node.
  LoadBody(u"<table><tr><td>x</td><td>z</td></tr></table>");
  editor->SetFocus();
  // The lambda looks its text up by content each time, so it works on the newly loaded document as
  // well.
  ways[0].Empty();
  editor->TextStyle.SetColor(0xFFFF0000);
  EXPECT_EQ(BodyHTML(), ways[0].Emptied);
  for (const Press& p : Typed(u"ab")) SendPress(form.get(), p);
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td><span style=\"color: #ff0000\">ab</span></td><td>z</td></tr></tbody>"
                        u"</table>");
  InputState().Reset();
}

TEST_F(TextStyleTest, FontSizeValueInUnits) {
  LoadBody(u"<p>abc</p><p style=\"font-size:0\"><span>x</span></p>");
  editor->CarettoElement(Text(0), 2, true, false);
  THtEditorTextStyle& s = editor->TextStyle;
  struct Case {
    TMeasureUnit Unit;
    float Expected;
  } cases[] = {{muPX, 16}, {muPt, 12}, {muMM, 16 * 25.4f / 96}, {muIN, 16.0f / 96}, {muCM, 16 * 2.54f / 96},
               {muPC, 1}, {muEM, 1}, {muEX, 16.0f / 11},
               // An inherited size has no percentage base.
               {muPercent, 0}};
  // The inherited size is 16px, converted at 96 pixels to the inch: 16 * 72 / 96 gives 12 points,
  // and 16 / 16 gives 1 pica. For em the base is the parent's size, also 16, hence 1.
  for (const Case& c : cases) EXPECT_NEAR(s.GetFontSizeValue(c.Unit), c.Expected, 1e-3) << StringToUTF8(EnumName(c.Unit));
  // Zero bases give 0, never an infinite or undefined value.
  editor->CarettoElement(TextOf(u"x"), 1, true, false);
  // The span inherits a size of 0, so the base for em is 0 as well and a plain division would be 0
  // / 0. The answer must be a finite number in all these units, and 0 for em.
  for (TMeasureUnit u : {muEM, muPercent, muPt, muREM}) {
    const float v = s.GetFontSizeValue(u);
    EXPECT_TRUE(std::isfinite(v)) << StringToUTF8(EnumName(u));
  }
  EXPECT_EQ(s.GetFontSizeValue(muEM), 0);
  // A size that is not finite cannot be written as CSS, so both setters must leave the document as
  // it is.
  s.SetFontSize(std::nanf(""));
  s.SetFontSizeValue(INFINITY, muPt);
  EXPECT_EQ(BodyHTML(), u"<p>abc</p><p style=\"font-size:0\"><span>x</span></p>");
}

TEST_F(TextStyleTest, WithoutACaretElementTheValueWaits) {
  LoadBody(u"<p>abc</p>");
  ASSERT_EQ(editor->Current(), nullptr);
  THtEditorTextStyle& s = editor->TextStyle;
  // The inner catch checks the message and throws the exception on, because EXPECT_THROW can only
  // check the type. Reading a size in units needs an element to measure against, while the setters
  // below manage without one.
  EXPECT_THROW(
      try { s.GetFontSizeValue(muPt); } catch (const EHtmlEditorException& e) {
        EXPECT_EQ(e.Message(), u"Editor selection is empty");
        throw;
      },
      EHtmlEditorException);
  const std::function<void()> setters[] = {
      [&] { s.SetBold(true); },          [&] { s.SetItalic(true); },       [&] { s.SetUnderline(true); },
      [&] { s.SetStrikeOut(true); },     [&] { s.SetSubscript(true); },    [&] { s.SetSuperScript(true); },
      [&] { s.SetColor(0xFF112233); },   [&] { s.SetBGColor(0xFF445566); }, [&] { s.SetFontName(u"Alpha"); },
      [&] { s.SetFontSize(21); },        [&] { s.SetTextTransform(cttCapitalize); },
  };
  for (const auto& set : setters) {
    // The flag stays set once a setter has run, so it is cleared before each one to show that this
    // very setter sets it again.
    s.fStyleChanged = false;
    moved = 0;
    set();
    EXPECT_TRUE(s.fStyleChanged);
    EXPECT_EQ(moved, 1);
  }
  // Subscript and superscript are both on here: while the values only wait, one does not clear the
  // other. On a selection, setting superscript replaces an existing sub element.
  EXPECT_TRUE(s.Bold() && s.Italic() && s.Underline() && s.StrikeOut() && s.Subscript() && s.SuperScript());
  EXPECT_EQ(s.Color(), 0xFF112233u);
  EXPECT_EQ(s.BGColor(), 0xFF445566u);
  EXPECT_EQ(s.FontName(), u"Alpha");
  EXPECT_EQ(s.FontSize(), 21);
  EXPECT_EQ(s.TextTransform(), cttCapitalize);
  EXPECT_EQ(BodyHTML(), u"<p>abc</p>");
  EXPECT_EQ(editor->History->Count(), 0);
}

TEST_F(TextStyleTest, AnExceptionInsideTheBracketStillEndsIt) {
  // The fixture's helpers work through the editor member, so the throwing editor takes its place
  // there and is set up by hand. Between these two steps the member points to a freed object and
  // must not be used.
  FreeObject(editor);
  auto* ed = NewObject<TThrowingEditor>(form.get());
  editor = ed;
  editor->SetCanvasClass(TProbeCanvas::StaticClass());
  editor->DocumentClass = DocumentClassOf<TCountingDocument>();
  editor->SetBounds(0, 0, 400, 300);
  editor->SetParent(form.get());
  LoadBody(u"<p>one two three</p>");
  editor->CarettoElement(Text(0), 6, true, false);
  // The snapshot's SetModified passes, the wrapping's throws.
  ed->ThrowAt = 2;
  // The exception has to reach the caller, yet the caret must be enabled again and no selection
  // may be left behind. Otherwise the editor would stay unusable after one refused change.
  EXPECT_THROW(editor->TextStyle.SetBold(true), Exception);
  EXPECT_FALSE(editor->CaretDisabled());
  EXPECT_TRUE(editor->Selection()->Empty());
}

TEST_F(TextStyleTest, ImageAlignment) {
  struct Case {
    // Left and right write both the align attribute and a float into the image's style. Centre has
    // no float to write, so the expected body equals the fixture.
    THAlign Align;
    const char16_t* Expected;
  } cases[] = {
      {thLeft, u"<p>a<img align=\"left\" src=\"i.png\" style=\"width:10px;height:10px;float:left;\"/>b</p>"},
      {thRight, u"<p>a<img align=\"right\" src=\"i.png\" style=\"width:10px;height:10px;float:right;\"/>b</p>"},
      {thCenter, u"<p>a<img src=\"i.png\" style=\"width:10px;height:10px\"/>b</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(EnumName(c.Align)));
    LoadBody(u"<p>a<img src=\"i.png\" style=\"width:10px;height:10px\">b</p>");
    TElement* img = ByTag(u"img");
    editor->CarettoElement(img, 1, true, false);
    const THAlign para = editor->TextStyle.Alignment();
    editor->TextStyle.SetAlignment(c.Align);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    // With the caret on an image the setter changes the image alone, and Alignment still reports
    // the value read before. The history gets its one state even for centre, where the saved body
    // does not change.
    EXPECT_EQ(editor->TextStyle.Alignment(), para);
    EXPECT_EQ(editor->History->Count(), 1);
  }
}

// The empty div has no text to wrap, so the setter writes to the element's own style attribute.
// Turning bold off removes the font-weight entry again instead of writing a normal weight, and
// each call is a history state of its own.
TEST_F(TextStyleTest, BoldOnABlockCaretElement) {
  LoadBody(u"<p>a</p><div style=\"height:20px\"></div>");
  TElement* div = ByTag(u"div");
  editor->CarettoElement(div, 1, true, false);
  ASSERT_EQ(editor->Current(), div);
  editor->TextStyle.Assign(div);
  editor->TextStyle.SetBold(true);
  EXPECT_EQ(BodyHTML(), u"<p>a</p><div style=\"height:20px;font-weight:bold;\"></div>");
  // Checks the style in effect as well as the markup, since a changed attribute alone would not
  // show that the element was styled anew.
  EXPECT_TRUE(div->FStyle->TextStyle().Contains(hfsBold));
  editor->TextStyle.SetBold(false);
  EXPECT_EQ(BodyHTML(), u"<p>a</p><div style=\"height:20px;\"></div>");
  EXPECT_EQ(editor->History->Count(), 2);
}

// The property is cleared from the elements below the caret element at every depth, while the div
// keeps its own green. Other properties such as margin stay, and a style that held nothing else
// remains as an empty attribute. All removals form one history state, so a single undo brings back
// the original text of each attribute.
TEST_F(TextStyleTest, ClearCSSInsideTheCaretElement) {
  LoadBody(u"<div style=\"color:green\"><p style=\"color:red;margin:0\">a</p><p><span style=\"color:blue\">b</span>"
           u"</p></div>");
  TElement* div = ByTag(u"div");
  editor->CarettoElement(div, 1, true, false);
  ASSERT_EQ(editor->Current(), div);
  editor->TextStyle.ClearCSS(u"color");
  EXPECT_EQ(BodyHTML(),
            u"<div style=\"color:green\"><p style=\"margin:0;\">a</p><p><span style=\"\">b</span></p></div>");
  EXPECT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<div style=\"color:green\"><p style=\"color:red;margin:0\">a</p><p><span "
                        u"style=\"color:blue\">b</span></p></div>");
}

// Position 4 is behind "abc", so the split makes a new paragraph with only a placeholder in it.
// Its alignment is written as an inline style whether the old paragraph had it from an enclosing
// div or from its align attribute.
TEST_F(TextStyleTest, EnterKeepsTheParagraphAlignment) {
  editor->fPreserveStyleOnNewBlock = true;
  struct Case {
    const char16_t *Fixture, *Expected;
  } cases[] = {
      {u"<div style=\"text-align:center\"><p>abc</p></div>",
       u"<div style=\"text-align:center\"><p>abc</p><p style=\"text-align:center;\">&nbsp;</p></div>"},
      {u"<p align=\"center\">abc</p>", u"<p align=\"center\">abc</p><p style=\"text-align:center;\">&nbsp;</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Fixture));
    LoadBody(c.Fixture);
    editor->CarettoElement(Text(0), 4, true, false);
    const THAlign align = editor->TextStyle.Alignment();
    moved = 0;
    editor->SplitBlockAtCursor(true);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    // Only a lower bound: the split may raise the caret event more than once on its way.
    EXPECT_GE(moved, 1);
    EXPECT_EQ(editor->TextStyle.Alignment(), align);
  }
}

// The names contain characters that end a CSS string, a declaration, an attribute or a style
// element. Reading FontFamily back must give the exact name, so whatever quoting is written has to
// be undone on reading.
TEST_F(TextStyleTest, FontNamesThatNeedQuoting) {
  for (const char16_t* name : {u"O'Brien Sans", u"Times \"New\" Roman", u"a;b</style><b>x", u"back\\slash"}) {
    SCOPED_TRACE(StringToUTF8(name));
    LoadBody(u"<p>one two three</p>");
    editor->CarettoElement(Text(0), 6, true, false);
    editor->TextStyle.SetFontName(name);
    TElement* span = ByTag(u"span");
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->FStyle->FontFamily(), String(name));
    // The third name contains a b tag. Finding no such element shows that the name stayed inside
    // the attribute value.
    EXPECT_EQ(ByTag(u"b"), nullptr);
    // The document reads back as the same tree.
    const String html = BodyHTML();
    // Loading replaces the document, so the saved text is compared with what the newly parsed tree
    // writes. A name that was quoted wrongly would come back changed or cut short.
    LoadBody(html);
    EXPECT_EQ(BodyHTML(), html);
  }
}

}  // namespace ht::test
