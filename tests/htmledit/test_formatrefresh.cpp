// The cost of a formatting command on a long document: a character style,
// centring, an indent, a heading and a list on one paragraph, and the Undo
// of each, style that paragraph (or the list made of it) again and lay it
// out in place, what follows moved, whatever the length of the document. Work is counted in styles
// computed, line runs stepped over by the layout and whole-document
// layouts; the boxes after each command are those of a whole pass.
#include "edit_test_util.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/paint/positionupdates.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class FormatRefreshTest : public EditTest {
 protected:
  void LoadBlocks(int Blocks) {
    String body = u"<style>p{margin:1em 0}</style>";
    for (int i = 0; i < Blocks; ++i) body += u"<p>w w w w <i>w</i> w w w</p>";
    LoadBody(body);
    Paint();
  }

  // Puts the caret in the middle paragraph's first text; Word: its first
  // word selected.
  void Place(int Blocks, bool Word) { PlaceIn(Blocks / 2, Word); }
  // The same in the n-th paragraph.
  void PlaceIn(int N, bool Word) {
    auto* t = ObjectAs<TTextElement>(ByTag(u"p", N)->GetChild(0));
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->FirstChar() + 2, true, false);
    if (!Word) return;
    TDocSelection* sel = editor->Selection();
    sel->StartPos = t->FirstChar();
    sel->SetStartElement(t);
    sel->EndPos = t->FirstChar() + 1;
    sel->SetEndElement(t);
  }

  // The caret at the start of the text of the N-th From element, and the
  // selection from there to the end of the text of the M-th To element.
  void SelectTexts(const String& From, int N, const String& To, int M) {
    auto* from = ObjectAs<TTextElement>(ByTag(From, N)->GetChild(0));
    auto* to = ObjectAs<TTextElement>(ByTag(To, M)->GetChild(0));
    ASSERT_TRUE(from && to);
    editor->CarettoElement(from, from->FirstChar(), true, false);
    TDocSelection* sel = editor->Selection();
    sel->StartPos = from->FirstChar();
    sel->SetStartElement(from);
    sel->EndPos = to->LastChar() + 1;
    sel->SetEndElement(to);
  }

  struct TCost {
    int64_t Styles, Runs;
    int Layouts;
  };

  TCost Cost(const std::function<void()>& Step) {
    const int64_t styles = TElement::StylesComputed, runs = LineRunSteps;
    const int layouts = Doc()->Layouts;
    Step();
    return {TElement::StylesComputed - styles, LineRunSteps - runs, Doc()->Layouts - layouts};
  }

  void ExpectAWholePassAgrees() {
    const std::string local = BoxDump(Doc(), true);
    Doc()->RecalcIndexes();
    Doc()->RecalcStyles();
    Doc()->Recalc();
    EXPECT_EQ(local, BoxDump(Doc(), true));
  }

  // The command and then its Undo, and the cost of each: the command
  // changes the body, the Undo gives back Loaded; Whole: each gives the
  // boxes of a whole pass.
  std::pair<TCost, TCost> DoAndUndo(const std::function<void()>& Command, const String& Loaded, bool Whole) {
    Paint();
    const TCost done = Cost(Command);
    EXPECT_TRUE(BodyHTML() != Loaded) << "the command changed nothing";
    if (Whole) ExpectAWholePassAgrees();
    Paint();
    const TCost undone = Cost([&] { editor->Undo(); });
    EXPECT_TRUE(BodyHTML() == Loaded) << "the Undo left a change";
    if (Whole) ExpectAWholePassAgrees();
    Paint();
    return {done, undone};
  }

  // The command and then its Undo, each with no whole layout and the boxes
  // of a whole pass; the Undo gives back the document as loaded.
  void ExpectLocalWithItsUndo(const std::function<void()>& Command) {
    const String loaded = BodyHTML();
    Paint();
    const TCost done = Cost(Command);
    EXPECT_TRUE(BodyHTML() != loaded);
    EXPECT_EQ(done.Layouts, 0);
    ExpectAWholePassAgrees();
    Paint();
    const TCost undone = Cost([&] { editor->Undo(); });
    EXPECT_TRUE(BodyHTML() == loaded);
    EXPECT_EQ(undone.Layouts, 0);
    ExpectAWholePassAgrees();
  }
};

