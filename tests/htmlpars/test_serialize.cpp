// HTML output: escapers, attribute writers, compact and indented writers,
// and the text extractors.
#include <gtest/gtest.h>

#include "helpers.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"
#include "treedump.h"

namespace ht {
namespace {

// Nodes of derived classes that write themselves recognisably, for the
// writers' walks, which tell plain nodes from derived ones by their type.
class TBracketed : public THtmlNode {
  HT_CLASS(TBracketed, THtNodeClass)
 public:
  void FastInnerHTML(TFastString& FS) override { FS.AddChar(u'[').Add(FContent).AddChar(u']'); }
  void FastFormattedHTML(TFastString& FS, int, int, bool&) override {
    FS.AddChar(u'{').Add(FContent).AddChar(u'}');
  }
};
class TShout : public THtmlNode {
  HT_CLASS(TShout, THtNodeClass)
 public:
  void FastInnerHTML(TFastString& FS) override {
    FS.AddChar(u'!');
    THtmlNode::FastInnerHTML(FS);
  }
};
class TShoutTwice : public TShout {
  HT_CLASS(TShoutTwice, THtNodeClass)
 public:
  void FastInnerHTML(TFastString& FS) override {
    FS.AddChar(u'!');
    TShout::FastInnerHTML(FS);
  }
};
class TSilent : public THtmlNode {
  HT_CLASS(TSilent, THtNodeClass)
 public:
  void FastInnerHTML(TFastString&) override {}
  void FastFormattedHTML(TFastString&, int, int, bool&) override {}
};

}  // namespace

HT_IMPLEMENT_CLASS(TBracketed, THtNodeClassOf<TBracketed>, THtmlNode)
HT_IMPLEMENT_CLASS(TShout, THtNodeClassOf<TShout>, THtmlNode)
HT_IMPLEMENT_CLASS(TShoutTwice, THtNodeClassOf<TShoutTwice>, TShout)
HT_IMPLEMENT_CLASS(TSilent, THtNodeClassOf<TSilent>, THtmlNode)

namespace {

struct TEscapeCase {
  String In;
  String Text;      // HtmlEscape
  String HtmlAttr;  // HtmlAttrEscape
  String XmlAttr;   // XmlAttrEscape
};

const String kHigh(1, static_cast<Char>(0xD83D));
const String kLow(1, static_cast<Char>(0xDE00));
const String kFFFD(1, static_cast<Char>(0xFFFD));

TEST(Serialize, EscapersWriteEachCharacterClass) {
  const TEscapeCase cases[] = {
      {u"a<b & 'c'", u"a&lt;b &amp; 'c'", u"a&lt;b &amp; 'c'", u"a&lt;b &amp; 'c'"},
      {u"x\"y\n", u"x\"y\n", u"x&quot;y&#xA;", u"x&quot;y&#xA;"},
      {u"\x01\t>", u"&#1;\t&gt;", u"&#1;&#9;&gt;", u"&#1;&#9;&gt;"},
      {u"a\u00A0b", u"a&nbsp;b", u"a&nbsp;b", u"a&#160;b"},
      {u"é ж — ſ", u"é ж — ſ", u"é ж — ſ", u"é ж — ſ"},
      {u"€", u"&euro;", u"€", u"€"},
      // names that would add a combining mark are not used
      {u"≡ ⊂", u"&Congruent; &sub;", u"≡ ⊂", u"≡ ⊂"},
      {u"😀", u"&#x01F600;", u"😀", u"😀"},
      // unpaired surrogates: never joined with the next unit, never read
      // past the end
      {kHigh + u"a", kFFFD + u"a", kFFFD + u"a", kFFFD + u"a"},
      {u"a" + kHigh, u"a" + kFFFD, u"a" + kFFFD, u"a" + kFFFD},
      {kLow + kHigh, kFFFD + kFFFD, kFFFD + kFFFD, kFFFD + kFFFD},
      {kHigh + kHigh + kLow, kFFFD + u"&#x01F600;", kFFFD + kHigh + kLow, kFFFD + kHigh + kLow},
      {u"", u"", u"", u""},
      {u"plain", u"plain", u"plain", u"plain"},
  };
  for (const TEscapeCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.In));
    EXPECT_EQ(HtmlEscape(c.In), c.Text);
    EXPECT_EQ(HtmlAttrEscape(c.In), c.HtmlAttr);
    EXPECT_EQ(XmlAttrEscape(c.In), c.XmlAttr);
    // A length counted beforehand gives the same text.
    EXPECT_EQ(HtmlEscape(c.In, HtmlEscapeLength(c.In)), c.Text);
    EXPECT_EQ(HtmlAttrEscape(c.In, HtmlAttrEscapeLength(c.In)), c.HtmlAttr);
    EXPECT_EQ(XmlAttrEscape(c.In, XmlAttrEscapeLength(c.In)), c.XmlAttr);
    // Written straight into the writer's buffer, after what it holds and
    // across its small blocks, the text is the same.
    TFastString fs(3);
    fs.Add(u"<p>");
    HtmlEscapeInto(c.In, fs);
    EXPECT_EQ(fs.AsString(), u"<p>" + c.Text);
  }
}

