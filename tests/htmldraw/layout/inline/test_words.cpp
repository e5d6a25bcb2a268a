// Words of elements and of the document, their selection and replacement,
// and the live spell marks: documents laid out on the measuring surface or
// painted on the probe surface, whose log shows the wavy underline
// ("DrawPath pen=FFFF0000/.5"). The spelling service is a fixed word list
// that counts its calls.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "htmldraw/runtestutil.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

class WordsTest : public RunFixture {
 protected:
  void Lay(const String& Body) { doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>", 500, 400); }
  // The document's words joined with "|".
  std::string DocumentWords(bool LettersOnly = false) {
    std::string s;
    THtWord w;
    for (bool f = LettersOnly ? (w = THtWord{}, doc->GetNextWord(w, true)) : doc->GetFirstWord(w); f;
         f = doc->GetNextWord(w, LettersOnly))
      s += (s.empty() ? "" : "|") + StringToUTF8(w.Text());
    return s;
  }
  // The words of E's own flow joined with "|".
  static std::string ElementWords(TElement* E, bool LettersOnly = true) {
    std::string s;
    THtWord w;
    for (bool f = LettersOnly ? E->GetFirstWord(w) : E->GetNextSiblingWord(w, false); f;
         f = E->GetNextSiblingWord(w, LettersOnly))
      s += (s.empty() ? "" : "|") + StringToUTF8(w.Text());
    return s;
  }
};

TEST_F(WordsTest, InlineStartsJoinWordsSpacesSeparateThem) {
  Lay(u"<p id=p>ab<b>cd</b> ef<br>gh <i>12ab</i> x-y</p>");
  EXPECT_EQ(ElementWords(El(u"p")), "abcd|ef|gh|x|y");
  // Only letters-only enumeration stops at the hyphen.
  EXPECT_EQ(ElementWords(El(u"p"), false), "abcd|ef|gh|12ab|x-y");
  EXPECT_EQ(DocumentWords(), "abcd|ef|gh|12ab|x-y");
  EXPECT_EQ(DocumentWords(true), "abcd|ef|gh|x|y");
}

TEST_F(WordsTest, DocumentWordsCrossBlocksAndSkipHiddenOnes) {
  Lay(u"<div>one <span style='display:none'>hidden</span></div><p>two <b style='display:inline-block'>three</b></p>");
  EXPECT_EQ(DocumentWords(), "one|two|three");
}

TEST_F(WordsTest, FlowsWithoutWords) {
  for (const char16_t* html : {u"<p id=p></p>", u"<p id=p>   </p>", u"<p id=p><b></b><i></i></p>",
                               u"<p id=p>12 34</p>", u"<p id=p><br><br></p>"}) {
    Lay(html);
    THtWord w;
    EXPECT_FALSE(El(u"p")->GetFirstWord(w));
  }
  Lay(u"");
  THtWord w;
  EXPECT_FALSE(doc->GetFirstWord(w));
  EXPECT_EQ(w.Text(), u"");
  EXPECT_EQ(w.AbsoluteStart(), 0);
  EXPECT_FALSE(w.InSelection());
}

TEST_F(WordsTest, SelectAndInSelection) {
  Lay(u"<p id=p>alpha beta</p><p id=q>gamma</p>");
  THtWord w;
  ASSERT_TRUE(doc->GetFirstWord(w));
  ASSERT_TRUE(doc->GetNextWord(w, false));
  EXPECT_EQ(w.Text(), u"beta");
  EXPECT_FALSE(w.InSelection());  // nothing selected
  w.Select();
  EXPECT_EQ(doc->SelectedText(), u"beta");
  EXPECT_EQ(w.AbsoluteEnd() - w.AbsoluteStart(), 3);
  // A one-run word of a selected text node is in the selection.
  TElement* gamma = El(u"q")->GetChild(0);
  doc->Selection->SetStartElement(gamma);
  doc->Selection->StartPos = 1;
  doc->Selection->SetEndElement(gamma);
  doc->Selection->EndPos = 3;
  ASSERT_TRUE(doc->GetNextWord(w, false));
  EXPECT_EQ(w.Text(), u"gamma");
  EXPECT_TRUE(w.InSelection());
}

TEST_F(WordsTest, ReplaceWord) {
  Lay(u"<p>teh cat</p>");
  THtWord w;
  ASSERT_TRUE(doc->GetFirstWord(w));
  const int at = w.AbsoluteStart();
  EXPECT_TRUE(doc->ReplaceWord(w, u"the"));
  EXPECT_EQ(w.Text(), u"the");
  EXPECT_EQ(w.AbsoluteStart(), at);
  EXPECT_EQ(DocumentWords(), "the|cat");

  // Across two elements the text stays; the word is found again.
  Lay(u"<p>ab<b>cd</b> ef</p>");
  ASSERT_TRUE(doc->GetFirstWord(w));
  EXPECT_EQ(w.Text(), u"abcd");
  EXPECT_TRUE(doc->ReplaceWord(w, u"xy"));
  EXPECT_EQ(w.Text(), u"abcd");
  EXPECT_EQ(DocumentWords(), "abcd|ef");

  // Replaced by nothing: the next word takes its place; no word is left
  // pointing at the freed runs.
  Lay(u"<p>only</p>");
  ASSERT_TRUE(doc->GetFirstWord(w));
  EXPECT_FALSE(doc->ReplaceWord(w, u""));
  EXPECT_EQ(w.StartBlock, nullptr);
  EXPECT_EQ(w.EndBlock, nullptr);
}

TEST_F(WordsTest, ReplacingAWordIgnoresWhatWasSelectedBefore) {
  // A spelling correction after one in another table cell (or after whole
  // cells were selected) replaces its word: the earlier selection must not
  // turn the word's selection into a selection of whole cells.
  const char16_t* html =
      u"<table><tr><td id=a>teh cat</td><td id=b>dgo run</td></tr></table><p id=p>mouse adn</p>";
  struct Case {
    const char* Name;
    const char16_t* Before;  // the cell of the word corrected first
    const char16_t* Word;    // the word replaced by "X"
    std::string Words;
  } cases[] = {
      {"after a word of the other cell", u"a", u"dgo", "teh|cat|X|run|mouse|adn"},
      {"outside the table", u"b", u"adn", "teh|cat|dgo|run|mouse|X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Lay(html);
    // First a word of the "Before" cell is replaced by itself, which leaves
    // the selection there.
    THtWord w;
    ASSERT_TRUE(doc->GetFirstWord(w));
    while (!w.StartBlock->E->HasAsParent(El(c.Before))) ASSERT_TRUE(doc->GetNextWord(w, false));
    ASSERT_TRUE(doc->ReplaceWord(w, w.Text()));
    ASSERT_TRUE(doc->GetFirstWord(w));
    while (w.Text() != c.Word) ASSERT_TRUE(doc->GetNextWord(w, false));
    ASSERT_TRUE(doc->ReplaceWord(w, u"X"));
    EXPECT_EQ(w.Text(), u"X");
    EXPECT_EQ(DocumentWords(), c.Words);
    // A word selected after a cell selection is that word, not its cell.
    doc->Selection->Clear();
    doc->Selection->SetStartElement(El(u"a"));
    doc->Selection->SetEndElement(El(u"b"));
    ASSERT_TRUE(doc->Selection->CellMode);
    ASSERT_TRUE(doc->GetFirstWord(w));
    ASSERT_TRUE(doc->GetNextWord(w, false));
    w.Select();
    EXPECT_FALSE(doc->Selection->CellMode);
    EXPECT_EQ(doc->GetSelectedText(), u"cat");
  }
}

TEST_F(WordsTest, ReplaceWordAtIgnoresWhatWasSelectedBefore) {
  struct Case {
    const char* Name;
    int CharPos;  // in "mouse adn"
    std::string Words;
  } cases[] = {
      {"a word after a cell selection", 8, "teh|cat|dgo|run|mouse|X"},
      // No word at a space: nothing changes, also not the earlier selection.
      {"a space", 6, "teh|cat|dgo|run|mouse|adn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Lay(u"<table><tr><td id=a>teh cat</td><td id=b>dgo run</td></tr></table><p id=p>mouse adn</p>");
    doc->Selection->SetStartElement(El(u"a"));
    doc->Selection->SetEndElement(El(u"b"));
    ASSERT_TRUE(doc->Selection->CellMode);
    ObjectAs<TTextElement>(El(u"p")->GetChild(0))->ReplaceWordAt(c.CharPos, u"X");
    EXPECT_EQ(DocumentWords(), c.Words);
    // At a space, after a text selected elsewhere: that text stays.
    TElement* t = El(u"a")->GetChild(0);
    doc->Selection->Clear();
    doc->Selection->StartPos = 1;
    doc->Selection->SetStartElement(t);
    doc->Selection->EndPos = 4;
    doc->Selection->SetEndElement(t);
    ObjectAs<TTextElement>(El(u"p")->GetChild(0))->ReplaceWordAt(6, u"Y");
    EXPECT_EQ(DocumentWords(), c.Words);
  }
}

class SpellTest : public ::testing::Test {
 protected:
  TOwned<THtDocument> doc;
  std::set<String> known{u"good", u"words", u"here"};
  std::vector<String> asked;
  void Open(const String& Body, bool SpellChecking = true) {
    doc = ProbeDocument(u"<body style='margin:0'>" + Body + u"</body>", 400, 300);
    doc->SpellChecking = SpellChecking;
    doc->OnSpellCheck = [this](TElement*, const String& Word) {
      asked.push_back(Word);
      return known.count(Word) > 0;
    };
  }
  std::string Paint() { return ProbeLines(PaintDocument(doc.get()), {"DrawPath pen=FFFF0000/.5"}); }
  static int Count(const std::string& S, const std::string& Sub) {
    int n = 0;
    for (size_t i = S.find(Sub); i != std::string::npos; i = S.find(Sub, i + 1)) ++n;
    return n;
  }
};

TEST_F(SpellTest, MisspelledRunsAreMarkedAndUnderlined) {
  Open(u"<p id=p>good wrods <b>he</b>re 4ever</p>");
  const std::string marks = Paint();
  // "wrods" is wrong, "here" (two runs) and "4ever" (a digit) are not asked
  // about as wrong words; only the letters-only enumeration is offered.
  EXPECT_EQ(asked, (std::vector<String>{u"good", u"wrods", u"here"}));
  EXPECT_EQ(Count(marks, "DrawPath"), 1);
  TElement* p = doc->Body()->GetChild(0);
  TFlow* f = p->SelfFlow;
  for (THtLineBlock* r = f->FirstBlock; r; r = r->NextBlock())
    EXPECT_EQ(r->Flags.Contains(trfSpellIncorrect), r->Text() == u"wrods") << StringToUTF8(r->Text());
}

// What the checker is asked: a typographic apostrophe inside a word keeps
// it whole, closing quotes and possessive apostrophes are not part of the
// word, and addresses and words holding digits are names, never asked.
TEST_F(SpellTest, WordsOfferedToTheChecker) {
  struct {
    const char16_t* Body;
    const char* Asked;
  } cases[] = {
      {u"isn\u2019t it", "isn\u2019t|it"},
      {u"don't <b>wo</b>n\u2019t", "don't|won\u2019t"},
      {u"the students' books", "the|students|books"},
      {u"\u2018quoted\u2019 and 'strict'", "quoted|and|strict"},
      {u"rock \u2019n\u2019 roll", "rock|n|roll"},
      {u"well-known e-mail", "well|known|e|mail"},
      {u"x86 utf8 Python3 3rd 1st base", "base"},
      {u"see https://docs.python.org/3/library now", "see|now"},
      {u"(<i>http</i>://a.test/x) then", "then"},
      {u"mail first.last@example.com today", "mail|today"},
      {u"www.example.org site", "site"},
      {u"at @ sign a@ b", "at|sign|a|b"},
      {u"os.path and and/or", "os|path|and|and|or"},
  };
  for (const auto& c : cases) {
    asked.clear();
    Open(u"<p>" + String(c.Body) + u"</p>");
    doc->Body()->GetChild(0)->ProcessSpellcheck();
    std::string got;
    for (const String& w : asked) got += (got.empty() ? "" : "|") + StringToUTF8(w);
    EXPECT_EQ(got, c.Asked) << StringToUTF8(c.Body);
  }
}

// A word joined over a typographic apostrophe is marked on all its runs.
TEST_F(SpellTest, AWordAcrossATypographicApostropheIsMarkedWhole) {
  Open(u"<p>good wrod\u2019s</p>");
  doc->Body()->GetChild(0)->ProcessSpellcheck();
  std::string marked;
  for (THtLineBlock* r = doc->Body()->GetChild(0)->SelfFlow->FirstBlock; r; r = r->NextBlock())
    if (r->Flags.Contains(trfSpellIncorrect)) marked += StringToUTF8(r->Text()) + "|";
  EXPECT_EQ(marked, "wrod|\u2019|s|");
}

TEST_F(SpellTest, ABlockIsLookedUpOnceUntilItsTextChanges) {
  Open(u"<p id=p>bad words</p>");
  Paint();
  Paint();
  EXPECT_EQ(asked.size(), 2u);
  auto* t = ObjectAs<TTextElement>(doc->Body()->GetChild(0)->GetChild(0));
  ASSERT_TRUE(t);
  asked.clear();
  t->SetAndPrepareContent(u"good here now");
  // (Refresh repaints into the last scene: that paint looks the block up.)
  doc->Refresh();
  Paint();
  EXPECT_EQ(asked, (std::vector<String>{u"good", u"here", u"now"}));
}

TEST_F(SpellTest, WithSpellCheckingOffOnlyTheFlagIsSet) {
  Open(u"<p id=p>bad wrods</p>", false);
  EXPECT_EQ(Paint(), "");
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(doc->Body()->GetChild(0)->Flags.Contains(efSpellChecked));
  // Marks left from earlier are not painted either.
  TFlow* f = doc->Body()->GetChild(0)->SelfFlow;
  f->FirstBlock->Flags.Include(trfSpellIncorrect);
  EXPECT_EQ(Paint(), "");
}

TEST_F(SpellTest, BlocksOutOfViewAreNotLookedUp) {
  String body = u"<p>first</p>";
  for (int i = 0; i < 60; ++i) body += u"<p>filler</p>";
  body += u"<p>lastword</p>";
  Open(body);
  Paint();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), String(u"first")), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), String(u"lastword")), 0);
}

}  // namespace
}  // namespace ht::test
