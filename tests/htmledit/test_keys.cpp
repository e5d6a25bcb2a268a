// The keyboard map through the form's real routing: presses injected into
// the headless platform, split by the form into key-code and character
// events, delivered to the focused editor.
#include <algorithm>

#include "editor/hteditcontext/hteditcontext.h"
#include "format_test_util.h"
#include "clip_test_util.h"
#include "key_test_util.h"
#include "framework/clipboard.h"
#include "framework/inputstate.h"
#include "htmldraw/dom/document.h"
#include "htplatform/clipboard.h"

namespace ht::test {

namespace {

// A fixture, a caret or a selection, presses, and what they leave: the
// body, the caret (its text's content and position) and the selected text.
struct KeyCase {
  // Goes into SCOPED_TRACE in Run, so a failed row of a table is reported by name.
  const char16_t* Name;
  // HTML as it is loaded. What comes back from BodyHTML is the serialised form, which can differ
  // without any key being pressed: a loaded table gains a tbody.
  const char16_t* Fixture;
  // Text index and position of the start, then of the end. Positions count from 1 and lie before a
  // character, and the end is exclusive: {0, 2, 0, 4} over "abcd" selects "bc". Left as {} when
  // the case has just a caret.
  TextRange Sel;
  int CaretText, CaretChar;  // -1: caret at the start of the selection
  std::vector<Press> Keys;
  // Run compares this for each case without a null check, so it has to be given, unlike the three
  // fields after it.
  const char16_t* Expected;
  const char16_t* CaretContent;  // nil: not checked
  // Positions start at 1, which leaves -1 free to mean that the caret is not looked at. The caret
  // after the last character of "ab" is at 3.
  int CaretAt;                   // -1: not checked
  const char16_t* Selected;      // nil: not checked; "": nothing selected
};

}  // namespace

// Gives each test a focused editor, an empty clipboard and no keys held. A test either fills a
// table of KeyCase rows and hands them to Run, or drives the form step by step with Send,
// DispatchKeyDown or the platform's own KeyDown and KeyUp where the order of presses and releases
// matters.
class KeysTest : public FormatTest {
 protected:
  // The base runs first here and last in TearDown, so the editor and form are used within the base
  // fixture's lifetime.
  void SetUp() override {
    FormatTest::SetUp();
    // The input state is reached through a global function and not through the fixture, so a
    // modifier left down by one test could otherwise count as held in the next.
    InputState().Reset();
    SetClipboard(nullptr);
    // Presses are sent to the form, which passes them to whichever control has the focus; without
    // this the editor would not get them.
    editor->SetFocus();
  }
  void TearDown() override {
    InputState().Reset();
    FormatTest::TearDown();
  }
  void Send(const Press& P) { SendPress(form.get(), P); }
  // Sends the presses one after another, each complete before the next, so later ones act on the
  // caret, selection and body the earlier ones left.
  void Send(const std::vector<Press>& Keys) {
    for (const Press& p : Keys) Send(p);
  }
  // Plays one case from a fresh body to the checks. The body is loaded before the caret is placed,
  // because places are given as indexes into its texts. Editor settings are not touched, so an
  // option a test sets before calling Run stays in force, which the Enter and Tab tests rely on.
  void Run(const KeyCase& c) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    InputState().Reset();
    LoadBody(c.Fixture);
    // Only the name, fixture, selection and caret are handed on; the presses and the expected
    // results stay with Run, so the remaining fields are filled with nulls and a zero.
    Place({c.Name, c.Fixture, c.Sel, c.CaretText, c.CaretChar, nullptr, nullptr, 0});
    Send(c.Keys);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    if (c.CaretContent) {
      // Guards the CurrentText() call that follows. A failure leaves Run at once and skips the
      // rest of this case's checks, but the caller's loop still goes on to the next case.
      ASSERT_TRUE(editor->CurrentIsText());
      EXPECT_EQ(editor->CurrentText()->Content(), String(c.CaretContent));
    }
    if (c.CaretAt >= 0) {
      EXPECT_EQ(editor->Caret.CurrentChar, c.CaretAt);
    }
    // A null pointer skips the check, while an empty string is a real expectation: it is compared
    // and demands that nothing is selected.
    if (c.Selected) {
      EXPECT_EQ(SelectedText(), String(c.Selected));
    }
  }
  // The marker text lets a test tell a clipboard without text from the text it expects, so
  // "nothing was copied" can be checked with the same comparison.
  String Clip() { return THtClipboard::HasText() ? THtClipboard::GetText() : String(u"<empty>"); }
};

// One press reaches the editor as two events, and each makes its own undo step. Here they are
// dispatched apart to see the state between them: "abcdef" loses "bcd" to the key code and becomes
// "aef", then the character makes it "axef".
TEST_F(KeysTest, TypingOverASelectionIsTwoUndoSteps) {
  LoadBody(u"<p>abcdef</p>");
  Place({u"", u"", {0, 2, 0, 5}, -1, 0, nullptr, nullptr, 0});
  // The key-code event deletes the selection, the character event types.
  form->DispatchKeyDown('X', 0, {});
  EXPECT_EQ(BodyHTML(), u"<p>aef</p>");
  // A key code of 0 makes this a pure character event. It types at the caret the deletion left,
  // between "a" and "ef".
  form->DispatchKeyDown(0, u'x', {});
  EXPECT_EQ(BodyHTML(), u"<p>axef</p>");
  // One step for the deletion and one for the character, which the two undos below take back in
  // reverse order.
  EXPECT_EQ(editor->History->Count(), 2);
  Send(Ctrl('Z'));
  EXPECT_EQ(BodyHTML(), u"<p>aef</p>");
  Send(Ctrl('Z'));
  EXPECT_EQ(BodyHTML(), u"<p>abcdef</p>");
  // Ctrl+F4 must neither edit nor disturb the history: both undone steps have to be still there to
  // redo.
  Send(Key(vkF(4), {ssCtrl}));
  EXPECT_EQ(BodyHTML(), u"<p>abcdef</p>");
  EXPECT_TRUE(editor->CanRedo());
}

