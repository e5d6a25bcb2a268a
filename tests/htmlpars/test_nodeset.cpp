// Node sets: chained set-wide operations, sorting and removal.
#include <gtest/gtest.h>

#include <vector>

#include "helpers.h"
#include "treedump.h"

namespace ht {
namespace {

// A node with the class and script hooks that the styled node and the
// script engine supply: classes kept in the "class" attribute, CSS
// collected, and a script comparison by the numeric attribute "k".
class TSetNode : public THtmlNode {
  HT_CLASS(TSetNode, THtNodeClass)
 public:
  static inline int Calls = 0;
  String Css;
  void CSS(const String& Value) override { Css += Value + u";"; }
  bool HasClass(const String& C) override {
    String s = u" " + StyleClass() + u" ";
    return s.find(u" " + C + u" ") != String::npos;
  }
  void AddClass(const String& C) override {
    if (!HasClass(C)) SetStyleClass(StyleClass().empty() ? C : StyleClass() + u" " + C);
  }
  void RemoveClass(const String& C) override {
    String s = u" " + StyleClass() + u" ";
    size_t at = s.find(u" " + C + u" ");
    if (at == String::npos) return;
    s.erase(at, C.size() + 1);
    SetStyleClass(Trim(s));
  }
  void CallScriptFunction(TObject*) override { ++Calls; }
  int CallScriptFunctionEx(TObject*, THtNode* Other) override {
    return GetAttrI(u"k") - Other->GetAttrI(u"k");
  }
  const THtNodeClass* GetElementClass(StringView, THtNode*) override { return StaticClass(); }
};
HT_IMPLEMENT_CLASS(TSetNode, THtNodeClassOf<TSetNode>, THtmlNode)

// A tree of TSetNode from HTML and a set of its root's element children.
struct TFixture {
  TSetNode Root;
  THtNodeList Set{false};
  explicit TFixture(const String& Html) {
    Root.Parse(Html);
    for (THtNode* n : *Root.Nodes())
      if (!n->FTag.empty()) Set.Add(n);
  }
  String Order(StringView Attr) {
    String s;
    for (THtNode* n : Set) s += n->GetAttribute(Attr) + u"|";
    return s;
  }
};

TEST(NodeSet, GetAttrJoinsValuesSkippingLeadingEmptyOnes) {
  struct {
    const char* Html;
    const char16_t* Joined;
  } cases[] = {
      {"<p></p><p title=a></p><p></p>", u"a,"},
      {"<p title=a></p><p></p><p title=b></p>", u"a,,b"},
      {"<p></p><p></p>", u""},
      {"", u""},
  };
  for (const auto& c : cases) {
    TFixture f(UTF8ToString(c.Html));
    EXPECT_EQ(f.Set.GetAttr(u"title"), String(c.Joined)) << c.Html;
  }
}

TEST(NodeSet, SortbyAttrWithKeyListAndDirections) {
  TFixture f(
      u"<i price=2 name=5 id=a></i><i price=10 name=1 id=b></i><i price=2 name=3 id=c></i>"
      u"<i price=abc name=0 id=d></i>");
  f.Set.SortbyAttr(u"^price,name", scFloat, true);
  EXPECT_EQ(f.Order(u"id"), u"b|c|a|d|");
  f.Set.SortbyAttr(u"price,^name", scFloat, true);
  EXPECT_EQ(f.Order(u"id"), u"d|a|c|b|");
  // A set's order is its own: the tree keeps the document order.
  EXPECT_EQ(f.Root.GetNode(0)->GetAttribute(u"id"), u"a");

  TFixture s(u"<i n=b></i><i n=A></i><i n=c></i><i n=B2></i>");
  s.Set.SortbyAttr(u"n", scCaseSensitive, true);
  EXPECT_EQ(s.Order(u"n"), u"A|B2|b|c|");
  s.Set.SortbyAttr(u"n", scCaseInsensitive, false);
  EXPECT_EQ(s.Order(u"n"), u"c|B2|b|A|");

  TFixture d(u"<i d=2024-01-31></i><i></i><i d=2023-12-01></i>");
  d.Set.SortbyAttr(u"d", scDate, true);
  EXPECT_EQ(d.Order(u"d"), u"|2023-12-01|2024-01-31|");
}

TEST(NodeSet, SortingAChildListRelinksTheSiblings) {
  TSetNode root;
  root.Parse(u"<i k=3></i><i k=1></i><i k=2></i>");
  root.Nodes()->SortbyAttr(u"k", scFloat, true);
  EXPECT_EQ(root.InnerHTML(), u"<i k=\"1\"></i><i k=\"2\"></i><i k=\"3\"></i>");
  EXPECT_TRUE(root.Nodes()->OwnsObjects);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(root.GetNode(i)->NextSibling(), i < 2 ? root.GetNode(i + 1) : nullptr);
}

TEST(NodeSet, SortElementsMovesSiblingsInTheirParent) {
  TFixture f(u"<i k=4></i><i k=1></i><i k=3></i><i k=2></i><i k=5></i>");
  f.Set.SortElements(nullptr, true);
  EXPECT_EQ(f.Order(u"k"), u"1|2|3|4|5|");
  EXPECT_EQ(f.Root.InnerHTML(), u"<i k=\"1\"></i><i k=\"2\"></i><i k=\"3\"></i><i k=\"4\"></i><i k=\"5\"></i>");
  f.Set.SortElements(nullptr, false);
  EXPECT_EQ(f.Order(u"k"), u"5|4|3|2|1|");
  EXPECT_EQ(f.Root.GetNode(0)->GetAttribute(u"k"), u"5");
  EXPECT_EQ(f.Root.GetNode(4)->NextSibling(), nullptr);

  // Sorting the child list itself swaps each pair once.
  TSetNode root;
  root.Parse(u"<i k=2></i><i k=3></i><i k=1></i>");
  root.Nodes()->SortElements(nullptr, true);
  EXPECT_EQ(root.InnerHTML(), u"<i k=\"1\"></i><i k=\"2\"></i><i k=\"3\"></i>");
}

// A comparison that answers "below" for everything, the pivot included.
class TLiarNode : public TSetNode {
 public:
  int CallScriptFunctionEx(TObject*, THtNode*) override { return -1; }
};

TEST(NodeSet, InconsistentScriptComparisonStaysInsideTheList) {
  THtNodeList set(false);
  std::vector<std::unique_ptr<TLiarNode>> nodes;
  for (int i = 0; i < 9; ++i) {
    nodes.push_back(std::make_unique<TLiarNode>());
    set.Add(nodes.back().get());
  }
  set.SortElements(nullptr, true);
  set.SortElements(nullptr, false);
  EXPECT_EQ(set.Count(), 9);
}

TEST(NodeSet, ChainedClassAttributeAndStyleOperations) {
  TFixture f(u"<p class=x></p><p></p>");
  f.Set.AddClass(u"a")->ToggleClass(u"x")->RemoveClass(u"a")->Attribute(u"title", u"t")->Style(u"color", u"red");
  EXPECT_EQ(f.Set.GetAttr(u"class"), u"x");  // the first node has none left
  EXPECT_EQ(f.Set.GetAttr(u"title"), u"t,t");
  EXPECT_EQ(static_cast<TSetNode*>(f.Set[1])->Css, u"color: red;");
  EXPECT_EQ(f.Set.GetCSS(u"color"), u"");
  f.Set.on(u"click", u"go()");
  EXPECT_EQ(f.Set[0]->GetAttribute(u"onclick"), u"go()");
  TSetNode::Calls = 0;
  EXPECT_EQ(f.Set.Each(nullptr), &f.Set);
  EXPECT_EQ(TSetNode::Calls, 2);
}

TEST(NodeSet, NavigationAndContentOperations) {
  TFixture f(u"<div><b>1</b><i>2</i></div><div><u>3</u></div><p>x</p>");
  EXPECT_EQ(f.Set.GetHTML(), u"<b>1</b><i>2</i>");
  EXPECT_EQ(f.Set.GetText(), u"12\r\n3\r\nx");
  f.Set.Children();
  EXPECT_EQ(f.Set.Count(), 4);
  EXPECT_EQ(f.Set[2]->Tag(), u"u");
  f.Set.Parent();
  EXPECT_EQ(f.Set.Count(), 4);  // duplicates stay
  EXPECT_EQ(f.Set[0], f.Set[1]);
  f.Set.Last();
  EXPECT_EQ(f.Set.Count(), 1);
  EXPECT_EQ(f.Set[0]->Tag(), u"p");
  f.Set.Parent()->Parent();  // the root has no parent: it leaves the set
  EXPECT_EQ(f.Set.Count(), 0);
  f.Set.Last()->First();  // nothing to do on an empty set

  TFixture g(u"<p></p><p>old</p>");
  g.Set.Append(u"b");
  EXPECT_EQ(g.Set.Count(), 2);
  EXPECT_EQ(g.Set[0]->Tag(), u"b");
  g.Set.SetText(u"t");
  EXPECT_EQ(g.Root.InnerHTML(), u"<p><b>t</b></p><p>old<b>t</b></p>");
  EXPECT_EQ(g.Set.Count(), 2);
  EXPECT_EQ(g.Set[0]->Tag(), u"");

  TFixture h(u"<p>a</p><p>b</p>");
  h.Set.SetHTML(u"<i>n</i>");
  EXPECT_EQ(h.Root.InnerHTML(), u"<p><i>n</i></p><p><i>n</i></p>");
  h.Set.First();
  EXPECT_EQ(h.Set.Count(), 1);
  EXPECT_EQ(h.Set.AddNode(h.Root.GetNode(1)), h.Root.GetNode(1));
}

TEST(NodeSet, RemoveDeletesEachNodeOnce) {
  TSetNode root;
  root.Parse(u"<div><p><b>x</b></p><i>y</i></div><span>z</span><u>w</u>");
  THtNode* div = root.GetNode(0);
  THtNode* b = div->GetNode(0)->GetNode(0);
  THtNode* span = root.GetNode(1);
  THtNodeList set(false);
  // Duplicates, and a descendant listed before and after its ancestor.
  set.Add(b);
  set.Add(span);
  set.Add(div);
  set.Add(span);
  set.Add(b);
  set.Remove();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(root.InnerHTML(), u"<u>w</u>");
  EXPECT_EQ(root.GetNode(0)->NextSibling(), nullptr);

  // A parentless node in the set is only dropped from it.
  TSetNode loose;
  THtNodeList one(false);
  one.Add(&loose);
  one.Remove();
  EXPECT_EQ(one.Count(), 0);
}

TEST(NodeSet, ChildListsRefuseOperationsThatWouldFreeTheTree) {
  TSetNode root;
  root.Parse(u"<p>a</p><p>b</p>");
  THtNodeList* kids = root.Nodes();
  EXPECT_THROW(kids->First(), EListError);
  EXPECT_THROW(kids->Last(), EListError);
  EXPECT_THROW(kids->Parent(), EListError);
  EXPECT_THROW(kids->Children(), EListError);
  EXPECT_THROW(kids->Append(u"x"), EListError);
  EXPECT_THROW(kids->SetText(u"x"), EListError);
  EXPECT_THROW(kids->Remove(), EListError);
  EXPECT_EQ(root.InnerHTML(), u"<p>a</p><p>b</p>");
  // Operations that leave the list as it is still work on a child list.
  kids->AddClass(u"c");
  EXPECT_EQ(kids->GetAttr(u"class"), u"c,c");
}

}  // namespace
}  // namespace ht
