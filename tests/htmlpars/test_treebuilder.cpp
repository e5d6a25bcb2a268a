// Tree building: malformed HTML in, repaired tree out (as an outline), and
// the entry points that replace parts of a tree.
#include <gtest/gtest.h>

#include <memory>

#include "helpers.h"
#include "treedump.h"

namespace ht {
namespace {

struct TBuildCase {
  const char* Html;
  const char* Outline;  // the root's children
};

const TBuildCase kBuildCases[] = {
    // implied ends
    {"<p>one<p>two", "p(\"one\") p(\"two\")"},
    {"<ul><li>a<li>b</ul>", "ul(li(\"a\") li(\"b\"))"},
    {"<ul><li>a<ul><li>b</ul><li>c</ul>", "ul(li(\"a\" ul(li(\"b\"))) li(\"c\"))"},
    {"<dl><dt>t<dd>d</dl>", "dl(dt(\"t\") dd(\"d\"))"},
    {"<dd>a<dd>b", "dd(\"a\") dd(\"b\")"},
    // a generated table of contents: a dl in a dd holds a dd of its own
    {"<dl><dt>a<dd><dl><dt>b</dt><dd>c</dd></dl></dd><dt>d</dl>",
     "dl(dt(\"a\") dd(dl(dt(\"b\") dd(\"c\"))) dt(\"d\"))"},
    {"<dl><dt>a<dd><dl><dt>b<dd>c</dl><dd>e</dl>", "dl(dt(\"a\") dd(dl(dt(\"b\") dd(\"c\"))) dd(\"e\"))"},
    // choices and groups without end tags
    {"<select><option value=1>one<option value=2 selected>two<option>three</select>",
     "select(option[value=1](\"one\") option[selected=selected value=2](\"two\") option(\"three\"))"},
    {"<select><option>a<optgroup label=g><option>b<option>c</select>",
     "select(option(\"a\") optgroup[label=g](option(\"b\") option(\"c\")))"},
    {"<select><optgroup label=g><option>a<optgroup label=h><option>b</select>x",
     "select(optgroup[label=g](option(\"a\")) optgroup[label=h](option(\"b\"))) \"x\""},
    {"<select><option>a</option><option>b</option></select><p>x",
     "select(option(\"a\") option(\"b\")) p(\"x\")"},
    {"<select><option>a</select><select><option>b</select>",
     "select(option(\"a\")) select(option(\"b\"))"},
    {"<select><optgroup><option>a</optgroup><option>b</select>",
     "select(optgroup(option(\"a\")) option(\"b\"))"},
    {"<select><option><b>a<option>b</select>", "select(option(b(\"a\")) option(\"b\"))"},
    {"<table><tr><td><select><option>a<option>b</select>c</td></tr></table>",
     "table(tr(td(select(option(\"a\") option(\"b\")) \"c\")))"},
    {"<datalist><option value=a><option value=b></datalist>",
     "datalist(option[value=a] option[value=b])"},
    // outside a list only an option that is the current node closes
    {"<option>a<option>b<p>c", "option(\"a\") option(\"b\" p(\"c\"))"},
    {"<div><option>a<optgroup>b<option>c</div>d", "div(option(\"a\") optgroup(\"b\" option(\"c\"))) \"d\""},
    {"<option>a<b>b<option>c", "option(\"a\" b(\"b\" option(\"c\")))"},
    {"<ul><li><option>a<li><option>b</ul>", "ul(li(option(\"a\")) li(option(\"b\")))"},
    {"<table><tr><td><option>a<option>b</td><td>c</table>",
     "table(tr(td(option(\"a\") option(\"b\")) td(\"c\")))"},
    {"<p><div>x</div>", "p div(\"x\")"},
    // a list item or a definition part ends the paragraph it meets, in a
    // list or outside one; a table cell's paragraph stays closed off
    {"<p>a<li>b</li>c", "p(\"a\") li(\"b\") \"c\""},
    {"<div><p>a<li>b</div>", "div(p(\"a\") li(\"b\"))"},
    {"<ol><p>a<li>b</ol>", "ol(p(\"a\") li(\"b\"))"},
    {"<p><b>a<li>b", "p(b(\"a\")) li(\"b\")"},
    {"<p>a<dt>b", "p(\"a\") dt(\"b\")"},
    {"<p>a<dd>b", "p(\"a\") dd(\"b\")"},
    {"<p>a<table><tr><td><li>b</table>", "p(\"a\" table(tr(td(li(\"b\")))))"},
    {"<p>a<h1>b</h1>", "p(\"a\") h1(\"b\")"},
    {"<p>a<span>b</span>", "p(\"a\" span(\"b\"))"},
    {"<head><title>t</title><div>d</div>", "head(title(\"t\")) div(\"d\")"},
    {"<head><meta charset=x><body>b", "head(meta[charset=x]) body(\"b\")"},
    {"<a href=1>x<a href=2>y", "a[href=1](\"x\") a[href=2](\"y\")"},
    // tables
    {"<table><td>x</td></table>", "table(tr(td(\"x\")))"},
    {"<table><p>x</table>", "table(tr(td(p(\"x\"))))"},
    {"<table><p>x<td>y</table>z", "table(tr(td(p(\"x\"))) tr(td(\"y\"))) \"z\""},
    {"<table><tr><td>a</td><div>b</div></tr></table>", "table(tr(td(\"a\" div(\"b\"))))"},
    {"<table><tr><td>a<tr><td>b</table>", "table(tr(td(\"a\")) tr(td(\"b\")))"},
    {"<table><tr><td>a<td>b</tr></table>", "table(tr(td(\"a\") td(\"b\")))"},
    {"<table><tbody><tr><td>1</tbody><tbody><tr><td>2</table>",
     "table(tbody(tr(td(\"1\"))) tbody(tr(td(\"2\"))))"},
    {"<table><tr><td><table><tr><td>in</td></tr></table>out</td></tr></table>",
     "table(tr(td(table(tr(td(\"in\"))) \"out\")))"},
    {"<table><tr><b>x</b></table>", "table(tr) b(\"x\")"},
    {"<p>a<table><tr><td>x</p>y</td></tr></table>z",
     "p(\"a\" table(tr(td(\"x\" \"y\"))) \"z\")"},
    {"<div><table><tbody><input></tbody></table></div>", "div(input table(tbody))"},
    // ... and on up while that place is directly in a table body again
    {"<h><tbody><b><tbody><br>", "br h(tbody(b(tbody)))"},
    {"<table><table>", "table table"},
    // misnesting and stray end tags
    {"<b><i>x</b>y</i>", "b(i(\"x\")) i(\"y\")"},
    {"<b><i class=c>x</b>y</i>z", "b(i[class=c](\"x\")) i[class=c](\"y\") \"z\""},
    {"<b><i><u>x</b>y", "b(i(u(\"x\"))) i(u(\"y\"))"},
    // a reopened element stands only where its start tag could: no "a" in
    // an "a", nothing but head content in a head
    {"<a href=1>x<table><td><a href=2>y</td></table>z",
     "a[href=1](\"x\" table(tr(td(a[href=2](\"y\"))))) a[href=2](\"z\")"},
    {"<head><title><b>x</title>y", "head(title(b(\"x\"))) b(\"y\")"},
    {"<div><span>a</div>b", "div(span(\"a\")) \"b\""},
    {"<span><div>a</span>b</div>c</span>", "span(div(\"a\" \"b\") \"c\")"},
    {"<div>a</em>b</div>", "div(\"a\" \"b\")"},
    {"</p>x", "\"x\""},
    {"<body><div>a</body>b", "body(div(\"a\" \"b\"))"},
    // a repeated body or html start tag opens nothing and adds the
    // attributes the open element lacks
    {"<body><div id=top><body class=x><p>text</p></div><p>after</p>",
     "body[class=x](div[id=top](p(\"text\")) p(\"after\"))"},
    {"<body id=a><body id=b class=c>x", "body[class=c id=a](\"x\")"},
    {"<html><body><table><tr><td><html lang=en>x</td></tr></table>",
     "html[lang=en](body(table(tr(td(\"x\")))))"},
    // after content, an html start tag opens no document inside it, and a
    // body start tag with no body open closes up to the document's level
    {"<head></head><html lang=en><body>y", "head body(\"y\")"},
    {"<p>a<html lang=en>b", "p(\"a\" \"b\")"},
    {"<p>a<body class=c>b", "p(\"a\") body[class=c](\"b\")"},
    {"<html><p>a<body>b", "html(p(\"a\") body(\"b\"))"},
    {"<table><tr><td>a<body>b", "table(tr(td(\"a\"))) body(\"b\")"},
    {"<svg><foreignobject><p>a<body>b", "svg(foreignobject(p(\"a\" body(\"b\"))))"},
    // voids, content items, names
    {"<br>text", "br \"text\""},
    {"<img src=a><p>x", "img[src=a] p(\"x\")"},
    {"<p>a<br/>b<hr>c", "p(\"a\" br \"b\" hr \"c\")"},
    {"<DIV ID=X Class=c>y</DIV>", "div[class=c id=X](\"y\")"},
    {"<!DOCTYPE html><!--c--><?pi x?><![CDATA[d]]>", "!{c} ?{pi x} cdata{d}"},
    {"<script type=t>a<b</script><style>p{}</style>", "script{a<b}[type=t] style{p{}}"},
    // raw bodies end at end tags with blanks or a slash before the ">"
    {"<script>x()</script >BAR<p>more</p>", "script{x()} \"BAR\" p(\"more\")"},
    {"<script>x()</script/>BAR", "script{x()} \"BAR\""},
    {"<style>p{}</style >BAR<p>more</p>", "style{p{}} \"BAR\" p(\"more\")"},
    {"<style>p{}</style/>BAR", "style{p{}} \"BAR\""},
    {"<SCRIPT>a</Script\n / >b", "script{a} \"b\""},
    {"<script>a</scripts>b</script/x>c</script>d", "script{a</scripts>b</script/x>c} \"d\""},
    // a "<" in an unquoted value opens no raw body
    {"<p a=1<script>x</script>y", "p[a=1<script](\"x\" \"y\")"},
    {"<xbody>x</xbody>", "body(\"x\")"},
    {"<p>a &amp; b</p>", "p(\"a & b\")"},
    // one line break right after the start tag of a pre or listing is dropped
    {"<pre>\nx\n</pre>", "pre(\"x\n\")"},
    {"<pre>\r\n\nx</pre>", "pre(\"\nx\")"},
    {"<listing>\rx</listing>", "listing(\"x\")"},
    {"<pre>\n</pre><pre> \nx</pre>", "pre pre(\" \nx\")"},
    {"<pre><b>b</b>\nx</pre><div>\nx</div>", "pre(b(\"b\") \"\nx\") div(\"\nx\")"},
    {"", ""},
    {"<div", ""},
};

TEST(TreeBuilder, RepairsMarkupIntoTheExpectedTree) {
  for (const TBuildCase& c : kBuildCases) {
    THtmlNode root;
    root.Parse(UTF8ToString(c.Html));
    EXPECT_EQ(DumpChildren(&root), c.Outline) << "input: " << c.Html;
  }
}

TEST(TreeBuilder, HtmlTagAfterContentGivesItsAttributesToTheDocument) {
  // The content began the document's html element: the root, or its
  // "html" child when it has one.
  THtmlNode root;
  root.Parse(u"x<html lang=en dir=ltr><p>y");
  EXPECT_EQ(root.GetAttribute(u"lang"), u"en");
  EXPECT_EQ(DumpChildren(&root), "\"x\" p(\"y\")");
  root.Parse(u"<html lang=en><body>a</body></html><html lang=fr dir=rtl>b");
  EXPECT_EQ(DumpChildren(&root), "html[dir=rtl lang=en](body(\"a\")) \"b\"");
  // Inside a tree (a fragment) nothing changes: the element is created.
  THtmlNode top;
  THtmlNode* div = static_cast<THtmlNode*>(top.AddChild(top.GetElementClass(u"div")));
  div->SetInnerHTML(u"x<html lang=en>y");
  EXPECT_EQ(DumpChildren(div), "\"x\" html[lang=en](\"y\")");
}

TEST(TreeBuilder, ParseNamesARootWithoutBodyBody) {
  THtmlNode root;
  root.Parse(u"x");
  EXPECT_EQ(root.Tag(), u"body");
  EXPECT_EQ(DumpNode(&root), "body(\"x\")");

  THtmlNode doc;
  doc.Parse(u"<html><body>y</body></html>");
  EXPECT_EQ(doc.Tag(), u"");
  EXPECT_EQ(DumpChildren(&doc), "html(body(\"y\"))");
}

TEST(TreeBuilder, NestingStopsAtTheDepthCap) {
  String html;
  for (int i = 0; i < 400; ++i) html += u"<div>";
  html += u"x";
  THtmlNode root;
  root.Parse(html);
  EXPECT_EQ(TreeDepth(&root), 257);
  // No content is lost on the way.
  EXPECT_EQ(root.InnerText().find(u'x') != String::npos, true);
}

TEST(TreeBuilder, TablesAtTheDepthCapDoNotLoop) {
  // At the cap an inserted row would be closed at once and the same item
  // would insert the next one.
  String html;
  for (int i = 0; i < 300; ++i) html += u"<div>";
  html += u"<table><p>a<td>b<table><p>c";
  THtmlNode root;
  root.Parse(html);
  EXPECT_LE(TreeDepth(&root), 260);
  EXPECT_NE(root.OuterHTML().find(u"c"), String::npos);
}

TEST(TreeBuilder, HundredThousandNestedTagsParse) {
  String html;
  html.reserve(100000 * 24);
  const char16_t* tags[] = {u"<div>", u"<b>", u"<span>", u"<i>", u"<table>", u"<td>", u"<p>"};
  for (int i = 0; i < 100000; ++i) html += tags[i % 7];
  html += u"end";
  for (int i = 0; i < 50000; ++i) html += u"</b></i>";
  THtmlNode root;
  root.Parse(html);
  EXPECT_LE(TreeDepth(&root), 600);
  EXPECT_NE(root.OuterHTML().find(u"end"), String::npos);
}

TEST(TreeBuilder, MisnestedFormattingFloodStaysBounded) {
  // Every "</b>" closes a run of formatting elements that the next text
  // reopens; the tree stays shallow and the text stays in order.
  String html;
  for (int r = 0; r < 200; ++r) {
    for (int i = 0; i < 20; ++i) html += u"<i><b><u>";
    html += u"t</b>";
  }
  THtmlNode root;
  root.Parse(html);
  EXPECT_LE(TreeDepth(&root), 600);
  String text = root.InnerText();
  EXPECT_EQ(std::count(text.begin(), text.end(), u't'), 200);
}

struct TEntryCase {
  const char* Start;    // parsed into a fresh root first
  const char* Action;   // inner, outer or add, applied to the root's first child
  const char* Arg;
  const char* Outline;  // the root's children afterwards
};

const TEntryCase kEntryCases[] = {
    {"<div id=a>old</div>", "inner", "<p>x<p>y", "div[id=a](p(\"x\") p(\"y\"))"},
    {"<div>old</div>", "inner", "", "div"},
    {"<div>old</div>", "inner", "a</div>b", "div(\"a\")"},
    {"<ul><li>old</ul>", "inner", "<li>a", "ul(li(\"a\"))"},
    {"<div>old</div>", "inner", "<ul><li><div><li></li></div>l</li></ul>", "div(ul(li(div) li \"l\"))"},
    {"<div>old</div>", "inner", "<SPAN Title=T>x</SPAN>", "div(span[title=T](\"x\"))"},
    {"<div id=a>old</div><p>z", "outer", "<section class=s>n<b>m</b></section>tail",
     "section[class=s](\"n\" b(\"m\")) p(\"z\")"},
    {"<div>old</div>", "outer", "<!DOCTYPE html>\n<p>q</p>", "p(\"q\")"},
    {"<div>old</div><i>n</i>", "outer", "<br>after", "br i(\"n\")"},
    {"<div><b>x</b></div>", "add", "<i>y</i>z", "div(b(\"x\") i(\"y\") \"z\")"},
    {"<ul><li>a</ul>", "add", "<li>b<li>c", "ul(li(\"a\") li(\"b\" li(\"c\")))"},
    {"<p>a</p>", "add", "<p>b</p>c", "p(\"a\" p(\"b\") \"c\")"},
};

TEST(TreeBuilder, EntryPointsReplaceOrAddContent) {
  for (const TEntryCase& c : kEntryCases) {
    THtmlNode root;
    root.Parse(UTF8ToString(c.Start));
    THtmlNode* n = root.GetNode(0);
    String arg = UTF8ToString(c.Arg);
    std::string action = c.Action;
    if (action == "inner")
      n->SetInnerHTML(arg);
    else if (action == "outer")
      n->SetOuterHTML(arg);
    else
      n->AddHTML(arg);
    EXPECT_EQ(DumpChildren(&root), c.Outline) << c.Action << " " << c.Arg;
    // Sibling links follow the lists after every edit.
    for (THtNode* p = &root; p; p = p->NextNode())
      for (int i = 0; i < p->Count(); ++i)
        EXPECT_EQ(p->GetNode(i)->NextSibling(), i + 1 < p->Count() ? p->GetNode(i + 1) : nullptr);
  }
}

TEST(TreeBuilder, AddHTMLReturnsTheFirstNodeAdded) {
  THtmlNode root;
  root.Parse(u"<div>x</div>");
  THtmlNode* div = root.GetNode(0);
  THtmlNode* first = div->AddHTML(u"<b>1</b><i>2</i>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Tag(), u"b");
  EXPECT_EQ(first->Parent(), div);
  EXPECT_EQ(div->AddHTML(u""), nullptr);
  EXPECT_EQ(div->Count(), 3);
}

// Nodes made through the tree's class lookup: a root that answers from a
// registry of its own.
class TMarkNode : public THtmlNode {
  HT_CLASS(TMarkNode, THtNodeClass)
};
HT_IMPLEMENT_CLASS(TMarkNode, THtNodeClassOf<TMarkNode>, THtmlNode)

class TTextNode : public THtmlNode {
  HT_CLASS(TTextNode, THtNodeClass)
 public:
  void SetContent(const String& Value) override { FContent = u"[" + Value + u"]"; }
};
HT_IMPLEMENT_CLASS(TTextNode, THtNodeClassOf<TTextNode>, THtmlNode)

class TRegistryRoot : public THtmlNode {
 public:
  const THtNodeClass* GetElementClass(StringView ATag, THtNode*) override {
    return ATag == u"b" ? TMarkNode::StaticClass()
                        : ATag.empty() ? TTextNode::StaticClass() : THtmlNode::StaticClass();
  }
};

TEST(TreeBuilder, NodesAreCreatedThroughTheRootsClassLookup) {
  TRegistryRoot root;
  root.Parse(u"<p><b>x</b></p>y");
  THtNode* b = root.GetNode(0)->GetNode(0);
  EXPECT_TRUE(b->Is<TMarkNode>());
  EXPECT_FALSE(root.GetNode(0)->Is<TMarkNode>());
  EXPECT_TRUE(b->GetNode(0)->Is<TTextNode>());
  // Text reaches derived classes through SetContent.
  EXPECT_EQ(DumpChildren(&root), "p(b(\"[x]\")) \"[y]\"");
  // Inner HTML set on a nested node asks the same root.
  static_cast<THtmlNode*>(b)->SetInnerHTML(u"<b>z</b>");
  EXPECT_TRUE(b->GetNode(0)->Is<TMarkNode>());
}

}  // namespace
}  // namespace ht
