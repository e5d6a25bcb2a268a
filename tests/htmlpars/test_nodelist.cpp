#include <gtest/gtest.h>

#include "helpers.h"

using namespace ht;

namespace {

// Nodes owned by the test, for non-owning lists.
struct TNodes {
  THtmlNode a{u"a"}, b{u"b"}, c{u"c"}, x{u"x"};
};

THtmlNode* NewNode(StringView Tag) { return new THtmlNode(Tag); }

String Tags(const THtNodeList& L) {
  String r;
  for (THtNode* n : L) r += n->Tag();
  return r;
}

// In an owning list every node links to the next one, the last to nil.
void ExpectLinked(const THtNodeList& L) {
  for (int i = 0; i < L.Count(); ++i)
    EXPECT_EQ(L.GetNode(i)->FNextSibling, i + 1 < L.Count() ? L.GetNode(i + 1) : nullptr) << i;
}

class TCountedList : public THtNodeList {
 public:
  TCountedList(bool& Freed) : THtNodeList(false, true), FFreed(Freed) {}
  ~TCountedList() override { FFreed = true; }

 private:
  bool& FFreed;
};

}  // namespace

TEST(NodeList, OwningListKeepsSiblingLinks) {
  THtNodeList l(true);
  THtmlNode* first = NewNode(u"a");
  THtmlNode* second = NewNode(u"b");
  l.Add(first);
  l.Add(second);
  l.Add(NewNode(u"c"));
  ExpectLinked(l);

  l.Delete(2);
  EXPECT_EQ(second->FNextSibling, nullptr);
  l.Add(NewNode(u"c"));
  l.Delete(0);  // nothing before it to relink; the node is freed
  EXPECT_EQ(Tags(l), u"bc");
  ExpectLinked(l);

  THtmlNode* x = NewNode(u"x");
  l.Insert(0, x);
  EXPECT_EQ(x->FNextSibling, second);
  l.Insert(3, NewNode(u"y"));
  l.Insert(2, NewNode(u"z"));
  EXPECT_EQ(Tags(l), u"xbzcy");
  ExpectLinked(l);

  for (auto [i, j] : {std::pair{0, 4}, {1, 2}, {3, 3}, {2, 1}}) {
    l.Exchange(i, j);
    ExpectLinked(l);
  }
  EXPECT_EQ(Tags(l), u"ybzcx");

  THtNode* z = l.GetNode(2);
  THtNode* zNext = z->FNextSibling;
  EXPECT_EQ(l.RemoveItem(z), 2);
  EXPECT_EQ(z->FNextSibling, zNext);  // its own link is left alone
  EXPECT_EQ(Tags(l), u"ybcx");
  ExpectLinked(l);
  EXPECT_EQ(l.RemoveItem(z), -1);
  delete z;
  THtNode* last = l.GetNode(3);
  l.RemoveItem(last);
  EXPECT_EQ(l.GetNode(2)->FNextSibling, nullptr);
  delete last;

  EXPECT_THROW(l.Delete(5), EListError);
  EXPECT_THROW(l.GetNode(-1), EListError);
  EXPECT_THROW(l.Exchange(0, 9), EListError);
}

TEST(NodeList, NonOwningListLeavesLinksAlone) {
  TNodes n;
  n.a.FNextSibling = &n.x;
  THtNodeList l(false);
  l.Add(&n.a);
  l.Add(&n.b);
  l.Insert(0, &n.c);
  l.Exchange(0, 2);
  l.Delete(1);
  EXPECT_EQ(l.RemoveItem(&n.b), 0);
  EXPECT_EQ(Tags(l), u"c");
  EXPECT_EQ(n.a.FNextSibling, &n.x);
  EXPECT_EQ(n.b.FNextSibling, nullptr);
  EXPECT_EQ(n.c.FNextSibling, nullptr);
}

TEST(NodeList, Enumeration) {
  TNodes n;
  THtNodeList l(false);
  for (THtNode* node : {&n.a, &n.b, &n.c}) l.Add(node);
  String seen;
  for (THtNodeListEnumerator e = l.GetEnumerator(); e.MoveNext();) seen += e.GetCurrent()->Tag();
  EXPECT_EQ(seen, u"abc");
  THtNodeList empty(false);
  EXPECT_FALSE(empty.GetEnumerator().MoveNext());
  EXPECT_FALSE(THtNodeListEnumerator(nullptr).MoveNext());
}

TEST(NodeList, ReferenceCounting) {
  bool freed = false;
  {
    IHtNodeList ref(new TCountedList(freed));
    EXPECT_EQ(ref->RefCount(), 1);
    {
      IHtNodeList second = ref;
      EXPECT_EQ(ref->RefCount(), 2);
    }
    EXPECT_EQ(ref->RefCount(), 1);
    EXPECT_FALSE(freed);
  }
  EXPECT_TRUE(freed);

  // A still-referenced list refuses to be freed directly.
  freed = false;
  auto* counted = new TCountedList(freed);
  IHtNodeList ref(counted);
  try {
    THtNodeList::Free(counted);
    ADD_FAILURE();
  } catch (const EInvalidPointer& e) {
    EXPECT_EQ(e.Message(), counted->ClassName());
  }
  EXPECT_FALSE(freed);
  ref = nullptr;
  EXPECT_TRUE(freed);

  // Without reference counting handles count nothing and free nothing.
  auto* plain = new THtNodeList(false, false);
  {
    IHtNodeList a(plain);
    IHtNodeList b = a;
    EXPECT_EQ(plain->RefCount(), 0);
  }
  THtNodeList::Free(plain);
}

TEST(NodeList, ChildListsFreeTheirSubtrees) {
  // Under the sanitizer a leak or a double free fails this test.
  auto* root = new THtmlNode(u"div");
  THtNode* p = root->AddChild(THtmlNode::StaticClass());
  p->AddChild(THtmlNode::StaticClass())->SetAttr(u"a", u"1");
  root->AddChild(THtmlNode::StaticClass());
  root->Nodes()->Delete(1);
  EXPECT_EQ(root->Count(), 1);
  delete root;
}