// Long runs are scanned several units at a time, the tail of the text
// overlapping what came before; a mark must be found wherever it falls.
// Escaping is per character, so the whole text escapes to the escapes of
// its pieces one after another (each piece too short for the wide scan).
TEST(Serialize, EscapersFindAMarkWhereverItFalls) {
  using TEscaper = String (*)(const String&);
  const TEscaper escapers[] = {
      [](const String& S) { return HtmlEscape(S); },
      [](const String& S) { return HtmlAttrEscape(S); },
      [](const String& S) { return XmlAttrEscape(S); },
      [](const String& S) {
        TFastString fs(5);
        HtmlEscapeInto(S, fs);
        return fs.AsString();
      },
      [](const String& S) {
        TFastString fs(5);
        HtmlAttrEscapeInto(S, fs);
        return fs.AsString();
      },
  };
  // Runs of letters, of another script (kept as they are but not ASCII),
  // of '"' (kept in text only) and of the last printable ASCII character.
  const String fillers[] = {u"a", u"ж", u"\"", u"~"};
  // Marks, the edges of printable ASCII, other kept and escaped characters,
  // a pair and unpaired surrogates.
  const String pieces[] = {u"<",      u">",      u"&",       u"\"",      u"\x01", u"\t",  u"\n",
                           u"\r",     u"\x1F",   u" ",       u"\x7F",    u"\x80", u"\xA0", u"é",
                           u"€",      u"→",      kHigh + kLow, kLow,     kHigh + u"a", u"жж<", u"a&b"};
  for (const TEscaper escape : escapers) {
    for (const String& filler : fillers) {
      const String one = escape(filler);
      for (const String& piece : pieces) {
        const String marked = escape(piece);
        for (size_t len = 1; len <= 32; ++len) {
          for (size_t at = 0; at <= len; ++at) {
            String in, expected;
            for (size_t k = 0; k < len; ++k) {
              if (k == at) in += piece, expected += marked;
              in += filler, expected += one;
            }
            if (at == len) in += piece, expected += marked;
            SCOPED_TRACE(StringToUTF8(in));
            ASSERT_EQ(escape(in), expected);
          }
        }
      }
    }
  }
}