// Ctrl+Y and Ctrl+Shift+Z redo; the keys held for Ctrl+Shift+Z, released,
// set no direction and leave the redo stack as it is.
TEST_F(KeysTest, RedoShortcuts) {
  // The same edits are redone in two ways, so both rows share the body of the loop and differ just
  // in how the redo is pressed.
  struct Case {
    const char16_t* Name;
    bool WithShift;  // Ctrl+Shift+Z pressed as a user does: Ctrl, Shift, Z
  } cases[] = {{u"Ctrl+Y", false}, {u"Ctrl+Shift+Z", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    InputState().Reset();
    LoadBody(u"<p>ab</p>");
    // Position 3 is the end of "ab", so the three edits are "c" appended, a new paragraph, and "d"
    // typed into it.
    editor->CarettoElement(Text(0), 3, true, false);
    Send(Typed(u"c"));
    Send(Key(vkReturn));
    Send(Typed(u"d"));
    // Kept so that the state after the redos can be compared with the state before the undos.
    const String done = BodyHTML();
    ASSERT_EQ(done, u"<p>abc</p><p>d</p>");
    Send(Ctrl('Z'));
    Send(Ctrl('Z'));
    EXPECT_EQ(BodyHTML(), u"<p>abc</p>");
    // Two redos answer the two undos above: the first brings back the paragraph, the second the
    // "d".
    for (int i = 0; i < 2; ++i) {
      if (c.WithShift) {
        // Pressed key by key because the releases matter. Ctrl and Shift going down and up alone
        // set a block's direction, so the Z between them has to cancel that. A direction set after
        // the first pass would be an edit of its own, made while one step is still waiting to be
        // redone.
        HP().KeyDown(form.get(), vkLControl, 0, {});
        HP().KeyDown(form.get(), vkLShift, 0, {ssCtrl});
        HP().KeyDown(form.get(), 'Z', 0, {ssCtrl, ssShift});
        HP().KeyUp(form.get(), 'Z', 0, {ssCtrl, ssShift});
        HP().KeyUp(form.get(), vkLShift, 0, {ssCtrl, ssShift});
        HP().KeyUp(form.get(), vkLControl, 0, {ssCtrl});
      } else {
        Send(Ctrl('Y'));
      }
    }
    EXPECT_EQ(BodyHTML(), done);
    EXPECT_FALSE(editor->CanRedo());
    // Undoing once after the redos takes back just the "d", which shows that they were restored as
    // separate steps. The emptied paragraph holds a no-break space.
    Send(Ctrl('Z'));
    EXPECT_EQ(BodyHTML(), u"<p>abc</p><p>&nbsp;</p>");
    EXPECT_TRUE(editor->CanRedo());
  }
}

TEST_F(KeysTest, ShortcutsFireOnlyUnderTheirModifiers) {
  // With the caret at 2 in "ab", one inserted character leaves it at 3 and two at 4. Typed returns
  // a list, so Typed(u"x")[0] takes its single press to follow a shortcut in the same row. In
  // "Ctrl+B then typing" nothing is selected, so the whole word at the caret turns bold and the
  // "x" joins it.
  const KeyCase cases[] = {
      // Shift held while typing selects nothing that the next key would replace.
      {u"capitals", u"<p>ab</p>", {}, 0, 2, Typed(u"XYz"), u"<p>aXYzb</p>", nullptr, 5, u""},
      {u"Ctrl+3 and Ctrl+4", u"<p>ab</p>", {}, 0, 2, {Ctrl('3'), Ctrl('4')}, u"<p>ab</p>", u"ab", 2, nullptr},
      {u"left Alt+Ctrl+C", u"<p>ab</p>", {}, 0, 2, {CtrlAlt('C')}, u"<p>a\u00A9b</p>", nullptr, 3, nullptr},
      {u"AltGr+C copies", u"<p>ab</p>", {0, 1, 0, 3}, -1, 0, {AltGr('C')}, u"<p>ab</p>", nullptr, -1, u"ab"},
      {u"left Alt+Ctrl+R and T", u"<p>ab</p>", {}, 0, 2, {CtrlAlt('R'), CtrlAlt('T')}, u"<p>a\u00AE&TRADE;b</p>",
       nullptr, 4, nullptr},
      {u"AltGr+T types its text", u"<p>ab</p>", {}, 0, 2, {AltGr('T', u"\u0167")}, u"<p>a\u0167b</p>", nullptr, 3,
       nullptr},
      {u"Ctrl+Alt+full stop", u"<p>ab</p>", {}, 0, 2, {CtrlAlt(vkPeriod)}, u"<p>a\u2026b</p>", nullptr, 3, nullptr},
      {u"Ctrl+minus", u"<p>ab</p>", {}, 0, 2, {Ctrl(vkMinus)}, u"<p>a\u2013b</p>", nullptr, 3, nullptr},
      {u"Ctrl+Alt+minus", u"<p>ab</p>", {}, 0, 2, {CtrlAlt(vkMinus)}, u"<p>a\u2014b</p>", nullptr, 3, nullptr},
      {u"Ctrl+Alt+numeric-pad minus", u"<p>ab</p>", {}, 0, 2, {CtrlAlt(vkSubtract)}, u"<p>a\u2014b</p>", nullptr, 3,
       nullptr},
      {u"Shift+numeric-pad minus", u"<p>ab</p>", {}, 0, 2, {{vkSubtract, {ssShift}, u"-"}}, u"<p>a\u2013b</p>",
       nullptr, 3, nullptr},
      {u"numeric-pad minus alone types", u"<p>ab</p>", {}, 0, 2, {{vkSubtract, {}, u"-"}}, u"<p>a-b</p>", nullptr,
       3, nullptr},
      {u"Shift+minus key types", u"<p>ab</p>", {}, 0, 2, {{vkMinus, {ssShift}, u"_"}, {vkMinus, {ssShift}, u"-"}},
       u"<p>a_-b</p>", nullptr, 4, nullptr},
      // (Between two characters the text keeps an ordinary space.)
      {u"Ctrl+Shift+Space", u"<p>ab</p>", {}, 0, 3, {CtrlShift(vkSpace)}, u"<p>ab&nbsp;</p>", u"ab\u00A0", 4,
       nullptr},
      {u"Ctrl+Space", u"<p>ab</p>", {}, 0, 2, {Ctrl(vkSpace)}, u"<p>ab</p>", nullptr, 2, nullptr},
      {u"Ctrl+B then typing", u"<p>ab</p>", {}, 0, 2, {Ctrl('B'), Typed(u"x")[0]}, u"<p><b>axb</b></p>", nullptr,
       -1, nullptr},
      {u"Ctrl+Alt+B is no shortcut", u"<p>ab</p>", {}, 0, 2, {CtrlAlt('B'), Typed(u"x")[0]}, u"<p>axb</p>", nullptr,
       -1, nullptr},
      {u"Ctrl+Shift+A upper-cases", u"<p>ab cd</p>", {0, 1, 0, 3}, -1, 0, {CtrlShift('A')},
       u"<p><span style=\"text-transform: upper-case\">ab</span> cd</p>", nullptr, -1, nullptr},
      {u"Ctrl+Shift+K lower-cases", u"<p>ab cd</p>", {0, 1, 0, 3}, -1, 0, {CtrlShift('K')},
       u"<p><span style=\"text-transform: lower-case\">ab</span> cd</p>", nullptr, -1, nullptr},
      {u"Ctrl+I and Ctrl+U", u"<p>ab cd</p>", {0, 1, 0, 3}, -1, 0, {Ctrl('I'), Ctrl('U')},
       u"<p><i><u>ab</u></i> cd</p>", nullptr, -1, nullptr},
      {u"Ctrl+Shift+plus and Ctrl+plus", u"<p>ab cd</p>", {0, 1, 0, 3}, -1, 0, {CtrlShift(vkEqual)},
       u"<p><sup>ab</sup> cd</p>", nullptr, -1, nullptr},
      {u"Ctrl+plus", u"<p>ab cd</p>", {0, 1, 0, 3}, -1, 0, {Ctrl(vkEqual)}, u"<p><sub>ab</sub> cd</p>", nullptr, -1,
       nullptr},
  };
  // Run reloads the body and clears the held keys for each row, so a row does not depend on the
  // ones before it.
  for (const KeyCase& c : cases) Run(c);
}

// The block shortcuts reach the block commands; Ctrl with the left Alt
// chooses headings where Ctrl alone chooses line heights.
TEST_F(KeysTest, BlockShortcutsReachTheBlockCommands) {
  // The rows have a caret and no selection, yet the whole block changes. Alignment and line height
  // go into the block's style, and Ctrl+L also replaces an existing align attribute. The digits
  // differ by modifier: Ctrl+2 gives a line height of 200%, Ctrl+Alt+2 turns the paragraph into an
  // h2. Ctrl+M turns the caret's paragraph into a blockquote and Ctrl+Shift+M takes that back.
  const KeyCase cases[] = {
      {u"Ctrl+E", u"<p>ab</p>", {}, 0, 1, {Ctrl('E')}, u"<p style=\"text-align:center;\">ab</p>", nullptr, -1,
       nullptr},
      {u"Ctrl+L", u"<p align=\"right\">ab</p>", {}, 0, 1, {Ctrl('L')}, u"<p style=\"text-align:left;\">ab</p>",
       nullptr, -1, nullptr},
      {u"Ctrl+R", u"<p>ab</p>", {}, 0, 1, {Ctrl('R')}, u"<p style=\"text-align:right;\">ab</p>", nullptr, -1,
       nullptr},
      {u"Ctrl+2", u"<p>ab</p>", {}, 0, 1, {Ctrl('2')}, u"<p style=\"line-height:200%;\">ab</p>", nullptr, -1,
       nullptr},
      {u"Ctrl+5", u"<p>ab</p>", {}, 0, 1, {Ctrl('5')}, u"<p style=\"line-height:150%;\">ab</p>", nullptr, -1,
       nullptr},
      {u"Ctrl+1", u"<p>ab</p>", {}, 0, 1, {Ctrl('1')}, u"<p style=\"line-height:100%;\">ab</p>", nullptr, -1,
       nullptr},
      {u"left Alt+Ctrl+2", u"<p>ab</p>", {}, 0, 1, {CtrlAlt('2')}, u"<h2>ab</h2>", nullptr, -1, nullptr},
      {u"left Alt+Ctrl+3", u"<p>ab</p>", {}, 0, 1, {CtrlAlt('3')}, u"<h3>ab</h3>", nullptr, -1, nullptr},
      {u"left Alt+Ctrl+5", u"<p>ab</p>", {}, 0, 1, {CtrlAlt('5')}, u"<h5>ab</h5>", nullptr, -1, nullptr},
      {u"Ctrl+M then Ctrl+Shift+M", u"<p>a</p><p>b</p>", {}, 1, 1, {Ctrl('M'), CtrlShift('M')},
       u"<p>a</p><p>b</p>", nullptr, -1, nullptr},
      {u"Ctrl+M", u"<p>a</p><p>b</p>", {}, 1, 1, {Ctrl('M')},
       u"<p>a</p><blockquote style=\"margin-right:0px;\">b</blockquote>", nullptr, -1, nullptr},
  };
  for (const KeyCase& c : cases) Run(c);
}

// For each fixture the plain sequence is tried first and must act; then come sequences that look
// like it and must not. The left Shift gives ltr, the right one rtl. The block that gets the style
// is the paragraph, the whole list for a caret in an item, and the whole table for a caret in a
// cell.
TEST_F(KeysTest, CtrlShiftSetsTheDirectionOfTheCaretsBlock) {
  struct Case {
    const char16_t* Fixture;
    int Text;
    // The key code of one particular Shift key, since the side decides the direction.
    uint16_t ShiftKey;
    const char16_t* Expected;
  } cases[] = {
      {u"<p>ab</p>", 0, vkLShift, u"<p style=\"direction:ltr;\">ab</p>"},
      {u"<p>ab</p>", 0, vkRShift, u"<p style=\"direction:rtl;\">ab</p>"},
      {u"<ul><li>ab</li></ul>", 0, vkRShift, u"<ul style=\"direction:rtl;\"><li>ab</li></ul>"},
      {u"<table><tr><td>ab</td></tr></table>", 0, vkLShift,
       u"<table style=\"direction:ltr;\"><tbody><tr><td>ab</td></tr></tbody></table>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Expected));
    InputState().Reset();
    LoadBody(c.Fixture);
    // Read back after loading, because the serialised table already differs from the fixture by
    // its tbody.
    const String before = BodyHTML();
    editor->CarettoElement(Text(c.Text), 1, true, false);
    // Ctrl, then Shift: nothing while they are held; the release acts.
    HP().KeyDown(form.get(), vkLControl, 0, {});
    // The modifiers passed with a press leave out the key being pressed, while those passed with
    // its release still include it: Shift goes down with {ssCtrl} and comes up with {ssCtrl,
    // ssShift}.
    HP().KeyDown(form.get(), c.ShiftKey, 0, {ssCtrl});
    EXPECT_EQ(BodyHTML(), before);
    HP().KeyUp(form.get(), c.ShiftKey, 0, {ssCtrl, ssShift});
    HP().KeyUp(form.get(), vkLControl, 0, {ssCtrl});
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    // The direction is a single step, so the one undo below restores the whole body.
    EXPECT_EQ(editor->History->Count(), 1);
    Send(Ctrl('Z'));
    EXPECT_EQ(BodyHTML(), before);
    // Shift alone, or pressed before Ctrl, sets nothing.
    HP().KeyPress(form.get(), c.ShiftKey, {});
    HP().KeyUp(form.get(), c.ShiftKey, 0, {ssShift});
    // Shift goes down first and Ctrl is released first, the reverse of the sequence that acts. The
    // body is not compared here: this sequence and the two after it are judged together at the end
    // of the loop.
    HP().KeyDown(form.get(), c.ShiftKey, 0, {});
    HP().KeyDown(form.get(), vkLControl, 0, {ssShift});
    HP().KeyUp(form.get(), vkLControl, 0, {ssShift, ssCtrl});
    HP().KeyUp(form.get(), c.ShiftKey, 0, {ssShift});
    // A word selected with Ctrl+Shift+Left (or any key between) neither.
    editor->CarettoElement(Text(c.Text), 3, true, false);
    HP().KeyDown(form.get(), vkLControl, 0, {});
    HP().KeyDown(form.get(), c.ShiftKey, 0, {ssCtrl});
    // A third key pressed while both are held makes the later releases count for nothing. From
    // position 3 the caret jumps to the start of the word.
    HP().KeyDown(form.get(), vkLeft, 0, {ssCtrl, ssShift});
    HP().KeyUp(form.get(), vkLeft, 0, {ssCtrl, ssShift});
    HP().KeyUp(form.get(), c.ShiftKey, 0, {ssCtrl, ssShift});
    HP().KeyUp(form.get(), vkLControl, 0, {ssCtrl});
    // Shows that the keys did reach the editor as a word selection, so the unchanged body further
    // down is not the result of lost presses.
    EXPECT_EQ(SelectedText(), u"ab");
    // Nor does a click while the keys are held (the floating bar, a
    // window of its own, is not wanted here).
    THtEditorOptions o = editor->Options();
    o.Exclude(eoSelectionToolbar);
    // The options are read as a value, changed and set again; altering the local copy alone would
    // leave the editor as it was.
    editor->SetOptions(o);
    HP().KeyDown(form.get(), vkLControl, 0, {});
    HP().KeyDown(form.get(), c.ShiftKey, 0, {ssCtrl});
    // The mouse goes straight to the editor, while the held keys come through the form. The click
    // has to cancel the direction just as another key does.
    editor->MouseDown(mbLeft, {ssCtrl, ssShift}, 2, 2);
    editor->MouseUp(mbLeft, {ssCtrl, ssShift}, 2, 2);
    HP().KeyUp(form.get(), c.ShiftKey, 0, {ssCtrl, ssShift});
    HP().KeyUp(form.get(), vkLControl, 0, {ssCtrl});
    EXPECT_EQ(BodyHTML(), before);
    // The one direction change was undone above, so anything left to undo would have been recorded
    // by the sequences that must do nothing.
    EXPECT_FALSE(editor->CanUndo());
  }
}

// Each press changes the scale by 0.1: from 1.0 up to 1.1, then two down to 0.9.
TEST_F(KeysTest, CtrlWithTheNumericPadZooms) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  Send(Ctrl(vkAdd));
  EXPECT_FLOAT_EQ(editor->ContentScale(), 1.1f);
  Send(Ctrl(vkSubtract));
  Send(Ctrl(vkSubtract));
  EXPECT_FLOAT_EQ(editor->ContentScale(), 0.9f);
  // Eight of these steps take 0.9 down to 0.1; the other four would pass zero and must stop at
  // that lower limit.
  for (int i = 0; i < 12; ++i) Send(Ctrl(vkSubtract));
  EXPECT_FLOAT_EQ(editor->ContentScale(), 0.1f);
  Send(Ctrl('0'));
  EXPECT_FLOAT_EQ(editor->ContentScale(), 1.0f);
  // Zooming changes nothing in the document.
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  // The scale belongs to the view, so there is no step for Undo to find.
  EXPECT_EQ(editor->History->Count(), 0);
}

TEST_F(KeysTest, SelectAllCopyAndCut) {
  LoadBody(u"<p>ab</p><p><b>cd</b></p>");
  editor->CarettoElement(Text(0), 1, true, false);
  Send(Ctrl('A'));
  EXPECT_TRUE(editor->Selection()->AllSelected());
  // The caret started in the plain "ab", so bold here means that the text style was read again
  // after the selection changed.
  EXPECT_TRUE(editor->TextStyle.Bold());  // read at the end of the document
  Send(Ctrl('C'));
  // With everything selected each paragraph, the last included, ends in a line break in the copied
  // text.
  EXPECT_EQ(Clip(), u"ab\r\ncd\r\n");
  // Emptied so that the text found next must come from Ctrl+Insert and is not left over from
  // Ctrl+C.
  SetClipboard(nullptr);
  Send(Ctrl(vkInsert));
  EXPECT_EQ(Clip(), u"ab\r\ncd\r\n");
  // Ctrl+X without a selection does nothing; with one it copies and deletes.
  LoadBody(u"<p>abcd</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  // Without this the earlier copy would still be there, and a Ctrl+X that copies nothing could not
  // be told from one that does.
  SetClipboard(nullptr);
  Send(Ctrl('X'));
  EXPECT_EQ(Clip(), u"<empty>");
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
  // From 2 to 4 in "abcd" is "bc". A selection inside one paragraph is copied without a line
  // break.
  Select({0, 2, 0, 4});
  Send(Ctrl('X'));
  EXPECT_EQ(Clip(), u"bc");
  EXPECT_EQ(BodyHTML(), u"<p>ad</p>");
  EXPECT_FALSE(editor->Selected());
}

// The first Shift move fixes the anchor and later ones move just the caret, so the selection can
// shrink and turn round. In the row that passes the anchor the caret goes from 3 to 4, back to 3
// and on to 2, which leaves "b" selected. In the last row the plain Right moves from 3 to 4, and
// the next Shift+Right starts from there and selects "d".
TEST_F(KeysTest, ShiftExtendsTheSelectionFromTheAnchor) {
  const KeyCase cases[] = {
      {u"Shift+Right twice", u"<p>abcdef</p>", {}, 0, 2, {Key(vkRight, {ssShift}), Key(vkRight, {ssShift})},
       u"<p>abcdef</p>", nullptr, 4, u"bc"},
      {u"then Shift+End", u"<p>abcdef</p>", {}, 0, 2, {Key(vkRight, {ssShift}), Key(vkEnd, {ssShift})},
       u"<p>abcdef</p>", nullptr, 7, u"bcdef"},
      {u"Shift+Home", u"<p>abcdef</p>", {}, 0, 4, {Key(vkHome, {ssShift})}, u"<p>abcdef</p>", nullptr, 1, u"abc"},
      {u"Shift+Left past the anchor", u"<p>abcdef</p>", {}, 0, 3,
       {Key(vkRight, {ssShift}), Key(vkLeft, {ssShift}), Key(vkLeft, {ssShift})}, u"<p>abcdef</p>", nullptr, 2,
       u"b"},
      {u"Ctrl+Shift+Right", u"<p>ab cd ef</p>", {}, 0, 1, {Key(vkRight, {ssShift, ssCtrl})}, u"<p>ab cd ef</p>",
       nullptr, -1, u"ab "},
      {u"Shift+Down", u"<p>abc</p><p>def</p>", {}, 0, 2, {Key(vkDown, {ssShift})}, u"<p>abc</p><p>def</p>",
       u"def", 2, u"bcd"},
      {u"without Shift the anchor goes", u"<p>abcdef</p>", {}, 0, 2,
       {Key(vkRight, {ssShift}), Key(vkRight), Key(vkRight, {ssShift})}, u"<p>abcdef</p>", nullptr, 5, u"d"},
  };
  for (const KeyCase& c : cases) {
    Run(c);
    // The anchor is looked for in the rows that expect selected text, since it is what a further
    // Shift move would extend from.
    if (c.Selected && *c.Selected) {
      EXPECT_NE(editor->ShiftElement, nullptr);
    }
  }
  // A plain move drops the anchor and the selection.
  Send(Key(vkLeft));
  EXPECT_EQ(editor->ShiftElement, nullptr);
  EXPECT_FALSE(editor->Selected());
  // Pages: forty 16 px lines in a 300 px view.
  String page;
  // The numbered lines make it visible in the selected text which lines a page move covered.
  for (int i = 0; i < 40; ++i) page += u"<p>p" + IntToStr(i) + u"</p>";
  LoadBody(page);
  editor->CarettoElement(Text(0), 1, true, false);
  Send(Key(vkNext, {ssShift}));
  const String down = SelectedText();
  // SelectedText puts nothing between paragraphs, unlike the text copied to the clipboard, so the
  // first three lines read as one run.
  EXPECT_EQ(down.substr(0, 6), u"p0p1p2");
  // The ten lines p0 to p9 make exactly 20 characters, so more than 20 means that the page move
  // passed at least ten lines.
  EXPECT_GT(down.size(), 20u);
  Send(Key(vkNext, {ssShift}));
  const String twice = SelectedText();
  EXPECT_GT(twice.size(), down.size());
  Send(Key(vkPrior, {ssShift}));
  // Page Up with Shift moves the caret back towards the anchor: the selection gets shorter but
  // still begins at the first line.
  EXPECT_LT(SelectedText().size(), twice.size());
  EXPECT_EQ(SelectedText().substr(0, 4), u"p0p1");
}

TEST_F(KeysTest, Enter) {
  // The block round the caret decides what Enter does. With the caret between "ab" and "cd", a p
  // or an h5 is split in two, a pre gets a line break character, and an h6 or a table cell gets a
  // br. In the last row the selected "b" survives: Enter gives up the selection without deleting
  // it.
  const KeyCase cases[] = {
      {u"p splits", u"<p>abcd</p>", {}, 0, 3, {Key(vkReturn)}, u"<p>ab</p><p>cd</p>", u"cd", 1, nullptr},
      {u"pre takes a line break", u"<pre>abcd</pre>", {}, 0, 3, {Key(vkReturn)}, u"<pre>ab\r\ncd</pre>", nullptr,
       -1, nullptr},
      {u"h6 takes a line break", u"<h6>abcd</h6>", {}, 0, 3, {Key(vkReturn)}, u"<h6>ab<br/>cd</h6>", nullptr, -1,
       nullptr},
      {u"h5 splits", u"<h5>abcd</h5>", {}, 0, 3, {Key(vkReturn)}, u"<h5>ab</h5><h5>cd</h5>", nullptr, -1, nullptr},
      {u"td takes a line break", u"<table><tr><td>abcd</td></tr></table>", {}, 0, 3, {Key(vkReturn)},
       u"<table><tbody><tr><td>ab<br/>cd</td></tr></tbody></table>", nullptr, -1, nullptr},
      {u"Shift+Enter breaks softly", u"<p>abcd</p>", {}, 0, 3, {Key(vkReturn, {ssShift})}, u"<p>ab<br/>cd</p>",
       nullptr, -1, nullptr},
      {u"Ctrl+Enter does nothing", u"<p>abcd</p>", {}, 0, 3, {Key(vkReturn, {ssCtrl})}, u"<p>abcd</p>", u"abcd", 3,
       nullptr},
      {u"Enter drops the selection", u"<p>abcd</p>", {0, 2, 0, 3}, 0, 3, {Key(vkReturn)}, u"<p>ab</p><p>cd</p>",
       nullptr, -1, u""},
  };
  for (const KeyCase& c : cases) Run(c);
  // The caret on an image or a line break, not a text.
  for (const char16_t* at : {u"img", u"br"}) {
    SCOPED_TRACE(StringToUTF8(at));
    LoadBody(u"<p>ab<img src=\"x.png\" width=\"10\" height=\"10\"><br>cd</p>");
    // The caret is put on the element itself, so the split has no text at the caret to work from.
    editor->CarettoElement(ByTag(at), 1, true, false);
    Send(Key(vkReturn));
    // The fixture has one paragraph and the index counts from 0, so finding a second one proves
    // that Enter split it.
    EXPECT_EQ(ByTag(u"p", 1) != nullptr, true);
  }
  // Enter fires AfterChange; with eoEnterSoftBreak Enter and Shift+Enter swap.
  int changes = 0;
  // Installed after the table has run, so it counts just the two Enters below. Exactly one call
  // for each Run also shows that loading the fixture and placing the caret do not count as
  // changes.
  editor->fAfterChange = [&](TObject*) { ++changes; };
  THtEditorOptions o = editor->Options();
  o.Include(eoEnterSoftBreak);
  editor->SetOptions(o);
  // The option stays set across Run, and the same fixture and caret as in the table now give the
  // opposite results.
  Run({u"swapped: Enter", u"<p>abcd</p>", {}, 0, 3, {Key(vkReturn)}, u"<p>ab<br/>cd</p>", nullptr, -1, nullptr});
  EXPECT_EQ(changes, 1);
  Run({u"swapped: Shift+Enter", u"<p>abcd</p>", {}, 0, 3, {Key(vkReturn, {ssShift})}, u"<p>ab</p><p>cd</p>",
       nullptr, -1, nullptr});
  EXPECT_EQ(changes, 2);
}

// Enter outside the blocks it splits: at the end of the block a new
// paragraph follows it (a new line in a cell), at the very start of a
// table a paragraph goes before it; Undo gives back the fixture.
TEST_F(KeysTest, EnterAtABlocksEndAndAtATablesStart) {
  // Two cells in one row, shared by the cases, so that Enter can be tried at the very start of the
  // table, at a cell's end and at the start of a cell that is not the first.
  const char16_t* row = u"<table><tr><td>ab</td><td>cd</td></tr></table>";
  // A new empty paragraph or cell line holds one no-break space with the caret before it, at
  // position 1. Typing replaces that space, so the "x" stands alone and the caret is at 2. The
  // start of the second cell, or of a second line in the first, is not the start of the table and
  // gets a br in place.
  const KeyCase cases[] = {
      {u"end of a div", u"<div>ab</div>", {}, 0, 3, {Key(vkReturn)}, u"<div>ab</div><p>&nbsp;</p>", u"\u00A0", 1,
       nullptr},
      {u"end of an h6", u"<h6 class=\"k\">ab</h6>", {}, 0, 3, {Key(vkReturn)},
       u"<h6 class=\"k\">ab</h6><p>&nbsp;</p>", u"\u00A0", 1, nullptr},
      {u"end of a pre, then typing", u"<pre>ab</pre>", {}, 0, 3, {Key(vkReturn), Typed(u"x")[0]},
       u"<pre>ab</pre><p>x</p>", u"x", 2, nullptr},
      {u"end of a wrapped div in a cell", u"<table><tr><td><div><b>ab</b></div></td></tr></table>", {}, 0, 3,
       {Key(vkReturn)}, u"<table><tbody><tr><td><div><b>ab</b></div><p>&nbsp;</p></td></tr></tbody></table>",
       u"\u00A0", 1, nullptr},
      {u"end of a cell", row, {}, 0, 3, {Key(vkReturn)},
       u"<table><tbody><tr><td>ab<br/>&nbsp;</td><td>cd</td></tr></tbody></table>", u"\u00A0", 1, nullptr},
      {u"end of a cell, then typing", row, {}, 0, 3, {Key(vkReturn), Typed(u"x")[0]},
       u"<table><tbody><tr><td>ab<br/>x</td><td>cd</td></tr></tbody></table>", u"x", 2, nullptr},
      {u"start of the first cell", row, {}, 0, 1, {Key(vkReturn)},
       u"<p>&nbsp;</p><table><tbody><tr><td>ab</td><td>cd</td></tr></tbody></table>", u"\u00A0", 1, nullptr},
      {u"start of a first cell's second line", u"<table><tr><td>ab<br>cd</td></tr></table>", {}, 1, 1,
       {Key(vkReturn)}, u"<table><tbody><tr><td>ab<br/><br/>cd</td></tr></tbody></table>", nullptr, -1, nullptr},
      {u"start of the second cell", row, {}, 1, 1, {Key(vkReturn)},
       u"<table><tbody><tr><td>ab</td><td><br/>cd</td></tr></tbody></table>", nullptr, -1, nullptr},
      {u"middle of a div", u"<div>abcd</div>", {}, 0, 3, {Key(vkReturn)}, u"<div>ab<br/>cd</div>", u"cd", 1,
       nullptr},
      {u"Shift+Enter at the end of a div", u"<div>ab</div>", {}, 0, 3, {Key(vkReturn, {ssShift})},
       u"<div>ab<br/><br/></div>", nullptr, -1, nullptr},
      // No paragraph goes into a paragraph: a block shown in one breaks.
      {u"end of a block in a paragraph", u"<p>x<span style=\"display:block\">ab</span></p>", {}, 1, 3,
       {Key(vkReturn)}, u"<p>x<span style=\"display:block\">ab<br/><br/></span></p>", nullptr, -1, nullptr},
      // An empty last block gets its paragraph after its parent.
      {u"empty last div of a quote", u"<blockquote><div>ab</div><div>&nbsp;</div></blockquote>", {}, 1, 2,
       {Key(vkReturn)}, u"<blockquote><div>ab</div><div>&nbsp;</div></blockquote><p>&nbsp;</p>", u"\u00A0", 1,
       nullptr},
  };
  for (const KeyCase& c : cases) {
    Run(c);
    // Loaded a second time because the body has to be read between loading and pressing, and Run
    // does both in one go. The caret is then placed and the keys are sent as in Run, this time to
    // be undone.
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    Place({c.Name, c.Fixture, c.Sel, c.CaretText, c.CaretChar, nullptr, nullptr, 0});
    Send(c.Keys);
    while (editor->CanUndo()) editor->Undo();
    // Run's trace ended when it returned, so the case's name is added to the message here.
    EXPECT_EQ(BodyHTML(), before) << StringToUTF8(c.Name);
  }
}

// Leaving a table that ends the document (Right or Down from its end)
// makes a paragraph after it for what is typed next.
TEST_F(KeysTest, TypingAfterATableThatEndsTheDocument) {
  // The table is the last thing in the body, so there is no text after it for the caret to move
  // to.
  const char16_t* doc = u"<p>x</p><table><tr><td>ab</td></tr></table>";
  const char16_t* out = u"<p>x</p><table><tbody><tr><td>ab</td></tr></tbody></table><p>z</p>";
  // Ctrl+End brings the caret from "x" to the end of "ab", which is still inside the cell: typing
  // at once gives "abz" there. A further Right, or End and Down, takes it out of the table, and
  // the "z" then gets its own paragraph.
  const KeyCase cases[] = {
      {u"Ctrl+End, Right", doc, {}, 0, 1, {Ctrl(vkEnd), Key(vkRight), Typed(u"z")[0]}, out, u"z", 2, nullptr},
      {u"Ctrl+End, End, Down, Right", doc, {}, 0, 1,
       {Ctrl(vkEnd), Key(vkEnd), Key(vkDown), Key(vkRight), Typed(u"z")[0]}, out, u"z", 2, nullptr},
      {u"Ctrl+End, typing stays in the cell", doc, {}, 0, 1, {Ctrl(vkEnd), Typed(u"z")[0]},
       u"<p>x</p><table><tbody><tr><td>abz</td></tr></tbody></table>", u"abz", 4, nullptr},
  };
  for (const KeyCase& c : cases) Run(c);
}

TEST_F(KeysTest, Tab) {
  // With this set Tab is the editor's own key; the end of the test turns it off to see the focus
  // move instead.
  editor->fWantTabs = true;
  const char16_t* table = u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>";
  // The rows below keep pointers into this string, so it has to live, unchanged, as long as they
  // do.
  const String tableOut = u"<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>";
  // The caret starts in "b", the last cell of the first row, so Tab goes on to "c" in the next row
  // and Shift+Tab goes back to "a". Outside a table Tab puts in four spaces, ordinary and no-break
  // in turn, and the caret moves from 2 to 6.
  const KeyCase cases[] = {
      {u"next cell", table, {}, 1, 1, {Key(vkTab)}, tableOut.c_str(), u"c", -1, nullptr},
      {u"previous cell", table, {}, 1, 1, {Key(vkTab, {ssShift})}, tableOut.c_str(), u"a", -1, nullptr},
      {u"Ctrl+Tab in a cell", table, {}, 1, 1, {Key(vkTab, {ssCtrl})}, tableOut.c_str(), u"b", -1, nullptr},
      {u"Ctrl+Tab outside a table", u"<p>ab</p>", {}, 0, 2, {Key(vkTab, {ssCtrl})}, u"<p>ab</p>", nullptr, 2,
       nullptr},
      // The text keeps every other one as an ordinary space.
      {u"four spaces", u"<p>ab</p>", {}, 0, 2, {Key(vkTab)}, u"<p>a &nbsp; &nbsp;b</p>", u"a \u00A0 \u00A0b", 6,
       nullptr},
  };
  for (const KeyCase& c : cases) Run(c);
  // At 1 Tab types a real tab character and not a single space.
  editor->fTabSpaces = 1;
  Run({u"one tab", u"<p>ab</p>", {}, 0, 2, {Key(vkTab)}, u"<p>a\tb</p>", nullptr, 3, nullptr});
  // Without WantTabs Tab moves the focus to the next control.
  auto* next = new TControl(form.get());
  next->SetCanFocus(true);
  next->SetBounds(0, 320, 50, 20);
  // The control becomes a child of the same form and may take the focus, which makes it the place
  // for Tab to go.
  next->SetParent(form.get());
  editor->fWantTabs = false;
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  Send(Key(vkTab));
  EXPECT_EQ(form->Focused(), next);
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  // This press is delivered to the other control, which now has the focus, and brings the focus
  // back to the editor.
  Send(Key(vkTab, {ssShift}));
  EXPECT_EQ(form->Focused(), editor);
}

TEST_F(KeysTest, DeletingKeys) {
  // Ctrl+Backspace deletes from the caret back to the start of a word. In "one two three" from 12,
  // inside the last word, it takes "thr" and stops at 9. From 9, just after a space, it takes "two
  // " with that space and stops at 5. With a selection it removes the selected "tw" and nothing
  // before it.
  const KeyCase cases[] = {
      {u"Ctrl+Backspace: back to the word start", u"<p>one two three</p>", {}, 0, 12, {Key(vkBack, {ssCtrl})},
       u"<p>one two ee</p>", nullptr, 9, nullptr},
      {u"Ctrl+Backspace after a space", u"<p>one two three</p>", {}, 0, 9, {Key(vkBack, {ssCtrl})},
       u"<p>one three</p>", nullptr, 5, nullptr},
      {u"Ctrl+Backspace over a selection deletes only it", u"<p>one two</p>", {0, 5, 0, 7}, -1, 0,
       {Key(vkBack, {ssCtrl})}, u"<p>one o</p>", nullptr, -1, nullptr},
      {u"Backspace", u"<p>abc</p>", {}, 0, 3, {Key(vkBack)}, u"<p>ac</p>", nullptr, 2, nullptr},
      {u"Backspace over a selection", u"<p>abcd</p>", {0, 2, 0, 4}, -1, 0, {Key(vkBack)}, u"<p>ad</p>", nullptr, 2,
       nullptr},
      {u"Delete", u"<p>abc</p>", {}, 0, 2, {Key(vkDelete)}, u"<p>ac</p>", nullptr, 2, nullptr},
      {u"Delete over a selection", u"<p>abcd</p>", {0, 2, 0, 4}, -1, 0, {Key(vkDelete)}, u"<p>ad</p>", nullptr, 2,
       nullptr},
      // Keys that type nothing never delete a selection.
      {u"F7, F12, the menu key", u"<p>abcd</p>", {0, 2, 0, 4}, -1, 0, {Key(vkF(7)), Key(vkF(12)), Key(vkApps)},
       u"<p>abcd</p>", nullptr, -1, u"bc"},
  };
  for (const KeyCase& c : cases) Run(c);
}

// Typing after a deletion keeps every character the deletion left: a
// space it left at a line's end (where the layout hides it) included.
TEST_F(KeysTest, TypingAfterADeletionKeepsEveryCharacter) {
  // Builds N copies of one press followed by the presses of Then.
  auto times = [](Press P, int N, std::vector<Press> Then) {
    std::vector<Press> r(static_cast<size_t>(N), P);
    r.insert(r.end(), Then.begin(), Then.end());
    return r;
  };
  // Builds the presses for typing Before, going back over Backs characters and typing After.
  auto typed = [](const String& Before, int Backs, const String& After) {
    std::vector<Press> r = Typed(Before);
    for (int i = 0; i < Backs; ++i) r.push_back(Key(vkBack));
    for (const Press& p : Typed(After)) r.push_back(p);
    return r;
  };
  // In the first row five Backspaces turn "hello world" into "hello " with the space last, and
  // "there" must follow that space: eleven characters, caret at 12. Five Deletes leave " world"
  // with the space in front, and "hi" must go before it. When a space is typed after a kept one it
  // becomes a no-break space, since HTML shows two ordinary spaces as one.
  const KeyCase cases[] = {
      {u"typed, five Backspaces, typed", u"<p>&nbsp;</p>", {}, 0, 1, typed(u"hello world", 5, u"there"),
       u"<p>hello there</p>", u"hello there", 12, nullptr},
      {u"Backspace at a paragraph's end", u"<p>ab cd</p><p>x</p>", {}, 0, 6, times(Key(vkBack), 2, Typed(u"e")),
       u"<p>ab e</p><p>x</p>", u"ab e", 5, nullptr},
      {u"Backspace in a line's middle", u"<p>one two three</p>", {}, 0, 8, times(Key(vkBack), 3, Typed(u"six")),
       u"<p>one six three</p>", u"one six three", 8, nullptr},
      {u"Backspace before a bold word", u"<p>ab cd<b>ef</b></p>", {}, 0, 6, times(Key(vkBack), 2, Typed(u"x")),
       u"<p>ab x<b>ef</b></p>", u"ab x", 5, nullptr},
      {u"Delete of the first word", u"<p>hello world</p>", {}, 0, 1, times(Key(vkDelete), 5, Typed(u"hi")),
       u"<p>hi world</p>", u"hi world", 3, nullptr},
      {u"Delete of a middle word", u"<p>one two three</p>", {}, 0, 5, times(Key(vkDelete), 3, Typed(u"six")),
       u"<p>one six three</p>", u"one six three", 8, nullptr},
      {u"Ctrl+Backspace of the last word", u"<p>one two</p>", {}, 0, 8, times(Key(vkBack, {ssCtrl}), 1, Typed(u"six")),
       u"<p>one six</p>", u"one six", 8, nullptr},
      // A leading blank the text before hides: typing before it shows none.
      {u"before a text's hidden blank", u"<p>ab <b> cd</b></p>", {}, 1, 1, Typed(u"x"), u"<p>ab <b>xcd</b></p>",
       nullptr, -1, nullptr},
      // The space kept, a typed one follows it.
      {u"a space after Backspace", u"<p>ab cd</p>", {}, 0, 6, times(Key(vkBack), 2, Typed(u" e")),
       u"<p>ab &nbsp;e</p>", nullptr, -1, nullptr},
  };
  for (const KeyCase& c : cases) Run(c);
}

TEST_F(KeysTest, EscapeHidesToolbarsAndEndsTableDrawing) {
  // The toolbar's own panel measures like the editor's document.
  const THtCanvasClass* saved = DefaultCanvasClass;
  // Set before the toolbar is made, so that its panel gets this canvas class.
  DefaultCanvasClass = TProbeCanvas::StaticClass();
  form->Show();
  // The focus is set again after the form is shown, because Escape has to reach the editor.
  editor->SetFocus();
  LoadBody(u"<p>abc def</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  editor->ShowSelectionToolbar(100, 120, 1);
  ASSERT_NE(editor->SelectionToolbar, nullptr);
  ASSERT_TRUE(editor->SelectionToolbar->Showing());
  // Table drawing is set up by hand through its three traces: the flag, the editor's cursor and
  // the document's cursor. Escape has to clear them all.
  editor->fTableDrawMode = true;
  editor->SetCursor(crCross);
  Doc()->Cursor = crCross;
  // A single Escape does both jobs: it hides the toolbar and ends the drawing mode.
  Send(Key(vkEscape));
  EXPECT_FALSE(editor->SelectionToolbar->Showing());
  EXPECT_FALSE(editor->fTableDrawMode);
  EXPECT_EQ(editor->Cursor(), crIBeam);
  EXPECT_EQ(Doc()->Cursor, crIBeam);
  EXPECT_EQ(BodyHTML(), u"<p>abc def</p>");
  DefaultCanvasClass = saved;
}

TEST_F(KeysTest, ReadOnlyEditorKeepsItsDocument) {
  // Makes Tab one of the keys the editor handles itself, so the read-only state is what has to
  // refuse it; otherwise it would move the focus away from the keys that follow.
  editor->fWantTabs = true;
  LoadBody(u"<p>abcd</p><p>ef</p>");
  editor->SetReadOnly(true);
  editor->CarettoElement(Text(0), 2, true, false);
  // Covers the ways a key can edit: typing, deleting, splitting, pasting, inserting a symbol,
  // formatting, cutting and undoing.
  const std::vector<Press> edits = {Typed(u"x")[0], Key(vkBack), Key(vkDelete), Key(vkReturn),
                                    Key(vkTab), Key(vkBack, {ssCtrl}), Ctrl('V'), CtrlAlt('C'),
                                    Ctrl('B'), Ctrl(vkMinus), CtrlShift(vkSpace), Ctrl('X'), Ctrl('Z')};
  Send(edits);
  Select({0, 1, 0, 3});
  // The same presses again, now with a selection, since several of them take another path then: a
  // plain character would first delete the selected text.
  Send(edits);
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p><p>ef</p>");
  // An equal body could also result from edits that cancel out; an empty history rules that out.
  EXPECT_EQ(editor->History->Count(), 0);
  // What changes no document still works.
  Select({0, 1, 0, 3});
  Send(Ctrl('C'));
  EXPECT_EQ(Clip(), u"ab");
  Send(Key(vkDown));
  // The caret moved to the second paragraph's text, so moving does not depend on being allowed to
  // edit.
  EXPECT_EQ(editor->CurrentText(), Text(1));
  Send(Ctrl(vkAdd));
  EXPECT_FLOAT_EQ(editor->ContentScale(), 1.1f);
  Send(Ctrl('A'));
  EXPECT_TRUE(editor->Selection()->AllSelected());
  editor->fTableDrawMode = true;
  Send(Key(vkEscape));
  EXPECT_FALSE(editor->fTableDrawMode);
}

// Calls the editor's KeyDown and KeyUp directly, because the form would not let the test see what
// becomes of the key passed by reference.
TEST_F(KeysTest, EveryKeyIsConsumedAndItsModifiersKept) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  struct Case {
    uint16_t Key;
    char16_t Char;
    TShiftState Shift;
  } cases[] = {
      {'A', 0, {}}, {0, u'a', {}}, {vkF(7), 0, {ssAlt}}, {vkLeft, 0, {ssShift}}, {0x1234, 0, {ssCtrl}},
      {vkEscape, 0, {}}, {'0', 0, {ssCtrl}}, {vkBack, 0, {ssShift, ssCtrl, ssAlt}},
  };
  for (const Case& c : cases) {
    // Local copies, because KeyDown takes the key and the character by reference and sets the key
    // to 0 once it is consumed.
    uint16_t key = c.Key;
    char16_t ch = c.Char;
    editor->KeyDown(key, ch, c.Shift);
    EXPECT_EQ(key, 0) << c.Key;
    // The editor remembers the modifiers of the last event, whether or not the key had a use.
    EXPECT_EQ(editor->fLastShiftState, c.Shift);
  }
  uint16_t key = 'A';
  char16_t ch = 0;
  // A release updates the remembered modifiers too, here from the last row's three to Ctrl alone.
  editor->KeyUp(key, ch, {ssCtrl});
  EXPECT_EQ(editor->fLastShiftState, TShiftState{ssCtrl});
  // The host's OnKeyDown sees the key first and may change it.
  editor->OnKeyDown = [](TObject*, uint16_t& K, char16_t& C, TShiftState) {
    // Both parameters are references, so the editor goes on with whatever the handler leaves in
    // them. The typed "q" arrives as "z", and Ctrl+Shift+Q acts as Ctrl+Shift+A.
    if (K == 'Q') K = 'A';
    if (C == u'q') C = u'z';
  };
  // With the caret before "ab" the "z" joins the word, so the shortcut that follows covers "zab".
  editor->CarettoElement(Text(0), 1, true, false);
  Send(Typed(u"q"));
  Send(CtrlShift('Q'));
  // Ctrl+Shift+A: the word at the caret upper-cased.
  EXPECT_EQ(BodyHTML(), u"<p><span style=\"text-transform: upper-case\">zab</span></p>");
}

TEST_F(KeysTest, CharactersThatTypeNothing) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  // Control characters, two code points that are not characters, and single halves of surrogate
  // pairs, which are not characters on their own.
  const char16_t bad[] = {0, 1, 7, 0x1F, 0xFFFF, 0xFFFE, 0xDC00, 0xD800, 0xDBFF, 0x1B};
  for (char16_t c : bad) form->DispatchKeyDown(0, c, {});
  // A plain character afterwards shows that the editor still types and that no half of a pair was
  // kept and joined to it.
  form->DispatchKeyDown(0, u'x', {});
  EXPECT_EQ(BodyHTML(), u"<p>axb</p>");
  // A typed pair arrives whole.
  Send(Typed(u"\U0001F600"));
  EXPECT_EQ(BodyHTML(), u"<p>ax&#x01F600;b</p>");
  // Unknown key codes do nothing.
  for (uint16_t k : {uint16_t(0), uint16_t(7), uint16_t(255), uint16_t(0xFFFF)}) Send(Key(k, {ssCtrl, ssShift}));
  EXPECT_EQ(BodyHTML(), u"<p>ax&#x01F600;b</p>");
}

}  // namespace ht::test

