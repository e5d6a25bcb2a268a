// The tag-to-class registry.
#include <gtest/gtest.h>

#include "helpers.h"
#include "htmlpars/elementclasses.h"

namespace ht {
namespace {

// This class and the two after it add nothing to THtmlNode. Each has a class object of its own, so
// a test can see from StaticClass() or Is<> which registration answered.
class TImgNode : public THtmlNode {
  HT_CLASS(TImgNode, THtNodeClass)
};
HT_IMPLEMENT_CLASS(TImgNode, THtNodeClassOf<TImgNode>, THtmlNode)

class TAnyNode : public THtmlNode {
  HT_CLASS(TAnyNode, THtNodeClass)
};
HT_IMPLEMENT_CLASS(TAnyNode, THtNodeClassOf<TAnyNode>, THtmlNode)

class TTextLeaf : public THtmlNode {
  HT_CLASS(TTextLeaf, THtNodeClass)
};
HT_IMPLEMENT_CLASS(TTextLeaf, THtNodeClassOf<TTextLeaf>, THtmlNode)

TEST(ElementClasses, FreshRegistryFallsBackToTheDefaultClass) {
  TElementClasses r;
  EXPECT_EQ(r.GetElementClass(u"div"), THtmlNode::StaticClass());
  // The default class does not stand in for the empty name, which gives null until a text class is
  // registered.
  EXPECT_EQ(r.GetElementClass(u""), nullptr);
  EXPECT_EQ(r.WildcardClass, nullptr);
}

TEST(ElementClasses, LookupFoldsAsciiOnly) {
  TElementClasses r;
  r.RegisterClass(u"IMG", TImgNode::StaticClass());
  // Of the two letters only the L is ASCII, so this entry is found as "éL" but not as "Él".
  r.RegisterClass(u"\u00E9l", TImgNode::StaticClass());
  struct {
    const char16_t* Tag;
    const THtNodeClass* Expected;
  } cases[] = {
      {u"img", TImgNode::StaticClass()},
      {u"Img", TImgNode::StaticClass()},
      {u"IMG", TImgNode::StaticClass()},
      {u"imgx", THtmlNode::StaticClass()},
      {u"\u00E9l", TImgNode::StaticClass()},
      {u"\u00C9l", THtmlNode::StaticClass()},  // not folded
      {u"\u00E9L", TImgNode::StaticClass()},
  };
  for (const auto& c : cases) EXPECT_EQ(r.GetElementClass(c.Tag), c.Expected) << StringToUTF8(c.Tag);
}

TEST(ElementClasses, WildcardTextAndDefaultClasses) {
  TElementClasses r;
  r.RegisterClass(u"", TTextLeaf::StaticClass());
  EXPECT_EQ(r.TextClass, TTextLeaf::StaticClass());
  EXPECT_EQ(r.GetElementClass(u""), TTextLeaf::StaticClass());
  r.DefaultClass = TImgNode::StaticClass();
  EXPECT_EQ(r.GetElementClass(u"p"), TImgNode::StaticClass());
  // Until here "p" got TImgNode from DefaultClass; a registered wildcard comes before the default.
  r.RegisterClass(u"*", TAnyNode::StaticClass());
  EXPECT_EQ(r.WildcardClass, TAnyNode::StaticClass());
  EXPECT_EQ(r.GetElementClass(u"p"), TAnyNode::StaticClass());
  EXPECT_EQ(r.GetElementClass(u"*"), TAnyNode::StaticClass());
}

TEST(ElementClasses, RegisteringAgainReplacesAndFreesTheOldEntry) {
  TElementClasses r;
  r.RegisterClass(u"td", TImgNode::StaticClass());
  // This pointer is good only until the tag is registered again. The last check compares the
  // classes held, not addresses, since a new container could land where the freed one was.
  auto* first = static_cast<THtElementClassContainer*>(r.Find(u"td"));
  ASSERT_NE(first, nullptr);
  r.RegisterClass(u"TD", TAnyNode::StaticClass());
  EXPECT_EQ(r.Count(), 1);
  EXPECT_EQ(r.GetElementClass(u"td"), TAnyNode::StaticClass());
  // The replaced container was freed (AddressSanitizer reports a leak
  // otherwise); its replacement is a different object.
  EXPECT_NE(static_cast<THtElementClassContainer*>(r.Find(u"td"))->ElementClass, TImgNode::StaticClass());
}

// A document-like root that answers class lookups from a registry.
class TRegistryDoc : public THtmlNode {
 public:
  // Not owned and used without a null test: set it before Parse, and keep the registry alive while
  // parsing.
  TElementClasses* Registry = nullptr;
  const THtNodeClass* GetElementClass(StringView ATag, THtNode*) override {
    return Registry->GetElementClass(ATag);
  }
};

TEST(ElementClasses, TheParserCreatesRegisteredClasses) {
  TElementClasses r;
  r.RegisterClass(u"img", TImgNode::StaticClass());
  r.RegisterClass(u"", TTextLeaf::StaticClass());
  r.RegisterClass(u"*", TAnyNode::StaticClass());
  TRegistryDoc doc;
  doc.Registry = &r;
  // P has no entry and falls to "*", the text takes the class under the empty name, and the entry
  // for img wins over the wildcard.
  doc.Parse(u"<P>t<IMG src=x></P>");
  THtNode* p = doc.GetNode(0);
  EXPECT_TRUE(p->Is<TAnyNode>());
  EXPECT_TRUE(p->GetNode(0)->Is<TTextLeaf>());
  EXPECT_TRUE(p->GetNode(1)->Is<TImgNode>());
}

}  // namespace
}  // namespace ht
