// The DOCX converter's own tree against the general XML reader: the same
// elements, attributes, texts and pieces, and the same errors with the
// same positions, for well-formed parts and for the damaged shapes a
// package may carry.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "htmlpars/attributes.h"
#include "htrtf/docxtree.h"
#include "htxml/xmlnode.h"

namespace ht {
namespace {

using docx::TDocxNode;
using docx::TDocxTree;

// Differences between the two trees, as "path: what" lines; empty when
// they agree.
std::string Compare(const THtXMLNode& General, const TDocxNode& Light) {
  std::string r;
  std::vector<std::pair<const THtNode*, const TDocxNode*>> todo{{&General, &Light}};
  while (!todo.empty()) {
    auto [g, d] = todo.back();
    todo.pop_back();
    const std::string at = StringToUTF8(g->FTag.empty() ? String(u"#piece") : g->FTag);
    if (g->FTag != d->FTag) r += at + ": name " + StringToUTF8(String(d->FTag)) + "\n";
    const THtAttributes* a = g->Attributes();
    const size_t count = a ? static_cast<size_t>(a->Count) : 0;
    if (count != d->AttributeCount()) r += at + ": attribute count\n";
    for (size_t i = 0; i < count; ++i) {
      const String& name = a->GetName(static_cast<int>(i));
      if (!d->HasAttribute(name) || d->GetAttribute(name) != a->GetValue(static_cast<int>(i)))
        r += at + ": attribute " + StringToUTF8(name) + "\n";
    }
    if (static_cast<const THtXMLNode*>(g)->Value() != d->Value())
      r += at + ": value " + StringToUTF8(d->Value()) + " for " + StringToUTF8(static_cast<const THtXMLNode*>(g)->Value()) + "\n";
    if (g->Count() != d->Count()) {
      r += at + ": children\n";
      continue;
    }
    for (int i = 0; i < g->Count(); ++i) {
      if (d->Kids()[static_cast<size_t>(i)]->Parent() != d) r += at + ": parent\n";
      todo.emplace_back(g->FNodes->GetNode(i), d->Kids()[static_cast<size_t>(i)]);
    }
  }
  return r;
}

template <class F>
std::string ErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

TEST(DOCXTree, ReadsAsTheGeneralReader) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += emoji;
  const std::vector<std::string> cases = {
      // References: named, numeric, out of range, unterminated, unknown;
      // a numeric one jumps to a ";" within 25 characters.
      "<a>x &amp; &lt;&gt;&quot;&apos; &nbsp;y&nbsp &#65;&#x42;&#X43; &#x1F600;&#128512; &#0; &#xD800; &#99999999999; "
      "&#xFFFFFFFFFFFFFFFFFF; &#65abc;d &#65 a;b &#;&#x;&#xg; &unknown; &copy;&hellip;&Sum; & x&amp &#65</a>",
      // The 25 characters counted in UTF-16 units: a pair is two.
      "<a>&#12" + twelve + ";q &#1" + twelve + ";r</a>",
      "<a>&#" + std::string(24, '1') + ";a &#" + std::string(25, '1') + ";b &#1" + std::string(23, 'x') + ";c &#1" +
          std::string(24, 'x') + ";d &#1" + std::string(22, 'x') + emoji + ";e &#1" + std::string(21, 'x') + emoji +
          ";f</a>",
      "<a>&" + std::string(30, 'a') + "; &#" + std::string(30, '1') + ";</a>",
      "<a>&#65<b>x</b>;c</a>",
      // Blanks gather in the element's own text; other text becomes pieces
      // once the element has one; comments and the like are pieces too.
      "<a> <b/> x <!--c--> y <![CDATA[<z>&amp;]]> <?pi q?> <!DOCTYPE t> </a>",
      "<a xml:space=\"preserve\"> <b/> x <!--c--> y </a>",
      "<a>a<!---->b<!--->c<!->d<!-x-->e</a>",
      "<w:t>x&#32;&#32;</w:t>",
      // Attributes: quotes, blanks around "=", references, bare names,
      // repeats (the first value wins, a bare name replaces), stray quotes.
      "<a x='1' y = \"&quot;2&#65;\" z w=\"3\" x=\"dup\" z=\"v\" r=\"&#65a;b\" s=\"a&#66 c\" \"t\"='u'/>",
      // Read again from the tag when asked for, or kept: no blank between
      // pairs, ">" and references in values, empty values, other blanks,
      // a reference running past its quote, "/" in a name, an identical
      // repeat.
      "<a x=\"1\"y='2' z=\"a>b\" w=\"&amp;&#65;\" v=\"\"/>", "<a\tx=\"1\"\ny='2'\r\n>t</a>",
      "<a x=\"&#65\"y=\";\"z=\"1\"/>", "<a b/c=\"1\" d=\"2\"/>", "<a x=\"1\" x=\"1\"/>", "<a x=\"1\" y>t</a>",
      std::string("<a ") + [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "k" + std::to_string(i) + "=\"" + std::to_string(i) + "\" ";
        return s + "k5=\"dup\" k7";
      }() + "/>",
      // Names: other letters, other first characters, case.
      "<\xC3\xA9l a\xC3\xA9='1'>x</\xC3\xA9l>",
      "<a><_b/><:c/><-d/><.e/><B/><f.g-h_i/></a>",
      // Before and after the root; a stray end tag; a byte-order mark.
      "<?xml version='1.0'?>\r\n<!DOCTYPE d>text</x><root>a</root><after/>junk",
      "\xEF\xBB\xBF<root>bom</root>",
      "  \r\n <root/>",
      "", "just text", "<!-- only a comment -->",
      // The text ends inside elements, a tag, a comment, a value.
      "<a><b>text", "<a><b x=\"1", "<a><!-- open", "<a><b", "<a><![CDATA[ open",
      // A tag start inside a tag; dropped tag starts; closing slashes.
      "<a <b>x</b></a>", "<a></ b></a>", "<a><b / >x</a>", "<a/ ><b/></a/ >", "<a></a x y=\"1\">",
      // Bytes that are not UTF-8 in text, values and names.
      "<a b=\"\xFF\xC3\">\xC3<c/>\xE2\x82</a>", "<a\xFF\x62>x</a\xFF\x62>", "<a>\xF0\x9F\x98<b/>\xC0\xAF\xED\xA0\x80</a>",
      // A NUL and other control characters.
      std::string("<a>x\0y</a>", 10), "<a\x01=\"1\">\x02</a>",
  };
  for (const std::string& xml : cases) {
    std::string_view text(xml);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const THtXMLNode general(UTF8ToString(text));
    const TDocxTree light(xml);
    EXPECT_EQ(Compare(general, *light.Root()), "") << xml;
  }
}

// Nodes sit in pages of a few hundred and blocks of 16 pages, and an
// element's first child is the node after it, which may start the next
// page or block. Shifted by Prefix empty elements, the last node of a page
// is a parent, a leaf or a piece of text; the trees cross two blocks.
TEST(DOCXTree, ChildrenFoundAcrossPagesAndBlocks) {
  for (int prefix : {0, 1, 2}) {
    std::string xml = "<r>";
    for (int i = 0; i < prefix; ++i) xml += "<p/>";
    for (int i = 0; i < 3000; ++i) {
      // Sections keep the lists of children short.
      if (i % 60 == 0) xml += i == 0 ? "<s>" : "</s><s>";
      const std::string n = std::to_string(i);
      xml += "<e a=\"" + n + "\"><f>" + n + "</f></e>";
      if (i % 3 == 0) xml += "<g b='" + n + "'/>";
      if (i % 5 == 0) xml += "<m>x<n/>" + n + "</m>";
    }
    xml += "</s></r>";
    const TDocxTree light(xml);
    ASSERT_GT(light.Elements(), 8000u);
    EXPECT_EQ(Compare(THtXMLNode(UTF8ToString(xml)), *light.Root()), "") << "prefix " << prefix;
  }
}

TEST(DOCXTree, ErrorsAndPositionsAsTheGeneralReader) {
  std::string deep;
  for (int i = 0; i < MaxXMLDepth; ++i) deep += "<d>";
  const std::vector<std::string> cases = {
      "<a></b>", "<a><b></a>", "<a>x < y</a>", "<a>x <", "<a b=c/>", "<a b=></a>", "<a b=/x></a>", "<1/>",
      "<a><b c='1' d=>", "<a b<!--c-->=\"v\" e = <!--c--> 1/>",
      // Positions and lines count UTF-16 units of what comes before.
      "<\xC3\xA9>\xE4\xB8\xAD\xF0\x9F\x98\x80\n</x>", "<a>\xFF\xFE\n\n<=</a>", "<a>\xF0\x9F\x98\x80<b x=y></a>", "<a>< /a></a>",
      deep + "<d/>", "<r>" + deep.substr(3) + "<d>",
  };
  for (const std::string& xml : cases) {
    const std::string expected = ErrorOf([&] { THtXMLNode general(UTF8ToString(xml)); });
    ASSERT_NE(expected, "") << xml;
    EXPECT_EQ(ErrorOf([&] { TDocxTree light(xml); }), expected) << xml;
  }
  // One level less than the limit reads.
  EXPECT_EQ(ErrorOf([&] { TDocxTree light(deep); }), "");
}

}  // namespace
}  // namespace ht
