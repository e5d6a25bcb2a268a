// The HTML of the selection: which elements keep their tags, which write
// only their children, and which write nothing.
#include <gtest/gtest.h>

#include <optional>

#include "htmldraw/dom/lineelement.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/runtestutil.h"
#include "htutils/faststring.h"

namespace ht::test {
namespace {

class SelectedHtml : public RunFixture {
 protected:
  void Lay(const String& Body) { doc = LayoutDocument(u"<body>" + Body + u"</body>"); }
  TElement* TextOf(StringView Id, int I = 0) { return El(Id)->GetChild(I); }
  void Select(TElement* S, int SP, TElement* E, int EP) {
    TDocSelection* sel = doc->Selection;
    sel->Clear();
    sel->StartPos = SP;
    sel->SetStartElement(S);
    sel->EndPos = EP;
    sel->SetEndElement(E);
  }
};

TEST_F(SelectedHtml, InlineWrappersAndPartialText) {
  Lay(u"<p id=p>one <b id=b>two</b> three</p><p id=q>four</p>");
  struct Case {
    const char* Name;
    TElement* S;
    int SP;
    TElement* E;
    int EP;
    const char16_t* Html;
  } cases[] = {
      {"word in b", TextOf(u"b"), 1, TextOf(u"b"), 4, u"<b id=\"b\">two</b>"},
      {"ne to tw", TextOf(u"p"), 2, TextOf(u"b"), 3, u"ne <b id=\"b\">tw</b>"},
      // Reversed ends give the same text.
      {"reversed", TextOf(u"b"), 3, TextOf(u"p"), 2, u"ne <b id=\"b\">tw</b>"},
      // Across blocks the paragraph keeps its tags; ending before the next
      // block's first character writes nothing of that block.
      {"to next block start", TextOf(u"p", 2), 2, TextOf(u"q"), 1, u"<p id=\"p\">three</p>"},
      {"into next block", TextOf(u"p", 2), 2, TextOf(u"q"), 3, u"<p id=\"p\">three</p><p id=\"q\">fo</p>"},
  };
  for (const Case& c : cases) {
    Select(c.S, c.SP, c.E, c.EP);
    EXPECT_EQ(doc->GetSelectedHTML(), c.Html) << c.Name;
  }
  // Serialising the selection leaves the whole-document writer alone.
  EXPECT_FALSE(doc->SerializingSelection);
  EXPECT_NE(doc->GetOuterHTML().find(u"four"), String::npos);
}

// Whether a write keeps to the selection is decided once for the writer,
// by the saver or by the first element written that has a document.
TEST_F(SelectedHtml, TheWriterDecidesOnceForTheWholeWrite) {
  Lay(u"<p id=p>one <b id=b>two</b> three</p>");
  Select(TextOf(u"b"), 1, TextOf(u"b"), 4);
  TOwned<TTextElement> detached(NewObject<TTextElement>());
  detached->FContent = u"x";
  const String whole = u"<p id=\"p\">one <b id=\"b\">two</b> three</p>";
  const String selected = u"<b id=\"b\">two</b>";
  struct Case {
    const char* Name;
    bool Flag;                 // the document's SerializingSelection
    std::optional<bool> Preset;  // set on the writer before the write
    bool DetachedFirst;        // an element without a document written first
    String Html;
  } cases[] = {
      {"flag read from the document", true, std::nullopt, false, selected},
      {"flag clear", false, std::nullopt, false, whole},
      // A node without a document leaves the question open for the next.
      {"detached element first", true, std::nullopt, true, u"x" + selected},
      {"saver wrote the whole document", true, false, false, whole},
      {"saver wrote the selection", false, true, false, selected},
  };
  for (const Case& c : cases) {
    doc->SerializingSelection = c.Flag;
    TFastString fs;
    fs.SelectionOnly = c.Preset;
    if (c.DetachedFirst) detached->FastInnerHTML(fs);
    El(u"p")->FastInnerHTML(fs);
    EXPECT_EQ(fs.AsString(), c.Html) << c.Name;
  }
  doc->SerializingSelection = false;
  // Each write starts undecided: the selection's HTML leaves no trace in
  // the writes after it.
  EXPECT_EQ(doc->GetSelectedHTML(), selected);
  EXPECT_EQ(El(u"p")->GetOuterHTML(), whole);
}

TEST_F(SelectedHtml, PlainMarkup) {
  Lay(u"<p>one <b>two</b> three</p>");
  TElement* p = doc->Body()->GetChild(0);
  TElement* one = p->GetChild(0);
  TElement* two = p->GetChild(1)->GetChild(0);
  Select(two, 1, two, 4);
  EXPECT_EQ(doc->GetSelectedHTML(), u"<b>two</b>");
  Select(one, 2, two, 3);
  EXPECT_EQ(doc->GetSelectedHTML(), u"ne <b>tw</b>");
}

TEST_F(SelectedHtml, ListsAndQuotesSpanningBlocksKeepTheirTags) {
  Lay(u"<ul><li id=a>first</li><li id=b>second</li></ul><blockquote id=q>quoted</blockquote>");
  Select(TextOf(u"a"), 3, TextOf(u"b"), 4);
  EXPECT_EQ(doc->GetSelectedHTML(), u"<li id=\"a\">rst</li><li id=\"b\">sec</li>");
  Select(TextOf(u"a"), 1, TextOf(u"q"), 7);
  EXPECT_EQ(doc->GetSelectedHTML(), u"<ul><li id=\"a\">first</li><li id=\"b\">second</li></ul><blockquote id=\"q\">quoted</blockquote>");
}

// Whether the selection ends before a block's content is asked of the block's
// own subtree: a walk over the rest of the document for every block made a
// page of many empty blocks quadratic.
TEST_F(SelectedHtml, ManyEmptyBlocksAreWrittenInOneWalk) {
  String blocks;
  constexpr int n = 1000;
  for (int i = 0; i < n; ++i) blocks += u"<div><p></p></div>";
  const String page = u"<p id=a>first</p>" + blocks + u"<p id=z>last</p>";
  Lay(page);
  Select(TextOf(u"a"), 1, TextOf(u"z"), 3);
  const String html = doc->GetSelectedHTML();
  const String head = u"<p id=\"a\">first</p>", tail = u"<p id=\"z\">la</p>";
  EXPECT_EQ(html.substr(0, head.size()), head);
  EXPECT_EQ(html.substr(html.size() - tail.size()), tail);
  // Ending before the last block's first character still writes nothing of
  // it. Each block asks whether the selection ends before its content, and
  // its walk stays inside it: about the 2n + 4 elements once or twice over,
  // where walks to the end made n * n.
  Select(TextOf(u"a"), 1, TextOf(u"z"), 1);
  const int64_t steps = LineElementSteps;
  EXPECT_EQ(doc->GetSelectedHTML().find(u"id=\"z\""), String::npos);
  EXPECT_GT(LineElementSteps - steps, 0);
  EXPECT_LE(LineElementSteps - steps, 4 * (2 * n + 4));
}

TEST_F(SelectedHtml, CellModeKeepsTableRowsAndCols) {
  String rows;
  for (int r = 0; r < 3; ++r) {
    rows += u"<tr>";
    for (int c = 0; c < 2; ++c) rows += u"<td id=c" + IntToStr(r) + IntToStr(c) + u">" + IntToStr(r) + IntToStr(c) + u"</td>";
    rows += u"</tr>";
  }
  Lay(u"<p id=p>before</p><table id=t><col><col>" + rows + u"</table>");
  Select(El(u"c10"), 0, El(u"c21"), 1);
  ASSERT_TRUE(doc->Selection->CellMode && doc->Selection->SingleTable);
  const String html = doc->GetSelectedHTML();
  EXPECT_TRUE(html.starts_with(u"<table id=\"t\"><col/><col/><tr>")) << StringToUTF8(html);
  EXPECT_NE(html.find(u"<tr><td id=\"c10\">10</td><td id=\"c11\">11</td></tr><tr><td id=\"c20\">20</td><td id=\"c21\">21</td></tr>"), String::npos)
      << StringToUTF8(html);
  EXPECT_EQ(html.find(u"00"), String::npos);
  EXPECT_EQ(html.find(u"before"), String::npos);
}

}  // namespace
}  // namespace ht::test
