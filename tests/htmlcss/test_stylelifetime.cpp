// Styles of styled nodes: a node made through its class reference has the
// style class its most derived class answers; a node frees its style only
// when the style's element is that node, so styles shared with children
// are freed once, by their owner, after the children.
#include <gtest/gtest.h>

#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlpars/elementclasses.h"
#include "htmlpars/nodelist.h"
#include "styletestutil.h"

namespace ht::test {
namespace {

int StylesMade = 0;
int StylesFreed = 0;

class TCountedStyle : public TBaseElementStyle {
  HT_CLASS(TCountedStyle, TBaseElementStyleClass)
 public:
  TCountedStyle() { ++StylesMade; }
  ~TCountedStyle() override { ++StylesFreed; }
};
HT_IMPLEMENT_CLASS(TCountedStyle, TBaseElementStyleClassOf<TCountedStyle>, TBaseElementStyle)

TElementClasses* Registry = nullptr;

// Asks the registry for the class of each tag and links a new child's
// style the way the document engine does: a child without a style object
// of its own takes its parent's.
class TLinkNode : public TStyledHTMLNode {
  HT_CLASS(TLinkNode, THtNodeClass)
 public:
  const THtNodeClass* GetElementClass(StringView ATag, THtNode*) override {
    return Registry->GetElementClass(ATag);
  }
  THtNode* CreateChild(const THtNodeClass* NodeClass) override {
    THtNode* n = TStyledHTMLNode::CreateChild(NodeClass);
    auto* s = static_cast<TStyledHTMLNode*>(n);
    if (s && !s->FStyle) s->FStyle = FStyle;
    return n;
  }
};
HT_IMPLEMENT_CLASS(TLinkNode, THtNodeClassOf<TLinkNode>, TStyledHTMLNode)

// Registered for tags: its own style class.
class TOwnNode : public TLinkNode {
  HT_CLASS(TOwnNode, THtNodeClass)
 public:
  const TBaseElementStyleClass* ComputedStyleClass() override { return TCountedStyle::StaticClass(); }
};
HT_IMPLEMENT_CLASS(TOwnNode, THtNodeClassOf<TOwnNode>, TLinkNode)

// Like a text node: no style object of its own.
class TSharingNode : public TLinkNode {
  HT_CLASS(TSharingNode, THtNodeClass)
 public:
  void CreateStyle() override {}
};
HT_IMPLEMENT_CLASS(TSharingNode, THtNodeClassOf<TSharingNode>, TLinkNode)

class StyleLifetime : public StyledFixture {
 protected:
  void SetUp() override {
    StyledFixture::SetUp();
    Registry = &registry;
    registry.RegisterClass(u"P", TOwnNode::StaticClass());
    registry.RegisterClass(u"b", TOwnNode::StaticClass());
    registry.RegisterClass(u"", TSharingNode::StaticClass());
    registry.RegisterClass(u"*", TLinkNode::StaticClass());
    StylesMade = StylesFreed = 0;
  }
  void TearDown() override {
    Registry = nullptr;
    StyledFixture::TearDown();
  }
  TElementClasses registry;
};

// Each node in pre-order.
std::vector<TStyledHTMLNode*> Walk(TStyledHTMLNode* Root) {
  std::vector<TStyledHTMLNode*> out, stack{Root};
  while (!stack.empty()) {
    TStyledHTMLNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    for (int i = n->Count() - 1; i >= 0; --i) stack.push_back(static_cast<TStyledHTMLNode*>(n->GetNode(i)));
  }
  return out;
}

TEST_F(StyleLifetime, RegisteredClassesGetTheirStyleClassWithoutACall) {
  TOwned<TLinkNode> root(NewObject<TLinkNode>());
  root->Parse(u"<div><p>one<b>two</b></p>three</div>");
  std::vector<TStyledHTMLNode*> nodes = Walk(root.get());
  ASSERT_EQ(nodes.size(), 7u);
  int counted = 0;
  for (TStyledHTMLNode* n : nodes) {
    ASSERT_NE(n->FStyle, nullptr) << StringToUTF8(n->Tag());
    if (n->Is<TOwnNode>()) {
      // The class the parser found for the tag answered the style class.
      EXPECT_TRUE(n->FStyle->Is<TCountedStyle>()) << StringToUTF8(n->Tag());
      EXPECT_EQ(n->FStyle->FElement, n);
      EXPECT_TRUE(n->OwnsStyle());
      ++counted;
    } else if (n->Is<TSharingNode>()) {
      auto* parent = static_cast<TStyledHTMLNode*>(n->Parent());
      EXPECT_EQ(n->FStyle, parent->FStyle) << StringToUTF8(n->Content());
      EXPECT_FALSE(n->OwnsStyle());
    } else {
      EXPECT_EQ(n->FStyle->ClassType(), TBaseElementStyle::StaticClass());
      EXPECT_TRUE(n->OwnsStyle());
    }
  }
  EXPECT_EQ(counted, 2);  // p and b
  EXPECT_EQ(StylesMade, 2);
  root.reset();
  EXPECT_EQ(StylesFreed, 2);
}

// 10,000 nodes, three children each: every other child owns its style,
// the rest share their parent's (and pass it on to their own children).
TEST_F(StyleLifetime, SharedAndOwnStylesAreFreedOnceAndSubtreesOnly) {
  TLinkNode* root = static_cast<TLinkNode*>(TOwnNode::StaticClass()->Create());
  std::vector<TStyledHTMLNode*> all{root};
  for (size_t i = 0; all.size() < 10000; ++i)
    for (int k = 0; k < 3 && all.size() < 10000; ++k) {
      const THtNodeClass* cls = (all.size() % 2) ? TOwnNode::StaticClass() : TSharingNode::StaticClass();
      all.push_back(static_cast<TStyledHTMLNode*>(all[i]->CreateChild(cls)));
    }
  int own = 0;
  for (TStyledHTMLNode* n : all) {
    ASSERT_NE(n->FStyle, nullptr);
    if (n->OwnsStyle()) ++own;
  }
  EXPECT_EQ(StylesMade, own);
  EXPECT_GT(own, 4000);

  // A child from the middle: its subtree's own styles go, nothing else.
  auto* middle = static_cast<TStyledHTMLNode*>(root->GetNode(1));
  int ownBelow = 0;
  for (TStyledHTMLNode* n : Walk(middle))
    if (n->OwnsStyle()) ++ownBelow;
  const int before = Walk(root).size();
  const int below = Walk(middle).size();
  root->DeleteChild(middle);
  EXPECT_EQ(StylesFreed, ownBelow);
  std::vector<TStyledHTMLNode*> rest = Walk(root);
  EXPECT_EQ(static_cast<int>(rest.size()), before - below);
  for (TStyledHTMLNode* n : rest) EXPECT_NE(n->FStyle->FElement, nullptr);  // all alive (ASan)

  FreeObject(root);
  EXPECT_EQ(StylesFreed, StylesMade);  // each once: a second free is caught by ASan
}

TEST_F(StyleLifetime, NewStyleFreesOnlyAnOwnedOne) {
  TOwned<TLinkNode> root(static_cast<TLinkNode*>(TOwnNode::StaticClass()->Create()));
  auto* child = static_cast<TStyledHTMLNode*>(root->CreateChild(TSharingNode::StaticClass()));
  TBaseElementStyle* shared = root->FStyle;
  ASSERT_EQ(child->FStyle, shared);
  // The child's own style replaces the shared one without freeing it.
  child->TStyledHTMLNode::CreateStyle();
  EXPECT_NE(child->FStyle, shared);
  EXPECT_EQ(StylesFreed, 0);
  EXPECT_TRUE(child->OwnsStyle());
  // A second style of the owner frees the first.
  root->CreateStyle();
  EXPECT_EQ(StylesFreed, 1);
  EXPECT_EQ(StylesMade, 2);
  root.reset();
  EXPECT_EQ(StylesFreed, 2);
}

}  // namespace
}  // namespace ht::test