// Each command on the middle paragraph (bold on its first word, the others
// with the caret in it) and its Undo, on 200 and on 2,000 paragraphs: no
// more styles computed and runs laid out on the long document than on the
// short one, and the boxes of a whole pass. Layouts: the whole-document
// layouts of the command and of its Undo. A heading's margins differ from
// the paragraph's: its line is laid out anew between its neighbours'. A
// paste lays out the paragraphs it adds and the halves of the one it
// splits; its Undo puts back that paragraph alone.
TEST_F(FormatRefreshTest, CommandsCostTheSameOnALongDocument) {
  const struct {
    const char* Name;
    bool Word;  // a word selected, else the caret in the paragraph
    std::function<void(THtmlEditor*)> Command;
    const char* Layouts;
  } commands[] = {
      {"bold", true, [](THtmlEditor* E) { E->TextStyle.SetBold(true); }, "00"},
      {"colour", true, [](THtmlEditor* E) { E->TextStyle.SetColor(0xFF0000); }, "00"},
      {"centre", false, [](THtmlEditor* E) { E->SetAlignment(u"center"); }, "00"},
      {"indent", false, [](THtmlEditor* E) { E->IncreaseIdent(); }, "00"},
      {"heading", false, [](THtmlEditor* E) { E->SetHeaderLevel(2); }, "00"},
      {"list", false, [](THtmlEditor* E) { E->MakeList(u"ul", nullptr); }, "00"},
      {"paste", false, [](THtmlEditor* E) { E->AddHTMLAtCursor(u"<p>one</p><p>two</p><p>three</p>"); }, "00"},
  };
  // Per command: its cost then its Undo's, on 200 then 2,000 paragraphs.
  std::vector<TCost> costs[2];
  for (int size = 0; size < 2; ++size) {
    const int blocks = size == 0 ? 200 : 2000;
    LoadBlocks(blocks);
    const String loaded = BodyHTML();
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.Name) + " on " + std::to_string(blocks) + " paragraphs");
      Place(blocks, c.Word);
      const auto [done, undone] = DoAndUndo([&] { c.Command(editor); }, loaded, size == 0);
      EXPECT_EQ(done.Layouts, c.Layouts[0] - '0');
      EXPECT_EQ(undone.Layouts, c.Layouts[1] - '0');
      costs[size].push_back(done);
      costs[size].push_back(undone);
    }
  }
  for (size_t i = 0; i < costs[0].size(); ++i) {
    SCOPED_TRACE(std::string(commands[i / 2].Name) + (i % 2 ? " undone" : ""));
    const TCost &few = costs[0][i], &many = costs[1][i];
    if (many.Layouts != 0) continue;
    EXPECT_LE(many.Styles, few.Styles);
    EXPECT_LE(many.Runs, few.Runs);
  }
}

// A heading and a list made of the paragraph "x", and their Undos, between
// neighbours of every shape its margins meet: larger and smaller margins,
// an empty block, a list whose item's margin passes up through it, a
// section, a float beside it, the body's first and last block, text beside
// it in its parent. Each layout in place (or the whole layout it falls
// back to) gives the boxes of a whole pass.
TEST_F(FormatRefreshTest, ARelaidBlockMeetsItsNeighboursMarginsAsAWholePassDoes) {
  const char16_t* const fixtures[] = {
      u"<p>a</p><p>x</p><p>b</p>",
      u"<p style=\"margin-bottom:40px\">a</p><p>x</p><p style=\"margin-top:50px\">b</p>",
      u"<p>a</p><p></p><p>x</p><div></div><p>b</p>",
      u"<p>a</p><p>x</p><ul><li><p>b</p></li></ul><p>c</p>",
      u"<section style=\"margin:30px 0\"><p>a</p><p>x</p><p>b</p></section><p>c</p>",
      u"<p>a</p><img style=\"float:left;width:20px;height:200px\"><p>x</p><p>b</p>",
      u"<p>x</p><p>b</p>",
      u"<p>a</p><p>x</p>",
      u"<p>a</p><p style=\"margin-bottom:-10px\">x</p><p>b</p>",
      // Text beside the block stands on lines of its own in the parent,
      // between the block's line and the next block's or the flow's edge.
      u"<div><p>a</p><p>x</p>ab c<table border=\"1\"><tr><td>t</td></tr></table></div><p>b</p>",
      u"<div>ab c<p>x</p><p>b</p></div>",
      u"<div><p>a</p><p>x</p>ab c</div><p>b</p>",
  };
  const struct {
    const char* Name;
    std::function<void(THtmlEditor*)> Command;
  } commands[] = {
      {"heading", [](THtmlEditor* E) { E->SetHeaderLevel(1); }},
      {"list", [](THtmlEditor* E) { E->MakeList(u"ol", nullptr); }},
  };
  for (const char16_t* f : fixtures)
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.Name) + " in " + StringToUTF8(f));
      LoadBody(String(u"<style>p{margin:1em 0} h1{margin:30px 0 5px}</style>") + f);
      Paint();
      const String loaded = BodyHTML();
      TTextElement* t = TextOf(u"x");
      ASSERT_NE(t, nullptr);
      editor->CarettoElement(t, t->FirstChar(), true, false);
      c.Command(editor);
      EXPECT_TRUE(BodyHTML() != loaded);
      ExpectAWholePassAgrees();
      Paint();
      editor->Undo();
      EXPECT_TRUE(BodyHTML() == loaded);
      ExpectAWholePassAgrees();
    }
}

