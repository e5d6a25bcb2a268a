// The memory the markup writer asks for: a document's worth of elements of
// a derived class (each asked through its own operation, as the engine's
// elements are) must not cost a heap block per element.
#include <gtest/gtest.h>

#include "../support/alloc_counter.h"
#include "helpers.h"

namespace ht {
namespace {

// An element of a derived class that writes itself as any element does.
class TOwnElement : public THtmlNode {
  HT_CLASS(TOwnElement, THtNodeClass)
};

}  // namespace

HT_IMPLEMENT_CLASS(TOwnElement, THtNodeClassOf<TOwnElement>, THtmlNode)

namespace {

// Paragraphs of Class, each "<p>a <b>bold</b> word <i>x</i></p>" with an
// attribute on the paragraph.
void Fill(THtmlNode& Top, const THtNodeClass* Class, int Paragraphs) {
  Top.SetTag(u"body");
  for (int i = 0; i < Paragraphs; ++i) {
    THtNode* p = Top.CreateChild(Class);
    p->SetTag(u"p");
    p->SetAttr(u"class", u"c");
    p->CreateChild(THtmlNode::StaticClass())->FContent = u"a ";
    THtNode* b = p->CreateChild(Class);
    b->SetTag(u"b");
    b->CreateChild(THtmlNode::StaticClass())->FContent = u"bold";
    p->CreateChild(THtmlNode::StaticClass())->FContent = u" word ";
    THtNode* it = p->CreateChild(Class);
    it->SetTag(u"i");
    it->CreateChild(THtmlNode::StaticClass())->FContent = u"x";
  }
}

TEST(WriterAllocation, ElementsCostNoBlockEach) {
  const String paragraph = u"<p class=\"c\">a <b>bold</b> word <i>x</i></p>";
  struct TCase {
    const char* Name;
    const THtNodeClass* Class;
  };
  const TCase cases[] = {{"derived elements", TOwnElement::StaticClass()},
                         {"plain elements", THtmlNode::StaticClass()}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    size_t calls[2];
    const int sizes[2] = {200, 4000};
    for (int k = 0; k < 2; ++k) {
      THtmlNode top;
      Fill(top, c.Class, sizes[k]);
      String html;
      {
        htest::TAllocCount count;
        html = top.GetOuterHTML();
        calls[k] = count.Calls();
      }
      // The text itself, so a writer that allocates less still writes it all.
      ASSERT_EQ(html.size(), 13 + paragraph.size() * static_cast<size_t>(sizes[k]));
      EXPECT_EQ(html.substr(0, 6 + paragraph.size()), u"<body>" + paragraph);
      EXPECT_EQ(html.substr(html.size() - 7 - paragraph.size()), paragraph + u"</body>");
    }
    // 3,800 more paragraphs are 11,400 more elements: only the writer's
    // chunks and the joined text may grow with them.
    EXPECT_LT(calls[1] - calls[0], 20u) << calls[0] << " -> " << calls[1];
  }
}

// A short node's markup takes a small buffer, not one sized for a long
// page (the editor writes a body or a toolbar's page per step): at most
// the text twice (the builder's and the string's) and a small first chunk.
// Inner and outer markup, short and long, are written in full either way.
TEST(WriterAllocation, ShortMarkupTakesASmallBuffer) {
  const String paragraph = u"<p class=\"c\">a <b>bold</b> word <i>x</i></p>";
  for (int paragraphs : {3, 4000}) {
    for (bool outer : {false, true}) {
      SCOPED_TRACE(std::to_string(paragraphs) + (outer ? " outer" : " inner"));
      THtmlNode top;
      Fill(top, THtmlNode::StaticClass(), paragraphs);
      String html;
      size_t peak;
      {
        htest::TAllocCount count;
        html = outer ? top.GetOuterHTML() : top.GetInnerHTML();
        peak = count.Peak();
      }
      String expected;
      for (int i = 0; i < paragraphs; ++i) expected += paragraph;
      if (outer) expected = u"<body>" + expected + u"</body>";
      ASSERT_EQ(html, expected);
      if (paragraphs == 3) {
        EXPECT_LT(peak, 32768u);
      }
    }
  }
}

}  // namespace
}  // namespace ht
