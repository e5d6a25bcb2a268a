// XML nodes: parsing, white space, writers, editing, paths, files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htxml/htxml.h"
#include "xmltest.h"

namespace ht {
namespace {

TEST(XmlNode, BlanksBetweenChildrenAreElementContent) {
  THtXMLNode a(u"<a> <b/> </a>");
  EXPECT_EQ(a.Tag(), u"a");
  EXPECT_EQ(a.FContent, u"  ");
  ASSERT_EQ(a.Count(), 1);
  EXPECT_EQ(a.GetNode(0)->Tag(), u"b");
  EXPECT_EQ(a.Code(), u"<a><b/></a>");
  EXPECT_EQ(a.UTF8Code(false), "<a>  <b/></a>");
}

TEST(XmlNode, PreservedSpaceKeepsTextNodes) {
  THtXMLNode a(u"<a xml:space=\"preserve\"> <b/> </a>");
  EXPECT_TRUE(a.FPreserveSpace);
  EXPECT_EQ(a.FContent, u" ");
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetNode(0)->Tag(), u"b");
  EXPECT_EQ(a.GetNode(1)->Tag(), u"");
  EXPECT_EQ(a.GetNode(1)->FContent, u" ");
  EXPECT_EQ(a.Code(), u"<a xml:space=\"preserve\"><b/> </a>");
  EXPECT_EQ(a.UTF8Code(false), "<a xml:space=\"preserve\"> <b/> </a>");
}

TEST(XmlNode, TextAndSpecialChildren) {
  THtXMLNode e(u"<e>x<b/>y<!--c--><![CDATA[<d>]]><?pi z?>z</e>");
  ASSERT_EQ(e.Count(), 6);
  EXPECT_EQ(e.FContent, u"x");
  EXPECT_EQ(e.GetNode(2)->TagType, htComment);
  EXPECT_EQ(e.GetNode(3)->TagType, htCData);
  EXPECT_EQ(e.GetNode(4)->TagType, htDirective);
  // Text of every child without tag follows the element's own.
  EXPECT_EQ(e.Value(), u"xyc<d>pi zz");
  EXPECT_EQ(e.Code(), u"<e>x<b/>y<!--c--><![CDATA[<d>]]><?pi z?>z</e>");
  EXPECT_EQ(e.InnerCode(), u"x<b/>y<!--c--><![CDATA[<d>]]><?pi z?>z");
  THtXMLNode v(u"<e>x<b/>y<c/>z</e>");
  EXPECT_EQ(v.Value(), u"xyz");
}

TEST(XmlNode, SettingValues) {
  THtXMLNode v(u"<e><b/>y</e>");
  v.SetValue(u"new");  // no own content: the first text child takes it
  EXPECT_EQ(v.Code(), u"<e><b/>new</e>");
  THtXMLNode w(u"<e>own<b/>y</e>");
  w.SetValue(u"new");
  EXPECT_EQ(w.Code(), u"<e>new<b/>y</e>");
  THtXMLNode x(u"<e/>");
  x.SetValue(u"t");
  EXPECT_EQ(x.Code(), u"<e>t</e>");
}

TEST(XmlNode, EscapesText) {
  THtXMLNode e;
  e.SetTag(u"t");
  e.SetValue(u"x<y & z");
  EXPECT_EQ(e.Code(), u"<t>x&lt;y &amp; z</t>");
  String s = u"\"q\" \u00A0 \u0001 > ";
  s += u"\U0001F600";
  EXPECT_EQ(XMLEscape(s), u"\"q\" &#160; &#1; &gt; &#x01F600;");
  e.SetValue(s);
  EXPECT_EQ(e.UTF8Code(false), "<t>\"q\" &#160; &#1; &gt; &#x01F600;</t>");
  // Text that needs nothing comes back unchanged.
  EXPECT_EQ(XMLEscape(u"plain"), u"plain");
  // Attribute values are escaped for attributes.
  e.SetAttr(u"k", u"a\"<");
  EXPECT_EQ(e.Code().substr(0, 22), u"<t k=\"a&quot;&lt;\">\"q\"");
}

TEST(XmlNode, NamesAndAttributesKeepTheirCase) {
  THtXMLNode e(u"<W:Doc Id=\"1\" id=\"2\"><W:P/></W:Doc>");
  EXPECT_EQ(e.Tag(), u"W:Doc");
  EXPECT_EQ(e.GetAttribute(u"Id"), u"1");
  EXPECT_EQ(e.GetAttribute(u"id"), u"2");
  EXPECT_EQ(e.Prefix(), u"W");
  EXPECT_EQ(e.LocalName(), u"Doc");
  e.RemoveNamespaces();
  EXPECT_EQ(e.Tag(), u"W:Doc");  // the node itself keeps its name
  EXPECT_EQ(e.GetNode(0)->Tag(), u"P");
  THtXMLNode plain(u"<doc/>");
  EXPECT_EQ(plain.Prefix(), u"");
  EXPECT_EQ(plain.LocalName(), u"doc");
}

TEST(XmlNode, LoweredAttributesAreSortedAgain) {
  THtXMLNode e(u"<e C=\"3\" B=\"2\" a=\"1\"/>");
  e.LowerAttributes();
  EXPECT_EQ(e.GetAttribute(u"a"), u"1");
  EXPECT_EQ(e.GetAttribute(u"b"), u"2");
  EXPECT_EQ(e.GetAttribute(u"c"), u"3");
  EXPECT_EQ(e.Code(), u"<e a=\"1\" b=\"2\" c=\"3\"/>");
}

TEST(XmlNode, TagOrderError) {
  String msg = RaisedMessage<EHtXML>([] { THtXMLNode n(u"<a><b></a>"); });
  EXPECT_EQ(msg, u"Tag order error: /b expected, /a found at position 11");
  // An element left open at the end of the text ends quietly.
  THtXMLNode open(u"<a><b>t");
  EXPECT_EQ(open.Code(), u"<a><b>t</b></a>");
  // Malformed markup passes the parser's own error through.
  EXPECT_FALSE(RaisedMessage<EHtmlParserException>([] { THtXMLNode n(u"<a><1/></a>"); }).empty());
}

TEST(XmlNode, DeepNestingIsRefused) {
  auto nested = [](int N) {
    String s;
    for (int i = 0; i < N; ++i) s += u"<a>";
    return s;
  };
  THtXMLNode ok(nested(MaxXMLDepth));
  EXPECT_EQ(ok.Tag(), u"a");
  // Every walk copes with the deepest tree the reader makes.
  EXPECT_EQ(ok.Code().size(), 4 + size_t(MaxXMLDepth - 1) * 7);  // <a>...<a/>...</a>
  EXPECT_EQ(ok.Clone()->FormattedCode(), ok.FormattedCode());
  EXPECT_EQ(ok.XPath(u"//a")->Count(), MaxXMLDepth - 1);
  ok.XPathSet(u"//a/@k", u"v");
  THtXMLNode copy;
  copy.Assign(&ok);
  EXPECT_EQ(copy.Code(), ok.Code());
  EXPECT_NE(RaisedMessage<EHtXML>([&] { THtXMLNode n(nested(MaxXMLDepth + 1)); }).find(u"nesting"),
            String::npos);
  // An empty element counts too: the writers give back what reads again.
  EXPECT_NE(RaisedMessage<EHtXML>([&] { THtXMLNode n(nested(MaxXMLDepth) + u"<b/>"); }).find(u"nesting"),
            String::npos);
  THtXMLNode text(nested(MaxXMLDepth) + u"t");
  EXPECT_EQ(text.FormattedCode().find(u"<a>t</a>") == String::npos, false);
}

struct TDeepEditCase {
  const char* Name;
  bool Fits;
  // On a tree whose element Deep is of the next to last level.
  std::function<void(THtXMLNode& Root, THtXMLNode* Deep)> Edit;
};

// Every road into an XML tree keeps the nesting limit of the reader, and a
// refused edit leaves the tree as it was.
TEST(XmlNode, EditsKeepTheNestingLimit) {
  const String toDeep = StepPath(MaxXMLDepth - 2);
  auto chain = [](int Levels) {
    auto n = std::make_unique<THtXMLNode>();
    n->SetTag(u"n");
    if (Levels > 1) n->Add(StepPath(Levels - 1));
    return n;
  };
  const TDeepEditCase cases[] = {
      {"Add", true, [](THtXMLNode&, THtXMLNode* D) { D->Add(u"b"); }},
      {"Add path", false, [](THtXMLNode&, THtXMLNode* D) { D->Add(u"b/c"); }},
      {"GetCreateNode", true, [&](THtXMLNode& R, THtXMLNode*) { R.GetCreateNode(toDeep + u"/b"); }},
      {"GetCreateNode path", false, [&](THtXMLNode& R, THtXMLNode*) { R.GetCreateNode(toDeep + u"/b/c"); }},
      {"XPathSet attribute", true, [&](THtXMLNode& R, THtXMLNode*) { R.XPathSet(toDeep + u"/b/@k", u"v"); }},
      {"XPathSet path", false, [&](THtXMLNode& R, THtXMLNode*) { R.XPathSet(toDeep + u"/b/c", u"v"); }},
      // The walk meets the deepest "x" first.
      {"XPathSet descendant", false, [](THtXMLNode& R, THtXMLNode*) { R.XPathSet(u"//x/b/c", u"v"); }},
      {"AddNode leaf", true, [&](THtXMLNode&, THtXMLNode* D) { D->AddNode(chain(1).release()); }},
      {"AddNode subtree", false, [&](THtXMLNode&, THtXMLNode* D) { D->AddNode(chain(2).get()); }},
      {"InsertNode subtree", false, [&](THtXMLNode&, THtXMLNode* D) { D->InsertNode(0, chain(2).get()); }},
      {"AddNode to the root", false, [&](THtXMLNode& R, THtXMLNode*) { R.AddNode(chain(MaxXMLDepth).get()); }},
      {"AddNode text below the last level", true,
       [&](THtXMLNode&, THtXMLNode* D) {
         D->Add(u"b")->AddNode(THtXMLNode::CreateFromName(u"", u"t", nullptr).release());
       }},
      // A new child may become text: allowed one level further (as the
      // text "t" below the last element "z"), no more.
      {"CreateChild below the last level", true,
       [](THtXMLNode&, THtXMLNode* D) { D->GetNode(0)->CreateChild(THtXMLNode::StaticClass())->FContent = u"u"; }},
      {"CreateChild two below the last level", false,
       [](THtXMLNode&, THtXMLNode* D) { D->GetNode(0)->GetNode(0)->CreateChild(THtXMLNode::StaticClass()); }},
      {"AddChild two below the last level", false,
       [](THtXMLNode&, THtXMLNode* D) { D->GetNode(0)->GetNode(0)->AddChild(THtXMLNode::StaticClass()); }},
      {"Assign leaf children", true,
       [](THtXMLNode&, THtXMLNode* D) {
         THtXMLNode src(u"<s><b/><c/></s>");
         D->Assign(&src);
       }},
      {"Assign deeper children", false,
       [](THtXMLNode&, THtXMLNode* D) {
         THtXMLNode src(u"<s><b><c/></b></s>");
         D->Assign(&src);
       }},
      {"AddObject", true, [](THtXMLNode&, THtXMLNode* D) { D->AddObject(nullptr, u"b", true, false, true); }},
      {"AddObject path", false,
       [](THtXMLNode&, THtXMLNode* D) { D->AddObject(nullptr, u"b/c", true, false, true); }},
  };
  for (const TDeepEditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtXMLNode root(u"<r><q/></r>");
    THtXMLNode* deep = root.Add(toDeep);
    deep->Add(u"z")->CreateChild(THtXMLNode::StaticClass())->FContent = u"t";
    root.NodebyName(u"q")->Add(StepPath(MaxXMLDepth - 3));
    const String before = root.Code();
    String msg = RaisedMessage<EHtXML>([&] { c.Edit(root, deep); });
    if (c.Fits) {
      EXPECT_EQ(msg, u"");
      EXPECT_TRUE(THtXMLNode(root.Code()).Code() == root.Code());
    } else {
      EXPECT_EQ(msg, u"XML nesting deeper than 2048 levels");
      EXPECT_TRUE(root.Code() == before);
    }
  }
  // A path of any length is refused before anything is made.
  THtXMLNode r;
  EXPECT_EQ(RaisedMessage<EHtXML>([&] { r.Add(StepPath(300000)); }), u"XML nesting deeper than 2048 levels");
  EXPECT_EQ(r.Count(), 0);
}

// Trees deeper than the limit can still be built past the checks (the
// inherited operations of the node); the writers, Clone, RemoveNamespaces
// and the destructor walk them without recursion.
TEST(XmlNode, TreesDeeperThanTheLimitAreWalkedWithoutRecursion) {
  auto build = [](int Levels) {
    auto root = std::make_unique<THtXMLNode>();
    root->SetTag(u"w:a");
    THtNode* n = root.get();
    for (int i = 1; i < Levels; ++i) {
      n = n->THtNode::CreateChild(THtXMLNode::StaticClass());
      n->SetTag(u"w:a");
      n->TagType = htIdent;
    }
    n->FContent = u"t";
    return root;
  };
  const int levels = 300000;
  std::unique_ptr<THtXMLNode> deep = build(levels);
  String code = deep->Code();
  EXPECT_EQ(code.size(), size_t(levels) * 11 + 1);  // <w:a>...t...</w:a>
  EXPECT_EQ(deep->UTF8Code(false).size(), code.size());
  EXPECT_EQ(deep->InnerCode().size(), code.size() - 11);
  std::unique_ptr<THtXMLNode> copy = deep->Clone();
  copy->RemoveNamespaces();
  EXPECT_EQ(copy->Code().size(), code.size() - size_t(levels - 1) * 4);
  // Assign reads each child's text: too deep for the reader, nothing changes.
  THtXMLNode target(u"<t/>");
  EXPECT_NE(RaisedMessage<EHtXML>([&] { target.Assign(deep.get()); }).find(u"nesting"), String::npos);
  EXPECT_EQ(target.Code(), u"<t/>");
  copy.reset();
  deep.reset();
  // The indented forms grow with the square of the depth: a tree beyond
  // the limit, but of a size they can write.
  std::unique_ptr<THtXMLNode> indented = build(3000);
  String f = indented->FormattedCode();
  EXPECT_EQ(f.substr(f.size() - 18), u"\r\n  </w:a>\r\n</w:a>");
  EXPECT_EQ(indented->UTF8FormattedCode(false).size(), f.size() + 2);
}

TEST(XmlNode, ProcessingInstructionsBeforeTheRoot) {
  THtXMLNode d(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c --><?app mode=\"x\"?>\r\n<r/>");
  ASSERT_EQ(d.ProcessingInstructins().size(), 2u);
  EXPECT_EQ(d.GetPIAttribute(u"xml", u"version"), u"1.0");
  EXPECT_EQ(d.GetPIAttribute(u"app", u"mode"), u"x");
  EXPECT_EQ(d.GetPIAttribute(u"app", u"none"), u"");
  EXPECT_EQ(d.GetPIAttribute(u"nopi", u"mode"), u"");
  d.AddProcessingInstruction(u"bad <<");
  EXPECT_EQ(d.GetPIAttribute(u"bad", u"x"), u"");  // the parse error is swallowed
  EXPECT_EQ(d.Code(),
            u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<?app mode=\"x\"?>\r\n<?bad <<?>\r\n<r/>");
  // The UTF-8 writers leave them out.
  EXPECT_EQ(d.UTF8Code(true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r/>");
  THtXMLNode none(u"text only <!-- c -->");
  EXPECT_EQ(none.Tag(), u"");
  EXPECT_EQ(none.Count(), 0);
}

TEST(XmlNode, IndentedForms) {
  THtXMLNode r(u"<r><a/><b x=\"1\">t</b></r>");
  EXPECT_EQ(r.FormattedCode(), u"<r>\r\n  <a/>\r\n  <b x=\"1\">t</b>\r\n</r>");
  EXPECT_EQ(r.UTF8FormattedCode(false), "\r\n<r>\r\n  <a/>\r\n  <b x=\"1\">t</b>\r\n</r>");
  EXPECT_EQ(r.UTF8FormattedCode(true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "\r\n<r>\r\n  <a/>\r\n  <b x=\"1\">t</b>\r\n</r>");
  // Called on an inner node, the node starts without a line break.
  EXPECT_EQ(r.GetNode(1)->FormattedCode(), u"<b x=\"1\">t</b>");
  THtXMLNode deep(u"<r><a><b/></a></r>");
  EXPECT_EQ(deep.FormattedCode(), u"<r>\r\n  <a>\r\n    <b/>\r\n  </a>\r\n</r>");
}

TEST(XmlNode, AddMakesNewElementsGetCreateNodeReusesThem) {
  THtXMLNode r;
  r.SetTag(u"r");
  THtXMLNode* b1 = r.Add(u"a/b");
  THtXMLNode* b2 = r.Add(u"a/b");
  EXPECT_NE(b1, b2);
  EXPECT_EQ(r.Code(), u"<r><a><b/></a><a><b/></a></r>");
  THtXMLNode g;
  g.SetTag(u"r");
  THtXMLNode* c1 = g.GetCreateNode(u"a/b");
  THtXMLNode* c2 = g.GetCreateNode(u"a/b");
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(g.Code(), u"<r><a><b/></a></r>");
  EXPECT_EQ(g.NodebyName(u"a/b"), c1);
  c1->SetValue(u"v");
  EXPECT_EQ(g.SafeNodeValue(u"a/b"), u"v");
  EXPECT_EQ(g.SafeNodeValue(u"a/none"), u"");
}

TEST(XmlNode, IndexesAreRangeChecked) {
  THtXMLNode r(u"<r><a/><b/></r>");
  EXPECT_EQ(r.GetNode(1)->Tag(), u"b");
  for (int i : {-1, 2, 100}) {
    String want = u"Node index " + IntToStr(i) + u" out of range";
    EXPECT_EQ(RaisedMessage<EHtXML>([&] { r.GetNode(i); }), want);
    EXPECT_EQ(RaisedMessage<EHtXML>([&] { r.Delete(i); }), want);
  }
  THtXMLNode extra;  // a failed insertion leaves it with the caller
  EXPECT_EQ(RaisedMessage<EHtXML>([&] { r.InsertNode(3, &extra); }), u"Node index 3 out of range");
  THtXMLNode empty;
  EXPECT_EQ(RaisedMessage<EHtXML>([&] { empty.GetNode(0); }), u"Node index 0 out of range");
  r.Delete(0);
  EXPECT_EQ(r.Code(), u"<r><b/></r>");
}

TEST(XmlNode, InsertExtractAndSort) {
  THtXMLNode r(u"<r><i k=\"b\"/><i k=\"c\"/><i k=\"a\"/></r>");
  r.SortbyAttr(u"k", true);
  EXPECT_EQ(r.Code(), u"<r><i k=\"a\"/><i k=\"b\"/><i k=\"c\"/></r>");
  r.SortbyAttr(u"k", false);
  EXPECT_EQ(r.Code(), u"<r><i k=\"c\"/><i k=\"b\"/><i k=\"a\"/></r>");
  THtXMLNode* last = r.GetNode(2);
  r.Extract(last);
  EXPECT_EQ(last->Parent(), nullptr);
  EXPECT_EQ(r.Count(), 2);
  r.InsertNode(0, last);
  EXPECT_EQ(r.Code(), u"<r><i k=\"a\"/><i k=\"c\"/><i k=\"b\"/></r>");
  EXPECT_EQ(r.GetNode(0)->NextSibling(), r.GetNode(1));
  // Moving within the same list lands at the index asked for.
  r.InsertNode(2, r.GetNode(0));
  EXPECT_EQ(r.Code(), u"<r><i k=\"c\"/><i k=\"a\"/><i k=\"b\"/></r>");
  std::unique_ptr<THtXMLNode> n = THtXMLNode::CreateFromName(u"n", u"v", nullptr);
  r.AddNode(n.release());
  EXPECT_EQ(r.GetNode(3)->Parent(), &r);
  EXPECT_EQ(r.NodebyAttr(u"k", u"b"), r.GetNode(2));
}

TEST(XmlNode, CloneAndAssignKeepEveryKindOfChild) {
  const String xml = u"<r a=\"1\">t<e x=\"2\"><f/></e><!--c--><![CDATA[d]]><?p q?>u</r>";
  THtXMLNode src(xml);
  std::unique_ptr<THtXMLNode> c = src.Clone();
  EXPECT_EQ(c->Code(), xml);
  THtXMLNode dst(u"<old k=\"v\"><x/></old>");
  dst.Assign(&src);
  // Assign takes children, attributes and tag; the content stays this
  // node's own (here none), so Source's leading text "t" is not taken.
  EXPECT_EQ(dst.Code(), u"<r a=\"1\"><e x=\"2\"><f/></e><!--c--><![CDATA[d]]><?p q?>u</r>");
  ASSERT_EQ(dst.Count(), 5);
  EXPECT_EQ(dst.GetNode(1)->TagType, htComment);
  EXPECT_EQ(dst.GetNode(4)->FContent, u"u");
  EXPECT_EQ(dst.GetNode(0)->GetNode(0)->Parent(), dst.GetNode(0));
  // Assigning a node's own child replaces the node's content by the child's.
  THtXMLNode self(u"<r><e y=\"1\"><g/></e></r>");
  self.Assign(self.GetNode(0));
  EXPECT_EQ(self.Code(), u"<e y=\"1\"><g/></e>");
  self.CopyAttributesFrom(&src);
  EXPECT_EQ(self.GetAttribute(u"a"), u"1");
  EXPECT_EQ(self.GetAttribute(u"y"), u"");
}

TEST(XmlNode, PathsReadAndSetValues) {
  THtXMLNode r;
  r.SetTag(u"r");
  r.XPathSet(u"a/b/@c", u"1");
  EXPECT_EQ(r.Code(), u"<r><a><b c=\"1\"/></a></r>");
  EXPECT_EQ(r.GetNodeValue(u"a/b/@c"), u"1");
  r.SetNodeValue(u"a/b", u"text");
  EXPECT_EQ(r.GetNodeValue(u"a/b"), u"text");
  EXPECT_EQ(r.Code(), u"<r><a><b c=\"1\">text</b></a></r>");
  // Only the first match of a plain step takes the value.
  THtXMLNode two(u"<r><i/><i/></r>");
  two.XPathSet(u"i", u"x");
  EXPECT_EQ(two.Code(), u"<r><i>x</i><i/></r>");
  // A predicate selects; one that matches nothing creates nothing.
  THtXMLNode p(u"<r><i n=\"1\"/><i n=\"2\"/></r>");
  p.XPathSet(u"i[@n='2']/@v", u"y");
  p.XPathSet(u"i[@n='3']/@v", u"z");
  EXPECT_EQ(p.Code(), u"<r><i n=\"1\"/><i n=\"2\" v=\"y\"/></r>");
  // A descendant step sets every match.
  THtXMLNode d(u"<r><i/><g><i/></g></r>");
  d.XPathSet(u"//i", u"v");
  EXPECT_EQ(d.Code(), u"<r><i>v</i><g><i>v</i></g></r>");
  // ... and where nothing matches, makes one element at the start node only.
  THtXMLNode none(u"<r><g><h/></g></r>");
  none.XPathSet(u"//x", u"v");
  EXPECT_EQ(none.Code(), u"<r><g><h/></g><x>v</x></r>");
  // Parent steps set the parent; "current" finds no node here.
  THtXMLNode up(u"<r><a/></r>");
  up.GetNode(0)->XPathSet(u"../@k", u"1");
  up.XPathSet(u"current", u"z");
  EXPECT_EQ(up.Code(), u"<r k=\"1\"><a/></r>");
}

// A path that goes up and down again never gets deeper in the tree, so only
// its own length bounds it: short ones work, endless ones raise instead of
// overflowing the stack.
TEST(XmlNode, PathsThatGoUpAndDownAreBounded) {
  THtXMLNode r;
  r.SetTag(u"r");
  r.XPathSet(u"a/../a/../b", u"v");
  EXPECT_EQ(r.Code(), u"<r><a/><b>v</b></r>");
  String endless;
  for (int i = 0; i < 150000; ++i) endless += u"a/../";
  endless += u"c";
  EXPECT_THROW(r.XPathSet(endless, u"v"), EHtXML);
}

class XmlFileTest : public ::testing::Test {
 protected:
  String Write(const std::string& Bytes) {
    // The process id keeps tests that run in parallel processes apart.
    std::string name = ::testing::TempDir() + "htxml_" + std::to_string(getpid()) + "_" +
                       std::to_string(++counter) + ".xml";
    std::ofstream(name, std::ios::binary) << Bytes;
    files.push_back(name);
    return UTF8ToString(name);
  }
  void TearDown() override {
    for (auto& f : files) std::remove(f.c_str());
  }
  std::vector<std::string> files;
  static inline int counter = 0;
};

TEST_F(XmlFileTest, EncodingsGiveTheSameTree) {
  const std::string body = "<r a=\"\xC3\xA9\">\xE2\x82\xAC</r>";  // é, €
  const String want = u"<r a=\"\u00E9\">\u20AC</r>";
  EXPECT_EQ(THtXMLNode::CreateFromFile(Write("\xEF\xBB\xBF" + body), heDefault)->Code(), want);
  EXPECT_EQ(THtXMLNode::CreateFromFile(Write("\xEF\xBB\xBF" + body), heUTF8)->Code(), want);
  EXPECT_EQ(THtXMLNode::CreateFromFile(Write(body), heUTF8)->Code(), want);
  auto utf16 = [&](bool BE, bool Mark) {
    std::string s = Mark ? (BE ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (Char c : want) {
      char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      s += BE ? hi : lo;
      s += BE ? lo : hi;
    }
    return s;
  };
  EXPECT_EQ(THtXMLNode::CreateFromFile(Write(utf16(false, true)), heDefault)->Code(), want);
  EXPECT_EQ(THtXMLNode::CreateFromFile(Write(utf16(true, true)), heDefault)->Code(), want);
  EXPECT_EQ(THtXMLNode::CreateFromFile(Write(utf16(false, false)), heUTF16)->Code(), want);
  // Without a mark, a first byte other than 0 reads in the ANSI code page.
  EXPECT_EQ(THtXMLNode::CreateFromFile(Write("<r>\xE9</r>"), heDefault)->Code(), u"<r>\u00E9</r>");
}

TEST_F(XmlFileTest, ShortFilesAreRefused) {
  String name = Write("<r");
  EXPECT_EQ(RaisedMessage<EHtXML>([&] { THtXMLNode::CreateFromFile(name, heDefault); }),
            u"Incorrect XML file " + name);
}

TEST_F(XmlFileTest, SavedFilesLoadBack) {
  THtXMLNode r(u"<r a=\"\u00E9\"><b>\u20AC</b></r>");
  String name = Write("");
  // The declaration comes back as a processing instruction.
  const String decl = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  r.SaveToFileUTF8(name);
  EXPECT_EQ(THtXMLNode::CreateFromFile(name, heDefault)->Code(), decl + r.Code());
  r.SaveToFileUTF8Format(name);
  EXPECT_EQ(THtXMLNode::CreateFromFile(name, heDefault)->Code(), decl + r.Code());
  THtXMLNode latin(u"<r a=\"\u00E9\">x</r>");
  latin.SaveToFileANSI(name);
  EXPECT_EQ(THtXMLNode::CreateFromFile(name, heDefault)->Code(), latin.Code());
}

}  // namespace
}  // namespace ht
