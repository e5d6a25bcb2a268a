// Named queries and the XPath subset over parsed HTML trees.
#include <gtest/gtest.h>

#include "helpers.h"
#include "htmlpars/xpath.h"

namespace ht {
namespace {

// The "id" of every node of a set (the tag when it has none), joined by ",".
String Ids(const TRef<THtNodeList>& L) {
  String r;
  for (THtNode* n : *L) {
    if (!r.empty()) r += u',';
    String id = n->GetAttribute(u"id");
    r += id.empty() ? n->FTag : id;
  }
  return r;
}

class XPathTest : public ::testing::Test {
 protected:
  THtmlNode* Body(const String& Html) {
    doc.Parse(u"<html><head><title>T</title></head><body>" + Html + u"</body></html>");
    return doc.FindNode(u"body");
  }
  THtmlNode doc;
};

TEST_F(XPathTest, DescendantStepsListInDocumentOrder) {
  Body(u"<div id=a><img id=i1><div id=b><img id=i2></div></div><img id=i3><div id=c></div>");
  EXPECT_EQ(Ids(doc.XPath(u"//img")), u"i1,i2,i3");
  // An ancestor comes before the elements nested in it.
  EXPECT_EQ(Ids(doc.XPath(u"//div")), u"a,b,c");
  EXPECT_EQ(Ids(doc.XPath(u"//div/img")), u"i1,i2");
  // From a node inside the tree a leading "/" still starts at the root.
  THtNode* b = doc.FindNodebyAttr(u"div", u"id", u"b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Ids(b->XPath(u"//img")), u"i1,i2,i3");
  EXPECT_EQ(Ids(b->XPath(u".//img")), u"i2");
  // First-only ends the top-level walk after the child whose subtree gave
  // the first node; the set starts with that node.
  TRef<THtNodeList> first = doc.XPath(u"//img", true);
  ASSERT_GT(first->Count(), 0);
  EXPECT_EQ(first->GetNode(0)->GetAttribute(u"id"), u"i1");
  EXPECT_EQ(Ids(doc.FindNode(u"body")->XPath(u"img", true)), u"i3");
  // Only the top-level walk is first-only: the walk of the next step from
  // the first match runs to its end.
  Body(u"<div id=a><img id=i1><img id=i2></div><div id=b><img id=i3></div>");
  EXPECT_EQ(Ids(doc.FindNode(u"body")->XPath(u"div/img", true)), u"i1,i2");
  // The descendant walk below "html" is nested too: each div gives its
  // parent.
  EXPECT_EQ(Ids(doc.XPath(u"//div/..", true)), u"body,body");
}

struct TSelectCase {
  const char* Html;  // body content
  const char* Path;  // from the body
  const char* Ids;
};

const TSelectCase kSelectCases[] = {
    // Positions count element children, whatever their tags.
    {"<p id=x>1</p><p id=y>2</p>", "p[0]", "x"},
    {"<p id=x>1</p><p id=y>2</p>", "p[1]", "y"},
    {"<div></div><p id=x>1</p>", "p[0]", ""},
    {"text<p id=x>1</p>", "p[0]", "x"},
    {"<p id=x>1</p><p id=y>2</p>", "p[last()]", "y"},
    {"<p id=x>1</p><div id=d></div>", "p[last()]", ""},
    {"<div id=a class=a></div><div id=b class=a></div><div class=a></div><div id=d class=b></div>",
     "div[@class='a' and @id]", "a,b"},
    {"<div id=a hidden></div><div id=b></div>", "div[not @hidden]", "b"},
    {"<div id=a hidden></div><div id=b></div>", "div[@hidden]", "a"},
    {"<div id=a title=x></div><div id=b title=y></div>", "div[@title!='x']", "b"},
    {"<div id=a title=''></div><div id=b></div>", "div[@title='']", "a,b"},
    {"<div id=a>t</div><div id=b></div>", "div[text()]", "a"},
    {"<div id=a><i></i></div><div id=b></div>", "div[i]", "a"},
    {"<div id=a><i>1</i></div><div id=b><i>2</i></div>", "div[i='2']", "b"},
    {"<div id=a><i>1</i></div><div id=b><i>2</i></div>", "*[i='1']", "a"},
    // Left to right without precedence: (false and ...) or true.
    {"<div id=a x=1></div><div id=b y=1></div>", "div[@z and @x or @y]", "b"},
    {"<div id=a x=1></div>", "div[@x and not @y]", "a"},
    {"<div id=a x=1></div>", "div['lit']", "a"},
    {"<div id=a x=1></div>", "div['']", ""},
    // Attribute steps select the node carrying the attribute.
    {"<a id=a href=1></a><a id=b></a>", "a/@href", "a"},
};

TEST_F(XPathTest, StepsAndPredicatesSelect) {
  for (const TSelectCase& c : kSelectCases) {
    THtNode* body = Body(UTF8ToString(c.Html));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Ids(body->XPath(UTF8ToString(c.Path))), UTF8ToString(c.Ids))
        << c.Path << " on " << c.Html;
  }
}

TEST_F(XPathTest, AbsolutePathWithIndex) {
  Body(u"<p id=x>1</p><p id=y>2</p>");
  EXPECT_EQ(Ids(doc.XPath(u"/html/body/p[0]")), u"x");
  Body(u"<div></div><p id=y>2</p>");
  EXPECT_EQ(Ids(doc.XPath(u"/html/body/p[0]")), u"");
}

TEST_F(XPathTest, ComparisonsAreIntegerComparisons) {
  THtNode* body = Body(
      u"<table><tr id=r1><td>3</td><td>9</td></tr><tr id=r2><td>7</td></tr>"
      u"<tr id=r3><td>x</td></tr><tr id=r4><td>12</td></tr></table>");
  THtNode* tbody = body->FindNode(u"tbody");
  THtNode* table = tbody ? tbody : body->FindNode(u"table");
  ASSERT_NE(table, nullptr);
  // The first td of each row counts; "12" > "5" as numbers, not as text.
  EXPECT_EQ(Ids(table->XPath(u"tr[td>'5']")), u"r2,r4");
  EXPECT_EQ(Ids(table->XPath(u"tr[td<='7']")), u"r1,r2");
  EXPECT_EQ(Ids(table->XPath(u"tr[td>='3' and td<'12']")), u"r1,r2");
  // An unquoted 5 is a path (children named "5"): empty, so never a number.
  EXPECT_EQ(Ids(table->XPath(u"tr[td>5]")), u"");
  EXPECT_EQ(Ids(table->XPath(u"tr[td='x']")), u"r3");
}

TEST_F(XPathTest, OrJoinsFromLeftToRight) {
  THtNode* body = Body(
      u"<book id=a><price>12</price><title>Y</title></book>"
      u"<book id=b><price>3</price><title>X</title></book>"
      u"<book id=c><price>3</price><title>Z</title></book>");
  EXPECT_EQ(Ids(body->XPath(u"book[price>='10' or title='X']")), u"a,b");
}

TEST_F(XPathTest, Values) {
  THtNode* body = Body(u"<a href=1>x</a><a href=2>y</a><p><b>bold</b> text</p>");
  THtNode* html = doc.FindNode(u"html");
  EXPECT_EQ(html->XPathValue(u"head/title"), u"T");
  EXPECT_EQ(html->XPathValue(u"head/nothing"), u"");
  // Every "a" is visited; the value is that of the last one.
  EXPECT_EQ(body->XPathValue(u"a/@href"), u"2");
  EXPECT_EQ(body->XPathValue(u"p"), u"bold text");
  EXPECT_EQ(doc.XPathValue(u"//b"), u"bold");
  Body(u"<a href=1>x</a><a>y</a>");
  EXPECT_EQ(doc.FindNode(u"body")->XPathValue(u"a/@href"), u"");
}

TEST_F(XPathTest, ParentAndCurrentSteps) {
  THtNode* body = Body(u"<div id=a></div><p id=p><i id=i></i></p><div id=b></div>");
  THtNode* p = body->NodebyName(u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Ids(p->XPath(u"..")), u"body");
  EXPECT_EQ(Ids(p->XPath(u"../*")), u"a,p,b");
  EXPECT_EQ(p->XPathValue(u"../div/@id"), u"b");
  THtNode* i = p->NodebyName(u"i");
  EXPECT_EQ(Ids(body->XPath(u"current", false, i)), u"i");
  EXPECT_EQ(Ids(body->XPath(u"current/..", false, i)), u"p");
  // "current" in a predicate is the node the query was made with.
  EXPECT_EQ(Ids(body->XPath(u"div[@id=current/@id]", false, p->Parent()->NodebyName(u"div"))),
            u"a");
}

TEST_F(XPathTest, CallbackReportsDescendantsFirstAndStops) {
  Body(u"<div id=a><div id=b></div></div><div id=c></div>");
  std::vector<String> seen;
  doc.XPath(u"//div", [&seen](THtNode* N, bool&) { seen.push_back(N->GetAttribute(u"id")); });
  EXPECT_EQ(seen, (std::vector<String>{u"b", u"a", u"c"}));
  seen.clear();
  doc.XPath(u"//div", [&seen](THtNode* N, bool& Go) {
    seen.push_back(N->GetAttribute(u"id"));
    Go = seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<String>{u"b", u"a"}));
  seen.clear();
  doc.FindNode(u"body")->XPath(u"div/@id", [&seen](THtNode* N, bool&) { seen.push_back(N->FTag); });
  EXPECT_TRUE(seen.empty());
}

TEST_F(XPathTest, NamedQueries) {
  THtNode* body = Body(
      u"<div id=a><span class=x id=s1></span></div><div id=b class=x><span id=s2></span></div>");
  THtNode* html = doc.FindNode(u"html");
  EXPECT_EQ(html->NodebyName(u"body/div")->GetAttribute(u"id"), u"a");
  EXPECT_EQ(html->NodebyName(u"body/div/span")->GetAttribute(u"id"), u"s1");
  EXPECT_EQ(html->NodebyName(u"body/p"), nullptr);
  EXPECT_EQ(body->FindNode(u"span")->GetAttribute(u"id"), u"s1");
  EXPECT_EQ(body->FindNode(u"table"), nullptr);
  // Any tag when the name is empty; a match before its own subtree.
  EXPECT_EQ(body->FindNodebyAttr(u"", u"class", u"x")->GetAttribute(u"id"), u"s1");
  EXPECT_EQ(body->FindNodebyAttr(u"div", u"class", u"x")->GetAttribute(u"id"), u"b");
  // An absent attribute reads as "".
  EXPECT_EQ(body->FindNodebyAttr(u"div", u"class", u"")->GetAttribute(u"id"), u"a");
  EXPECT_EQ(body->NodebyAttr(u"class", u"x")->GetAttribute(u"id"), u"b");
  EXPECT_EQ(body->NodebyAttr(u"class", u""), nullptr);
  EXPECT_EQ(body->NodebyNameAttr(u"div", u"id", u"b")->GetAttribute(u"id"), u"b");
  EXPECT_EQ(body->NodebyNameAttr(u"span", u"id", u"b"), nullptr);
  EXPECT_EQ(body->NodebyNameIndex(u"div", 1)->GetAttribute(u"id"), u"b");
  EXPECT_EQ(body->NodebyNameIndex(u"div", 2), nullptr);
}

TEST(XPathProcessor, ParsesStepsAndPredicates) {
  TXPathProcessor xp(u".//wp:extent/@cx");
  EXPECT_FALSE(xp.Root);
  ASSERT_EQ(xp.Nodes.size(), 2u);
  EXPECT_TRUE(xp.Nodes[0].All);
  EXPECT_EQ(xp.Nodes[0].Tag, u"wp:extent");
  EXPECT_EQ(xp.Nodes[1].Kind, xkAttr);
  EXPECT_EQ(xp.Nodes[1].Tag, u"cx");
  EXPECT_EQ(xp.Nodes[0].Next, &xp.Nodes[1]);

  TXPathProcessor p2(u"/a[@x='1/2' or b]/text()/*/..");
  EXPECT_TRUE(p2.Root);
  ASSERT_EQ(p2.Nodes.size(), 4u);
  ASSERT_EQ(p2.Nodes[0].Conditions.size(), 2u);
  const TXCondition& c0 = p2.Nodes[0].Conditions[0];
  EXPECT_TRUE(c0.leftattr);
  EXPECT_EQ(c0.left, u"x");
  EXPECT_TRUE(c0.rightstr);
  EXPECT_EQ(c0.right, u"1/2");
  const TXCondition& c1 = p2.Nodes[0].Conditions[1];
  EXPECT_EQ(c1.Op, boOr);
  EXPECT_EQ(c1.left, u"b");
  EXPECT_FALSE(c1.HasRight());
  EXPECT_EQ(p2.Nodes[1].Kind, xkTag);
  EXPECT_EQ(p2.Nodes[1].Tag, u"");
  EXPECT_EQ(p2.Nodes[2].Kind, xkAsterisk);
  EXPECT_EQ(p2.Nodes[3].Kind, xkParent);
}

TEST(XPathProcessor, MalformedPathsEndQuietly) {
  THtmlNode doc;
  doc.Parse(u"<div a=1><p>x</p></div>");
  for (const char16_t* path :
       {u"", u"/", u"//", u"[", u"a[", u"a[']", u"div[!]", u"div[@a!]", u"div[=]", u"div[<<>>]",
        u"div[[[]", u"div[\"]", u"div[0", u"div[last(]", u"div[and ]", u"div[not ]", u"@", u"..",
        u"../../..", u"div[@a='1' and]", u"div[99999999999]", u"div[-1]"}) {
    TRef<THtNodeList> l = doc.XPath(path);
    (void)doc.XPathValue(path);
    doc.XPath(path, THtNodeProcRef([](THtNode*, bool&) {}));
    EXPECT_LE(l->Count(), 3) << StringToUTF8(path);
  }
}

}  // namespace
}  // namespace ht
