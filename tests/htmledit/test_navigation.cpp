// The caret commands, each as a table of start positions and the positions
// they end at, on the measuring surface (8 units a character, 16 a line).
#include <functional>

#include "counting_canvas.h"
#include "editor_test_util.h"
#include "editor/htmledit/history.h"

namespace ht::test {

namespace {

String Flat(const String& Body) { return String(kFlat) + Body + u"</body></html>"; }

struct Pos {
  const char16_t* Text;  // the text element's content
  int Char;
};

}  // namespace

class NavigationTest : public EditorTest {
 protected:
  void Place(const Pos& P) {
    TTextElement* t = TextOf(P.Text);
    ASSERT_NE(t, nullptr) << StringToUTF8(P.Text);
    editor->CarettoElement(t, P.Char, true, false);
  }
  void Expect(const Pos& P) {
    ASSERT_NE(editor->Current(), nullptr);
    EXPECT_EQ(editor->Current()->Content(), P.Text);
    EXPECT_EQ(editor->Caret.CurrentChar, P.Char);
  }
  struct Move {
    Pos From;
    std::function<void()> Command;
    Pos To;
    const char* Name;
  };
  void Run(const std::vector<Move>& Moves) {
    for (const Move& m : Moves) {
      SCOPED_TRACE(m.Name);
      Place(m.From);
      m.Command();
      Expect(m.To);
    }
  }
  std::function<void()> Next() { return [this] { editor->CaretNext(); }; }
  std::function<void()> Previous() { return [this] { editor->CaretPrevious(); }; }
};

TEST_F(NavigationTest, ByCharacter) {
  Load(Flat(u"<p>a\U0001F600b</p><p>\u0628\u064Bc</p><p>ab<b>cd</b></p><p>x<br>y</p>"));
  Run({
      {{u"a\U0001F600b", 2}, Next(), {u"a\U0001F600b", 4}, "right over a pair"},
      {{u"a\U0001F600b", 4}, Previous(), {u"a\U0001F600b", 2}, "left over a pair"},
      {{u"\u0628\u064Bc", 2}, Next(), {u"\u0628\u064Bc", 4}, "right over a mark"},
      {{u"a\U0001F600b", 5}, Next(), {u"\u0628\u064Bc", 1}, "into the next paragraph"},
      {{u"\u0628\u064Bc", 1}, Previous(), {u"a\U0001F600b", 5}, "back to the previous paragraph"},
      {{u"ab", 3}, Next(), {u"cd", 2}, "into the next text on the line"},
      {{u"cd", 1}, Previous(), {u"ab", 2}, "back into the previous text on the line"},
      {{u"x", 2}, Next(), {u"y", 1}, "over a line break"},
  });
}

TEST_F(NavigationTest, RightAndDownOutOfATableThatEndsTheDocument) {
  for (int down = 0; down < 2; ++down) {
    SCOPED_TRACE(down);
    Load(Flat(u"<p>top</p><table><tr><td>c1</td><td>c2</td></tr><tr><td>c3</td><td>c4</td></tr></table>"));
    Place({down ? u"c3" : u"c4", 3});
    if (down) editor->CaretDown();
    else editor->CaretNext();
    // A paragraph, not a bare text: typing goes into a block.
    TElement* after = static_cast<TElement*>(Body()->LastChild());
    ASSERT_EQ(after->Tag(), u"p");
    ASSERT_EQ(after->Count(), 1);
    EXPECT_EQ(after->GetChild(0)->Content(), u"\u00A0");
    EXPECT_EQ(editor->Current(), after->GetChild(0));
    EXPECT_EQ(editor->Caret.CurrentChar, 1);
    editor->AddChar(u'x');
    EXPECT_EQ(after->OuterHTML(), u"<p>x</p>");
    // Undo takes out the typing, then the paragraph.
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(Body()->LastChild()->Tag(), u"table");
  }
  // From the single cell's last line, Down leaves the table too.
  Load(Flat(u"<table><tr><td>c1<br>c2</td></tr></table>"));
  Place({u"c2", 3});
  editor->CaretDown();
  EXPECT_EQ(Body()->InnerHTML(), u"<table><tbody><tr><td>c1<br/>c2</td></tr></tbody></table><p>&nbsp;</p>");
}

TEST_F(NavigationTest, VerticalMoves) {
  Load(Flat(u"<p>long line here</p><p>ab</p><p>another long</p>"
            u"<table><tr><td style=\"width:100px\">left cell</td><td>right</td></tr>"
            u"<tr><td>below</td><td>other</td></tr></table>"));
  auto down = [this] { editor->CaretDown(); };
  auto up = [this] { editor->CaretUp(); };
  Place({u"long line here", 10});
  down();
  Expect({u"ab", 3});
  down();
  Expect({u"another long", 10});
  up();
  Expect({u"ab", 3});
  up();
  Expect({u"long line here", 10});
  // In a table the column counts, not the visual line.
  Run({
      {{u"left cell", 3}, down, {u"below", 3}, "down to the cell below"},
      {{u"below", 2}, up, {u"left cell", 2}, "up to the cell above"},
  });
}

TEST_F(NavigationTest, ByWord) {
  // The first paragraph wraps after "beta " in a 96 unit wide box.
  Load(Flat(u"<p style=\"width:96px\">alpha beta gamma</p><p>one, two</p>"));
  auto next = [this] { editor->CaretNextWord(); };
  auto previous = [this] { editor->CaretPreviousWord(); };
  Run({
      {{u"one, two", 2}, next, {u"one, two", 6}, "to the next word's start"},
      {{u"one, two", 7}, previous, {u"one, two", 6}, "to the word's start"},
      {{u"one, two", 6}, previous, {u"one, two", 1}, "to the previous word's start"},
      {{u"alpha beta gamma", 2}, next, {u"alpha beta gamma", 7}, "inside a line"},
      {{u"alpha beta gamma", 8}, next, {u"alpha beta gamma", 12}, "the last word of a line: its end"},
  });
}

// Over a long word, and a long run of delimiters, the caret goes to the
// next word's start (or back to the word's start) measuring in proportion
// to what it passes: four times the length measures at most about four
// times the characters. The surface's fonts have a fixed pitch, whose
// widths the editor works out without measuring: the text's font is
// taken as proportional meanwhile, so that every width is measured and
// counted. A line that does not wrap keeps the word in one run.
TEST_F(NavigationTest, ByWordMeasuresInProportionToTheWord) {
  editor->SetCanvasClass(TCountingCanvas::StaticClass());
  struct Case {
    const char* Name;
    String (*Line)(int N);
    bool Next;
    int From, To;  // places; negative: counted back from the line's end
  } cases[] = {
      {"next, over a long word", [](int N) { return u"ab " + String(N, u'x') + u" cd"; }, true, 4, -2},
      {"next, over a long run of delimiters", [](int N) { return u"ab " + String(N, u'.') + u"cd"; }, true, 3, -2},
      {"previous, back over a long word", [](int N) { return u"ab " + String(N, u'x') + u" cd"; }, false, -3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    size_t measured[2];
    for (int k = 0; k < 2; ++k) {
      const String line = c.Line(k == 0 ? 2000 : 8000);
      const int end = static_cast<int>(line.size()) + 1;
      Load(Flat(u"<p style=\"white-space:nowrap\">" + line + u"</p>"));
      Place({line.c_str(), c.From < 0 ? end + c.From : c.From});
      THtFont* font = TextOf(line)->Font;
      ASSERT_TRUE(font && font->Fixed);
      font->Fixed = false;
      measuredChars = 0;
      if (c.Next)
        editor->CaretNextWord();
      else
        editor->CaretPreviousWord();
      measured[k] = measuredChars;
      font->Fixed = true;
      Expect({line.c_str(), c.To < 0 ? end + c.To : c.To});
    }
    EXPECT_GT(measured[0], 0u);
    EXPECT_LE(double(measured[1]) / double(measured[0]), 4.5);
  }
}

TEST_F(NavigationTest, ByParagraph) {
  Load(Flat(u"<p>first para</p><p>second para</p><p>third</p>"));
  auto up = [this] { editor->CaretParaStart(); };
  auto down = [this] { editor->CaretParaEnd(); };
  Run({
      {{u"second para", 5}, up, {u"second para", 1}, "to the paragraph's start"},
      {{u"second para", 1}, up, {u"first para", 1}, "from the start to the previous one's start"},
      {{u"second para", 5}, down, {u"second para", 12}, "to the paragraph's end"},
      {{u"second para", 12}, down, {u"third", 6}, "from the end to the next one's end"},
  });
}

TEST_F(NavigationTest, LineAndDocumentEnds) {
  Load(Flat(u"<p>alpha beta</p><p>last</p>"));
  Run({
      {{u"alpha beta", 4}, [this] { editor->CaretLineStart(); }, {u"alpha beta", 1}, "home"},
      {{u"alpha beta", 4}, [this] { editor->CaretLineEnd(); }, {u"alpha beta", 11}, "end"},
      {{u"last", 2}, [this] { editor->CaretStart(); }, {u"alpha beta", 1}, "document start"},
      {{u"alpha beta", 2}, [this] { editor->CaretEnd(); }, {u"last", 5}, "document end"},
  });
}

// A first block that holds nothing in the flow but an out-of-flow box as
// its last child (a floated picture, a positioned span): the document's
// start is in the text after that block. With no caret (a command that
// lost it), a paste goes in there and the page stays: a document with no
// start to find is taken for an empty one, and a paste then replaces it.
TEST_F(NavigationTest, DocumentStartIsPastABlockHoldingOnlyAnOutOfFlowBox) {
  const char16_t* pages[] = {
      u"<p><img src=\"x.png\" style=\"float:left\" width=\"20\" height=\"40\"></p><p>ab</p>",
      u"<div><p>  <img src=\"x.png\" align=\"right\" width=\"20\" height=\"40\"></p></div><p>ab</p>",
      u"<p><span style=\"position:absolute;top:50px\">abs</span></p><p>ab</p>",
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(StringToUTF8(page));
    Load(Flat(page));
    editor->SetCurrent(nullptr);
    editor->CaretStart();
    Expect({u"ab", 1});
    editor->SetCurrent(nullptr);
    editor->AddHTMLAtCursor(u"<i>x</i>");
    TElement* second = ByTag(u"p", 1);
    ASSERT_NE(second, nullptr) << StringToUTF8(BodyHTML());
    EXPECT_EQ(second->InnerHTML(), u"<i>x</i>ab");
    EXPECT_EQ(editor->History->Count(), 1);
  }
}

// End on a line that ends in a picture puts the caret at the picture's far
// side and leaves the document as it was: a key that only moves records no
// undo state, so nothing it changed could be undone. What is typed next goes
// after the picture.
TEST_F(NavigationTest, EndAfterAPictureLeavesTheDocumentAlone) {
  const struct {
    const char* Name;
    const char16_t* Body;
    bool FromPicture;  // the caret starts on the picture's near side
  } cases[] = {
      {"after text", u"<p>text <img src=\"x.png\" style=\"width:20px;height:20px\"></p>", false},
      {"in bold, from the picture",
       u"<p style=\"text-align:right\"><b><img src=\"x.png\" width=\"20\" height=\"40\"></b></p><div></div>", true},
      {"before a paragraph", u"<p>a <img src=\"x.png\" width=\"20\" height=\"20\"></p><p>next</p>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(Flat(c.Body));
    TElement* img = ByTag(u"img");
    ASSERT_NE(img, nullptr);
    if (c.FromPicture)
      editor->CarettoElement(img, 1, true, false);
    else
      editor->CarettoElement(Text(0), 1, true, false);
    const String before = BodyHTML();
    const int states = editor->History->Count();
    for (int i = 0; i < 2; ++i) {
      editor->CaretLineEnd();
      EXPECT_EQ(BodyHTML(), before);
      EXPECT_EQ(editor->History->Count(), states);
      EXPECT_EQ(editor->Current(), img);
      EXPECT_EQ(editor->Caret.CurrentChar, 2);
    }
    // Typed, and put in as a string (Tab, a predicted word).
    for (const bool key : {true, false}) {
      img = ByTag(u"img");  // an undo puts back new nodes
      editor->CarettoElement(img, 2, true, false);
      if (key)
        editor->AddChar(u'x');
      else
        editor->AddString(u"x");
      const String typed = BodyHTML();
      EXPECT_NE(typed.find(u"/>x"), String::npos) << key << " " << StringToUTF8(typed);
      editor->Undo();
      EXPECT_EQ(BodyHTML(), before) << key;
    }
  }
}

TEST_F(NavigationTest, ReadOnlyWithoutCaretScrolls) {
  Load(Flat(u"<div style=\"height:2000px\">tall</div>"));
  THtEditorOptions o = editor->Options();
  o.Exclude(eoCaretVisible);
  editor->SetOptions(o);
  editor->SetReadOnly(true);
  EXPECT_TRUE(editor->CaretDown());
  EXPECT_EQ(editor->OffsetY, 12);
  EXPECT_TRUE(editor->CaretDown());
  EXPECT_EQ(editor->OffsetY, 24);
  EXPECT_TRUE(editor->CaretUp());
  EXPECT_EQ(editor->OffsetY, 12);
  EXPECT_EQ(editor->Current(), nullptr);
}

TEST_F(NavigationTest, TableCells) {
  Load(Flat(u"<table><tr><td>a1</td><td>a2</td><td>a3</td></tr><tr><td>b1</td><td>b2</td><td>b3</td></tr></table>"
            u"<p>after</p>"));
  Run({
      {{u"b2", 2}, [this] { editor->CaretFirstCell(); }, {u"b1", 1}, "first cell of the row"},
      {{u"a1", 2}, [this] { editor->CaretLastCell(); }, {u"a3", 1}, "last cell of the row"},
      {{u"a1", 2}, [this] { editor->CaretNextCell(); }, {u"a2", 1}, "next cell"},
      {{u"a3", 1}, [this] { editor->CaretNextCell(); }, {u"b1", 1}, "next row"},
      {{u"b3", 1}, [this] { editor->CaretNextCell(); }, {u"after", 1}, "out of the table"},
      {{u"b1", 2}, [this] { editor->CaretPreviousCell(); }, {u"a3", 2}, "previous cell"},
  });
  EXPECT_EQ(ByTag(u"tr", 2), nullptr);
}

TEST_F(NavigationTest, PageDownKeepsTheCaretOnScreen) {
  String lines;
  for (int i = 0; i < 60; ++i) lines += u"<p>line " + IntToStr(i) + u"</p>";
  // A page of 20 lines.
  editor->SetBounds(0, 0, 400, 320);
  Load(Flat(lines));
  Place({u"line 3", 4});
  const int x = editor->Caret.X, y = editor->Caret.Y;
  editor->CaretPageDown();
  EXPECT_EQ(editor->OffsetY, 320);
  EXPECT_EQ(editor->Caret.X, x);
  EXPECT_EQ(editor->Caret.Y, y);
  Expect({u"line 23", 4});
  editor->CaretPageUp();
  EXPECT_EQ(editor->OffsetY, 0);
  Expect({u"line 3", 4});
}

}  // namespace ht::test

namespace ht::test {

// Under a row span the cell above in the column is the spanning one's
// row: Up still moves, to the line above.
TEST_F(NavigationTest, UpUnderARowSpan) {
  Load(String(kFlat) +
       u"<p>top</p><table><tr><td rowspan=2>big</td><td>a</td></tr><tr><td>b</td></tr>"
       u"<tr><td>c1</td><td>c2</td></tr></table></body></html>");
  Place({u"c1", 1});
  EXPECT_TRUE(editor->CaretUp());
  EXPECT_NE(editor->Current(), TextOf(u"c1"));
  for (int i = 0; i < 4 && editor->CaretUp(); ++i) {
  }
  Expect({u"top", 1});
}

}  // namespace ht::test
