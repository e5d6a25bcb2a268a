// Walks over trees deeper than the call stack would take with one frame per
// level: the queries, the writers and the text readers.
#include <gtest/gtest.h>

#include <functional>

#include "base/format.h"
#include "helpers.h"
#include "htmlpars/nodewalk.h"
#include "htutils/faststring.h"

namespace ht {
namespace {

// A text node that writes itself marked and gives its text as raw text.
class TMarkedText : public THtmlNode {
  HT_CLASS(TMarkedText, THtNodeClass)
 public:
  void FastInnerHTML(TFastString& FS) override { FS.AddChar(u'[').Add(FContent).AddChar(u']'); }
  String GetRawInnerText() override { return FContent; }
};

// An element that marks itself in its outer HTML and its text.
class TLoud : public THtmlNode {
  HT_CLASS(TLoud, THtNodeClass)
 public:
  void FastInnerHTML(TFastString& FS) override {
    FS.AddChar(u'!');
    THtmlNode::FastInnerHTML(FS);
  }
  String GetInnerText() override { return u"!" + THtmlNode::GetInnerText(); }
};

}  // namespace

HT_IMPLEMENT_CLASS(TMarkedText, THtNodeClassOf<TMarkedText>, THtmlNode)
HT_IMPLEMENT_CLASS(TLoud, THtNodeClassOf<TLoud>, THtmlNode)

namespace {

// A chain of 100,000 "d" elements built by code below a "top" root, far
// deeper than the tree builder makes and than the call stack would take
// one frame per level; the "leaf" at its end holds a text node of a derived
// class, which writes itself and gives its raw text.
class DeepChainTest : public ::testing::Test {
 protected:
  static constexpr int kDepth = 100000;
  void SetUp() override {
    top.SetTag(u"top");
    THtNode* n = &top;
    for (int i = 0; i < kDepth; ++i) {
      n = n->CreateChild(THtmlNode::StaticClass());
      n->SetTag(u"d");
    }
    leaf = n->CreateChild(THtmlNode::StaticClass());
    leaf->SetTag(u"leaf");
    leaf->SetAttr(u"id", u"x");
    leaf->CreateChild(TMarkedText::StaticClass())->FContent = u"deep";
  }
  static String Repeat(StringView Step, int Times, StringView Tail) {
    String r;
    r.reserve((Step.size() + 1) * static_cast<size_t>(Times) + Tail.size());
    for (int i = 0; i < Times; ++i) {
      if (i > 0) r += u'/';
      r += Step;
    }
    if (!Tail.empty()) r += Tail;
    return r;
  }
  THtmlNode top;
  THtNode* leaf = nullptr;
};

TEST_F(DeepChainTest, EveryWalkCompletes) {
  auto tags = [](const TRef<THtNodeList>& L) {
    String r;
    for (THtNode* n : *L) r += n->FTag + u";";
    return r;
  };
  auto eachTags = [](THtNode* From, const String& Path) {
    String r;
    From->XPath(Path, THtNodeProcRef([&r](THtNode* N, bool&) { r += N->FTag + u";"; }));
    return r;
  };
  auto tagOf = [](THtNode* N) { return N ? N->FTag : String(u"nil"); };
  auto formatted = [this] {
    TFastString fs(4096);
    bool afterBlock = false;
    top.FastFormattedHTML(fs, 0, 2, afterBlock);
    return fs.AsString();
  };
  auto flatText = [this] {
    TFastString fs(4096);
    top.FastInnerText(fs);
    return fs.AsString();
  };
  auto repeat = [](StringView S, int Times) {
    String r;
    for (int i = 0; i < Times; ++i) r += S;
    return r;
  };
  const String inner = repeat(u"<d>", kDepth) + u"<leaf id=\"x\">[deep]</leaf>" + repeat(u"</d>", kDepth);
  const String innerPlain = repeat(u"<d>", kDepth) + u"<leaf id=\"x\">deep</leaf>" + repeat(u"</d>", kDepth);
  const String outer = u"<top>" + inner + u"</top>";
  // From the leaf up to the top: one ".." per level; one more runs out.
  const String up = Repeat(u"..", kDepth + 1, u"");
  const String tooFar = Repeat(u"..", kDepth + 2, u"");
  // From the top down, one step per level.
  const String down = Repeat(u"d", kDepth, u"/leaf");
  struct TCase {
    const char* Name;
    std::function<String()> Run;
    const char16_t* Expected;
  };
  const TCase cases[] = {
      {"OuterHTML", [&] { return top.OuterHTML(); }, outer.c_str()},
      {"InnerHTML", [&] { return top.InnerHTML(); }, inner.c_str()},
      {"FastFormattedHTML", formatted, innerPlain.c_str()},
      {"InnerText", [&] { return top.InnerText(); }, u"deep"},
      {"FastInnerText", flatText, u"deep"},
      {"RawInnerText", [&] { return top.RawInnerText(); }, u"deep"},
      {"FindNode", [&] { return tagOf(top.FindNode(u"leaf")); }, u"leaf"},
      {"FindNodebyAttr", [&] { return tagOf(top.FindNodebyAttr(u"", u"id", u"x")); }, u"leaf"},
      {"NodebyName path", [&] { return tagOf(top.NodebyName(Repeat(u"d", kDepth, u"/leaf"))); },
       u"leaf"},
      {"TextContent", [&] { return top.TextContent(); }, u"deep"},
      {"descendant list", [&] { return tags(top.XPath(u"//leaf")); }, u"leaf;"},
      {"descendant first", [&] { return tags(top.XPath(u"//leaf", true)); }, u"leaf;"},
      {"predicate per level", [&] { return tags(top.XPath(u"//*[@id='x']")); }, u"leaf;"},
      {"descendant value", [&] { return top.XPathValue(u"//leaf"); }, u"deep"},
      {"descendant callback", [&] { return eachTags(&top, u"//leaf"); }, u"leaf;"},
      {"parents list", [&] { return tags(leaf->XPath(up)); }, u"top;"},
      {"parents value", [&] { return leaf->XPathValue(up); }, u"deep"},
      {"parents callback", [&] { return eachTags(leaf, up); }, u"top;"},
      {"past the top", [&] { return tags(leaf->XPath(tooFar)) + leaf->XPathValue(tooFar); }, u""},
      {"child steps list", [&] { return tags(top.XPath(down)); }, u"leaf;"},
      {"child steps value", [&] { return top.XPathValue(down); }, u"deep"},
      {"child steps callback", [&] { return eachTags(&top, down); }, u"leaf;"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Run(), c.Expected) << c.Name;
}

TEST_F(DeepChainTest, NestedPredicatesAreBounded) {
  // Each "*[...]" evaluates the path inside it from every candidate, so the
  // nesting, not the tree, sets how deep evaluation goes.
  auto nested = [](int Levels) {
    String p;
    for (int i = 0; i < Levels; ++i) p += u"*[";
    p += u"*";
    for (int i = 0; i < Levels; ++i) p += u"]";
    return p;
  };
  EXPECT_EQ(top.XPath(nested(MaxXPathNesting))->Count(), 1);
  EXPECT_EQ(top.XPathValue(u"d[" + nested(MaxXPathNesting - 1) + u"]/.."), u"deep");
  try {
    top.XPath(nested(MaxXPathNesting + 1));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Format(SXPathTooDeep, {MaxXPathNesting}));
  }
  EXPECT_THROW(top.XPathValue(nested(MaxXPathNesting + 1)), Exception);
  EXPECT_THROW(top.XPath(nested(MaxXPathNesting + 1), THtNodeProcRef([](THtNode*, bool&) {})),
               Exception);
  // The count starts again after an error.
  EXPECT_EQ(top.XPath(nested(MaxXPathNesting))->Count(), 1);
}

// Derived nodes are asked through their own operations at every level, one
// call inside the other, up to a bound.
TEST(DeepDerivedNodes, OverridesHoldAtEveryLevelUpToTheBound) {
  auto chain = [](THtmlNode& Top, int Levels) {
    THtNode* n = &Top;
    for (int i = 0; i < Levels; ++i) {
      n = n->CreateChild(TLoud::StaticClass());
      n->SetTag(u"d");
    }
    n->CreateChild(THtmlNode::StaticClass())->FContent = u"x";
  };
  THtmlNode shallow(u"top");
  chain(shallow, 3);
  EXPECT_EQ(shallow.OuterHTML(), u"<top>!<d>!<d>!<d>x</d></d></d></top>");
  EXPECT_EQ(shallow.InnerText(), u"!!!x");

  THtmlNode atBound(u"top");
  chain(atBound, MaxNodeNesting);
  EXPECT_EQ(atBound.InnerText(), String(static_cast<size_t>(MaxNodeNesting), u'!') + u"x");

  THtmlNode past(u"top");
  chain(past, MaxNodeNesting + 1);
  const String message = Format(SNodesTooDeep, {MaxNodeNesting});
  struct TCase {
    const char* Name;
    std::function<void()> Run;
  };
  const TCase cases[] = {
      {"OuterHTML", [&] { past.OuterHTML(); }},
      {"InnerHTML", [&] { past.InnerHTML(); }},
      {"InnerText", [&] { past.InnerText(); }},
      {"FastFormattedHTML",
       [&] {
         TFastString fs(4096);
         bool afterBlock = false;
         past.FastFormattedHTML(fs, 0, 2, afterBlock);
       }},
      {"FastInnerText",
       [&] {
         TFastString fs(4096);
         past.FastInnerText(fs);
       }},
      {"RawInnerText", [&] { past.RawInnerText(); }},
  };
  for (const TCase& c : cases) {
    try {
      c.Run();
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message) << c.Name;
    }
  }
  // The count starts again after an error.
  EXPECT_EQ(atBound.InnerText(), String(static_cast<size_t>(MaxNodeNesting), u'!') + u"x");
}

}  // namespace
}  // namespace ht
