/*
 * Builds small node trees by hand, with no parser except in one attribute test, and checks what
 * the nodes report about links, positions, attributes and edits. Add and AddText attach nodes
 * through the parent's AddChild, so a tree is owned from its root down and is freed when the root,
 * a local object, goes out of scope. ChildTags turns a child list into one string for comparison,
 * and ExpectLinked is called after edits because sibling links and parent pointers are kept beside
 * the list and must follow it. TDoc supplies the shared tree; tests that edit it depend on the
 * order of their steps, as each starts from the shape the last one left.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "htutils/textfile.h"

using namespace ht;

namespace {

// The parent owns the returned node, so callers use the pointer but must not delete it.
THtmlNode* Add(THtNode* Parent, StringView Tag) {
  auto* n = static_cast<THtmlNode*>(Parent->AddChild(THtmlNode::StaticClass()));
  n->SetTag(Tag);
  return n;
}

// A text node is an ordinary node with an empty tag and its text as content; the index and count
// checks below depend on that.
THtmlNode* AddText(THtNode* Parent, const String& Text) {
  THtmlNode* n = Add(Parent, u"");
  n->SetContent(Text);
  return n;
}

// Tags of the children, "#" for text nodes.
String ChildTags(const THtNode* N) {
  String r;
  for (int i = 0; i < N->Count(); ++i) {
    if (i) r += u',';
    const String& t = N->GetNode(i)->Tag();
    // An untagged child shows its content instead, so the div of TDoc reads "t,p,u".
    r += t.empty() ? N->GetNode(i)->Content() : t;
  }
  return r;
}

// The sibling chain of a child list agrees with the list order.
void ExpectLinked(const THtNode* N) {
  for (int i = 0; i < N->Count(); ++i) {
    THtNode* expected = i + 1 < N->Count() ? N->GetNode(i + 1) : nullptr;
    EXPECT_EQ(N->GetNode(i)->NextSibling(), expected) << "child " << i;
    EXPECT_EQ(N->GetNode(i)->Parent(), N) << "child " << i;
  }
}

// A document tree:
//   body > [ div > [ "t", p > [ "x" ], "u" ], !, ul > [ li ] ]
struct TDoc {
  // The root is held by value and frees the nodes below it; the pointers that follow only borrow
  // them and dangle once a test deletes their node.
  THtmlNode body{u"body"};
  THtmlNode *div, *t, *p, *x, *u, *comment, *ul, *li;
  TDoc() {
    div = Add(&body, u"div");
    t = AddText(div, u"t");
    p = Add(div, u"p");
    x = AddText(p, u"x");
    u = AddText(div, u"u");
    comment = Add(&body, u"!");
    // Set by hand, as no parser runs here to classify the node.
    comment->TagType = htComment;
    ul = Add(&body, u"ul");
    li = Add(ul, u"li");
  }
};

// A root that chooses the class for one tag itself and leaves other tags to the base class. The
// match on "custom" is exact, including case.
class TCustomRoot : public THtmlNode {
  HT_CLASS(TCustomRoot, THtNodeClass)
 public:
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot) override {
    if (ATag == u"custom") return TCustomRoot::StaticClass();
    return THtmlNode::GetElementClass(ATag, ARoot);
  }
};

}  // namespace

HT_IMPLEMENT_CLASS(TCustomRoot, THtNodeClassOf<TCustomRoot>, THtmlNode)

TEST(Node, FreshNodeAndLazyLists) {
  THtmlNode n;
  EXPECT_EQ(n.Count(), 0);
  // ChildNodeList only reports the list, while Nodes creates it on demand, so this check has to
  // come before the first call of Nodes.
  EXPECT_EQ(n.ChildNodeList(), nullptr);
  EXPECT_EQ(n.Attributes(), nullptr);
  EXPECT_EQ(n.TagType, htUnknown);
  EXPECT_NE(n.Nodes(), nullptr);
  EXPECT_EQ(n.ChildNodeList(), n.Nodes());
  EXPECT_EQ(n.Count(), 0);

  THtmlNode p(u"P");
  EXPECT_EQ(p.Tag(), u"P");
  EXPECT_EQ(p.TagType, htIdent);
  // The tag keeps the case it was given, but its hash is taken from the lower-case form, so "P"
  // and "p" hash alike.
  EXPECT_EQ(p.FTagHash, static_cast<int32_t>(RSHash(u"p")));
}

TEST(Node, Attributes) {
  THtmlNode n;
  n.SetAttr(u"Class", u"x");
  ASSERT_NE(n.Attributes(), nullptr);
  EXPECT_EQ(n.Attributes()->GetName(0), u"class");
  EXPECT_EQ(n.GetAttribute(u"CLASS"), u"x");

  THtmlNode m;
  // An empty value for an absent attribute changes nothing: the result is false and not even the
  // attribute list is created.
  EXPECT_FALSE(m.SetAttribute(u"b", u""));
  EXPECT_EQ(m.Attributes(), nullptr);
  m.SetAttr(u"b", u"");
  EXPECT_EQ(m.Attributes(), nullptr);
  EXPECT_TRUE(m.SetAttribute(u"a", u"1"));
  // The result tells whether something changed, so writing the same value again gives false, while
  // "A" with a new value finds "a" and gives true.
  EXPECT_FALSE(m.SetAttribute(u"a", u"1"));
  EXPECT_TRUE(m.SetAttribute(u"A", u"2"));
  EXPECT_EQ(m.GetAttribute(u"a"), u"2");
  EXPECT_TRUE(m.HasAttribute(u"a"));
  EXPECT_FALSE(m.HasAttribute(u"b"));
  EXPECT_TRUE(m.HasAttributeValue(u"a", u"2"));
  EXPECT_FALSE(m.HasAttributeValue(u"a", u"1"));
  // An absent attribute reads as empty and therefore matches an empty value, although HasAttribute
  // would deny it.
  EXPECT_TRUE(m.HasAttributeValue(u"zz", u""));
  EXPECT_FALSE(m.HasAttributeValue(u"zz", u"1"));

  // Copying merges: "a" arrives from m and the node's own "class" stays.
  n.CopyAttributesFrom(&m);
  EXPECT_EQ(n.GetAttribute(u"a"), u"2");
  EXPECT_EQ(n.GetAttribute(u"class"), u"x");

  // An empty class removes the attribute rather than storing an empty one.
  n.SetStyleClass(u"");
  EXPECT_FALSE(n.HasAttribute(u"class"));
  n.SetId(u"i");
  n.SetSelfStyle(u"color:red");
  EXPECT_EQ(n.Id(), u"i");
  EXPECT_EQ(n.SelfStyle(), u"color:red");
}

TEST(Node, AttributeOrder) {
  THtAttributes a;
  for (StringView name : {u"id", u"_x", u"Zeta", u"alpha", u"a_b", u"ab", u"a"}) a.Add(name, u"");
  std::vector<String> names;
  for (int i = 0; i < a.Count; ++i) names.push_back(a.GetName(i));
  // "_" sorts after letters except in the first position.
  std::vector<String> expected = {u"_x", u"a", u"ab", u"alpha", u"a_b", u"id", u"zeta"};
  // The second character decides among the longer names in "a": b, then l, then the underscore,
  // giving ab, alpha, a_b.
  EXPECT_EQ(names, expected);
  int idx = -1;
  EXPECT_TRUE(a.Find(u"ZETA", idx));
  EXPECT_EQ(idx, 6);
  // On a miss idx receives the place where the name would be inserted: "b" belongs after a_b at 4
  // and before id at 5, and an empty name goes to 0.
  EXPECT_FALSE(a.Find(u"b", idx));
  EXPECT_EQ(idx, 5);
  EXPECT_FALSE(a.Find(u"", idx));
  EXPECT_EQ(idx, 0);

  // Duplicates from Add are kept, the new one first; ClearAttr removes one.
  a.Add(u"id", u"2");
  EXPECT_EQ(a.Count, 8);
  EXPECT_EQ(a.GetAttribute(u"id"), u"2");
  a.ClearAttr(u"id");
  // Empty here is the value of the older "id", which is still listed; only the second ClearAttr
  // makes Indexof answer -1.
  EXPECT_EQ(a.GetAttribute(u"id"), u"");
  a.ClearAttr(u"id");
  EXPECT_EQ(a.Indexof(u"id"), -1);
  a.Clear();
  EXPECT_EQ(a.Count, 0);
  a.SetAttribute(u"k", u"v");
  EXPECT_EQ(a.Count, 1);
  EXPECT_EQ(a.GetValue(0), u"v");
  EXPECT_THROW(a.GetName(1), EListError);

  THtAttributes cs(true);
  for (StringView name : {u"b", u"B", u"_x", u"a"}) cs.Add(name, u"");
  std::vector<String> csNames;
  for (int i = 0; i < cs.Count; ++i) csNames.push_back(cs.GetName(i));
  // A case-sensitive list keeps names as written and sorts them by character code: B is 0x42, the
  // underscore 0x5F, a 0x61 and b 0x62.
  expected = {u"B", u"_x", u"a", u"b"};
  EXPECT_EQ(csNames, expected);
  EXPECT_EQ(cs.Indexof(u"A"), -1);
}

TEST(Node, TypedAttributes) {
  THtmlNode n;
  n.SetAttrI(u"i", -42);
  EXPECT_EQ(n.GetAttribute(u"i"), u"-42");
  EXPECT_EQ(n.GetAttrI(u"i"), -42);
  struct ICase {
    StringView text;
    int value;
  };
  // Leading blanks, both hexadecimal prefixes and the lowest 32-bit value are accepted.
  for (const ICase& c : {ICase{u" 7", 7}, ICase{u"$1F", 31}, ICase{u"0x10", 16}, ICase{u"-2147483648", INT32_MIN}}) {
    n.SetAttr(u"i", c.text);
    EXPECT_EQ(n.GetAttrI(u"i"), c.value) << StringToUTF8(c.text);
  }
  // A trailing blank is refused though a leading one is not, and 2147483648 is one above the
  // highest 32-bit value, so it raises instead of wrapping.
  for (StringView bad : {u"abc", u"1.5", u"12 ", u"2147483648", u"-"}) {
    n.SetAttr(u"i", bad);
    EXPECT_THROW(n.GetAttrI(u"i"), EConvertError) << StringToUTF8(bad);
  }
  try {
    // There is no default for a missing attribute: it reads as an empty string, which fails to
    // convert, hence the empty quotes in the message.
    n.GetAttrI(u"missing");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }

  // SetAttrF rounds to two decimals and drops trailing zeros, whereas SetFloat below writes 1e20
  // in exponent form.
  n.SetAttrF(u"f", 2.0 / 3.0);
  EXPECT_EQ(n.GetAttribute(u"f"), u"0.67");
  n.SetAttrF(u"f", 2.5);
  EXPECT_EQ(n.GetAttribute(u"f"), u"2.5");
  EXPECT_EQ(n.GetAttrF(u"f"), 2.5);
  n.SetFloat(u"g", 0.1);
  EXPECT_EQ(n.GetAttribute(u"g"), u"0.1");
  n.SetFloat(u"g", 1e20);
  EXPECT_EQ(n.GetAttribute(u"g"), u"1E20");
  n.SetAttr(u"g", u"x");
  // Unlike GetAttrI, GetFloat answers 0 for text that is not a number.
  EXPECT_EQ(n.GetFloat(u"g"), 0);

  for (StringView t : {u"1", u"true", u"on"}) {
    n.SetAttr(u"b", t);
    EXPECT_TRUE(n.GetAttrB(u"b"));
  }
  // Only the exact lower-case words count, so "True" is false, and unknown words give false
  // without raising.
  for (StringView t : {u"True", u"yes", u"0"}) {
    n.SetAttr(u"b", t);
    EXPECT_FALSE(n.GetAttrB(u"b"));
  }
  n.SetAttrB(u"b", true);
  EXPECT_EQ(n.GetAttribute(u"b"), u"1");
  n.SetAttrB(u"b", false);
  EXPECT_EQ(n.GetAttribute(u"b"), u"0");
}

TEST(Node, DateAttributes) {
  THtmlNode n;
  // A TDateTime counts days, with the time as a fraction: 9:05 is 32700 seconds, and 32700 / 86400
  // is about 0.378.
  TDateTime moment = EncodeDate(2024, 1, 31) + (9 * 3600 + 5 * 60) / 86400.0;
  // Reading accepts a blank between date and time; writing puts a "T" there.
  n.SetAttr(u"d", u"2024-01-31 09:05:00");
  EXPECT_NEAR(n.GetDateTime(u"d"), moment, 1e-9);
  n.SetDateTime(u"d", moment);
  EXPECT_EQ(n.GetAttribute(u"d"), u"2024-01-31T09:05:00");
  EXPECT_NEAR(n.GetDateTime(u"d"), moment, 1e-9);  // the written form reads back
  n.SetDate(u"day", moment);
  EXPECT_EQ(n.GetAttribute(u"day"), u"2024-01-31");
  EXPECT_EQ(n.GetDate(u"day"), EncodeDate(2024, 1, 31));
  n.SetTime(u"t", moment);
  EXPECT_EQ(n.GetAttribute(u"t"), u"09:05:00");
  EXPECT_NEAR(n.GetTime(u"t"), moment - std::floor(moment), 1e-9);
  n.SetDate(u"old", EncodeDate(1850, 3, 1));
  EXPECT_EQ(n.GetAttribute(u"old"), u"1850-03-01");
  // A missing date reads as 0, but a malformed one such as month 13 raises.
  EXPECT_EQ(n.GetDate(u"none"), 0);
  n.SetAttr(u"bad", u"2024-13-01");
  EXPECT_THROW(n.GetDate(u"bad"), EConvertError);
}

TEST(Node, LinksAndPositions) {
  TDoc d;
  // Document order forwards and backwards.
  std::vector<THtNode*> order = {&d.body, d.div, d.t, d.p, d.x, d.u, d.comment, d.ul, d.li};
  THtNode* n = &d.body;
  for (size_t i = 1; i < order.size(); ++i) {
    n = n->NextNode();
    EXPECT_EQ(n, order[i]) << i;
  }
  EXPECT_EQ(n->NextNode(), nullptr);
  for (size_t i = order.size() - 1; i > 0; --i) {
    // Going back enters the previous sibling's subtree at its deepest last node: before u comes x,
    // the text inside p, not p itself.
    EXPECT_EQ(n->PreviousNode(), order[i - 1]) << i;
    n = n->PreviousNode();
  }
  EXPECT_EQ(d.body.PreviousNode(), nullptr);

  EXPECT_EQ(d.p->PreviousSibling(), d.t);
  EXPECT_EQ(d.t->PreviousSibling(), nullptr);
  EXPECT_EQ(d.body.PreviousSibling(), nullptr);
  // Last descends through last children to the final node, here body, ul, li, and a leaf answers
  // itself; LastChild goes down one level only.
  EXPECT_EQ(d.body.Last(), d.li);
  EXPECT_EQ(d.li->Last(), d.li);
  EXPECT_EQ(d.div->LastChild(), d.u);
  EXPECT_EQ(d.div->LastChildTag(), d.p);
  EXPECT_EQ(d.body.FirstChildTag(), d.div);
  EXPECT_EQ(d.li->LastChild(), nullptr);
  EXPECT_EQ(static_cast<THtNode*>(d.li)->GetNode(0), nullptr);  // no child list
  EXPECT_THROW(d.li->GetNode(0), EListError);                     // the typed one needs an index
  EXPECT_EQ(d.x->Root(), &d.body);
  // The trailing slash is the empty tag of the text node, which is joined like any other.
  EXPECT_EQ(d.x->Path(), u"body/div/p/");
  EXPECT_EQ(d.li->Path(), u"body/ul/li");

  // Null counts as a parent of every node, even of the root, but a node is not its own parent.
  EXPECT_TRUE(d.x->HasAsParent(nullptr));
  EXPECT_TRUE(d.body.HasAsParent(nullptr));
  EXPECT_TRUE(d.x->HasAsParent(&d.body));
  EXPECT_FALSE(d.x->HasAsParent(d.x));
  EXPECT_FALSE(d.x->HasAsParent(d.ul));
  EXPECT_TRUE(d.x->HasParentTag(u"div"));
  EXPECT_FALSE(d.p->HasParentTag(u"p"));
  EXPECT_EQ(d.x->UpTo(u"div"), d.div);
  // With several tags the nearest ancestor bearing one of them is returned, whatever their order
  // in the list.
  EXPECT_EQ(d.x->UpTo({u"ul", u"div"}), d.div);
  EXPECT_EQ(d.x->UpTo({u"ul", u"table"}), nullptr);

  // Text nodes count in NodeIndex, not in ChildIndex.
  EXPECT_EQ(d.p->ChildIndex(), 0);
  EXPECT_EQ(d.p->NodeIndex(), 1);
  // The comment node has the tag "!", so it counts in both indexes and they agree here.
  EXPECT_EQ(d.ul->ChildIndex(), 2);
  EXPECT_EQ(d.ul->NodeIndex(), 2);
  // Without a parent NodeIndex answers -1, while ChildIndex answers 0.
  EXPECT_EQ(d.body.NodeIndex(), -1);
  EXPECT_EQ(d.body.ChildIndex(), 0);
  // TagIndex counts siblings of the same tag; for an untagged node those are the texts, so t is 0
  // and u is 1.
  EXPECT_EQ(d.u->TagIndex(), 1);
  EXPECT_EQ(d.body.Countof(u"ul"), 1);
  EXPECT_EQ(d.div->Countof(u""), 2);

  EXPECT_EQ(d.body.AbsoluteTagIndex(), 0);
  EXPECT_EQ(d.div->AbsoluteTagIndex(), 1);
  EXPECT_EQ(d.p->AbsoluteTagIndex(), 2);
  // Tagged nodes are numbered in document order from the root: body 0, div 1, p 2, the comment 3,
  // ul 4, li 5. The texts take no number.
  EXPECT_EQ(d.li->AbsoluteTagIndex(), 5);

  EXPECT_EQ(d.body.TextContent(), u"txu");
}

TEST(Node, ChildIndexAroundTextNodes) {
  THtmlNode root(u"div");
  Add(&root, u"b");
  AddText(&root, u"text");
  THtmlNode* second = Add(&root, u"i");
  EXPECT_EQ(second->ChildIndex(), 1);
  EXPECT_EQ(second->NodeIndex(), 2);
}

TEST(Node, MoveChildrenToParent) {
  for (bool before : {true, false}) {
    THtmlNode root(u"div");
    Add(&root, u"first");
    THtmlNode* middle = Add(&root, u"middle");
    Add(middle, u"c1");
    AddText(middle, u"c2");
    Add(&root, u"last");
    // The children land directly before or after their old parent in unchanged order, and that
    // parent stays in place, emptied.
    middle->MoveChildrentoParent(before);
    EXPECT_EQ(ChildTags(&root), before ? u"first,c1,c2,middle,last" : u"first,middle,c1,c2,last");
    EXPECT_EQ(middle->Count(), 0);
    ExpectLinked(&root);
  }
  THtmlNode lone;
  Add(&lone, u"a");
  lone.MoveChildrentoParent(true);  // no parent: nothing happens
  EXPECT_EQ(lone.Count(), 1);
}

TEST(Node, TreeEdits) {
  TDoc d;
  d.div->MoveNode(d.u, d.t);
  EXPECT_EQ(ChildTags(d.div), u"u,t,p");
  ExpectLinked(d.div);
  // The moved node takes the index the target had: p stood at 2 in "u,t,p", so u ends at 2, behind
  // p. Moving towards the front, as above, puts it before the target.
  d.div->MoveNode(d.u, d.p);
  EXPECT_EQ(ChildTags(d.div), u"t,p,u");
  ExpectLinked(d.div);
  d.body.Exchange(d.div, d.ul);
  EXPECT_EQ(ChildTags(&d.body), u"ul,!,div");
  ExpectLinked(&d.body);

  // Wrap the children of body into a new section, at its front.
  THtmlNode* section = Add(&d.body, u"section");
  Add(section, u"h1");
  // The target is itself a child of body and is left where it is, not moved into itself; index 0
  // places the others ahead of its h1.
  d.body.MoveChildrento(section, 0);
  EXPECT_EQ(ChildTags(&d.body), u"section");
  EXPECT_EQ(ChildTags(section), u"ul,!,div,h1");
  ExpectLinked(&d.body);
  ExpectLinked(section);

  // Appending (-1) keeps the target's own children first; a bad index
  // changes nothing.
  THtmlNode* tail = Add(&d.body, u"tail");
  Add(&d.body, u"moved");
  EXPECT_THROW(d.body.MoveChildrento(tail, 5), EListError);
  EXPECT_EQ(ChildTags(&d.body), u"section,tail,moved");
  d.body.MoveChildrento(tail, -1);
  EXPECT_EQ(ChildTags(&d.body), u"tail");
  EXPECT_EQ(ChildTags(tail), u"section,moved");
  ExpectLinked(tail);
  // Both nodes must be direct children, and x lies several levels further down.
  EXPECT_THROW(d.body.Exchange(tail, d.x), EListError);

  // AddNode takes a node out of its former list.
  THtmlNode other(u"other");
  other.AddNode(d.li);
  EXPECT_EQ(d.ul->Count(), 0);
  EXPECT_EQ(d.li->Parent(), &other);
  ExpectLinked(&other);
  EXPECT_THROW(d.li->AddNode(&other), EAssertionFailed);  // would make a cycle

  try {
    d.body.DeleteChild(d.x);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Child node not found");
  }
  EXPECT_THROW(d.li->DeleteChild(&d.body), Exception);
  // d.p and d.x dangle from here on, so checks that use them must stay above.
  d.div->DeleteChild(d.p);  // frees p and x
  EXPECT_EQ(ChildTags(d.div), u"t,u");
  ExpectLinked(d.div);
}

TEST(Node, ElementClassesComeFromTheRoot) {
  TCustomRoot root;
  THtNode* child = root.AddChild(THtmlNode::StaticClass());
  EXPECT_EQ(child->GetElementClass(u"custom"), TCustomRoot::StaticClass());
  // The base class falls back to the class of the root, not of the asking node, which is a plain
  // THtmlNode.
  EXPECT_EQ(child->GetElementClass(u"p"), TCustomRoot::StaticClass());  // the root's own class
  THtmlNode plain;
  EXPECT_EQ(plain.GetElementClass(u"custom"), THtmlNode::StaticClass());
  // A root passed explicitly takes the place of the node's own.
  EXPECT_EQ(plain.GetElementClass(u"custom", &root), TCustomRoot::StaticClass());
  // Nodes made through a class reference are of that class.
  THtNode* made = root.CreateChild(TCustomRoot::StaticClass());
  EXPECT_TRUE(made->Is<TCustomRoot>());
  EXPECT_EQ(made->Parent(), &root);
  EXPECT_EQ(root.CreateChild(nullptr), nullptr);
}

TEST(Node, ParseAttributesFromText) {
  THtmlNode n(u"p");
  n.SetAttr(u"old", u"1");
  // Parsed attributes replace the old ones, and a name without a value gets itself as value. Empty
  // text, tried next, leaves the list as it was.
  n.ParseAttributes(String(u"Class='a b' hidden"));
  EXPECT_EQ(n.GetAttribute(u"class"), u"a b");
  EXPECT_EQ(n.GetAttribute(u"hidden"), u"hidden");
  EXPECT_FALSE(n.HasAttribute(u"old"));
  n.ParseAttributes(String(u""));
  EXPECT_EQ(n.GetAttribute(u"class"), u"a b");

  THtmlParser p(u"<a href=x>", false);
  ASSERT_TRUE(p.NextItem());
  THtAttributes* list = p.Attributes;
  n.ParseAttributes(&p);
  // The list itself changes hands instead of being copied: the node holds the same pointer and the
  // parser's is cleared, so just one of them still owns it.
  EXPECT_EQ(n.Attributes(), list);
  EXPECT_EQ(p.Attributes, nullptr);
}

TEST(Node, EnumerateElements) {
  TDoc d;
  // With this tag the node is expected to carry its number in "id" as well as in "_id".
  d.li->SetTag(u"DataPacket");
  d.div->EnumerateElements();
  // From div to the end of the tree, skipping text and comments.
  EXPECT_EQ(d.div->GetAttribute(u"_id"), u"0");
  EXPECT_EQ(d.p->GetAttribute(u"_id"), u"1");
  EXPECT_FALSE(d.comment->HasAttribute(u"_id"));
  EXPECT_FALSE(d.x->HasAttribute(u"_id"));
  // Numbering runs on past the end of div's subtree, and the skipped comment uses up no number.
  EXPECT_EQ(d.ul->GetAttribute(u"_id"), u"2");
  EXPECT_EQ(d.li->GetAttribute(u"_id"), u"3");
  EXPECT_EQ(d.li->GetAttribute(u"id"), u"3");
  EXPECT_FALSE(d.body.HasAttribute(u"_id"));
}