// Far down a long page a box's height read from its edges keeps fewer
// fractional digits than the sum of its lines: a command and its Undo in
// a section there still lay out the changed paragraph alone, its section
// resized as a whole layout sizes it.
TEST_F(FormatRefreshTest, ABlockFarDownThePageResizesItsParentInPlace) {
  const struct {
    const char* Name;
    bool Word;
    std::function<void(THtmlEditor*)> Command;
  } commands[] = {
      {"bold", true, [](THtmlEditor* E) { E->TextStyle.SetBold(true); }},
      {"enter", false, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
  };
  for (const int spacer : {300000, 700000}) {
    String body = u"<style>p{margin:0.7em 0; line-height:1.37}</style><div style=\"height:" +
                  IntToStr(spacer) + u".3px\"></div><section>";
    // The first text spans lines: bold on its first word takes it apart.
    String words;
    for (int i = 0; i < 80; ++i) words += u"w ";
    for (int i = 0; i < 9; ++i) body += u"<p>" + words + u"<i>w</i> w</p>";
    LoadBody(body + u"</section><p>after</p>");
    Paint();
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.Name) + " below " + std::to_string(spacer));
      Place(9, c.Word);
      ExpectLocalWithItsUndo([&] { c.Command(editor); });
      Paint();
    }
  }
}

// A paragraph in a definition's description, among others with blank text
// between them as a page's source has (the shape of a long reference's
// pages), and one right after a narrow table: a heading (as a style the
// text style gallery shows on a hover), centring and an indent, and their
// Undos (as the gallery takes its preview back), lay out no whole page and
// give the boxes of a whole pass.
TEST_F(FormatRefreshTest, ABlockInADefinitionListIsLaidOutAlone) {
  // Table: a narrow table stands right before the paragraph.
  auto page = [](bool Table) {
    String body = u"<style>p{margin:1em 0}</style><p>before</p><dl><dt>term</dt><dd>\n";
    for (int i = 0; i < 24; ++i) {
      if (Table && i == 3) body += u"<table><tr><td>cell</td></tr></table>\n";
      body += u"<p>w w w w <i>w</i> w w w</p>\n";
    }
    return body + u"</dd></dl><p>after</p>";
  };
  const struct {
    const char* Name;
    std::function<void(THtmlEditor*)> Command;
  } commands[] = {
      {"heading", [](THtmlEditor* E) { E->SetHeaderLevel(2); }},
      {"centre", [](THtmlEditor* E) { E->SetAlignment(u"center"); }},
      {"indent", [](THtmlEditor* E) { E->IncreaseIdent(); }},
      {"list", [](THtmlEditor* E) { E->MakeList(u"ul", nullptr); }},
  };
  for (const bool table : {false, true})
    for (const auto& c : commands) {
    SCOPED_TRACE(std::string(c.Name) + (table ? " after a table" : ""));
    LoadBody(page(table));
    Paint();
    auto* t = ObjectAs<TTextElement>(ByTag(u"p", 4)->GetChild(0));
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->FirstChar() + 2, true, false);
    ExpectLocalWithItsUndo([&] { c.Command(editor); });
  }
}