namespace ht::test {

// A row put after one that always wins for its key would never run: each
// entry must be chosen for the plainest press its rule allows.
TEST(ShortcutMapTest, EveryEntryIsReachable) {
  // Taken by reference, because the check at the end looks for the address of this very entry; a
  // copy would not be found.
  for (const THtShortcut& s : EditorShortcuts()) {
    SCOPED_TRACE(std::string(s.Name) + " " + std::to_string(s.Key));
    // Only the modifiers the entry requires are held. Any that it merely tolerates stay up, which
    // is the plainest press that can choose it.
    TShiftState shift;
    if (s.Need & keymods::Shift) shift.Include(ssShift);
    if (s.Need & keymods::Alt) shift.Include(ssAlt);
    if (s.Need & keymods::Ctrl) shift.Include(ssCtrl);
    // The last argument says whether the right Alt is down, so an entry that needs Alt is tried
    // with the left one.
    const std::vector<const THtShortcut*> m = MatchShortcuts(s.Key, shift, false);
    // Several entries may be chosen for one press, so the entry has to be somewhere in the list
    // and not necessarily first.
    EXPECT_NE(std::find(m.begin(), m.end(), &s), m.end());
  }
  // AltGr is not the left Alt: Ctrl+Alt+C with the right Alt down copies.
  const std::vector<const THtShortcut*> altGr = MatchShortcuts('C', {ssCtrl, ssAlt}, true);
  ASSERT_EQ(altGr.size(), 1u);
  EXPECT_STREQ(altGr[0]->Name, "copy");
}

// An empty page (an empty file loaded, no click yet): what is typed or
// pasted lands in a paragraph the page is given first, and undoing every
// step gives back the empty page; keys that only move or delete leave it
// as it is and record nothing.
TEST_F(KeysTest, AnEmptyPageTakesWhatIsTypedOrPasted) {
  // Clipboard HTML with its header lines and fragment markers. Just the part between the markers
  // may land on the page, as the expected body shows. The string is kept in a variable because the
  // table holds a pointer into it.
  const std::string html = "Version:0.9\r\nSourceURL:https://example.org/\r\n<html><body>\r\n"
                           "<!--StartFragment--><h2>head</h2><p>body</p><!--EndFragment-->\r\n</body></html>";
  const struct {
    const char* Name;
    std::vector<Press> Keys;
    const char* Clip;  // "HTML Format" or text placed before the keys; nil: none
    bool Html;
    const char16_t* Expected;
  } cases[] = {
      {"typed", Typed(u"ab"), nullptr, false, u"<p>ab</p>"},
      {"Enter", {Key(vkReturn)}, nullptr, false, u"<p>&nbsp;</p><p>&nbsp;</p>"},
      {"pasted HTML", {Ctrl('V')}, html.c_str(), true, u"<h2>head</h2><p>body</p>"},
      {"pasted text", {Ctrl('V')}, "one", false, u"one"},
      {"Backspace", {Key(vkBack)}, nullptr, false, u""},
      {"Delete", {Key(vkDelete)}, nullptr, false, u""},
      {"Escape and arrows", {Key(vkEscape), Key(vkDown), Key(vkRight)}, nullptr, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"");
    // The focus is set again for each case after loading, so that the keys go to the editor.
    editor->SetFocus();
    if (c.Clip)
      PlaceClip({{c.Html ? "HTML Format" : CF_UNICODETEXT,
                  c.Html ? Utf8Bytes(UTF8ToString(c.Clip)) : Utf16Bytes(UTF8ToString(c.Clip))}});
    Send(c.Keys);
    const String after = BodyHTML();
    EXPECT_EQ(after, String(c.Expected));
    // Ties the history to the result: the cases that leave the page empty must have recorded
    // nothing, and the others must have something to undo.
    EXPECT_EQ(editor->CanUndo(), !after.empty());
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), u"");
    while (editor->CanRedo()) editor->Redo();
    // Redoing every step has to arrive at the same body, so the paragraph the page was given comes
    // back along with the typed or pasted content.
    EXPECT_EQ(BodyHTML(), after);
  }
}

// The paragraph an empty page gets for what is typed restyles what it
// changes: the body, no longer empty, is styled as a whole restyle styles
// it.
TEST_F(KeysTest, TheParagraphGivenToAnEmptyPageRestylesWhatItChanges) {
  // Sets a whole document and not just a body, because the rule in its head matters: body:empty
  // applies while the page is empty and stops applying once it gets a paragraph.
  editor->HTML()->SetText(
      u"<html><head><style>body:empty{background-color:#fee}</style></head>"
      u"<body></body></html>");
  editor->SetFocus();
  Send(Typed(u"a"));
  ASSERT_EQ(BodyHTML(), u"<p>a</p>");
  // Read before the full restyle below, so it holds what typing alone worked out. Taken afterwards
  // it would match by itself, even if the body had kept the colour of the empty page.
  const std::string styled = StyledColours(Doc()->NextElement());
  Doc()->RecalcStyles();
  EXPECT_EQ(styled, StyledColours(Doc()->NextElement()));
}

}  // namespace ht::test