TEST(Serialize, AttributeWritersShortenOnlyInTheCompactHtmlForm) {
  THtAttributes a(false);
  a.SetAttribute(u"checked", u"checked");
  a.SetAttribute(u"title", u"a\"b");
  EXPECT_EQ(AsString(a), u"checked=\"checked\" title=\"a&quot;b\"");
  TFastString fs;
  FastAsString(a, fs);
  EXPECT_EQ(fs.AsString(), u" checked title=\"a&quot;b\"");
  TFastRawString raw;
  FastAsUTF8String(a, raw);
  EXPECT_EQ(raw.AsString(), " checked=\"checked\" title=\"a&quot;b\"");

  THtAttributes x(true);
  x.SetAttribute(u"Sel", u"Sel");
  x.SetAttribute(u"v", u"\u00A0é");
  TFastString xs;
  FastAsString(x, xs);
  EXPECT_EQ(xs.AsString(), u" Sel=\"Sel\" v=\"&#160;é\"");
  TFastRawString xr;
  FastAsUTF8String(x, xr);
  EXPECT_EQ(xr.AsString(), " Sel=\"Sel\" v=\"&#160;\xC3\xA9\"");
}

TEST(Serialize, CompactFormOfSingleNodes) {
  THtmlNode p(u"p");
  p.AddChild(THtmlNode::StaticClass())->SetContent(u"x<y");
  EXPECT_EQ(p.OuterHTML(), u"<p>x&lt;y</p>");
  EXPECT_EQ(p.InnerHTML(), u"x&lt;y");
  EXPECT_EQ(THtmlNode(u"br").OuterHTML(), u"<br/>");
  EXPECT_EQ(THtmlNode(u"div").OuterHTML(), u"<div></div>");
  THtmlNode xbody(u"xbody");
  xbody.SetAttr(u"id", u"b");
  EXPECT_EQ(xbody.OuterHTML(), u"<body id=\"b\"></body>");
  EXPECT_EQ(THtmlNode(u"xhtml").OuterHTML(), u"<html></html>");

  THtmlNode root;
  root.Parse(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">");
  TFastString fs;
  fs.Charset = u"utf-8";
  static_cast<THtmlNode*>(root.GetNode(0))->FastInnerHTML(fs);
  EXPECT_EQ(fs.AsString(), u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>");
  TFastString none;
  static_cast<THtmlNode*>(root.GetNode(0))->FastInnerHTML(none);
  EXPECT_EQ(none.AsString(), u"<meta http-equiv=\"Content-Type\" content=\"text/html;\"/>");
}

TEST(Serialize, WellFormedMarkupComesBackByteForByte) {
  const char* docs[] = {
      "<div class=\"a\" id=\"b\"><p>x &amp; y &lt; z</p><br/><img src=\"i.png\"/></div>",
      "<ul><li>one</li><li><b>two</b> <i>three</i></li></ul>",
      "<table><tr><td>1</td><td>2</td></tr></table>",
      "<!--note--><?pi data?><![CDATA[raw <x>]]><p></p>",
      "<script type=\"text/javascript\">if (a < b && c) x();</script><style>p > a {}</style>",
      "<p title=\"&quot;q&quot; &amp; &lt;\">&nbsp;&euro;&#x01F600;</p>",
      "<input checked type=\"checkbox\"/><span>ж — é</span>",
  };
  for (const char* d : docs) {
    THtmlNode root;
    root.Parse(UTF8ToString(d));
    // The parentless root became "body"; its content is the document.
    EXPECT_EQ(StringToUTF8(root.InnerHTML()), d);
  }
}

TEST(Serialize, CompactFormIsSettledAfterOneCycle) {
  // Each input is parsed and what the root holds is written; that text must
  // read back as a tree that writes the very same text. (A root that Parse
  // names "body" writes that tag too in its outer form, which then reads
  // back as a body element one level down.)
  struct TCase {
    String In;
    String Out;  // the first compact form
  };
  const TCase cases[] = {
      // a NUL reads as U+FFFD
      {String(u"a\0b", 3), u"a\uFFFDb"},
      {u"Use &# for refs", u"Use &amp;# for refs"},
      // script bodies that reading would trim get back the comment marks
      // reading took from them, and no others
      {u"<script><!-- foo-", u"<script><!-- foo-</script>"},
      {u"<script>\n<!--\nf();\n//-->\n</script>", u"<script><!--\nf();\n//</script>"},
      {u"<script><!--<!--x--></script>", u"<script><!--<!--x</script>"},
      {u"<script> </script>", u"<script></script>"},
      // elements reopened by the repairs stand where their start tags could
      {u"<a href=1>x<table><td><a href=2>y</td></table>z",
       u"<a href=\"1\">x<table><tr><td><a href=\"2\">y</a></td></tr></table></a><a href=\"2\">z</a>"},
      {u"<head<t<b</t>x", u"<head><t><b></b></t></head><b>x</b>"},
      // leading blanks of the output are dropped by reading: left out
      {u"<!DOCTYPE html>\n<html><body>x</body></html>", u"<html><body>x</body></html>"},
      {u"<!x> \u00FFx<body>y", u"\u00FFx<body>y</body>"},
      {u"<!x>\uFEFFx<body>y", u"&#65279;x<body>y</body>"},
      // names that end in "/" or begin with a control character
      {u"<h/<-", u"<h/ ></h/ >"},
      {u"<p a/ b>x", u"<p a/ b>x</p>"},
      {u"<t\x15itle>x", u"<t\x15itle>x</t>"},
      {u"<p a=\"1\"\x15" u"b>x", u"<p\x15" u"b a=\"1\">x</p>"},
      {u"<script\x15" u"a=1 b=2></script>", u"<script\x15" u"a=\"1\" b=\"2\"></script>"},
      // a comment opened by "<!-" keeps its first character
      {u"<!-\">", u"<!--\">-->"},
      {u"<p<p\x12=1<script>", u"<p></p><p\x12=\"1&lt;script\"></p>"},
      {u"<head<t<xbody>", u"<head><t></t></head><body></body>"},
      // content moved in front of a table needs a parent above the table's
      {u"<tbody><br>", u"<tbody><br/></tbody>"},
      {u"<h<tbody<b<tbody<br>", u"<br/><h><tbody><b><tbody></tbody></b></tbody></h>"},
      // reading drops a pre's first line break; a text starting with one
      // more goes out with an extra one
      {u"<pre>\nx</pre>", u"<pre>x</pre>"},
      {u"<pre>\n\nx</pre>", u"<pre>\n\nx</pre>"},
      {u"<listing>\n\r\nx</listing>", u"<listing>\n\r\nx</listing>"},
      {u"<pre><!--c-->\nx</pre>", u"<pre><!--c-->\nx</pre>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.In));
    THtmlNode first;
    first.Parse(c.In);
    String out = first.InnerHTML();
    EXPECT_EQ(out, c.Out);
    THtmlNode second;
    second.Parse(out);
    EXPECT_EQ(second.InnerHTML(), out);
  }
}

// A script body is written without text the page did not hold: the
// markers reading removed come back only where the body needs them to read
// back the same, and a second load and save changes nothing.
TEST(Serialize, ScriptBodiesGainNoText) {
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"<script><!-- a --> b</script>", u"<script><!-- a --> b</script>"},
      {u"<script><!--f();</script>", u"<script>f();</script>"},
      {u"<script><!--f();--></script>", u"<script>f();</script>"},
      {u"<script><!-- f(); --></script>", u"<script><!-- f(); --></script>"},
      {u"<script>\n<!--\nf();\n-->\n</script>", u"<script><!--\nf();\n--></script>"},
      {u"<script>a --></script>", u"<script>a --></script>"},
      {u"<script><!--x-->--></script>", u"<script>x--></script>"},
      {u"<script><!-- x-->--></script>", u"<script><!-- x-->--></script>"},
      {u"<script><!--<!--x</script>", u"<script><!--<!--x</script>"},
      {u"<script>if (a<b) x();</script>", u"<script>if (a<b) x();</script>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.In));
    THtmlNode first;
    first.Parse(c.In);
    const String out = first.InnerHTML();
    EXPECT_EQ(out, c.Out);
    THtmlNode second;
    second.Parse(out);
    EXPECT_EQ(second.InnerHTML(), out);
    EXPECT_EQ(second.NodebyName(u"script")->FContent, first.NodebyName(u"script")->FContent);
  }
}

// Documents whose skeleton is broken (text before the head, an html or
// body start tag after content or inside other elements): what the first
// parse writes reads back as a tree that writes the same text.
TEST(Serialize, MalformedSkeletonIsSettledAfterOneCycle) {
  const char16_t* inputs[] = {
      u"<!DOCTYPE h<l\nmt>html><head><title>t</title></head><!DOCTYPE x><html lang=en><body><p>a</p></body>",
      u"x<head><title>t</title></head><html><body><p>a</p></body></html>",
      u"<html><head></head> x<body><p>a</p></body></html>",
      u"<head></head><html lang=en><body>b</body></html>",
      u"<p>a<html lang=en><p>b",
      u"<p>a<body class=c>b",
      u"<table><tr><td>a<body>b",
      u"<html><body><p>a</p></body></html><html lang=en>b",
      u"<div><span>a<html><body>b</body></html></span></div>",
  };
  for (const char16_t* in : inputs) {
    SCOPED_TRACE(StringToUTF8(in));
    THtmlNode first;
    first.Parse(in);
    const String out = first.InnerHTML();
    THtmlNode second;
    second.Parse(out);
    EXPECT_EQ(second.InnerHTML(), out);
  }
}

// Pages that put a list item or a definition part where a paragraph is
// open: the reader ends the paragraph there, as a browser does, and what
// it writes reads back as the same tree. (Kept inside, the item stood in a
// paragraph, which the editor's list commands took for its list.)
TEST(Serialize, ItemsMetInAParagraphEndItAndReadBack) {
  const struct {
    const char16_t* In;
    const char16_t* Out;  // the first compact form
  } cases[] = {
      {u"<p>one<li>two</li>three</p>", u"<p>one</p><li>two</li>three"},
      {u"<p><span>a</span> b<li>c<li>d", u"<p><span>a</span> b</p><li>c<li>d</li></li>"},
      {u"<ol><p>a<li>b</ol>", u"<ol><p>a</p><li>b</li></ol>"},
      {u"<div><p><b>a<li>b</b>c</div>", u"<div><p><b>a</b></p><li>bc</li></div>"},
      {u"<p>a<dt>b</dt><p>c<dd>d", u"<p>a</p><dt>b</dt><p>c</p><dd>d</dd>"},
      // a cell closes the paragraph off: the item stays in the cell
      {u"<p>a<table><tr><td><li>b</table>", u"<p>a<table><tr><td><li>b</li></td></tr></table></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.In));
    THtmlNode first;
    first.Parse(c.In);
    const String out = first.InnerHTML();
    EXPECT_EQ(out, c.Out);
    THtmlNode second;
    second.Parse(out);
    EXPECT_EQ(second.InnerHTML(), out);
  }
}

String Formatted(THtmlNode& Root, int Spaces) {
  TFastString fs;
  bool afterBlock = true;
  for (int i = 0; i < Root.Count(); ++i) Root.GetNode(i)->FastFormattedHTML(fs, 1, Spaces, afterBlock);
  return fs.AsString();
}

TEST(Serialize, IndentedForm) {
  struct TCase {
    const char* Html;
    const char16_t* Expected;
  } cases[] = {
      {"<div><p>short</p></div>", u"\r\n  <div>\r\n    <p>short</p>\r\n  </div>"},
      {"<div><p>a <b>bold</b> c</p><!--n--></div>",
       u"\r\n  <div>\r\n    <p>\r\n      a <b>bold</b> c\r\n    </p>\r\n    <!--n-->\r\n  </div>"},
      {"<ul>\n  <li>x</li>\n</ul>", u"\r\n  <ul>\r\n    <li>x</li>\r\n  </ul>"},
      {"<p>a<br>b</p>", u"\r\n  <p>\r\n    a<br/>b\r\n  </p>"},
      {"<head><style>p{}</style></head>", u"\r\n  <head>\r\n    <style>\r\np{}\r\n    </style>\r\n  </head>"},
      // a name ending in "/" keeps a blank before ">"
      {"<p><h/<-", u"\r\n  <p>\r\n    <h/ ></h/ >\r\n  </p>"},
  };
  for (const auto& c : cases) {
    THtmlNode root;
    root.Parse(UTF8ToString(c.Html));
    EXPECT_EQ(Formatted(root, 2), String(c.Expected)) << c.Html;
  }
}

// More node types than a walk remembers, in orders that make it forget
// and meet each again: every node is still written by its own class (a
// type taken for another writes a derived node as plain, or a plain one
// through a derived writer).
TEST(Serialize, EachChildIsWrittenByItsOwnClassInAnyMixOfTypes) {
  // P plain element, T a node that is no HTML node (written as its text),
  // B, S, W, Q derived classes, W derived from S's class.
  struct TKind {
    char Letter;
    const THtNodeClass* Class;
    const char16_t* Tag;
    const char16_t* Compact;
  } kinds[] = {
      {'P', THtmlNode::StaticClass(), u"b", u"<b>x</b>"},
      {'T', THtNode::StaticClass(), u"", u"t&lt;"},
      {'B', TBracketed::StaticClass(), u"", u"[t<]"},
      {'S', TShout::StaticClass(), u"i", u"!<i>x</i>"},
      {'W', TShoutTwice::StaticClass(), u"u", u"!!<u>x</u>"},
      {'Q', TSilent::StaticClass(), u"q", u""},
  };
  const char* orders[] = {"PTBSWQ", "QWSBTP", "PBPSPWPQPTP", "BSWQBSWQTTPP", "WWQQSSBBTTPP"};
  for (const char* order : orders) {
    THtmlNode root(u"r");
    String expected = u"<r>";
    int bracketed = 0;
    for (const char* c = order; *c; ++c) {
      for (const TKind& k : kinds) {
        if (k.Letter != *c) continue;
        THtNode* n = root.CreateChild(k.Class);
        if (*k.Tag) {
          n->SetTag(k.Tag);
          n->CreateChild(THtmlNode::StaticClass())->FContent = u"x";
        } else {
          n->FContent = u"t<";
        }
        expected += k.Compact;
        bracketed += k.Letter == 'B';
      }
    }
    expected += u"</r>";
    EXPECT_EQ(root.OuterHTML(), expected) << order;
    TFastString fs;
    bool afterBlock = false;
    root.FastFormattedHTML(fs, 0, 2, afterBlock);
    const String formatted = fs.AsString();
    int braces = 0;
    for (size_t at = formatted.find(u"{t<}"); at != String::npos; at = formatted.find(u"{t<}", at + 1)) ++braces;
    EXPECT_EQ(braces, bracketed) << order << ": " << StringToUTF8(formatted);
    EXPECT_EQ(formatted.find(u"<q"), String::npos) << order;
    EXPECT_EQ(formatted.find(u"[t"), String::npos) << order;
  }
}

// The compact writer reads ahead of the child it writes, through the
// children's own child and attribute lists. Any number of siblings, none
// to past that reach, and children without lists, with emptied ones or
// with a deeper tree, are each written once, whole and in order.
TEST(Serialize, SiblingsOfAnyCountAndShapeAreWrittenInOrder) {
  struct TShape {
    const char16_t* Tag;
    const char16_t* Compact;
  } shapes[] = {
      {u"", u"t"},                          // text: no child list
      {u"b", u"<b title=\"k\">x</b>"},      // one text child, an attribute
      {u"i", u"<i></i>"},                   // a list and attributes emptied again
      {u"s", u"<s>a<u>c</u>d</s>"},         // a deeper tree
  };
  for (int count = 0; count <= 9; ++count) {
    THtmlNode root(u"r");
    THtNode* p = root.CreateChild(THtmlNode::StaticClass());
    p->SetTag(u"p");
    String expected = u"<r><p>";
    for (int i = 0; i < count; ++i) {
      const TShape& shape = shapes[(i + count) % 4];
      THtNode* n = p->CreateChild(THtmlNode::StaticClass());
      n->SetTag(shape.Tag);
      const String tag = shape.Tag;
      if (tag.empty()) {
        n->FContent = u"t";
      } else if (tag == u"b") {
        n->CreateChild(THtmlNode::StaticClass())->FContent = u"x";
        n->SetAttr(u"title", u"k");
      } else if (tag == u"i") {
        n->DeleteChild(n->CreateChild(THtmlNode::StaticClass()));
        n->SetAttr(u"id", u"z");
        n->FAttributes->Clear();
      } else {
        n->CreateChild(THtmlNode::StaticClass())->FContent = u"a";
        THtNode* u = n->CreateChild(THtmlNode::StaticClass());
        u->SetTag(u"u");
        u->CreateChild(THtmlNode::StaticClass())->FContent = u"c";
        n->CreateChild(THtmlNode::StaticClass())->FContent = u"d";
      }
      expected += shape.Compact;
    }
    expected += u"</p></r>";
    EXPECT_EQ(root.OuterHTML(), expected) << count << " children";
  }
}

TEST(Serialize, InnerTextPutsBlocksOnLinesAndCellsAfterTabs) {
  struct TCase {
    const char* Html;
    const char16_t* Text;
  } cases[] = {
      {"<body><div><p>a</p><p>b</p></div></body>", u"a\r\nb"},
      {"<table><tr><td>1</td><td>2</td></tr></table>", u"\r\n1\t2"},
      {"<body>x<p> y </p></body>", u"x\r\ny"},
      {"<body><p>a<br>b</p></body>", u"a\r\nb"},
      {"<body><a href=u>link</a><img alt=i><script>s</script><!--c--><noscript>n</noscript></body>",
       u"link"},
  };
  for (const auto& c : cases) {
    THtmlNode root;
    root.Parse(UTF8ToString(c.Html));
    THtmlNode* first = root.GetNode(0);
    EXPECT_EQ(first->InnerText(), String(c.Text)) << c.Html;
  }
  EXPECT_EQ(THtmlNode::HTMLtoText(u"<p>a</p><p>b</p>"), u"a\r\nb");
}

TEST(Serialize, FlatTextForSearch) {
  THtmlNode root;
  root.Parse(
      u"<head><title>t</title></head><p>a <a href=\"u\" title=\"tt\">l</a></p>"
      u"<table><tr><td>1<td>2</table><script>s</script><img src=x><text>q</text>");
  TFastString fs;
  root.FastInnerText(fs);
  EXPECT_EQ(fs.AsString(), u"a  u  tt l\r\n1\r\n2\r\n\r\n q\r\n");
}

TEST(Serialize, SetInnerTextKeepsOnlyALeadingTextNode) {
  THtmlNode root;
  root.Parse(u"<div>a<b>x</b>c</div><div><b>x</b></div>");
  THtmlNode* d1 = root.GetNode(0);
  THtmlNode* d2 = root.GetNode(1);
  THtNode* keep = d1->GetNode(0);
  d1->SetInnerText(u"n<");
  d2->SetInnerText(u"m");
  EXPECT_EQ(d1->Count(), 1);
  EXPECT_EQ(d1->GetNode(0), keep);
  EXPECT_EQ(root.InnerHTML(), u"<div>n&lt;</div><div>m</div>");
  // Plain nodes have no raw text of their own; that comes from derived
  // text classes.
  EXPECT_EQ(root.RawInnerText(), u"");
}

}  // namespace
}  // namespace ht
