// Faults found rendering documentation pages, each reduced to a page of
// tests/data/render/pages/ and checked against a browser's geometry (the
// boxes' client rectangles at 800 px). Sizes are set by the pages, so the
// numbers hold on the measuring surface as in the browser; where text
// decides a size only the part text does not touch is compared.
#include <gtest/gtest.h>

#include "htmlcss/elementstyle.h"
#include "htutils/textfile.h"
#include "support/box_dump.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class DocPagesTest : public EngineTest {
 protected:
  TOwned<THtDocument> doc;

  void Load(const char* Name, int Width = 800) {
    const String html = LoadTextFile(UTF8ToString(std::string(HT_TEST_DATA) + "/render/pages/" + Name));
    ASSERT_FALSE(html.empty()) << Name;
    doc = LayoutDocument(html, Width, 600);
  }
  TElement* El(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element " << StringToUTF8(String(Id));
    return nullptr;
  }
  float Top(StringView Id) {
    TElement* e = El(Id);
    return e ? e->GetBoundingClientRect().Top : -1;
  }
  float Left(StringView Id) {
    TElement* e = El(Id);
    return e ? e->GetBoundingClientRect().Left : -1;
  }
  // The text of a generated element (its text child's).
  static String Generated(TStyledHTMLNode* Pseudo) {
    auto* p = ObjectAs<TElement>(Pseudo);
    return p && p->Count() > 0 ? p->GetChild(0)->FContent : String();
  }
};

// A line break that clears starts the next line below the floats it names,
// and one that ends a block makes the block reach below them.
TEST_F(DocPagesTest, ClearingLineBreaks) {
  Load("br-clear.html");
  // Blocks after the breaks, at the browser's tops.
  struct Case {
    const char16_t* Id;
    float Top;
  } cases[] = {
      {u"rule", 140},    // under the line below the 120 px float
      {u"second", 144},  //
      {u"end", 244},     //
      {u"after", 324},   // the block ending in <br clear=all> holds its 80 px float
  };
  for (const Case& c : cases) EXPECT_EQ(Top(c.Id), c.Top) << StringToUTF8(c.Id);
  EXPECT_EQ(El(u"end")->GetBoundingClientRect().Height(), 80);
  // In #second: "clear: left" passes the 60 px left float; clear=right,
  // with no float on that side, only ends the line.
  TFlow* f = El(u"second")->SelfFlow;
  ASSERT_TRUE(f);
  ASSERT_EQ(f->LineCount(), 3);
  EXPECT_EQ(f->GetLine(1)->Y, 60);
  EXPECT_EQ(f->GetLine(2)->Y, 80);
}

// Generated content of an inline box is inside its padding and border: the
// ::after box follows the content, and the box ends after it.
TEST_F(DocPagesTest, GeneratedContentIsInsideAnInlineBox) {
  Load("generated-inline.html");
  EXPECT_EQ(Left(u"inside"), 27);  // 5 border + 10 padding + 12 ::before
  TElement* title = El(u"title");
  ASSERT_TRUE(title && title->After);
  const TRectF after = static_cast<TElement*>(title->After)->GetBoundingClientRect();
  EXPECT_EQ(after.Left, 57);
  EXPECT_EQ(after.Width(), 20);
  // The box's end (10 padding, 7 margin) follows the ::after: 87 px of
  // border box, and the next box after the margin.
  ASSERT_EQ(title->LineBlocks->Count(), 2);
  EXPECT_EQ(title->LineBlocks->GetBlock(1)->Left, 77);
  EXPECT_EQ(Left(u"next"), 94);
  // "Note:" has its colon against the word, before the box's end.
  TElement* note = El(u"note");
  ASSERT_TRUE(note && note->After && note->LineBlocks->Count() == 2);
  const THtLineBlock* colon = static_cast<TElement*>(note->After)->GetChild(0)->LineBlocks->GetBlock(0);
  const THtLineBlock* word = note->GetChild(0)->LineBlocks->GetBlock(0);
  EXPECT_EQ(colon->Left, word->Left + word->LogicalWidth);
  EXPECT_LE(colon->Left + colon->LogicalWidth, note->LineBlocks->GetBlock(1)->Left);
}

// The quote keywords give quotation marks, single inside another quote;
// "q" has them by default; the "no-" forms give nothing.
TEST_F(DocPagesTest, QuoteKeywordsGiveQuotationMarks) {
  Load("quotes.html");
  const struct {
    const char16_t* Id;
    const char16_t *Before, *After;
  } cases[] = {
      {u"outer", u"\u201C", u"\u201D"},
      {u"inner", u"\u2018", u"\u2019"},
      {u"said", u"\u201C", u"\u201D"},
      {u"quiet", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Id));
    TElement* e = El(c.Id);
    ASSERT_TRUE(e);
    EXPECT_EQ(Generated(e->Before), c.Before);
    EXPECT_EQ(Generated(e->After), c.After);
  }
  EXPECT_EQ(El(u"p")->GetInnerText().find(u"quote"), String::npos);
}

// A table's bottom margin collapses with the next block's top margin: the
// larger of the two is the gap.
TEST_F(DocPagesTest, TableBottomMarginCollapsesWithTheNextBlock) {
  Load("table-margin.html");
  EXPECT_EQ(Top(u"small"), 52);
  EXPECT_EQ(Top(u"second"), 98);  // 16 px after the table, not 26
  EXPECT_EQ(Top(u"large"), 134);
  EXPECT_EQ(Top(u"third"), 194);  // the table's 30 px
}

// An XML prolog before the DOCTYPE: standards mode, so a table cell keeps
// the body's font size (quirks mode's table sheet sets 16 px).
TEST_F(DocPagesTest, XmlPrologBeforeTheDoctypeKeepsStandardsMode) {
  Load("xml-prolog.html");
  EXPECT_FALSE(doc->QuirksMode());
  TElement* cell = El(u"cell");
  ASSERT_TRUE(cell && cell->FStyle);
  EXPECT_EQ(cell->FStyle->IntFontSize, 20);
}

// A stray second body tag inside the header opens nothing: what follows
// the header's end is outside it, so hiding the header in print hides only
// the header.
TEST_F(DocPagesTest, SecondBodyTagLeavesOneBody) {
  Load("second-body.html");
  TElement* after = El(u"after");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Parent(), doc->Body());
  EXPECT_TRUE(doc->Body()->HasClass(u"x"));
  int bodies = 0;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement())
    if (e->FTag == u"body" || e->FTag == u"xbody") ++bodies;
  EXPECT_EQ(bodies, 1);
}

// A picture as generated content lays out at its own size, the text after it.
TEST_F(DocPagesTest, PictureAsGeneratedContent) {
  Load("generated-picture.html");
  TElement* p = El(u"pic");
  ASSERT_TRUE(p && p->Before);
  auto* before = static_cast<TElement*>(p->Before);
  ASSERT_EQ(before->Count(), 1);
  const TRectF picture = before->GetChild(0)->GetBoundingClientRect();
  EXPECT_EQ(picture.Width(), 7);
  EXPECT_EQ(picture.Height(), 5);
  EXPECT_EQ(p->GetChild(0)->LineBlocks->GetBlock(0)->Left, picture.Right);
}

}  // namespace
}  // namespace ht::test