// A character style on a word and a list made of the caret's paragraph,
// and the Undo of each, with the paint after each, on 2,000 and on 4,000
// paragraphs, directly in the body and nested in sections: no whole
// layout, and no more styles computed, runs laid out, elements stepped
// over in document order (a renumbering, a linear position found or
// placed), elements whose positions the paint updated or HTML held by the
// snapshot it leaves to undo (or redo) on the long document than on the
// short one; the boxes are a whole pass's.
TEST_F(FormatRefreshTest, FormatAndItsUndoVisitNoMoreOfALongerDocument) {
  // Nested: the row runs on the nested document too. A list made inside
  // nested sections still lays out and restyles the whole page. Italic
  // off: the paragraph's italic word selected, italic taken off it.
  const struct {
    const char* Name;
    bool Word;
    bool Nested;
    std::function<void(THtmlEditor*)> Command;
  } commands[] = {
      {"bold", true, true, [](THtmlEditor* E) { E->TextStyle.SetBold(true); }},
      {"italic", true, true, [](THtmlEditor* E) { E->TextStyle.SetItalic(true); }},
      {"italic off", true, true, [](THtmlEditor* E) { E->TextStyle.SetItalic(false); }},
      {"colour", true, true, [](THtmlEditor* E) { E->TextStyle.SetColor(0x0000FF); }},
      {"list", false, false, [](THtmlEditor* E) { E->MakeList(u"ul", nullptr); }},
  };
  struct TWork {
    int64_t Styles, Runs, Steps, Placed;
    int Layouts;
    size_t Held;
  };
  auto held = [](THtEditorStateStack* S) {
    return S->Last() ? S->Last()->ElementCode.size() + S->Last()->FollowingCode.size() : 0;
  };
  auto work = [&](const std::function<void()>& Step) {
    const int64_t styles = TElement::StylesComputed, runs = LineRunSteps, steps = DocumentOrderSteps;
    const int layouts = Doc()->Layouts;
    Step();
    TWork w{TElement::StylesComputed - styles, LineRunSteps - runs, DocumentOrderSteps - steps, 0,
            Doc()->Layouts - layouts, 0};
    const int64_t placed = ElementPositionUpdates;
    Paint();
    w.Placed = ElementPositionUpdates - placed;
    return w;
  };
  for (const bool nested : {false, true}) {
    // Per command: its work then its Undo's, on the short then the long
    // document.
    std::vector<TWork> done[2];
    std::vector<std::string> names;
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 2000 : 4000;
      String body = u"<style>p{margin:1em 0} section{margin:4px 0}</style>";
      for (int i = 0; i < blocks; ++i) {
        if (nested && i % 10 == 0) body += u"<section><section>";
        body += u"<p>w w w w <i>w</i> w w w</p>";
        if (nested && i % 10 == 9) body += u"</section></section>";
      }
      LoadBody(body);
      Paint();
      const String loaded = BodyHTML();
      for (const auto& c : commands) {
        if (nested && !c.Nested) continue;
        SCOPED_TRACE(std::string(c.Name) + (nested ? " nested" : " flat") + " on " + std::to_string(blocks));
        if (size == 0) {
          names.push_back(c.Name);
          names.push_back(std::string(c.Name) + " undone");
        }
        // Nested: a paragraph inside its section (the first's margin is
        // its section's).
        PlaceIn(blocks / 2 + (nested ? 5 : 0), c.Word);
        if (std::string(c.Name) == "italic off") {
          const int n = blocks / 2 + (nested ? 5 : 0);
          ASSERT_NO_FATAL_FAILURE(SelectTexts(u"i", n, u"i", n));
        }
        Paint();
        Paint();
        done[size].push_back(work([&] { c.Command(editor); }));
        done[size].back().Held = held(editor->History);
        EXPECT_TRUE(BodyHTML() != loaded) << "the command changed nothing";
        if (size == 1) ExpectAWholePassAgrees();
        Paint();
        done[size].push_back(work([&] { editor->Undo(); }));
        done[size].back().Held = held(editor->RedoHistory);
        EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
        if (size == 1) ExpectAWholePassAgrees();
        Paint();
      }
    }
    for (size_t i = 0; i < done[0].size(); ++i) {
      SCOPED_TRACE(names[i] + (nested ? " nested" : " flat"));
      const TWork &few = done[0][i], &many = done[1][i];
      EXPECT_EQ(few.Layouts + many.Layouts, 0);
      EXPECT_LE(many.Styles, few.Styles);
      EXPECT_LE(many.Runs, few.Runs);
      EXPECT_LE(many.Steps, few.Steps) << "steps " << few.Steps << " then " << many.Steps;
      EXPECT_LE(many.Placed, few.Placed) << "placed " << few.Placed << " then " << many.Placed;
      EXPECT_LE(many.Held, few.Held) << "held " << few.Held << " then " << many.Held;
    }
  }
}


