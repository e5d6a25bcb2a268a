// Editing commands given what they should never see: characters that are
// no text, positions outside their text, a caret outside the document, no
// document at all.
#include "edit_test_util.h"

namespace ht::test {

namespace {

void InsertImgAt(THtmlEditor* E, int CharPos) {
  bool move = false;
  E->InsertElementTo(E->Doc()->CreateElement(u"img"), E->Current(), CharPos, move);
}

void BreakWithCaretAt(THtmlEditor* E, int CharPos, bool Soft = false) {
  E->Caret.CurrentChar = CharPos;
  E->AddLineBreak(nullptr, true, Soft);
}

}  // namespace

class BadInputTest : public EditTest {};

TEST_F(BadInputTest, CharactersThatAreNoText) {
  const EditCase cases[] = {
      {u"nul", u"<p>ab</p>", 0, 2, Keys(String{0}), u"<p>ab</p>", 2, u"ab", 0},
      {u"noncharacter", u"<p>ab</p>", 0, 2, Keys(String{0xFFFF}), u"<p>ab</p>", 2, u"ab", 0},
      {u"high surrogate left pending", u"<p>ab</p>", 0, 2, Keys(String{0xD83D}), u"<p>ab</p>", 2, u"ab", 0},
      {u"two high surrogates then a low", u"<p>ab</p>", 0, 2, Keys(String{0xD83D, 0xD83D, 0xDE00}),
       u"<p>a&#x01F600;b</p>", 4, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(BadInputTest, PositionsOutsideTheTextClamp) {
  const EditCase cases[] = {
      {u"element past the end", u"<p>ab</p>", 0, 2, [](THtmlEditor* E) { InsertImgAt(E, 99); }, u"<p>ab<img/></p>",
       -1, nullptr, 1},
      {u"element before the start", u"<p>ab</p>", 0, 2, [](THtmlEditor* E) { InsertImgAt(E, -5); },
       u"<p><img/>ab</p>", -1, nullptr, 1},
      {u"break before the start", u"<p>ab</p>", 0, 2, [](THtmlEditor* E) { BreakWithCaretAt(E, -3); },
       u"<p><br/>ab</p>", -1, nullptr, 1},
      // Past the end is the block's end: a hard break adds a paragraph.
      {u"break past the end", u"<p>ab</p>", 0, 2, [](THtmlEditor* E) { BreakWithCaretAt(E, 99); },
       u"<p>ab</p><p>&nbsp;</p>", 1, u"\u00A0", 1},
      {u"soft break past the end", u"<p>ab</p>", 0, 2, [](THtmlEditor* E) { BreakWithCaretAt(E, 99, true); },
       u"<p>ab<br/><br/></p>", -1, nullptr, 1},
      {u"pre soft break past the end", u"<pre> ab</pre>", 0, 2, [](THtmlEditor* E) { BreakWithCaretAt(E, 99, true); },
       u"<pre> ab\r\n &nbsp;</pre>", 7, u" ab\r\n \u00A0", 1},
  };
  for (const EditCase& c : cases) Run(c);
}

// A caret left on an element removed from the document (or on no
// element), no document, or a read-only editor: no command changes
// anything or records a state.
TEST_F(BadInputTest, CommandsWithoutAnEditableCaret) {
  const std::function<void(THtmlEditor*)> commands[] = {
      Keys(u"x"),
      [](THtmlEditor* E) { E->AddString(u"yz"); },
      [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); },
      [](THtmlEditor* E) { E->DeletePreviousChar(); },
      [](THtmlEditor* E) { E->SplitBlockAtCursor(true); },
      [](THtmlEditor* E) { E->AddLineBreak(nullptr, true, true); },
      [](THtmlEditor* E) { E->AddHR(); },
      [](THtmlEditor* E) { E->InsertFootnote(u"n"); },
      [](THtmlEditor* E) { E->AddImageAtCursor(u"x.png", 0, 0, u""); },
  };
  for (size_t i = 0; i < std::size(commands); ++i) {
    SCOPED_TRACE(i);
    // Read-only.
    LoadBody(u"<p>ab</p><p>cd</p>");
    editor->CarettoElement(Text(0), 2, true, false);
    editor->SetReadOnly(true);
    commands[i](editor);
    EXPECT_EQ(BodyHTML(), u"<p>ab</p><p>cd</p>");
    EXPECT_EQ(editor->History->Count(), 0);
    editor->SetReadOnly(false);
    // A caret on a text that is in no tree.
    LoadBody(u"<p>ab</p><p>cd</p>");
    TOwned<TElement> detached(Doc()->CreateTextNode(u"zz"));
    editor->fCurrent = detached.get();
    editor->Caret.CurrentChar = 2;
    commands[i](editor);
    EXPECT_EQ(BodyHTML(), u"<p>ab</p><p>cd</p>");
    EXPECT_EQ(detached->Content(), u"zz");
    EXPECT_EQ(detached->Parent(), nullptr);
    EXPECT_EQ(editor->History->Count(), 0);
    editor->fCurrent = nullptr;
  }
}

TEST_F(BadInputTest, CommandsWithoutADocument) {
  ASSERT_EQ(editor->Doc(), nullptr);
  Keys(u"x")(editor);
  editor->AddString(u"yz");
  editor->DeletePreviousChar();
  EXPECT_EQ(editor->SplitBlockAtCursor(true), nullptr);
  EXPECT_EQ(editor->AddHR(), nullptr);
  EXPECT_EQ(editor->InsertFootnote(u"n"), nullptr);
  EXPECT_EQ(editor->AddImageAtCursor(u"x.png", 0, 0, u""), nullptr);
  EXPECT_EQ(editor->History->Count(), 0);
}

}  // namespace ht::test
