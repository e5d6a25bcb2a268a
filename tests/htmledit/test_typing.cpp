// Typing: characters into the caret text, new texts where it cannot take
// them, auto-correction, and the relayout of only the caret's block.
#include "edit_test_util.h"
#include "editor/htmledit/editpredicates.h"
#include "fhtclasses/formelements.h"
#include "framework/headless.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/paint/positionupdates.h"
#include "support/box_dump.h"

namespace ht::test {

namespace {

// Corrects "teh" to "the", as a spelling service would.
class TCorrectingEditor : public THtmlEditor {
 public:
  using THtmlEditor::THtmlEditor;
  bool DoWordCorrection(TElement*, const String& AWord, String& NewWord) override {
    if (AWord != u"teh") return false;
    NewWord = u"the";
    return true;
  }
};

// The measuring surface whose class counts the characters it measures.
class TCharCountingCanvasClass : public TMeasureCanvasClass {
 public:
  using TMeasureCanvasClass::TMeasureCanvasClass;
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale, int AFirstChar,
                      int ALength) const override {
    ++MeasureCalls;
    MeasuredChars += ALength < 0 ? static_cast<int64_t>(s.size()) - AFirstChar + 1 : ALength;
    return TMeasureCanvasClass::MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
  mutable int MeasureCalls = 0;
  mutable int64_t MeasuredChars = 0;
};

class TCharCountingCanvas : public TMeasureCanvas {
  HT_CLASS(TCharCountingCanvas, TCharCountingCanvasClass)
};

inline auto TCharCountingCanvas::StaticClass() noexcept -> const TCharCountingCanvasClass* {
  static const THtCanvasClassOf<TCharCountingCanvas, TCharCountingCanvasClass> meta(u"TCharCountingCanvas",
                                                                                    TMeasureCanvas::StaticClass());
  return &meta;
}
inline const TClass* TCharCountingCanvas::ClassType() const noexcept { return StaticClass(); }

// Counts the style passes of the whole document.
class TRestyleCountingDocument : public TCountingDocument {
 public:
  using TCountingDocument::TCountingDocument;
  bool CalcStyle(TCSSStyleSheet* AStyles) override {
    ++Restyles;
    return TCountingDocument::CalcStyle(AStyles);
  }
  int Restyles = 0;
};

// The layout as a page shows it: the box tree with its runs, and what the
// dump leaves out that scrolling and the next paint read (each flow's
// content height and overflow, the page's extent).
std::string LayoutState(THtDocument* Doc) {
  std::string s = BoxDump(Doc, true);
  for (TElement* e = Doc; e; e = e->NextElement())
    if (e->SelfFlow) {
      const TRectF& r = e->SelfFlow->ContentRect;
      s += StringToUTF8(e->Tag()) + " content " + std::to_string(e->ContentHeight) + " flow " +
           std::to_string(e->SelfFlow->ContentHeight) + " reach " + std::to_string(r.Top) + ".." +
           std::to_string(r.Bottom) + "\n";
    }
  return s + "page " + std::to_string(Doc->DocumentWidth) + "x" + std::to_string(Doc->DocumentHeight) + " content " +
         std::to_string(Doc->ContentWidth) + "x" + std::to_string(Doc->ContentHeight) + " box " +
         std::to_string(Doc->OuterRect.Bottom) + "\n";
}

// What a table's width sets outside its box: its run's and line's widths
// in the parent's flow, and the content widths of the boxes and flows it
// stands in, up to the page.
std::string TableWidths(THtDocument* Doc) {
  std::string s;
  for (TElement* e = Doc; e; e = e->NextElement()) {
    if (e->Tag() != u"table" || e->LineBlocks->Count() == 0) continue;
    const THtLineBlock* run = e->LineBlocks->GetBlock(0);
    s += "table run " + std::to_string(run->LogicalWidth);
    if (const TFlow* f = run->Flow(); f && run->Line >= 0 && run->Line < f->LineCount())
      s += " line " + std::to_string(f->Lines[static_cast<size_t>(run->Line)].Width);
    for (TElement* a = e->Parent(); a; a = a->Parent())
      s += " " + StringToUTF8(a->Tag()) + " " + std::to_string(a->ContentWidth) + "/" +
           std::to_string(a->SelfFlow ? a->SelfFlow->ContentWidth : -1);
    s += "\n";
  }
  return s;
}

// The styles and boxes a key left are those of a whole pass.
void ExpectAWholePassAgrees(THtDocument* Doc) {
  const std::string afterKey = LayoutState(Doc);
  Doc->RecalcIndexes();
  Doc->RecalcStyles();
  Doc->Recalc();
  EXPECT_EQ(afterKey, LayoutState(Doc));
}

}  // namespace

class TypingTest : public EditTest {};

TEST_F(TypingTest, Characters) {
  const EditCase cases[] = {
      {u"a replaces the placeholder", u"<p>&nbsp;</p>", 0, 1, Keys(u"a"), u"<p>a</p>", 2, u"a", 1},
      {u"a space keeps the placeholder", u"<p>&nbsp;</p>", 0, 1, Keys(u" "), u"<p>&nbsp;&nbsp;</p>", -1, nullptr, 1},
      {u"period joins the word", u"<p>x</p>", 0, 2, Keys(u"word ."), u"<p>xword.</p>", 7, nullptr, 1},
      {u"comma joins the word", u"<p>x</p>", 0, 2, Keys(u"word ,"), u"<p>xword,</p>", 7, nullptr, 1},
      {u"bang joins the word", u"<p>x</p>", 0, 2, Keys(u"word !"), u"<p>xword!</p>", 7, nullptr, 1},
      {u"surrogate pair", u"<p>ab</p>", 0, 2, Keys(u"\U0001F600"), u"<p>a&#x01F600;b</p>", 4, nullptr, 1},
      {u"lone high then letter", u"<p>ab</p>", 0, 2, Keys(String{0xD83D, u'x'}), u"<p>axb</p>", 3, nullptr, 1},
      {u"lone low is dropped", u"<p>ab</p>", 0, 2, Keys(String{0xDE00}), u"<p>ab</p>", 2, nullptr, 0},
      {u"after a link", u"<p><a href=\"x\">link</a></p>", 0, 5, Keys(u"s"), u"<p><a href=\"x\">link</a>s</p>", -1,
       u"s", 1},
      {u"typing run is one state", u"<p>x</p><p>y</p>", 0, 2, Keys(u"abc"), u"<p>xabc</p><p>y</p>", 5, nullptr, 1},
      // The caret's move past the key adds no text after the table for
      // itself (the arrow key does): it would be outside the cell's state.
      {u"key at the end of a table's last cell", u"<table><tr><td>a</td><td>b</td></tr></table><table></table>", 1,
       2, Keys(u"!\r"), u"<table><tbody><tr><td>a</td><td>b!\r</td></tr></tbody></table><table><tbody></tbody></table>",
       -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(TypingTest, TypingInAnotherParagraphAddsAState) {
  LoadBody(u"<p>x</p><p>y</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  Keys(u"ab")(editor);
  editor->CarettoElement(Text(1), 2, true, false);
  Keys(u"c")(editor);
  EXPECT_EQ(BodyHTML(), u"<p>xab</p><p>yc</p>");
  EXPECT_EQ(editor->History->Count(), 2);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>xab</p><p>y</p>");
}

TEST_F(TypingTest, Autoreplace) {
  const EditCase cases[] = {
      {u"(c)", u"<p>x</p>", 0, 2, Keys(u" (c)"), u"<p>x \u00A9</p>", -1, nullptr, 2},
      {u"(C)", u"<p>x</p>", 0, 2, Keys(u" (C)"), u"<p>x \u00A9</p>", -1, nullptr, 2},
      {u"(tm)", u"<p>x</p>", 0, 2, Keys(u"(tm)"), u"<p>x&TRADE;</p>", -1, nullptr, 2},
      {u"ellipsis", u"<p>x</p>", 0, 1, Keys(u"wait... "), u"<p>wait\u2026x</p>", 6, nullptr, 2},
      {u"dash", u"<p>x</p>", 0, 2, Keys(u" a -- "), u"<p>x a \u2014</p>", -1, nullptr, 2},
      {u"html", u"<p>x</p>", 0, 2, Keys(u" html "), u"<p>x HTML&nbsp;</p>", -1, nullptr, 2},
      {u"block entry mid-line", u"<p>x</p>", 0, 2, Keys(u" 1. "), u"<p>x 1.&nbsp;</p>", -1, nullptr, 1},
      // Too few characters before the caret for the template.
      {u"short text", u"<p>x</p>", 0, 1, Keys(u")"), u"<p>)x</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(TypingTest, RegisteringATemplateTwiceKeepsOneEntry) {
  const size_t n = editor->AutoreplaceList.size();
  editor->RegisterAutoreplace(u"zz", u"1");
  editor->RegisterAutoreplace(u"zz", u"2");
  ASSERT_EQ(editor->AutoreplaceList.size(), n + 1);
  EXPECT_EQ(editor->AutoreplaceList.back().Value, u"2");
}

TEST_F(TypingTest, RuleFromDashesAndEnter) {
  LoadBody(u"<p>&nbsp;</p>");
  editor->CarettoElement(Text(0), 1, true, false);
  Keys(u"---")(editor);
  String s = editor->CurrentText()->Text();
  int pos = editor->Caret.CurrentChar;
  EXPECT_TRUE(editor->DoAutocorrect(u'\r', s, pos, true));
  EXPECT_NE(ByTag(u"hr"), nullptr);
}

class CorrectionTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // The test editor replaces the fixture's.
    FreeObject(editor);
    editor = NewObject<TCorrectingEditor>(form.get());
    editor->SetCanvasClass(TProbeCanvas::StaticClass());
    editor->DocumentClass = DocumentClassOf<TCountingDocument>();
    editor->SetBounds(0, 0, 400, 300);
    editor->SetParent(form.get());
    editor->fWordCorrection = true;
  }
};

TEST_F(CorrectionTest, WordCorrectionIsOneUndoStep) {
  LoadBody(u"<p>X</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  Keys(u" teh ")(editor);
  EXPECT_EQ(BodyHTML(), u"<p>X the&nbsp;</p>");
  EXPECT_EQ(editor->Caret.CurrentChar, 7);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>X teh&nbsp;</p>");
  EXPECT_EQ(editor->Caret.CurrentChar, 7);
}

TEST_F(CorrectionTest, FirstWordOfALine) {
  const auto enter = [this](THtmlEditor* E) {
    E->SetFocus();
    HeadlessPlatform().KeyPress(form.get(), vkReturn, {}, u"\r");
  };
  const EditCase cases[] = {
      {u"ascii letter", u"<p>&nbsp;</p>", 0, 1, Keys(u"hello "), u"<p>Hello&nbsp;</p>", 7, nullptr, 2},
      {u"accented letter", u"<p>&nbsp;</p>", 0, 1, Keys(u"\u00E9lan "), u"<p>\u00E9lan&nbsp;</p>", 6, nullptr, 1},
      {u"after a no-break space", u"<p>&nbsp;</p>", 0, 1, Keys(u" hello "), u"<p>&nbsp;hello &nbsp;</p>", -1, nullptr,
       1},
      {u"new sentence", u"<p>&nbsp;</p>", 0, 1, Keys(u"Go. now "), u"<p>Go. Now&nbsp;</p>", -1, nullptr, 2},
      // Enter capitalises the word it ends, never text after the caret.
      {u"enter after the first word", u"<p>hello</p>", 0, 6, enter, u"<p>Hello</p><p>&nbsp;</p>", -1, nullptr, 2},
      {u"enter at the line's start", u"<p>rs, or</p>", 0, 1, enter, u"<p>&nbsp;</p><p>rs, or</p>", -1, nullptr, 1},
      {u"enter inside the first word", u"<p>bars, or</p>", 0, 3, enter, u"<p>ba</p><p>rs, or</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(CorrectionTest, UrlDetection) {
  editor->fWordCorrection = false;
  int detected = 0;
  editor->fOnURLDetected = [&](TElement* E) {
    ++detected;
    EXPECT_EQ(E->Tag(), u"a");
  };
  editor->SetOptions(editor->Options() + THtEditorOptions{eoUrlDetection});
  const EditCase cases[] = {
      {u"https", u"<p>see</p>", 0, 4, Keys(u" https://example.org "),
       u"<p>see <a href=\"https://example.org\">https://example.org</a>&nbsp;</p>", 2, u"\u00A0", 1},
      {u"upper-case scheme", u"<p>see&nbsp;</p>", 0, 5, Keys(u"HTTPS://example.org "),
       u"<p>see HTTPS://example.org&nbsp;</p>", -1, nullptr, 1},
      {u"ftp", u"<p>see&nbsp;</p>", 0, 5, Keys(u"ftp://x "), u"<p>see ftp://x&nbsp;</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
  EXPECT_EQ(detected, 1);
  editor->SetEditSchema(
      u"<xs:schema><xs:element name=\"p\"><xs:complexType><xs:choice><xs:element ref=\"b\"/></xs:choice>"
      u"</xs:complexType></xs:element></xs:schema>");
  Run({u"schema refuses a", u"<p>see&nbsp;</p>", 0, 5, Keys(u"https://e.org "), u"<p>see https://e.org&nbsp;</p>", -1,
       nullptr, 1});
}

// What a keystroke lays out for the caret's block: the block, a cell's
// table, the outermost of nested flex containers; a wrapped line moves what
// follows without a layout of the document.
TEST_F(TypingTest, KeystrokeLaysOutOnlyItsBlock) {
  const struct {
    const char16_t* Name;
    const char16_t* Fixture;
    int Char;                // caret position in the first text
    const char16_t* RootId;  // id of the element laid out
    int DocLayouts;
    const char16_t* Expected;
  } cases[] = {
      {u"block", u"<p id=r>aaa</p><p>bbb</p>", 4, u"r", 0, u"<p id=\"r\">aaax</p><p>bbb</p>"},
      {u"line wraps", u"<p id=r style=\"width:40px\">aa aa</p><p>b</p>", 6, u"r", 0,
       u"<p id=\"r\" style=\"width:40px\">aa aax</p><p>b</p>"},
      {u"table cell", u"<table id=r style=\"width:100px\"><tr><td>a</td><td>b</td></tr></table>", 2, u"r", 0,
       u"<table id=\"r\" style=\"width:100px\"><tbody><tr><td>ax</td><td>b</td></tr></tbody></table>"},
      {u"cell widening its table", u"<table id=r><tr><td>a</td><td>b</td></tr></table>", 2, u"r", 0,
       u"<table id=\"r\"><tbody><tr><td>ax</td><td>b</td></tr></tbody></table>"},
      {u"cell widening a centred table", u"<table align=center id=r><tr><td>a</td><td>b</td></tr></table>", 2, u"r",
       1, u"<table align=\"center\" id=\"r\"><tbody><tr><td>ax</td><td>b</td></tr></tbody></table>"},
      {u"nested flex", u"<div id=r style=\"display:flex\"><div style=\"display:flex\"><p>a</p></div></div>", 2,
       u"r", 0, u"<div id=\"r\" style=\"display:flex\"><div style=\"display:flex\"><p>ax</p></div></div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    Paint();  // the page is on the screen before the user types
    TTextElement* t = Text(0);
    ASSERT_NE(t, nullptr);
    TElement* root = nullptr;
    for (TElement* e = Doc(); e && !root; e = e->NextElement())
      if (e->GetAttribute(u"id") == c.RootId) root = e;
    EXPECT_EQ(editor->BlockLayoutRoot(static_cast<TElement*>(t->Container)), root);
    editor->CarettoElement(t, c.Char, true, false);
    const int layouts = Doc()->Layouts;
    editor->AddChar(u'x');
    EXPECT_EQ(Doc()->Layouts - layouts, c.DocLayouts);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    EXPECT_EQ(editor->Caret.CurrentChar, c.Char + 1);
  }
  // A string is laid out with its block, as a key is.
  LoadBody(u"<p>aaa</p>");
  editor->CarettoElement(Text(0), 4, true, false);
  const int before = Doc()->Layouts;
  editor->AddString(String(40, u' ') + u"w");
  EXPECT_EQ(Doc()->Layouts - before, 0);
}

// On a long page a key that wraps or unwraps a line lays out its block and
// moves what follows: no layout of the page, whatever its length, and the
// page as a whole layout leaves it.
TEST_F(TypingTest, AWrappingKeyOnALongPageMovesWhatFollows) {
  for (const int paragraphs : {40, 400}) {
    SCOPED_TRACE(paragraphs);
    String body;
    for (int i = 0; i < paragraphs; ++i)
      body += i == paragraphs / 2 ? String(u"<p style=\"width:40px\">aa aa</p>") : u"<p>line " + IntToStr(i) + u"</p>";
    LoadBody(body);
    Paint();
    TTextElement* t = Text(paragraphs / 2);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Text(), u"aa aa");
    editor->CarettoElement(t, 6, true, false);
    const float height = Doc()->ContentHeight;
    for (const char16_t key : {u'x', u'\b'}) {
      const int layouts = Doc()->Layouts;
      if (key == u'x')
        editor->AddChar(key);
      else
        editor->DeletePreviousChar();
      EXPECT_EQ(Doc()->Layouts - layouts, 0);
      // The wrap added a line to the page; the Backspace took it back.
      if (key == u'x') {
        EXPECT_GT(Doc()->ContentHeight, height);
      }
      if (key != u'x') {
        EXPECT_EQ(Doc()->ContentHeight, height);
      }
      const std::string afterKey = LayoutState(Doc());
      Doc()->Recalc();
      EXPECT_EQ(afterKey, LayoutState(Doc()));
    }
  }
}

// After each key the boxes laid out for the caret's block alone must be
// those a whole-document layout gives: a block relayout that left a line,
// a float's offset, a table column or the blocks below it stale shows here
// as a difference.
TEST_F(TypingTest, BlockRelayoutMatchesAWholeLayout) {
#define COLLAPSED u"<style>table{border-collapse:collapse}td,th{border:1px solid #ddd;padding:1px 8px}</style>"
#define WIDE u"<td>cccccc dddddddd eeeeeeee ffffffff gggggggg hhhhhhhh iiiiiiii jjjjjjjjj kkkkkkkkk</td>"
  // A documentation entry: its paragraphs' margins, a new one's too,
  // collapse through the dd, its dl and section.
  static constexpr char16_t kEntry[] =
      u"<style>dd p{margin:1em 0}</style><section style=\"margin:1em 0\"><dl style=\"margin:1em 0\"><dt>f</dt>"
      u"<dd style=\"margin:3px 0 10px 30px\"><p>ab</p><p>cd</p></dd></dl></section><p>z</p>";
  static constexpr char16_t kReference[] =
      u"<style>dd p{margin:1em 0}</style><div><section><dl><dt>f</dt><dd><p>x</p></dd></dl><dl><dt>g</dt>"
      u"<dd><p>ab</p><p>cd</p><p style=\"width:40px\">aa aa</p></dd></dl></section><div></div></div><p>z</p>";
  // The same page's entries where a dd ends with notes in divs: the last
  // note's paragraph margin passes out through its div and the dd, so the
  // dd an Enter or a join lays out reaches past its own box.
  static constexpr char16_t kNotes[] =
      u"<style>dd p{margin:1em 0}</style><div><section><dl><dt>f</dt><dd><p>x</p></dd></dl>"
      u"<dl><dt>g</dt><dd><p>ab</p><p style=\"width:40px\">aa aa</p><div><p>v</p></div></dd></dl>"
      u"</section><div></div></div><p>z</p>";
  const struct {
    const char16_t* Name;
    const char16_t* Fixture;
    int Text, Char;
    const char16_t* Keys;  // x types, B Backspace, D Delete, E Enter
    const char* Layouts;   // whole-document layouts of each key
  } cases[] = {
      {u"plain paragraph", u"<p>aaa</p><p>bbb</p>", 0, 2, u"xxBx", "0000"},
      {u"list item", u"<ul><li>aa</li><li>bb</li></ul><p>c</p>", 0, 3, u"xBxx", "0000"},
      {u"cell of a table of set width", u"<table style=\"width:200px\"><tr><td>a</td><td>bbb</td></tr></table><p>c</p>",
       0, 2, u"xxxxB", "00000"},
      // A block table that its line alone places takes its new width in
      // place; narrowing the widest line of its flow lays the page out.
      {u"cell widening its table", u"<table><tr><td>a</td><td>bbb</td></tr></table><p>c</p>", 0, 2, u"xxB", "001"},
      {u"cell widening a table in a div",
       u"<div><table><tr><td>a</td><td>bbb</td></tr></table><p>cccccccccccccccccccc</p></div><p>d</p>", 0, 2,
       u"xxBB", "0000"},
      {u"cell widening a captioned table",
       u"<div><table><caption>cap</caption><tr><td>a</td></tr></table><p>cccccccccccccccccccc</p></div>", 1, 2,
       u"xxBx", "0000"},
      // Its width placed, a table that changed its height too lays the
      // page out, as a table does whose cell wraps a line.
      {u"cell widening a table as it grows a line",
       u"<div style=\"width:60px\"><table><tr><td>a</td><td>bb bb</td></tr></table><p>c</p></div><p>d</p>", 0, 2,
       u"xxB", "001"},
      // Placed by more than its line, or in a box sized by its content.
      {u"cell widening a centred table",
       u"<table style=\"margin:0 auto\"><tr><td>a</td></tr></table><p>cccccccccccccccccccc</p>", 0, 2, u"xB", "11"},
      {u"cell widening a table beside a float",
       u"<div style=\"float:left;width:30px;height:200px\"></div><div><table><tr><td>a</td></tr></table>"
       u"<p>cccccccccccccccccccc</p></div>",
       0, 2, u"xB", "11"},
      {u"cell widening a table in a right-to-left div",
       u"<div dir=\"rtl\"><table><tr><td>a</td></tr></table><p>cccccccccccccccccccc</p></div>", 0, 2, u"xB", "11"},
      {u"cell widening a table in an inline block",
       u"<div style=\"display:inline-block\"><table><tr><td>a</td></tr></table><p>cccccccccccccccccccc</p></div>"
       u"<p>d</p>",
       0, 2, u"xB", "11"},
      {u"cell widening a table in an outer cell",
       u"<table><tr><td><table><tr><td>a</td></tr></table><p>cccccccccccccccccccc</p></td></tr></table><p>d</p>",
       0, 2, u"xB", "00"},
      {u"cell widening a table past its div",
       u"<div style=\"width:10px\"><table><tr><td>a</td></tr></table></div><p>cccccccccccccccccccc</p>", 0, 2,
       u"xB", "11"},
      {u"float beside", u"<div style=\"float:left;width:50px;height:60px\"></div><p>aa aa</p><p>b</p>", 0, 3,
       u"xxBx", "0000"},
      {u"flex item", u"<div style=\"display:flex\"><p>a</p><p>bb</p></div><p>c</p>", 0, 2, u"xxxB", "0000"},
      {u"centred line", u"<p style=\"text-align:center\">aa</p><p>b</p>", 0, 2, u"xxB", "000"},
      {u"positioned sibling",
       u"<div style=\"position:relative\"><p>aa</p><div style=\"position:absolute;top:0;left:200px\">z</div></div>"
       u"<p>b</p>",
       0, 3, u"xxB", "000"},
      {u"pre text", u"<pre>ab\r\ncd</pre><p>e</p>", 0, 2, u"xxB", "000"},
      {u"block growing a line", u"<p style=\"width:40px\">aa aa</p><p>b</p>", 0, 6, u"xxx", "000"},
      {u"block shrinking a line", u"<p style=\"width:40px\">aa aax</p><p>b</p>", 0, 7, u"BBx", "000"},
      // A split or join at the top of the body lays the page out; within a
      // block only that block, and what follows moves; where the block's
      // children collapse margins through it, or it is placed by more than
      // its line, the page.
      {u"enter splits", u"<p>abcd</p><p>e</p>", 0, 3, u"ExB", "000"},
      {u"delete joins", u"<p>ab</p><p>cd</p>", 0, 3, u"Dx", "00"},
      {u"enter at the end in a div", u"<div><p>ab</p><p>c</p></div><p>d</p>", 0, 3, u"ExB", "000"},
      {u"enter in the middle in a div", u"<div><p><b>abcd</b></p><p>e</p></div><p>f</p>", 0, 3, u"ExB", "000"},
      {u"enter in a numbered item", u"<ol><li>abcd</li><li>e</li></ol><p>f</p>", 0, 3, u"Ex", "00"},
      {u"enter before a set-height end", u"<div><p>ab</p></div><div style=\"height:30px\"></div><p>c</p>", 0, 3,
       u"E", "0"},
      {u"backspace joins in a div", u"<div><p>ab</p><p>cd</p></div><p>e</p>", 1, 1, u"Bx", "00"},
      {u"delete joins a heading in a div", u"<div><p>ab</p><h2>cd</h2><p>e</p></div><p>f</p>", 0, 3, u"Dx", "00"},
      {u"enter at the end of a dd's last paragraph", kEntry, 2, 3, u"ExB", "000"},
      {u"enter in a dd's first paragraph", kEntry, 1, 2, u"ExB", "000"},
      {u"backspace joins in a dd", kEntry, 2, 1, u"Bx", "00"},
      {u"enter in a dd before another entry",
       u"<style>dd p{margin:1em 0}</style><dl><dt style=\"margin-bottom:0\">f</dt>"
       u"<dd style=\"margin:3px 0 10px 30px\"><p>ab</p></dd><dt style=\"margin-bottom:30px\">g</dt>"
       u"<dd style=\"margin:3px 0 10px 30px\"><p>cd</p></dd></dl><p>z</p>",
       1, 2, u"ExB", "000"},
      {u"enter in a quote's last paragraph",
       u"<blockquote style=\"margin:10px 0\"><p style=\"margin:20px 0\">ab</p></blockquote><p>c</p>", 0, 3, u"Ex",
       "10"},
      {u"join takes the last block's margin", u"<div><p>ab</p><p style=\"margin-bottom:30px\">cd</p></div><p>e</p>",
       1, 1, u"B", "0"},
      {u"enter next to a float",
       u"<div><div style=\"float:left;width:20px;height:200px\"></div><p>ab</p></div><p>c</p>", 0, 3, u"E", "1"},
      {u"enter in a table cell", u"<table><tr><td><p>ab</p></td></tr></table><p>c</p>", 0, 3, u"E", "0"},
      // A line wraps and unwraps: what follows moves.
      {u"wrap in a list item", u"<ul><li style=\"width:40px\">aa aa</li><li>b</li></ul><p>c</p>", 0, 6, u"xB", "00"},
      {u"wrap in a div in a div", u"<div><div><p style=\"width:40px\">aa aa</p><p>b</p></div><p>c</p></div><p>d</p>", 0,
       6, u"xB", "00"},
      {u"margins collapsing through the parent",
       u"<div style=\"margin-bottom:20px\"><p style=\"width:40px;margin:10px 0\">aa aa</p></div>"
       u"<p style=\"margin-top:15px\">b</p>",
       0, 6, u"xB", "00"},
      {u"negative margin below", u"<p style=\"width:40px;margin-bottom:-5px\">aa aa</p><p>b</p>", 0, 6, u"xB", "00"},
      {u"table and list below",
       u"<p style=\"width:40px\">aa aa</p><table><tr><td>t</td></tr></table><ul><li>l</li></ul><p>e</p>", 0, 6, u"xB",
       "00"},
      {u"wrap between paragraphs with margins",
       u"<dl><dt>f</dt><dd style=\"padding-bottom:1px\"><p style=\"margin:16px 0\">x</p>"
       u"<p style=\"width:40px;margin:16px 0\">aa aa</p><p style=\"margin:16px 0\">y</p></dd></dl><p>z</p>",
       2, 6, u"xB", "00"},
      {u"wrap in a dd's last paragraph",
       u"<section style=\"margin:1em 0\"><dl style=\"margin:1em 0\"><dt>f</dt><dd style=\"margin:3px 0 10px 30px\">"
       u"<p style=\"margin:1em 0\">x</p><p style=\"width:40px;margin:1em 0\">aa aa</p></dd></dl></section><p>z</p>",
       2, 6, u"xBB", "000"},
      {u"text after the block", u"<div><p style=\"width:40px\">aa aa</p>tail text</div><p>b</p>", 0, 6, u"xB", "00"},
      // A cell's line that wraps or unwraps changes its table's height:
      // what follows the table moves as after a block.
      {u"wrap in a table cell", u"<table><tr><td style=\"width:40px\">aa aa</td></tr></table><p>b</p>", 0, 6, u"xB",
       "00"},
      {u"wrap in a cell of a table with margins",
       u"<div><table style=\"margin:10px 0\"><tr><td style=\"width:40px\">aa aa</td></tr></table>"
       u"<p style=\"margin:15px 0\">b</p></div><p>c</p>",
       0, 6, u"xB", "00"},
      {u"wrap in a cell of a table ending its div",
       u"<div><p>a</p><table style=\"margin-bottom:20px\"><tr><td style=\"width:40px\">aa aa</td></tr></table></div>"
       u"<p style=\"margin-top:5px\">c</p>",
       1, 6, u"xB", "00"},
      {u"wrap in a cell of a captioned table",
       u"<table><caption>cap</caption><tr><td style=\"width:40px\">aa aa</td></tr></table><p>b</p>", 1, 6, u"xB",
       "00"},
      {u"wrap in a cell of a table in a list item",
       u"<ul><li><table><tr><td style=\"width:40px\">aa aa</td></tr></table></li><li>b</li></ul><p>c</p>", 0, 6, u"xB",
       "00"},
      {u"wrap after a table", u"<table><tr><td>t</td></tr></table><p style=\"width:40px\">aa aa</p><p>b</p>", 1, 6,
       u"xB", "00"},
      {u"wrap in a cell of a table in a cell",
       u"<table><tr><td><table><tr><td style=\"width:40px\">aa aa</td></tr></table></td></tr></table><p>b</p>", 0, 6,
       u"xB", "00"},
      // Placed by more than their line: the document is laid out.
      {u"wrap in a cell of a table beside a float",
       u"<div style=\"float:left;width:20px;height:200px\"></div><table><tr><td style=\"width:40px\">aa aa</td></tr>"
       u"</table><p>b</p>",
       0, 6, u"xB", "11"},
      {u"wrap in a cell of a table above a positioned box",
       u"<table><tr><td style=\"width:40px\">aa aa</td></tr></table><p style=\"position:relative;top:5px\">r</p>", 0,
       6, u"xB", "11"},
      {u"wrap in a cell of a centred table",
       u"<table style=\"margin:0 auto\"><tr><td style=\"width:40px\">aa aa</td></tr></table><p>b</p>", 0, 6, u"xB",
       "00"},
      {u"next to a float", u"<div style=\"float:left;width:20px;height:200px\"></div><p style=\"width:60px\">aa aa</p>"
       u"<p>b</p>", 0, 6, u"xB", "11"},
      {u"positioned box below",
       u"<p style=\"width:40px\">aa aa</p><div style=\"position:absolute;bottom:0\">z</div><p>b</p>", 0, 6, u"xB",
       "11"},
      {u"relative box below", u"<p style=\"width:40px\">aa aa</p><p style=\"position:relative;top:5px\">r</p>", 0, 6,
       u"xB", "11"},
      // The last paragraph's margin passes out through its div and the dd,
      // and the earlier entries' reach past their boxes by such margins.
      {u"wrap in a div at the end of a dd",
       u"<style>dd p{margin:1em 0}</style><dl><dt>f</dt><dd style=\"margin:3px 0 10px 30px\"><p>x</p>"
       u"<div><p style=\"width:40px\">aa aa</p></div></dd><dt>g</dt><dd><p>y</p></dd></dl><p>z</p>",
       2, 6, u"xB", "00"},
      // A reference page's shape: entries in sections in a div that ends
      // with an empty div. The earlier entries reach past their boxes by
      // their paragraphs' margins, the section's by the empty div after it.
      {u"enter in an entry after another", kReference, 3, 2, u"ExB", "000"},
      {u"backspace joins in an entry after another", kReference, 4, 1, u"Bx", "00"},
      {u"wrap in an entry after another", kReference, 5, 6, u"xB", "00"},
      {u"enter in an entry ending with notes", kNotes, 3, 3, u"ExB", "000"},
      {u"backspace joins in an entry ending with notes", kNotes, 4, 1, u"Bx", "00"},
      {u"wrap in an entry ending with notes", kNotes, 4, 6, u"xB", "00"},
      // A margin passing out of the body's content through its blocks: a
      // join that shrinks the page counts it once, as a whole pass does,
      // with no whole layout.
      {u"join shrinking a page past the viewport",
       u"<style>dd p{margin:1em 0}</style><div><section><dl><dt>f</dt><dd><p>x</p><div><p>y</p></div></dd></dl>"
       u"<dl><dt>g</dt><dd><p>ab</p><p style=\"width:40px\">aa aa</p><div><p>v</p></div><div><p>w</p></div></dd>"
       u"</dl></section><div></div></div><p>z</p>",
       5, 1, u"B", "0"},
      {u"parent of set height", u"<div style=\"height:80px\"><p style=\"width:40px\">aa aa</p></div><p>b</p>", 0, 6,
       u"xB", "11"},
      // A key in a block inside a cell of a table that fills its line (the
      // wide cell): the columns share the line by the narrowest and widest
      // lines of their cells, which such a key changes, so the table is laid
      // out in place.
      {u"paragraph in a header cell", u"<table><tr><th><p>aa bb</p></th>" WIDE u"</tr></table><p>z</p>", 0, 1, u"xxB",
       "000"},
      {u"paragraph growing only its widest line",
       u"<table><tr><td><p>b c d e f gg</p></td>" WIDE u"</tr></table><p>z</p>", 0, 1, u"xB", "00"},
      {u"paragraph in a div in a cell", u"<table><tr><td><div><p>aa bb</p></div></td>" WIDE u"</tr></table><p>z</p>",
       0, 1, u"xB", "00"},
      {u"list item in a cell", u"<table><tr><td><ul><li>aa bb</li></ul></td>" WIDE u"</tr></table><p>z</p>", 0, 1,
       u"xB", "00"},
      {u"paragraph in a cell of a table in a cell",
       u"<table><tr><td><table><tr><td><p>aa bb</p></td></tr></table></td>" WIDE u"</tr></table><p>z</p>", 0, 1,
       u"xB", "00"},
      // Collapsed borders: the cells share each edge, half of it inside
      // each side, as a whole pass gives them and the key must leave them.
      {u"key in a collapsed cell", COLLAPSED u"<table style=\"width:200px\"><tr><td>a</td><td>bbb</td></tr>"
       u"<tr><td>c</td><td>d</td></tr></table><p>z</p>", 1, 2, u"xxB", "000"},
      {u"paragraph in a collapsed cell", COLLAPSED u"<table style=\"width:200px\"><tr><td><p>aa</p></td><td>b</td></tr>"
       u"</table><p>z</p>", 0, 2, u"xB", "00"},
      {u"enter in a collapsed cell", COLLAPSED u"<table><tr><td><p>ab</p></td><td>c</td></tr></table><p>z</p>", 0, 3,
       u"ExB", "000"},
      {u"wrap in a collapsed cell", COLLAPSED u"<table><tr><td style=\"width:40px\">aa aa</td><td>b</td></tr></table>"
       u"<p>z</p>", 0, 6, u"xB", "01"},
      {u"key widening a collapsed table", COLLAPSED u"<table><tr><th>a</th><td>bbb</td></tr><tr><td>c</td>"
       u"<td style=\"border-width:3px\">d</td></tr></table><p>z</p>", 0, 1, u"xxB", "001"},
      {u"key in a nested collapsed table", COLLAPSED u"<table><tr><td>o</td><td><table><tr><td>a</td><td>b</td></tr>"
       u"</table></td></tr></table><p>z</p>", 1, 1, u"xxB", "001"},
  };
#undef COLLAPSED
#undef WIDE
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    Paint();
    const String before = BodyHTML();
    ASSERT_NE(Text(c.Text), nullptr);
    editor->CarettoElement(Text(c.Text), c.Char, true, false);
    for (const char16_t* k = c.Keys; *k; ++k) {
      SCOPED_TRACE(std::string(1, static_cast<char>(*k)) + " at key " + std::to_string(k - c.Keys));
      const int layouts = Doc()->Layouts;
      switch (*k) {
        case u'x': editor->AddChar(u'x'); break;
        case u'B': editor->DeletePreviousChar(); break;
        case u'D': editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar); break;
        default: editor->SplitBlockAtCursor(true);
      }
      const char expected = c.Layouts[k - c.Keys];
      if (expected != '?') {
        EXPECT_EQ(Doc()->Layouts - layouts, expected - '0');
      }
      // Document order and indexes agree, as a renumbering leaves them.
      int64_t last = -1;
      for (TElement* e = Doc(); e; e = e->NextElement()) {
        EXPECT_GT(e->Index, last) << StringToUTF8(e->Tag());
        last = e->Index;
      }
      // The styles and boxes are those of a whole pass; after a key in a
      // table, what its width sets outside it too (a key elsewhere leaves
      // the content widths of the blocks above its own to the next layout).
      const bool inTable = editor->Current() && editor->Current()->UpTo(u"table");
      auto widths = [&] { return inTable ? TableWidths(Doc()) : std::string(); };
      const std::string afterKey = LayoutState(Doc()) + widths();
      const int caretX = editor->Caret.X, caretY = editor->Caret.Y;
      Doc()->RecalcIndexes();
      Doc()->RecalcStyles();
      Doc()->Recalc();
      EXPECT_EQ(afterKey, LayoutState(Doc()) + widths());
      editor->CarettoElement(editor->Current(), editor->Caret.CurrentChar, true, false);
      EXPECT_EQ(editor->Caret.X, caretX);
      EXPECT_EQ(editor->Caret.Y, caretY);
    }
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

// Enter restyles the block it splits and the new one, and the child after
// them that an inserted element marks itself, not their other siblings,
// unless a rule of the page reads a sibling's place or a sibling that may
// be one of them; either way the styles and boxes are a whole pass's. The
// four other children's styles are marked before the key: a restyle
// clears the mark.
TEST_F(TypingTest, EnterStylesOnlyTheBlocksItSplits) {
  const struct {
    const char16_t* Name;
    const char16_t* Sheet;
    const char16_t* Body;  // the caret at character 3 of the third child
    int Restyled;          // of the other four children
  } cases[] = {
      {u"at the end", u"div p{margin:9px 0}", u"<p>x</p><p>y</p><p>ab</p><p>c</p><p>d</p>", 1},
      {u"in the middle", u"div p{margin:9px 0}", u"<p>x</p><p>y</p><p><b>abcd</b></p><p>c</p><p>d</p>", 1},
      {u"a sibling rule after another tag", u"h3 + p{margin-top:30px}", u"<p>x</p><p>y</p><p>ab</p><p>c</p><p>d</p>",
       1},
      // The new paragraph after the heading takes the rule from the old one.
      {u"a sibling rule after the split tag", u"h2 + p{margin-top:30px}",
       u"<p>x</p><p>y</p><h2>ab</h2><p>c</p><p>d</p>", 4},
      {u"a following-sibling rule after another tag", u"h2 ~ p{margin-top:30px}",
       u"<p>x</p><h2>y</h2><p>ab</p><p>c</p><p>d</p>", 1},
      // The paragraph Enter adds after a heading moves the last one.
      {u"a following-sibling rule naming the new tag", u"p ~ h2{margin-top:30px}",
       u"<h2>x</h2><h2>y</h2><h2>ab</h2><h2>c</h2><h2>d</h2>", 4},
      {u"a rule without a tag before the sibling", u".k + p{margin-top:30px}",
       u"<p>x</p><p>y</p><p class=\"k\">ab</p><p>c</p><p>d</p>", 4},
      {u"a counted place", u"p:nth-child(5){margin-top:30px}", u"<p>x</p><p>y</p><p>ab</p><p>c</p><p>d</p>", 4},
      {u"a counted place inside not", u"p:not(:nth-child(5)){margin-top:30px}",
       u"<p>x</p><p>y</p><p>ab</p><p>c</p><p>d</p>", 4},
      {u"a first of its type", u"h2:first-of-type{margin-top:30px}", u"<p>x</p><p>y</p><p>ab</p><p>c</p><h2>d</h2>",
       4},
      // The new paragraph's increment reaches a counter kept outside the
      // blocks: every later paragraph's number moves.
      {u"a counter the parent resets", u"div{counter-reset:n} p{counter-increment:n} p::before{content:counter(n)}",
       u"<p>x</p><p>y</p><p>ab</p><p>c</p><p>d</p>", 4},
      {u"a counter an ancestor resets", u"body{counter-reset:n} p{counter-increment:n} p::before{content:counter(n)}",
       u"<p>x</p><p>y</p><p>ab</p><p>c</p><p>d</p>", 4},
      {u"a counter an earlier sibling resets",
       u".r{counter-reset:n} p{counter-increment:n} p::before{content:counter(n)}",
       u"<p class=\"r\">x</p><p>y</p><p>ab</p><p>c</p><p>d</p>", 4},
      // A counter kept inside a later sibling is out of the blocks' reach.
      {u"a counter inside a later sibling", u"i{counter-reset:n} i::before{content:counter(n)}",
       u"<p>x</p><p>y</p><p>ab</p><p>c</p><p><i>d</i></p>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(String(u"<style>") + c.Sheet + u"</style><div>" + c.Body + u"</div><p>z</p>");
    Paint();
    const String before = BodyHTML();
    TElement* scope = ByTag(u"div");
    ASSERT_EQ(scope->Count(), 5);
    TElement* block = scope->GetChild(2);
    std::vector<TElement*> others;
    std::vector<int64_t> indexes;
    for (int i = 0; i < scope->Count(); ++i)
      if (TElement* e = scope->GetChild(i); e != block) {
        e->FStyle->ZIndex = 77;
        others.push_back(e);
        indexes.push_back(e->Index);
      }
    // A text's style is computed again by any pass that reaches it: the
    // texts of a child not restyled are passed over too.
    auto textsOf = [](TElement* E) {
      std::vector<TTextElement*> texts;
      for (TElement* e = E->NextElement(); e && InDocument(e, E); e = e->NextElement())
        if (auto* t = ObjectAs<TTextElement>(e)) texts.push_back(t);
      return texts;
    };
    for (TElement* e : others)
      for (TTextElement* t : textsOf(e)) t->TextStyle.WordSpacing = 77;
    auto* text = ObjectAs<TTextElement>(block->NextElement()->IsText() ? block->NextElement()
                                                                        : block->NextElement()->NextElement());
    ASSERT_NE(text, nullptr);
    editor->CarettoElement(text, 3, true, false);
    editor->SplitBlockAtCursor(true);
    EXPECT_EQ(scope->Count(), 6);
    int restyled = 0, textsReached = 0;
    for (TElement* e : others) {
      restyled += e->FStyle->ZIndex != 77;
      e->FStyle->ZIndex = 0;
      bool reached = false;
      for (TTextElement* t : textsOf(e)) {
        reached = reached || t->TextStyle.WordSpacing != 77;
        t->TextStyle.WordSpacing = 0;
      }
      textsReached += reached;
    }
    EXPECT_EQ(restyled, c.Restyled);
    EXPECT_EQ(textsReached, c.Restyled);
    // Only the split blocks are numbered again; the order holds.
    for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(others[i]->Index, indexes[i]);
    int64_t last = -1;
    for (TElement* e = Doc(); e; e = e->NextElement()) {
      EXPECT_GT(e->Index, last) << StringToUTF8(e->Tag());
      last = e->Index;
    }
    ExpectAWholePassAgrees(Doc());
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

// Each Enter numbers only the blocks it split, between their neighbours'
// numbers, until Enters at one place use the room up and more is numbered
// again. Document order and numbers agree throughout.
TEST_F(TypingTest, EntersInARowKeepDocumentOrder) {
  LoadBody(u"<div><p>x</p><p>ab</p><p>e</p></div><p>f</p>");
  Paint();
  editor->CarettoElement(Text(1), 3, true, false);
  TElement* after = ByTag(u"div")->GetChild(2);
  const int64_t afterIndex = after->Index;
  int kept = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("Enter " + std::to_string(i));
    editor->SplitBlockAtCursor(true);
    editor->AddChar(u'x');
    kept += after->Index == afterIndex;
    int64_t last = -1;
    for (THtNode* n = Doc(); n; n = n->NextNode()) {
      const int64_t index = static_cast<TStyledHTMLNode*>(n)->Index;
      EXPECT_GT(index, last) << StringToUTF8(n->Tag());
      last = index;
    }
  }
  // The first Enters leave the later block's number.
  EXPECT_GT(kept, 5);
}

// Enter in a block among many siblings lays out the block it split and
// the new one and moves the later siblings, not their parent's other
// children; where margins or a float could place things otherwise (a new
// last block's bottom margin not the old one's, a margin passed up from
// the next block's child), the parent or the page is laid out. Either way
// the boxes are a whole layout's. The line runs the key steps over tell a
// layout of the parent (each sibling's words) from one of the two blocks.
TEST_F(TypingTest, EnterLaysOutOnlyTheBlocksItSplits) {
  const String words = u"w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w";
  const struct {
    const char16_t* Name;
    const char16_t* Sheet;
    const char16_t* Block;  // the block split at character 3 of its text (and what follows it)
    int At;                 // its place among four siblings of words
    const char16_t* After;  // what follows the five in the div
    bool Local;             // no sibling's words laid out again
    int Layouts;            // whole-document layouts
  } cases[] = {
      {u"at the end", u"div p{margin:9px 0}", u"<p>ab</p>", 2, u"", true, 0},
      {u"in the middle", u"div p{margin:9px 0}", u"<p><b>abcd</b></p>", 2, u"", true, 0},
      {u"first child", u"div p{margin:9px 0}", u"<p>abcd</p>", 0, u"", true, 0},
      {u"margins of other sizes", u"div p{margin:4px 0 12px}", u"<p>abcd</p>", 1, u"", true, 0},
      {u"no margins", u"div p{margin:0}", u"<p>abcd</p>", 3, u"", true, 0},
      // The split block loses a line: it shrinks and the new one follows.
      {u"block losing a line", u"div p{margin:9px 0;width:40px}", u"<p>aa aa aa</p>", 2, u"", true, 0},
      // The last block's bottom margin passes out through the div, then
      // through the new block; or stays inside a padded div.
      {u"last child", u"div p{margin:9px 0}", u"<p>abcd</p>", 4, u"", true, 0},
      {u"last child ended", u"div p{margin:9px 0}", u"<p>ab</p>", 4, u"", true, 0},
      {u"last child of a padded div", u"div p{margin:9px 0} div{padding-bottom:5px}", u"<p>ab</p>", 4, u"", true, 0},
      {u"last child, margins of other sizes", u"div p{margin:4px 0 12px}", u"<p>abcd</p>", 4, u"", true, 0},
      // The new paragraph's margins are not the heading's: its collapse
      // with the next block is worked out again.
      {u"heading split in two", u"div p{margin:9px 0}", u"<h2>abcd</h2>", 2, u"", true, 0},
      {u"heading ended", u"div p{margin:9px 0}", u"<h2>ab</h2>", 2, u"", true, 0},
      {u"heading ended, next margin larger", u"div p{margin:30px 0}", u"<h2>ab</h2>", 2, u"", true, 0},
      {u"heading ended before text", u"div p{margin:9px 0}", u"<h2>ab</h2>tail", 2, u"", true, 0},
      {u"bottom margin of its own", u"div p{margin:9px 0} .k{margin-bottom:30px}", u"<p class=\"k\">ab</p>", 2,
       u"", true, 0},
      {u"heading ended before a margin-less box", u"div p{margin:9px 0} .n{margin:0}",
       u"<h2>ab</h2><div><p class=\"n\">q</p></div>", 2, u"", true, 0},
      // As last block the new paragraph's bottom margin passes through the
      // div where the heading's did: local while the div's margin, the
      // larger of its own and its last child's, stays; or stays inside a
      // padded div.
      {u"heading ended as last child of a div of a larger margin", u"div p{margin:9px 0} div{margin-bottom:30px}",
       u"<h2>ab</h2>", 4, u"", true, 0},
      {u"heading ended as last child of a padded div", u"div p{margin:9px 0} div{padding-bottom:5px}",
       u"<h2>ab</h2>", 4, u"", true, 0},
      {u"own bottom margin as last child, the div's larger",
       u"div p{margin:9px 0} .k{margin-bottom:30px} div{margin-bottom:40px}", u"<p class=\"k\">ab</p>", 4, u"",
       true, 0},
      // The div's margin shrinks to the new paragraph's or its own, and the
      // gap after the div with it; a last block without a bottom margin
      // does not show whether the new one's passes through.
      {u"heading ended as last child", u"div p{margin:9px 0}", u"<h2>ab</h2>", 4, u"", false, 1},
      {u"heading ended as last child, the div's margin between", u"div p{margin:9px 0} div{margin-bottom:12px}",
       u"<h2>ab</h2>", 4, u"", false, 1},
      {u"own bottom margin as last child", u"div p{margin:9px 0} .k{margin-bottom:30px}", u"<p class=\"k\">ab</p>", 4,
       u"", false, 1},
      {u"last child without a bottom margin", u"div p{margin:9px 0} .k{margin-bottom:0}", u"<p class=\"k\">ab</p>",
       4, u"", false, 1},
      // The next block's child's margin is merged with the heading's.
      {u"heading ended before a nested margin", u"div p{margin:9px 0}", u"<h2>ab</h2><div><p>q</p></div>", 2,
       u"", false, 0},
      {u"float beside", u"div p{margin:9px 0}", u"<p>abcd</p>", 2,
       u"<div style=\"float:left;width:20px;height:900px\"></div>", false, 1},
      // No float reaches the block: the clearing one moves with its line.
      {u"clearing block after", u"div p{margin:9px 0} .c{clear:both}", u"<p>abcd</p>", 2,
       u"<p class=\"c\">c</p>", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    String body = String(u"<style>") + c.Sheet + u"</style><div>";
    for (int i = 0; i < 5; ++i) body += i == c.At ? String(c.Block) : u"<p>" + words + u"</p>";
    LoadBody(body + c.After + u"</div><p>z</p>");
    Paint();
    const String before = BodyHTML();
    TElement* block = ByTag(u"div")->GetChild(c.At);
    TElement* text = block;
    while (text && !text->IsText()) text = text->NextElement();
    ASSERT_NE(text, nullptr);
    editor->CarettoElement(text, 3, true, false);
    const int layouts = Doc()->Layouts;
    const int64_t steps = LineRunSteps;
    editor->SplitBlockAtCursor(true);
    // A sibling's words are 59 runs.
    EXPECT_EQ(LineRunSteps - steps < 59, c.Local) << "steps " << LineRunSteps - steps;
    EXPECT_EQ(Doc()->Layouts - layouts, c.Layouts);
    ExpectAWholePassAgrees(Doc());
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

// Enter after the last character of a block leaves the block as it was:
// its words are not styled or laid out again, only the new paragraph is
// placed after it. A split anywhere else, or text the block's first run
// does not show, lays the block out. The page is a whole pass's either way.
TEST_F(TypingTest, EnterAtABlocksEndKeepsItsLines) {
  const String words = u"w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w";
  const struct {
    const char16_t* Name;
    int FromEnd;  // characters between the caret and the text's end
    bool Kept;
  } cases[] = {
      {u"at the end", 0, true},
      {u"before the last word", 1, false},
      {u"in the middle", 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(u"<style>div p{margin:9px 0}</style><div><p>a</p><p>" + words + u"</p><p>b</p></div><p>z</p>");
    Paint();
    const String before = BodyHTML();
    TTextElement* text = TextOf(words);
    ASSERT_NE(text, nullptr);
    editor->CarettoElement(text, text->LastChar() + 1 - c.FromEnd, true, false);
    const int64_t steps = LineRunSteps;
    editor->SplitBlockAtCursor(true);
    // The block's words are 59 runs.
    EXPECT_EQ(LineRunSteps - steps < 59, c.Kept) << "steps " << LineRunSteps - steps;
    ExpectAWholePassAgrees(Doc());
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

// Backspace at the start of a paragraph joins it into the one before: the
// joined paragraph alone is laid out and what follows moves up, where a
// whole layout would place things the same; the page then is a whole
// pass's, and Undo gives the paragraphs back.
TEST_F(TypingTest, JoinLaysOutOnlyTheJoinedBlock) {
  const String words = u"w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w";
  const String p = u"<p>" + words + u"</p>";
  const struct {
    const char16_t* Name;
    const char16_t* Sheet;
    String Children;  // the div's; Backspace at the start of "ab"
    bool Local;       // no sibling's words laid out again
    int Layouts;      // whole-document layouts
  } cases[] = {
      {u"two paragraphs", u"div p{margin:9px 0}", p + u"<p>x</p><p>ab</p>" + p + p, true, 0},
      // Blank texts between the paragraphs, as a page's source has them.
      {u"lines between", u"div p{margin:9px 0}", p + u"\n<p>x</p>\n<p>ab</p>\n" + p + u"\n" + p, true, 0},
      {u"formatted text", u"div p{margin:9px 0}", p + u"<p><b>a</b>b</p><p><i>ab</i> e</p>" + p + p, true, 0},
      {u"margins of other sizes", u"div p{margin:4px 0 12px}", p + u"<p>x</p><p>ab</p>" + p + p, true, 0},
      {u"no margins", u"div p{margin:0}", p + u"<p>x</p><p>ab</p>" + p + p, true, 0},
      {u"a heading next", u"div p{margin:9px 0}", p + u"<p>x</p><p>ab</p><h2>h</h2>" + p, true, 0},
      {u"the joined text wraps", u"div p{margin:9px 0;width:60px}", p + u"<p>aa aa</p><p>ab bb</p>" + p + p, true,
       0},
      // The line after collapses its larger top margin with the heading's
      // bottom margin, no longer with the paragraph's: worked out again
      // after the heading laid out alone.
      {u"into a heading", u"div p{margin:9px 0} .t{margin-top:40px}",
       p + u"<h2>x</h2><p>ab</p><p class=\"t\">" + words + u"</p>" + p, true, 0},
      // The last line gives its margin back through the div's edge, as
      // the joined one's does after.
      {u"the last child", u"div p{margin:9px 0}", p + p + u"<p>x</p><p>ab</p>", true, 0},
      {u"a sibling rule", u"div p{margin:9px 0} p + p{margin-top:20px}", p + u"<p>x</p><p>ab</p>" + p + p, false, 0},
      // The heading shows the paragraphs counted from a reset the parent or
      // the joined paragraph makes.
      {u"a counter the parent resets",
       u"div{counter-reset:n} div p{margin:9px 0;counter-increment:n} h2::before{content:counter(n)}",
       p + u"<p>x</p><p>ab</p>" + p + u"<h2>h</h2>", false, 1},
      {u"a counter the joined paragraph resets",
       u"div p{margin:9px 0;counter-increment:n} .r{counter-reset:n} h2::before{content:counter(n)}",
       p + u"<p>x</p><p class=\"r\">ab</p>" + p + u"<h2>h</h2>", false, 0},
      {u"a clearing block after", u"div p{margin:9px 0} .c{clear:both}",
       p + u"<p>x</p><p>ab</p><p class=\"c\">c</p>" + p, true, 0},
      {u"a float beside", u"div p{margin:9px 0}",
       u"<div style=\"float:left;width:20px;height:900px\"></div>" + p + u"<p>x</p><p>ab</p>" + p, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(String(u"<style>") + c.Sheet + u"</style><div>" + c.Children + u"</div><p>z</p>");
    Paint();
    const String before = BodyHTML();
    TElement* scope = ByTag(u"div");
    auto tagged = [&] {
      int n = 0;
      for (int i = 0; i < scope->Count(); ++i) n += !scope->GetChild(i)->Tag().empty();
      return n;
    };
    const int children = tagged();
    TTextElement* text = nullptr;
    for (TElement* e = scope; e && !text; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && t->Content().starts_with(u"ab")) text = t;
    ASSERT_NE(text, nullptr);
    editor->CarettoElement(text, text->FirstChar(), true, false);
    const int layouts = Doc()->Layouts;
    const int64_t steps = LineRunSteps;
    editor->DeletePreviousChar();
    EXPECT_EQ(tagged(), children - 1);
    // A sibling's words are 59 runs.
    EXPECT_EQ(LineRunSteps - steps < 59, c.Local) << "steps " << LineRunSteps - steps;
    EXPECT_EQ(Doc()->Layouts - layouts, c.Layouts);
    int64_t last = -1;
    for (TElement* e = Doc(); e; e = e->NextElement()) {
      EXPECT_GT(e->Index, last) << StringToUTF8(e->Tag());
      last = e->Index;
    }
    ExpectAWholePassAgrees(Doc());
    const String joined = BodyHTML();
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    while (editor->CanRedo()) editor->Redo();
    EXPECT_EQ(BodyHTML(), joined);
  }
}

// A key that makes a new text (after a link, with a pending style, with
// tracked changes) styles the new text and its wrappers within their block,
// not the whole document; what it gives must be what a whole style pass and
// layout give.
TEST_F(TypingTest, NewTextIsStyledWithinItsBlock) {
  editor->DocumentClass = DocumentClassOf<TRestyleCountingDocument>();
  const struct {
    const char16_t* Name;
    const char16_t* Fixture;
    int Text, Char;
    std::function<void(THtmlEditor*)> Pending;
    const char16_t* Expected;  // nil: not checked
  } cases[] = {
      {u"after a link", u"<p><a href=\"x\">link</a></p><p>b</p>", 0, 5, nullptr,
       u"<p><a href=\"x\">link</a>x</p><p>b</p>"},
      {u"pending bold", u"<p>ab</p><p>c</p>", 0, 2, [](THtmlEditor* E) { E->TextStyle.fBold = true; },
       u"<p>a<b>x</b>b</p><p>c</p>"},
      {u"bold switched off", u"<p><b>ab</b> c</p><p>d</p>", 0, 3, [](THtmlEditor* E) { E->TextStyle.fBold = false; },
       u"<p><b>ab</b>x c</p><p>d</p>"},
      {u"tracked", u"<p>ab</p><p>c</p>", 0, 2, [](THtmlEditor* E) { E->fTrackChanges = true; }, nullptr},
      {u"in a list item", u"<ul><li><a href=\"x\">l</a></li></ul>", 0, 2, nullptr,
       u"<ul><li><a href=\"x\">l</a>x</li></ul>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    editor->fTrackChanges = false;
    // Bold text is twice as large, so a bold left unstyled shows in the boxes.
    LoadBody(String(u"<style>b{font-size:32px}</style>") + c.Fixture);
    Paint();
    const String before = BodyHTML();
    ASSERT_NE(Text(c.Text), nullptr);
    editor->CarettoElement(Text(c.Text), c.Char, true, false);
    if (c.Pending) c.Pending(editor);
    auto* doc = static_cast<TRestyleCountingDocument*>(Doc());
    const int restyles = doc->Restyles;
    editor->AddChar(u'x');
    EXPECT_EQ(doc->Restyles - restyles, 0);
    if (c.Expected) {
      EXPECT_EQ(BodyHTML(), String(u"<style>b{font-size:32px}</style>") + c.Expected);
    }
    const std::string afterKey = BoxDump(Doc(), true);
    Doc()->RecalcStyles();
    Doc()->Recalc();
    EXPECT_EQ(afterKey, BoxDump(Doc(), true));
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
  editor->fTrackChanges = false;
}

// The paint after a key that laid out one block in place places the bars
// and controls of that block alone, and those a whole walk met when the
// boxes after the block moved; a whole layout, a scroll or another
// selection places everything. Either way the bars and controls stand
// where a full update puts them.
TEST_F(TypingTest, PaintAfterAKeyPlacesOnlyItsBlock) {
  const struct {
    const char16_t* Name;
    const char16_t* Caret;  // content of the caret text
    int Char;
    std::function<void(THtmlEditor*)> Then;  // after the key, before the paint
    int Limited;
    char16_t Key = u'x';  // E: Enter, B: Backspace
    bool ControlMoves = false;
  } cases[] = {
      {u"key above the scroller", u"aaa", 2, nullptr, 1},
      {u"enter below the scroller", u"a", 2, nullptr, 1, u'E', true},
      {u"join below the scroller", u"bb", 1, nullptr, 1, u'B', true},
      {u"key inside the scroller", u"two", 2, nullptr, 1},
      {u"key wrapping its line", u"aa aa", 6, nullptr, 1, u'x', true},
      {u"selection made", u"aaa", 2,
       [](THtmlEditor* E) {
         E->Doc()->Selection->SetStartElement(E->Current());
         E->Doc()->Selection->StartPos = 1;
         E->Doc()->Selection->SetEndElement(E->Current());
         E->Doc()->Selection->EndPos = 3;
       },
       0},
      {u"scroller scrolled", u"aaa", 2,
       [](THtmlEditor* E) {
         for (TElement* e = E->Doc(); e; e = e->NextElement())
           if (e->OverflowData && e->OverflowData->VBar) e->OverflowData->VBar->SetValue(10);
       },
       0},
  };
  auto barOf = [&] {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (e->OverflowData && e->OverflowData->VBar) {
        TScrollBar* b = e->OverflowData->VBar;
        return std::to_string(b->X()) + "," + std::to_string(b->Y()) + "," + std::to_string(b->Width()) + "," +
               std::to_string(b->Height()) + (b->Visible() ? " shown" : " hidden");
      }
    return std::string("none");
  };
  auto controlOf = [&] {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* i = ObjectAs<TInputElement>(e); i && i->Control) {
        TControl* b = i->Control;
        return std::to_string(b->X()) + "," + std::to_string(b->Y()) + "," + std::to_string(b->Width()) +
               (b->Visible() ? " shown" : " hidden");
      }
    return std::string("none");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(u"<p>aaa</p><div style=\"overflow:auto;height:40px\"><p>one</p><p>two</p><p>three</p></div>"
             u"<p style=\"width:40px\">aa aa</p><div><p>a</p><p>bb</p></div><p><input value=\"c\"></p>");
    Paint();
    Paint();
    ASSERT_NE(TextOf(c.Caret), nullptr);
    editor->CarettoElement(TextOf(c.Caret), c.Char, true, false);
    Paint();
    const int64_t limited = LimitedPositionUpdates;
    const std::string controlBefore = controlOf();
    if (c.Key == u'E')
      editor->SplitBlockAtCursor(true);
    else if (c.Key == u'B')
      editor->DeletePreviousChar();
    else
      editor->AddChar(c.Key);
    if (c.Then) c.Then(editor);
    Paint();
    EXPECT_EQ(LimitedPositionUpdates - limited, c.Limited);
    const std::string bar = barOf(), control = controlOf();
    EXPECT_NE(bar, "none");
    EXPECT_NE(control, "none");
    if (c.ControlMoves) {
      EXPECT_NE(control, controlBefore);
    }
    Doc()->UpdatePositions();
    EXPECT_EQ(bar, barOf());
    EXPECT_EQ(control, controlOf());
  }
}

// The paint after Enter updates the positions of what the key laid out and
// places each bar and control the last whole walk met, not every element of
// the page; also when the caret's move scrolled the page. The bars and the
// control stand where a whole update puts them.
TEST_F(TypingTest, PaintAfterEnterPlacesWhatMoved) {
  const struct {
    const char16_t* Name;
    int Para;     // the paragraph split at its end
    bool Scrolls;  // focused, the caret's new line scrolls the page
    int Visits;   // elements whose positions the paint updated
  } cases[] = {
      // The new paragraph and the scroller below it alone (of 45
      // elements): the paragraph split at its end keeps its lines, and
      // the scroller above stayed; scrolled, both scrollers moved.
      {u"in view", 5, false, 2},
      {u"at the view's bottom", 24, true, 3},
  };
  String body = u"<div>";
  for (int i = 0; i < 30; ++i) {
    body += u"<p>line " + IntToStr(i) + u"</p>";
    if (i == 3 || i == 26)
      body += u"<div style=\"overflow:auto;height:40px\"><p>one</p><p>two</p><p>three</p></div>";
    if (i == 28) body += u"<p><input value=\"c\"></p>";
  }
  auto placedOf = [&] {
    std::string s;
    for (TElement* e = Doc(); e; e = e->NextElement()) {
      if (e->OverflowData && e->OverflowData->VBar) {
        TScrollBar* b = e->OverflowData->VBar;
        s += std::to_string(b->X()) + "," + std::to_string(b->Y()) + (b->Visible() ? " shown;" : " hidden;");
      }
      if (auto* i = ObjectAs<TInputElement>(e); i && i->Control)
        s += std::to_string(i->Control->X()) + "," + std::to_string(i->Control->Y()) + ";";
    }
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(body + u"</div>");
    if (c.Scrolls) form->SetFocused(editor);
    TTextElement* t = TextOf(u"line " + IntToStr(c.Para));
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    Paint();
    Paint();
    const float offset = Doc()->FDocOffsetY;
    const int64_t limited = LimitedPositionUpdates;
    editor->SplitBlockAtCursor(true);
    const int64_t visits = ElementPositionUpdates;
    Paint();
    EXPECT_EQ(ElementPositionUpdates - visits, c.Visits);
    EXPECT_EQ(LimitedPositionUpdates - limited, 1);
    EXPECT_EQ(Doc()->FDocOffsetY != offset, c.Scrolls);
    const std::string placed = placedOf();
    Doc()->UpdatePositions();
    EXPECT_EQ(placed, placedOf());
    if (c.Scrolls) form->SetFocused(nullptr);
  }
}

// Keys laid out one block at a time after joins and splits moved texts
// between blocks, then every step undone: the runs of the moved and freed
// texts leave the chains they were in (ASan reports a run that keeps a link
// to a freed one), and the page comes back.
TEST_F(TypingTest, BlockRelayoutsAfterMovedTextsUndoCleanly) {
  const struct {
    const char16_t* Name;
    const char16_t* Fixture;
    int Text, Char;
    const char16_t* Keys;  // x types, B Backspace, D Delete, E Enter
  } cases[] = {
      {u"join then type", u"<p>ab</p><p>cd<b>e</b>f</p>", 1, 1, u"BxxExD"},
      {u"split then join back", u"<p>ab<i>c</i>d</p><p>e</p>", 0, 2, u"ExBxDx"},
      {u"list items", u"<ul><li>a</li><li>b<i>c</i></li></ul><p>d</p>", 1, 1, u"BxDxEx"},
      {u"into a cell's table", u"<table><tr><td>a</td><td>b</td></tr></table><p>c<b>d</b></p>", 2, 1, u"BxxD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    ASSERT_NE(Text(c.Text), nullptr);
    editor->CarettoElement(Text(c.Text), c.Char, true, false);
    for (const char16_t* k = c.Keys; *k; ++k) {
      switch (*k) {
        case u'x': editor->AddChar(u'x'); break;
        case u'B': editor->DeletePreviousChar(); break;
        case u'D': editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar); break;
        default: editor->SplitBlockAtCursor(true);
      }
    }
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(TypingTest, TemplateFieldTakesTypingOnlyAtItsEnds) {
  LoadBody(u"<p>a<xtemplate>{{v}}</xtemplate>b</p>");
  TTextElement* field = Text(1);
  ASSERT_NE(field, nullptr);
  editor->CarettoElement(field, 3, true, false);
  editor->AddChar(u'x');
  EXPECT_EQ(BodyHTML(), u"<p>a<xtemplate>{{v}}</xtemplate>b</p>");
  editor->CarettoElement(field, 1, true, false);
  editor->AddChar(u'y');
  EXPECT_EQ(BodyHTML(), u"<p>ay<xtemplate>{{v}}</xtemplate>b</p>");
}

TEST_F(TypingTest, NothingChangesWithoutAnEditableCaret) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  editor->SetReadOnly(true);
  editor->AddChar(u'x');
  editor->AddString(u"yz");
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  EXPECT_EQ(editor->History->Count(), 0);
}

TEST_F(TypingTest, AddStringIsLinearAndOneState) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  editor->AddString(String(1 << 20, u'x'));
  EXPECT_EQ(Text(0)->Content().size(), (1u << 20) + 2);
  EXPECT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
}

// The work of inserting a string grows with its length, not with its
// square: the text measured by the layout that follows (the characters
// measured and the measuring calls) is counted for a string and for one
// four times as long, in one paragraph that wraps into many lines.
TEST_F(TypingTest, AddStringWorkGrowsLinearly) {
  const TCharCountingCanvasClass* counting = TCharCountingCanvas::StaticClass();
  editor->SetCanvasClass(counting);
  struct Work {
    int64_t Chars;
    int Calls;
  };
  auto insert = [&](int Words) {
    LoadBody(u"<p>ab</p>");
    editor->CarettoElement(Text(0), 2, true, false);
    String s;
    for (int i = 0; i < Words; ++i) s += u"word" + IntToStr(i % 10) + u" ";
    counting->MeasureCalls = 0;
    counting->MeasuredChars = 0;
    editor->AddString(s);
    EXPECT_EQ(Text(0)->Content().size(), s.size() + 2);
    return Work{counting->MeasuredChars, counting->MeasureCalls};
  };
  const Work small = insert(4000), large = insert(16000);
  ASSERT_GT(small.Chars, 0);
  EXPECT_LE(large.Chars, 5 * small.Chars);
  EXPECT_LE(large.Calls, 5 * small.Calls);
  // Each inserted character is measured a bounded number of times.
  EXPECT_LE(large.Chars, 8 * 16000 * 6);
}

}  // namespace ht::test