// Clearing the formatting of a selection: inside one paragraph (an italic
// word, a coloured span, a bold word with its parent's style) the
// paragraph alone is styled and laid out again, on 200 paragraphs as on
// 2,000, and its Undo too; across two paragraphs the page is laid out
// whole. Every layout gives the boxes of a whole pass, the Undo the page
// as loaded.
TEST_F(FormatRefreshTest, ClearingFormattingInOneBlockLaysOutThatBlockAlone) {
  const struct {
    const char* Name;
    const char16_t* From;  // the tag whose text the selection starts in, in the middle paragraph
    const char16_t* To;    // the tag it ends in, in the same paragraph or in the next (Across)
    bool Across;
  } cases[] = {
      {"italic", u"i", u"i", false},
      {"colour", u"span", u"span", false},
      {"bold in a styled parent", u"b", u"b", false},
      {"italic to the next colour", u"i", u"span", true},
  };
  std::vector<TCost> costs[2];
  for (int size = 0; size < 2; ++size) {
    const int blocks = size == 0 ? 200 : 2000;
    String body = u"<style>p{margin:1em 0}</style>";
    for (int i = 0; i < blocks; ++i)
      body += u"<p>w <i>w w</i> w <span style=\"color:red\">w</span> <em style=\"font-size:20px\"><b>w</b></em> w</p>";
    LoadBody(body);
    Paint();
    const String loaded = BodyHTML();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " on " + std::to_string(blocks) + " paragraphs");
      ASSERT_NO_FATAL_FAILURE(SelectTexts(c.From, blocks / 2, c.To, blocks / 2 + (c.Across ? 1 : 0)));
      const auto [done, undone] = DoAndUndo([&] { editor->ClearSelectionFormatting(); }, loaded, size == 0);
      if (c.Across) continue;
      EXPECT_EQ(done.Layouts, 0);
      EXPECT_EQ(undone.Layouts, 0);
      costs[size].push_back(done);
      costs[size].push_back(undone);
    }
  }
  ASSERT_EQ(costs[0].size(), costs[1].size());
  for (size_t i = 0; i < costs[0].size(); ++i) {
    SCOPED_TRACE(std::string(cases[i / 2].Name) + (i % 2 ? " undone" : ""));
    EXPECT_LE(costs[1][i].Styles, costs[0][i].Styles);
    EXPECT_LE(costs[1][i].Runs, costs[0][i].Runs);
  }
}


// Clearing the formatting of the word "x" (its wrappers taller than the
// line, so that what follows moves) in blocks of every shape: a list item
// (its list laid out again), a cell, a paragraph in a quote, beside a
// float, under a rule reading siblings, at the head of the body. Each
// refresh gives the boxes of a whole pass, and the Undo the page as loaded.
TEST_F(FormatRefreshTest, ClearingFormattingInABlockOfAnyShapeGivesTheBoxesOfAWholePass) {
  const char16_t* const big = u"<span style=\"font-size:30px\"><b>x</b></span>";
  const String fixtures[] = {
      String(u"<p>a</p><ul><li>b</li><li>c ") + big + u" d</li><li>e</li></ul><p>f</p>",
      String(u"<table><tr><td>a</td><td>c ") + big + u"</td></tr><tr><td>e</td><td>f</td></tr></table><p>g</p>",
      String(u"<blockquote><p>a</p><p>c ") + big + u"</p></blockquote><p>f</p>",
      String(u"<p><img src=\"i.png\" width=\"40\" height=\"60\" style=\"float:left\">c ") + big + u" d</p><p>f</p>",
      String(u"<style>p + p {color:blue}</style><p>a</p><p>c ") + big + u"</p><p>f</p>",
      String(u" ") + big + u"<p>f</p>",
  };
  for (const String& f : fixtures) {
    SCOPED_TRACE(StringToUTF8(f));
    LoadBody(f);
    Paint();
    const String loaded = BodyHTML();
    ASSERT_NO_FATAL_FAILURE(SelectTexts(u"b", 0, u"b", 0));
    DoAndUndo([&] { editor->ClearSelectionFormatting(); }, loaded, true);
  }
}

}  // namespace
}  // namespace ht::test
