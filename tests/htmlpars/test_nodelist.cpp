#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

// IndexOf remembers where it last found a node and looks near there
// first: whatever order the nodes are asked in, and after changes that
// moved the nodes past the remembered place, it answers each node's place
// in the list, and -1 for a node the list does not hold.
TEST(NodeList, IndexOfAnswersAnyOrderOfQuestions) {
  struct Case {
    const char* what;
    std::vector<int> asked;  // indexes into the list as built, -1: a stranger
    int deleteAt;            // before asking, this index is deleted (-1: none)
    int insertAt;            // then a new node goes here (-1: none)
  };
  const Case cases[] = {
      {"forward", {0, 1, 2, 3, 4, 5, 6, 7}, -1, -1},
      {"backward", {7, 6, 5, 4, 3, 2, 1, 0}, -1, -1},
      {"each twice", {3, 3, 4, 4, 5, 5}, -1, -1},
      {"jumps", {0, 7, 1, 6, 2, 5, 3, 4}, -1, -1},
      {"a stranger between", {2, -1, 3, -1, 4}, -1, -1},
      {"after a deletion behind", {1, 2, 3, 4, 5}, 0, -1},
      {"after an insertion behind", {2, 3, 4, 5, 6}, -1, 1},
      {"the deleted one's neighbours", {2, 4, 5, 6}, 3, -1},
  };
  for (const Case& c : cases) {
    THtNodeList l(true);
    std::vector<THtNode*> nodes;
    for (int i = 0; i < 8; ++i) nodes.push_back(l.GetNode(l.Add(NewNode(u"n"))));
    // The hint stands on the node before the first asked, as a walk left it.
    const int first = c.asked.front() < 0 ? 0 : c.asked.front();
    l.IndexOf(nodes[static_cast<size_t>(std::max(0, first - 1))]);
    if (c.deleteAt >= 0) {
      l.Delete(c.deleteAt);
      nodes[static_cast<size_t>(c.deleteAt)] = nullptr;
    }
    if (c.insertAt >= 0) l.Insert(c.insertAt, NewNode(u"new"));
    THtmlNode stranger(u"s");
    for (const int a : c.asked) {
      const THtNode* n = a < 0 ? &stranger : nodes[static_cast<size_t>(a)];
      int expected = -1;
      for (int i = 0; i < l.Count(); ++i)
        if (l.GetNode(i) == n) expected = i;
      EXPECT_EQ(l.IndexOf(n), expected) << c.what << ", node " << a;
    }
  }
}

// In a set that lists a node twice, the first place near the last answer
// is found, as before a child list's walk was looked after first.
TEST(NodeList, IndexOfInASetListingANodeTwice) {
  TNodes n;
  THtNodeList l(false);
  for (THtNode* x : {&n.a, &n.b, &n.a, &n.c})
    l.Add(x);
  l.IndexOf(&n.b);  // the hint on 1
  EXPECT_EQ(l.IndexOf(&n.a), 0);
  l.IndexOf(&n.c);  // the hint on 3
  EXPECT_EQ(l.IndexOf(&n.a), 2);
}

