// The tag lists of the tree builder: every member found, and names close to
// members (other case, prefixes, longer names, other letters) not.
#include <gtest/gtest.h>

#include <vector>

#include "base/ustring.h"
#include "htmlpars/treebuilder.h"

using namespace ht;

// Checks four tag predicates against one table, where a row pairs a predicate with names it must
// accept and names it must reject. Matching is exact and case-sensitive: "br" is a void tag but
// "BR" is not, so upper-case names don't match.
TEST(TagSets, MembersAndNearMisses) {
  struct Case {
    bool (*Test)(StringView);
    // The views point at string literals, which live for the whole program, so the table owns no
    // text.
    std::vector<StringView> Members;
    // Lists may disagree: "hr" is a member for IsVoidTag but must be refused by
    // IsParagraphClosingTag. The empty name is refused in every row.
    std::vector<StringView> Others;
  };
  const Case cases[] = {
      {IsVoidTag,
       {u"br", u"img", u"link", u"col", u"hr", u"frame", u"input", u"meta", u"wbr"},
       {u"", u"BR", u"b", u"brr", u"im", u"imgs", u"frames", u"colgroup", u"area", u"\u00e9"}},
      {IsFormattingTag,
       {u"a", u"b", u"big", u"code", u"em", u"font", u"i", u"nobr", u"s", u"small", u"strike",
        u"strong", u"tt", u"u"},
       {u"", u"A", u"ab", u"bi", u"co", u"strongs", u"span", u"t", u"sub", u"ttt"}},
      {IsParagraphClosingTag,
       {u"address", u"article", u"aside", u"blockquote", u"center", u"details", u"dir", u"div",
        u"dl", u"fieldset", u"figcaption", u"figure", u"footer", u"header", u"hgroup", u"menu",
        u"nav", u"ol", u"p", u"pre", u"section", u"summary", u"ul", u"h1", u"h2", u"h3", u"h4",
        u"h5", u"h6"},
       {u"", u"P", u"Div", u"h7", u"h", u"hr", u"divs", u"li", u"span", u"figcaptions", u"_p"}},
      {IsHeadTag,
       {u"base", u"basefont", u"bgsound", u"link", u"meta", u"script", u"style", u"title",
        u"noscript"},
       {u"", u"TITLE", u"bas", u"scripts", u"head", u"body", u"metadata", u"lin"}},
  };
  for (const Case& c : cases) {
    // EXPECT carries on after a failure, so one run reports every wrong name.
    for (StringView m : c.Members) EXPECT_TRUE(c.Test(m)) << StringToUTF8(m);
    for (StringView o : c.Others) EXPECT_FALSE(c.Test(o)) << StringToUTF8(o);
  }
}
