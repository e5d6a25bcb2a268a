// The memory a paragraph of many sibling spans takes, counted by a
// replacement of the global operator new (this test binary's only one):
// what the parse and the first layout keep per sibling stays the same from
// 1,000 to 20,000 siblings, the layout's share stays within its runs and
// their lists, and a second layout allocates next to nothing; paragraphs of
// words take the same bytes per word however many there are.
#include <gtest/gtest.h>

#include "htcanvas/attributes.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/runtestutil.h"
#include "htmlpars/nodepoolstats.h"
#include "support/alloc_counter.h"

namespace ht::test {
namespace {

struct TSiblingBytes {
  double Parse = 0;        // kept per sibling after the parse
  double Layout = 0;       // kept per sibling after the first layout
  double Relayout = 0;     // allocated per sibling by a second layout
  double LayoutCalls = 0;  // allocations per sibling of the first layout
};

class LineMemoryTest : public RunFixture {
 protected:
  // The tree's pool memory on 2 MB pages would escape the heap counted
  // here: the bounds below are of the whole tree.
  void SetUp() override {
    RunFixture::SetUp();
    SetNodePoolHugePages(false);
  }
  void TearDown() override { SetNodePoolHugePages(true); }
  // Blanks: a blank text after each sibling.
  static TSiblingBytes CountSiblingBytes(const char16_t* Css, int Siblings, bool Blanks = true);
};

TSiblingBytes LineMemoryTest::CountSiblingBytes(const char16_t* Css, int Siblings, bool Blanks) {
  String html = u"<body style='margin:0'><p style='" + String(Css) + u"'>";
  for (int i = 0; i < Siblings; ++i) {
    html += i % 3 ? u"<span>word</span>" : u"<b>w</b>";
    if (Blanks) html += u" ";
  }
  html += u"</p></body>";
  TSiblingBytes out;
  TOwned<THtDocument> doc;
  {
    htest::TAllocCount count;
    doc = BuildDocument(html);
    out.Parse = static_cast<double>(htest::AllocTotals().Live) / Siblings;
  }
  {
    htest::TAllocCount count;
    doc->CalcSize(800, 600);
    out.Layout = static_cast<double>(htest::AllocTotals().Live) / Siblings;
    out.LayoutCalls = static_cast<double>(count.Calls()) / Siblings;
  }
  {
    htest::TAllocCount count;
    doc->CalcSize(800, 600);
    out.Relayout = static_cast<double>(count.Bytes()) / Siblings;
  }
  return out;
}

// Each sibling lays out as four runs (the span's start and end, its word,
// the space after it) of about 110 bytes and two text runs of about 60 in
// the layout pool, and five lists: the two texts' text run lists and the
// three run lists, each with room for just its runs. Per sibling that is
// under 1,000 bytes, however many siblings there are (the first thousand
// also pay for what a first layout makes once). A run or a list buffer that
// took a heap block of its own, lists that reserved room they never use, or
// memory held per line that grew with the paragraph would show here, as
// would a second layout that made the runs again instead of reusing them.
TEST_F(LineMemoryTest, SiblingBytesStayConstant) {
  struct Case {
    const char* what;
    const char16_t* css;
  };
  const Case cases[] = {{"wrapped", u""}, {"one line", u"white-space:nowrap"}, {"justified", u"text-align:justify"}};
  for (const Case& c : cases) {
    const TSiblingBytes small = CountSiblingBytes(c.css, 1000), large = CountSiblingBytes(c.css, 20000);
    // What the 19,000 more siblings added.
    const double layoutEach = (large.Layout * 20000 - small.Layout * 1000) / 19000;
    EXPECT_GT(layoutEach, 400) << c.what;
    EXPECT_LT(layoutEach, 1000) << c.what;
    EXPECT_LE(large.Layout, small.Layout * 1.05) << c.what;
    EXPECT_LE(large.Parse, small.Parse * 1.05) << c.what;
    // The parse keeps three nodes a sibling (the inline element, its word
    // and the blank after it), the element's child list and style: under
    // 2,600 bytes while what few nodes set stays out of the nodes.
    const double parseEach = (large.Parse * 20000 - small.Parse * 1000) / 19000;
    EXPECT_LT(parseEach, 2600) << c.what;
    // Runs and lists come from pool blocks of 64 KB, a few hundred siblings
    // each; what a sibling allocates on its own is its styles' font look-up.
    EXPECT_LE(large.LayoutCalls, small.LayoutCalls * 1.05) << c.what;
    EXPECT_LT(large.LayoutCalls, 8) << c.what;
    EXPECT_LT(small.Relayout, 100) << c.what;
    EXPECT_LT(large.Relayout, 100) << c.what;
  }
}

// What a text node costs, counted as the bytes the parse keeps for the
// blank between two siblings: a text carries its layout state but not the
// fields few nodes set (a virtual style, counters, z-layers, listeners, a
// paged box's carried height, a template), which live beside the node once
// set. With its slot in the paragraph's child list it stays under 720
// bytes; a field of that kind back in the node, or its side block made for
// every node, takes it past the bound.
TEST_F(LineMemoryTest, BlankTextBytes) {
  const double with = CountSiblingBytes(u"", 20000).Parse, without = CountSiblingBytes(u"", 20000, false).Parse;
  EXPECT_GT(with - without, 300);
  EXPECT_LT(with - without, 720);
}

// Inline elements that alternate between a few fonts: the layout resolves
// each font once, not at every change of font (each look-up of the font
// collection builds its key on the heap), and every text still gets the
// font of its own style, also when more fonts alternate than are kept.
TEST_F(LineMemoryTest, AlternatingFontsResolveOnce) {
  struct Kind {
    const char16_t* open;
    const char16_t* close;
    const char16_t* family;
    float size;
    bool bold, italic;
  };
  const Kind kinds[] = {{u"<span>", u"</span>", u"Arial", 16, false, false},
                        {u"<b>", u"</b>", u"Arial", 16, true, false},
                        {u"<i>", u"</i>", u"Arial", 16, false, true},
                        {u"<span style='font-family:Georgia'>", u"</span>", u"Georgia", 16, false, false},
                        {u"<span style='font-size:20px'>", u"</span>", u"Arial", 20, false, false}};
  struct Case {
    int kinds;
    double maxCallsEach;  // allocations per sibling of the first layout
  };
  // Up to four fonts are kept: past them the fonts are looked up again,
  // about one heap block each.
  const Case cases[] = {{1, 0.2}, {2, 0.2}, {4, 0.2}, {5, 4}};
  constexpr int kSiblings = 2000;
  for (const Case& c : cases) {
    String html = u"<body style='margin:0'><p style='font: 16px Arial'>";
    for (int i = 0; i < kSiblings; ++i) {
      const Kind& k = kinds[i % c.kinds];
      html += String(k.open) + u"word" + k.close + u" ";
    }
    html += u"</p></body>";
    TOwned<THtDocument> d = BuildDocument(html);
    double callsEach = 0;
    {
      htest::TAllocCount count;
      d->CalcSize(800, 600);
      callsEach = static_cast<double>(count.Calls()) / kSiblings;
    }
    EXPECT_LT(callsEach, c.maxCallsEach) << c.kinds << " fonts";
    int words = 0, wrong = 0;
    for (TElement* e = d.get(); e; e = e->NextElement()) {
      auto* t = e->IsText() ? ObjectAs<TTextElement>(e) : nullptr;
      if (!t || t->Content() != u"word") continue;
      const Kind& k = kinds[words++ % c.kinds];
      THtFont* f = t->Font;
      const bool ok = f && f->Family() == k.family && f->Height() == k.size &&
                      f->Style().Contains(hfsBold) == k.bold && f->Style().Contains(hfsItalic) == k.italic;
      if (!ok && wrong++ == 0)
        ADD_FAILURE() << c.kinds << " fonts: word " << words << " has " << (f ? StringToUTF8(f->Family()) : "no font")
                      << " " << (f ? f->Height() : 0);
    }
    EXPECT_EQ(words, kSiblings) << c.kinds << " fonts";
    EXPECT_EQ(wrong, 0) << c.kinds << " fonts";
  }
}

// Paragraphs of words with an inline element every seventh word, laid out
// for the first time: what the layout allocates per word, the blocks it
// frees again included, and what it keeps stay the same from 500 to 5,000
// paragraphs, and a word keeps a few runs' worth. A pool whose list of
// blocks grew by one entry per block (copied whole each time) made the
// bytes allocated grow with the square of the document; a text's run list
// grown step by step left a pool buffer per step.
TEST_F(LineMemoryTest, WordBytesStayConstant) {
  constexpr int kWordsEach = 40;
  struct TWordBytes {
    double Allocated = 0, Kept = 0, Calls = 0;  // per word
  };
  auto count = [&](int Paragraphs) {
    String html = u"<body style='margin:0'>";
    for (int p = 0; p < Paragraphs; ++p) {
      html += u"<p>";
      for (int k = 0; k < kWordsEach; ++k) {
        const String w = u"w" + IntToStr((p * kWordsEach + k) % 997);
        html += k % 7 != 3 ? w + u" " : k % 2 ? u"<b>" + w + u"</b> " : u"<span style='color:#c00'>" + w + u"</span> ";
      }
      html += u"</p>";
    }
    TOwned<THtDocument> doc = BuildDocument(html + u"</body>");
    htest::TAllocCount c;
    doc->CalcSize(800, 600);
    const double words = static_cast<double>(Paragraphs) * kWordsEach;
    return TWordBytes{static_cast<double>(c.Bytes()) / words, static_cast<double>(htest::AllocTotals().Live) / words,
                      static_cast<double>(c.Calls()) / words};
  };
  const TWordBytes small = count(500), large = count(5000);
  EXPECT_LE(large.Allocated, small.Allocated * 1.02);
  EXPECT_LE(large.Kept, small.Kept * 1.02);
  EXPECT_LE(large.Calls, small.Calls * 1.02);
  // Two runs and two text runs a word (its own and the space after it) with
  // their list slots, and an inline element's two edges every seventh word:
  // under 490 bytes as long as each list has room for just its runs.
  EXPECT_LT(large.Kept, 490);
}

}  // namespace
}  // namespace ht::test
