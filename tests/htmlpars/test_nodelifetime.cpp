// Freeing nodes: destroy steps run while the node and the tree are whole,
// children go before their parent's members, a subtree of any depth or
// width is freed without recursion, and frees that would corrupt memory
// raise the assertion failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/nodepool.h"

namespace ht {
namespace {

std::vector<std::string> Log;
int Alive = 0;

// Records what its destroy step sees: its own field, its parent's field
// and its children still in the tree; its destructor marks its members.
class TProbeNode : public THtmlNode {
  HT_CLASS(TProbeNode, THtNodeClass)
 public:
  TProbeNode() { ++Alive; }
  ~TProbeNode() override {
    --Alive;
    if (Record) Log.push_back(Name + " members");
  }
  void BeforeDestruction() override {
    if (Record) {
      auto* p = static_cast<TProbeNode*>(Parent());
      Log.push_back(Name + " step (parent " + (p ? p->Name : "-") + ", " +
                    std::to_string(Count()) + " children)");
    }
    if (FreeSelf) FreeObject(this);
    if (FreeParent) FreeObject(Parent());
    THtmlNode::BeforeDestruction();
  }
  std::string Name;
  bool Record = true;
  bool FreeSelf = false;
  bool FreeParent = false;
};
HT_IMPLEMENT_CLASS(TProbeNode, THtNodeClassOf<TProbeNode>, THtmlNode)

TProbeNode* Child(THtNode* Parent, const std::string& Name) {
  auto* n = static_cast<TProbeNode*>(Parent->AddChild(TProbeNode::StaticClass()));
  n->Name = Name;
  return n;
}

using Lines = std::vector<std::string>;

TEST(NodeLifetime, OwnStepThenChildrenThenMembers) {
  Log.clear();
  auto* root = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
  root->Name = "root";
  TProbeNode* a = Child(root, "a");
  Child(a, "a1");
  Child(a, "a2");
  Child(root, "b");
  FreeObject(root);
  // The last child goes first, as a list that is cleared frees its items;
  // each child leaves its parent's list before its step runs.
  EXPECT_EQ(Log, (Lines{"root step (parent -, 2 children)",
                        "b step (parent root, 0 children)", "b members",
                        "a step (parent root, 2 children)",
                        "a2 step (parent a, 0 children)", "a2 members",
                        "a1 step (parent a, 0 children)", "a1 members",
                        "a members",
                        "root members"}));
  EXPECT_EQ(Alive, 0);
}

TEST(NodeLifetime, DeletingAChildFreesItsSubtreeOnly) {
  Log.clear();
  auto* root = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
  root->Name = "root";
  Child(root, "a");
  TProbeNode* b = Child(root, "b");
  Child(Child(b, "b1"), "b11");
  Child(root, "c");
  root->DeleteChild(b);
  EXPECT_EQ(Log, (Lines{"b step (parent root, 1 children)",
                        "b1 step (parent b, 1 children)",
                        "b11 step (parent b1, 0 children)", "b11 members", "b1 members",
                        "b members"}));
  EXPECT_EQ(Alive, 3);
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->GetNode(0)->NextSibling(), root->GetNode(1));
  FreeObject(root);
  EXPECT_EQ(Alive, 0);
}

// Deep chains and wide nodes of 100,000: no recursion to overflow the
// stack, no search of the parent's list per child.
TEST(NodeLifetime, DeepAndWideTreesAreFreedWithoutRecursion) {
  for (bool deep : {true, false}) {
    auto* root = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
    root->Record = false;
    THtNode* p = root;
    for (int i = 0; i < 100000; ++i) {
      auto* n = static_cast<TProbeNode*>(p->AddChild(TProbeNode::StaticClass()));
      n->Record = false;
      if (deep) p = n;
    }
    EXPECT_EQ(Alive, 100001);
    FreeObject(root);
    EXPECT_EQ(Alive, 0) << (deep ? "deep" : "wide");
  }
  // A plain C++ object deletes a deep subtree the same way.
  {
    THtmlNode local(u"div");
    THtNode* p = &local;
    for (int i = 0; i < 100000; ++i) p = p->AddChild(THtmlNode::StaticClass());
  }
}

TEST(NodeLifetime, FreesThatWouldCorruptMemoryRaise) {
  Log.clear();
  auto* root = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
  root->Record = false;
  TProbeNode* held = Child(root, "held");
  held->Record = false;
  // Still in its parent's child list, which would free it again.
  EXPECT_THROW(FreeObject(held), EAssertionFailed);
  EXPECT_EQ(root->Count(), 1);  // untouched
  // Taken out of the list, it is the caller's to free.
  root->Nodes()->RemoveItem(held);
  FreeObject(held);
  EXPECT_EQ(Alive, 1);

  // A destroy step that frees its own node, or its parent that is being
  // freed: raised once the rest of the tree is freed.
  TProbeNode* c = Child(root, "c");
  c->Record = false;
  c->FreeSelf = true;
  EXPECT_THROW(root->DeleteChild(c), EAssertionFailed);
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(Alive, 1);
  c = Child(root, "c");
  c->Record = false;
  c->FreeParent = true;
  EXPECT_THROW(FreeObject(root), EAssertionFailed);
  EXPECT_EQ(Alive, 0);  // both freed all the same

  if (SecondFreeIsCaught()) {
    // Freed twice: the memory is caught before it is touched.
    TProbeNode* n = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
    FreeObject(n);
    EXPECT_THROW(FreeObject(n), EAssertionFailed);
  }
}

// Nodes made while a text is parsed share a pool: freeing one of them alone
// still runs its steps and its subtree's, a node taken out of the tree
// outlives the tree, and a second free is still caught.
TEST(NodeLifetime, PooledNodesKeepTheirLifetime) {
  Log.clear();
  TProbeNode* root;
  TProbeNode* kept;
  TProbeNode* twice;
  {
    TNodePoolScope pool;
    root = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
    root->Name = "root";
    TProbeNode* a = Child(root, "a");
    Child(a, "a1");
    kept = Child(root, "kept");
    Child(kept, "k1")->Record = false;
    twice = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
    twice->Record = false;
  }
  root->DeleteChild(root->GetNode(0));
  EXPECT_EQ(Log, (Lines{"a step (parent root, 1 children)", "a1 step (parent a, 0 children)", "a1 members",
                        "a members"}));
  EXPECT_EQ(Alive, 4);
  root->Nodes()->RemoveItem(kept);
  kept->SetParent(nullptr);
  root->Record = false;
  FreeObject(root);
  EXPECT_EQ(Alive, 3);
  kept->SetContent(u"still here");
  EXPECT_EQ(kept->Content(), u"still here");
  kept->Record = false;
  FreeObject(kept);
  FreeObject(twice);
  EXPECT_EQ(Alive, 0);
  if (SecondFreeIsCaught()) {
    EXPECT_THROW(FreeObject(twice), EAssertionFailed);
  }
}

// A node moved between lists is counted by each list that holds it.
TEST(NodeLifetime, MovedNodesAreHeldByTheirNewList) {
  auto* a = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
  auto* b = static_cast<TProbeNode*>(TProbeNode::StaticClass()->Create());
  a->Record = b->Record = false;
  TProbeNode* n = Child(a, "n");
  n->Record = false;
  b->AddNode(n);  // out of a's list, into b's
  EXPECT_EQ(a->Count(), 0);
  EXPECT_THROW(FreeObject(n), EAssertionFailed);
  THtNodeList set(false);  // a node set holds without owning: not counted
  set.Add(n);
  b->DeleteChild(n);
  set.ExtractAll();
  EXPECT_EQ(Alive, 2);
  FreeObject(a);
  FreeObject(b);
}

}  // namespace
}  // namespace ht