// The counts of tagged nodes a child list keeps: after each kind of change
// every index and rank answers as a walk of the list does, and asking next
// to a change in a long list looks at a few nodes, not at the list.
TEST(NodeList, TaggedCountsFollowEveryChange) {
  THtNode parent;
  THtNodeList& l = *parent.Nodes();
  // Every third node untagged (the blank text between blocks).
  auto make = [&](bool Tagged) {
    THtNode* n = NewNode(Tagged ? u"p" : u"");
    n->FParent = &parent;
    return n;
  };
  const int kLong = 4000;
  for (int i = 0; i < kLong; ++i) l.Add(make(i % 3 != 0));
  auto isTagged = [&](int i) { return l.GetNode(i) && !l.GetNode(i)->Tag().empty(); };
  auto expectWalk = [&](const char* What) {
    int tagged = 0;
    for (int i = 0; i <= l.Count(); ++i) {
      ASSERT_EQ(l.TaggedBefore(i), tagged) << What << ", index " << i;
      if (i < l.Count() && isTagged(i)) ++tagged;
    }
    for (int r = 0, i = 0; r < tagged; ++r, ++i) {
      while (!isTagged(i)) ++i;
      ASSERT_EQ(l.TaggedIndex(r), i) << What << ", rank " << r;
    }
    EXPECT_EQ(l.TaggedIndex(tagged), -1) << What;
    EXPECT_EQ(l.TaggedIndex(-1), -1) << What;
  };
  struct Change {
    const char* what;
    int at;  // the place changed, from the end where negative
    std::function<void(int)> apply;
  };
  const Change changes[] = {
      {"insert tagged", -5, [&](int i) { l.Insert(i, make(true)); }},
      {"insert untagged", -5, [&](int i) { l.Insert(i, make(false)); }},
      {"insert at the start", 0, [&](int i) { l.Insert(i, make(true)); }},
      {"append", -1, [&](int) { l.Add(make(true)); }},
      {"delete tagged", -8, [&](int i) { l.Delete(l.GetNode(i)->Tag().empty() ? i + 1 : i); }},
      {"delete untagged", -9, [&](int i) { l.Delete(l.GetNode(i)->Tag().empty() ? i : i + 1); }},
      {"child deleted", -20, [&](int i) { parent.DeleteChild(l.GetNode(l.GetNode(i)->Tag().empty() ? i + 1 : i)); }},
      {"take the last out", -1, [&](int) { THtNode* n = l.RemoveLast(); delete n; }},
      {"exchange", -30, [&](int i) { l.Exchange(i, i + 1); }},
      {"move", -40, [&](int i) { l.Move(i, i + 2); }},
      {"tag dropped", -6, [&](int i) { l.GetNode(l.GetNode(i)->Tag().empty() ? i + 1 : i)->SetTag(u""); }},
      {"tag given", -6, [&](int i) { l.GetNode(l.GetNode(i)->Tag().empty() ? i : i + 1)->SetTag(u"h1"); }},
      {"tag renamed", -6, [&](int i) { l.GetNode(l.GetNode(i)->Tag().empty() ? i + 1 : i)->SetTag(u"div"); }},
      {"nil put in", -3, [&](int i) { l.TList::Insert(i, nullptr); }},
      {"nil packed away", 0, [&](int) { l.Pack(); }},
      {"a whole refill", 0, [&](int) {
         std::vector<THtNode*> all;
         for (THtNode* n : l) all.push_back(n);
         std::reverse(all.begin(), all.end());
         l.Assign(all.data(), static_cast<int>(all.size()));
       }},
  };
  for (const Change& c : changes) {
    const int at = c.at < 0 ? l.Count() + c.at : c.at;
    l.TaggedBefore(at);  // the counts stand next to the change
    const int64_t before = THtNodeList::TagRankSteps;
    c.apply(at);
    const int near = std::min(at, l.Count());
    const int rank = l.TaggedBefore(near);
    // A nil put in behind the list's back, and changes at the start of a
    // refill, keep nothing: those count again.
    if (c.at != 0 && std::string(c.what) != "nil put in") {
      EXPECT_LE(THtNodeList::TagRankSteps - before, 8) << c.what;
    }
    EXPECT_EQ(rank, [&] {
      int r = 0;
      for (int i = 0; i < near; ++i) r += isTagged(i);
      return r;
    }()) << c.what;
    expectWalk(c.what);
  }
}

// A list asked only near its end counts from the end: a change at its start
// leaves those counts, and neither costs a walk of the nodes before.
TEST(NodeList, TaggedCountsFromTheEndOfALongList) {
  THtNode parent;
  for (int i = 0; i < 4000; ++i) parent.CreateChild(THtmlNode::StaticClass())->SetTag(i % 2 ? u"p" : u"");
  THtNodeList& l = *parent.ChildNodeList();
  const int64_t before = THtNodeList::TagRankSteps;
  EXPECT_EQ(l.TaggedBefore(3999), 1999);
  EXPECT_EQ(l.TaggedIndex(1998), 3997);
  l.Insert(0, new THtmlNode(u"h1"));
  l.Delete(1);
  l.Insert(0, new THtmlNode(u"h2"));
  EXPECT_EQ(l.TaggedBefore(3999), 2001);
  EXPECT_EQ(l.TaggedIndex(2000), 3998);
  EXPECT_EQ(l.TaggedIndex(1), 1);
  EXPECT_LE(THtNodeList::TagRankSteps - before, 10);
}
