// The cost of a key on a long document: Enter, Backspace joining two blocks
// and a typed character lay out the caret's block and place what follows,
// whatever the length of the document and however deep the caret's block
// sits. Work is counted in line runs stepped over by the layout (each
// paragraph here has 8 words, so a layout of one block steps over about
// 16 runs) and in whole-document layouts; the boxes after each key are
// those of a whole pass.
#include <cmath>
#include <sstream>

#include "edit_test_util.h"
#include "fhtclasses/formelements.h"
#include "htmlcss/floatmap.h"
#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/localrefresh.h"
#include "editor/htmledit/snapshotplaces.h"
#include "framework/clipboard.h"
#include "framework/scrollbox.h"
#include "framework/textinput.h"
#include "htmldraw/dom/nodenumbering.h"
#include "htmlpars/nodepoolstats.h"
#include "htmlpars/parsestats.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/layout/refusal.h"
#include "htmldraw/paint/positionupdates.h"
#include "support/bitmap_pixels.h"
#include "support/box_dump.h"

namespace ht::test {
namespace {

class LocalRelayoutTest : public EditTest {
 protected:
  // Blocks paragraphs of 8 words, directly in the body or (Nested) in
  // groups of ten in sections inside sections, the document ending inside
  // the innermost one before an empty clearing block.
  void LoadBlocks(int Blocks, bool Nested) {
    const String words = u"w w w w w w w w";
    String body = u"<style>p{margin:6px 0} section{margin:4px 0} .c{clear:both}</style>";
    for (int i = 0; i < Blocks; ++i) {
      if (Nested && i % 10 == 0) body += u"<section><section>";
      body += u"<p>" + words + u"</p>";
      if (Nested && (i % 10 == 9 || i + 1 == Blocks)) body += u"</section></section>";
    }
    LoadBody(body + u"<div class=\"c\"></div>");
    Paint();
  }

  // Blocks paragraphs of 4 words, the one amid them Block instead; painted.
  void LoadAmidParagraphs(int Blocks, const String& Block) {
    String body = u"<style>p{margin:6px 0}</style>";
    for (int i = 0; i < Blocks; ++i) body += i == Blocks / 2 ? Block : u"<p>w w w w</p>";
    LoadBody(body);
    Paint();
  }

  // The text of the paragraph at Place (0 start, 1 middle, 2 end) of
  // Blocks paragraphs.
  TTextElement* TextAt(int Blocks, int Place) {
    const int n = Place == 0 ? 1 : Place == 1 ? Blocks / 2 : Blocks - 1;
    return ObjectAs<TTextElement>(ByTag(u"p", n)->GetChild(0));
  }

  // The text a key of the tables is pressed in at Place, as TextAt: Delete
  // at the document's end joins the last paragraph to the one before it,
  // so it is pressed in the one before the last.
  TTextElement* KeyText(int Blocks, int Place, const char* Name, int Offset) {
    if (Offset < 0 && Place == 2 && std::string(Name).rfind("delete", 0) == 0)
      return ObjectAs<TTextElement>(ByTag(u"p", Blocks - 2)->GetChild(0));
    return TextAt(Blocks, Place);
  }

  // The caret at At in T, the Selected characters before it selected.
  void PlaceCaret(TTextElement* T, int At, int Selected) {
    editor->CarettoElement(T, At, true, false);
    if (Selected <= 0) return;
    TDocSelection* sel = editor->Selection();
    sel->StartPos = At - Selected;
    sel->SetStartElement(T);
    sel->EndPos = At;
    sel->SetEndElement(T);
  }

  // From's text through To's selected whole, the caret left where it was.
  void SelectTexts(TTextElement* From, TTextElement* To) {
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    sel->StartPos = From->FirstChar();
    sel->SetStartElement(From);
    sel->EndPos = To->LastChar() + 1;
    sel->SetEndElement(To);
  }

  struct TCost {
    int64_t Runs;
    int Layouts;
  };

  TCost Cost(const std::function<void()>& Key) {
    const int64_t runs = LineRunSteps;
    const int layouts = Doc()->Layouts;
    Key();
    return {LineRunSteps - runs, Doc()->Layouts - layouts};
  }

  // The boxes and the page's extent (what scrolls) are those of a whole
  // layout.
  void ExpectAWholePassAgrees() {
    const std::string afterKey = BoxDump(Doc(), true);
    const float height = Doc()->ContentHeight;
    const int documentHeight = Doc()->DocumentHeight;
    Doc()->RecalcIndexes();
    Doc()->RecalcStyles();
    Doc()->Recalc();
    EXPECT_EQ(afterKey, BoxDump(Doc(), true));
    EXPECT_FLOAT_EQ(height, Doc()->ContentHeight);
    EXPECT_EQ(documentHeight, Doc()->DocumentHeight);
  }

  // The runs the same keys laid out on a longer page (Longer) are no more
  // than on the shorter one; Name(i) names key i.
  void ExpectNoMoreRunsOnTheLongerPage(const std::vector<int64_t>& Shorter, const std::vector<int64_t>& Longer,
                                       const std::function<std::string(size_t)>& Name) {
    ASSERT_EQ(Shorter.size(), Longer.size());
    for (size_t i = 0; i < Shorter.size(); ++i) {
      SCOPED_TRACE(Name(i));
      EXPECT_LE(Longer[i], Shorter[i]) << "runs " << Shorter[i] << " then " << Longer[i];
    }
  }

  // The page painted and its boxes a whole layout's; then Undo gives back
  // Before, painted and agreeing again.
  void ExpectAgreesThenUndoGivesBack(const String& Before) {
    Paint();
    ExpectAWholePassAgrees();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), Before);
    Paint();
    ExpectAWholePassAgrees();
  }

  // The caret Offset characters from T's start (-1: at its end).
  void CaretInto(TTextElement* T, int Offset) {
    editor->CarettoElement(T, Offset < 0 ? T->LastChar() + 1 : T->FirstChar() + Offset, true, false);
  }

  // Page loaded, the caret Offset characters into Text (-1: at its end),
  // Key pressed: the key changes the document with no whole layout (where
  // Local; the refusing check named otherwise), the boxes are a whole
  // layout's, and its Undo gives back the document before the key, boxes
  // again a whole layout's. Runs, where given, takes the line runs the key
  // laid out.
  void ExpectAKeyAtLaysOutNoWholePage(const String& Page, const char16_t* Text, int Offset,
                                      const std::function<void()>& Key, bool Local = true, int64_t* Runs = nullptr) {
    LoadBody(Page);
    Paint();
    TTextElement* t = TextOf(Text);
    ASSERT_NE(t, nullptr);
    CaretInto(t, Offset);
    const String before = BodyHTML();
    RelayoutRefusal = {};
    const TCost cost = Cost(Key);
    EXPECT_NE(BodyHTML(), before);
    if (Local) {
      EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                                 << RelayoutRefusal.Line;
    }
    if (Runs) *Runs = cost.Runs;
    ExpectAWholePassAgrees();
    Paint();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    ExpectAWholePassAgrees();
  }
  // The same with the caret at Text's start, or at its end where AtEnd.
  void ExpectAKeyLaysOutNoWholePage(const String& Page, const char16_t* Text, bool AtEnd,
                                    const std::function<void()>& Key, bool Local = true) {
    ExpectAKeyAtLaysOutNoWholePage(Page, Text, AtEnd ? -1 : 0, Key, Local);
  }
};

// Enter at a paragraph's end and in its middle, Backspace at its start
// (joining it to the one before), Delete at its end (joining the next one,
// or at the document's end the empty clearing block) and a character
// typed at its end, at the start, middle and end of a flat and of a
// nested document of 2,000 paragraphs: no whole layout, and no more runs
// laid out than on a document of 20 (a layout of the blocks before the
// caret's would step over thousands). Each key is undone before the next.
TEST_F(LocalRelayoutTest, KeysCostTheSameOnALongDocument) {
  // Layouts: the whole-document layouts of the key at the start, middle
  // and end of the flat document, then of the nested one (whose middle
  // paragraph is the first of its section).
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
    const char* Layouts;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, "000000"},
      {"enter in the middle", 4, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, "000000"},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }, "000000"},
      {"character", -1, [](THtmlEditor* E) { E->AddChar(u'x'); }, "000000"},
      {"delete at the end", -1, [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }, "000000"},
  };
  for (const bool nested : {false, true}) {
    // The runs each key laid out, on the short document then the long one.
    std::vector<int64_t> runs[2];
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 20 : 2000;
      LoadBlocks(blocks, nested);
      for (const auto& k : keys)
        for (int place = 0; place < 3; ++place) {
          SCOPED_TRACE(std::string(k.Name) + (nested ? " nested" : " flat") + " place " + std::to_string(place) +
                       " blocks " + std::to_string(blocks));
          TTextElement* t = TextAt(blocks, place);
          ASSERT_NE(t, nullptr);
          CaretInto(t, k.Offset);
          const TCost cost = Cost([&] { k.Key(editor); });
          EXPECT_EQ(cost.Layouts, k.Layouts[(nested ? 3 : 0) + place] - '0');
          runs[size].push_back(cost.Layouts == 0 ? cost.Runs : 0);
          if (size == 0) ExpectAWholePassAgrees();
          editor->Undo();
          Paint();
        }
    }
    ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t i) {
      return std::string(keys[i / 3].Name) + (nested ? " nested" : " flat") + " place " + std::to_string(i % 3);
    });
  }
}

// Enter twice at the end of the document, before its empty clearing
// block, the second key in the block the first made: the first looks once
// at what the lines above reach, the second only at the lines it changed,
// as many on a document of 2,000 paragraphs as on one of 20.
TEST_F(LocalRelayoutTest, ASecondEnterLooksAtTheLinesItChanged) {
  for (const bool nested : {false}) {
    int64_t steps[2] = {0, 0};
    for (int size = 0; size < 2; ++size) {
      SCOPED_TRACE(std::string(nested ? "nested" : "flat") + (size ? " long" : " short"));
      const int blocks = size == 0 ? 20 : 2000;
      LoadBlocks(blocks, nested);
      TTextElement* t = TextAt(blocks, 2);
      ASSERT_NE(t, nullptr);
      editor->CarettoElement(t, t->LastChar() + 1, true, false);
      editor->SplitBlockAtCursor(true);
      Paint();
      const int64_t before = LineMoveSteps;
      const int layouts = Doc()->Layouts;
      editor->SplitBlockAtCursor(true);
      steps[size] = LineMoveSteps - before;
      EXPECT_EQ(Doc()->Layouts, layouts);
      ExpectAWholePassAgrees();
    }
    EXPECT_GT(steps[0], 0);
    EXPECT_LE(steps[1], steps[0]) << (nested ? "nested" : "flat");
  }
}

// Enter, Backspace and Delete where the caret's block meets another
// parent: a join across sections, a heading that leaves its section for
// the paragraph before, a definition's paragraph joined to its term (a
// narrower block), a holder the join leaves empty, the last blocks of a
// section and of the document before an empty clearing block or at the
// body's end. No whole layout, and the boxes are a whole layout's.
TEST_F(LocalRelayoutTest, KeysAcrossParentsLayOutNoWholePage) {
  const String style =
      u"<style>p{margin:6px 0} h2{margin:14px 0 4px} section{margin:4px 0} dd{margin-left:20px} "
      u".c{clear:both}</style>";
  const String sections =
      u"<p>a0</p><section><section><p>a1</p><p>a2</p></section></section>"
      u"<section><section><p>b1</p><p>b2</p></section></section><p>z</p><div class=\"c\"></div>";
  const String headings =
      u"<p>a0</p><p>a1</p><section><h2>b1</h2><p>b2</p></section><section><h2>c1</h2><p>c2</p></section><p>z</p>";
  const String terms = u"<p>a0</p><dl><dt>t1</dt><dd><p>d1</p><p>d2</p></dd><dt>t2</dt><dd><p>e1</p></dd></dl><p>z</p>";
  const String holders = u"<p>a0</p><div><p>a1</p></div><div><p>b1</p></div><p>z</p>";
  const String last = u"<p>a0</p><section><p>a1</p><p>a2</p></section><div class=\"c\"></div>";
  const String ending = u"<p>a0</p><section><p>a1</p></section><section><p>b1</p><p>b2</p></section>";
  enum TKey { kEnter, kBackspace, kDelete };
  const struct {
    const char* Name;
    const String& Fixture;
    const char16_t* Text;
    TKey Key;  // Enter and Delete at the text's end, Backspace at its start
  } cases[] = {
      {"backspace: a section's first paragraph", sections, u"b1", kBackspace},
      {"delete: a section's last paragraph", sections, u"a2", kDelete},
      {"enter: a section's last paragraph", sections, u"a2", kEnter},
      {"enter: the last paragraph before the clearing block", sections, u"b2", kEnter},
      {"backspace: a heading first in its section", headings, u"c1", kBackspace},
      {"enter: a heading ended by a paragraph", headings, u"b1", kEnter},
      {"backspace: a definition's first paragraph", terms, u"d1", kBackspace},
      {"backspace: a term after a definition", terms, u"t2", kBackspace},
      {"backspace: a holder left empty", holders, u"b1", kBackspace},
      {"backspace: the document's last paragraph", last, u"a2", kBackspace},
      {"enter: the document's last paragraph", last, u"a2", kEnter},
      {"backspace: the first paragraph of the body's last block", ending, u"b1", kBackspace},
      {"enter: the body's last paragraph", ending, u"b2", kEnter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(style + c.Fixture);
    Paint();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.Key == kBackspace ? t->FirstChar() : t->LastChar() + 1, true, false);
    const String before = BodyHTML();
    const TCost cost = Cost([&] {
      if (c.Key == kEnter)
        editor->SplitBlockAtCursor(true);
      else if (c.Key == kBackspace)
        editor->DeletePreviousChar();
      else
        editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
    });
    EXPECT_NE(BodyHTML(), before);
    EXPECT_EQ(cost.Layouts, 0);
    ExpectAWholePassAgrees();
  }
}

// The Undo of Enter (at a paragraph's end and in its middle), of Backspace
// joining a paragraph to the one before, of Delete joining the next one to
// it and of a typed character, at the start, middle and end of a flat, a
// nested and a line-broken document of 2,000 paragraphs: the paragraphs put back are
// laid out alone, no more runs laid out than on a document of 20, and the
// document is the one before the key, its boxes a whole layout's.
TEST_F(LocalRelayoutTest, AnUndoOfAKeyCostsTheSameOnALongDocument) {
  // Layouts: the whole-document layouts of the Undo at the start, middle
  // and end of each document in turn. Delete at the
  // end joins the last paragraph to the one before. RedoLayouts: those of
  // the Redo that follows.
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
    const char* Layouts;
    const char* RedoLayouts;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, "000000000", "000000000"},
      {"enter in the middle", 4, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, "000000000", "000000000"},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }, "000000000", "000000000"},
      {"delete at the end", -1, [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); },
       "000000000", "000000000"},
      {"character", -1, [](THtmlEditor* E) { E->AddChar(u'x'); }, "000000000", "000000000"},
  };
  // Flat, nested, and flat with a line break between the paragraphs (the
  // blank text a stored file has there).
  for (const int shape : {0, 1, 2}) {
    const bool nested = shape == 1;
    std::vector<int64_t> runs[2];
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 20 : 2000;
      if (shape == 2) {
        String body = u"<style>p{margin:6px 0} .c{clear:both}</style>\n";
        for (int i = 0; i < blocks; ++i) body += u"<p>w w w w w w w w</p>\n";
        LoadBody(body + u"<div class=\"c\"></div>");
        Paint();
      } else {
        LoadBlocks(blocks, nested);
      }
      const String loaded = BodyHTML();
      for (const auto& k : keys)
        for (int place = 0; place < 3; ++place) {
          SCOPED_TRACE(std::string(k.Name) + " shape " + std::to_string(shape) + " place " + std::to_string(place) +
                       " blocks " + std::to_string(blocks));
          TTextElement* t = KeyText(blocks, place, k.Name, k.Offset);
          ASSERT_NE(t, nullptr);
          CaretInto(t, k.Offset);
          k.Key(editor);
          const String keyed = BodyHTML();
          EXPECT_TRUE(keyed != loaded) << "the key changed nothing";
          Paint();
          const TCost cost = Cost([&] { editor->Undo(); });
          EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
          EXPECT_EQ(cost.Layouts, k.Layouts[shape * 3 + place] - '0');
          runs[size].push_back(cost.Layouts == 0 ? cost.Runs : 0);
          // The nodes put back are numbered in document order.
          if (!Doc()->NeedReindex) {
            int64_t index = -1;
            for (THtNode* n = Doc()->Body(); n; n = n->NextNode()) {
              const int64_t i = static_cast<TStyledHTMLNode*>(n)->Index;
              ASSERT_GT(i, index) << "a node out of order";
              index = i;
            }
          }
          if (size == 0) ExpectAWholePassAgrees();
          Paint();
          // The Redo puts the key's change back as the key left it.
          const TCost redone = Cost([&] { editor->Redo(); });
          EXPECT_TRUE(BodyHTML() == keyed) << "the Redo differs from the key";
          EXPECT_EQ(redone.Layouts, k.RedoLayouts[shape * 3 + place] - '0');
          if (size == 0) ExpectAWholePassAgrees();
          Paint();
          editor->Undo();
          Paint();
        }
    }
    ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t i) {
      return std::string(keys[i / 3].Name) + " shape " + std::to_string(shape) + " place " + std::to_string(i % 3);
    });
  }
}

// An Undo puts the caret back where the key found it, the place found by a
// walk from the element put back: on 20 and on 2,000 paragraphs the walk
// takes the same steps, and no caret is placed by a search from the
// document's start. Local: false where the element put back is the body
// (a join undone across the body's paragraphs): the walk then starts at the
// body, once, instead of the document's several searches.
TEST_F(LocalRelayoutTest, AnUndoPlacesTheCaretFromTheElementItPutsBack) {
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
    bool Local;
  } keys[] = {
      {"character at the end", -1, [](THtmlEditor* E) { E->AddChar(u'x'); }, true},
      {"character in the middle", 3, [](THtmlEditor* E) { E->AddChar(u'x'); }, true},
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, true},
      {"enter in the middle", 4, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, true},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }, false},
  };
  for (const bool nested : {false, true}) {
    std::vector<int64_t> steps[2];
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 20 : 2000;
      LoadBlocks(blocks, nested);
      for (const auto& k : keys)
        for (int place = 1; place < 3; ++place) {
          SCOPED_TRACE(std::string(k.Name) + (nested ? " nested" : " flat") + " place " + std::to_string(place) +
                       " blocks " + std::to_string(blocks));
          TTextElement* t = TextAt(blocks, place);
          ASSERT_NE(t, nullptr);
          CaretInto(t, k.Offset);
          const int caret = editor->GetAbsoluteCaretPosition();
          k.Key(editor);
          Paint();
          const int64_t walked = CaretPlaceSteps, fromStart = CaretsPlacedFromTheStart;
          editor->Undo();
          EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
          EXPECT_EQ(CaretsPlacedFromTheStart - fromStart, 0);
          steps[size].push_back(CaretPlaceSteps - walked);
          Paint();
        }
    }
    for (size_t i = 0; i < steps[0].size(); ++i) {
      SCOPED_TRACE(std::string(keys[i / 2].Name) + (nested ? " nested" : " flat") + " place " +
                   std::to_string(i % 2 + 1));
      EXPECT_GT(steps[0][i], 0);
      if (keys[i / 2].Local) {
        EXPECT_EQ(steps[1][i], steps[0][i]);
      }
    }
  }
}

// Enter (a hard break) at the end of a block that takes a line break rather than a split
// (a "pre", last of its parent or followed by a paragraph, as code blocks
// stand in a reference) adds a paragraph after it: no whole layout, and
// the boxes are a whole layout's.
TEST_F(LocalRelayoutTest, EnterAfterABlockThatKeepsItsLinesLaysOutNoWholePage) {
  const String style = u"<style>p{margin:6px 0} pre{margin:8px 0} div{margin:4px 0}</style>";
  const struct {
    const char* Name;
    const char16_t* Fixture;
    const char16_t* Text;
  } cases[] = {
      {"a pre last of its parent", u"<p>a0</p><div><div><pre>x = 1\ny = 2</pre></div></div><p>z</p>", u"x = 1\ny = 2"},
      {"a pre before a paragraph", u"<p>a0</p><div><pre>x = 1</pre><p>b1</p></div><p>z</p>", u"x = 1"},
      {"a pre directly in the body", u"<p>a0</p><pre>x = 1</pre><p>z</p>", u"x = 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(style + c.Fixture);
    Paint();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    const String before = BodyHTML();
    const TCost cost = Cost([&] { editor->AddLineBreak(nullptr, true, false); });
    EXPECT_NE(BodyHTML(), before);
    EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":" << RelayoutRefusal.Line;
    ExpectAWholePassAgrees();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

// A paste of blocks (paragraphs, a list, a table) at a paragraph's end and
// in its middle, and of inline content and of text over a selection, at the
// start, middle and end of a flat and of a nested document: no whole
// layout, no more runs laid out on 2,000 paragraphs than on 20 (the blocks
// pasted and the halves of the split one alone), and the boxes of a whole
// layout. Its Undo and its Redo likewise; the Undo gives back the document
// as loaded, the Redo the one the paste left.
TEST_F(LocalRelayoutTest, APasteLaysOutTheBlocksItInsertsAndSplits) {
  const String paragraphs = u"<p>a b c</p>\n<p>d e</p>\n<p>f g h</p>\n";
  // Layouts: the whole-document layouts of the paste, its Undo and its Redo,
  // at the start, middle and end of the flat document, then of the nested
  // one. Before the flat document's
  // empty clearing block, whose margin collapses with the one before it,
  // the Undo learns that margin from the last block it takes out, noted
  // before that block goes, and the Redo from the split paragraph put back
  // in place, whose line stays.
  const struct {
    const char* Name;
    const String Fragment;
    int Offset;    // characters from the text's start; -1 its end
    int Selected;  // characters selected before the caret
    const char* Layouts;
    const char* UndoLayouts;
    const char* RedoLayouts;
  } pastes[] = {
      {"paragraphs at a paragraph's end", paragraphs, -1, 0, "000000", "000000", "000000"},
      {"paragraphs in a paragraph's middle", paragraphs, 4, 0, "000000", "000000", "000000"},
      {"a list in a paragraph's middle", u"<ul><li>one</li><li>two</li></ul>", 4, 0, "000000", "000000", "000000"},
      {"a table at a paragraph's end", u"<table><tr><td>1</td><td>2</td></tr></table>", -1, 0, "001001",
       "001001", "001001"},
      {"inline content over a selection", u"x <b>y</b> z", 7, 4, "000000", "000000", "000000"},
      {"text over a selection", u"x y", 7, 4, "000000", "000000", "000000"},
  };
  for (const bool nested : {false, true}) {
    // The runs each paste and each Undo laid out, on the short document
    // then the long one.
    std::vector<int64_t> runs[2], undoRuns[2];
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 20 : 2000;
      LoadBlocks(blocks, nested);
      const String loaded = BodyHTML();
      for (const auto& c : pastes)
        for (int place = 0; place < 3; ++place) {
          SCOPED_TRACE(std::string(c.Name) + (nested ? " nested" : " flat") + " place " + std::to_string(place) +
                       " blocks " + std::to_string(blocks));
          TTextElement* t = TextAt(blocks, place);
          ASSERT_NE(t, nullptr);
          const int at = c.Offset < 0 ? t->LastChar() + 1 : t->FirstChar() + c.Offset;
          PlaceCaret(t, at, c.Selected);
          const TCost cost = Cost([&] { editor->AddHTMLAtCursor(c.Fragment); });
          const String pasted = BodyHTML();
          EXPECT_NE(pasted, loaded);
          EXPECT_EQ(cost.Layouts, c.Layouts[(nested ? 3 : 0) + place] - '0');
          runs[size].push_back(cost.Layouts == 0 ? cost.Runs : 0);
          if (size == 0) ExpectAWholePassAgrees();
          Paint();
          TCost undone{0, 0};
          // A paste over a selection leaves the deletion's state too.
          while (editor->CanUndo()) {
            const TCost step = Cost([&] { editor->Undo(); });
            undone.Runs += step.Runs;
            undone.Layouts += step.Layouts;
          }
          EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
          EXPECT_EQ(undone.Layouts, c.UndoLayouts[(nested ? 3 : 0) + place] - '0');
          undoRuns[size].push_back(undone.Layouts == 0 ? undone.Runs : 0);
          if (size == 0) ExpectAWholePassAgrees();
          Paint();
          // The Redo puts the paste back as it left it.
          int redoLayouts = 0;
          while (editor->CanRedo()) redoLayouts += Cost([&] { editor->Redo(); }).Layouts;
          EXPECT_TRUE(BodyHTML() == pasted) << "the Redo differs from the paste";
          EXPECT_EQ(redoLayouts, c.RedoLayouts[(nested ? 3 : 0) + place] - '0');
          if (size == 0) ExpectAWholePassAgrees();
          Paint();
          while (editor->CanUndo()) editor->Undo();
          Paint();
        }
    }
    for (size_t i = 0; i < runs[0].size(); ++i) {
      SCOPED_TRACE(std::string(pastes[i / 3].Name) + (nested ? " nested" : " flat") + " place " +
                   std::to_string(i % 3));
      EXPECT_LE(runs[1][i], runs[0][i]) << "runs " << runs[0][i] << " then " << runs[1][i];
      EXPECT_LE(undoRuns[1][i], undoRuns[0][i]) << "undo runs " << undoRuns[0][i] << " then " << undoRuns[1][i];
    }
  }
  // Text standing loose beside blocks (in the body, in bold, in a
  // division), split by pasted paragraphs: whatever the paste lays out, the
  // boxes are a whole layout's, and the Undo gives the document back.
  for (const char16_t* fixture : {u"<p>a0</p>loose text here<p>b1</p><p>z</p>",
                                  u"<p>a0</p><b>loose text here</b><p>b1</p>", u"loose text here",
                                  u"<div><p>a0</p>loose text here<p>b1</p></div>"}) {
    SCOPED_TRACE(StringToUTF8(fixture));
    LoadBody(String(u"<style>p{margin:6px 0}</style>") + fixture);
    Paint();
    TTextElement* t = TextOf(u"loose text here");
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->FirstChar() + 5, true, false);
    const String before = BodyHTML();
    editor->AddHTMLAtCursor(paragraphs);
    EXPECT_NE(BodyHTML(), before);
    ExpectAWholePassAgrees();
    Paint();
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    ExpectAWholePassAgrees();
  }
}

// Backspace at a paragraph's start and Delete at its end join two
// paragraphs directly in the body, on a flat document of 20 and of 2,000
// (with and without the blank text a stored file has between them): the
// key's undo state holds the two paragraphs, not the body, so it is as
// long on either document; its Undo puts them back with no whole layout,
// places the caret by a walk of the same steps, and the boxes are a whole
// layout's. The window painted from the damage of the key and of the Undo
// (the rows below moved) is the one a whole repaint gives.
TEST_F(LocalRelayoutTest, AJoinInTheBodyRecordsAndPutsBackTheTwoParagraphsAlone) {
  enum TKey { kBackspace, kDelete };
  // The damage painted into the kept picture, against a whole repaint.
  const auto expectPaintAsWhole = [&] {
    const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
    Doc()->PictureChanged();
    const std::vector<uint32_t> whole = Pixels(Paint());
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(damaged == whole) << "the painted damage differs from a whole repaint";
  };
  const auto paragraphs = [&] {
    int n = 0;
    for (TElement* c = Body()->GetChild(0); c; c = c->Next()) n += c->Tag() == u"p";
    return n;
  };
  for (const bool blank : {false, true}) {
    // Per key and place: the state's length, and the caret walk of its Undo.
    std::vector<size_t> stateLength[2];
    std::vector<int64_t> caretSteps[2];
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 20 : 2000;
      String body = u"<style>p{margin:6px 0} .c{clear:both}</style>";
      for (int i = 0; i < blocks; ++i) body += u"<p>w w w w w w w w</p>" + String(blank ? u"\n" : u"");
      LoadBody(body + u"<div class=\"c\"></div>");
      Paint();
      const String loaded = BodyHTML();
      for (const TKey key : {kBackspace, kDelete})
        for (int place = 0; place < 3; ++place) {
          SCOPED_TRACE(std::string(key == kBackspace ? "backspace" : "delete") + (blank ? " blank" : "") +
                       " place " + std::to_string(place) + " blocks " + std::to_string(blocks));
          TTextElement* t = key == kDelete && place == 2 ? ObjectAs<TTextElement>(ByTag(u"p", blocks - 2)->GetChild(0))
                                                         : TextAt(blocks, place);
          ASSERT_NE(t, nullptr);
          editor->CarettoElement(t, key == kBackspace ? t->FirstChar() : t->LastChar() + 1, true, false);
          const int caret = editor->GetAbsoluteCaretPosition();
          Paint();
          const TCost cost = Cost([&] {
            if (key == kBackspace)
              editor->DeletePreviousChar();
            else
              editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
          });
          EXPECT_EQ(cost.Layouts, 0);
          EXPECT_EQ(paragraphs(), blocks - 1);
          const THtEditorState* state = editor->History->Last();
          ASSERT_NE(state, nullptr);
          stateLength[size].push_back(state->ElementCode.size() + state->FollowingCode.size());
          if (size == 0) ExpectAWholePassAgrees();
          expectPaintAsWhole();
          const int64_t walked = CaretPlaceSteps, fromStart = CaretsPlacedFromTheStart;
          const TCost undone = Cost([&] { editor->Undo(); });
          EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
          EXPECT_EQ(undone.Layouts, 0);
          EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
          EXPECT_EQ(CaretsPlacedFromTheStart - fromStart, 0);
          caretSteps[size].push_back(CaretPlaceSteps - walked);
          if (size == 0) ExpectAWholePassAgrees();
          expectPaintAsWhole();
          // The Redo joins them again, and its Undo puts them back.
          editor->Redo();
          EXPECT_EQ(paragraphs(), blocks - 1);
          editor->Undo();
          EXPECT_TRUE(BodyHTML() == loaded) << "the second Undo left a change";
          Paint();
        }
    }
    for (size_t i = 0; i < stateLength[0].size(); ++i) {
      SCOPED_TRACE(std::string(i < 3 ? "backspace" : "delete") + (blank ? " blank" : "") + " place " +
                   std::to_string(i % 3));
      EXPECT_EQ(stateLength[1][i], stateLength[0][i]);
      EXPECT_GT(caretSteps[0][i], 0);
      EXPECT_EQ(caretSteps[1][i], caretSteps[0][i]);
    }
  }
}

// Keys that split or join a paragraph, as the walks below press them.
struct TMiddleKey {
  const char* Name;
  int Offset;  // characters from the text's start; -1 its end
  std::function<void(THtmlEditor*)> Key;
};
const TMiddleKey kMiddleKeys[] = {
    {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
    {"enter in the middle", 4, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
    {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
    {"delete at the end", -1, [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
};

// The Redo of Enter and of a join, after their Undo, puts the caret back
// where the key left it, the place found by a walk over the blocks put
// back: the state the Undo took for it holds the block and the one after
// it, the caret in the second after Enter. On 20 and on 2,000 paragraphs
// in the body the walk takes the same steps, and no caret is placed by a
// search from the document's start.
TEST_F(LocalRelayoutTest, ARedoPlacesTheCaretFromTheBlocksItPutsBack) {
  const auto& keys = kMiddleKeys;
  std::vector<int64_t> steps[2];
  for (int size = 0; size < 2; ++size) {
    const int blocks = size == 0 ? 20 : 2000;
    LoadBlocks(blocks, false);
    const String loaded = BodyHTML();
    for (const auto& k : keys)
      for (int place = 1; place < 3; ++place) {
        SCOPED_TRACE(std::string(k.Name) + " place " + std::to_string(place) + " blocks " + std::to_string(blocks));
        // Delete at the end of the document's paragraphs joins the last
        // one to the one before it: joining the empty clearing block after
        // the last lays the page out whole.
        TTextElement* t = KeyText(blocks, place, k.Name, k.Offset);
        ASSERT_NE(t, nullptr);
        CaretInto(t, k.Offset);
        k.Key(editor);
        const String keyed = BodyHTML();
        const int caret = editor->GetAbsoluteCaretPosition();
        Paint();
        const int64_t fromStart = CaretsPlacedFromTheStart;
        editor->Undo();
        EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
        Paint();
        const int64_t walked = CaretPlaceSteps;
        const TCost redone = Cost([&] { editor->Redo(); });
        steps[size].push_back(CaretPlaceSteps - walked);
        EXPECT_TRUE(BodyHTML() == keyed) << "the Redo differs from the key";
        EXPECT_EQ(redone.Layouts, 0);
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
        EXPECT_EQ(CaretsPlacedFromTheStart - fromStart, 0);
        Paint();
        editor->Undo();
        Paint();
      }
  }
  for (size_t i = 0; i < steps[0].size(); ++i) {
    SCOPED_TRACE(std::string(keys[i / 2].Name) + " place " + std::to_string(i % 2 + 1));
    EXPECT_GT(steps[0][i], 0);
    EXPECT_EQ(steps[1][i], steps[0][i]);
  }
}

// Backspace at the start of a list item: the first of several leaves its
// list in front of it (joined to the inline content before the list), the
// only one leaves as a block of its own or into the outer list, a later
// one joins the item before it (the last of a nested list where one ends
// before it), and a block after a list joins its last item; numbered
// lists renumber the items that follow. A block after a list in another
// holder joins its last item, the holder going where it is left empty. No
// whole layout, the boxes are a whole layout's, and the Undo gives back
// the document before the key.
TEST_F(LocalRelayoutTest, BackspaceAtAListItemsStartLaysOutNoWholePage) {
  const String style = u"<style>p{margin:6px 0} h3{margin:10px 0 4px} ul,ol{margin:8px 0}</style>";
  const struct {
    const char* Name;
    const char16_t* Fixture;
    const char16_t* Text;
  } cases[] = {
      {"the first of several items after a heading",
       u"<p>a0</p><div><h3>t</h3><ul><li>a1</li><li>a2</li></ul></div><p>z</p>", u"a1"},
      {"the first item of a nested list",
       u"<p>a0</p><ul><li>t0<ul><li>n1</li><li>n2</li></ul></li><li>t1</li></ul><p>z</p>", u"n1"},
      {"the first item holding a paragraph",
       u"<p>a0</p><div><ul><li><p>p1</p></li><li>p2</li></ul></div><p>z</p>", u"p1"},
      {"the first of a numbered list",
       u"<p>a0</p><div><ol><li>a1</li><li>a2</li><li>a3</li></ol></div><p>z</p>", u"a1"},
      {"the only item after a heading", u"<p>a0</p><div><h3>t</h3><ul><li>o1</li></ul></div><p>z</p>", u"o1"},
      {"the only item holding a nested list",
       u"<p>a0</p><div><h3>t</h3><ul><li>o1<ul><li>n1</li><li>n2</li></ul></li></ul></div><p>z</p>", u"o1"},
      {"the only item of a list in the body", u"<p>a0</p><ul><li>o1</li></ul><p>z</p>", u"o1"},
      {"the only item of a numbered list in the body", u"<p>a0</p>\n<ol>\n<li>o1</li>\n</ol>\n<p>z</p>", u"o1"},
      {"the only item of a nested list",
       u"<p>a0</p><ul><li>t0<ul><li>n1</li></ul></li><li>t1</li></ul><p>z</p>", u"n1"},
      {"a later item", u"<p>a0</p><div><ul><li>a1</li><li>a2</li><li>a3</li></ul></div><p>z</p>", u"a2"},
      {"a later item of a numbered list",
       u"<p>a0</p><div><ol><li>a1</li><li>a2</li><li>a3</li></ol></div><p>z</p>", u"a2"},
      {"an item after a nested list",
       u"<p>a0</p><ul><li>t0<ul><li>n1</li></ul></li><li>t1</li></ul><p>z</p>", u"t1"},
      {"a paragraph after a list", u"<p>a0</p><div><ul><li>a1</li></ul><p>b1</p></div><p>z</p>", u"b1"},
      {"a paragraph after a list in the body", u"<p>a0</p><ul><li>a1</li><li>a2</li></ul><p>b1</p><p>z</p>", u"b1"},
      {"a paragraph after a nested list in the body",
       u"<p>a0</p>\n<ol>\n<li>a1<ul>\n<li>n1</li>\n</ul></li>\n</ol>\n<p>b1</p>\n<p>z</p>", u"b1"},
      {"a heading after a list in another holder",
       u"<p>a0</p><div><div><ul><li>a1</li><li>a2</li></ul></div></div><div><h3>b1</h3><p>b2</p></div><p>z</p>",
       u"b1"},
      {"a heading left empty after a numbered list in another holder",
       u"<p>a0</p><div><ol><li>a1</li><li>a2</li></ol></div><div><h3>b1</h3></div><p>z</p>", u"b1"},
      {"a later linked item, blank text between the items",
       u"<p>a0</p><ul>\n<li><a href=\"#a\">t0</a><ul>\n<li><a href=\"#b\"><code><span>n1</span></code></a></li>\n"
       u"<li><a href=\"#c\"><code><span>n2</span></code></a></li>\n</ul>\n</li>\n<li><a href=\"#d\">t1</a></li>\n</ul>\n<p>z</p>",
       u"n2"},
      {"a linked item after a nested list, blank text between",
       u"<p>a0</p><ul>\n<li><a href=\"#a\">t0</a><ul>\n<li><a href=\"#b\"><code><span>n1</span></code></a></li>\n"
       u"<li><a href=\"#c\"><code><span>n2</span></code></a></li>\n</ul>\n</li>\n<li><a href=\"#d\">t1</a></li>\n</ul>\n<p>z</p>",
       u"t1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(style + c.Fixture, c.Text, false, [&] { editor->DeletePreviousChar(); });
  }
}

// Backspace at a block's start, or after a line break, where what stands
// before the caret is an element of its own (a form field, a blank text
// after one, a line break): the key removes that element, and the block
// that held it is laid out alone. No whole layout, the boxes are a whole
// layout's, and the Undo gives back the document before the key.
TEST_F(LocalRelayoutTest, BackspaceRemovingTheElementBeforeLaysOutNoWholePage) {
  const String style = u"<style>p{margin:6px 0} div{margin:4px 0}</style>";
  const struct {
    const char* Name;
    const char16_t* Fixture;
    const char16_t* Text;
  } cases[] = {
      {"a form field before a label", u"<p>a0</p><div><input type=\"checkbox\"><label>b1</label></div><p>z</p>", u"b1"},
      {"a blank between a form field and a label",
       u"<p>a0</p><div><input type=\"checkbox\"> <label>b1</label></div><p>z</p>", u"b1"},
      {"a line break", u"<p>a0</p><div><p>a1<br>b1</p></div><p>z</p>", u"b1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(style + c.Fixture, c.Text, false, [&] { editor->DeletePreviousChar(); });
  }
}


// Enter (the key) at the end of a block where what it adds meets its
// parents' edges: a block in a list item (the item is split, the list
// laid out where it stands) and a block that starts the page's first box,
// whose new last child's margin passes out through its parent. No whole
// layout, the boxes are a whole layout's, and Undo puts the body back.
TEST_F(LocalRelayoutTest, EnterAtTheEdgesOfItsParentsLaysOutNoWholePage) {
  const struct {
    const char* Name;
    const char16_t* Fixture;
    const char16_t* Text;
  } cases[] = {
      {"a pre in a list item",
       u"<p>a</p><ul><li><p>b</p><div><pre>x = 1</pre></div></li><li><p>c</p></li></ul><p>z</p>", u"x = 1"},
      {"a form in a list item", u"<div><ul><li>a</li><li><div><form>q</form></div></li></ul></div><p>z</p>", u"q"},
      {"a form that starts the page", u"<div><nav><form>q</form></nav><div><p>m</p></div></div><p>z</p>", u"q"},
      {"a pre ending a section",
       u"<div><section><h2>h</h2><p>a</p>"
       u"<section style=\"margin-top:2px\"><p>b</p><div><div><pre>x = 1</pre></div></div></section>"
       u"<section><h2>i</h2><p>c</p></section></section><div style=\"clear:both\"></div></div>"
       u"<div><h2>r</h2></div><div style=\"height:400px\"></div>",
       u"x = 1"},
  };
  // Without margins, and with margins that pass out through the parents.
  for (const char16_t* style : {u"", u"<style>p,ul,section{margin:16px 0} h2{margin:18px 0}</style>"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (*style ? " with margins" : ""));
      ExpectAKeyLaysOutNoWholePage(style + String(c.Fixture), c.Text, true, [&] {
        uint16_t key = vkReturn;
        char16_t ch = 0;
        editor->KeyDown(key, ch, {});
        editor->KeyUp(key, ch, {});
      });
    }
  }
}

// A style change waiting for its pass when Enter adds a paragraph after a
// block that takes line breaks: the key's refresh does that pass too,
// whatever the command before it left pending, and the boxes are a whole
// layout's.
TEST_F(LocalRelayoutTest, EnterAfterAPreDoesTheStylePassThatWaits) {
  LoadBody(u"<p>a b</p><p>c</p><pre>x = 1</pre><p>z</p>");
  Paint();
  // An Enter that left nothing pending, then a change made without one.
  TTextElement* a = TextOf(u"a b");
  ASSERT_NE(a, nullptr);
  editor->CarettoElement(a, a->FirstChar() + 1, true, false);
  editor->SplitBlockAtCursor(true);
  Paint();
  ByTag(u"p", 2)->SetAttribute(u"style", u"margin-top:40px");
  TTextElement* t = TextOf(u"x = 1");
  ASSERT_NE(t, nullptr);
  editor->CarettoElement(t, t->LastChar() + 1, true, false);
  editor->AddLineBreak(nullptr, true, false);
  ExpectAWholePassAgrees();
}

// Enter at a block's end while an earlier change's layout is still pending
// (a deletion that took blocks out without a refresh, as an input method's
// replacement of a selection does): the lines of the blocks it took out
// went with their runs, so the key lays the page out whatever the command
// before it found. The command before runs with nothing pending.
TEST_F(LocalRelayoutTest, EnterWhileALayoutIsPendingLaysOutThePage) {
  const struct {
    const char* Name;
    std::function<void()> Enter;
  } cases[] = {
      {"the Enter key", [&] { editor->AddLineBreak(nullptr, true, false); }},
      {"a line feed an input method commits",
       [&] {
         editor->SetFocus();
         editor->UpdateIME();
         TTextService* svc = editor->GetTextService();
         svc->StartComposition();
         svc->Commit(u"\n");
         svc->EndComposition();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"<style>div{margin:4px 0}</style><div>a0</div><div>b1</div><div>c2</div><div>d3</div><div>e4</div>");
    Paint();
    editor->CarettoElement(TextOf(u"e4"), 2, true, false);
    ASSERT_NE(editor->SplitBlockAtCursor(true), nullptr);
    ASSERT_FALSE(Doc()->NeedRecalc);
    TDocSelection* sel = Doc()->Selection;
    sel->StartPos = 2;
    sel->SetStartElement(TextOf(u"a0"));
    sel->EndPos = 3;
    sel->SetEndElement(TextOf(u"c2"));
    editor->DeleteSelection(false, true, false);
    ASSERT_EQ(TextOf(u"b1"), nullptr);
    ASSERT_TRUE(Doc()->NeedRecalc);
    TTextElement* t = TextOf(u"d3");
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    c.Enter();
    EXPECT_NE(BodyHTML().find(u"d3</div><p>"), String::npos) << StringToUTF8(BodyHTML());
    ExpectAWholePassAgrees();
  }
}

// An Undo of Enter, Backspace, Delete or a paste, and its Redo, numbers
// the nodes it puts back between those around them: as many nodes on 2,000
// paragraphs as on 20, where a renumbering of the document takes every
// node. The numbers then stand in document order over the whole document,
// as a renumbering would give them, which the caret, the selection's ends
// and the next snapshot compare. Places: the paragraphs the key is tried
// in (1 the middle one, 2 the last); a paste's Undo in the last paragraph,
// before the clearing block, still lays out (and numbers) the whole page.
TEST_F(LocalRelayoutTest, AnUndoNumbersOnlyTheNodesItPutsBack) {
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
    int Places;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, 2},
      {"enter in the middle", 4, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }, 2},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }, 2},
      {"delete at the end", -1, [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }, 2},
      {"paste", 4, [](THtmlEditor* E) { E->AddHTMLAtCursor(u"<p>one</p><p>two</p><p>three</p>"); }, 1},
  };
  const auto expectInOrder = [&] {
    EXPECT_FALSE(Doc()->NeedReindex);
    int64_t index = INT64_MIN;
    for (THtNode* n = Doc(); n; n = n->NextNode()) {
      const int64_t i = static_cast<TStyledHTMLNode*>(n)->Index;
      ASSERT_GT(i, index) << "a node out of order";
      index = i;
    }
  };
  // Per key and place: the nodes the Undo numbered, then the Redo's, and
  // what each row is.
  std::vector<int64_t> numbered[2];
  std::vector<std::string> rows;
  for (int size = 0; size < 2; ++size) {
    const int blocks = size == 0 ? 20 : 2000;
    LoadBlocks(blocks, false);
    const String loaded = BodyHTML();
    for (const auto& k : keys)
      for (int place = 1; place <= k.Places; ++place) {
        const std::string row = std::string(k.Name) + " place " + std::to_string(place);
        SCOPED_TRACE(row + " blocks " + std::to_string(blocks));
        if (size == 0) rows.push_back(row);
        TTextElement* t = KeyText(blocks, place, k.Name, k.Offset);
        ASSERT_NE(t, nullptr);
        CaretInto(t, k.Offset);
        const int caret = editor->GetAbsoluteCaretPosition();
        k.Key(editor);
        const String keyed = BodyHTML();
        const int keyedCaret = editor->GetAbsoluteCaretPosition();
        Paint();
        int64_t before = NodesNumbered;
        editor->Undo();
        numbered[size].push_back(NodesNumbered - before);
        EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
        expectInOrder();
        Paint();
        before = NodesNumbered;
        editor->Redo();
        numbered[size].push_back(NodesNumbered - before);
        EXPECT_TRUE(BodyHTML() == keyed) << "the Redo differs from the key";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), keyedCaret);
        expectInOrder();
        Paint();
        editor->Undo();
        expectInOrder();
        Paint();
      }
  }
  for (size_t i = 0; i < numbered[0].size(); ++i) {
    SCOPED_TRACE(rows[i / 2] + (i % 2 ? " redo" : " undo"));
    EXPECT_LE(numbered[1][i], numbered[0][i]) << "numbered " << numbered[0][i] << " then " << numbered[1][i];
  }
}

// Backspace at the start of a holder's first heading joins it into the
// last item of a list in the body child before: the run laid out again is
// of the body's children, the last of which has no bottom margin of its
// own and ends in a child (its margin passing out through the holder's
// bottom, or none), and the next body child starts with a heading whose
// margin passes up through it. The run ends in the same margin again, so
// what follows moves by what the run grew: no whole layout, the boxes a
// whole layout's, and the Undo gives back the document before the key.
// Where the block joined was the holder's last line (its record names a
// run freed by the join), the margin it ended in is unknown: the page is
// laid out, and its boxes are still a whole layout's.
TEST_F(LocalRelayoutTest, BackspaceJoiningAcrossTheBodysChildrenLaysOutNoWholePage) {
  const String style = u"<style>p{margin:6px 0} h3{margin:10px 0 4px} ul{margin:8px 0}</style>";
  const String nav = u"<div><p>a0</p></div><div><h3>n</h3><ul><li>a1</li><li>a2</li></ul></div>";
  const String next = u"<div><h3>r</h3><ul><li>c</li></ul></div>";
  const struct {
    const char* Name;
    String Fixture;
    const char16_t* Text;
    bool Local;
  } cases[] = {
      {"a heading first in a section, the holder ending in a side block of no margin",
       nav + u"<div><div><section><h1>b1</h1><p>b2</p></section></div><div><h4>s</h4><div>y</div></div></div>" + next,
       u"b1", true},
      {"the side block ending in an empty block",
       nav + u"<div><div><h2>b1</h2><p>b2</p></div><div><p>y</p><div></div></div></div>" + next, u"b1", true},
      {"the side block with a margin of its own",
       nav + u"<div><div><section><h1>b1</h1><p>b2</p></section></div><div style=\"margin-bottom:5px\"><div>y</div></div></div>" +
           next,
       u"b1", true},
      {"the side block ending in a paragraph",
       nav + u"<div><div><section><h1>b1</h1><p>b2</p></section></div><div><h4>s</h4><p>y</p></div></div>" + next,
       u"b1", true},
      {"blank text between the body's children",
       nav + u"\n<div>\n<div><section>\n<h1>b1</h1>\n<p>b2</p>\n</section></div>\n<div><div>y</div></div>\n</div>\n" + next,
       u"b1", true},
      {"the block joined the holder's last line",
       nav + u"<div><div><h4>s</h4><p>y</p></div><div>b1</div></div>" + next, u"b1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(style + c.Fixture, c.Text, false, [&] { editor->DeletePreviousChar(); }, c.Local);
  }
}

// Backspace at the start of a heading joins it into the block before: the
// inline elements it holds take the receiving block's font, so their runs
// must be measured again with the new metrics, however deep they nest.
TEST_F(LocalRelayoutTest, BackspaceJoiningAHeadingMeasuresItsInlineElementsAgain) {
  const struct {
    const char* Name;
    const char16_t* Fixture;
  } cases[] = {
      {"code and span into a paragraph", u"<p>a1</p><h1>b1 <code><span>x</span></code></h1><p>z</p>"},
      {"b into a paragraph", u"<p>a1</p><h1>b1 <b>x</b></h1><p>z</p>"},
      {"a link in bold into a paragraph", u"<p>a1</p><h1>b1 <b><a href=\"#\">x</a></b> y</h1><p>z</p>"},
      {"span in code into a list item", u"<ul><li>a1</li></ul><h1>b1 <code><span>x</span></code></h1><p>z</p>"},
      {"span in a link into a list item", u"<ul><li>a1</li></ul><h1>b1 <a href=\"#\"><span>x</span></a></h1><p>z</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(c.Fixture, u"b1 ", false, [&] { editor->DeletePreviousChar(); });
  }
}

// Enter at the end of the body's last block, a footer after the page's
// paragraphs: the new paragraph's bottom margin stays inside the body,
// which grows by it where the footer's ended its content, and the page's
// extent follows. No whole layout, the boxes and the page's extent are a
// whole layout's, and Undo puts the body back.
TEST_F(LocalRelayoutTest, EnterAfterTheBodysLastBlockLaysOutNoWholePage) {
  const struct {
    const char* Name;
    const char16_t* Fixture;
  } cases[] = {
      {"a footer of no margin", u"<div class=\"footer\">f</div>"},
      {"a footer with a bottom margin", u"<div class=\"footer\" style=\"margin-bottom:5px\">f</div>"},
      {"a footer with a larger bottom margin", u"<div class=\"footer\" style=\"margin-bottom:30px\">f</div>"},
  };
  const struct {
    const char* Name;
    const char16_t* Style;
  } bodies[] = {
      {"body with a margin", u"body{margin:8px}"},
      {"body with a bottom padding", u"body{margin:8px;padding:0 0 12px}"},
      {"body of no margin", u"body{margin:0}"},
  };
  // A page shorter than the view, which the body fills, and a longer one.
  for (const char16_t* filler : {u"", u"<div style=\"height:1500px\"></div>"})
    for (const auto& b : bodies)
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ", " + b.Name + (*filler ? ", a long page" : ""));
        const String page =
            String(u"<style>p{margin:16px 0} ") + b.Style + u"</style><p>a</p><div><p>b</p></div>" + filler + c.Fixture;
        ExpectAKeyLaysOutNoWholePage(page, u"f", true, [&] {
          uint16_t key = vkReturn;
          char16_t ch = 0;
          editor->KeyDown(key, ch, {});
          editor->KeyUp(key, ch, {});
        });
      }
}


// The Undo and the Redo of Enter, Backspace, Delete, a typed character and
// a paste (of paragraphs, and of text over a selection), in the middle and
// at the end of a flat and of a nested document: the caret and the
// selection go back where they were, found by walks from the blocks put
// back. The caret search's steps and the elements stepped over in
// document order are no more on 4,000 paragraphs than on 2,000 (a walk
// from the document's start, or from the start of the body put back,
// would double them), and no caret is placed by a search from the
// document's start. A whole layout numbers every node: where one is left
// (a join across sections undone, pinned above), the document-order steps
// are not compared.
TEST_F(LocalRelayoutTest, UndoAndRedoWalkAsMuchOnALongerDocument) {
  const String paragraphs = u"<p>a b c</p>\n<p>d e</p>\n<p>f g h</p>\n";
  const struct {
    const char* Name;
    int Offset;    // characters from the text's start; -1 its end
    int Selected;  // characters selected before the caret
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"enter at the end", -1, 0, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"enter in the middle", 4, 0, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"backspace at the start", 0, 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
      {"delete at the end", -1, 0, [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
      {"character at the end", -1, 0, [](THtmlEditor* E) { E->AddChar(u'x'); }},
      {"character over a selection", 7, 4, [](THtmlEditor* E) { E->AddChar(u'x'); }},
      {"paragraphs pasted at the end", -1, 0, [&](THtmlEditor* E) { E->AddHTMLAtCursor(paragraphs); }},
      {"paragraphs pasted in the middle", 4, 0, [&](THtmlEditor* E) { E->AddHTMLAtCursor(paragraphs); }},
      {"text pasted over a selection", 7, 4, [](THtmlEditor* E) { E->AddHTMLAtCursor(u"x y"); }},
  };
  struct TWalk {
    int64_t Document, Caret;
    int Layouts;
  };
  const auto walked = [&](const std::function<void()>& Step) {
    const TWalk before{DocumentOrderSteps, CaretPlaceSteps, Doc()->Layouts};
    Step();
    return TWalk{DocumentOrderSteps - before.Document, CaretPlaceSteps - before.Caret, Doc()->Layouts - before.Layouts};
  };
  struct TPlace {
    int Caret, Start, End;
    bool operator==(const TPlace& O) const { return Caret == O.Caret && Start == O.Start && End == O.End; }
  };
  const auto place = [&] {
    TDocSelection* sel = editor->Selection();
    return TPlace{editor->GetAbsoluteCaretPosition(), sel->AbsoluteStart(), sel->AbsoluteEnd()};
  };
  for (const bool nested : {false, true}) {
    // Per key and place: the work of its Undo, then of its Redo.
    std::vector<TWalk> work[2];
    std::vector<std::string> rows;
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 2000 : 4000;
      LoadBlocks(blocks, nested);
      const String loaded = BodyHTML();
      for (const auto& k : keys)
        for (int at = 1; at < 3; ++at) {
          const std::string row = std::string(k.Name) + (nested ? " nested" : " flat") + " place " + std::to_string(at);
          SCOPED_TRACE(row + " blocks " + std::to_string(blocks));
          if (size == 0) rows.push_back(row);
          TTextElement* t = KeyText(blocks, at, k.Name, k.Offset);
          ASSERT_NE(t, nullptr);
          const int caretAt = k.Offset < 0 ? t->LastChar() + 1 : t->FirstChar() + k.Offset;
          PlaceCaret(t, caretAt, k.Selected);
          const TPlace before = place();
          k.Key(editor);
          const String keyed = BodyHTML();
          const TPlace after = place();
          Paint();
          const int64_t fromStart = CaretsPlacedFromTheStart;
          TWalk undo{0, 0, 0}, redo{0, 0, 0};
          // A key over a selection leaves the deletion's state too.
          while (editor->CanUndo()) {
            const TWalk w = walked([&] { editor->Undo(); });
            undo = {undo.Document + w.Document, undo.Caret + w.Caret, undo.Layouts + w.Layouts};
          }
          EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
          EXPECT_TRUE(place() == before) << "the Undo's caret or selection moved";
          Paint();
          while (editor->CanRedo()) {
            const TWalk w = walked([&] { editor->Redo(); });
            redo = {redo.Document + w.Document, redo.Caret + w.Caret, redo.Layouts + w.Layouts};
          }
          EXPECT_TRUE(BodyHTML() == keyed) << "the Redo differs from the key";
          EXPECT_TRUE(place() == after) << "the Redo's caret or selection moved";
          EXPECT_EQ(CaretsPlacedFromTheStart - fromStart, 0);
          work[size].push_back(undo);
          work[size].push_back(redo);
          Paint();
          while (editor->CanUndo()) editor->Undo();
          Paint();
        }
    }
    ASSERT_EQ(work[0].size(), work[1].size());
    for (size_t i = 0; i < work[0].size(); ++i) {
      SCOPED_TRACE(rows[i / 2] + (i % 2 ? " redo" : " undo"));
      const TWalk& a = work[0][i];
      const TWalk& b = work[1][i];
      if (a.Layouts == 0 && b.Layouts == 0) {
        EXPECT_LE(b.Document, a.Document) << "document-order steps " << a.Document << " then " << b.Document;
      }
      EXPECT_LE(b.Caret, a.Caret) << "caret steps " << a.Caret << " then " << b.Caret;
    }
  }
}

// Enter at a paragraph's end and in its middle, Backspace at its start and
// Delete at its end, each undone, in the middle of a flat document of
// 2,000 and of 4,000 paragraphs: the key and its Undo each walk the lines
// below the change once, moving them (what the moved lines reach comes
// from that walk, not from another), so the lines walked grow by no more
// than the lines added below the caret. No whole layout; the boxes are a
// whole layout's, and the window painted from the damage is a whole
// repaint's.
TEST_F(LocalRelayoutTest, KeysInTheMiddleMoveTheLinesBelowOnce) {
  const auto& keys = kMiddleKeys;
  const auto expectPaintAsWhole = [&] {
    const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
    Doc()->PictureChanged();
    const std::vector<uint32_t> whole = Pixels(Paint());
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(damaged == whole) << "the painted damage differs from a whole repaint";
  };
  const int sizes[2] = {2000, 4000};
  // Per key: the lines walked by the key and by its Undo, on each size.
  std::vector<int64_t> keySteps[2], undoSteps[2];
  for (int size = 0; size < 2; ++size) {
    const int blocks = sizes[size];
    LoadBlocks(blocks, false);
    const String loaded = BodyHTML();
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(k.Name) + " blocks " + std::to_string(blocks));
      const auto place = [&] {
        TTextElement* t = TextAt(blocks, 1);
        CaretInto(t, k.Offset);
        Paint();
      };
      // Once unmeasured before each measured key or Undo: what the lines
      // around the caret reach is then known, as when keys follow each
      // other (a whole layout, as the check of the boxes makes, forgets it).
      const auto keyAndUndo = [&] {
        place();
        k.Key(editor);
        Paint();
        editor->Undo();
        Paint();
      };
      keyAndUndo();
      place();
      int64_t steps = LineMoveSteps;
      EXPECT_EQ(Cost([&] { k.Key(editor); }).Layouts, 0);
      keySteps[size].push_back(LineMoveSteps - steps);
      expectPaintAsWhole();
      if (size == 0) ExpectAWholePassAgrees();
      editor->Undo();
      Paint();
      keyAndUndo();
      place();
      k.Key(editor);
      Paint();
      steps = LineMoveSteps;
      EXPECT_EQ(Cost([&] { editor->Undo(); }).Layouts, 0);
      undoSteps[size].push_back(LineMoveSteps - steps);
      EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
      expectPaintAsWhole();
      if (size == 0) ExpectAWholePassAgrees();
    }
  }
  // The longer document has blocks / 2 more lines below the middle one.
  const int64_t added = (sizes[1] - sizes[0]) / 2;
  for (size_t i = 0; i < keySteps[0].size(); ++i) {
    SCOPED_TRACE(keys[i].Name);
    EXPECT_GT(keySteps[0][i], 0);
    EXPECT_GT(undoSteps[0][i], 0);
    EXPECT_LE(keySteps[1][i] - keySteps[0][i], added) << keySteps[0][i] << " then " << keySteps[1][i];
    EXPECT_LE(undoSteps[1][i] - undoSteps[0][i], added) << undoSteps[0][i] << " then " << undoSteps[1][i];
  }
}

// The style pass of a key in the middle of a flat document, and of its
// Undo, styles and looks at as many elements and children among 4,000
// paragraphs as among 2,000, with rules on the first, last and only child
// and on empty blocks as without, and so does Enter under rules on
// adjacent siblings: the pass looks at the blocks the key changed and
// those next to them, not at every child of the body. The boxes are a
// whole pass's.
TEST_F(LocalRelayoutTest, AKeysStylePassLooksAtTheChildrenItChanged) {
  // Layouts: the whole layouts of each key and of its Undo in turn. Laid
  // out whole still under rules on adjacent siblings: the joins and the
  // Undos, which refresh the page where a rule reads a sibling of the
  // blocks they put back or take away.
  const struct {
    const char* Name;
    const char16_t* Css;
    const char* Layouts;
  } sheets[] = {
      {"no structural rule", u"", "00000000"},
      {"first, last and only child",
       u"p:first-child{margin-top:2px} p:last-child{margin-bottom:3px} p:only-child{color:red} p:empty{height:4px}",
       "00000000"},
      {"adjacent siblings", u"p + p{margin-top:7px} h2 + p + p{color:red}", "01011111"},
  };
  const auto& keys = kMiddleKeys;
  struct TWork {
    int64_t Styles, Children;
    int Layouts;
    bool operator==(const TWork&) const = default;
  };
  const auto work = [&](const std::function<void()>& Step) {
    const int64_t styles = TElement::StylesComputed, children = TElement::ChildrenVisited;
    const int layouts = Doc()->Layouts;
    Step();
    return TWork{TElement::StylesComputed - styles, TElement::ChildrenVisited - children, Doc()->Layouts - layouts};
  };
  for (const auto& sheet : sheets) {
    std::vector<TWork> done[2];
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 2000 : 4000;
      String body = String(u"<style>p{margin:6px 0} ") + sheet.Css + u"</style>";
      for (int i = 0; i < blocks; ++i) body += u"<p>w w w w w w w w</p>\n";
      LoadBody(body);
      Paint();
      for (size_t ki = 0; ki < std::size(keys); ++ki) {
        const auto& k = keys[ki];
        SCOPED_TRACE(std::string(sheet.Name) + ", " + k.Name + ", blocks " + std::to_string(blocks));
        TTextElement* t = TextAt(blocks, 1);
        ASSERT_NE(t, nullptr);
        CaretInto(t, k.Offset);
        done[size].push_back(work([&] { k.Key(editor); }));
        EXPECT_EQ(done[size].back().Layouts, sheet.Layouts[ki * 2] - '0');
        if (size == 0) ExpectAWholePassAgrees();
        Paint();
        done[size].push_back(work([&] { editor->Undo(); }));
        EXPECT_EQ(done[size].back().Layouts, sheet.Layouts[ki * 2 + 1] - '0');
        if (size == 0) ExpectAWholePassAgrees();
        Paint();
      }
    }
    for (size_t i = 0; i < done[0].size(); ++i) {
      if (sheet.Layouts[i] != '0') continue;  // a whole refresh styles the whole page
      SCOPED_TRACE(std::string(sheet.Name) + ", " + keys[i / 2].Name + (i % 2 ? ", undo" : ""));
      EXPECT_EQ(done[1][i].Styles, done[0][i].Styles);
      EXPECT_EQ(done[1][i].Children, done[0][i].Children);
    }
  }
}

// Backspace where its change reaches the end of the body's children: the
// layout climbs to the body's child whose end it moves. Taking out the
// empty block that ends a page's main column lets the last paragraph's
// margin pass out through the column, whose next sibling, a sidebar,
// starts with a heading whose margin passes up: the box holding both is
// laid out anew against what the box after it met, the margin its end
// had before the levels below tried. Joining the body's last block into
// the list before it frees the line whose block the body held its margin
// for. No whole layout, the boxes and the page's extent a whole layout's,
// and the Undo gives back the document before the key.
TEST_F(LocalRelayoutTest, BackspaceAtTheEndOfTheBodysChildrenLaysOutNoWholePage) {
  const String nav = u"<div class=\"nav\"><h3>n</h3><ul><li>a</li></ul></div>";
  auto page = [&](const char16_t* Side) {
    return nav +
           u"<div class=\"page\"><div class=\"column\"><div class=\"inner\"><div class=\"main\">"
           u"<section><h1>t</h1><div style=\"height:1200px\"></div><div><p>a0</p><dl><dt>d</dt><dd><p>a1</p></dd></dl></div></section><div class=\"clear\"></div></div></div></div>"
           u"<div class=\"side\"><div class=\"sidewrap\">" +
           Side + u"</div></div><div class=\"clear\"></div></div>" + nav;
  };
  const struct {
    const char* Name;
    String Fixture;
    const char16_t* Text;
  } cases[] = {
      {"the empty block ending the main column, the sidebar starting with a heading",
       page(u"<div><h4>b1</h4><p>f</p></div>"), u"b1"},
      {"the same with blank text between the blocks",
       page(u"\n<div>\n<h4>b1</h4>\n<p>f</p>\n</div>\n<div>\n<h4>g</h4>\n</div>\n"), u"b1"},
      {"the body's last block joined into the list before", page(u"<div><h4>s</h4><p>f</p></div>") + u"<div>b1<br>c</div>",
       u"b1"},
      {"the body's last block holding a link", page(u"<div><h4>s</h4><p>f</p></div>") + u"<div>b1 <a href=\"#\">c</a></div>",
       u"b1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(c.Fixture, c.Text, false, [&] { editor->DeletePreviousChar(); });
  }
}

// Enter at a paragraph's end and Backspace at a paragraph's start in a
// table cell that a taller cell beside it keeps as high: the table is laid
// out where it stands and keeps its height, so nothing outside it moves.
// No whole layout, the boxes a whole layout's, and the Undo gives back
// the document before the key.
TEST_F(LocalRelayoutTest, KeysInACellHeldByATallerOneLayOutNoWholePage) {
  const String tall = u"<td><p>b<br>c<br>d<br>e<br>f</p></td>";
  const struct {
    const char* Name;
    String Fixture;
    const char16_t* Text;
    bool Enter;
  } cases[] = {
      {"Enter in the shorter cell", u"<table><tbody><tr><td><p>a1</p></td>" + tall + u"</tr></tbody></table>", u"a1",
       true},
      {"Enter in a later row's shorter cell",
       u"<table><tbody><tr><td><p>r</p></td><td><p>s</p></td></tr><tr><td><p>a1</p></td>" + tall +
           u"</tr></tbody></table>",
       u"a1", true},
      {"Enter before another paragraph of the cell",
       u"<table><tbody><tr><td><p>a1</p><p>a2</p></td>" + tall + u"</tr></tbody></table>", u"a1", true},
      {"Backspace joining the cell's second paragraph",
       u"<table><tbody><tr><td><p>a1</p><p>a2</p></td>" + tall + u"</tr></tbody></table>", u"a2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(u"<p>a0</p>" + c.Fixture + u"<p>z</p>", c.Text, c.Enter, [&] {
      if (!c.Enter) {
        editor->DeletePreviousChar();
        return;
      }
      uint16_t key = vkReturn;
      char16_t ch = 0;
      editor->KeyDown(key, ch, {});
      editor->KeyUp(key, ch, {});
    });
  }
}

// Enter and its Undo twice above a block whose content reaches past its
// box (a last paragraph's bottom margin passing out through its division,
// paragraphs overflowing a division of fixed height), then once more after
// a key in that block changed how far it reaches: the page's extent is a
// whole layout's each time, though the second key and the last take what
// the lines below reach from the moves before them. No key above lays out
// the whole page.
TEST_F(LocalRelayoutTest, KeysAboveABlockReachingPastItsBoxKeepThePagesExtent) {
  const struct {
    const char* Name;
    const char16_t* Below;
  } cases[] = {
      {"a margin passing out", u"<div><p>b1</p><p style=\"margin-bottom:300px\">b2</p></div>"},
      {"an overflow", u"<div style=\"height:10px\"><p>b1</p><p>b2</p></div>"},
      {"an overflow, then a paragraph", u"<div style=\"height:10px\"><p>b1</p><p>b2</p></div><p>z</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    String page = u"<style>p{margin:6px 0}</style>";
    for (int i = 0; i < 6; ++i) page += u"<p>a" + IntToStr(i) + u"</p>";
    LoadBody(page + c.Below);
    Paint();
    // Local: the key lays out no whole page (one in the block below may).
    const auto enterAt = [&](const char16_t* Text, bool Local = true) {
      TTextElement* t = TextOf(Text);
      ASSERT_NE(t, nullptr);
      editor->CarettoElement(t, t->LastChar() + 1, true, false);
      const int layouts = Cost([&] { editor->SplitBlockAtCursor(true); }).Layouts;
      if (Local) {
        EXPECT_EQ(layouts, 0);
      }
    };
    for (int i = 0; i < 2; ++i) {
      enterAt(u"a2");
      Paint();
      editor->Undo();
      Paint();
    }
    enterAt(u"a2");
    ExpectAWholePassAgrees();
    editor->Undo();
    Paint();
    enterAt(u"a2");
    editor->Undo();
    Paint();
    // The block below reaches further; the next key above must see it.
    enterAt(u"b1", false);
    Paint();
    enterAt(u"a2");
    ExpectAWholePassAgrees();
  }
}

// Enter under rules that read the sibling before through "+": the
// siblings after the new block that such a rule reaches are styled again,
// and where one of them changes (it no longer follows a heading) the page
// is laid out whole. Under rules reading places or later siblings, Enter
// and a join (Backspace at a paragraph's start) style the parent's
// children whole: the boxes are a whole pass's either way, and so are
// those of the Undo.
TEST_F(LocalRelayoutTest, KeysRestyleTheSiblingsThatRulesOnSiblingsReach) {
  const struct {
    const char* Name;
    const char16_t* Css;
    const char16_t* Text;  // Enter at its end
    bool Local;
  } cases[] = {
      {"a paragraph after paragraphs", u"p + p{margin-top:9px}", u"b", true},
      {"a heading's next paragraph", u"h2 + p{margin-top:20px}", u"h", false},
      {"two after a heading", u"h2 + p + p{margin-top:20px}", u"h", false},
      {"a later sibling", u"h2 ~ p{margin-top:20px} p ~ p{margin-top:9px}", u"b", false},
      {"places among the children", u"p:nth-child(odd){margin-top:9px}", u"b", false},
  };
  const auto press = [&](uint16_t Key) {
    char16_t ch = 0;
    editor->KeyDown(Key, ch, {});
    editor->KeyUp(Key, ch, {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const String page = String(u"<style>p{margin:6px 0} ") + c.Css +
                        u"</style><p>a</p><h2>h</h2><p>b</p><p>c</p><p>d</p><p>e</p>";
    ExpectAKeyLaysOutNoWholePage(page, c.Text, true, [&] { press(vkReturn); }, c.Local);
    // Backspace joins "d" to "c": the paragraphs after "c" move up a place.
    ExpectAKeyLaysOutNoWholePage(page, u"d", false, [&] { press(vkBack); }, false);
  }
}

// A key at the end of a page whose blocks before the caret's hold host
// controls (inputs), nested in sections as a long reference's are: the
// paint after Enter places again the control below the key alone, as few
// on a page of 40 controls above as on one of 4, and after a character
// none; each control stands where a whole update puts it.
TEST_F(LocalRelayoutTest, APaintAfterAKeyPlacesTheControlsBelowIt) {
  auto controls = [&] {
    std::string s;
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* i = ObjectAs<TInputElement>(e); i && i->Control)
        s += std::to_string(i->Control->X()) + "," + std::to_string(i->Control->Y()) +
             (i->Control->Visible() ? ";" : " hidden;");
    return s;
  };
  const struct {
    const char* Name;
    std::function<void()> Key;
    int64_t Placed;
  } keys[] = {
      {"enter", [&] { editor->SplitBlockAtCursor(true); }, 1},
      {"character", [&] { editor->AddChar(u'x'); }, 0},
  };
  for (const int above : {4, 40})
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(k.Name) + " below " + std::to_string(above));
      String body = u"<style>p{margin:6px 0} section{margin:4px 0}</style>";
      for (int i = 0; i < above; ++i) body += u"<section><section><p>w w</p><p><input value=\"a\"></p></section></section>";
      LoadBody(body + u"<section><section><p>key</p></section></section><p><input value=\"b\"></p>");
      Paint();
      TTextElement* t = TextOf(u"key");
      ASSERT_NE(t, nullptr);
      editor->CarettoElement(t, t->LastChar() + 1, true, false);
      Paint();
      Paint();
      const int64_t placed = PlacedPositionUpdates;
      const TCost cost = Cost(k.Key);
      EXPECT_EQ(cost.Layouts, 0);
      Paint();
      EXPECT_EQ(PlacedPositionUpdates - placed, k.Placed);
      const std::string after = controls();
      Doc()->UpdatePositions();
      EXPECT_EQ(after, controls());
    }
}

// Caret moves on a page of nested sections, the view following the caret:
// a click on a paragraph in the middle of the page, then Down through 30
// lines and Up back, each painted. The hit search, the walks in document
// order, the position updates and the area painted do not grow with the
// page (2,000 blocks, then 4,000: the hit search by its log alone), and
// the caret comes back where the click put it.
TEST_F(LocalRelayoutTest, CaretMovesCostTheSameOnALongNestedPage) {
  struct TWork {
    int64_t Hits = 0, Order = 0, Positions = 0, Area = 0;
  };
  std::vector<TWork> work;
  for (const int blocks : {2000, 4000}) {
    SCOPED_TRACE(blocks);
    LoadBlocks(blocks, true);
    form->SetFocused(editor);
    TTextElement* t = TextAt(blocks, 1);
    ASSERT_TRUE(t && t->FirstRun());
    const TRectF r = t->FirstRun()->RealRect();
    editor->Scroll(0, r.Top - 100 - editor->OffsetY);
    Paint();
    TWork w;
    auto count = [&](const std::function<void()>& Move) {
      const int64_t hits = HitSearchSteps, order = DocumentOrderSteps, positions = ElementPositionUpdates;
      Move();
      Paint();
      w.Hits += HitSearchSteps - hits;
      w.Order += DocumentOrderSteps - order;
      w.Positions += ElementPositionUpdates - positions;
      w.Area += Doc()->LastPaintArea;
    };
    count([&] { editor->SetCarettoPoint(r.Left + 17, r.Top - static_cast<float>(editor->OffsetY) + 3); });
    EXPECT_EQ(editor->Current(), t);
    const int at = editor->Caret.CurrentChar;
    for (int i = 0; i < 30; ++i) count([&] { editor->CaretDown(); });
    EXPECT_NE(editor->Current(), t);
    for (int i = 0; i < 30; ++i) count([&] { editor->CaretUp(); });
    EXPECT_EQ(editor->Current(), t);
    EXPECT_EQ(editor->Caret.CurrentChar, at);
    work.push_back(w);
    form->SetFocused(nullptr);
  }
  EXPECT_LE(work[1].Hits, work[0].Hits + 20) << work[0].Hits << " then " << work[1].Hits;
  EXPECT_LE(work[1].Order, work[0].Order) << work[0].Order << " then " << work[1].Order;
  EXPECT_LE(work[1].Positions, work[0].Positions) << work[0].Positions << " then " << work[1].Positions;
  EXPECT_LE(work[1].Area, work[0].Area) << work[0].Area << " then " << work[1].Area;
}

// A command in a block of deeply nested inline elements looks for counters
// in the block (one there restyles the whole page) by walking the block
// once: the search's steps grow with its elements, not with the square of
// their depth, whether or not the innermost one holds a counter. The
// boxes after the command are a whole layout's.
TEST_F(LocalRelayoutTest, ACounterSearchWalksADeepBlockOnce) {
  const auto link = [](THtmlEditor* E) { E->TagSelection(u"a", u"href=\"x\""); };
  const struct {
    const char* Name;
    const char16_t* Innermost;  // the innermost element's attributes
    int Selected;               // characters selected before the caret
    std::function<void(THtmlEditor*)> Command;
  } rows[] = {
      {"Enter", u"", 0, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"a link over a word", u"", 2, link},
      {"a link over a word, a counter within", u" style=\"counter-reset: n\"", 2, link},
  };
  for (const auto& r : rows) {
    int64_t steps[2] = {};
    for (int size = 0; size < 2; ++size) {
      const int depth = size == 0 ? 40 : 160;
      SCOPED_TRACE(std::string(r.Name) + " depth " + std::to_string(depth));
      String open, close;
      for (int i = 1; i < depth; ++i) {
        open += u"<i>";
        close += u"</i>";
      }
      LoadBody(u"<p>first</p><p>" + open + u"<i" + r.Innermost + u">ab cd ef</i>" + close + u"</p><p>last</p>");
      Paint();
      TTextElement* t = TextOf(u"ab cd ef");
      ASSERT_NE(t, nullptr);
      PlaceCaret(t, t->FirstChar() + 5, r.Selected);
      const String before = BodyHTML();
      const int64_t from = CounterSearchSteps;
      r.Command(editor);
      steps[size] = CounterSearchSteps - from;
      EXPECT_NE(BodyHTML(), before);
      ExpectAWholePassAgrees();
    }
    SCOPED_TRACE(r.Name);
    EXPECT_GT(steps[0], 0);
    EXPECT_LE(steps[1], 4 * steps[0]) << steps[0] << " then " << steps[1];
  }
}

// Commands that add a block or restyle some beside the caret: a table
// after the caret's paragraph (kept whole, or split at a line break), a
// line height over three paragraphs, a picture in a line (by URL and from
// bytes) lay out no whole page, on a short document and a long one, flat
// and nested (a table among the body's own paragraphs too), also one
// whose style only sizes it. A floated picture added by the picture
// command (aligned, or by its style), which may reach past its block,
// lays out the page once, as before (a floated picture pasted does not,
// in the body's own paragraph or in one in sections, where the body it
// climbs to is laid out in place and keeps the height of its content).
// The boxes are a whole layout's, and Undo gives back the document
// before the command, its boxes a whole layout's too: also where it takes
// away a float whose band reached the next paragraph (the picture added
// or pasted, or a join by Backspace of the paragraph after one that holds
// such a float undone).
TEST_F(LocalRelayoutTest, BlockCommandsLayOutNoWholePageOnALongDocument) {
  static constexpr char16_t FloatedPicture[] = u"<img src=\"x.png\" width=\"20\" height=\"30\" align=\"left\">";
  const THtBytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  // Caret: characters from the start of the middle paragraph's text.
  // Break: a line break after that text first. Select: that paragraph and
  // the two after it.
  const struct {
    const char* Name;
    int Caret;
    bool Break;
    bool Select;
    std::function<void(THtmlEditor*)> Command;
    const char* Layouts;  // flat of 20 and of 2,000 paragraphs, then nested
    bool FloatBefore = false;  // the paragraph before the caret's starts with a floated picture
  } commands[] = {
      {"a table after a paragraph", 2, false, false,
       [](THtmlEditor* E) { E->AddTable(2, 2, u"border=\"1\"", u"x", 0); }, "0000"},
      {"a table splitting a paragraph at its line break", 2, true, false,
       [](THtmlEditor* E) { E->AddTable(1, 1, u"", u"x", 1); }, "0000"},
      {"a line height over three paragraphs", 0, false, true, [](THtmlEditor* E) { E->SetLineHeight(u"2"); },
       "0000"},
      {"a picture by URL", 4, false, false, [](THtmlEditor* E) { E->AddImageAtCursor(u"x.png", 20, 30, u""); },
       "0000"},
      {"a picture from bytes", 4, false, false,
       [png](THtmlEditor* E) { E->AddImageAtCursor(png, u"", u"png", u""); }, "0000"},
      // A size from the font is the block's: the picture stays in its line.
      {"a picture from bytes sized by its style", 4, false, false,
       [png](THtmlEditor* E) { E->AddImageAtCursor(png, u"", u"png", u"width: 1em; height: 2em"); }, "0000"},
      {"a picture from bytes sized and floated by its style", 4, false, false,
       [png](THtmlEditor* E) { E->AddImageAtCursor(png, u"", u"png", u"width: 1em; float: left"); }, "1111"},
      // A float reaches the paragraph after its own: the Undo that takes
      // it away lays out both again.
      {"a floated picture", 4, false, false,
       [](THtmlEditor* E) { E->AddImageAtCursor(u"x.png", 20, 30, u"left"); }, "1111"},
      {"a floated picture pasted", 4, false, false,
       [](THtmlEditor* E) { E->AddHTMLAtCursor(FloatedPicture); }, "0000"},
      {"Backspace joining a paragraph to one that starts with a floated picture", 0, false, false,
       [](THtmlEditor* E) { E->DeletePreviousChar(); }, "1111", true},
  };
  for (const bool nested : {false, true})
    for (const int blocks : {20, 2000})
      for (const auto& c : commands) {
        SCOPED_TRACE(std::string(c.Name) + (nested ? " nested" : " flat") + " blocks " + std::to_string(blocks));
        LoadBlocks(blocks, nested);
        TTextElement* t = TextAt(blocks, 1);
        ASSERT_NE(t, nullptr);
        if (c.FloatBefore) {
          TElement* p = ByTag(u"p", blocks / 2 - 1);
          ASSERT_NE(p, nullptr);
          p->SetInnerHTML(String(FloatedPicture) + u"w w w w w w w w");
          editor->Refresh(false);
        }
        if (c.Break) {
          t->Parent()->InsertAfter(t, Doc()->CreateElement(u"br"));
          t->Parent()->Add(Doc()->CreateTextNode(u"after"));
          editor->Refresh(false);
        }
        editor->CarettoElement(t, t->FirstChar() + c.Caret, true, false);
        if (c.Select) {
          auto* last = ObjectAs<TTextElement>(t->Parent()->Next()->Next()->GetChild(0));
          ASSERT_NE(last, nullptr);
          SelectTexts(t, last);
        }
        const String before = BodyHTML();
        RelayoutRefusal = {};
        const TCost cost = Cost([&] { c.Command(editor); });
        EXPECT_NE(BodyHTML(), before);
        EXPECT_EQ(cost.Layouts, c.Layouts[(nested ? 2 : 0) + (blocks > 20 ? 1 : 0)] - '0') << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh")
                                           << ":" << RelayoutRefusal.Line;
        ExpectAWholePassAgrees();
        Paint();
        editor->Undo();
        SCOPED_TRACE("undone");
        EXPECT_EQ(BodyHTML(), before);
        ExpectAWholePassAgrees();
      }
}

// A fixed bar placed against the viewport (top or bottom set) does not move
// when the flow changes: Enter and Backspace in the paragraphs after it lay
// out no whole page. A fixed box at its static place follows the flow, and
// a filter's area is in the document: each still lays out the page, and in
// every row the boxes after the key and after its Undo are a whole layout's.
TEST_F(LocalRelayoutTest, AFixedBarPlacedOnTheViewportLetsKeysLayOutLocally) {
  const String child = u"<div style=\"position:absolute;top:2px\">n</div></div>";
  const String paragraphs = u"<p>p1</p><p>p2</p><p>p3</p>";
  const struct {
    const char* Name;
    String Bar;
    bool Local;
  } bars[] = {
      {"top set", u"<div style=\"position:fixed;top:0;left:0;width:100px;height:20px\">" + child, true},
      {"bottom set", u"<div style=\"position:fixed;bottom:0;left:0;width:100px;height:20px\">" + child, true},
      {"at its static place", u"<div style=\"position:fixed;width:100px;height:20px\">" + child, false},
      {"top set, a filtered block too",
       u"<div style=\"position:fixed;top:0;left:0;width:100px;height:20px\">" + child +
           u"<div style=\"filter:blur(1px)\">f</div>",
       false},
  };
  for (const auto& b : bars) {
    SCOPED_TRACE(b.Name);
    {
      SCOPED_TRACE("enter at a paragraph's end");
      ExpectAKeyLaysOutNoWholePage(b.Bar + paragraphs, u"p2", true, [&] { editor->SplitBlockAtCursor(true); },
                                   b.Local);
    }
    {
      SCOPED_TRACE("backspace at a paragraph's start");
      ExpectAKeyLaysOutNoWholePage(b.Bar + paragraphs, u"p2", false, [&] { editor->DeletePreviousChar(); }, b.Local);
    }
  }
}

// A floated picture 60 px high beside the two lines of its paragraph and
// the next ones, in the body's own paragraphs and (nested) in sections,
// its band reaching into the next section: commands that take it away or
// move it (Backspace right after it takes it, as Delete before it does).
// After each command, its Undo and its Redo the boxes are a whole
// layout's (the lines it left wrap to the full width, those it now reaches
// wrap beside it), and Undo and Redo give the documents back.
TEST_F(LocalRelayoutTest, CommandsThatTakeOrMoveAFloatLayOutWhatItsBandReached) {
  form->Show();
  editor->SetFocus();
  const auto press = [&](uint16_t Key, TShiftState Shift, const String& Text) {
    HP().KeyPress(form.get(), Key, Shift, Text);
  };
  const auto at = [&](const String& Text, int Char) { editor->CarettoElement(TextOf(Text), Char, true, false); };
  const auto select = [&](const String& From, int FromChar, const String& To, int ToChar) {
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    at(To, ToChar);
    sel->StartPos = FromChar;
    sel->SetStartElement(TextOf(From));
    sel->EndPos = ToChar;
    sel->SetEndElement(TextOf(To));
  };
  // The picture in the second paragraph (after the first one's where
  // that has one).
  int pictureIndex = 0;
  const auto picture = [&] { return ByTag(u"img", pictureIndex); };
  // The picture alone selected, as a click on it leaves it.
  const auto selectPicture = [&] {
    TElement* img = picture();
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    editor->CarettoElement(img, 1, true, false);
    sel->StartPos = 0;
    sel->SetStartElement(img);
    sel->EndPos = 1;
    sel->SetEndElement(img);
  };
  const String tail = u"b2 b3 b4 b5 b6 b7 b8 b9 b10 b11 b12 b13 b14 b15 b16 b17 b18";
  // A point in the middle of the text of the paragraph "d1 d2 d3 d4".
  const auto inD = [&](int X) {
    TElement* d = TextOf(u"d1 d2 d3 d4")->Parent();
    return TPoint{X, static_cast<int>(d->PageY()) + 8};
  };
  const struct {
    const char* Name;
    std::function<void()> Command;
    bool Kept = true;  // the picture stays in the document
  } commands[] = {
      {"Backspace after it", [&] { at(tail, 1); press(vkBack, {}, u"\b"); }, false},
      {"Delete before it", [&] { at(u"b1 ", 4); press(vkDelete, {}, String()); }, false},
      {"Backspace over a selection holding it", [&] { select(u"b1 ", 2, tail, 3); press(vkBack, {}, u"\b"); }, false},
      {"Delete over a selection holding it", [&] { select(u"b1 ", 2, tail, 3); press(vkDelete, {}, String()); }, false},
      {"a cut of a selection holding it", [&] { select(u"b1 ", 2, tail, 3); press('X', {ssCtrl}, String()); }, false},
      {"a character typed over a selection holding it",
       [&] { select(u"b1 ", 2, tail, 3); press('X', {}, u"x"); }, false},
      {"a paste over a selection holding it",
       [&] {
         select(u"b1 ", 2, tail, 3);
         SetClipboard(nullptr);
         const std::string u = StringToUTF8(u"Version:0.9\r\n<html><body>\r\n<!--StartFragment-->y <b>z</b>"
                                            u"<!--EndFragment-->\r\n</body></html>");
         HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
         press('V', {ssCtrl}, String());
       },
       false},
      {"Delete of the picture selected alone", [&] { selectPicture(); press(vkDelete, {}, String()); }, false},
      {"a cut of the picture selected alone", [&] { selectPicture(); press('X', {ssCtrl}, String()); }, false},
      {"Backspace joining its paragraph to the one before", [&] { at(u"b1 ", 1); press(vkBack, {}, u"\b"); }},
      {"Delete joining its paragraph to the one before",
       [&] { at(u"a1 a2 a3 a4", 12); press(vkDelete, {}, String()); }},
      {"a selection from the paragraph before into its deleted",
       [&] { select(u"a1 a2 a3 a4", 6, u"b1 ", 2); press(vkBack, {}, u"\b"); }},
      {"a drag into a later paragraph", [&] { editor->DoElementDragEnd(picture(), inD(60)); }},
      {"a drag to the left edge beside a later paragraph", [&] { editor->DoElementDragEnd(picture(), inD(3)); }},
      {"a drag to the right edge beside a later paragraph",
       [&] { editor->DoElementDragEnd(picture(), inD(Doc()->DocumentWidth - 5)); }},
  };
  // Earlier: the first paragraph starts with a floated picture too, whose
  // band the second one's meets (the maps then name the first for both).
  const struct {
    const char* Name;
    const char16_t* Picture;
    bool Earlier = false;
  } pictures[] = {
      {"float:left", u"<img src=\"x.png\" style=\"float:left\" width=\"20\" height=\"60\">"},
      {"align=right", u"<img src=\"x.png\" align=\"right\" width=\"20\" height=\"60\">"},
      {"float:left beside an earlier float", u"<img src=\"x.png\" style=\"float:left\" width=\"20\" height=\"60\">",
       true},
  };
  for (const bool nested : {false, true})
    for (const auto& p : pictures)
      for (const auto& c : commands) {
        SCOPED_TRACE(std::string(c.Name) + ", " + p.Name + (nested ? ", nested" : ", flat"));
        const String open = nested ? u"<section><section>" : u"";
        const String close = nested ? u"</section></section>" : u"";
        const String earlier = p.Earlier ? u"<img src=\"y.png\" style=\"float:left\" width=\"20\" height=\"40\">" : u"";
        pictureIndex = p.Earlier ? 1 : 0;
        LoadBody(u"<style>p{margin:6px 0} section{margin:4px 0}</style>" + open + u"<p>" + earlier +
                 u"a1 a2 a3 a4</p><p>b1 " +
                 p.Picture + tail + u"</p>" + close + open + u"<p>c1 c2 c3 c4</p><p>d1 d2 d3 d4</p>" + close +
                 u"<p>e1 e2</p>");
        Paint();
        editor->History->Clear();
        editor->RedoHistory->Clear();
        const String before = BodyHTML();
        c.Command();
        const String after = BodyHTML();
        ASSERT_NE(after, before);
        EXPECT_EQ(after.find(u"x.png") != String::npos, c.Kept) << StringToUTF8(after);
        ExpectAWholePassAgrees();
        Paint();
        // Typing over a selection leaves the deletion's state too: the
        // boxes are checked after each step.
        while (editor->CanUndo()) {
          SCOPED_TRACE("undone");
          editor->Undo();
          ExpectAWholePassAgrees();
          Paint();
        }
        EXPECT_EQ(BodyHTML(), before);
        while (editor->CanRedo()) {
          SCOPED_TRACE("redone");
          editor->Redo();
          ExpectAWholePassAgrees();
          Paint();
        }
        EXPECT_EQ(BodyHTML(), after);
      }
}

// The list commands, and the block commands over a list's items or over
// blocks of several parents, change a run of one element's children: that
// run is styled and laid out again alone, a list item with its list (its
// siblings' numbers follow it). Each command, its Undo and its Redo on a
// small page and amid 2,000 paragraphs: the HTML is the one before or
// after the command, the boxes a whole layout's, and on the long page no
// step lays out the whole page. On the small page a run that takes in
// every child of the body (the paragraphs around the list) has no line
// kept on either side and lays out the page, cheap there.
TEST_F(LocalRelayoutTest, ListCommandsLayOutTheRunTheyChange) {
  const String list = u"<p>p1</p><ul><li>i1</li><li>i2</li><li>i3</li></ul><p>p4</p>";
  const String nested = u"<p>p1</p><ul><li>i1</li><li>i2<ul><li>n1</li><li>n2</li></ul></li><li>i3</li></ul><p>p4</p>";
  const String quote = u"<p>p1</p><blockquote style=\"margin-right:0px\"><p>q1</p><p>q2</p></blockquote><p>p4</p>";
  const String paragraphs = u"<p>p1</p><p>p2</p><p>p3</p><p>p4</p>";
  const String section = u"<p>p1</p><p>p2</p><div><p>d1</p></div><p>p4</p>";
  const struct {
    const char* Name;
    const String& Page;
    const char16_t* From;
    const char16_t* To;  // nil: the caret alone, at From's start
    std::function<void(THtmlEditor*)> Command;
    const char* Layouts;  // command, Undo, Redo: on the small page, then the long one
  } commands[] = {
      {"a heading in an item", list, u"i2", nullptr, [](THtmlEditor* E) { E->SetHeaderLevel(2); }, "000000"},
      {"an item centred", list, u"i2", nullptr, [](THtmlEditor* E) { E->SetAlignment(u"center"); }, "000000"},
      {"an item's line height", list, u"i2", nullptr, [](THtmlEditor* E) { E->SetLineHeight(u"200%"); }, "000000"},
      {"a list's style", list, u"i2", nullptr, [](THtmlEditor* E) { E->SetListStyle(u"ol", u"square"); }, "000000"},
      {"an item indented", list, u"i2", nullptr, [](THtmlEditor* E) { E->IncreaseIdent(); }, "000000"},
      {"a nested item outdented", nested, u"n1", nullptr, [](THtmlEditor* E) { E->DecreaseIdent(); }, "000000"},
      {"an item taken out of its list", list, u"i2", nullptr, [](THtmlEditor* E) { E->UnListSelection(); },
       "000000"},
      {"a whole list taken apart", list, u"i1", u"i3", [](THtmlEditor* E) { E->UnListSelection(); }, "000000"},
      {"an item into a list of another tag", list, u"i2", nullptr, [](THtmlEditor* E) { E->MakeList(u"ol", nullptr); },
       "100000"},
      {"a paragraph and an item into a list", list, u"p1", u"i2",
       [](THtmlEditor* E) { E->MakeList(u"ul", nullptr); }, "111000"},
      {"an item outdented out of its list", list, u"i2", nullptr, [](THtmlEditor* E) { E->DecreaseIdent(); },
       "100000"},
      {"a quotation's paragraph outdented", quote, u"q1", nullptr, [](THtmlEditor* E) { E->DecreaseIdent(); },
       "100000"},
      {"paragraphs of two parents into lists", section, u"p2", u"d1",
       [](THtmlEditor* E) { E->MakeList(u"ul", nullptr); }, "100000"},
      {"two paragraphs indented", paragraphs, u"p2", u"p3", [](THtmlEditor* E) { E->IncreaseIdent(); }, "100000"},
      {"a paragraph and an item centred", list, u"p1", u"i2", [](THtmlEditor* E) { E->SetAlignment(u"center"); },
       "100000"},
      {"a paragraph's and an item's line height", list, u"p1", u"i2",
       [](THtmlEditor* E) { E->SetLineHeight(u"200%"); }, "100000"},
  };
  String pad;
  for (int i = 0; i < 1000; ++i) pad += u"<p>w w w w w w w w</p>";
  for (const bool longPage : {false, true})
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.Name) + (longPage ? " amid 2,000 paragraphs" : " on a small page"));
      LoadBody(longPage ? pad + c.Page + pad : c.Page);
      Paint();
      TTextElement* from = TextOf(c.From);
      ASSERT_NE(from, nullptr);
      editor->CarettoElement(from, from->FirstChar(), true, false);
      if (c.To) {
        TTextElement* to = TextOf(c.To);
        ASSERT_NE(to, nullptr);
        SelectTexts(from, to);
      }
      const String before = BodyHTML();
      const char* layouts = c.Layouts + (longPage ? 3 : 0);
      const TCost command = Cost([&] { c.Command(editor); });
      const String after = BodyHTML();
      EXPECT_NE(after, before);
      EXPECT_EQ(command.Layouts, layouts[0] - '0');
      ExpectAWholePassAgrees();
      Paint();
      const TCost undo = Cost([&] { editor->Undo(); });
      EXPECT_EQ(BodyHTML(), before);
      EXPECT_EQ(undo.Layouts, layouts[1] - '0');
      ExpectAWholePassAgrees();
      Paint();
      const TCost redo = Cost([&] { editor->Redo(); });
      EXPECT_EQ(BodyHTML(), after);
      EXPECT_EQ(redo.Layouts, layouts[2] - '0');
      ExpectAWholePassAgrees();
    }
}

// The shape of a themed documentation page: a fixed bar with an absolute
// child on top, then the text inside a flex block that is positioned
// relative (it places the text below the bar) and holds a floated wrapper
// and a clearing block; the caret's block is nested in sections inside
// it, and a rule reads siblings (the theme's menu toggle), so a key lays
// out the flex block again and moves what follows. Enter at the end and in
// the middle of a paragraph and Backspace at its start, in one amid its
// section, one last of its section and one first of the next (Backspace
// joins across sections), lay out no whole page, and the boxes after the
// key and after its Undo are a whole layout's. A box placed out of the
// flow inside the flex block keeps its place when it is placed against
// that block or a box inside it, at its static place, or against the
// viewport; a box placed by its top or bottom against an outer box lays
// out the page.
TEST_F(LocalRelayoutTest, AThemedPageWithAPositionedFlexBlockLaysOutKeysLocally) {
  // Document: the flex block's style; Inside: after the first paragraph's
  // text; Around: the style of a block around the flex block (none where
  // empty); Wrapper: the floated wrapper's own style.
  const auto page = [](const String& Document, const String& Inside, const String& Around,
                       const String& Wrapper = String()) {
    const String style =
        u"<style>p{margin:6px 0} section{margin:4px 0} .document{display:flex;padding-top:40px}"
        u".wrapper{float:left;width:100%} .clearer{clear:both}"
        u".bar{position:fixed;top:0;left:0;width:100%;height:40px}"
        u".bar-content{position:absolute;top:0;left:0;height:40px} .toggler:checked ~ .menu{left:0}</style>";
    const String document = u"<div class=\"document\" style=\"" + Document + u"\"><div class=\"wrapper\" style=\"" +
                            Wrapper + u"\"><div class=\"body\"><section><section><p>p1" + Inside +
                            u"</p><p>p2</p><p>p3</p></section><section><p>p4</p></section></section></div></div>" +
                            u"<div class=\"clearer\"></div></div>";
    return style + u"<div class=\"bar\"><div class=\"bar-content\">n</div></div>" +
           (Around.empty() ? document : u"<div style=\"" + Around + u"\">" + document + u"</div>") +
           u"<div class=\"footer\" style=\"height:400px\">f</div>";
  };
  const String relative = u"position:relative;z-index:0";
  const String outer = u"transform:translateY(1px)";
  const String unfloated = u"float:none";
  const String byTop = u"<span style=\"position:absolute;top:5px;right:0\">a</span>";
  const String byBottom = u"<span style=\"position:absolute;bottom:0;right:0\">a</span>";
  const struct {
    const char* Name;
    String Page;
    bool Local;
  } pages[] = {
      {"the theme's shape", page(relative, u"", u""), true},
      {"a relative block moved by its top", page(relative + u";top:3px", u"", u""), true},
      {"a relative block moved by a share of its container's height", page(relative + u";top:10%", u"", u""), true},
      {"absolute, placed by its top against the flex block", page(relative, byTop, u"", unfloated), true},
      {"absolute, placed by its bottom against the flex block", page(relative, byBottom, u"", unfloated), true},
      {"absolute, placed by its top against the floated wrapper", page(u"", byTop, outer), true},
      {"absolute, at its static place",
       page(u"", u"<span style=\"position:absolute;right:0\">a</span>", outer, unfloated), true},
      {"absolute, placed by its top against the viewport", page(u"", byTop, u"", unfloated), true},
      {"fixed, placed by its bottom on the viewport",
       page(relative, u"<span style=\"position:fixed;bottom:0;right:0\">a</span>", u""), true},
      {"absolute, placed by its top against an outer box", page(u"", byTop, outer, unfloated), false},
      {"absolute, placed by its bottom against an outer box", page(u"", byBottom, outer, unfloated), false},
  };
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"enter in the middle", 1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
  };
  for (const auto& pg : pages)
    for (const auto& k : keys)
      for (const char16_t* text : {u"p2", u"p3", u"p4"}) {
        SCOPED_TRACE(std::string(pg.Name) + ", " + k.Name + " in " + StringToUTF8(text));
        LoadBody(pg.Page);
        Paint();
        TTextElement* t = TextOf(text);
        ASSERT_NE(t, nullptr);
        CaretInto(t, k.Offset);
        const String before = BodyHTML();
        RelayoutRefusal = {};
        const TCost cost = Cost([&] { k.Key(editor); });
        EXPECT_NE(BodyHTML(), before);
        EXPECT_EQ(cost.Layouts, pg.Local ? 0 : 1)
            << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":" << RelayoutRefusal.Line;
        ExpectAWholePassAgrees();
        Paint();
        editor->Undo();
        EXPECT_EQ(BodyHTML(), before);
        ExpectAWholePassAgrees();
      }
}

// --- what a caret move or a scroll costs ---

// A long page of paragraphs that each hold a text field, scrolled a few
// lines at a time, by a page and far: each paint after a scroll places
// the fields near the view and leaves the rest, which lie out of the
// host's bounds where they stand and where the scroll takes them. The
// fields then stand as a whole walk of the page places them (those out
// of the host's bounds, out of it in both), also a focused field that
// scrolls out of view, which follows the scroll.
TEST_F(LocalRelayoutTest, AScrollPlacesTheControlsNearTheViewAlone) {
  constexpr int kFields = 300;
  String body = u"<style>p{margin:6px 0}</style>";
  for (int i = 0; i < kFields; ++i) body += u"<p>w w <input value=\"" + IntToStr(i) + u"\"></p>";
  LoadBody(body);
  Paint();
  std::vector<TInputElement*> fields;
  for (TElement* e = Doc(); e; e = e->NextElement())
    if (auto* i = ObjectAs<TInputElement>(e); i && i->Control) fields.push_back(i);
  ASSERT_EQ(fields.size(), static_cast<size_t>(kFields));
  auto inHost = [&](const TControl* C) {
    return C->X() + C->Width() > 0 && C->Y() + C->Height() > 0 && C->X() < editor->Width() &&
           C->Y() < editor->Height();
  };
  // Each field's place where it shows, "out" where it lies out of the
  // host's bounds.
  auto places = [&] {
    std::vector<std::string> r;
    for (TInputElement* i : fields) {
      const TControl* c = i->Control;
      r.push_back(!inHost(c) ? std::string("out")
                             : std::to_string(c->X()) + "," + std::to_string(c->Y()) + "," +
                                   std::to_string(c->Width()) + (c->Visible() ? "" : " hidden"));
    }
    return r;
  };
  const float line = 20;
  const struct {
    const char* Name;
    std::function<float()> By;
    bool Focus;
  } scrolls[] = {
      {"to the middle", [&] { return editor->GetContentHeight() / 2.0f - editor->OffsetY; }, false},
      {"a line down", [&] { return line; }, false},
      {"a line up", [&] { return -line; }, false},
      {"three lines down", [&] { return 3 * line; }, false},
      {"a page down", [&] { return static_cast<float>(editor->Height()); }, false},
      {"a page up", [&] { return -static_cast<float>(editor->Height()); }, false},
      {"far up", [&] { return -editor->OffsetY / 2; }, false},
      {"a field focused, two pages down", [&] { return 2.0f * editor->Height(); }, true},
      {"to the end", [&] { return static_cast<float>(editor->GetContentHeight()); }, false},
  };
  TControl* focused = nullptr;
  for (const auto& s : scrolls) {
    SCOPED_TRACE(s.Name);
    if (s.Focus) {
      for (TInputElement* i : fields)
        if (inHost(i->Control) && !focused) focused = i->Control;
      ASSERT_NE(focused, nullptr);
      focused->SetFocus();
      ASSERT_TRUE(focused->IsFocused());
    }
    auto inView = [&] {
      int n = 0;
      for (TInputElement* i : fields) n += inHost(i->Control);
      return n;
    };
    const int before = inView();
    const int64_t placed = PlacedPositionUpdates, left = ControlsLeftOutOfView;
    editor->Scroll(0, s.By());
    Paint();
    // The fields in view now, those it showed before, a few at its edges
    // and the focused one.
    const int64_t bound = before + inView() + 6;
    EXPECT_LE(PlacedPositionUpdates - placed, bound);
    EXPECT_GE(ControlsLeftOutOfView - left, kFields - bound);
    // A whole walk of the page places no field elsewhere.
    const std::vector<std::string> after = places();
    const float focusedY = focused ? focused->Y() : 0;
    PositionsChangedEverywhere(Doc());
    Paint();
    EXPECT_EQ(after, places());
    if (focused) {
      EXPECT_EQ(focusedY, focused->Y());
    }
  }
}

// Caret moves that leave the page and the view as they stand, the caret
// shown in a focused editor: the paint after a move within the block
// repaints nothing of the page (the caret is drawn over it), and one that
// takes the caret into another block what the two blocks' frames change,
// not the whole view. Each time the window is the one a whole repaint
// gives.
TEST_F(LocalRelayoutTest, ACaretMoveRepaintsWhatItChangesAlone) {
  const String words = u"a paragraph of words enough to wrap over a few lines in the view of the editor here";
  LoadBody(u"<p>" + words + u"</p><p>" + words + u"</p><p>" + words + u"</p>");
  form->SetFocused(editor);
  TTextElement* t = ObjectAs<TTextElement>(ByTag(u"p", 0)->GetChild(0));
  ASSERT_TRUE(t && t->FirstRun());
  editor->CarettoElement(t, t->FirstChar() + 3, true, false);
  Paint();
  Doc()->PictureChanged();
  Paint();
  const TRectF first = t->FirstRun()->RealRect();
  const int64_t whole = Doc()->LastPaintArea;
  const struct {
    const char* Name;
    std::function<void()> Move;
    bool OtherBlock;
  } moves[] = {
      {"right", [&] { editor->CaretNext(false); }, false},
      {"left", [&] { editor->CaretPrevious(); }, false},
      {"line end", [&] { editor->CaretLineEnd(); }, false},
      {"line start", [&] { editor->CaretLineStart(); }, false},
      {"down within the block", [&] { editor->CaretDown(); }, false},
      {"a click on the block's first line",
       [&] { editor->SetCarettoPoint(first.Left + 30, first.Top - static_cast<float>(editor->OffsetY) + 3); }, false},
      {"down into the next block",
       [&] {
         for (int i = 0; i < 8 && editor->Current() == t; ++i) editor->CaretDown();
       },
       true},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.Name);
    const TElement* before = editor->Current();
    const int at = editor->Caret.CurrentChar;
    m.Move();
    ASSERT_TRUE(editor->Current() != before || editor->Caret.CurrentChar != at);
    const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
    const int64_t area = Doc()->LastPaintArea;
    EXPECT_TRUE(Doc()->LastPaintBanded);
    if (m.OtherBlock) {
      EXPECT_GT(area, 0);
      EXPECT_LT(area, whole / 2) << area << " of " << whole;
    } else {
      EXPECT_EQ(area, 0);
    }
    Doc()->PictureChanged();
    const std::vector<uint32_t> wholePaint = Pixels(Paint());
    ASSERT_FALSE(wholePaint.empty());
    EXPECT_TRUE(damaged == wholePaint) << "the painted damage differs from a whole repaint";
  }
}

// A join, and its Undo, paint the band of the view they changed: on a page
// of 200 paragraphs, Delete at a paragraph's end and Backspace at one's
// start, in the middle and at the end of the body, and Delete at the end
// of a sidebar's last paragraph, which takes in the heading of the box
// after it. The unstyled page keeps the built-in margins (a paragraph
// first in the body has none at its top) and a line break between its
// paragraphs, which an Undo puts back with the paragraph after the caret's.
// After the key and after its Undo the damage painted is a band of the
// view, its pixels those of a whole repaint, and the boxes a whole
// layout's.
TEST_F(LocalRelayoutTest, AJoinAndItsUndoPaintTheBandTheyChanged) {
  String flat = String(kFlat) + u"<style>p{margin:6px 0}</style>", unstyled = u"<html><body>";
  for (int i = 0; i < 200; ++i) {
    flat += u"<p>w w w w w w w w " + IntToStr(i) + u"</p>";
    unstyled += u"<p><b>b" + IntToStr(i) + u"</b> w w w w w w w " + IntToStr(i) + u"</p>\n";
  }
  const String sidebar = flat + u"<div><div><h4>Next</h4><p>topless</p></div><div><h3>This Page</h3><ul><li>a</li>"
                                u"<li>b</li></ul></div></div></body></html>";
  flat += u"</body></html>";
  unstyled += u"</body></html>";
  const struct {
    const char* Name;
    const String& Page;
    const char16_t* Text;
    bool AtEnd;
    std::function<void(THtmlEditor*)> Key;
  } cases[] = {
      {"delete in the middle", flat, u"w w w w w w w w 100", true,
       [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
      {"backspace in the middle", flat, u"w w w w w w w w 100", false, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
      {"delete at the end", flat, u"w w w w w w w w 198", true,
       [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
      {"backspace at the end", flat, u"w w w w w w w w 199", false, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
      {"delete in the middle, unstyled", unstyled, u" w w w w w w w 100", true,
       [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
      {"delete at the end, unstyled", unstyled, u" w w w w w w w 198", true,
       [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
      {"backspace at the end, unstyled", unstyled, u"b199", false,
       [](THtmlEditor* E) { E->DeletePreviousChar(); }},
      {"delete at a sidebar's end", sidebar, u"topless", true,
       [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Page);
    form->SetFocused(editor);
    Paint();
    const String before = BodyHTML();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.AtEnd ? t->LastChar() + 1 : t->FirstChar(), true, false);
    Paint();
    Paint();
    Doc()->PictureChanged();
    Paint();
    const int64_t whole = Doc()->LastPaintArea;
    const auto expectABand = [&](const char* Step) {
      SCOPED_TRACE(Step);
      const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
      EXPECT_TRUE(Doc()->LastPaintBanded);
      EXPECT_LT(Doc()->LastPaintArea, whole);
      Doc()->PictureChanged();
      EXPECT_TRUE(damaged == Pixels(Paint())) << "the painted damage differs from a whole repaint";
    };
    // The key and its Undo painted, one after the other as a user presses
    // them; then again, each checked against a whole layout.
    for (const bool painted : {true, false}) {
      editor->CarettoElement(TextOf(c.Text), c.AtEnd ? TextOf(c.Text)->LastChar() + 1 : TextOf(c.Text)->FirstChar(),
                             true, false);
      Paint();
      const TCost key = Cost([&] { c.Key(editor); });
      EXPECT_EQ(key.Layouts, 0);
      EXPECT_NE(BodyHTML(), before);
      if (painted) expectABand("key");
      else ExpectAWholePassAgrees();
      const TCost undo = Cost([&] { editor->Undo(); });
      EXPECT_EQ(undo.Layouts, 0);
      EXPECT_EQ(BodyHTML(), before);
      if (painted) expectABand("undo");
      else ExpectAWholePassAgrees();
      Paint();
    }
    form->SetFocused(nullptr);
  }
}

// Delete at the end of a sidebar's block joins the heading of the block
// after it, in another parent, and its Undo puts both back: the paint of
// each starts at the end of the block above the two, which neither changed
// (a tall one here), not at its top; the pixels are a whole repaint's.
// Paragraphs follow the sidebar, as the page's footer does.
TEST_F(LocalRelayoutTest, AJoinAcrossParentsPaintsBelowTheBlockAboveIt) {
  String page = String(kFlat) + u"<style>p{margin:6px 0}</style>";
  for (int i = 0; i < 200; ++i) page += u"<p>w w w w w w w w " + IntToStr(i) + u"</p>";
  page += u"<div><div><h4>Previous</h4><p>one</p><p>two</p><p>three</p><p>four</p></div>"
          u"<div><h4>Next</h4><p>topless</p></div><div><h3>This Page</h3><ul><li>a</li><li>b</li></ul></div>"
          u"<div><span>button</span></div></div>";
  // Paragraphs after it keep the view where it stands when the page
  // shortens.
  for (int i = 0; i < 30; ++i) page += u"<p>after " + IntToStr(i) + u"</p>";
  Load(page + u"</body></html>");
  form->SetFocused(editor);
  Paint();
  const String before = BodyHTML();
  TTextElement* t = TextOf(u"topless");
  ASSERT_NE(t, nullptr);
  editor->CarettoElement(t, t->LastChar() + 1, true, false);
  Paint();
  Paint();
  // The bands noted start no higher than the end of the block above, less
  // the margin ink may reach; then the painted damage is a whole repaint's.
  const auto expectABandBelowTheBlockAbove = [&](const char* Step) {
    SCOPED_TRACE(Step);
    TElement* above = TextOf(u"Previous")->Parent()->Parent();
    const float end = above->RealTop() + above->OuterRect.Bottom;
    ASSERT_FALSE(Doc()->PaintBands.empty());
    for (const auto& [top, bottom] : Doc()->PaintBands)
      EXPECT_GE(top, end - 16 - Doc()->InkReach - 0.5f) << "the band starts " << end - top << " above its end";
    const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
    EXPECT_TRUE(Doc()->LastPaintBanded);
    Doc()->PictureChanged();
    EXPECT_TRUE(damaged == Pixels(Paint())) << "the painted damage differs from a whole repaint";
  };
  const TCost key = Cost([&] { editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar); });
  EXPECT_EQ(key.Layouts, 0);
  EXPECT_NE(BodyHTML(), before);
  expectABandBelowTheBlockAbove("key");
  const TCost undo = Cost([&] { editor->Undo(); });
  EXPECT_EQ(undo.Layouts, 0);
  EXPECT_EQ(BodyHTML(), before);
  expectABandBelowTheBlockAbove("undo");
  form->SetFocused(nullptr);
}

// The Undo of a join at the end of a long body follows the path of the
// element it puts back once: the restore keeps that element in place, and
// the caret's place is found from it without walking the body's children
// again. On 2,000 paragraphs the snapshot walks of the Undo (the path
// followed, the path of the state it records for the Redo) step over the
// body's children about twice.
TEST_F(LocalRelayoutTest, AnUndoOfAJoinFollowsItsPathOnce) {
  const int blocks = 2000;
  LoadBlocks(blocks, false);
  const int children = Body()->Count();
  TTextElement* t = TextAt(blocks, 2);
  editor->CarettoElement(t, t->LastChar() + 1, true, false);
  editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
  const String joined = BodyHTML();
  const int64_t steps = SnapshotWalkSteps;
  editor->Undo();
  const int64_t walked = SnapshotWalkSteps - steps;
  EXPECT_NE(BodyHTML(), joined);
  // The caret back at the end of the paragraph.
  t = TextAt(blocks, 2);
  EXPECT_EQ(editor->Current(), t);
  EXPECT_EQ(editor->Caret.CurrentChar, t->LastChar() + 1);
  EXPECT_LE(walked, 2 * children + 100) << walked << " steps over " << children << " children";
}

// Enter in the middle of the body, and its Undo, look at as many of the
// body's children on 4,000 paragraphs as on 2,000: where the new
// paragraph goes is found from the caret's block, not from a walk over
// the body's children.
TEST_F(LocalRelayoutTest, EnterLooksAtAsManyChildrenOnALongerBody) {
  std::vector<int64_t> steps;
  for (const int blocks : {2000, 4000}) {
    SCOPED_TRACE(blocks);
    LoadBlocks(blocks, false);
    const String loaded = BodyHTML();
    TTextElement* t = TextAt(blocks, 1);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    const int64_t before = blocktree::ChildSteps;
    EXPECT_EQ(Cost([&] { editor->SplitBlockAtCursor(true); }).Layouts, 0);
    editor->Undo();
    steps.push_back(blocktree::ChildSteps - before);
    EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
  }
  EXPECT_EQ(steps[1], steps[0]);
}

// A join takes the second block's line out of its parent's flow while that
// block still stands, then the block goes. The move of what follows tells
// the view the page's new height, and a view may lay the page out anew
// right then (the panel does when its vertical bar comes or goes, which
// changes the page's width): the block, still in the page, gets its line
// back. Each row ends on a join (Enter undone, Backspace or Delete joining
// two paragraphs, a join redone) on 25 paragraphs of one 16 px line, in a
// view that lays the page out whenever its size changes: the boxes are a
// whole layout's after it, and after a character typed in the last
// paragraph, whose move of the lines below reads every line of the body.
TEST_F(LocalRelayoutTest, AJoinKeepsNoLineOfTheBlockGoneWhenTheViewLaysOutThePageMeanwhile) {
  form->Show();
  editor->SetFocus();
  const auto press = [&](uint16_t Key, const String& Text) { HP().KeyPress(form.get(), Key, {}, Text); };
  // The caret Char characters into a text; -1 at its end.
  const auto at = [&](const String& Text, int Char) {
    TTextElement* t = TextOf(Text);
    editor->CarettoElement(t, Char < 0 ? t->LastChar() + 1 : t->FirstChar() + Char, true, false);
  };
  const struct {
    const char* Name;
    bool Split;                    // the page starts with "p2 words" split in two
    std::function<void()> LeadIn;  // what comes before the join
    std::function<void()> Join;
  } rows[] = {
      {"Enter undone", false, [&] { at(u"p2 words", 2); press(vkReturn, u"\r"); }, [&] { editor->Undo(); }},
      {"Backspace joining", true, [] {}, [&] { at(u" words", 0); press(vkBack, u"\b"); }},
      {"Delete joining", true, [] {}, [&] { at(u"p2", -1); press(vkDelete, String()); }},
      {"a join redone", true,
       [&] {
         at(u" words", 0);
         press(vkBack, u"\b");
         editor->Undo();
       },
       [&] { editor->Redo(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    String body;
    for (int i = 0; i < 25; ++i)
      body += i == 2 && r.Split ? String(u"<p>p2</p><p> words</p>") : u"<p>p" + IntToStr(i) + u" words</p>";
    LoadBody(body);
    Paint();
    r.LeadIn();
    Paint();
    // The panel's own handler first, then a whole layout.
    int layouts = 0;
    bool inLayout = false;
    const auto panel = Doc()->OnSizeChanged;
    Doc()->OnSizeChanged = [&](TObject* Sender) {
      if (panel) panel(Sender);
      if (inLayout) return;
      inLayout = true;
      ++layouts;
      Doc()->Recalc();
      inLayout = false;
    };
    r.Join();
    Doc()->OnSizeChanged = panel;
    EXPECT_GT(layouts, 0) << "the view laid out no page";
    EXPECT_EQ(ByTag(u"p", 2)->InnerHTML(), u"p2 words");
    ExpectAWholePassAgrees();
    Paint();
    at(u"p24 words", -1);
    press('x', u"x");
    EXPECT_EQ(ByTag(u"p", 24)->InnerHTML(), u"p24 wordsx");
    ExpectAWholePassAgrees();
  }
}

// Keys that take a paragraph out of its first, last or only place (Enter
// at the first one's start, at the last one's end, in a lone one, a
// Backspace joining the last two, and each key's Undo and Redo putting
// the place back or taking it again): after each, the boxes are those of
// the same page read fresh, where the rules on those places style each
// paragraph by where it is now.
TEST_F(LocalRelayoutTest, KeysLeaveEachParagraphTheStyleOfItsPlace) {
  const String rules =
      u"<style>p{margin:6px 0} p:first-child{margin-top:30px} p:last-child{margin-bottom:40px}"
      u" p:only-child{padding-left:20px} h2 + p:first-of-type{padding-left:10px}"
      u" p:only-of-type{padding-right:50px}</style>";
  const struct {
    const char* Name;
    const char16_t* Children;  // of the div the keys are pressed in
    const char16_t* Text;
    bool AtEnd;
    uint16_t Key;
  } cases[] = {
      {"Enter at the first paragraph's start", u"<p>a</p><p>b</p><p>c</p>", u"a", false, vkReturn},
      {"Enter at the last paragraph's end", u"<p>a</p><p>b</p><p>c</p>", u"c", true, vkReturn},
      {"Enter at a lone paragraph's end", u"<p>a</p>", u"a", true, vkReturn},
      {"Enter at a lone paragraph's start", u"<p>a</p>", u"a", false, vkReturn},
      {"Enter at the first of its type's start", u"<h2>h</h2><p>a</p><p>b</p>", u"a", false, vkReturn},
      {"Enter after the only one of its type", u"<h2>h</h2><p>a</p>", u"a", true, vkReturn},
      {"Backspace joining the last two", u"<p>a</p><p>b</p><p>c</p>", u"c", false, vkBack},
      {"Backspace joining the only two", u"<p>a</p><p>b</p>", u"b", false, vkBack},
  };
  const auto press = [&](uint16_t Key) {
    char16_t ch = 0;
    editor->KeyDown(Key, ch, {});
    editor->KeyUp(Key, ch, {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(rules + u"<div>" + c.Children + u"</div><p>z</p>");
    Paint();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.AtEnd ? t->LastChar() + 1 : t->FirstChar(), true, false);
    // The boxes of the elements: a join leaves two texts side by side
    // where the page read fresh has one, laid out alike.
    const auto boxes = [&] {
      std::istringstream in(BoxDump(Doc(), true));
      std::string r;
      for (std::string line; std::getline(in, line);)
        if (line.find("#text") == std::string::npos && line.find("run \"") == std::string::npos) r += line + "\n";
      return r;
    };
    // The page and its boxes after the key, its Undo and its Redo.
    std::vector<std::pair<String, std::string>> states;
    const auto note = [&] {
      Paint();
      states.emplace_back(BodyHTML(), boxes());
    };
    press(c.Key);
    note();
    editor->Undo();
    note();
    editor->Redo();
    note();
    const char* steps[] = {"key", "undo", "redo"};
    for (size_t i = 0; i < states.size(); ++i) {
      SCOPED_TRACE(steps[i]);
      LoadBody(states[i].first);
      Paint();
      EXPECT_EQ(states[i].second, boxes());
    }
  }
}

// --- a themed page: the text and its sidebar are items of a flex row ---

// The shape of a themed documentation page: a flex row (.document) holding
// a floated wrapper with the text in sections, a sidebar and an empty
// clearing block that the row stretches to its height, a footer after it.
// Enter at the end and in the middle of a paragraph and Backspace at its
// start, at the start, middle and end of the text: no whole layout, and
// as many runs laid out on a page of 400 paragraphs as on one of 20 (a
// layout of the row steps over every paragraph). The boxes are a whole
// layout's, and the Undo gives the page back, its boxes a whole layout's
// again. Where the sidebar sets the row's height (declared taller than
// the text), the text grows inside its stretched wrapper and nothing
// outside moves; where the text sets it, the row and its stretched items
// follow the text and what follows the row moves.
TEST_F(LocalRelayoutTest, KeysInAFlexRowItemLayOutTheirBlockAlone) {
  // Paragraph texts of one length, so that a join wraps alike on both pages.
  const auto label = [](int I) { return u"p" + IntToStr(1000 + I) + u" w w w w w w"; };
  const auto page = [&](int Paragraphs, const String& Sidebar) {
    String text;
    for (int i = 0; i < Paragraphs; ++i) {
      if (i % 10 == 0) text += u"<section><section>";
      text += u"<p>" + label(i) + u"</p>";
      if (i % 10 == 9 || i + 1 == Paragraphs) text += u"</section></section>";
    }
    return u"<style>p{margin:6px 0} section{margin:4px 0} .document{display:flex}"
           u".wrapper{float:left;width:100%} .sidebar{width:230px;" +
           Sidebar + u"} .clearer{clear:both;border-top:1px solid}</style>" +
           u"<div class=\"document\"><div class=\"wrapper\"><div class=\"body\">" + text +
           u"</div></div><div class=\"sidebar\"><p>menu</p><p>index</p></div><div class=\"clearer\"></div></div>" +
           u"<div class=\"footer\" style=\"height:40px\">f</div>";
  };
  const struct {
    const char* Name;
    String Sidebar;
  } sidebars[] = {
      {"the text sets the row's height", u""},
      {"the sidebar sets the row's height", u"height:30000px"},
  };
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"enter in the middle", 2, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
  };
  const int sizes[] = {20, 400};
  for (const auto& side : sidebars) {
    // The runs each key laid out, on the short page then the long one.
    std::vector<int64_t> runs[2];
    for (int size = 0; size < 2; ++size) {
      const int paragraphs = sizes[size];
      for (const auto& k : keys)
        for (const int n : {1, paragraphs / 2, paragraphs - 1}) {
          SCOPED_TRACE(std::string(side.Name) + ", " + k.Name + " in p" + std::to_string(n) + " of " +
                       std::to_string(paragraphs));
          int64_t r = 0;
          ExpectAKeyAtLaysOutNoWholePage(page(paragraphs, side.Sidebar), label(n).c_str(), k.Offset,
                                         [&] { k.Key(editor); }, true, &r);
          runs[size].push_back(r);
        }
    }
    ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t i) {
      return std::string(side.Name) + ", " + keys[i / 3].Name + " place " + std::to_string(i % 3);
    });
  }
}

// Commands whose layout in place once left boxes that a whole layout
// places otherwise, though the blocks around kept their heights; each is
// laid out in place, undone and redone, the boxes a whole layout's every
// time.
TEST_F(LocalRelayoutTest, ACommandItsUndoAndRedoLeaveTheBoxesOfAWholeLayout) {
  const struct {
    const char* Name;
    const char16_t* Page;
    const char16_t* Text;
    int At;
    std::function<void()> Command;
  } cases[] = {
      // The nested list's bottom margin passed out through the outer item
      // and list below the body, setting the html element's height; taken
      // out, the list keeps its height but no longer reaches as far.
      {"a nested item outdented, the page ending with its list",
       u"<div style=\"height:300px\"></div><ol><li>a<ol><li><h3>b</h3></li></ol></li></ol>", u"b", 1,
       [&] { editor->DecreaseIdent(); }},
      // Columns of a fixed width shrunk to the container sum to its width
      // give or take a hair, which the table's line rounds up to a whole
      // pixel; a link pasted in a nested table's header cell sizes them
      // again, the table as wide as before.
      {"a link pasted in a header cell of a table in a table as wide as its container",
       u"<div style=\"width:348px\"><table border=\"1\"><tr><td>a</td><td>b</td><td>c</td><td><table border=\"1\">"
       u"<tr><th>&nbsp;</th><th>&nbsp;</th><th>&nbsp;</th></tr></table></td><td>d</td><td>e</td></tr><col width=\"100\">"
       u"<col width=\"100\"><col width=\"100\"><col><col width=\"100\"><col width=\"100\"></table></div>",
       u"\u00A0", 1,
       [&] {
         SetClipboard(nullptr);
         const std::string u = StringToUTF8(u"Version:0.9\r\n<html><body>\r\n<!--StartFragment-->"
                                            u"<a href=\"x\">link</a><!--EndFragment-->\r\n</body></html>");
         HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
         editor->SetFocus();
         HP().KeyPress(form.get(), 'V', {ssCtrl}, String());
       }},
      // The undo puts back the text the Delete took into the paragraph:
      // it stands straight in the body, on a line of its own.
      {"Delete at a paragraph's end before text straight in the body",
       u"<p>a</p><p>Q</p>x<ul><li>y</li></ul><p>.</p>", u"Q", 2,
       [&] { HP().KeyPress(form.get(), vkDelete, {}, String()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.At, true, false);
    const String before = BodyHTML();
    c.Command();
    const String after = BodyHTML();
    ASSERT_NE(after, before);
    ExpectAgreesThenUndoGivesBack(before);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
    Paint();
    ExpectAWholePassAgrees();
  }
}

// A character typed at the end of a paragraph at the start, middle and end
// of a flat body of 2,000 and of 4,000 paragraphs (blank text between
// them), then its Undo, Redo and Undo again: the places of the history name
// the paragraph by its index among the body's tagged children, and finding
// that index, and the child at it, looks at a few siblings (counted with
// the snapshot's own steps), as many on the longer body. The first key at a place may walk once from the counts the
// body's list kept to it (at most half the list); the second key there
// walks none of it. HTML and caret after each Undo and Redo are exact.
TEST_F(LocalRelayoutTest, TypingAndItsUndoLookAtAFewOfTheBodysChildren) {
  std::vector<int64_t> steps[2];
  for (int size = 0; size < 2; ++size) {
    const int blocks = size == 0 ? 2000 : 4000;
    String body;
    for (int i = 0; i < blocks; ++i) body += u"<p>w w w w</p>\n";
    LoadBody(body);
    Paint();
    const int children = Doc()->Body()->ChildNodeList()->Count();
    ASSERT_GT(children, blocks);  // the blank text is there
    const String loaded = BodyHTML();
    for (int place = 0; place < 3; ++place)
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("blocks " + std::to_string(blocks) + " place " + std::to_string(place) + " round " +
                     std::to_string(round));
        TTextElement* t = TextAt(blocks, place);
        ASSERT_NE(t, nullptr);
        editor->CarettoElement(t, t->LastChar() + 1, true, false);
        const int caret = editor->GetAbsoluteCaretPosition();
        const int64_t before = THtNodeList::TagRankSteps + SnapshotWalkSteps;
        editor->AddChar(u'x');
        const String typed = BodyHTML();
        const int typedCaret = editor->GetAbsoluteCaretPosition();
        ASSERT_NE(typed, loaded);
        Paint();
        editor->Undo();
        EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
        Paint();
        editor->Redo();
        EXPECT_TRUE(BodyHTML() == typed) << "the Redo differs from the key";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), typedCaret);
        Paint();
        editor->Undo();
        EXPECT_TRUE(BodyHTML() == loaded) << "the second Undo left a change";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
        Paint();
        const int64_t walked = THtNodeList::TagRankSteps + SnapshotWalkSteps - before;
        if (round == 0)
          EXPECT_LE(walked, children / 2 + 32);
        else
          steps[size].push_back(walked);
      }
  }
  ASSERT_EQ(steps[0].size(), steps[1].size());
  for (size_t i = 0; i < steps[0].size(); ++i) {
    SCOPED_TRACE("place " + std::to_string(i));
    EXPECT_EQ(steps[1][i], steps[0][i]);
    EXPECT_LE(steps[1][i], 32);
  }
}

// --- floats and clearing boxes on the way of a move ---

// Keys above, beside and below floats, in the shapes of a reference page:
// a footnote whose label floats in a block after the caret's parent or
// right after a table whose cell grows (the float moves with what follows,
// its band in each map above with it), a float before the caret's block
// that ends above it (it stays), a code block that clears floats, growing
// by a line or standing above the caret's block. Enter at a block's end and
// Backspace at its start, the parent's last block and a join across
// parents: no whole layout where Local, the boxes a whole layout's, and the
// Undo gives back the document before the key. A float before the caret's
// block that reaches beside what moves, and a block beside a float that
// the key would reach, lay out the page; so does Enter at the end of a
// block that a rule styles as its parent's last child, which gives the
// block its own margin back.
TEST_F(LocalRelayoutTest, KeysMoveTheFloatsAfterThemAndKeepThoseAbove) {
  const String style =
      u"<style>p{margin:6px 0} section{margin:4px 0} .fn>span{float:left;width:30px;height:20px}"
      u".fn>p{margin-left:40px} .fl{float:left;width:40px;height:30px} .tall{float:left;width:40px;height:300px}"
      u"pre{clear:both;overflow:auto;margin:0} dl{margin:0 0 15px} dd{margin:3px 0 10px 30px}"
      u".last>dd:last-child,.last>dd:last-child>:last-child{margin-bottom:0} dd>:first-child{margin-top:0}</style>";
  const String footnote =
      u"<aside class=\"list\"><aside class=\"fn\"><span>[1]</span><p>note</p></aside></aside>";
  const auto enter = [](THtmlEditor* E) { E->SplitBlockAtCursor(true); };
  const auto backspace = [](THtmlEditor* E) { E->DeletePreviousChar(); };
  const auto lineBreak = [](THtmlEditor* E) { E->AddLineBreak(nullptr, true, false); };
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    bool AtEnd;
    std::function<void(THtmlEditor*)> Key;
    bool Local;
  } cases[] = {
      {"enter, the parent's last block, a footnote after the parent",
       u"<section><p>a0</p><div><p>a1</p><p>a2</p></div>" + footnote + u"</section><p>z</p>", u"a2", true, enter,
       true},
      {"enter, nested, the footnote two levels up",
       u"<section><section><div><p>a1</p></div></section><p>b</p>" + footnote + u"</section><p>z</p>", u"a1", true,
       enter, true},
      {"backspace, a join across parents before a footnote",
       u"<section><section><div><p>a1</p></div><div><p>b1</p><p>b2</p></div></section>" + footnote +
           u"</section><p>z</p>",
       u"b1", false, backspace, true},
      {"enter in a table's cell right above a footnote",
       u"<section><p>a0</p><table><tr><td><p>c1</p></td></tr></table>" + footnote + u"</section><p>z</p>", u"c1",
       true, enter, true},
      {"enter above a float in a later block of the body",
       u"<section><div><p>a1</p></div></section><div><span class=\"fl\"></span>x</div><p>z</p>", u"a1", true, enter,
       true},
      {"enter after a float that ends above",
       u"<div><span class=\"fl\"></span>x<p>y</p><p>y</p></div><section><div><p>a1</p></div></section><p>z</p>",
       u"a1", true, enter, true},
      {"a code block that clears floats grows by a line",
       u"<section><p>a0</p><div><pre>c1\nc2</pre></div></section><p>z</p>" + footnote, u"c1\nc2", true, lineBreak,
       true},
      {"enter, a definition's last paragraph after a code block that clears floats",
       u"<section><p>a0</p><pre>c1</pre><dl><dt>t1</dt><dd><p>d1</p><p>d2</p></dd></dl><p>z</p></section>", u"d2",
       true, enter, true},
      // The paragraph split at its end is no longer its parent's last
      // child: it takes its margin back.
      {"enter, the last paragraph of a definition styled as the last child",
       u"<section><p>a0</p><dl class=\"last\"><dt>t1</dt><dd><p>d1</p><p>d2</p></dd></dl><p>z</p></section>",
       u"d2", true, enter, false},
      {"enter beside a float from before that reaches below",
       u"<section><span class=\"tall\"></span><div><p>a1</p></div><p>b</p></section><p>z</p>", u"a1", true, enter,
       false},
      {"enter in a block that a following float would reach",
       u"<section><div><p>a1</p></div><div><span class=\"tall\" style=\"margin-top:-10px\"></span>x</div></section>"
       u"<p>z</p>",
       u"a1", true, enter, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(style + c.Page, c.Text, c.AtEnd, [&] { c.Key(editor); }, c.Local);
  }
}

// Enter above a footnote, then a character typed in the paragraph after
// it, which its tall label reaches beside: Enter moves the label's band in
// the section's map and the body's, and the paragraph laid out in place
// wraps beside the label where it now stands. The boxes are a whole
// layout's; without the band's move the paragraph's lines wrap where the
// label stood.
TEST_F(LocalRelayoutTest, AFloatThatMovedNarrowsTheLinesBesideItWhereItNowStands) {
  LoadBody(u"<style>p{margin:6px 0} .fn>span{float:left;width:30px;height:120px} .fn>p{margin-left:40px}</style>"
           u"<section><div><p>a1</p></div><aside class=\"fn\"><span>[1]</span><p>note</p></aside>"
           u"<p>w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w "
           u"w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w "
           u"w w w w w w w w w w w w w w w w w w w w end</p></section>");
  Paint();
  TTextElement* t = TextOf(u"a1");
  ASSERT_NE(t, nullptr);
  editor->CarettoElement(t, t->LastChar() + 1, true, false);
  RelayoutRefusal = {};
  const TCost keys = Cost([&] {
    editor->SplitBlockAtCursor(true);
    TTextElement* end = nullptr;
    for (TElement* e = Doc()->Body(); e; e = e->NextElement())
      if (auto* x = ObjectAs<TTextElement>(e); x && x->Content().size() > 3 &&
                                               x->Content().substr(x->Content().size() - 3) == u"end")
        end = x;
    ASSERT_NE(end, nullptr);
    editor->CarettoElement(end, end->LastChar() + 1, true, false);
    editor->AddChar(u'x');
  });
  EXPECT_EQ(keys.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                             << RelayoutRefusal.Line;
  ExpectAWholePassAgrees();
}

// --- the damage a key leaves on the window ---

// The sum of the areas of the form's damage (what the next paint copies to
// the window), in form pixels.
double DamageArea(TCustomForm* Form) {
  double area = 0;
  for (const TRectD& r : Form->InvalidRects()) area += r.Width() * r.Height();
  return area;
}

// Delete at the end of a paragraph near the end of a long page, and its
// Undo, with the view at the page's end: the page's height changes, so the
// vertical bar's thumb moves, and (where the page is wider than the view)
// the horizontal bar is told its unchanged range again. The window's
// damage is the band of the key and the vertical bar beside it, not their
// bounds (the whole view), and the damage painted is a whole repaint's.
TEST_F(LocalRelayoutTest, AKeysBandAndTheScrollBarStayApartInTheDamage) {
  const struct {
    const char* Name;
    const char16_t* Wide;
  } pages[] = {
      {"the vertical bar alone", u""},
      {"both bars", u"<div style=\"width:600px;height:4px\"></div>"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.Name);
    String body = String(u"<style>p{margin:6px 0}</style>") + page.Wide;
    for (int i = 0; i < 60; ++i) body += u"<p>w w w w w w w w " + IntToStr(i) + u"</p>";
    LoadBody(body);
    form->SetFocused(editor);
    Paint();
    TTextElement* t = TextOf(u"w w w w w w w w 58");
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    Paint();
    Paint();
    ASSERT_GT(editor->OffsetY, 0);
    const double view = static_cast<double>(editor->Width()) * editor->Height();
    const String before = BodyHTML();
    const struct {
      const char* Name;
      std::function<void()> Step;
    } steps[] = {
        {"delete", [&] { editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar); }},
        {"undo", [&] { editor->Undo(); }},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.Name);
      s.Step();
      ASSERT_EQ(BodyHTML() == before, std::string(s.Name) == "undo");
      const double damage = DamageArea(form.get());
      EXPECT_GT(damage, 0);
      EXPECT_LT(damage, view / 2) << "the damage spans the view";
      const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
      EXPECT_TRUE(Doc()->LastPaintBanded);
      Doc()->PictureChanged();
      EXPECT_TRUE(damaged == Pixels(Paint())) << "the painted damage differs from a whole repaint";
    }
    form->SetFocused(nullptr);
  }
}

// A paragraph put back at the end of a page taller than the view, where
// no line of the body's flow stood (the Redo of a key that added it): the
// body grows by the paragraph's line, not by the whole height the flow
// reaches then. Down from a table that ends the page adds a paragraph
// after it; the table as wide as the paragraph, its Redo lays the
// paragraph out alone after the table.
TEST_F(LocalRelayoutTest, AParagraphPutBackAtThePagesEndGrowsTheBodyByItsLine) {
  const struct {
    const char* Name;
    const char16_t* Page;  // after a block taller than the view
    const char16_t* Text;
    int At;
    uint16_t Key;
    TShiftState Shift;
  } cases[] = {
      {"Down from a table as wide as the page", u"<table border=\"1\" style=\"width:100%\"><tr><td>ab</td></tr></table>",
       u"ab", 1, vkDown, {}},
      {"Shift+Down from a table as wide as the page",
       u"<table border=\"1\" style=\"width:100%\"><tr><td>ab</td></tr></table>", u"ab", 1, vkDown, {ssShift}},
      {"Enter at the end of the last paragraph", u"<p>ab</p>", u"ab", 3, vkReturn, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"<div style=\"height:320px\"></div>" + String(c.Page));
    Paint();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.At, true, false);
    const String before = BodyHTML();
    editor->SetFocus();
    HP().KeyPress(form.get(), c.Key, c.Shift, c.Key == vkReturn ? String(u"\r") : String());
    const String after = BodyHTML();
    ASSERT_EQ(after, before + u"<p>&nbsp;</p>");
    ExpectAgreesThenUndoGivesBack(before);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
    Paint();
    ExpectAWholePassAgrees();
  }
}

// Keys below blocks that stay where they are while the block after them
// grows or shrinks: a block clearing floats (none reach it), a relative
// block holding a box placed against it (a menu's switcher with its
// arrow), a float that ends above (a short sidebar), an empty block whose
// margins collapse through it into the next one's. Each stands before
// the caret's block and before its parent, in nested sections as a
// reference page's blocks stand: Enter at the end of a middle and of a
// last paragraph, Backspace joining within a section (the section
// shrinks) and across sections. No whole layout, the boxes a whole
// layout's, Undo exact. Where an earlier box does reach what changes (an
// empty block's margin below the section that shrank, a float hanging
// into it, a relative offset of a share of the height that changes, a box
// overflowing its own), the boxes are still a whole layout's.
TEST_F(LocalRelayoutTest, KeysBelowBlocksThatStayLayOutNoWholePage) {
  const String style = u"<style>p{margin:6px 0} section{margin:4px 0} blockquote{margin:14px 0}</style>";
  const struct {
    const char* Name;
    const char16_t* Above;  // before the caret's section, in the outer one
    // Per key below, in the outer section then before it: laid out in
    // place (1) or either way (0).
    const char* Local;
  } aboves[] = {
      {"a clearing block", u"<div style=\"clear:both\"><p>x</p></div>", "11101110"},
      {"a relative block holding a box placed against it",
       u"<div style=\"position:relative;height:30px\"><span style=\"position:absolute;top:7px;right:0\">v</span></div>",
       "11101110"},
      {"a float that ends above", u"<div style=\"float:right;width:40px;height:10px\">s</div><p>x</p>", "11101110"},
      {"an empty block", u"<p>x</p><blockquote></blockquote>", "11111111"},
      {"an empty block of a larger margin", u"<p>x</p><blockquote style=\"margin:30px 0\"></blockquote>", "11001100"},
      {"a float hanging into what follows", u"<div style=\"float:right;width:40px;height:200px\">s</div><p>x</p>",
       "00000000"},
      {"a float inside a block, hanging out of it",
       u"<div><span style=\"float:left;width:40px;height:200px\">s</span>x</div>", "00000000"},
      {"a relative block offset by a share of the height", u"<div style=\"position:relative;top:10%\">x</div>",
       "00000000"},
      {"a block overflowing its box", u"<div style=\"height:4px\"><p>x</p><p>x</p><p>x</p><p>x</p></div>", "00000000"},
  };
  const struct {
    const char* Name;
    const char16_t* Text;
    bool Enter;  // at the text's end; else Backspace at its start
  } keys[] = {
      {"enter in a middle paragraph", u"a", true},
      {"enter in the last of its parent", u"b", true},
      {"backspace joining within the section", u"b", false},
      {"backspace joining across sections", u"c", false},
  };
  const auto press = [&](uint16_t Key) {
    char16_t ch = 0;
    editor->KeyDown(Key, ch, {});
    editor->KeyUp(Key, ch, {});
  };
  for (const auto& a : aboves)
    for (const bool outer : {false, true})
      for (size_t k = 0; k < std::size(keys); ++k) {
        SCOPED_TRACE(std::string(a.Name) + (outer ? " before the outer section" : "") + ", " + keys[k].Name);
        const String page = style + (outer ? a.Above : u"") + u"<section>" + (outer ? u"" : a.Above) +
                            u"<section><section><p>a</p><p>b</p></section></section></section>" +
                            u"<section><section><p>c</p></section></section><p>z</p>";
        const bool local = a.Local[(outer ? 4 : 0) + k] == '1';
        ExpectAKeyLaysOutNoWholePage(page, keys[k].Text, keys[k].Enter,
                                     [&] { press(keys[k].Enter ? vkReturn : vkBack); }, local);
      }
}

// Backspace joining the last two paragraphs of a section shrinks it below
// what a block before it reaches (its content overflowing its box): where
// the paragraphs after the section reach further once moved, they set the
// parent's reach, and the key lays out no whole page; where none does, the
// boxes are still a whole layout's. Undo exact.
TEST_F(LocalRelayoutTest, ABlockShrinkingBelowAnEarlierReachLaysOutNoWholePage) {
  const struct {
    const char* Name;
    const char16_t* After;  // after the section, in the same parent
    bool Local;
  } cases[] = {
      {"paragraphs after it reaching further", u"<p>c</p><p>d</p><p>e</p>", true},
      {"nothing after it", u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const String page = String(u"<style>p{margin:6px 0}</style><div><div style=\"height:4px\"><p>x</p><p>x</p></div>") +
                        u"<section><p>a</p><p>b</p></section>" + c.After + u"</div><p>z</p>";
    ExpectAKeyLaysOutNoWholePage(page, u"b", false, [&] { editor->DeletePreviousChar(); }, c.Local);
  }
}

// --- keys on a themed page whose text is a flex row's item ---

// A themed page: a fixed bar, a sliding menu of fixed height that scrolls
// its own content, and the page text in a floated wrapper, the item of a
// relative flex row, with a rule that reads siblings through a class alone
// (the menu toggler's). The first half of the paragraphs stand in one
// section, the rest in sections of ten, all in an outer one.
String ThemedPage(int Paragraphs) {
  String text;
  for (int i = 0; i < Paragraphs; ++i) {
    const bool inShort = i >= Paragraphs / 2;
    if (i == 0 || (inShort && i % 10 == 0)) text += u"<section>";
    text += u"<p>p" + IntToStr(1000 + i) + u" w w w w w w</p>";
    if (i + 1 == Paragraphs / 2 || (inShort && i % 10 == 9) || i + 1 == Paragraphs) text += u"</section>";
  }
  return u"<style>p{margin:6px 0} section{margin:4px 0}"
         u".document{display:flex;position:relative;z-index:0;padding-top:40px}"
         u".wrapper{float:left;width:100%} .clearer{clear:both}"
         u".bar{position:fixed;top:0;left:0;width:100%;height:40px}"
         u".menu{position:fixed;top:0;left:-310px;width:300px;height:100%;overflow-y:auto}"
         u".toggler:checked ~ .menu{left:0}</style>"
         u"<div class=\"bar\"><input type=\"checkbox\" class=\"toggler\">"
         u"<div class=\"menu\"><ul><li>m1</li><li>m2</li></ul></div></div>"
         u"<div class=\"document\"><div class=\"wrapper\"><div class=\"body\"><section>" +
         text + u"</section></div></div><div class=\"clearer\"></div></div><div class=\"footer\">f</div>";
}

// Enter at a paragraph's end and in its middle, and Backspace at its start,
// in the long section (near its start and its end), in a short one, and at
// the first paragraph of a short one (Backspace there joins across two
// sections), on 40 and on 400 paragraphs: no whole layout, no more runs
// laid out on the long page than on the short one (a layout of the long
// section, of the outer one or of the flex row grows with the page), the
// boxes a whole layout's, and the Undo exact.
TEST_F(LocalRelayoutTest, KeysOnAThemedPageCostTheSameOnALongerPage) {
  const auto label = [](int I) { return u"p" + IntToStr(1000 + I) + u" w w w w w w"; };
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"enter in the middle", 2, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
  };
  const int sizes[] = {40, 400};
  // The runs each key laid out, on the short page then the long one.
  std::vector<int64_t> runs[2];
  for (int size = 0; size < 2; ++size) {
    const int paragraphs = sizes[size];
    for (const int n : {2, paragraphs / 2 - 2, paragraphs - 2, paragraphs / 2 + 10})
      for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.Name) + " in p" + std::to_string(n) + " of " + std::to_string(paragraphs));
        int64_t r = 0;
        ExpectAKeyAtLaysOutNoWholePage(ThemedPage(paragraphs), label(n).c_str(), k.Offset, [&] { k.Key(editor); },
                                       true, &r);
        runs[size].push_back(r);
      }
  }
  ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t i) {
    return std::string(keys[i % 3].Name) + " place " + std::to_string(i / 3);
  });
}

// A heading made of the middle paragraph of a flat body and its Undo,
// again and again as a preview of the heading tile does while the pointer
// rests on it and leaves: each lays the block out anew between its
// neighbours' lines and moves the lines below. On 4,000 paragraphs each
// looks at no more lines than on 2,000 and the 1,000 more below it: not
// at the lines above the block (what they reach is known from the round
// before), nor at those below a second time to see that they can move.
// No whole layout; the boxes are a whole layout's and the Undo exact.
TEST_F(LocalRelayoutTest, AHeadingPreviewedAgainLooksAtTheLinesBelowOnce) {
  const int sizes[2] = {2000, 4000};
  int64_t steps[2][2] = {};  // per size: the heading, its Undo
  for (int size = 0; size < 2; ++size) {
    const int blocks = sizes[size];
    SCOPED_TRACE("blocks " + std::to_string(blocks));
    LoadBlocks(blocks, false);
    const String loaded = BodyHTML();
    const auto place = [&] {
      TTextElement* t = TextAt(blocks, 1);
      editor->CarettoElement(t, t->FirstChar() + 1, true, false);
      Paint();
    };
    for (int round = 0; round < 3; ++round) {
      place();
      int64_t before = LineMoveSteps;
      EXPECT_EQ(Cost([&] { editor->SetHeaderLevel(2); }).Layouts, 0);
      if (round == 2) steps[size][0] = LineMoveSteps - before;
      ASSERT_NE(ByTag(u"h2", 0), nullptr);
      Paint();
      before = LineMoveSteps;
      EXPECT_EQ(Cost([&] { editor->Undo(); }).Layouts, 0);
      if (round == 2) steps[size][1] = LineMoveSteps - before;
      EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
      Paint();
    }
    if (size == 0) {
      place();
      editor->SetHeaderLevel(2);
      ExpectAWholePassAgrees();
      editor->Undo();
      ExpectAWholePassAgrees();
    }
  }
  const int64_t added = (sizes[1] - sizes[0]) / 2;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i ? "undo" : "heading");
    EXPECT_GT(steps[0][i], 0);
    EXPECT_LE(steps[1][i] - steps[0][i], added) << steps[0][i] << " then " << steps[1][i];
  }
}

// Paragraphs pasted into the middle paragraph of a flat body (blank text
// between its paragraphs, as a saved page has) and the paste undone, on
// 2,000 and on 4,000 paragraphs: the pasted blocks join the body's child
// list where they stand, so the counts of its tagged children the history
// finds them by are not worked out again for the whole list (as many
// children looked at on both); the Undo takes them out and moves the
// lines below once, no more lines looked at on the longer body than the
// 1,000 more below the paste (what the lines above reach, and that those
// below move with their lines, is still known). No whole layout; the Undo
// is exact.
TEST_F(LocalRelayoutTest, APasteAndItsUndoLookAtWhatTheyChange) {
  const String fragment = u"<p>a b c</p>\n<p>d e</p>\n<p>f g h</p>\n";
  const int sizes[2] = {2000, 4000};
  int64_t children[2] = {}, undoLines[2] = {};
  for (int size = 0; size < 2; ++size) {
    const int blocks = sizes[size];
    SCOPED_TRACE("blocks " + std::to_string(blocks));
    String body = u"<style>p{margin:6px 0}</style>";
    for (int i = 0; i < blocks; ++i) body += u"<p>w w w w w w w w</p>\n";
    LoadBody(body);
    Paint();
    const String loaded = BodyHTML();
    for (int round = 0; round < 2; ++round) {
      TTextElement* t = TextAt(blocks, 1);
      ASSERT_NE(t, nullptr);
      editor->CarettoElement(t, t->LastChar() + 1, true, false);
      Paint();
      const int64_t walked = THtNodeList::TagRankSteps + SnapshotWalkSteps;
      EXPECT_EQ(Cost([&] { editor->AddHTMLAtCursor(fragment); }).Layouts, 0);
      Paint();
      const int64_t lines = LineMoveSteps;
      EXPECT_EQ(Cost([&] { editor->Undo(); }).Layouts, 0);
      EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
      Paint();
      if (round == 1) {
        children[size] = THtNodeList::TagRankSteps + SnapshotWalkSteps - walked;
        undoLines[size] = LineMoveSteps - lines;
      }
    }
  }
  EXPECT_EQ(children[1], children[0]);
  EXPECT_GT(undoLines[0], 0);
  EXPECT_LE(undoLines[1] - undoLines[0], (sizes[1] - sizes[0]) / 2) << undoLines[0] << " then " << undoLines[1];
}

// Enter at an item's end, Backspace at its start (joining it to the item
// before) and a character typed at its end, in the first, middle and last
// item of a bullet list and of a numbered one, each of 40 then of 400
// items: the items after the change move with their lines instead of
// being laid out again, so a key on the long list lays out no more runs
// than on the short one, and no whole page. Every item's number and the
// boxes are a whole pass's, after the key and after its Undo. Where a
// rule writes the number into the item's text, the items whose number
// changed are laid out again and get a whole pass's lines.
TEST_F(LocalRelayoutTest, KeysInAListItemLayOutTheItemsTheyChange) {
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
      {"character", -1, [](THtmlEditor* E) { E->AddChar(u'x'); }},
  };
  const struct {
    const char* Name;
    const char16_t* List;
    const char16_t* Style;
    bool Flat;  // the runs do not grow with the list
  } lists[] = {
      {"bullets", u"ul", u"", true},
      {"numbers", u"ol", u"", true},
      {"roman numbers", u"ol", u"ol{list-style-type:upper-roman}", true},
      {"numbers in the text", u"ol", u"li::before{content:counter(list-item) '. '}", false},
  };
  const int sizes[] = {40, 400};
  const auto numbersAgree = [&] {
    std::vector<int> numbers;
    for (TElement* li = ByTag(u"li", 0); li; li = li->Next())
      if (li->Tag() == u"li") numbers.push_back(li->ListNumber);
    ExpectAWholePassAgrees();
    size_t i = 0;
    for (TElement* li = ByTag(u"li", 0); li; li = li->Next())
      if (li->Tag() == u"li") {
        ASSERT_LT(i, numbers.size());
        EXPECT_EQ(numbers[i++], li->ListNumber) << "item " << i;
      }
    EXPECT_EQ(i, numbers.size());
  };
  for (const auto& l : lists) {
    std::vector<int64_t> runs[2];
    for (int size = 0; size < 2; ++size) {
      const int items = sizes[size];
      String body = u"<style>li{margin:2px 0}" + String(l.Style) + u"</style><p>above</p><" + l.List + u">";
      for (int i = 0; i < items; ++i) body += u"<li>item" + IntToStr(i) + u" w w w</li>";
      body += u"</" + String(l.List) + u"><p>below</p>";
      for (const auto& k : keys)
        for (const int n : {1, items / 2, items - 1}) {
          SCOPED_TRACE(std::string(l.Name) + ": " + k.Name + " in item " + std::to_string(n) + " of " +
                       std::to_string(items));
          LoadBody(body);
          Paint();
          auto* t = ObjectAs<TTextElement>(ByTag(u"li", n)->GetChild(0));
          ASSERT_NE(t, nullptr);
          CaretInto(t, k.Offset);
          const String before = BodyHTML();
          RelayoutRefusal = {};
          const TCost cost = Cost([&] { k.Key(editor); });
          EXPECT_NE(BodyHTML(), before);
          EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                                     << RelayoutRefusal.Line;
          runs[size].push_back(cost.Runs);
          numbersAgree();
          Paint();
          editor->Undo();
          EXPECT_EQ(BodyHTML(), before);
          numbersAgree();
        }
    }
    if (!l.Flat) continue;
    ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t i) {
      return std::string(l.Name) + ": " + keys[i / 3].Name + " place " + std::to_string(i % 3);
    });
  }
}

// Enter at an item's end and Backspace at an item's start in a list in
// view, and their Undo: the items after the key move, in a numbered list
// with new numbers; the damage the next paint takes shows them as a
// whole repaint does (moved pixels would keep the old numbers).
TEST_F(LocalRelayoutTest, KeysInAListItemPaintTheNumbersThatMoved) {
  const struct {
    const char* Name;
    int Offset;  // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"enter at the end", -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"backspace at the start", 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
  };
  for (const char16_t* list : {u"ol", u"ul"})
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(k.Name) + (list[0] == u'o' ? " numbered" : " bullets"));
      String page = String(kFlat) + u"<style>li{margin:2px 0}</style><" + list + u">";
      for (int i = 0; i < 40; ++i) page += u"<li>item" + IntToStr(i) + u" w w w</li>";
      Load(page + u"</" + list + u"></body></html>");
      form->SetFocused(editor);
      Paint();
      const String before = BodyHTML();
      auto* t = ObjectAs<TTextElement>(ByTag(u"li", 3)->GetChild(0));
      ASSERT_NE(t, nullptr);
      CaretInto(t, k.Offset);
      Paint();
      Paint();
      const auto expectWholeRepaint = [&](const char* Step) {
        SCOPED_TRACE(Step);
        const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
        Doc()->PictureChanged();
        EXPECT_TRUE(damaged == Pixels(Paint())) << "the painted damage differs from a whole repaint";
      };
      EXPECT_EQ(Cost([&] { k.Key(editor); }).Layouts, 0);
      EXPECT_NE(BodyHTML(), before);
      expectWholeRepaint("key");
      editor->Undo();
      EXPECT_EQ(BodyHTML(), before);
      expectWholeRepaint("undo");
      form->SetFocused(nullptr);
    }
}

// --- a float inside the block that grows; keys in a fixed box that scrolls ---

// The scroll state of the element with id "m": its content height and
// reach and its vertical bar's range and visibility.
std::string ScrollExtent(TElement* Doc) {
  for (TElement* e = Doc; e; e = e->NextElement()) {
    if (e->GetAttribute(u"id") != u"m") continue;
    std::ostringstream out;
    out << "content " << e->ContentHeight << " inner " << e->InnerHeight;
    if (e->SelfFlow) out << " reach " << e->SelfFlow->ContentRect.Bottom;
    if (e->OverflowData && e->OverflowData->VBar) {
      const TScrollBar* b = e->OverflowData->VBar;
      out << " bar " << b->Max() << "/" << b->ViewportSize() << (e->OverflowData->VVisible ? " shown" : " hidden");
    }
    return out.str();
  }
  return "none";
}

// Keys in a block whose ancestors hold a float beside it at several
// depths, the float standing inside the block that grows at the level
// above (a short sidebar in a section): each ancestor's map holds a copy
// of its band, which stays with the section it stands in. And keys in a
// fixed menu of a set height that scrolls its own content: growing
// within its height, past it and shrinking back (the bar always shown),
// and staying past it (the bar shown as it overflows): the climb stops at
// the menu, whose scroll extent follows its content. No whole layout, the
// boxes and the menu's scroll extent a whole layout's, Undo exact.
TEST_F(LocalRelayoutTest, FloatsInsideTheGrownBlockAndKeysInAFixedScrollerLayOutNoWholePage) {
  const String style =
      u"<style>p{margin:6px 0} section{margin:4px 0} #m p{margin:0;height:20px} .f{float:right;width:40px;height:10px}"
      u"</style>";
  const String fl = u"<div class=\"f\">s</div><p>x</p>";
  const String inner = u"<p>a</p><p>b</p>";
  const auto scroller = [&](const char16_t* Height, const char16_t* Overflow, int Items, const char16_t* Page = u"") {
    String items;
    for (int i = 1; i <= Items; ++i) items += u"<p>m" + IntToStr(i) + u"</p>";
    return style + u"<div id=\"m\" style=\"position:fixed;top:0;left:0;width:200px;height:" + Height +
           u";overflow-y:" + Overflow + u"\"><div>" + items + u"</div></div><p>z</p>" + Page;
  };
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    bool Enter;  // at the text's end; else Backspace at its start
  } cases[] = {
      {"a float one level up", style + u"<section>" + fl + u"<section>" + inner + u"</section></section><p>z</p>", u"b",
       true},
      {"a float two levels up",
       style + u"<section>" + fl + u"<section><section>" + inner + u"</section></section></section><p>z</p>", u"b", true},
      {"a float three levels up, backspace",
       style + u"<section>" + fl + u"<section><section><section>" + inner +
           u"</section></section></section></section><p>z</p>",
       u"b", false},
      {"floats at two levels",
       style + u"<section>" + fl + u"<section>" + fl + u"<section>" + inner + u"</section></section></section><p>z</p>",
       u"a", true},
      {"a float inside a block before, two levels up",
       style + u"<section><div><span class=\"f\">s</span>x</div><section><section>" + inner +
           u"</section></section></section><p>z</p>",
       u"b", true},
      {"a menu within its height", scroller(u"100px", u"auto", 2), u"m2", true},
      {"a menu as high as the view", scroller(u"100%", u"auto", 2), u"m1", true},
      {"a menu as high as the view, its content past it", scroller(u"100%", u"auto", 16), u"m9", false},
      {"a menu growing past its height", scroller(u"70px", u"scroll", 3), u"m3", true},
      {"a menu shrinking back below its height", scroller(u"70px", u"scroll", 4), u"m4", false},
      {"a menu past its height growing", scroller(u"70px", u"auto", 6), u"m2", true},
      {"a menu past its height shrinking", scroller(u"70px", u"auto", 6), u"m3", false},
      {"a menu on a page whose last margin passes out of the body",
       scroller(u"100%", u"auto", 2, u"<div><p style=\"margin-bottom:500px\">y</p></div>"), u"m2", true},
  };
  const auto press = [&](uint16_t Key) {
    char16_t ch = 0;
    editor->KeyDown(Key, ch, {});
    editor->KeyUp(Key, ch, {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.Enter ? t->LastChar() + 1 : t->FirstChar(), true, false);
    const String before = BodyHTML();
    const std::string extentBefore = ScrollExtent(Doc());
    RelayoutRefusal = {};
    const TCost cost = Cost([&] { press(c.Enter ? vkReturn : vkBack); });
    EXPECT_NE(BodyHTML(), before);
    EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                               << RelayoutRefusal.Line;
    const std::string extent = ScrollExtent(Doc());
    ExpectAWholePassAgrees();
    EXPECT_EQ(extent, ScrollExtent(Doc()));
    Paint();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_EQ(extentBefore, ScrollExtent(Doc()));
    ExpectAWholePassAgrees();
    EXPECT_EQ(extentBefore, ScrollExtent(Doc()));
  }
}

// A direction command the caret's table already runs in changes nothing
// and records no undo step, yet it restyled the table: the keys typed next
// in a cell lay out locally, and the table (its cell spacing), the blocks
// after it and the page's height are a whole layout's. Pages with the
// table alone, in a quotation, and in quotations before an empty table at
// the end, where the keys once left the body 8 px taller; and a change of
// direction that is one.
TEST_F(LocalRelayoutTest, ADirectionThatChangesNothingLeavesTheLayoutSettled) {
  const struct {
    const char* Name;
    String Page;
    bool LeftToRight;
  } cases[] = {
      {"a table of one cell", u"<table style=\"direction:ltr;\"><tbody><tr><td><br/>&nbsp;</td></tr></tbody></table>", true},
      {"in a quotation, beside a cell", u"<blockquote><table style=\"direction:ltr;\"><tbody><tr><td>a</td><td><br/>&nbsp;</td></tr></tbody></table></blockquote>", true},
      {"in quotations, before an empty table", u"<blockquote><blockquote><div><table border=\"1\" style=\"border-width:1px;border-style:solid;direction:ltr;\"><tbody>"
       u"<tr><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>"
       u"<tr><td colspan=\"2\" rowspan=\"2\" style=\"line-height:150%;\">&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>"
       u"<tr><td><br/>&nbsp;</td><td style=\"line-height:150%;vertical-align:middle;\">&nbsp;ab c</td></tr></tbody>"
       u"<col/><col/><col width=\"100\"/><col width=\"100\"/></table></div></blockquote></blockquote>"
       u"<table border=\"1\"><tbody></tbody></table>", true},
      {"a change that is one", u"<table style=\"direction:ltr;\"><tbody><tr><td><br/>&nbsp;</td></tr></tbody></table>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    form->Show();
    editor->SetFocus();
    Paint();
    // The caret before the space after the cell's line break.
    TTextElement* t = nullptr;
    for (TElement* e = ByTag(u"br")->NextElement(); e && !t; e = e->NextElement())
      if (auto* x = ObjectAs<TTextElement>(e); x && !x->IsLineBreak()) t = x;
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->FirstChar(), true, false);
    const String before = BodyHTML();
    const int states = editor->History->Count();
    editor->SetBlockDirection(c.LeftToRight);
    EXPECT_EQ(editor->History->Count() == states, BodyHTML() == before) << "an undo step only for a change";
    const int layouts = Doc()->Layouts;
    for (const char16_t ch : std::u16string(u"ab c"))
      HP().KeyPress(form.get(), ch == u' ' ? vkSpace : uint16_t(ch - u'a' + u'A'), {}, String(1, ch));
    EXPECT_EQ(Doc()->Layouts, layouts);
    EXPECT_NE(BodyHTML().find(u"<br/>ab c"), String::npos) << StringToUTF8(BodyHTML());
    ExpectAWholePassAgrees();
  }
}

// Backspace at the start of a list item joins it to the one before: the
// item's line is taken out and what follows moves up, with no whole layout
// and no layout of the list, where the items' text reaches past their
// boxes (a tall glyph on a short line), also where the item was the last
// of the list. The list nested in sections, of 4 items and of 40: no more
// runs laid out on the longer one.
TEST_F(LocalRelayoutTest, BackspaceTakingOutAnItemWhoseTextReachesPastItLaysOutNoWholePage) {
  const auto page = [](int Items) {
    String items;
    for (int i = 1; i <= Items; ++i) items += u"<li>i" + IntToStr(i) + u" <span class=\"t\">x</span></li>";
    return u"<style>p{margin:6px 0} section{margin:4px 0} li{line-height:1.4} .t{font-size:30px;line-height:10px}"
           u"</style><p>a</p><section><section><section><ul>" +
           items + u"</ul><p>z</p></section></section></section><p>y</p>";
  };
  const struct {
    const char* Name;
    int Item;  // the item Backspace is pressed at the start of; 0: the last
  } cases[] = {
      {"an item in the middle", 2},
      {"the last item", 0},
  };
  const auto backspace = [&] {
    uint16_t key = vkBack;
    char16_t ch = 0;
    editor->KeyDown(key, ch, {});
    key = vkBack;
    editor->KeyUp(key, ch, {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<int64_t> runs;
    for (const int items : {4, 40}) {
      SCOPED_TRACE(items);
      const String text = u"i" + IntToStr(c.Item ? c.Item : items) + u" ";
      int64_t r = 0;
      ExpectAKeyAtLaysOutNoWholePage(page(items), text.c_str(), 0, backspace, true, &r);
      runs.push_back(r);
    }
    ExpectNoMoreRunsOnTheLongerPage({runs[0]}, {runs[1]}, [](size_t) { return "backspace"; });
  }
}

// A character style key with the caret in a cell its last character was
// deleted from puts the declaration on the empty text, which shares the
// cell's style: that once emptied the cell's computed style, and the cell
// was not styled again, so what laid the cell out next (a character typed
// there, a selection deletion that puts the no-break space back into it)
// gave it the unstyled box: a 16 px line at the right where a whole layout
// gives the cell's 24 px line centred, and the blocks after it stood 8 px
// higher. The cell keeps its style, and the boxes are a whole layout's.
TEST_F(LocalRelayoutTest, AStyleKeyInAnEmptiedCellLeavesTheCellItsStyle) {
  const String page =
      u"<table border=\"1\"><tbody><tr><td>ab</td></tr></tbody></table>"
      u"<table border=\"1\" style=\"direction:rtl;\"><tbody><tr>"
      u"<td style=\"text-align:center;line-height:150%;width:40px;\">&nbsp;</td><td>cd</td></tr></tbody></table>"
      u"<p>z</p>";
  const struct {
    const char* Name;
    uint16_t Key;
  } styles[] = {{"bold", 'B'}, {"italic", 'I'}, {"underline", 'U'}};
  const struct {
    const char* Name;
    std::function<void()> Then;
  } thens[] = {
      {"a character typed in the cell", [&] { HP().KeyPress(form.get(), 'X', {}, u"x"); }},
      {"a selection over the cell deleted", [&] {
         SelectTexts(TextOf(u"ab"), TextOf(u"cd"));
         HP().KeyPress(form.get(), vkDelete, {}, String());
       }},
  };
  form->Show();
  editor->SetFocus();
  for (const auto& st : styles)
    for (const auto& th : thens) {
      SCOPED_TRACE(std::string(st.Name) + ", then " + th.Name);
      LoadBody(page);
      Paint();
      TElement* cell = ByTag(u"td", 1);
      auto* t = ObjectAs<TTextElement>(cell->GetChild(0));
      ASSERT_NE(t, nullptr);
      editor->CarettoElement(t, t->FirstChar(), true, false);
      HP().KeyPress(form.get(), vkDelete, {}, String());
      ASSERT_EQ(t->Text(), String());
      const float lineHeight = cell->BaseStyle()->LineHeight().FValue;
      HP().KeyPress(form.get(), st.Key, {ssCtrl}, String());
      EXPECT_EQ(cell->BaseStyle()->LineHeight().FValue, lineHeight);
      EXPECT_EQ(cell->BaseStyle()->TextAlign(), thCenter);
      th.Then();
      ExpectAWholePassAgrees();
    }
}

// A table laid out in place whose width moves by a hair across a whole
// pixel takes its line's whole-pixel width as a whole layout rounds it:
// a table inserted in a nested cell widened the outer table to 388.2 px
// (a line of 389), and its undo narrowed it to 388.00003 px, the sum of
// its columns, which a whole layout puts on a line of 388; rounded
// plainly up, the line kept 389.
TEST_F(LocalRelayoutTest, ATableThatNarrowsByAHairGivesItsLineThePixelBack) {
  LoadBody(
      u"<h1><hr/></h1><div><ol><li></li></ol></div>"
      u"<blockquote><blockquote style=\"margin-right:0px;line-height:200%;\">&nbsp;</blockquote></blockquote>"
      u"<table border=\"1\"><tbody>"
      u"<tr><td colspan=\"3\" rowspan=\"9\"></td><td colspan=\"2\"></td><td rowspan=\"9\">&nbsp;</td><td></td>"
      u"<td style=\"line-height:150%;text-align:right;\">ab c</td></tr>"
      u"<tr><td>&nbsp;</td></tr>"
      u"<tr><td></td><td><ul><li>para one</li></ul>&nbsp;</td></tr>"
      u"<tr><td></td><td></td><td>plain words</td>"
      u"<td><ol><li><table border=\"1\"><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr></tbody></table></li></ol></td></tr>"
      u"<tr><td>&nbsp;ab c</td></tr></tbody>"
      u"<col/><col width=\"100\"/><col width=\"100\"/><col width=\"100\"/><col/><col/><col/><col/><col width=\"100\"/>"
      u"<col width=\"100\"/><col width=\"100\"/><col width=\"100\"/><col width=\"100\"/><col width=\"100\"/>"
      u"<col width=\"100\"/></table><p>&nbsp;</p>");
  Paint();
  // The caret before the space of the nested table's first cell.
  TTextElement* t = nullptr;
  for (TElement* e = ByTag(u"table", 1); e && !t; e = e->NextElement()) t = ObjectAs<TTextElement>(e);
  ASSERT_NE(t, nullptr);
  editor->CarettoElement(t, t->FirstChar(), true, false);
  const String before = BodyHTML();
  editor->AddTable(2, 2, u"border=\"1\"", u"&nbsp;", 1);
  Paint();
  ExpectAWholePassAgrees();
  Paint();
  editor->Undo();
  Paint();
  EXPECT_EQ(BodyHTML(), before);
  ExpectAWholePassAgrees();
}

// Backspace at the start of a block first in its parent joins it into the
// last block of the parent before, and the parent it leaves keeps the rest
// of its blocks: a rule that reads the block's next sibling ("h4 + p")
// styles that sibling anew, as the side menu of the library reference
// does. The two parents are laid out again, with no whole layout; the
// boxes are a whole layout's, and Undo puts both back.
TEST_F(LocalRelayoutTest, BackspaceJoiningABlockOutOfAParentThatStaysLaysOutNoWholePage) {
  const String style = u"<style>p{margin:6px 0} h3,h4{margin:10px 0 0} h3 + p,h4 + p{margin-top:3px}</style>";
  const String fixed =
      u"<style>.menu-wrapper{position:fixed;top:0;left:0;width:300px;height:100%;overflow-y:auto}"
      u".menu{padding:40px 10px 30px 20px} .ph{position:relative;height:30px}"
      u".ph::after{content:'';position:absolute;top:7px;right:0;width:15px;height:15px}</style>";
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
  } cases[] = {
      {"a heading after a parent ending in a paragraph",
       style + u"<p>a0</p><div><h4>t</h4><p>a1</p></div><div><h4>b1</h4><p>b2</p></div><p>z</p>", u"b1"},
      {"the parents in a section",
       style + u"<section><div><h4>t</h4><p>a1</p></div><div><h4>b1</h4><p>b2</p></div><div><h3>c</h3><p>c2</p></div></section><p>z</p>",
       u"b1"},
      {"the parents in a list's menu",
       style + u"<nav><div><h3>t</h3><ul><li>a1</li><li>a2</li></ul></div><div><h4>b1</h4><p>b2</p></div></nav><p>z</p>", u"b1"},
      {"the parents in a fixed scroller",
       style + fixed +
           u"<div class=\"menu-wrapper\"><nav class=\"menu\"><div class=\"ph\"></div><div><h3>t</h3><p>a0</p></div><div><h4>t</h4><p>a1</p></div><div><h4>b1</h4><p>b2</p></div>"
           u"<div><h3>c</h3><ul><li>c1</li></ul></div></nav></div><p>z</p>",
       u"b1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(c.Page, c.Text, false, [&] { editor->DeletePreviousChar(); });
  }
}

// Backspace at the start of a list item that holds a list of its own joins
// its first line into the last item of the list before it; the item keeps
// its list and its place. In a menu narrower than its longest word (which
// breaks only where it must) the two items' run is laid out again, not the
// page; the boxes are a whole layout's, and Undo puts both back.
TEST_F(LocalRelayoutTest, BackspaceJoiningTheFirstLineOfAnItemThatKeepsItsListLaysOutNoWholePage) {
  const String style =
      u"<style>p{margin:6px 0} .menu ul{list-style:none;padding-left:0;overflow-wrap:break-word} "
      u".menu ul ul{margin-left:20px} .menu ul li{margin-bottom:4px} "
      u":not(li) > ul > li:last-child > :last-child{margin-bottom:0}</style>";
  const String items = u"<ul><li>a0<ul><li>a1</li><li>a2</li></ul></li><li>b1<ul><li>b2</li></ul></li><li>c0</li></ul>";
  const String word =
      u"<h3>t</h3><ul><li>x0</li><li>a0<ul><li>a1</li><li>averyveryverylongword</li></ul></li><li>b1<ul><li>b2</li></ul></li>"
      u"<li>c0</li></ul><p>y</p>";
  const struct {
    const char* Name;
    String Page;
  } cases[] = {
      {"a nested list", style + u"<div class=\"menu\">" + items + u"</div><p>z</p>"},
      {"a menu narrower than a word", style + u"<div class=\"menu\" style=\"width:90px\">" + word + u"</div><p>z</p>"},
      {"in a fixed scroller",
       style + u"<div style=\"position:fixed;top:0;left:0;width:90px;height:100%;overflow-y:auto\"><div class=\"menu\">" +
           word + u"</div></div><p>z</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(c.Page, u"b1", false, [&] { editor->DeletePreviousChar(); });
  }
}

// The Undo of a key that joined blocks across two groups of one holder (a
// sidebar's boxes, each a heading and a paragraph): Delete at the end of a
// group's paragraph takes in the next group's heading, Backspace at a
// heading's start joins it to the paragraph before. The groups the Undo
// puts back are laid out alone between the lines of the others, also at
// the holder's end, where the last one's bottom margin passes out through
// it: on a holder of 2,000 groups no more runs than on one of 20 (the
// holder laid out in place steps over every group), no whole layout, and
// the boxes are a whole layout's. The holder last in the body, then
// followed by a paragraph.
TEST_F(LocalRelayoutTest, AnUndoAcrossGroupsOfAHolderLaysOutTheGroupsItPutsBack) {
  const struct {
    const char* Name;
    bool Delete;  // Delete at the end of the paragraph; else Backspace at the next heading's start
    int FromEnd;  // the group keyed in, counted from the holder's end (1: the last)
  } keys[] = {
      {"delete joining the last group", true, 2},
      {"backspace joining the last group", false, 2},
      {"delete in the middle", true, 5},
  };
  for (const bool followed : {false, true}) {
    std::vector<int64_t> runs[2];
    for (int size = 0; size < 2; ++size) {
      const int groups = size == 0 ? 20 : 2000;
      String body = u"<style>h4{margin:8px 0 4px} p{margin:6px 0} .g{margin:0 0 10px}</style>\n<div class=\"w\">\n";
      for (int i = 0; i < groups; ++i) body += u"  <div class=\"g\"><h4>Topic</h4>\n<p>w w w w w w</p></div>\n";
      body += u"</div>\n";
      if (followed) body += u"<p>after</p>";
      LoadBody(body);
      Paint();
      const String loaded = BodyHTML();
      for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.Name) + (followed ? " followed" : " last") + " groups " + std::to_string(groups));
        const std::vector<TElement*> ps = [&] {
          std::vector<TElement*> r;
          for (TElement* e = Doc()->Body(); e; e = e->NextElement())
            if (e->Tag() == u"p" && e->Parent()->GetAttribute(u"class") == u"g") r.push_back(e);
          return r;
        }();
        ASSERT_EQ(ps.size(), static_cast<size_t>(groups));
        TElement* p = ps[ps.size() - static_cast<size_t>(k.FromEnd)];
        int caret = 0;
        if (k.Delete) {
          auto* t = ObjectAs<TTextElement>(p->GetChild(0));
          ASSERT_NE(t, nullptr);
          CaretInto(t, -1);
          caret = editor->GetAbsoluteCaretPosition();
          editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
        } else {
          TElement* h = ps[ps.size() - static_cast<size_t>(k.FromEnd) + 1]->Parent()->GetChild(0);
          auto* t = ObjectAs<TTextElement>(h->GetChild(0));
          ASSERT_NE(t, nullptr);
          CaretInto(t, 0);
          caret = editor->GetAbsoluteCaretPosition();
          editor->DeletePreviousChar();
        }
        const String keyed = BodyHTML();
        ASSERT_TRUE(keyed != loaded) << "the key changed nothing";
        Paint();
        const TCost cost = Cost([&] { editor->Undo(); });
        EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret) << "the Undo's caret moved";
        EXPECT_EQ(cost.Layouts, 0);
        runs[size].push_back(cost.Runs);
        if (size == 0) ExpectAWholePassAgrees();
        Paint();
        // The Redo puts the join back as the key left it.
        editor->Redo();
        EXPECT_TRUE(BodyHTML() == keyed) << "the Redo differs from the key";
        if (size == 0) ExpectAWholePassAgrees();
        Paint();
        editor->Undo();
        Paint();
      }
    }
    ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t i) {
      return std::string(keys[i].Name) + (followed ? " followed" : " last");
    });
  }
}

// The Undo of keys in a long holder (a definition's text) that holds a
// table among its paragraphs: paragraphs pasted into its middle paragraph,
// Enter at the end of the paragraph before the table and at the start of
// the one after it. The paragraphs put back are laid out alone, the table
// beside them kept; on a holder of 2,000 paragraphs no more runs than on
// one of 20 (the holder laid out in place steps over every paragraph), no
// whole layout. The document, the caret and the boxes are those before the
// key; the Redo gives the key's change back.
TEST_F(LocalRelayoutTest, AnUndoInAHolderOfParagraphsAndATableLaysOutWhatItPutsBack) {
  const String fragment = u"<p>a b c</p>\n<p>d e</p>\n<p>f g h</p>\n";
  const struct {
    const char* Name;
    int Paragraph;  // -1: the middle one; else its index (the table follows paragraph 3)
    int Offset;     // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"paragraphs pasted", -1, 4, [&](THtmlEditor* E) { E->AddHTMLAtCursor(fragment); }},
      {"enter before the table", 3, -1, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"enter after the table", 4, 0, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
  };
  std::vector<int64_t> runs[2];
  for (int size = 0; size < 2; ++size) {
    const int blocks = size == 0 ? 20 : 2000;
    String body = u"<style>p{margin:6px 0}</style>\n<dl><dt>name</dt>\n<dd>\n";
    for (int i = 0; i < blocks; ++i) {
      body += u"<p>w w w w w w w w</p>\n";
      if (i == 3) body += u"<table border=\"1\"><tbody><tr><td>a</td><td>b</td></tr></tbody></table>\n";
    }
    LoadBody(body + u"</dd></dl><p>after</p>");
    Paint();
    const String loaded = BodyHTML();
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(k.Name) + " paragraphs " + std::to_string(blocks));
      auto* t = ObjectAs<TTextElement>(ByTag(u"p", k.Paragraph < 0 ? blocks / 2 : k.Paragraph)->GetChild(0));
      ASSERT_NE(t, nullptr);
      CaretInto(t, k.Offset);
      const int caret = editor->GetAbsoluteCaretPosition();
      k.Key(editor);
      const String keyed = BodyHTML();
      ASSERT_TRUE(keyed != loaded) << "the key changed nothing";
      Paint();
      const TCost cost = Cost([&] { editor->Undo(); });
      EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
      EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret) << "the Undo's caret moved";
      EXPECT_EQ(cost.Layouts, 0);
      runs[size].push_back(cost.Runs);
      if (size == 0) ExpectAWholePassAgrees();
      Paint();
      editor->Redo();
      EXPECT_TRUE(BodyHTML() == keyed) << "the Redo differs from the key";
      if (size == 0) ExpectAWholePassAgrees();
      Paint();
      editor->Undo();
      Paint();
    }
  }
  ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t i) { return std::string(keys[i].Name); });
}

// A bottom margin that passes out through the blocks holding it is in the
// page's extent once: the quotation's margin below, passing out through
// two blocks, leaves the page ending where the body does (a whole pass
// counted it again at every block it passed, past what a local layout
// reached). After a command in the block above, its Undo and its Redo the
// boxes and the page's extent are a whole layout's.
TEST_F(LocalRelayoutTest, AMarginPassingOutThroughBlocksReachesThePagesEndOnce) {
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;  // the caret at its start
    std::function<void()> Command;
  } cases[] = {
      {"a quotation around the block above, beside a float at the top",
       u"<div><h6><img width=\"20\" height=\"40\" style=\"float:left\"></h6><h2><br>vfnx</h2>"
       u"<div>b<br><img width=\"20\" height=\"40\">&nbsp;<br><br></div>"
       u"<div><div><blockquote><p style=\"line-height:150%\"><br><br>plan words</p></blockquote></div></div>"
       u"<ul><li></li></ul></div>",
       u"b", [this] { editor->IncreaseIdent(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    ASSERT_GT(Body()->OuterRect.Height(), static_cast<float>(Doc()->ClientHeight));
    editor->CarettoElement(TextOf(c.Text), 1, true, false);
    const String before = BodyHTML();
    c.Command();
    const String after = BodyHTML();
    EXPECT_NE(after, before);
    ExpectAWholePassAgrees();
    Paint();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    ExpectAWholePassAgrees();
    Paint();
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
    ExpectAWholePassAgrees();
  }
}

// A table beside a float stands there only while its narrowest width fits
// beside it, and below the float otherwise: text that lengthens a word in
// a cell past that moves the table below the float, and its Undo moves it
// back, as a whole layout places them (a layout of the table in place
// kept it beside the float, overflowing its parent). After the command,
// its Undo and its Redo the boxes are a whole layout's.
TEST_F(LocalRelayoutTest, ATableBesideAFloatGoesBelowItWhenItsNarrowestWidthNoLongerFits) {
  form->Show();
  editor->SetFocus();
  const String page = u"<div style=\"width:148px\"><img width=\"20\" height=\"40\" style=\"float:left\">"
                      u"<table><tr><td>abcdefgh</td><td>plain words</td></tr></table></div>";
  const auto pasteLink = [this] {
    const std::string u = StringToUTF8(u"Version:0.9\r\nSourceURL:https://example.org/\r\n<html><body>\r\n"
                                       u"<!--StartFragment--><a href=\"https://example.org/x\">link</a>"
                                       u"<!--EndFragment-->\r\n</body></html>");
    HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
    HP().KeyPress(form.get(), 'V', {ssCtrl}, String());
  };
  const auto type = [this] {
    for (const char16_t ch : std::u16string(u"link")) HP().KeyPress(form.get(), uint16_t(ch - u'a' + u'A'), {}, String(1, ch));
  };
  const struct {
    const char* Name;
    std::function<void()> Command;
  } cases[] = {
      {"a link pasted at the word's end", pasteLink},
      {"letters typed at the word's end", type},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(page);
    Paint();
    TElement* table = ByTag(u"table");
    ASSERT_GT(table->OuterRect.Left, 0.0f) << "the table stands beside the float";
    TTextElement* t = TextOf(u"plain words");
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    const String before = BodyHTML();
    c.Command();
    const String after = BodyHTML();
    EXPECT_NE(after, before);
    ExpectAWholePassAgrees();
    EXPECT_EQ(table->OuterRect.Left, 0.0f) << "the table stands below the float";
    Paint();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    ExpectAWholePassAgrees();
    Paint();
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
    ExpectAWholePassAgrees();
  }
}

// Enter at the end of a list item whose text reaches past its box (a
// large code span on a low line), in a list nested in a list item: before
// a sibling, last of its list and last of the last list, on the page and
// in a fixed menu that scrolls its own content. And at the end of a block
// pulled up by a negative top margin (a footer drawn up over the page's
// end), whose line gives the margin back below. And in a division or a
// heading that takes a line break at Enter, and in blocks narrower than a
// long word they hold. No whole layout, the boxes a whole layout's, Undo
// exact.
TEST_F(LocalRelayoutTest, EnterInBlocksOfLessCommonShapesLaysOutNoWholePage) {
  const String style =
      u"<style>p{margin:6px 0} ul{margin:0 0 8px} li{margin-bottom:8px;line-height:14px} code{font-size:20px}</style>";
  const String toc =
      u"<ul><li><a>t</a><ul><li><a><code>a</code> x</a></li><li><a><code>b</code></a></li></ul></li>"
      u"<li><a>u</a><ul><li><a><code>c</code></a></li></ul></li></ul>";
  const String menu = u"<div style=\"position:fixed;top:0;left:0;width:300px;height:100%;overflow-y:auto\">"
                      u"<nav style=\"padding:40px 10px 30px 20px\">" + toc + u"</nav></div>";
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    int Offset = -1;  // into Text; -1 at its end
  } cases[] = {
      {"an item reaching past its box, before a sibling", style + toc + u"<p>z</p>", u"a"},
      {"an item reaching past its box, last of its list", style + toc + u"<p>z</p>", u"b"},
      {"an item reaching past its box, last of the last list", style + toc + u"<p>z</p>", u"c"},
      {"in a fixed menu, before a sibling", style + menu + u"<p>z</p>", u"a"},
      {"in a fixed menu, last of its list", style + menu + u"<p>z</p>", u"b"},
      {"in a fixed menu, last of the last list", style + menu + u"<p>z</p>", u"c"},
      {"a footer pulled up by a negative top margin, last of the body",
       style + u"<p>a</p><div><p>b</p></div><div style=\"margin-top:-24px;line-height:150%\">f<br/>g</div>", u"g"},
      {"a block pulled up by a negative top margin, before a sibling in a section",
       style + u"<section><p>a</p><div style=\"margin:-10px 0 6px\">g</div><p>h</p></section><p>z</p>", u"g"},
      {"a block pulled up by a negative top margin, last of a section",
       style + u"<section><p>a</p><div style=\"margin:-10px 0 6px\">g</div></section><p>z</p>", u"g"},
      // A block that takes a line break at Enter: the break lays out that
      // block alone.
      {"a break inside a text of a division", style + u"<section><p>a</p><div>one two</div></section><p>z</p>",
       u"one two", 3},
      {"a break at a text's end before a link, in a division",
       style + u"<section><div>one <a href=\"#\">two</a> three</div><p>b</p></section><p>z</p>", u"one "},
      {"a break at the end of a last heading's text before a link",
       style + u"<section><p>a</p><h6>one <a href=\"#\">#</a></h6></section><p>z</p>", u"one "},
      // Blocks narrower than a long word they hold, which overflows them
      // sideways as before the key.
      {"an item narrower than its word, before a sibling",
       style + u"<div style=\"width:80px\"><ul><li><code>a_long_unbroken_word</code></li><li>b</li></ul></div><p>z</p>",
       u"a_long_unbroken_word"},
      {"an item narrower than its word, last of its list",
       style + u"<div style=\"width:80px\"><ul><li>a</li><li><code>a_long_unbroken_word</code></li></ul></div><p>z</p>",
       u"a_long_unbroken_word"},
      {"a paragraph narrower than its word, in a section",
       style + u"<section style=\"width:80px\"><p>a_long_unbroken_word</p><p>b</p></section><p>z</p>",
       u"a_long_unbroken_word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyAtLaysOutNoWholePage(c.Page, c.Text, c.Offset, [&] {
      uint16_t key = vkReturn;
      char16_t ch = 0;
      editor->KeyDown(key, ch, {});
      editor->KeyUp(key, ch, {});
    });
  }
}

// A quotation outdented beside a float: the body, the float's layout
// root, is laid out in place, and shrinks by the quotation's margins where
// the page passes the viewport (300 px high), down to the viewport where it
// passes it by less; where the page is shorter, the body fills the
// viewport as before. The body once kept the page's height from before the
// outdent.
TEST_F(LocalRelayoutTest, AnOutdentThatShrinksThePageLaidOutInPlaceShrinksTheBody) {
  const String quoted =
      u"<div><img src=\"x.png\" width=\"20\" height=\"10\" style=\"float:left\"><blockquote><p>q</p></blockquote></div>";
  const struct {
    const char* Name;
    const char16_t* Before;  // a block of a set height before the quotation
  } cases[] = {
      {"past the viewport", u"<div style=\"height:400px\"></div>"},
      {"past the viewport by less than the margins", u"<div style=\"height:270px\"></div>"},
      {"within the viewport", u"<div style=\"height:100px\"></div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Before + quoted);
    Paint();
    editor->CarettoElement(TextOf(u"q"), 0, true, false);
    const String before = BodyHTML();
    editor->DecreaseIdent();
    ASSERT_EQ(ByTag(u"blockquote"), nullptr) << StringToUTF8(BodyHTML());
    ExpectAgreesThenUndoGivesBack(before);
  }
}

// A heading made of a paragraph, and undone, where the block laid out in
// place changes its height by less than half a pixel: a table whose row a
// cell beside nearly sets, a body taller than the view (the layout root
// of a floated picture) whose heading's margins collapse with its
// neighbours'. What follows moves by that much, and the page's root takes
// the body's new height; both once kept the height from before.
TEST_F(LocalRelayoutTest, AHeightChangedByAHairMovesWhatFollows) {
  const struct {
    const char* Name;
    const char16_t* Page;
    const char16_t* Text;
    const char16_t* Moved;  // the box whose height changes by a hair
  } cases[] = {
      {"a table whose row a cell beside nearly sets",
       u"<table><tr><td><p>x</p></td><td><div style=\"height:49.5px\"></div></td></tr></table><p>after</p>", u"x",
       u"table"},
      {"the body holding a float, the heading's margins collapsing with its neighbours'",
       u"<div style=\"height:400px\"></div><div style=\"margin-bottom:15.3px\">a</div>"
       u"<p style=\"font-size:18.72px\"><img src=\"x.png\" width=\"20\" height=\"10\" style=\"float:left\">x</p>"
       u"<div style=\"margin-top:15.3px\">b</div>",
       u"x", u"body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    const float height = ByTag(c.Moved)->OuterRect.Height();
    editor->CarettoElement(TextOf(c.Text), 1, true, false);
    const String before = BodyHTML();
    editor->SetHeaderLevel(3);
    ASSERT_NE(ByTag(u"h3"), nullptr) << StringToUTF8(BodyHTML());
    Paint();
    // The fixture changes the height by a hair, not by a pixel.
    const float change = std::fabs(ByTag(c.Moved)->OuterRect.Height() - height);
    EXPECT_GT(change, 0.01f);
    EXPECT_LT(change, 0.5f);
    ExpectAWholePassAgrees();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    Paint();
    ExpectAWholePassAgrees();
  }
}


// A block emptied by Delete (its only line break taken) and filled again
// by Undo, laid out in place: while empty its margins collapsed through
// it and the line after it took back what they share, so what follows
// moves by more than the block's new height. What follows (a paragraph,
// a block whose first child passes its margin up, an empty list before
// it) once stood a margin too high.
TEST_F(LocalRelayoutTest, AnEmptiedBlockFilledByUndoPlacesWhatFollows) {
  const struct {
    const char* Name;
    const char16_t* Page;
  } cases[] = {
      {"an empty list and a block passing a margin up after it",
       u"<hr><blockquote><br></blockquote><ul></ul><div><blockquote></blockquote><p>b</p></div>"},
      {"a block passing a margin up right after it",
       u"<hr><blockquote><br></blockquote><div><blockquote></blockquote><p>b</p></div>"},
      {"a paragraph right after it", u"<hr><blockquote><br></blockquote><p>b</p>"},
  };
  form->Show();
  editor->SetFocus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    TTextElement* br = nullptr;
    for (TElement* e = Doc()->NextElement(); e && !br; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && t->IsLineBreak()) br = t;
    ASSERT_NE(br, nullptr);
    editor->CarettoElement(br, 1, true, false);
    const String before = BodyHTML();
    HP().KeyPress(form.get(), vkDelete, {}, String());
    ASSERT_EQ(BodyHTML().find(u"<br"), String::npos) << StringToUTF8(BodyHTML());
    ExpectAgreesThenUndoGivesBack(before);
  }
}

// A heading made of a list's first line passes its top margin up through
// every list and item whose top it starts, to the outermost one; made a
// line again (by Undo, or by the command taking the heading away), the
// margin leaves them all, though the heading's own list is the block laid
// out in place and its last line stays as it was.
TEST_F(LocalRelayoutTest, AMarginThatPassedUpThroughAncestorsLeavesThemWithTheHeading) {
  const struct {
    const char* Name;
    const char16_t* Page;
  } cases[] = {
      {"numbered lists", u"<ol><li><ol><li>first</li><li>b</li></ol></li></ol><p>z</p>"},
      {"bulleted lists", u"<ul><li><ul><li>first</li><li>b</li></ul></li></ul><p>z</p>"},
      {"a link in a list", u"<p>a</p><ol><li><ol><li><a href=\"x\"><i>first</i></a></li><li>b</li></ol></li></ol>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    const String before = BodyHTML();
    CaretInto(TextOf(u"first"), 2);
    editor->SetHeaderLevel(3);
    Paint();
    ExpectAWholePassAgrees();
    editor->Undo();
    ASSERT_EQ(BodyHTML(), before);
    Paint();
    ExpectAWholePassAgrees();
    editor->Redo();
    Paint();
    ExpectAWholePassAgrees();
    CaretInto(TextOf(u"first"), 2);
    editor->SetHeaderLevel(0);
    Paint();
    ExpectAWholePassAgrees();
  }
}

// A word of a list's second item made italic, and undone, laid out in
// place, where the list's first item holds a rule alone: the rule's top
// margin passes up through its item and the list to meet the margins of
// an empty block before the list, and its border box stands where that
// one collapsed margin ends. Laid out in place, the margins passing up
// were once measured from the end of the empty block's line instead of
// the list's top, and the rule stood that much too high.
TEST_F(LocalRelayoutTest, ARuleFirstInAListMeetsTheMarginsOfAnEmptyBlockBeforeIt) {
  const String list = u"<li><hr></li><li>x fnx c</li></ul>";
  const struct {
    const char* Name;
    String Page;
  } cases[] = {
      {"an empty block of larger margins than the rule's", u"<p>a</p><div style=\"margin:10px 0\"></div><ul>" + list},
      {"the list first in a block after the empty one",
       u"<p>a</p><div style=\"margin:10px 0\"></div><div><ul>" + list + u"</div>"},
      {"an empty heading, the list with a smaller margin of its own",
       u"<p>a</p><h2></h2><ul style=\"margin-top:4px\">" + list},
  };
  form->Show();
  editor->SetFocus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    editor->CarettoElement(TextOf(u"x fnx c"), 4, true, false);
    const String before = BodyHTML();
    const TCost cost = Cost([&] { HP().KeyPress(form.get(), 'I', {ssCtrl}, String()); });
    ASSERT_NE(ByTag(u"i"), nullptr) << StringToUTF8(BodyHTML());
    EXPECT_EQ(cost.Layouts, 0);
    ExpectAgreesThenUndoGivesBack(before);
  }
}

// Backspace in a side menu that a fixed box holds at the view's height and
// scrolls: a rule reading siblings ("h4 + p") or a join out of one of the
// menu's parents changes the run of the menu's children, which climbs to
// the menu, the box's only child. The menu is laid out again where it
// stands and only how far the box scrolls follows; nothing outside moves.
// With the menu shorter than the box and longer (a bar).
TEST_F(LocalRelayoutTest, BackspaceInAMenuAFixedBoxScrollsLaysOutNoWholePage) {
  const String style =
      u"<style>p{margin:6px 0} .menu-wrapper{position:fixed;top:0;left:0;width:300px;height:100%;overflow-y:auto}"
      u".menu{padding:40px 10px 30px 20px} .menu-wrapper h4{margin-bottom:0} .menu-wrapper h4 + p{margin-top:8px}"
      u".menu ul{list-style:none;padding-left:0} .ph{position:relative;height:30px}"
      u".ph::after{content:'';position:absolute;top:7px;right:0;width:15px;height:15px}</style>";
  const String menu = u"<div><h4>Previous</h4><p>prev</p></div><div><h4>Next</h4><p>next</p></div>"
                      u"<div><h3>This page</h3><ul><li>show</li></ul></div>";
  String items;
  for (int i = 0; i < 40; ++i) items += u"<li>item</li>";
  const struct {
    const char* Name;
    String List;
  } menus[] = {{"a short menu", u"<li>one</li><li>two</li>"}, {"a menu longer than the box", items + u"<li>two</li>"}};
  const struct {
    const char* Name;
    const char16_t* Text;
  } keys[] = {
      {"a paragraph last of its parent into the heading before", u"prev"},
      {"a heading into the last item of the list before", u"Previous"},
  };
  for (const auto& m : menus)
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(m.Name) + ": " + k.Name);
      const String page = style + u"<div class=\"menu-wrapper\"><nav class=\"menu\"><div class=\"ph\"></div><div><ul>" + m.List +
                          u"</ul></div>" + menu + u"</nav></div><p>body</p><p>text</p>";
      ExpectAKeyLaysOutNoWholePage(page, k.Text, false, [&] { editor->DeletePreviousChar(); });
    }
}

// Backspace joining across parents where code blocks clear floats (as a
// documentation theme's do), with no float on the page to clear: a
// paragraph joined into the code block before it, whose holder is laid
// out again in the run, and a heading joined out of its parent after a
// code block that stays. The run alone is laid out, not the parent that
// holds it: no more runs where that parent holds 200 paragraphs more.
TEST_F(LocalRelayoutTest, BackspaceBesideCodeBlocksThatClearFloatsLaysOutTheRunAlone) {
  const String style =
      u"<style>p{margin:6px 0} h4{margin:10px 0 0} div[class*=\"highlight-\"]{clear:both;margin:1em 0}"
      u"pre{clear:both;overflow:auto;margin:0;padding:5px}</style>";
  const String code = u"<div class=\"highlight-py\"><div class=\"highlight\"><pre><span></span><span>from</span> a\n\n"
                      u"<span>pass</span>\n</pre></div></div>";
  const struct {
    const char* Name;
    String Before, After;
    const char16_t* Text;
  } cases[] = {
      {"a paragraph into the code block before it", u"<dl><dt>f</dt><dd><p>intro</p>" + code + u"<p>after</p>",
       u"</dd></dl><p>z</p>", u"after"},
      {"a heading out of its parent after a code block",
       u"<section>" + code + u"<div><p>a1</p></div><div><h4>b1</h4><p>b2</p></div>", u"</section><p>z</p>", u"b1"},
  };
  const auto backspace = [&] { editor->DeletePreviousChar(); };
  for (const auto& c : cases) {
    std::vector<int64_t> runs[2];
    for (int size = 0; size < 2; ++size) {
      SCOPED_TRACE(std::string(c.Name) + (size ? " long" : " short"));
      String more;
      for (int i = 0; i < (size ? 200 : 2); ++i) more += u"<p>w w w w w w w w</p>";
      int64_t r = 0;
      ExpectAKeyAtLaysOutNoWholePage(style + c.Before + more + c.After, c.Text, 0, backspace, true, &r);
      runs[size].push_back(r);
    }
    ExpectNoMoreRunsOnTheLongerPage(runs[0], runs[1], [&](size_t) { return std::string(c.Name); });
  }
}

// An empty block whose margins collapse through it, moved by a paragraph
// growing above it (and back by Undo, on by Redo). Its content height is
// read back from its edges, which just past 512 px keep one binary digit
// fewer: a whole layout found a remainder there at some places and took the
// block for a filled one, while the moved block kept what its old place had
// given, so what follows stood a margin off a whole layout's.
TEST_F(LocalRelayoutTest, AnEmptyBlockMovedAcross512PixelsStillLetsMarginsThrough) {
  const struct {
    const char* Name;
    const char16_t* After;  // follows the paragraph that grows
  } cases[] = {
      {"an empty quotation before an empty list", u"<blockquote></blockquote><ul></ul>"},
      {"a quotation holding an empty block before a quotation",
       u"<blockquote><div></div></blockquote><blockquote><p>b</p></blockquote>"},
  };
  // The quotation's line starts a little below 480 px (or at it) and the
  // paragraph's growth moves it down by 8 px, its bottom edge past 512 px.
  const char16_t* const heights[] = {u"458.1", u"460.1", u"462.1", u"464.1"};
  for (const auto& c : cases)
    for (const char16_t* h : heights) {
      SCOPED_TRACE(std::string(c.Name) + " after " + StringToUTF8(h) + " px");
      LoadBody(u"<div style=\"height:" + String(h) + u"px\"></div><p>a</p>" + c.After);
      Paint();
      editor->CarettoElement(TextOf(u"a"), 1, true, false);
      const String before = BodyHTML();
      editor->SetLineHeight(u"150%");
      const String after = BodyHTML();
      ASSERT_NE(after, before);
      ExpectAgreesThenUndoGivesBack(before);
      editor->Redo();
      EXPECT_EQ(BodyHTML(), after);
      Paint();
      ExpectAWholePassAgrees();
    }
}

// The Undo of a key that joined two blocks or split one, in a section of
// blocks that hold blocks (a side bar's groups: a heading and a paragraph
// each) and among plain paragraphs, on a page of 20 groups and of 2,000:
// the HTML put back is parsed once, the elements styled no more on the
// longer page, the page is the one before the key and its boxes a whole
// layout's. The block that stays in place was once parsed with the blocks
// beside it, then written out and parsed again in its place.
TEST_F(LocalRelayoutTest, AnUndoParsesWhatItPutsBackOnce) {
  const struct {
    const char* Name;
    bool Groups;  // the blocks are groups of a heading and a paragraph
    int Offset;   // characters from the text's start; -1 its end
    std::function<void(THtmlEditor*)> Key;
  } keys[] = {
      {"delete joining two groups", true, -1, [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
      {"backspace joining two groups", true, 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
      {"enter in a group", true, 2, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
      {"delete joining two paragraphs", false, -1,
       [](THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }},
      {"backspace joining two paragraphs", false, 0, [](THtmlEditor* E) { E->DeletePreviousChar(); }},
      {"enter in a paragraph", false, 2, [](THtmlEditor* E) { E->SplitBlockAtCursor(true); }},
  };
  for (const auto& k : keys) {
    std::vector<int64_t> styled[2];
    for (int size = 0; size < 2; ++size) {
      const int groups = size == 0 ? 20 : 2000;
      String body = u"<style>p{margin:6px 0} h4{margin:2px 0} .g p{color:navy}</style><section>";
      const String unit = k.Groups ? u"\n  <div class=\"g\"><h4>head</h4><p>w <b>w</b> w w</p></div>" : u"\n  <p>w <b>w</b> w w</p>";
      for (int i = 0; i < groups; ++i) body += unit;
      LoadBody(body + u"\n</section>");
      Paint();
      const String loaded = BodyHTML();
      for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE(std::string(k.Name) + " place " + std::to_string(place) + " groups " + std::to_string(groups));
        const int g = place == 0 ? 1 : place == 1 ? groups / 2 : groups - 2;
        // Delete at the end of the group's paragraph, Backspace at the
        // start of the next group's heading (of the next paragraph).
        TElement* block = k.Groups ? (k.Offset == 0 ? ByTag(u"h4", g + 1) : ByTag(u"p", g)) : ByTag(u"p", g + (k.Offset == 0));
        ASSERT_NE(block, nullptr);
        TTextElement* t = ObjectAs<TTextElement>(k.Offset < 0 ? block->Last() : block->GetChild(0));
        ASSERT_NE(t, nullptr);
        editor->CarettoElement(t, k.Offset < 0 ? t->LastChar() + 1 : t->FirstChar() + k.Offset, true, false);
        k.Key(editor);
        ASSERT_TRUE(BodyHTML() != loaded) << "the key changed nothing";
        Paint();
        const int64_t before = TElement::StylesComputed, charsBefore = FragmentCharsParsed();
        editor->Undo();
        const int64_t count = TElement::StylesComputed - before;
        const int64_t chars = FragmentCharsParsed() - charsBefore;
        EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
        // The HTML read: that of the two blocks and the blank text after
        // them, once (the block that stays was read twice: 172 characters
        // for the groups).
        EXPECT_LE(chars, static_cast<int64_t>(2 * unit.size() + 3));
        styled[size].push_back(count);
        if (size == 0) ExpectAWholePassAgrees();
        Paint();
      }
    }
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(styled[0], styled[1]) << "a longer page styled more";
  }
}

// A line height set on a selection from one cell into the next changes
// blocks in a row: the row sizes its cells to the tallest, so the table
// is laid out, not the row alone (which left the row without its line of
// cells and the shorter cell at its own height).
TEST_F(LocalRelayoutTest, ALineHeightAcrossCellsLaysOutTheirTable) {
  const char16_t* pages[] = {
      u"<table><tbody><tr><td>t1</td><td><hr>t2</td></tr></tbody></table><p>fnx</p>",
      u"<p>bv</p><ol><li><table><tbody><tr><td>t1</td><td><hr>t2</td></tr></tbody></table></li><li>fnx</li></ol>",
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(StringToUTF8(String(page)));
    LoadBody(page);
    Paint();
    const String before = BodyHTML();
    TDocSelection* sel = Doc()->Selection;
    CaretInto(TextOf(u"t2"), 1);
    sel->StartPos = 1;
    sel->SetStartElement(TextOf(u"t1"));
    sel->EndPos = 2;
    sel->SetEndElement(TextOf(u"t2"));
    editor->SetLineHeight(u"150%");
    ASSERT_NE(BodyHTML(), before);
    Paint();
    ExpectAWholePassAgrees();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

// Redoing typing in a list in a table within a table's cell: the list is
// laid out in its cell's old columns first, its restored line wrapped,
// then again in the columns the table gives it. The page reaches as far
// as the second layout's lines alone: no bar where the page fits the view,
// no height past its end.
TEST_F(LocalRelayoutTest, ARedoInACellWhoseColumnsChangeLeavesThePageAsItsLinesReach) {
  for (const int above : {250, 270}) {
    SCOPED_TRACE("a block of " + std::to_string(above) + " pixels above the table");
    LoadBody(u"<div style=\"height:" + IntToStr(above) +
             u"px\"></div><table border=\"1\"><tr><td><table border=\"1\"><tr><td><ol><li>vfnx<br>&nbsp;&nbsp;</li></ol>"
             u"</td></tr></table></td><td>plain words</td></tr></table>");
    Paint();
    auto* t = ObjectAs<TTextElement>(ByTag(u"li")->Last());
    ASSERT_NE(t, nullptr);
    CaretInto(t, 1);
    editor->SetFocus();
    const String loaded = BodyHTML();
    for (const Char c : String(u"ab c"))
      HP().KeyPress(form.get(), c == u' ' ? vkSpace : uint16_t(c - u'a' + u'A'), {}, String(1, c));
    Paint();
    const String typed = BodyHTML();
    ASSERT_TRUE(typed != loaded) << "the keys typed nothing";
    editor->Undo();
    Paint();
    editor->Redo();
    ASSERT_TRUE(BodyHTML() == typed);
    Paint();
    ExpectAWholePassAgrees();
  }
}

// Backspace and Delete joining two paragraphs above footnotes whose labels
// float left, in the section that holds them: the labels' bands in the
// section's map (and in the maps above) stand below the join and move
// with their footnotes, which a whole pass places after the paragraphs.
// The join lays out no whole page, and the boxes and the bands of the maps
// are a whole layout's. A float that reaches down past the join from a
// block before it still has the page laid out whole (the paragraphs wrap
// beside it).
TEST_F(LocalRelayoutTest, AJoinAboveFloatsOfLaterBlocksMovesThem) {
  const String style =
      u"<style>p{margin:6px 0} aside.fn>span.label{float:left;width:40px;height:30px} aside.fn{margin:4px 0} aside.fn p{margin:0}"
      u" .tall{float:left;width:30px;height:300px}</style>";
  const String notes =
      u"<aside class=\"fn\"><span class=\"label\">[1]</span><p>note one w w w</p></aside>"
      u"<aside class=\"fn\"><div><span class=\"label2\" style=\"float:right;width:20px;height:30px\">2</span>"
      u"<p>note two w w w</p></div></aside><p>tail w w w</p>";
  const String twoParagraphs = u"<p>first w w w</p><p>second w w w</p>";
  const struct {
    const char* Name;
    String Page;
    bool Backspace;  // else Delete at the first's end
    bool Local;
  } rows[] = {
      {"in the section", u"<section><p>lead</p>" + twoParagraphs + notes + u"</section><p>after</p>", true, true},
      {"delete in the section", u"<section><p>lead</p>" + twoParagraphs + notes + u"</section>", false, true},
      {"definition without notes", u"<section><p>lead</p><dl><dt>term</dt><dd>" + twoParagraphs + u"</dd></dl></section><p>after</p>",
       true, true},
      {"in a definition", u"<section><p>lead</p><dl><dt>term</dt><dd>" + twoParagraphs + u"</dd></dl>" + notes +
                              u"</section><p>after</p>",
       true, true},
      {"in nested sections", u"<section><section><p>lead</p>" + twoParagraphs + notes +
                                 u"</section><p>tail</p></section>",
       true, true},
      {"float before reaching past", u"<section><p>lead<span class=\"tall\"></span></p>" + twoParagraphs + notes +
                                         u"</section>",
       true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(
        style + r.Page, r.Backspace ? u"second w w w" : u"first w w w", r.Backspace ? 0 : -1,
        [&] {
          if (r.Backspace)
            editor->DeletePreviousChar();
          else
            editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
        },
        r.Local);
  }
  // The float bands of the sections, the definition list and the body
  // after the key are those a whole layout enters: the labels' moved with
  // their footnotes in each map that copies them.
  const auto bands = [this] {
    std::string out;
    const std::pair<const char16_t*, const char*> tags[] = {
        {u"section", "section"}, {u"dl", "dl"}, {u"dd", "dd"}, {u"body", "body"}};
    for (const auto& [tag, name] : tags)
      for (int n = 0; TElement* e = ByTag(tag, n); ++n) {
        // A block that was laid out may hold an empty map where none was.
        if (!e->FFloatMap || (e->FFloatMap->Left->Empty() && e->FFloatMap->Right->Empty())) continue;
        out += std::string(name) + ": ";
        for (const TBlockSide* side : {e->FFloatMap->Left, e->FFloatMap->Right}) {
          for (const TBlockSideRec& b : side->Items)
            out += std::to_string(b.Top) + ".." + std::to_string(b.Bottom) + ":" + std::to_string(b.Width) + " ";
          out += "| ";
        }
      }
    return out;
  };
  for (const auto& r : rows) {
    if (!r.Local) continue;
    SCOPED_TRACE(std::string("bands ") + r.Name);
    LoadBody(style + r.Page);
    Paint();
    CaretInto(TextOf(r.Backspace ? u"second w w w" : u"first w w w"), r.Backspace ? 0 : -1);
    if (r.Backspace)
      editor->DeletePreviousChar();
    else
      editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
    const std::string afterKey = bands();
    Doc()->RecalcIndexes();
    Doc()->RecalcStyles();
    Doc()->Recalc();
    EXPECT_EQ(afterKey, bands());
  }
}


// Delete at the end of the last paragraph but one (joining the last to it)
// and Backspace at the start of the last, on a flat page and one nested in
// sections, of 200 then 2,000 paragraphs. The Undo reads the two blocks it
// puts back in one parse of their HTML, gives back the page and the caret
// as they were, with a whole layout's boxes; the Redo the joined block and
// its caret. What the Undo costs (parses, characters read, lines moved,
// styles computed, runs laid out) is the same on both pages.
TEST_F(LocalRelayoutTest, AnUndoOfAJoinPutsBothBlocksBackFromOneParse) {
  const struct {
    const char* Name;
    bool Backspace;  // else Delete at the end of the block before
  } keys[] = {{"delete at the end", false}, {"backspace at the start", true}};
  for (const bool nested : {false, true})
    for (const auto& k : keys) {
      std::vector<int64_t> cost[2];
      const int sizes[2] = {200, 2000};
      for (int size = 0; size < 2; ++size) {
        const int blocks = sizes[size];
        SCOPED_TRACE(std::string(k.Name) + (nested ? " nested" : " flat") + " blocks " + std::to_string(blocks));
        LoadBlocks(blocks, nested);
        const String loaded = BodyHTML();
        CaretInto(ObjectAs<TTextElement>(ByTag(u"p", k.Backspace ? blocks - 1 : blocks - 2)->GetChild(0)),
                  k.Backspace ? 0 : -1);
        const int caret = editor->GetAbsoluteCaretPosition();
        if (k.Backspace)
          editor->DeletePreviousChar();
        else
          editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
        const String joined = BodyHTML();
        const int joinedCaret = editor->GetAbsoluteCaretPosition();
        ASSERT_TRUE(joined != loaded) << "the key changed nothing";
        Paint();
        const int64_t parses = FragmentsParsed(), chars = FragmentCharsParsed(), lines = LineMoveSteps,
                      styles = TElement::StylesComputed, runs = LineRunSteps;
        const int layouts = Doc()->Layouts;
        editor->Undo();
        cost[size] = {FragmentsParsed() - parses, FragmentCharsParsed() - chars, LineMoveSteps - lines,
                      TElement::StylesComputed - styles, LineRunSteps - runs};
        EXPECT_EQ(Doc()->Layouts, layouts);
        EXPECT_EQ(cost[size][0], 1) << "parses";
        // Two paragraphs of 8 words and the markup around them.
        EXPECT_LE(cost[size][1], 2 * 22 + 2) << "characters read";
        EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
        Paint();
        if (size == 0) ExpectAWholePassAgrees();
        editor->Redo();
        EXPECT_TRUE(BodyHTML() == joined) << "the Redo differs from the key";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), joinedCaret);
        Paint();
        if (size == 0) ExpectAWholePassAgrees();
        editor->Undo();
        EXPECT_TRUE(BodyHTML() == loaded) << "the second Undo left a change";
        EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
      }
      SCOPED_TRACE(std::string(k.Name) + (nested ? " nested" : " flat"));
      EXPECT_EQ(cost[1], cost[0]) << "parses, characters, lines moved, styles, runs";
    }
}

// A key in a block two levels below a division, each level with a top
// margin of its own that meets the one above it: the middle block's margin
// passes up into the division as in a whole layout, whatever the key's
// block gives (it gives none). Laid out in place, the division kept the
// margin only where the key's block passed it up, and lost it here.
TEST_F(LocalRelayoutTest, AMarginPassingUpFromABlockBetweenStaysOnTheDivisionAbove) {
  const struct {
    const char* Name;
    const char16_t* Page;
    const char16_t* Text;
    bool Backspace;  // else a character typed at the text's start
  } rows[] = {
      {"typed, margins of the style", u"<div><div style=\"margin:10px\"><div style=\"margin:10px\"><p>Q</p></div>"
                                      u"<p>after</p></div></div>", u"Q", false},
      {"typed, quotations", u"<div><blockquote><blockquote><p>Q</p></blockquote><p>after</p></blockquote></div>", u"Q",
       false},
      {"join, quotations", u"<div><blockquote><blockquote><p>Q</p><p>joined</p></blockquote><p>after</p></blockquote>"
                           u"</div>", u"joined", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, r.Text, 0, [&] {
      if (r.Backspace)
        editor->DeletePreviousChar();
      else
        editor->AddChar(u'a');
    });
  }
}


// An undo that fills again a block left empty between two others: the
// margins around the empty block collapsed through it, so the block after
// it stood a gap below the block before, not below the empty one's end.
// Put back, the block after moves by the filled block's whole height and
// margins. Rows: the empty block kept (its content put back into it) and
// freed (other blocks put back in its place, the last of the same tag).
// The change undone is the division's, recorded as a command records it;
// its redo empties the block again.
TEST_F(LocalRelayoutTest, AnUndoFillingAnEmptyBlockMovesTheNextPastItsMargins) {
  const struct {
    const char* Name;
    const char16_t* Filled;
  } rows[] = {
      {"content put back", u"<h2>x</h2><h2>z</h2><h2>y</h2>"},
      {"blocks put back", u"<h2>x</h2><h3>z</h3><h2>w</h2><h2>y</h2>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    LoadBody(String(u"<div>") + r.Filled + u"</div><p>after</p>");
    Paint();
    const String filled = BodyHTML();
    TElement* div = ByTag(u"div");
    editor->DocChanged(div, eopOther, true);
    div->SetInnerHTML(u"<h2>x</h2><h2></h2><h2>y</h2>");
    editor->Refresh(true);
    const String emptied = BodyHTML();
    Paint();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), filled);
    Paint();
    ExpectAWholePassAgrees();
    editor->Redo();
    EXPECT_EQ(BodyHTML(), emptied);
    Paint();
    ExpectAWholePassAgrees();
  }
}

// An undo that puts back a cell's content changes the width of a table
// wider than its right-to-left division by a fraction of a pixel (its
// columns of given widths share what the content leaves): the line places
// the table by its width, and it moves by that fraction as in a whole
// layout.
TEST_F(LocalRelayoutTest, ATableResizedByAFractionOfAPixelStandsWhereItsLinePlacesIt) {
  LoadBody(u"<div style=\"width:160px;direction:rtl\"><table border=\"1\"><col><col width=\"100\"><col width=\"100\">"
           u"<col width=\"100\"><col width=\"100\"><tr><td>&nbsp;<table border=\"1\"><tr><th>&nbsp;</th></tr></table></td>"
           u"<td></td><td></td><td></td><td></td><td>&nbsp;</td><td>ab c</td><td></td><td></td><td>&nbsp;</td><td></td></tr>"
           u"<tr><td></td><td>Q.c</td></tr></table></div>");
  Paint();
  const String before = BodyHTML();
  TElement* outer = ByTag(u"table");
  const float width = outer->OuterRect.Width();
  TElement* cell = ByTag(u"td");
  editor->DocChanged(cell, eopOther, true);
  cell->SetInnerHTML(u"&nbsp;&nbsp;");
  editor->Refresh(true);
  Paint();
  // The fixture holds what it is about: a change of half a pixel at most.
  EXPECT_TRUE(std::fabs(outer->OuterRect.Width() - width) > 0.01f && std::fabs(outer->OuterRect.Width() - width) <= 0.5f)
      << width << " then " << outer->OuterRect.Width();
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
  Paint();
  ExpectAWholePassAgrees();
}

// A quotation alone in a cell made a heading, its text the same: the
// cell's narrowest and widest lines lose the quotation's side margins,
// and the table sizes its columns again.
TEST_F(LocalRelayoutTest, ABlockInACellThatLosesItsSideMarginsNarrowsTheTable) {
  ExpectAKeyAtLaysOutNoWholePage(u"<table border=\"1\"><tr><td><blockquote>body</blockquote></td></tr></table>", u"body",
                                 2, [&] { editor->SetHeaderLevel(4); }, false);
}

// A table among the body's own paragraphs: a table added after the caret's
// paragraph (or splitting it at a line break), and the selection from the
// paragraph before a table to the one after it deleted. Each step, its
// Undo and its Redo lay out the run of blocks that holds the table, or the
// block beside the table taken away, and move what follows: no whole page
// on a short page or a long one (the deletion itself lays out the page).
// A table that a whole pass would place otherwise (centred, or wider than
// the body) still has the page laid out whole. The boxes after each step
// are a whole layout's.
TEST_F(LocalRelayoutTest, ARunHoldingATableIsLaidOutInPlace) {
  const String table = u"<table border=\"1\"><tr><td>a1</td><td>a2 w w</td></tr><tr><td>b1</td><td>b2</td></tr></table>";
  const struct {
    const char* Name;
    String Table;  // a table after the middle paragraph, before a paragraph "after w w"
    bool Break;    // a line break and more text at the middle paragraph's end
    int Caret;     // in the middle paragraph; -1 its end
    std::function<void(THtmlEditor*)> Step;  // nil: the selection from the middle paragraph into "after w w" deleted
    const char* Layouts;  // whole layouts of the step, its Undo, its Redo ('-': not counted)
    bool Last = false;    // the middle paragraph the body's last
    bool First = false;   // the middle paragraph the body's first
  } rows[] = {
      {"a table after a paragraph", u"", false, 3,
       [](THtmlEditor* E) { E->AddTable(2, 2, u"border=\"1\"", u"x", 0); }, "000"},
      {"a table with a header row", u"", false, -1, [](THtmlEditor* E) { E->AddTable(3, 1, u"", u"x", 1); }, "000"},
      {"a table of a set width", u"", false, 0,
       [](THtmlEditor* E) { E->AddTable(2, 1, u"style=\"width:200px\"", u"x", 0); }, "000"},
      {"a table after the last paragraph", u"", false, 3,
       [](THtmlEditor* E) { E->AddTable(2, 2, u"border=\"1\"", u"&nbsp;", 1); }, "000", true},
      {"a table after the first paragraph", u"", false, 3,
       [](THtmlEditor* E) { E->AddTable(2, 2, u"border=\"1\"", u"&nbsp;", 1); }, "000", false, true},
      {"a table splitting a paragraph at its line break", u"", true, 2,
       [](THtmlEditor* E) { E->AddTable(1, 1, u"", u"x", 1); }, "000"},
      {"the selection over a table deleted", table, false, 2, nullptr, "100"},
      {"a centred table", u"", false, 3, [](THtmlEditor* E) { E->AddTable(2, 2, u"align=\"center\"", u"x", 0); },
       "1--"},
      {"a table wider than the page", u"", false, 3,
       [](THtmlEditor* E) { E->AddTable(2, 1, u"style=\"width:2000px\"", u"x", 0); }, "1--"},
  };
  for (const int blocks : {6, 400})
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.Name) + " blocks " + std::to_string(blocks));
      String page = u"<style>p{margin:6px 0}</style>";
      for (int i = 0; i < blocks; ++i) {
        if (r.First && i < blocks / 2) continue;
        if (i != blocks / 2) {
          page += u"<p>w w w w w w w w</p>";
          continue;
        }
        page += r.Break ? u"<p>middle w w w<br>more</p>" : u"<p>middle w w w</p>";
        if (!r.Table.empty()) page += r.Table + u"<p>after w w</p>";
        if (r.Last) break;
      }
      LoadBody(page);
      Paint();
      TTextElement* t = TextOf(u"middle w w w");
      ASSERT_NE(t, nullptr);
      CaretInto(t, r.Caret);
      if (!r.Step) {
        TTextElement* last = TextOf(u"after w w");
        ASSERT_NE(last, nullptr);
        TDocSelection* sel = editor->Selection();
        sel->StartPos = t->FirstChar() + 2;
        sel->SetStartElement(t);
        sel->EndPos = last->FirstChar() + 2;
        sel->SetEndElement(last);
      }
      const String before = BodyHTML();
      const std::function<void()> steps[] = {[&] {
                                               if (r.Step)
                                                 r.Step(editor);
                                               else
                                                 editor->DeleteSelection(false, true, true);
                                             },
                                             [&] { editor->Undo(); }, [&] { editor->Redo(); }};
      const char* const names[] = {"step", "undo", "redo"};
      for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(names[i]);
        RelayoutRefusal = {};
        const TCost cost = Cost(steps[i]);
        if (r.Layouts[i] != '-') {
          EXPECT_EQ(cost.Layouts, r.Layouts[i] - '0')
              << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":" << RelayoutRefusal.Line;
        }
        EXPECT_EQ(BodyHTML() == before, i == 1);
        ExpectAWholePassAgrees();
        Paint();
      }
    }
}


// A table added after the inline content of a cell, a list item or a
// division (no paragraph to split): the holder alone is laid out again
// (for a cell, its table), not the page; the boxes after the table and
// after its Undo are a whole layout's.
TEST_F(LocalRelayoutTest, ATableAddedInACellOrAnItemLaysOutItsHolder) {
  const struct {
    const char* Name;
    const char16_t* Page;
  } rows[] = {
      {"a cell", u"<table border=\"1\"><tr><td>cell w w</td><td>b</td></tr></table>"},
      {"a header cell", u"<table border=\"1\"><tr><th>head w w</th><th>b</th></tr><tr><td>c</td><td>d</td></tr></table>"},
      {"a list item", u"<ul><li>item w w</li><li>two</li></ul>"},
      {"a list item, after bold", u"<ol><li>x <b>bold w w</b></li><li>two</li></ol>"},
      {"a division", u"<div>text w w</div>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    String page = u"<p>before w w</p>";
    page += r.Page;
    for (int i = 0; i < 50; ++i) page += u"<p>w w w w w w w w</p>";
    LoadBody(page);
    Paint();
    TTextElement* t = nullptr;
    for (const char16_t* text : {u"cell w w", u"head w w", u"item w w", u"bold w w", u"text w w"})
      if (!t) t = TextOf(text);
    ASSERT_NE(t, nullptr);
    CaretInto(t, -1);
    const String before = BodyHTML();
    const TCost cost = Cost([&] { editor->AddTable(2, 1, u"border=\"1\"", u"x", 0); });
    EXPECT_NE(BodyHTML(), before);
    EXPECT_EQ(cost.Layouts, 0);
    ExpectAgreesThenUndoGivesBack(before);
  }
}

// A block command that finds its value already set (a centring of a
// centred paragraph or cell, the line height a paragraph has, the style a
// list has) changes nothing and leaves no undo step; nor may it leave the
// block's style emptied for a pass to come. A character typed next lays the block out in
// place: from the emptied style it took the line to the left and its
// height back to normal, and the next paint (a style pass, no layout)
// kept those boxes.
TEST_F(LocalRelayoutTest, ABlockCommandThatChangesNothingLeavesTheNextKeysLayoutItsStyle) {
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    std::function<void(THtmlEditor*)> Command;
  } rows[] = {
      {"centring a centred paragraph",
       u"<div style=\"text-align:left\"><p style=\"text-align:center;\">para one</p><p>two</p></div>", u"para one",
       [](THtmlEditor* E) { E->SetAlignment(u"center"); }},
      {"the line height it has", u"<p style=\"line-height:150%;\">para one</p><p>two</p>", u"para one",
       [](THtmlEditor* E) { E->SetLineHeight(u"150%"); }},
      {"the list style a list has",
       u"<ol style=\"list-style-type:upper-roman;\"><li>para one</li><li>two</li></ol>", u"para one",
       [](THtmlEditor* E) { E->SetListStyle(u"ol", u"upper-roman"); }},
      {"centring a centred cell",
       u"<table border=\"1\" style=\"width:300px\"><tr><td style=\"text-align:center;\">c1</td><td>c2</td></tr></table>",
       u"c1", [](THtmlEditor* E) { E->SetAlignment(u"center"); }},
      {"centring a selected centred cell",
       u"<table border=\"1\" style=\"width:300px\"><tr><td style=\"text-align:center;\">c1</td><td>c2</td></tr></table>",
       u"c1",
       [this](THtmlEditor* E) {
         TDocSelection* sel = E->Selection();
         sel->Clear();
         sel->CellMode = true;
         sel->SetStartElement(ByTag(u"td"));
         sel->SetEndElement(ByTag(u"td"));
         E->SetAlignment(u"center");
         sel->Clear();
         CaretInto(TextOf(u"c1"), 0);
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, r.Text, 0, [&] {
      const String before = BodyHTML();
      const int states = editor->History->Count();
      r.Command(editor);
      EXPECT_EQ(BodyHTML(), before);
      EXPECT_EQ(editor->History->Count(), states);
      EXPECT_FALSE(Doc()->Changed) << "a style pass left waiting";
      editor->AddChar(u'x');
    });
  }
}

// Backspace at an item's start in nested lists whose code names do not
// wrap: the joined names overflow the item sideways. The boxes keep their
// widths, so the item is laid out alone and the reach it gives the boxes
// up to the page follows: the page's extent (its width where the names
// pass the page's edge), the bars of a menu fixed to the view that
// scrolls, as a whole layout leaves them, and again after the Undo. A box
// sized by what it holds (a float of no declared width, a scroller whose
// horizontal bar the names bring) lays out the page.
TEST_F(LocalRelayoutTest, NamesThatOverflowTheirItemSidewaysLayOutNoWholePage) {
  const String style =
      u"<style>ul{margin:0;padding-left:10px} li{margin:0} code{white-space:nowrap}"
      u".menu{position:fixed;top:0;left:0;width:120px;height:100px;overflow-y:auto}</style>";
  // Two nested lists of names, the one Backspace joins second in the
  // inner list, in a box of Open's style.
  const auto page = [&](const String& Open) {
    return style + u"<p>above</p><div " + Open +
           u"><ul><li><code>outer_name</code><ul><li><code>first_name()</code></li>"
           u"<li><code>second_name()</code></li><li><code>third</code></li></ul></li>"
           u"<li><code>after</code></li></ul></div><p>below</p>";
  };
  // What scrolls: the page's extent, how far each flow's content reaches
  // and each scroller's bars.
  const auto extent = [&] {
    std::ostringstream o;
    o << "page " << Doc()->ContentWidth << "x" << Doc()->ContentHeight << " document " << Doc()->DocumentWidth << "x"
      << Doc()->DocumentHeight << "\n";
    for (TElement* e = Doc()->Body(); e; e = e->NextElement()) {
      if (e->IsText() || !e->SelfFlow) continue;
      const TRectF& r = e->SelfFlow->ContentRect;
      o << StringToUTF8(e->Tag()) << " reach " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
      if (const TOverflowData* d = e->OverflowData)
        o << " bars " << d->HVisible << d->VVisible << " " << (d->HBar ? d->HBar->Max() : -1) << "/"
          << (d->VBar ? d->VBar->Max() : -1);
      o << "\n";
    }
    return o.str();
  };
  const struct {
    const char* Name;
    String Page;
    bool Local;
  } rows[] = {
      {"in a narrow block", page(u"style=\"width:90px\""), true},
      {"past the page's edge", page(u"style=\"margin-left:340px;width:40px\""), true},
      {"in a menu fixed to the view that scrolls", page(u"class=\"menu\""), true},
      {"in a float of no declared width", page(u"style=\"float:left;max-width:90px\""), false},
      {"in a scroller whose horizontal bar comes", page(u"style=\"width:90px;overflow-x:auto\""), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    LoadBody(r.Page);
    Paint();
    TTextElement* t = TextOf(u"second_name()");
    ASSERT_NE(t, nullptr);
    CaretInto(t, 0);
    const String before = BodyHTML();
    const std::string extentBefore = extent();
    RelayoutRefusal = {};
    const TCost cost = Cost([&] { editor->DeletePreviousChar(); });
    ASSERT_NE(BodyHTML(), before);
    if (r.Local) {
      EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                                 << RelayoutRefusal.Line;
    }
    const std::string afterKey = extent();
    EXPECT_NE(afterKey, extentBefore);
    ExpectAWholePassAgrees();
    EXPECT_EQ(afterKey, extent());
    Paint();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    const std::string afterUndo = extent();
    ExpectAWholePassAgrees();
    EXPECT_EQ(afterUndo, extent());
    EXPECT_EQ(afterUndo, extentBefore);
  }
}

// Enter between the field and the button of a search form, a flex row in
// a flex bar, on a page whose rules read siblings of any tag (a menu shown
// by a checked toggle before it): the line break changes only what the
// form holds, not its tag, attributes or place, so no sibling's style
// follows and the bar is laid out in place, whether the form keeps its
// height or grows with the new line.
TEST_F(LocalRelayoutTest, EnterInAFlexSearchFormLaysOutNoWholePage) {
  const auto page = [](const String& FormStyle) {
    return u"<style>.bar{display:flex} .search{display:flex;" + FormStyle +
           u"} .toggle:checked ~ .menu{color:red}</style><p>above</p><div class=\"bar\">"
           u"<input type=\"checkbox\" class=\"toggle\"><form class=\"search\"><input type=\"text\" name=\"q\">go"
           u"<input type=\"submit\" value=\"Go\"></form><div class=\"menu\">m</div></div><p>below</p>";
  };
  const struct {
    const char* Name;
    String Page;
  } rows[] = {
      {"a form of a fixed height that clips", page(u"height:30px;overflow:hidden")},
      {"a form that grows with its lines", page(u"")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, u"go", -1, [&] {
      uint16_t key = vkReturn;
      char16_t ch = 0;
      editor->KeyDown(key, ch, {});
      editor->KeyUp(key, ch, {});
    });
  }
}

// Keys in a section nested below a float of its parent section (a side
// bar floated right beside the section's first lines): the float reaches
// into the nested section's top, which the key leaves as it stood, and
// ends above all that changes and moves. A Backspace joining two
// paragraphs, an Enter and a typed character that wraps a paragraph onto
// a new line lay out no whole page; so does a Backspace joining the next
// nested section's heading into the first, which lays out the run of the
// two in the parent whose float stands above it. Where the float reaches
// down beside the changed paragraph, the lines that move would wrap
// otherwise: the page is laid out whole. The boxes are a whole layout's
// in every row.
TEST_F(LocalRelayoutTest, AFloatBesideTheTopOfANestedSectionLetsKeysBelowItStayLocal) {
  const String words = u"w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w";
  // Above: a block as tall as the float after it, the nested sections
  // below both.
  const auto page = [&](int FloatHeight, bool Above) {
    return u"<style>p{margin:6px 0} h2{margin:10px 0} section{margin:4px 0} aside{float:right;width:200px;height:" +
           IntToStr(FloatHeight) + u"px;margin:0 0 6px 10px}</style><section><p>lead</p><aside>side</aside>" +
           (Above ? u"<div style=\"height:" + IntToStr(FloatHeight + 10) + u"px\"></div>" : String()) +
           u"<p>x</p><section><h2>head</h2><p>alpha<b> " + words +
           u"</b></p><p>beta</p><div><p>gamma</p></div><p>delta</p><p>epsilon</p></section>"
           u"<section><h2>second</h2><p>more</p></section><p>z</p></section><p>y</p>";
  };
  enum TKey { kBackspace, kEnter, kChar };
  const struct {
    const char* Name;
    TKey Key;
    const char16_t* Text;
    int Offset;
    int FloatHeight;
    bool Above;
    bool Local;
  } rows[] = {
      {"backspace joining two paragraphs", kBackspace, u"epsilon", 0, 90, false, true},
      {"backspace joining a paragraph out of its block", kBackspace, u"delta", 0, 90, false, true},
      {"enter at a paragraph's end", kEnter, u"beta", -1, 90, false, true},
      {"a character wrapping a paragraph", kChar, u"alpha", -1, 90, false, true},
      {"backspace joining a heading across sections", kBackspace, u"second", 0, 90, true, true},
      {"backspace beside the float", kBackspace, u"epsilon", 0, 600, false, false},
      {"enter beside the float", kEnter, u"beta", -1, 600, false, false},
      {"a character beside the float", kChar, u"alpha", -1, 600, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(
        page(r.FloatHeight, r.Above), r.Text, r.Offset,
        [&] {
          if (r.Key == kBackspace)
            editor->DeletePreviousChar();
          else if (r.Key == kEnter)
            editor->SplitBlockAtCursor(true);
          else
            for (const Char c : String(u" wwwwwwwwwwwwwwwwwwwww")) editor->AddChar(c);
        },
        r.Local);
  }
}

// Typing at the start of bold text in a list item in a cell, the bold
// holding a table after the text: the bold's end, on the table's line,
// stands at the item's left in the local layout as in a whole one (not
// past the table's width, known to the local layout alone).
TEST_F(LocalRelayoutTest, TypingBeforeATableInsideBoldInACellItem) {
  LoadBody(
      u"<table><td><ul><li><b>bo<table><td>&nbsp;</td><td>&nbsp;</td><td>t2</td></table></b></li></ul></td></table>");
  form->Show();
  editor->SetFocus();
  Paint();
  CaretInto(TextOf(u"bo"), 0);
  HP().KeyPress(form.get(), 'Q', {}, u"Q");
  HP().KeyPress(form.get(), 0, {}, u".");
  Paint();
  EXPECT_NE(BodyHTML().find(u"<b>Q.bo<table>"), String::npos) << StringToUTF8(BodyHTML());
  ExpectAWholePassAgrees();
}

// A rule opening a list item passes its top margin up through the item, the
// list and the divisions around it to the body, where it meets what stands
// before the outer division. Undoing an Enter in the item, after a paste into
// a cell further down it, lays the list out again: the margin is to meet the
// block before the division, found from the division's own line, not the
// empty division after it, where the body's cursor stood at the end of the
// paste's whole layout (its end, on the taller page, taken for the
// division's top, put the rule far above the item).
TEST_F(LocalRelayoutTest, AMarginPassingUpMeetsTheBlockBeforeItsDivision) {
  LoadBody(
      u"<div><img height=\"40\" src=\"x.png\" width=\"20\"><table border=\"1\"><tbody></tbody></table><ul><li>"
      u"<img height=\"40\" src=\"x.png\" width=\"20\"></li><li></li></ul><blockquote>q</blockquote></div>"
      u"<div><div><ul><li><hr>bold a</li><li>nd italicx<br><br>q.vfnx<ul><li></li><li>x<table border=\"1\">"
      u"<thead><tr><th>abvfnxxx</th><th></th><th></th></tr></thead><tbody><tr><td></td><td></td><td></td></tr></tbody>"
      u"<col><col width=\"100\"></table></li></ul></li></ul><ul><li><ul><li><i>Q.</i><table border=\"1\"><tbody>"
      u"</tbody></table></li></ul></li></ul><h1>vfx<br></h1></div></div><div></div><div><p><i><br></i></p></div>");
  form->Show();
  editor->SetFocus();
  Paint();
  const String before = BodyHTML();
  editor->CarettoElement(TextOf(u"q.vfnx"), 6, true, false);
  editor->SplitBlockAtCursor(true);
  editor->CarettoElement(TextOf(u"abvfnxxx"), 3, true, false);
  SetClipboard(nullptr);
  const std::string u = StringToUTF8(u"Version:0.9\r\n<html><body>\r\n<!--StartFragment--><ul><li>x</li><li>y</li>"
                                     u"</ul><!--EndFragment-->\r\n</body></html>");
  HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
  HP().KeyPress(form.get(), 'V', {ssCtrl}, String());
  ASSERT_NE(BodyHTML().find(u"<li>y</li>"), String::npos) << StringToUTF8(BodyHTML());
  editor->Undo();
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
  Paint();
  ExpectAWholePassAgrees();
}

// A key that removes a right-floated picture from a centred line after a
// rule: the picture's band stood in the map of the division around the
// heading too, which a layout of the heading alone takes in again; the line
// is centred in the whole width, not in the width beside the picture gone.
TEST_F(LocalRelayoutTest, RemovingAFloatCentresItsLineInTheWholeWidth) {
  const struct {
    const char* Name;
    const char16_t* Text;
    int Offset;
    uint16_t Key;
    const char16_t* Typed;
  } cases[] = {
      {"Delete after the text before it", u"itQ", -1, vkDelete, u""},
      {"Backspace before the text after it", u".", 0, vkBack, u"\b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(
        u"<div style=\"text-align:center\"><h2 style=\"line-height:150%;\"><hr><i>itQ<u><img align=\"right\" "
        u"height=\"40\" src=\"x.png\" width=\"20\">.<a href=\"https://example.org/x\">link</a>lx</u></i></h2>"
        u"<p>para one</p></div>");
    form->Show();
    editor->SetFocus();
    Paint();
    const String before = BodyHTML();
    CaretInto(TextOf(c.Text), c.Offset);
    HP().KeyPress(form.get(), c.Key, {}, c.Typed);
    ASSERT_EQ(BodyHTML().find(u"<img"), String::npos) << StringToUTF8(BodyHTML());
    ExpectAgreesThenUndoGivesBack(before);
  }
}

// A paste of paragraphs in the middle of a flat body, its Undo and its
// Redo: the Undo frees the pasted blocks, whose runs leave the body's chain
// of runs, and puts the paragraph back in their place. The lines before and
// after stay in order, so the paint after each finds the runs in view by a
// search over the lines: it looks at as many lines among 2,000 paragraphs
// as among 200 (a check of the order walks them all). The painted damage
// is a whole paint's, the boxes a whole layout's.
TEST_F(LocalRelayoutTest, APasteItsUndoAndItsRedoKeepTheLinesInOrder) {
  const String fragment = u"<p>a b c</p>\n<p>d e</p>\n<p>f g h</p>\n";
  const int sizes[2] = {200, 2000};
  const char* const steps[3] = {"paste", "undo", "redo"};
  int64_t looked[2][3] = {};
  for (int size = 0; size < 2; ++size) {
    const int blocks = sizes[size];
    SCOPED_TRACE("blocks " + std::to_string(blocks));
    String body = u"<style>p{margin:6px 0}</style>";
    for (int i = 0; i < blocks; ++i) body += u"<p>w w w w w w w w</p>\n";
    LoadBody(body);
    Paint();
    const String loaded = BodyHTML();
    TTextElement* t = TextAt(blocks, 1);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    Paint();
    String pasted;
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(steps[step]);
      const int layouts = Doc()->Layouts;
      if (step == 0) editor->AddHTMLAtCursor(fragment);
      if (step == 1) editor->Undo();
      if (step == 2) editor->Redo();
      EXPECT_EQ(Doc()->Layouts, layouts);
      const int64_t before = LineOrderSteps;
      const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
      looked[size][step] = LineOrderSteps - before;
      Doc()->PictureChanged();
      const std::vector<uint32_t> whole = Pixels(Paint());
      ASSERT_FALSE(whole.empty());
      EXPECT_TRUE(damaged == whole) << "the painted damage differs from a whole repaint";
      if (step == 0) {
        pasted = BodyHTML();
      } else {
        // The Undo gives back the page as loaded, the Redo the pasted one.
        EXPECT_TRUE(BodyHTML() == (step == 1 ? loaded : pasted)) << "the page differs after the " << steps[step];
      }
      if (size == 0) {
        ExpectAWholePassAgrees();
        // The whole pass forgot the order: the paint works it out again
        // before the next step.
        Paint();
      }
    }
  }
  for (int step = 0; step < 3; ++step)
    EXPECT_EQ(looked[1][step], looked[0][step]) << steps[step] << ": " << looked[0][step] << " then " << looked[1][step];
}

// The blocks a paste adds make a run for every word, all at once, and the
// paste undone frees them all at once: they come from one pool, not from a
// heap block each that the Undo would free one by one (and the C library's
// allocator then merge). The four paragraphs more of a paste of nine than
// of one of five make fewer heap blocks than they hold words (a heap block
// for every run would be several per word). The first pasted paragraph
// joins the caret's and is laid out on the heap, as any edit's runs are.
// The boxes are a whole layout's, and the Undo gives the page back.
TEST_F(LocalRelayoutTest, TheBlocksAPasteAddsTakeTheirRunsFromOnePool) {
  const int pasted[2] = {5, 9};
  constexpr int kWords = 30;
  int64_t heap[2] = {};
  LoadBlocks(200, false);
  const String loaded = BodyHTML();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("paragraphs " + std::to_string(pasted[i]));
    String fragment;
    for (int p = 0; p < pasted[i]; ++p) {
      fragment += u"<p>";
      for (int w = 0; w < kWords; ++w) fragment += u"word ";
      fragment += u"</p>\n";
    }
    TTextElement* t = TextAt(200, 1);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->LastChar() + 1, true, false);
    Paint();
    const int64_t before = NodePoolHeapObjects();
    editor->AddHTMLAtCursor(fragment);
    heap[i] = NodePoolHeapObjects() - before;
    ExpectAgreesThenUndoGivesBack(loaded);
  }
  EXPECT_LT(heap[1] - heap[0], (pasted[1] - pasted[0]) * kWords) << heap[0] << " then " << heap[1];
}

#include "htmlpars/nodepoolstats.h"
// Delete joining the last paragraph to the one before and its Undo, again
// and again on a long page, as a user deletes and undoes: each key frees a
// paragraph's runs and makes as many again. From the second round on, the
// runs (and the other small objects) of a key and of its Undo take the
// blocks the one before freed instead of asking the C library for new
// ones; the pages and the caret come back as they were each time.
TEST_F(LocalRelayoutTest, AKeyAndItsUndoReuseTheBlocksOfTheRunsTheyFree) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "flat");
    LoadBlocks(2000, nested);
    const String loaded = BodyHTML();
    struct TRound {
      int64_t Made, Taken;
    };
    std::vector<TRound> keys, undos;
    for (int round = 0; round < 3; ++round) {
      CaretInto(ObjectAs<TTextElement>(ByTag(u"p", 1998)->GetChild(0)), -1);
      const int caret = editor->GetAbsoluteCaretPosition();
      Paint();
      int64_t made = NodePoolHeapObjects(), taken = NodePoolHeapBlocksTaken();
      editor->DeleteChar(editor->Current(), editor->Caret.CurrentChar);
      keys.push_back({NodePoolHeapObjects() - made, NodePoolHeapBlocksTaken() - taken});
      ASSERT_TRUE(BodyHTML() != loaded) << "the key changed nothing";
      Paint();
      made = NodePoolHeapObjects();
      taken = NodePoolHeapBlocksTaken();
      editor->Undo();
      undos.push_back({NodePoolHeapObjects() - made, NodePoolHeapBlocksTaken() - taken});
      EXPECT_TRUE(BodyHTML() == loaded) << "the Undo left a change";
      EXPECT_EQ(editor->GetAbsoluteCaretPosition(), caret);
      Paint();
    }
    ExpectAWholePassAgrees();
    for (size_t i = 1; i < keys.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(i));
      // Two paragraphs of 8 words: a run for each word and space at least.
      EXPECT_GE(undos[i].Made, 30);
      EXPECT_LE(keys[i].Taken * 4, keys[i].Made) << "of " << keys[i].Made << " objects of the key";
      EXPECT_LE(undos[i].Taken * 4, undos[i].Made) << "of " << undos[i].Made << " objects of the Undo";
    }
  }
}

// A list item unlisted after a table that stands at the left, at the end
// of the body: the paragraph it becomes stands where the table does, on a
// line placed as the table's, with no whole layout; the boxes are a whole
// layout's, and Undo gives the page back, laid out in place too. A table
// placed otherwise (centred, a float beside it) leaves the block to a
// whole layout, which the boxes still agree with.
TEST_F(LocalRelayoutTest, AnItemUnlistedAfterATableStandsWhereTheTableDoes) {
  const struct {
    const char* Name;
    const char16_t* Page;
    bool Local;
  } cases[] = {
      {"after a table", u"<p>x</p><table border=\"1\"><tr><td>a</td><td>b</td></tr></table><ul><li>item</li></ul>",
       true},
      {"with margins", u"<style>p,ul{margin:8px 0}</style><p>x</p><table><tr><td>a</td></tr></table>"
                       u"<ol><li>item</li></ol>", true},
      {"one item of two", u"<table><tr><td>a</td></tr></table><ul><li>item</li><li>two</li></ul>", true},
      {"a table with a left margin, a paragraph with its own",
       u"<style>p{margin-left:12px}</style><table style=\"margin-left:20px\"><tr><td>a</td></tr></table>"
       u"<ul><li>item</li></ul>", true},
      {"a centred table", u"<table style=\"margin:0 auto\"><tr><td>a</td></tr></table><ul><li>item</li></ul>", false},
      {"a float beside the table",
       u"<p><img align=\"left\" src=\"x.png\" width=\"20\" height=\"60\">x</p><table><tr><td>a</td></tr></table>"
       u"<ul><li>item</li></ul>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    CaretInto(TextOf(u"item"), 2);
    const String before = BodyHTML();
    RelayoutRefusal = {};
    const TCost cost = Cost([&] { editor->UnListSelection(); });
    ASSERT_NE(BodyHTML().find(u"<p>item</p>"), String::npos) << StringToUTF8(BodyHTML());
    if (c.Local) {
      EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                                 << RelayoutRefusal.Line;
    }
    Paint();
    ExpectAWholePassAgrees();
    RelayoutRefusal = {};
    const TCost undo = Cost([&] { editor->Undo(); });
    EXPECT_EQ(BodyHTML(), before);
    if (c.Local) {
      EXPECT_EQ(undo.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                                 << RelayoutRefusal.Line;
    }
    Paint();
    ExpectAWholePassAgrees();
  }
}

// A string added at the caret (what a template field or a paste of plain
// words puts in) lays out the caret's block, not the page: inside a text,
// at its start (a new text before it), with changes tracked (a new text
// marked as added, the caret text split around it) and in a list item.
// The boxes are a whole layout's, and Undo gives the page back.
TEST_F(LocalRelayoutTest, AStringAddedAtTheCaretLaysOutItsBlock) {
  const String page = u"<p>one two</p><ul><li>item</li></ul><p>last words here</p>";
  const struct {
    const char* Name;
    const char16_t* Text;
    int Offset;
    bool Tracked;
    String Added;
  } cases[] = {
      {"inside a text", u"one two", 3, false, u"ab c"},
      {"at a text's start", u"last words here", 0, false, u"ab c"},
      {"tracked, inside a text", u"last words here", 4, true, u"ab c"},
      {"in a list item", u"item", 2, false, u"ab c"},
      {"blanks and a word that wrap the line", u"one two", -1, false, String(60, u' ') + u"wrapped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    editor->fTrackChanges = c.Tracked;
    ExpectAKeyAtLaysOutNoWholePage(page, c.Text, c.Offset, [&] { editor->AddString(c.Added); });
  }
  editor->fTrackChanges = false;
}

// Undo and Redo of a Backspace inside an inline element put the element
// back freshly parsed, with no boxes of its own: the block whose lines
// hold it is laid out, not the page, whether the lines keep their height
// or one wraps (what follows moves). The boxes are a whole layout's after
// the key, its Undo and its Redo.
TEST_F(LocalRelayoutTest, AnInlineElementPutBackLaysOutItsBlock) {
  const struct {
    const char* Name;
    const char16_t* Page;
    const char16_t* Text;
  } cases[] = {
      {"a span", u"<p>a <span>bold</span> b</p><p>next</p>", u"bold"},
      {"an italic in a bold", u"<p>a <b>x <i>bold</i></b> b</p><p>next</p>", u"bold"},
      {"a link in a list item", u"<ul><li>a <a href=\"#x\">bold</a></li><li>two</li></ul><p>next</p>", u"bold"},
      {"a span in a cell",
       u"<table border=\"1\" style=\"width:200px\"><tr><td>a <span>bold</span></td><td>b</td></tr></table><p>next</p>",
       u"bold"},
      {"a span whose line unwraps",
       u"<p style=\"width:120px\">aa <span>w w w w w w w</span> bb</p><p>next</p>", u"w w w w w w w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    Paint();
    CaretInto(TextOf(c.Text), 2);
    const String before = BodyHTML();
    String after;
    const std::function<void()> steps[] = {[&] { editor->DeletePreviousChar(); }, [&] { editor->Undo(); },
                                           [&] { editor->Redo(); }};
    const char* const names[] = {"backspace", "undo", "redo"};
    for (size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE(names[i]);
      RelayoutRefusal = {};
      const TCost cost = Cost(steps[i]);
      EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                                 << RelayoutRefusal.Line;
      if (i == 0) after = BodyHTML();
      EXPECT_EQ(BodyHTML(), i == 1 ? before : after);
      Paint();
      ExpectAWholePassAgrees();
    }
  }
}

// A press into an empty cell gives the cell a no-break space for the caret:
// the cell is styled and laid out in place, with no whole layout, whether
// the row keeps its height (a taller cell beside) or grows and moves what
// follows the table; the boxes are a whole layout's.
TEST_F(LocalRelayoutTest, APressIntoAnEmptyCellLaysOutNoWholePage) {
  const struct {
    const char* Name;
    const char16_t* Body;
  } pages[] = {
      {"beside a taller cell", u"<p>before</p><table border=\"1\"><tr><td>a<br>b<br>c</td><td id=\"e\"></td></tr>"
                               u"</table><p>after</p>"},
      {"alone in its row", u"<p>before</p><table border=\"1\"><tr><td>a</td></tr><tr><td id=\"e\"></td></tr>"
                           u"</table><p>after</p><p>last</p>"},
      {"above a spanning cell", u"<table border=\"1\"><tr><td>a</td><td id=\"e\"></td></tr><tr><td colspan=\"2\">"
                                u"b</td></tr></table><p>after<br>break</p>"},
  };
  form->Show();
  editor->SetFocus();
  for (const auto& c : pages) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Body);
    Paint();
    TElement* cell = nullptr;
    for (TElement* e = Doc()->NextElement(); e && !cell; e = e->NextElement())
      if (e->GetAttribute(u"id") == u"e") cell = e;
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->Count(), 0);
    THtLineBlock* run = cell->FirstRun();
    ASSERT_NE(run, nullptr);
    const TRectF box = run->RealRect();
    const float x = (box.Left + box.Right) / 2, y = (box.Top + box.Bottom) / 2;
    RelayoutRefusal = {};
    const TCost cost = Cost([&] { HP().MouseDown(form.get(), mbLeft, x, y); });
    HP().MouseUp(form.get(), mbLeft, x, y);
    ASSERT_EQ(cell->Count(), 1);
    EXPECT_EQ(cell->GetChild(0)->InnerText(), u"\u00A0");
    EXPECT_EQ(editor->Current(), cell->GetChild(0));
    EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                               << RelayoutRefusal.Line;
    ExpectAWholePassAgrees();
  }
}

// Drawing a table: each move with the button down goes to the drawn table
// being sized, which the page's move handling lays out; the editor lays the
// page out no second time.
TEST_F(LocalRelayoutTest, ATableDrawMoveLaysOutThePageOnce) {
  LoadBody(u"<p>abcd</p><p>after</p>");
  form->Show();
  editor->SetFocus();
  Paint();
  editor->NewTableCols = 2;
  editor->NewTableRows = 1;
  editor->SetTableDrawMode(true);
  HP().MouseDown(form.get(), mbLeft, 40, 8);
  TElement* table = ByTag(u"table");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Doc()->SizingElement, table);
  Paint();
  for (const float x : {120.0f, 180.0f, 240.0f}) {
    SCOPED_TRACE(x);
    const TCost cost = Cost([&] { HP().MouseMove(form.get(), x, 30, {ssLeft}); });
    EXPECT_EQ(cost.Layouts, 1);
    Paint();
    ExpectAWholePassAgrees();
  }
  HP().MouseUp(form.get(), mbLeft, 240, 30);
  EXPECT_FALSE(editor->TableDrawMode());
  ExpectAWholePassAgrees();
}

// Text pasted or dropped where the caret stands on no text (at a picture,
// at a line break) becomes a text of its own beside it: the refresh of
// the caret's block styles it with the block, so the style work is the
// same amid 2,000 paragraphs as amid 20 (a whole style pass of the page
// made it grow with the page). Plain text, and text leading blocks. The
// boxes are a whole layout's and the Undo gives the page back.
TEST_F(LocalRelayoutTest, TextPastedBesideAPictureOrABreakStylesItsBlockAlone) {
  const struct {
    const char* Name;
    const char16_t* Fragment;
    const char16_t* Text;  // what the page holds after
  } fragments[] = {
      {"plain text", u"xyz", u"xyz"},
      {"text leading a block", u"lead<p>block</p>", u"lead"},
  };
  const struct {
    const char* Name;
    const char16_t* Block;
    const char16_t* Tag;  // the element the caret stands on
  } places[] = {
      {"at a picture", u"<p>ab<img src=\"x.png\" width=\"8\" height=\"8\"></p>", u"img"},
      {"at a line break", u"<p>ab<br>cd</p>", u"br"},
  };
  for (const auto& f : fragments)
    for (const auto& at : places) {
      SCOPED_TRACE(std::string(f.Name) + " " + at.Name);
      int64_t work[2] = {0, 0};
      for (int size = 0; size < 2; ++size) {
        const int blocks = size == 0 ? 20 : 2000;
        LoadAmidParagraphs(blocks, at.Block);
        TElement* e = ByTag(at.Tag);
        ASSERT_NE(e, nullptr);
        editor->CarettoElement(e, 1, true, false);
        ASSERT_EQ(editor->Current(), e);
        const String before = BodyHTML();
        const int64_t styles = TElement::StylesComputed;
        editor->AddHTMLAtCursor(f.Fragment);
        work[size] = TElement::StylesComputed - styles;
        EXPECT_NE(Doc()->Body()->InnerText().find(f.Text), String::npos);
        if (size == 0) {
          ExpectAWholePassAgrees();
          ExpectAgreesThenUndoGivesBack(before);
        }
      }
      EXPECT_LE(work[1], work[0]) << "style work " << work[0] << " then " << work[1];
    }
}

// Backspace inside a paragraph's text takes the character out and lays the
// block out again, as typing one does: the style work is the same amid
// 2,000 paragraphs as amid 20 (a style pass of the whole page made it grow
// with the page). A letter, a character of two UTF-16 units, and the last
// character of a paragraph, which leaves a no-break space. The boxes are a
// whole layout's and the Undo gives the page back.
TEST_F(LocalRelayoutTest, BackspaceInATextStylesNoOtherBlock) {
  const struct {
    const char* Name;
    const char16_t* Block;
    int Offset;  // the caret's place in the block's text
    const char16_t* Text;  // the text after the key
  } cases[] = {
      {"a letter", u"<p>abc def</p>", 5, u"abc ef"},
      {"a character of two units", u"<p>ab\U0001F600cd</p>", 4, u"abcd"},
      {"the paragraph's only character", u"<p>x</p>", 1, u"\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int64_t work[2] = {0, 0};
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 20 : 2000;
      LoadAmidParagraphs(blocks, c.Block);
      auto* t = ObjectAs<TTextElement>(ByTag(u"p", blocks / 2)->GetChild(0));
      ASSERT_NE(t, nullptr);
      CaretInto(t, c.Offset);
      const String before = BodyHTML();
      const int64_t styles = TElement::StylesComputed;
      editor->DeletePreviousChar();
      work[size] = TElement::StylesComputed - styles;
      EXPECT_EQ(t->Text(), c.Text);
      if (size == 0) ExpectAgreesThenUndoGivesBack(before);
    }
    EXPECT_LE(work[1], work[0]) << "style work " << work[0] << " then " << work[1];
  }
}

// Keys in a box of a set height that scrolls its content, where the key
// makes the content pass the box's height or fall back within it: the
// vertical bar comes or goes, and the content is laid out again in the
// width the bar leaves, as a layout of the page does. The box stays as it
// stands, so nothing outside it moves: a menu fixed to the view and a box
// in the page's flow, the latter holding a paragraph that wraps otherwise
// beside the bar (its lines and height change with it). No whole layout;
// the boxes and the box's scroll extent a whole layout's; the damage
// painted a whole repaint's; Undo exact.
TEST_F(LocalRelayoutTest, KeysThatBringOrTakeAScrollersBarLayOutItsContentInPlace) {
  const String style =
      u"<style>p{margin:6px 0} #m p{margin:0;height:20px} #m p.w{height:auto} #m p.t{height:40px}</style>";
  const String fixed = u"position:fixed;top:0;left:0;width:200px;height:100px;overflow-y:auto";
  const String inFlow = u"width:100px;height:100px;overflow-x:hidden;overflow-y:auto";
  // Items of 20 pixels after Lead, then Tail, in the box's one child.
  const auto page = [&](const String& Box, int Items, const char16_t* Lead = u"", const char16_t* Tail = u"") {
    String items = Lead;
    for (int i = 1; i <= Items; ++i) items += u"<p>m" + IntToStr(i) + u"</p>";
    return style + u"<p>a</p><div id=\"m\" style=\"" + Box + u"\"><div>" + items + Tail + u"</div></div><p>z</p>";
  };
  // One line in the box's 100 pixels, two beside a bar.
  const char16_t* wraps = u"<p class=\"w\">aaaaaaaa bbb</p>";
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    bool Enter;  // at the text's end; else Backspace at its start
  } cases[] = {
      {"a fixed menu, its bar coming", page(fixed, 5), u"m5", true},
      {"a fixed menu, its bar going", page(fixed, 6), u"m6", false},
      {"a box in the flow, its bar coming", page(inFlow, 3, wraps, u"<div style=\"height:6px\"></div>"), u"m3", true},
      {"a box in the flow, its bar going", page(inFlow, 3, wraps, u"<p class=\"t\">t</p>"), u"t", false},
  };
  const auto press = [&](uint16_t Key) {
    char16_t ch = 0;
    editor->KeyDown(Key, ch, {});
    editor->KeyUp(Key, ch, {});
  };
  const auto bar = [&] {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == u"m") return e->OverflowData && e->OverflowData->VVisible;
    return false;
  };
  const auto expectPaintAsWhole = [&] {
    const std::vector<uint32_t> damaged = Pixels(HP().PaintFormDamage(form.get()));
    Doc()->PictureChanged();
    EXPECT_TRUE(damaged == Pixels(Paint())) << "the painted damage differs from a whole repaint";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(c.Page);
    form->SetFocused(editor);
    Paint();
    TTextElement* t = TextOf(c.Text);
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, c.Enter ? t->LastChar() + 1 : t->FirstChar(), true, false);
    Paint();
    const String before = BodyHTML();
    const bool barBefore = bar();
    const std::string extentBefore = ScrollExtent(Doc());
    RelayoutRefusal = {};
    const TCost cost = Cost([&] { press(c.Enter ? vkReturn : vkBack); });
    std::printf("%s -> %s\n", extentBefore.c_str(), ScrollExtent(Doc()).c_str());
    {
      auto show = [&](const char* W) {
        std::istringstream in(BoxDump(Doc(), true));
        std::string l;
        while (std::getline(in, l))
          if (l.find("run div at (0,0)") != std::string::npos || l.find("div#m") != std::string::npos)
            std::printf("  %s: %s\n", W, l.c_str());
      };
      show("key");
      Doc()->Recalc();
      show("recalc1");
      Doc()->Recalc();
      show("recalc2");
    }
    EXPECT_NE(BodyHTML(), before);
    EXPECT_NE(bar(), barBefore) << "the key should bring or take the bar";
    EXPECT_EQ(cost.Layouts, 0) << (RelayoutRefusal.Function ? RelayoutRefusal.Function : "refresh") << ":"
                               << RelayoutRefusal.Line;
    expectPaintAsWhole();
    const std::string extent = ScrollExtent(Doc());
    ExpectAWholePassAgrees();
    EXPECT_EQ(extent, ScrollExtent(Doc()));
    Paint();
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_EQ(bar(), barBefore);
    expectPaintAsWhole();
    EXPECT_EQ(extentBefore, ScrollExtent(Doc()));
    ExpectAWholePassAgrees();
    EXPECT_EQ(extentBefore, ScrollExtent(Doc()));
    form->SetFocused(nullptr);
  }
}

// Enter in a paragraph held by a note inside a table cell (a documentation
// table's "new in version" note): the move after the split gives up at the
// cell, whose row takes the tallest cell's height, having moved nothing
// outside it; the table is laid out in place and what follows it moves.
// The row growing, the row kept by a taller cell beside, and a split that
// narrows the cell's widest line, so that the columns change. No whole
// layout; the boxes a whole layout's; Undo exact.
TEST_F(LocalRelayoutTest, EnterInANoteInATableCellLaysOutTheTableInPlace) {
  const String style = u"<style>p{margin:6px 0} td p{margin:0} div.v{margin:4px 0}</style>";
  const auto table = [&](const char16_t* Width, const char16_t* Beside) {
    return style + u"<p>a</p><table border=\"1\"" + Width + u"><tr><td><div class=\"v\"><p>New in version 3.2.</p>" +
           u"</div></td><td>" + Beside + u"</td></tr><tr><td>y</td><td>y</td></tr></table><p>z</p>";
  };
  const char16_t* full = u" width=\"100%\"";
  const struct {
    const char* Name;
    String Page;
    int Offset;  // characters from the text's start; -1 its end
    bool Local;
  } cases[] = {
      {"at the note's end, the row growing", table(u"", u"x"), -1, true},
      {"at the note's end, a taller cell beside", table(u"", u"<p>x</p><p>x</p><p>x</p><p>x</p>"), -1, true},
      {"in the note's middle, the columns following", table(full, u"x"), 7, true},
      // The table sized by its columns narrows: its line is placed again.
      {"in the note's middle, the table narrowing", table(u"", u"x"), 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyAtLaysOutNoWholePage(
        c.Page, u"New in version 3.2.", c.Offset,
        [&] {
          char16_t ch = 0;
          uint16_t key = vkReturn;
          editor->KeyDown(key, ch, {});
          key = vkReturn;
          editor->KeyUp(key, ch, {});
        },
        c.Local);
  }
}

// Backspace at the start of a block that joins across parents on a page of
// a documentation theme: a menu fixed to the view that scrolls, a hidden
// bar of links, the text in a flex row, a footer after it. Each key lays
// out no whole page, the boxes are a whole layout's, and so after its Undo.
// Backspace at the start of the text's heading joins the first block of
// the hidden bar into the menu's last item: the bar has no boxes, so the
// item alone is laid out, whether the bar keeps blocks or goes. Backspace
// at the start of a definition's first paragraph joins it into the term:
// the term and the definition, all the list holds, are laid out again,
// the paragraph that becomes the definition's first styled as one (the
// rule takes its top margin). Where the definition goes with it the term
// ends the list anew, and the page is still laid out whole. Backspace at
// the footer's start takes out the empty clearing block that ends the
// text: the section left, the whole flow of the text's block, is laid out
// again there.
TEST_F(LocalRelayoutTest, JoinsAcrossParentsOnAThemedPageLayOutNoWholePage) {
  const String style =
      u"<style>body{margin:0 1em} p{margin:6px 0} h1{margin:0 0 8px} h3{margin:10px 0 0} ul{margin:6px 0}"
      u" .nav{position:fixed;top:0;left:0;width:100%;height:40px}"
      u" .menu{position:fixed;top:0;left:0;width:300px;height:100%;overflow-y:auto}"
      u" .bar{display:none} .document{display:flex} .wrapper{float:left;width:100%} .text{padding:0 0 30px}"
      u" .footer{line-height:150%;margin-top:-2em;text-align:right;margin-right:10px;padding:9px 0}"
      u" dd{margin:3px 0 10px 30px} dd>:first-child{margin-top:0} .clearer{clear:both}</style>";
  const auto page = [&](const String& Bar, const String& Definition = u"<p>defined</p><p>more</p>",
                         const String& Clearer = String()) {
    return style +
           u"<div class=\"nav\"><div class=\"menu\"><div><h3>This Page</h3><ul><li>Report a Bug</li>"
           u"<li><a href=\"y\">Show Source</a></li></ul></div></div></div><div class=\"bar\">" + Bar +
           u"</div><div class=\"document\"><div class=\"wrapper\"><div class=\"text\"><section><h1>Title</h1>"
           u"<p>para one</p><dl><dt>term</dt><dd>" + Definition + u"</dd></dl></section>" + Clearer +
           u"</div></div></div><div class=\"footer\">footer text</div>";
  };
  const String links = u"<h3>Navigation</h3><ul><li>index</li></ul>";
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    bool Local;
  } rows[] = {
      {"a hidden bar's heading into a fixed menu's item", page(links), u"Title", true},
      {"a hidden bar's only heading into a fixed menu's item", page(u"<h3>Navigation</h3>"), u"Title", true},
      {"a definition's first paragraph into its term", page(links), u"defined", true},
      {"a definition's only paragraph into its term", page(links, u"<p>defined</p>"), u"defined", false},
      {"the empty clearing block ending the text, from the footer",
       page(links, u"<p>defined</p><p>more</p>", u"<div class=\"clearer\"></div>"), u"footer text", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, r.Text, 0, [&] { editor->DeletePreviousChar(); }, r.Local);
  }
}

// Backspace at the start of a block that is the first and only one of its
// holders (a code block's pre in its two wrappers, a definition's only
// paragraph) joins it into the block before, in another parent, and the
// holders it empties go. The run from the block that took the text to the
// holder that went is laid out again between the lines of the others: the
// holder's line, freed with it, told the margin the next block met. No
// whole layout, the boxes a whole layout's, and Undo puts both back.
TEST_F(LocalRelayoutTest, BackspaceEmptyingTheHolderOfTheBlockItJoinsLaysOutNoWholePage) {
  const String style = u"<style>p{margin:6px 0} h2{margin:12px 0 4px} .hl{margin:1em 0} .hl6{margin:6px 0}"
                       u" pre{margin:0;padding:5px}"
                       u" dd{margin:3px 0 10px 30px} dl{margin:0 0 12px}</style>";
  const String code = u"<div class=\"hl\"><div><pre><span></span>x = 1\ny = 2</pre></div></div>";
  const String pre = u"x = 1\ny = 2";
  // Local: where the joined block's bottom margin, unlike the holder's,
  // meets one passing up or out of a section, the page is laid out.
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    bool Local;
  } cases[] = {
      {"a pre before a paragraph", u"<section><h2>s</h2><p>intro</p>" + code + u"<p>after</p></section><p>z</p>",
       pre.c_str(), true},
      {"a definition's only paragraph into its term",
       u"<section><h2>s</h2><dl><dt>sig</dt><dd><p>defined</p></dd></dl><p>after</p></section><p>z</p>", u"defined",
       true},
      {"a definition's only paragraph last of its list",
       u"<section><h2>s</h2><dl><dt>sig</dt><dd><p>defined</p></dd></dl></section><p>z</p>", u"defined", true},
      {"a pre of the paragraph's margins last of its section",
       u"<section><section><h2>s</h2><p>intro</p><div class=\"hl6\"><div><pre>x = 1\ny = 2</pre></div></div></section>"
       u"</section><p>z</p>",
       pre.c_str(), true},
      {"a pre before a section",
       u"<section><h2>s</h2><p>intro</p>" + code + u"<section><h2>next</h2><p>n</p></section></section><p>z</p>",
       pre.c_str(), false},
      {"a pre last of its section", u"<section><section><h2>s</h2><p>intro</p>" + code + u"</section></section><p>z</p>",
       pre.c_str(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyLaysOutNoWholePage(style + c.Page, c.Text, false, [&] { editor->DeletePreviousChar(); }, c.Local);
  }
}

// A rule put in a cell, and its Undo, before a later table whose cells
// span its head and body and hold a floated picture: the later table is
// moved down and back in place, its rows the heights a whole layout gives.
TEST_F(LocalRelayoutTest, ARuleInACellAndItsUndoMoveALaterTableAsAWholeLayoutPlacesIt) {
  const String page =
      u"<blockquote></blockquote><div><h2></h2><p style=\"line-height:150%;direction:rtl;\"><br>&nbsp;</p>"
      u"<h2>hea</h2>link<table><tbody><tr><td id=\"c\" style=\"vertical-align:middle;\"><br>&nbsp;</td></tr>"
      u"<tr><td>&nbsp;</td></tr></tbody></table><li><h5></h5></li><li><hr></li><li></li><li></li>"
      u"<li style=\"line-height:150%;direction:rtl;\">&nbsp;</li><li style=\"line-height:150%;direction:rtl;\">n"
      u"<table><thead><tr><th>&nbsp;</th></tr></thead></table>x</li>"
      u"<p style=\"line-height:150%;direction:rtl;\">vfnxwordvab cfnx</p><table border=\"1\"><thead><tr>"
      u"<td rowspan=\"3\">&nbsp;</td><td></td></tr></thead><tbody><tr><td rowspan=\"2\">"
      u"<img height=\"40\" style=\"float:left\"></td></tr><tr></tr></tbody></table></div>";
  LoadBody(page);
  Paint();
  const String before = BodyHTML();
  auto* t = ObjectAs<TTextElement>(ByTag(u"td")->GetChild(1));
  ASSERT_NE(t, nullptr);
  CaretInto(t, 0);
  ASSERT_NE(editor->AddHR(), nullptr);
  ExpectAgreesThenUndoGivesBack(before);
}

// A picture floated in a cell that spans two body rows sizes them alike
// wherever the table stands: below blocks of fractional heights, and moved
// down in place by a rule put in a cell of an earlier table, then back by
// its Undo. The rows share what the cell needs beyond the first row's own
// height (29 px), each a rounded half: a cell height read a fraction short
// of the picture's would round the first share down.
TEST_F(LocalRelayoutTest, AFloatInASpanningCellSizesItsRowsAlikeWhereverTheTableStands) {
  const auto page = [](const String& Above) {
    return u"<div style=\"height:32px\"></div><div><table><tr><td>x</td></tr></table>" + Above +
           u"<table border=\"1\"><thead><tr><td style=\"height:3px\"></td></tr></thead><tbody><tr>"
           u"<td rowspan=\"2\"><img height=\"40\" style=\"float:left\"></td><td><div style=\"height:11px\"></div>"
           u"</td></tr><tr></tr></tbody></table></div>";
  };
  const char16_t* aboves[] = {u"", u"<div style=\"height:17.37px\"></div>",
                              u"<div style=\"height:415.84px\"></div>", u"<div style=\"height:20000.13px\"></div>"};
  // The spanning cell's two rows, after the table's head row and the
  // earlier table's row.
  const auto rows = [&] {
    return std::make_pair(ByTag(u"tr", 2)->OuterRect.Height(), ByTag(u"tr", 3)->OuterRect.Height());
  };
  const auto shared = std::make_pair(28.0f, 14.0f);
  for (const char16_t* above : aboves) {
    SCOPED_TRACE(StringToUTF8(above));
    LoadBody(page(above));
    Paint();
    EXPECT_EQ(rows(), shared);
    const String before = BodyHTML();
    CaretInto(TextOf(u"x"), 0);
    ASSERT_NE(editor->AddHR(), nullptr);
    EXPECT_EQ(rows(), shared);
    ExpectAgreesThenUndoGivesBack(before);
    EXPECT_EQ(rows(), shared);
  }
}

// Enter and Backspace beside floats on a page of a documentation theme:
// a note whose floated label sits beside its text, and a sidebar floated
// beside the paragraphs, a code block inside it. The boxes after each key
// are a whole layout's, and so after its Undo; the rows marked local lay
// out no whole page.
TEST_F(LocalRelayoutTest, KeysBesideFloatsLayOutNoWholePage) {
  const String style =
      u"<style>p{margin:6px 0} pre{margin:4px 0;padding:4px}"
      u" aside.footnote>span{float:left} aside.footnote>span:last-of-type{padding-right:0.5em}"
      u" aside.footnote>p{margin-left:2em} aside.footnote>p:last-of-type{margin-bottom:0}"
      u" aside.sidebar{float:right;width:40%;margin:0 0 0.5em 1em;padding:7px;border:1px solid}"
      u" p.sidebar-title{font-weight:bold}</style>";
  const String note =
      style + u"<p>before the note</p><aside class=\"footnote\"><span class=\"label\"><span>[</span><a href=\"#n\">1</a>"
              u"<span>]</span></span><p>The note's text.</p></aside><p>after the note</p>";
  const String sidebar =
      style + u"<h1>Title</h1><aside class=\"sidebar\"><p class=\"sidebar-title\">Side title</p>"
              u"<pre>side code one\nside code two</pre><p>side words</p></aside><p>first beside</p>"
              u"<p>second beside</p><pre>code beside</pre><p>below all</p>";
  // A note whose text runs on below its label, and its label after an
  // Enter (a paragraph put in) still ends above the text's end.
  const char16_t* noteText =
      u"The note's text, long enough to run on over a few lines below its label, so that the label grown by a"
      u" paragraph still ends beside it, and on for some more words after that.";
  const String longNote = style + u"<p>before the note</p><aside class=\"footnote\"><span class=\"label\"><span>[</span>"
                                  u"<a href=\"#n\">1</a><span>]</span></span><p>" + noteText +
                          u"</p></aside><p>after the note</p>";
  // A short sidebar beside a long paragraph that wraps on below it.
  const char16_t* wraps =
      u"the first paragraph beside, long enough to wrap on its narrowed lines past the sidebar's end, and on"
      u" beyond it at the full width of the page for a few more lines of words";
  const String shortSidebar = style +
                              u"<h1>Title</h1><aside class=\"sidebar\"><p class=\"sidebar-title\">Side title</p>"
                              u"</aside><p>" + wraps + u"</p><p>second below</p><pre>code below</pre>";
  const auto enter = [&] {
    char16_t ch = 0;
    uint16_t key = vkReturn;
    editor->KeyDown(key, ch, {});
    key = vkReturn;
    editor->KeyUp(key, ch, {});
  };
  const auto back = [&] { editor->DeletePreviousChar(); };
  const struct {
    const char* Name;
    const String& Page;
    const char16_t* Text;
    int Offset;
    bool Enter;
    bool Local;
  } rows[] = {
      // Where the floats before a paragraph end beside it, the block put in
      // after it is laid out against them and what follows moves down.
      {"Enter at the end of a paragraph the sidebar ends beside", shortSidebar, wraps, -1, true, true},
      {"Enter late in a paragraph the sidebar ends beside", shortSidebar, wraps, 150, true, true},
      // A float that grows within its parent's lines: the parent is laid
      // out in place around it.
      {"Enter at the end of a long note's floated label", longNote, u"]", -1, true, true},
      // Still the page's layout: the paragraph split early ends above the
      // sidebar's end, which then reaches what follows it; the sidebar
      // reaching past the paragraph; a float that grows (the label, the
      // sidebar taking a block, the label past a short note's text)
      // changes the lines its band reaches.
      {"Enter early in a paragraph the sidebar ends beside", shortSidebar, wraps, 20, true, false},
      {"Enter at the end of a paragraph the sidebar reaches past", sidebar, u"first beside", -1, true, false},
      {"Backspace at the start of a paragraph beside the sidebar", sidebar, u"second beside", 0, false, false},
      {"Enter at the end of a note's floated label", note, u"]", -1, true, false},
      {"Enter at the end of a sidebar's title", sidebar, u"Side title", -1, true, false},
      {"Enter at the end of a sidebar's last paragraph", sidebar, u"side words", -1, true, false},
      {"Enter in a sidebar's code block", sidebar, u"side code one\nside code two", 4, true, false},
      {"Backspace at the start of a sidebar's paragraph", sidebar, u"side words", 0, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    if (r.Enter)
      ExpectAKeyAtLaysOutNoWholePage(r.Page, r.Text, r.Offset, enter, r.Local);
    else
      ExpectAKeyAtLaysOutNoWholePage(r.Page, r.Text, r.Offset, back, r.Local);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Backspace at the start of a footer after the text of a documentation
// theme (the text in a floated column of a flex row): the empty block that
// clears the floats at the text's end joins nothing and goes, with the
// blank text before it that the key takes first. Where its
// line, of no height, stood after the section and the text's padding held
// the margins, its going moves nothing: no more runs are laid out where
// the section holds 200 paragraphs more. Where the section's last margin
// would pass out through the text, or the block cleared a float reaching
// below the section, more is laid out. The boxes are a whole layout's
// each time, and again after the Undo.
TEST_F(LocalRelayoutTest, AnEmptyClearingBlockTakenOutBeforeAFooterMovesNothing) {
  const String style =
      u"<style>body{margin:0 1em} p{margin:6px 0} .document{display:flex} .wrapper{float:left;width:100%}"
      u" .text{padding:0 0 30px} .bare{padding:0} .footer{margin-top:-2em;padding:9px 0} .clearer{clear:both}"
      u" .tall{float:left;width:40px;height:400px} dd{margin:3px 0 10px 30px}</style>";
  const struct {
    const char* Name;
    const char16_t* TextClass;
    const char16_t* Last;  // the section's last block
    bool Bounded;          // the key's runs do not grow with the section
    bool Local;
  } rows[] = {
      {"after a paragraph", u"text", u"<p>last</p>", true, true},
      {"after a definition whose margin passes out of the section", u"text", u"<dl><dt>t</dt><dd>d</dd></dl>", true,
       true},
      {"the section's margin passing out through the text", u"text bare", u"<dl><dt>t</dt><dd>d</dd></dl>", false,
       true},
      {"clearing a float that reaches below the section", u"text", u"<p><span class=\"tall\"></span>last</p>", false,
       false},
  };
  const auto backspace = [&] { editor->DeletePreviousChar(); };
  for (const auto& r : rows) {
    int64_t runs[2] = {};
    for (int size = 0; size < 2; ++size) {
      SCOPED_TRACE(std::string(r.Name) + (size ? " long" : " short"));
      String more;
      for (int i = 0; i < (size ? 200 : 2); ++i) more += u"<p>w w w w w w w w</p>";
      const String page = style + u"<div class=\"document\"><div class=\"wrapper\"><div class=\"" + r.TextClass +
                          u"\"><section><h1>Title</h1>" + more + r.Last +
                          u"</section>\n<div class=\"clearer\"></div></div></div></div>"
                          u"<div class=\"footer\">footer text</div>";
      ExpectAKeyAtLaysOutNoWholePage(page, u"footer text", 0, backspace, r.Local, &runs[size]);
    }
    if (r.Bounded) {
      EXPECT_LE(runs[1], runs[0]) << r.Name << ": runs " << runs[0] << " then " << runs[1];
    }
  }
}

// Backspace joins a paragraph of a fractional line height to the one
// before, at the top of a page of 1,220 px: the 60 lines after it move up
// by its height. They stood at sums past 512 px, where a float keeps fewer
// fractional digits, so the page's end moved in place comes out a few bits
// past or short of the whole pixel a whole layout sums. Neither may change
// the page's extent by a pixel: the document's, rounded up, nor the panel's,
// cut to whole pixels (what scrolls).
TEST_F(LocalRelayoutTest, APageEndMovedByAFractionStaysInItsWholePixel) {
  const struct {
    const char* Name;
    const char16_t* LineHeight;
  } cases[] = {
      {"the moved end a little past the pixel", u"13.33px"},
      {"the moved end a little short of the pixel", u"15.18px"},
  };
  String more;
  for (int i = 0; i < 60; ++i) more += u"<p>w w</p>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"<style>p{line-height:20px}</style><p>a0</p><p style=\"line-height:" + String(c.LineHeight) +
             u"\">b1</p>" + more);
    Paint();
    TTextElement* t = TextOf(u"b1");
    ASSERT_NE(t, nullptr);
    editor->CarettoElement(t, t->FirstChar(), true, false);
    EXPECT_EQ(Cost([&] { editor->DeletePreviousChar(); }).Layouts, 0);
    Paint();
    const int panelExtent = editor->GetContentHeight();
    ExpectAWholePassAgrees();
    Paint();
    EXPECT_EQ(Doc()->DocumentHeight, 1220);
    EXPECT_EQ(panelExtent, editor->GetContentHeight());
  }
}

// Nine columns share a table's 399 px: their widths sum to a few bits past
// 399 (a layout in place, summing them in another order, may land on
// it). The row's line is as wide as the row in whole pixels, not a
// pixel wider, or the two layouts disagree.
TEST_F(LocalRelayoutTest, ARowOfFractionalColumnsKeepsItsLineInItsWholeWidth) {
  String cells;
  for (int i = 0; i < 9; ++i) cells += u"<td>c" + IntToStr(i) + u"</td>";
  LoadBody(u"<div style=\"padding-left:1px\"><table style=\"width:100%\"><tr>" + cells + u"</tr></table></div>");
  Paint();
  TElement* tr = ByTag(u"tr", 0);
  ASSERT_NE(tr->SelfFlow, nullptr);
  EXPECT_NEAR(tr->CalcWidth(), 399.0f, 0.001f);
  EXPECT_EQ(tr->SelfFlow->Lines[0].Width, 399);
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A key in a cell of a centred table lays the table out in place where it
// stands; a whole layout lays it out at the start of its line and then
// centres it. Its columns share its width in fractions whose sum lands a
// hair above a whole pixel, which the table's width read back from its
// edges keeps or loses by where it stood: the row's line is still as wide
// as the row, 244 pixels, in both. No whole page is laid out, and the
// boxes are a whole layout's after the key and after its Undo.
TEST_F(LocalRelayoutTest, ARowsLineInACentredTableIsAsWideWhereverItWasLaidOut) {
  const auto table = [](const char16_t* First) {
    return u"<table border=\"1\" align=\"center\" style=\"width:246px\"><tr><td>" + String(First) +
           u"</td><td>bb</td><td>ccc dd</td><td>eeee</td><td>f gg hhh</td></tr></table><p>after</p>";
  };
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    std::function<void()> Key;
  } rows[] = {
      {"Enter at the end of a cell's text", table(u"a"), u"a", [&] { editor->SplitBlockAtCursor(true); }},
      {"an item lifted out of a list in a cell", table(u"<ul><li>a</li></ul>"), u"a",
       [&] { editor->DecreaseIdent(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, r.Text, -1, r.Key);
    TElement* row = ByTag(u"tr", 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->SelfFlow->Lines[0].Width, 244);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// An indent in a table nested in divisions puts the table's block in a
// quotation whose top margin passes up through the divisions to the
// outermost, which held none before: that division's box grows by it and
// what follows moves down. The run is laid out from that division's line,
// in place where a paragraph stands before it; the boxes are a whole
// layout's after the key and after its Undo.
TEST_F(LocalRelayoutTest, AMarginPassedUpToAnOuterDivisionGrowsItsBox) {
  const String nested = u"<div><div><div><div><div><table><tr><td>vfx</td></tr></table><h6></h6></div></div>"
                        u"<h3></h3></div></div></div><p>below</p>";
  const struct {
    const char* Name;
    String Page;
    bool Local;
  } rows[] = {
      {"after a paragraph", u"<p>above</p>" + nested, true},
      {"first in the body", nested, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, u"vfx", 2, [&] { editor->IncreaseIdent(); }, r.Local);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A list emptied, then the block around it changed and undone: the list
// read back empty has no flow of its own, its margins collapsing through
// it with those of the blocks around. The Undo that puts its item back
// lays it out in place, which parts them again: what follows the blocks
// around the list moves down by the item's line and the margin, as a
// whole layout places it, with no whole page laid out. The Redo empties
// the list again.
TEST_F(LocalRelayoutTest, AnItemPutBackInAListReadEmptyMovesWhatFollowsTheBlocksAroundIt) {
  const struct {
    const char* Name;
    const char16_t* Page;
  } rows[] = {
      {"in a quotation in a division", u"<p>x</p><div><blockquote><ol><li>.</li></ol></blockquote></div><p>after</p>"},
      {"in a division", u"<p>x</p><div><ol><li>.</li></ol></div><p>after</p>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    LoadBody(r.Page);
    Paint();
    const String before = BodyHTML();
    editor->DocChanged(ByTag(u"ol", 0), eopOther, true);
    ByTag(u"ol", 0)->SetInnerHTML(u"");
    editor->Refresh(true);
    const String emptied = BodyHTML();
    TElement* division = ByTag(u"div", 0);
    editor->DocChanged(division, eopOther, true);
    division->SetInnerHTML(division->InnerHTML() + u"<p>y</p>");
    editor->Refresh(true);
    ExpectAgreesThenUndoGivesBack(emptied);
    EXPECT_EQ(Cost([&] { editor->Undo(); }).Layouts, 0);
    EXPECT_EQ(BodyHTML(), before);
    Paint();
    ExpectAWholePassAgrees();
    editor->Redo();
    EXPECT_EQ(BodyHTML(), emptied);
    Paint();
    ExpectAWholePassAgrees();
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A declaration set on a selection that covers the whole of a quotation
// goes on the quotation, whose style is then cleared until a style pass;
// the block laid out again must hold the quotation, not only the item the
// selection stands in. A key before any paint (an item lifted out of its
// list in a cell) lays the quotation out in place: its margins stay, and
// neither command lays out the whole page.
TEST_F(LocalRelayoutTest, DeclarationsOnACoveredQuotationKeepItsMarginsForTheNextKey) {
  const String list = u"<table border=\"1\"><tr><td><ul><li>y</li></ul></td></tr></table>";
  const struct {
    const char* Name;
    String Page;
  } rows[] = {
      {"a quotation in a division", u"<div><p>x</p><blockquote>" + list + u"</blockquote></div>"},
      {"a quotation in bold text", u"<div><b><div>x</div><blockquote>" + list + u"</blockquote></b></div>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    LoadBody(r.Page);
    Paint();
    TTextElement* t = TextOf(u"y");
    ASSERT_NE(t, nullptr);
    TDocSelection* sel = Doc()->Selection;
    sel->StartPos = 1;
    sel->SetStartElement(t);
    sel->EndPos = 2;
    sel->SetEndElement(t);
    const TCost css = Cost([&] { editor->SetSelectionCSS(u"background-color: #eee"); });
    EXPECT_NE(ByTag(u"blockquote", 0)->GetAttribute(u"style"), String());
    sel->Clear();
    CaretInto(t, -1);
    if (!editor->IsFocused()) editor->SetFocus();
    const String before = BodyHTML();
    const TCost key = Cost([&] { HP().KeyPress(form.get(), 'M', {ssCtrl, ssShift}, String()); });
    EXPECT_NE(BodyHTML(), before);
    EXPECT_EQ(css.Layouts + key.Layouts, 0);
    ExpectAWholePassAgrees();
  }
}


// Enter at the end of a division's last child, where the division's last
// child loses its bottom margin and a generated block after the children
// clears them (a themed note). The new paragraph becomes the last child:
// it loses its margin and the one it follows gets its own back. The Undo
// lays the division's last child out again: the generated block's line
// after it stays (a run laid out at the flow's end once dropped it).
TEST_F(LocalRelayoutTest, EnterAtTheEndOfANotesLastChildLaysOutNoWholePage) {
  const String last = u"div.a>:last-child{margin-bottom:0}";
  const String after = u"div.a::after{display:block;content:'';clear:both}";
  const String style = u"<style>p{margin:6px 0} div.a{margin:10px 0;padding:4px} ";
  const String themed =
      u"p.t{display:inline;margin:0 10px 5px 0} p.t:after{content:':'} div.a p.t+p{display:inline} "
      u"div.a p{margin-bottom:5px}";
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
  } cases[] = {
      {"a last child that loses its margin", style + last + u"</style><div class=\"a\"><p>x</p></div><p>z</p>", u"x"},
      {"a generated clearing block after the children",
       style + after + u"</style><div class=\"a\"><p>x</p></div><p>z</p>", u"x"},
      {"both, the only child", style + last + after + u"</style><div class=\"a\"><p>x</p></div><p>z</p>", u"x"},
      {"both, after a title",
       style + last + after + u"</style><div class=\"a\"><p>t</p><p>x</p></div><p>z</p>", u"x"},
      {"both, the note last of the body", style + last + after + u"</style><p>z</p><div class=\"a\"><p>x</p></div>",
       u"x"},
      {"both, the title", style + last + after + u"</style><div class=\"a\"><p>t</p><p>x</p></div><p>z</p>", u"t"},
      {"a definition in a list after an inline title",
       style + last + after + themed +
           u"</style><div class=\"a\"><p class=\"t\">See</p><dl><dt>d</dt><dd><p>x</p></dd></dl></div><p>z</p>",
       u"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyAtLaysOutNoWholePage(c.Page, c.Text, -1, [&] {
      uint16_t key = vkReturn;
      char16_t ch = 0;
      editor->KeyDown(key, ch, {});
      editor->KeyUp(key, ch, {});
    });
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Undo and Redo of a command on a page of 20 and then of 200 paragraphs
// around one block: what they cost must not grow with the page.
class UndoRedoCostTest : public LocalRelayoutTest {
 protected:
  // Loads Block amid the paragraphs, lets Caret place the caret and runs
  // Command; then Undo and Redo must give back the page before and after
  // it, with a whole layout's boxes, and the counters Sample reads must
  // grow by the same on both pages. NoLayout: neither lays out the page.
  void ExpectTheSameCostOnBothPages(const String& Block, const std::function<void()>& Caret,
                                    const std::function<void()>& Command,
                                    const std::function<std::vector<int64_t>()>& Sample, bool NoLayout) {
    std::vector<int64_t> cost[2];
    for (int size = 0; size < 2; ++size) {
      const int blocks = size == 0 ? 20 : 200;
      SCOPED_TRACE("blocks " + std::to_string(blocks));
      LoadAmidParagraphs(blocks, Block);
      Caret();
      if (HasFatalFailure()) return;
      if (!editor->IsFocused()) editor->SetFocus();
      const String before = BodyHTML();
      Command();
      const String after = BodyHTML();
      ASSERT_NE(after, before) << "the command changed nothing";
      Paint();
      for (const bool undo : {true, false}) {
        const std::vector<int64_t> was = Sample();
        const int layouts = Doc()->Layouts;
        if (undo)
          editor->Undo();
        else
          editor->Redo();
        const std::vector<int64_t> now = Sample();
        for (size_t i = 0; i < now.size(); ++i) cost[size].push_back(now[i] - was[i]);
        if (NoLayout) {
          EXPECT_EQ(Doc()->Layouts, layouts) << (undo ? "Undo" : "Redo");
        }
        EXPECT_EQ(BodyHTML(), undo ? before : after) << (undo ? "Undo" : "Redo");
        Paint();
        if (size == 0) ExpectAWholePassAgrees();
      }
    }
    EXPECT_EQ(cost[1], cost[0]) << "Undo then Redo";
  }
};

// A command that changed one block: each of Undo and Redo reads the HTML
// its state holds, styles and lays out what it puts back, and leaves no
// whole layout, so the characters parsed, the styles computed and the line
// runs laid out are the same on both pages.
TEST_F(UndoRedoCostTest, UndoAndRedoOfAOneBlockChangeCostWhatTheyPutBack) {
  const auto press = [&](uint16_t Key, TShiftState Shift, const String& Text) {
    HP().KeyPress(form.get(), Key, Shift, Text);
  };
  const auto paste = [&](const String& Fragment) {
    SetClipboard(nullptr);
    const std::string u = StringToUTF8(u"Version:0.9\r\n<html><body>\r\n<!--StartFragment-->" + Fragment +
                                       u"<!--EndFragment-->\r\n</body></html>");
    HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
    press('V', {ssCtrl}, String());
  };
  const struct {
    const char* Name;
    const char16_t* Block;  // amid the paragraphs; its text "abc def" takes the caret
    int Selected;           // characters selected before the caret
    std::function<void()> Command;
  } commands[] = {
      {"a character typed", u"<p>abc def</p>", 0, [&] { press('X', {}, u"x"); }},
      {"Enter", u"<p>abc def</p>", 0, [&] { press(vkReturn, {}, u"\r"); }},
      {"Shift+Enter", u"<p>abc def</p>", 0, [&] { press(vkReturn, {ssShift}, u"\r"); }},
      {"bold", u"<p>abc def</p>", 2, [&] { press('B', {ssCtrl}, String()); }},
      {"a cut", u"<p>abc def</p>", 2, [&] { press('X', {ssCtrl}, String()); }},
      {"a list made", u"<p>abc def</p>", 0, [&] { editor->SetListStyle(u"ul", u"disc"); }},
      {"a list item unlisted", u"<ul><li>abc def</li></ul>", 0, [&] { editor->UnListSelection(); }},
      {"paragraphs pasted", u"<p>abc def</p>", 0, [&] { paste(u"<p>para one</p><p>para two</p>"); }},
      {"a list pasted", u"<p>abc def</p>", 0, [&] { paste(u"<ul><li>x</li><li>y</li></ul>"); }},
      {"a table pasted", u"<p>abc def</p>", 0, [&] { paste(u"<table><tr><td>t1</td><td>t2</td></tr></table>"); }},
      {"a table added", u"<p>abc def</p>", 0, [&] { editor->AddTable(2, 1, u"border=\"1\"", u"&nbsp;", 0); }},
      {"a heading", u"<p>abc def</p>", 0, [&] { editor->SetHeaderLevel(2); }},
      {"a heading undone", u"<h2>abc def</h2>", 0, [&] { editor->SetHeaderLevel(0); }},
      {"centred", u"<p>abc def</p>", 0, [&] { editor->SetAlignment(u"center"); }},
      {"indented", u"<p>abc def</p>", 0, [&] { editor->IncreaseIdent(); }},
      {"outdented", u"<blockquote><p>abc def</p></blockquote>", 0, [&] { editor->DecreaseIdent(); }},
      {"styled selection", u"<p>abc def</p>", 2, [&] { editor->SetSelectionCSS(u"background-color: #eee"); }},
      {"a row inserted", u"<table border=\"1\"><tr><td>abc def</td></tr></table>", 0,
       [&] {
         auto* table = ObjectAs<TTableElement>(ByTag(u"table"));
         editor->DocChanged(table, eopOther, true);
         table->InsertRow(1, u"\u00A0");
         editor->Refresh(true);
       }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.Name);
    ExpectTheSameCostOnBothPages(
        c.Block,
        [&] {
          TTextElement* t = TextOf(u"abc def");
          ASSERT_NE(t, nullptr);
          PlaceCaret(t, t->FirstChar() + 5, c.Selected);
        },
        c.Command,
        [] {
          return std::vector<int64_t>{FragmentCharsParsed(), TElement::StylesComputed, LineRunSteps};
        },
        true);
  }
}

// Text standing straight in the body: an Undo or a Redo that puts back a
// run of the body's children holding it reads that run alone and lays the
// page out (the text's lines are the body's own), but numbers and styles
// only the nodes it put back. A renumbering and a style pass of the whole
// page made both grow with it.
TEST_F(UndoRedoCostTest, TextPutBackInTheBodyIsStyledAlone) {
  const auto press = [&](uint16_t Key, const String& Text) { HP().KeyPress(form.get(), Key, {}, Text); };
  const struct {
    const char* Name;
    const char16_t* Block;  // amid the paragraphs
    const char16_t* Text;   // the caret at Offset in the text that reads so
    int Offset;
    std::function<void()> Command;
  } commands[] = {
      {"a character typed", u"abc def", u"abc def", 5, [&] { press('X', u"x"); }},
      {"a paragraph joined to the text", u"abc def<p>ghi</p>", u"ghi", 0, [&] { press(vkBack, u"\b"); }},
      {"a rule put in", u"abc def", u"abc def", 5, [&] { editor->AddHR(); }},
      {"a list made of it", u"abc def", u"abc def", 5, [&] { editor->SetListStyle(u"ul", u"disc"); }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.Name);
    ExpectTheSameCostOnBothPages(
        c.Block,
        [&] {
          TTextElement* t = TextOf(c.Text);
          ASSERT_NE(t, nullptr);
          CaretInto(t, c.Offset);
        },
        c.Command,
        [] {
          return std::vector<int64_t>{FragmentCharsParsed(), TElement::StylesComputed, NodesNumbered};
        },
        false);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A block after a heading whose top margin comes up from a heading two
// levels inside it (a division in a division, an item in a list), through
// blocks of no top margin of their own, collapsed with the heading's bottom
// margin. A key or a paste puts a paragraph of no margins between the two:
// that margin shows again before the block, which moves down by it, as a
// whole layout places it; its Undo gives the collapse back.
TEST_F(LocalRelayoutTest, AMarginFromDeepInTheNextBlockShowsAfterANewParagraph) {
  const struct {
    const char* Name;
    const char16_t* Page;
    std::function<void()> Key;
  } rows[] = {
      {"Enter, a heading in divisions after", u"<p>a</p><h2>x</h2><div><div><h3>b</h3></div></div><p>c</p>",
       [&] { editor->SplitBlockAtCursor(true); }},
      {"Enter, a heading in a list's item after", u"<p>a</p><h2>x</h2><ul><li><h3>b</h3></li></ul><p>c</p>",
       [&] { editor->SplitBlockAtCursor(true); }},
      {"a paste, a heading in a nested list after",
       u"<p>a</p><h2>x</h2><ul><li><ul><li><h3>b</h3></li></ul></li></ul><p>c</p>",
       [&] { editor->AddHTMLAtCursor(u"<h2>head</h2><p>body</p>"); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    String after;
    ExpectAKeyAtLaysOutNoWholePage(r.Page, u"x", -1, [&] {
      r.Key();
      after = BodyHTML();
    }, false);
    EXPECT_NE(after.find(u"</h2><p>"), String::npos) << StringToUTF8(after);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A page as long random editing left it: half a page down, an empty
// heading stands before a division whose first block, an empty heading
// too, passes its top margin up. That margin is worked out from positions
// on the page, whose last bits differ between a whole layout and one in
// place. A selection typed over in a table higher up lays the division's
// surroundings out in place: the division takes no margin from that
// noise, as a whole layout gives it none.
TEST_F(LocalRelayoutTest, AMarginPassedUpAfterAnEmptyHeadingTakesNoNoiseOfThePage) {
  LoadBody(
      u"<h6></h6><div style=\"text-align:right;\"><ul style=\"list-style-type:disc;\"><li style=\"text-align:right;\"></li"
      u"></ul><blockquote style=\"margin-right:0px\"><blockquote style=\"margin-right:0px\"><div style=\"text-align:right"
      u";\"><h1 style=\"direction:ltr;\"><br/></h1><h3 style=\"text-align:right;\"><b><i><br/></i></b></h3><blockquote st"
      u"yle=\"margin-right:0px\"><div style=\"text-align:center;direction:ltr;\"><h1><br/></h1><blockquote style=\"margin"
      u"-right:0px\"><blockquote style=\"margin-right:0px\"><ol style=\"list-style-type:decimal;\"><li><table><tbody><tr>"
      u"<td>t1</td><td style=\"text-align:center;\">t2</td><td>&nbsp;</td></tr></tbody><col/><col/><col width=\"100\"/><"
      u"/table><ol style=\"list-style-type:decimal;\"><li style=\"text-align:center;direction:ltr;\"><span style=\"text-t"
      u"ransform: upper-case\">&nbsp;&nbsp;<hr/>X<br/></span><table border=\"1\" style=\"border-width:1px;border-style:s"
      u"olid;direction:rtl;\"><thead><tr><th></th><th>&nbsp;<table border=\"1\"><tbody></tbody></table><br/></th><th st"
      u"yle=\"vertical-align:middle;\"><h2>head</h2><table border=\"1\"><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr><t"
      u"r><td>&nbsp;</td><td>&nbsp;</td></tr></tbody></table><hr/><p>body</p></th></tr></thead><tbody><tr><td>&nbsp;"
      u"</td><td style=\"vertical-align:middle;\">&nbsp;</td><td>&nbsp;</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td><td"
      u">&nbsp;&nbsp;<img align=\"right\" height=\"40\" src=\"x.png\" style=\"text-align:right;width:20;height:40;text-tran"
      u"sform:upper-case;\" width=\"20\"/></td></tr><tr><td>&nbsp;</td><td>&nbsp;</td><td>xQ.</td></tr></tbody><col/><c"
      u"ol width=\"100\"/></table><table border=\"1\"><tbody></tbody></table></li></ol></li></ol></blockquote></blockquo"
      u"te><table border=\"1\"><thead><tr><th colspan=\"3\" style=\"font-style:italic;vertical-align:middle;text-align:ce"
      u"nter;\"></th></tr></thead><tbody></tbody></table><h6 style=\"text-align:center;margin-right:0px;\"><u><img alig"
      u"n=\"right\" height=\"40\" src=\"x.png\" width=\"20\"/></u></h6></div></blockquote><h1 style=\"text-align:center;direc"
      u"tion:ltr;line-height:150%;\"></h1><div><h3></h3><div style=\"text-align:center;\"></div></div><p style=\"text-al"
      u"ign:center;\"><img align=\"right\" height=\"40\" src=\"x.png\" width=\"20\"/></p><table border=\"1\"><tbody><tr><td></t"
      u"d></tr><tr><td></td></tr></tbody></table><div style=\"line-height:150%;\"><ul style=\"direction:ltr;line-height"
      u":150%;list-style-type:disc;\"><li style=\"line-height:150%;\"></li></ul><div style=\"line-height:150%;text-align"
      u":center;\"><h1 style=\"line-height:200%;direction:rtl;text-align:left;\"></h1></div><div style=\"line-height:150"
      u"%;text-align:center;\"><blockquote style=\"margin-right:0px\"><div></div></blockquote></div></div></div></block"
      u"quote></blockquote></div>");
  form->Show();
  editor->SetFocus();
  Paint();
  // From the no-break space of the last row's first cell back to the
  // paragraph in a header cell.
  TTextElement* xq = TextOf(u"xQ.");
  ASSERT_NE(xq, nullptr);
  auto* from = ObjectAs<TTextElement>(xq->Parent()->Parent()->GetChild(0)->GetChild(0));
  TTextElement* to = TextOf(u"body");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  TDocSelection* sel = Doc()->Selection;
  sel->Clear();
  editor->CarettoElement(to, 1, true, false);
  sel->StartPos = 1;
  sel->SetStartElement(from);
  sel->EndPos = 1;
  sel->SetEndElement(to);
  const String before = BodyHTML();
  for (Char c : String(u"ab c"))
    HP().KeyPress(form.get(), c == u' ' ? vkSpace : uint16_t(c - u'a' + u'A'), {}, String(1, c));
  EXPECT_NE(BodyHTML(), before);
  Paint();
  ExpectAWholePassAgrees();
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Enter at the end of a heading puts a paragraph of no margins between it
// and the next block, whose top margin is that of a heading deeper down
// (in a list's first item, in a division's first division), passed up
// through every level. It had collapsed with the heading's bottom margin;
// after the paragraph it stands apart again, and the next block's box
// grows by it, as a whole layout places it. The boxes are a whole
// layout's after the key, its Undo and its Redo. A list starting with text
// has no such margin: the paragraph is placed in place.
TEST_F(LocalRelayoutTest, ANewBlockBeforeAMarginPassedUpFromDeepDownKeepsTheMargin) {
  const struct {
    const char* Name;
    const char16_t* Next;
    bool Local;
  } rows[] = {
      {"a list whose item starts with a heading", u"<ul><li><h3>y</h3></li></ul>", false},
      {"a division whose division starts with a heading", u"<div><div><h3>y</h3></div></div>", false},
      {"a list whose item starts with text", u"<ul><li>y</li></ul>", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(u"<h4>Q.x</h4>" + String(r.Next) + u"<p>after</p>", u"Q.x", -1,
                                   [&] { editor->SplitBlockAtCursor(true); }, r.Local);
    const String before = BodyHTML();
    editor->Redo();
    EXPECT_NE(BodyHTML(), before);
    Paint();
    ExpectAWholePassAgrees();
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// An empty quotation far down a page lets the margins around it collapse
// through it; the division after it starts with an empty heading whose top
// margin passes up to the division's, all of it met by the quotation's.
// Worked out from places past 512 pixels, which keep fewer fractional
// digits, it left the division a crumb of margin of its own that the same
// page laid out in place after a key above it does not have: the boxes
// differ. The key lays out no whole page, and the boxes are a whole
// layout's after it and after its Undo.
TEST_F(LocalRelayoutTest, MarginsThroughAnEmptyBlockFarDownLeaveNoCrumb) {
  ExpectAKeyAtLaysOutNoWholePage(u"<p>top</p><div style=\"height:474.415192px\"></div><blockquote><div></div>"
                                 u"</blockquote><div><h4></h4><p>b</p></div><p>end</p>",
                                 u"top", -1, [&] { editor->SplitBlockAtCursor(true); });
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A float's band in a block's map ends where a later block of that map
// starts: the later block's first line stands below the float. The end and
// the top are sums taken in other orders, down from the page's top, and
// may differ in their last bits; the band copied into the later block must
// then stay out of it, or its first line is narrowed on one page and not on
// the same page shifted down (a local relayout that moves the block keeps
// what the whole layout of the other gave). A band that reaches a real part
// of a pixel into the block narrows its first line.
TEST_F(LocalRelayoutTest, AFloatEndingWhereABlockStartsLeavesItsFirstLineWhole) {
  const float top = 1007.62f;
  const struct {
    const char* Name;
    float Bottom;
    float Taken;
  } rows[] = {
      {"ends at the top", top, 0},
      {"ends a last bit past the top", std::nextafter(top, 2000.0f), 0},
      {"ends a last bit short of the top", std::nextafter(top, 0.0f), 0},
      {"reaches a pixel in", top + 1.5f, 180},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    TBlockSide outer, inner;
    outer.Add(top - 40, r.Bottom, 180, nullptr);
    inner.CopyShifted(&outer, 0, top);
    EXPECT_EQ(inner.WidthIn(0, 16), r.Taken);
    EXPECT_EQ(inner.HasBandIn(0, 16), r.Taken > 0);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A floated block that a tree change destroys (deleted, or replaced with
// the block's content) leaves no band behind: the block that held it is
// laid out again and what follows moves, or wraps no more, as a whole
// layout places it. The float's band in the maps above outlived it, and
// moving the boxes below read the freed float.
TEST_F(LocalRelayoutTest, AFloatDestroyedByATreeChangeLeavesNoBand) {
  const String floated = u"<div style=\"float:left;width:50px;height:80px\"></div>";
  const struct {
    const char* Name;
    String Block;
    bool Replace;
    int FloatAt;  // which div the float is
  } rows[] = {
      {"deleted from a block it made taller", floated + u"x<br clear=\"all\">", false, 1},
      {"replaced in a block it made taller", floated + u"x<br clear=\"all\">", true, 1},
      {"deleted, reaching past its block", floated + u"x", false, 1},
      {"deleted, nested in a block it made taller", u"<div>" + floated + u"x<br clear=\"all\"></div>", false, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    LoadBody(u"<p>before</p><div>" + r.Block + u"</div><p>after the block that held the float</p><p>end</p>");
    Paint();
    TElement* block = ByTag(u"div", 0);
    TElement* f = ByTag(u"div", r.FloatAt);
    TElement* holder = f->Parent();
    editor->DocChanged(holder, eopOther, true);
    NoteStylesPendingAtCommand(*editor);
    if (r.Replace)
      block->SetInnerHTML(u"<b>x</b> y");
    else
      holder->DeleteChild(f);
    RefreshWithin(*editor, block, false);
    Paint();
    ExpectAWholePassAgrees();
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Enter in a block that stands before a float of its section's own flow
// (a side note floated beside the text after a "new in" note), and in a
// code block that scrolls sideways further down: the float moves with the
// lines after the grown block, and the scroller keeps clear of the floats,
// so the keys lay out no whole page. Where the float may have narrowed
// the lines laid out in place (it follows the grown block at once, or one
// before the block reaches down beside it) the boxes must still be a whole
// layout's.
TEST_F(LocalRelayoutTest, KeysBeforeAFloatOfTheSectionsFlowLayOutNoWholePage) {
  const String style =
      u"<style>p{margin:6px 0} section{margin:4px 0} pre{overflow:auto;overflow-y:hidden;padding:5px;margin:0}"
      u" div.code{clear:both;margin:1em 0} aside{float:right;clear:right;width:40%;margin:0 0 8px 16px;padding:7px;"
      u"border:1px solid;overflow-x:auto} .left{float:left;width:30%;height:300px}</style>";
  const String note = u"<div class=\"added\"><p><span class=\"m\">New in version 3.2.</span></p></div>";
  const String aside = u"<aside><p>Tutorial</p><p>This page holds the reference; a gentler start is the tutorial.</p></aside>";
  const String text = u"<p>The module makes it easy to write friendly command-line interfaces, and words to wrap.</p>";
  const String code = u"<div class=\"code\"><div class=\"hl\"><pre><span></span>x = 1\nprint(x)\n</pre></div></div>";
  const auto page = [&](const String& Top) {
    return style + u"<section><h1>argparse</h1>" + Top + text + u"<section><h2>Core</h2><p>The parser</p>" + code +
           u"<p>z</p></section></section><section><p>end</p></section>";
  };
  const struct {
    const char* Name;
    String Page;
    const char16_t* Text;
    bool Local;
  } cases[] = {
      {"a note before the float", page(note + u"<p>Source</p><hr>" + aside), u"New in version 3.2.", true},
      {"a code block below the float", page(note + u"<p>Source</p><hr>" + aside), u"x = 1\nprint(x)\n", true},
      {"a note the float follows at once", page(note + aside), u"New in version 3.2.", true},
      {"a paragraph the float follows at once", page(u"<p>Source</p>" + aside), u"Source", false},
      {"a code block the float follows at once", page(code + aside), u"x = 1\nprint(x)\n", false},
      {"a float before the note reaching past it", page(u"<div class=\"left\"></div>" + note + u"<p>Source</p>" + aside),
       u"New in version 3.2.", false},
      {"a float reaching past its section into the next",
       style + u"<section><h1>argparse</h1>" + note + u"<p>Source</p>" + aside + u"</section><section>" + text +
           u"</section>",
       u"New in version 3.2.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectAKeyAtLaysOutNoWholePage(
        c.Page, c.Text, -1,
        [&] {
          uint16_t key = vkReturn;
          char16_t ch = 0;
          editor->KeyDown(key, ch, {});
          editor->KeyUp(key, ch, {});
        },
        c.Local);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Aligning a selection that holds a floated picture drops the picture's
// align attribute: it stands in the line as an inline box now. Its band
// stayed in the maps of the blocks around, naming it, and the block laid
// out in place took it in again: its lines wrapped around a float that is
// gone, and so did those after it that the band reached. The boxes are a
// whole layout's after the key, its Undo and its Redo.
TEST_F(LocalRelayoutTest, AFloatThatNoLongerFloatsLeavesNoBand) {
  const String picture = u"<img width=\"20\" height=\"40\" src=\"x.png\" align=";
  const struct {
    const char* Name;
    String Page;
    const char16_t* From;
    const char16_t* To;
  } rows[] = {
      {"in a centred item, its text in bold, a float from a heading beside it",
       u"<h1>" + picture + u"\"right\"></h1><ul><li style=\"text-align:center\"><b>x</b><b>" + picture +
           u"\"right\"></b><hr><b>ovfx</b><u>.</u></li></ul><p>after</p>",
       u"x", u"ovfx"},
      {"in a centred item of plain text",
       u"<h1>" + picture + u"\"right\"></h1><ul><li style=\"text-align:center\">x" + picture +
           u"\"right\"><hr>ovfx<u>.</u></li></ul><p>after</p>",
       u"x", u"ovfx"},
      {"in an item, a float from a paragraph beside it",
       u"<p>" + picture + u"\"right\"></p><ul><li>x" + picture + u"\"right\"><hr>ovfx<u>.</u></li></ul><p>after</p>",
       u"x", u"ovfx"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    LoadBody(r.Page);
    form->Show();
    editor->SetFocus();
    Paint();
    TTextElement* from = TextOf(r.From);
    TTextElement* to = TextOf(r.To);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    editor->CarettoElement(to, to->LastChar() + 1, true, false);
    SelectTexts(from, to);
    const String before = BodyHTML();
    HP().KeyPress(form.get(), 'R', {ssCtrl}, String());
    const String after = BodyHTML();
    const auto floats = [](const String& Body) {
      int n = 0;
      for (size_t at = Body.find(u"align=\""); at != String::npos; at = Body.find(u"align=\"", at + 1)) ++n;
      return n;
    };
    ASSERT_EQ(floats(after), floats(before) - 1) << StringToUTF8(after);
    ExpectAgreesThenUndoGivesBack(before);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
    Paint();
    ExpectAWholePassAgrees();
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Enter at the end of a heading puts a paragraph of no margins after it,
// before an empty block whose margins collapse through it: the heading
// after that block had met the first heading's bottom margin through it,
// and meets the paragraph's now, none. The new paragraph was placed and
// what follows moved by one distance, as if the margins met only at the
// empty block, which left that heading a fraction of a pixel (an empty
// heading's margins) or a whole margin (an empty division's) too high.
TEST_F(LocalRelayoutTest, ANewBlockBeforeAnEmptyBlockMeetsTheMarginsPastIt) {
  const struct {
    const char* Name;
    const char16_t* Page;
    bool Local;
  } rows[] = {
      {"an empty heading, in the body", u"<h4>plain</h4><h3></h3><h2>xC</h2><p>after</p>", false},
      {"an empty heading, in a division", u"<div><h4>plain</h4><h3></h3><h2>xC</h2><p>after</p></div>", true},
      {"an empty division, in a division", u"<div><h4>plain</h4><div></div><h2>xC</h2><p>after</p></div>", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, u"plain", -1, [&] { editor->SplitBlockAtCursor(true); }, r.Local);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Backspace at the start of a block after a division whose last child is
// an empty clearing block takes that block out first. The clearing block
// held the bottom margin of the block before it inside the division; once
// it has gone, that margin passes out through the division and each
// ancestor it ends, up to a flex item's row or a block that holds it: the
// margin boxes stay, the border boxes give the margin up. Where a box on
// the way has a margin of its own, a block after it, or a row that
// stretched it, the margin would meet another, and the page is laid out;
// text joining a paragraph shown inline is placed by the join's layout.
// The boxes are a whole layout's after the key, its Undo and its Redo.
TEST_F(LocalRelayoutTest, AClearingBlockTakenOutLetsTheMarginBeforeItPassOut) {
  // A page's content in a flex row, as a document theme lays it out.
  auto page = [](const char16_t* Margin, const char16_t* After, const char16_t* Side) {
    return String(u"<div style=\"display:flex\">") + Side +
           u"<div><div style=\"margin:0 0 " +
           Margin + u" 30px\"><div style=\"padding:0 0 0 1em\"><section><p>a</p>"
           u"<div style=\"margin:10px 0\"><p style=\"margin:0\">x</p></div></section>"
           u"<div style=\"clear:both\"></div></div>" +
           After + u"</div></div></div><div>foot</div>";
  };
  const struct {
    const char* Name;
    String Page;
    bool Local;
  } rows[] = {
      {"up to a flex item", page(u"0", u"", u""), true},
      {"up to a flex item beside a shorter one", page(u"0", u"", u"<div style=\"width:20px\">s</div>"), true},
      {"from a paragraph shown inline",
       u"<div style=\"display:flex\"><div><div><section><div style=\"margin:10px 0\">"
       u"<p style=\"display:inline\">Note</p> <p style=\"display:inline\">x</p></div></section>"
       u"<div style=\"clear:both\"></div></div></div></div><div>foot</div>",
       false},
      {"up to a block that holds it",
       u"<div style=\"padding-bottom:1px\"><div><section><div style=\"margin:10px 0\">x</div></section>"
       u"<div style=\"clear:both\"></div></div></div><div>foot</div>",
       true},
      {"to a box with a margin of its own", page(u"4px", u"", u""), false},
      {"to a box with a block after it", page(u"0", u"<p>after</p>", u""), false},
      {"to an item stretched past its content",
       page(u"0", u"", u"<div style=\"width:20px;height:200px\">s</div>"), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, u"foot", 0, [&] { editor->DeletePreviousChar(); }, r.Local);
    const String before = BodyHTML();
    editor->Redo();
    EXPECT_NE(BodyHTML(), before);
    Paint();
    ExpectAWholePassAgrees();
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A block that its line moves across after laying it out (a narrow one
// centred or aligned right, one wider than a right-to-left container) took
// the floats beside the line in at the line's start in the page's layout.
// A key in it laid out in place took them in where its box stands: its
// lines wrapped otherwise, by the float's width. The key lays out as the
// page's layout does.
TEST_F(LocalRelayoutTest, AFloatBesideABlockMovedAcrossItsLineWrapsItAsTheWholeLayoutDoes) {
  const String img = u"<img width=\"20\" height=\"40\" align=";
  const struct {
    const char* Name;
    String Page;
  } rows[] = {
      {"wider than a right-to-left container",
       u"<div style=\"direction:rtl;width:40px\">" + img +
           u"\"left\"><blockquote style=\"text-align:center\">ab c</blockquote></div>"},
      {"narrow, right to left", u"<div style=\"direction:rtl\">" + img + u"\"right\"><p style=\"width:100px\">ab c</p></div>"},
      {"narrow, centred", u"<div align=\"center\">" + img + u"\"left\"><p style=\"width:100px\">ab c</p></div>"},
      {"narrow, pushed right by its margin", u"<div>" + img + u"\"left\"><p style=\"width:100px;margin-left:auto\">ab c</p></div>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, u"ab c", 2, [&] { editor->AddChar(u'x'); }, false);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Enter before the last piece of a quotation splits it there: the new
// quotation after it holds the rest. Where that is only a space, the new
// quotation has no height and the margins collapse through it: the
// previous quotation's bottom margin, its own two and the next one's top
// margin meet as one, so that nothing after it moves, which placing the
// new block alone on a line of its own did not see (it moved what follows
// down by a margin). The boxes are a whole layout's after the key and its
// Undo; a new quotation with text in it is still placed in place.
TEST_F(LocalRelayoutTest, ASplitOffBlockHoldingOnlyASpaceLetsTheMarginsMeetThroughIt) {
  const auto page = [](const char16_t* Last) {
    return String(u"<blockquote><a href=\"x\">li<br/>ab") + Last +
           u"</a></blockquote><blockquote>x</blockquote><blockquote>y</blockquote>";
  };
  const struct {
    const char* Name;
    String Page;
    bool Local;
  } rows[] = {
      {"only a space, in the body", page(u"<i> </i>"), false},
      {"only a space, in a division", u"<div>" + page(u"<i> </i>") + u"</div><p>after</p>", false},
      {"text", page(u"<i>z</i>"), true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ExpectAKeyAtLaysOutNoWholePage(r.Page, u"ab", -1, [&] { editor->SplitBlockAtCursor(true); }, r.Local);
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// A heading pasted at the start of a division that starts a heading: its
// top margin passes up through the division into the outer heading. The
// paste's Undo puts the division's text back in place and lays the
// division out again between the lines around it: the outer heading keeps
// no margin the division no longer passes up, and where it had one from
// its own style, the division passes up only that. The boxes are a whole
// layout's after the paste, its Undo and its Redo.
TEST_F(LocalRelayoutTest, AnUndoAtAFlowsStartTakesBackTheMarginThatPassedUp) {
  const char16_t* const pages[] = {
      u"<h1><div>wovfnx<table border=\"1\"><tr><td>a</td></tr></table></div><ul><li>b</li></ul></h1>",
      u"<p>a</p><h1><div>wovfnx</div><ul><li>b</li></ul></h1><h1></h1>",
      u"<p>a</p><section><h1 style=\"margin-top:10px\"><div>wovfnx</div><p>b</p></h1></section><p>c</p>",
  };
  form->Show();
  editor->SetFocus();
  for (const char16_t* page : pages) {
    SCOPED_TRACE(StringToUTF8(page));
    LoadBody(page);
    Paint();
    const String before = BodyHTML();
    editor->CarettoElement(TextOf(u"wovfnx"), 1, true, false);
    SetClipboard(nullptr);
    const std::string u = StringToUTF8(u"Version:0.9\r\n<html><body>\r\n<!--StartFragment--><h2>head</h2><p>body</p>"
                                       u"<!--EndFragment-->\r\n</body></html>");
    HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
    HP().KeyPress(form.get(), 'V', {ssCtrl}, String());
    const String after = BodyHTML();
    ASSERT_NE(after.find(u"<div><h2>head</h2>"), String::npos) << StringToUTF8(after);
    ExpectAgreesThenUndoGivesBack(before);
    editor->Redo();
    EXPECT_EQ(BodyHTML(), after);
    Paint();
    ExpectAWholePassAgrees();
  }
}

}  // namespace
}  // namespace ht::test
