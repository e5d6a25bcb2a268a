/*
 * Checks how selectors are parsed, printed, weighed and matched against a small tree of styled
 * nodes. Sel parses a selector inside a dummy rule and keeps that rule, since the tests go on
 * using the pointer it returns. The matching tests build one tree in SetUp, look nodes up by short
 * names and ask CSSTestElement for a yes or no. The remaining tests compare the fast compound
 * matchers with the general one and run very long selectors over a deep tree.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "htdictionary/hashtable.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "cssruletestutil.h"

namespace ht {
namespace {

class CSSSelectorTest : public test::CSSRulesFixture {
 protected:
  // The rule of "Text{}" (kept alive by the test) and its first selector.
  TCSSSelector* Sel(const String& Text) {
    // The rule goes into Rules before its selector is handed out. When the vector grows it moves
    // the owning pointers but not the rules, so selectors returned earlier stay valid.
    Rules.push_back(test::ParseRule(Text + u"{color:red}"));
    TCSSSection& r = *Rules.back();
    // The failure is recorded here, so callers that get null just skip the case.
    if (r.Selectors->Count() == 0) {
      ADD_FAILURE() << "no selector in " << StringToUTF8(Text);
      return nullptr;
    }
    return r.Selectors->Items(0);
  }
  std::vector<std::unique_ptr<TCSSSection>> Rules;
};

// A styled node under Parent: Attrs holds "name=value" pairs; "class" also
// fills the class list the way the styled node keeps it.
TStyledHTMLNode* AddNode(THtNode* Parent, StringView Tag, std::initializer_list<std::pair<StringView, StringView>> Attrs = {}) {
  auto* n = static_cast<TStyledHTMLNode*>(Parent->CreateChild(TStyledHTMLNode::StaticClass()));
  n->SetTag(Tag);
  for (auto& [name, value] : Attrs) {
    n->SetAttr(name, value);
    if (name == u"class") {
      // Names are stored trimmed and in lower case, with a hash of that form. Selector classes are
      // kept the same way, which is why ".A" matches class "a".
      String v = LowerCase(Trim(value));
      if (v.find(u' ') != String::npos) {
        n->Flags.Include(efMultiClass);
        size_t p = 0;
        while (p < v.size()) {
          size_t e = v.find(u' ', p);
          if (e == String::npos) e = v.size();
          // Empty pieces are skipped. For "a  b" the first space ends "a", the second gives an
          // empty piece at position 2, and the last piece is "b".
          if (e > p) n->FClassHashes.push_back({v.substr(p, e - p), RSHash(v.substr(p, e - p))});
          p = e + 1;
        }
      } else {
        n->FClassHashes.push_back({v, RSHash(v)});
      }
    }
  }
  return n;
}

// A child that gets no tag stands for text. Such nodes sit between elements to show that sibling
// and nth-child tests pass over them.
void AddText(THtNode* Parent) { Parent->CreateChild(TStyledHTMLNode::StaticClass()); }

// A tag counts 1, a class, attribute or pseudo 16, and an id 256, so "#x.y[z]:first-child" is 256
// + 16 + 16 + 16 = 304. A repeated :hover counts once, and :not(.x) adds nothing.
TEST_F(CSSSelectorTest, Specificity) {
  std::pair<const char16_t*, int> cases[] = {
      {u"*", 0},        {u"p", 1},         {u".a.b", 32},      {u"#x", 256},        {u"a:hover", 17},
      {u"p::before", 17}, {u"[a][b]", 16}, {u"div p .c", 18}, {u":not(.x)", 0},    {u"a:hover:hover", 17},
      {u"a > b + c ~ d", 4}, {u"#x.y[z]:first-child", 304},
  };
  for (auto& [text, spec] : cases)
    if (TCSSSelector* s = Sel(text)) {
      EXPECT_EQ(s->Specificity(), spec) << StringToUTF8(text);
    }
}

// Printing normalises: tags and classes become lower case, ids keep their case, and spaces around
// combinators go. Pseudos follow a fixed order, so ::after comes before :first-child although
// written last. The printed form must parse again to the same text and specificity.
TEST_F(CSSSelectorTest, TextAndParseBack) {
  std::pair<const char16_t*, const char*> cases[] = {
      {u"div > p.a:hover", "div>p.a:Hover"},
      {u"UL  LI.Item", "ul li.item"},
      {u"h1 + p ~ span", "h1+p~span"},
      {u"a[href^=http][title]", "a[href^=http\x01title]"},
      {u"p:not(.x):first-child::after", "p:After:FirstChild:not(.x)"},
      {u"li:nth-child(odd)", "li:NthChild"},
      {u"#Main", "#Main"},
  };
  for (auto& [text, printed] : cases) {
    TCSSSelector* s = Sel(text);
    if (!s) continue;
    EXPECT_EQ(StringToUTF8(s->AsString()), printed) << StringToUTF8(text);
    if (TCSSSelector* again = Sel(s->AsString())) {
      EXPECT_EQ(again->AsString(), s->AsString());
      EXPECT_EQ(again->Specificity(), s->Specificity());
    }
  }
}

TEST_F(CSSSelectorTest, CompoundParts) {
  TCSSSelector* s = Sel(u"a.B#c[lang|=en][x=\"y z\"]:hover:Focus");
  ASSERT_TRUE(s);
  EXPECT_EQ(StringToUTF8(s->Tag), "a");
  EXPECT_EQ(StringToUTF8(s->Id), "c");
  ASSERT_EQ(s->Classes.size(), 1u);
  EXPECT_EQ(StringToUTF8(s->Classes[0].s), "b");
  // The hash is taken from the lower-case name, so it equals the one AddNode stores for the class.
  EXPECT_EQ(s->Classes[0].hash, RSHash(u"b"));
  ASSERT_EQ(s->Conditions.size(), 2u);
  EXPECT_EQ(StringToUTF8(s->Conditions[0].Name), "lang");
  EXPECT_EQ(s->Conditions[0].Operator, 5);
  EXPECT_EQ(StringToUTF8(s->Conditions[1].Value), "y z");
  EXPECT_EQ(s->FirstPseudo, pcHover);
  EXPECT_EQ(s->PseudoCount, 2);
  // The keyword even is held as a negative number, so it cannot be confused with a plain position
  // such as 3, which is stored as it is.
  EXPECT_EQ(Sel(u"li:nth-child(even)")->NthArg, -2);
  EXPECT_EQ(Sel(u"li:nth-child(3)")->NthArg, 3);
  EXPECT_EQ(Sel(u"li:nth-child(2n+1)")->NthArg, 0);
  TCSSSelector* d = Sel(u"div > p");
  EXPECT_EQ(d->Combinator, 1);
  // The selector returned is the rightmost compound, and Left leads to the one before it. Matching
  // can thus start at the tested node and work outwards.
  ASSERT_TRUE(d->Left);
  EXPECT_EQ(StringToUTF8(d->Left->Tag), "div");
  EXPECT_TRUE(Sel(u"*")->IsUniversal);
  EXPECT_TRUE(Sel(u"* > p")->Left->IsUniversal);
}

class CSSMatchTest : public CSSSelectorTest {
 protected:
  void SetUp() override {
    CSSSelectorTest::SetUp();
    Root = std::make_unique<TStyledHTMLNode>(u"html");
    N[u"body"] = AddNode(Root.get(), u"body");
    THtNode* body = N[u"body"];
    N[u"div"] = AddNode(body, u"div", {{u"id", u"main"}, {u"class", u"box"}, {u"lang", u"en"}});
    THtNode* div = N[u"div"];
    N[u"h1"] = AddNode(div, u"h1");
    AddText(div);
    N[u"p.a"] = AddNode(div, u"p", {{u"class", u"a"}, {u"a", u"x"}});
    N[u"p.x"] = AddNode(div, u"p", {{u"class", u"x"}});
    N[u"p.ab"] = AddNode(div, u"p", {{u"class", u"a  b"}, {u"lang", u"en-US"}});
    N[u"ul"] = AddNode(body, u"ul");
    // With the text nodes counted, li2 would be the third child; the cases below expect it to be
    // the second.
    for (const char16_t* li : {u"li1", u"li2", u"li3"}) {
      N[li] = AddNode(N[u"ul"], u"li");
      AddText(N[u"ul"]);
    }
    N[u"a"] = AddNode(body, u"a");
    N[u"c"] = AddNode(N[u"a"], u"c");
    N[u"b"] = AddNode(N[u"c"], u"b");
    N[u"span"] = AddNode(body, u"span", {{u"lang", u"english"}, {u"title", u"one two"}});
    N[u"a"]->FStyle->CurrentPC.Include(pcHover);
  }

  bool Test(StringView Selector, StringView Node, TCSSPseudo Pseudo = {}) {
    TCSSSelector* s = Sel(String(Selector));
    // A null selector counts as no match. at() throws for a mistyped node name, where operator[]
    // would insert a null node.
    return s && CSSTestElement(N.at(String(Node)), s, Pseudo);
  }

  std::unique_ptr<TStyledHTMLNode> Root;
  std::map<String, TStyledHTMLNode*> N;
};

// Some near misses matter most: "[lang|=en]" takes "en" and "en-US" but not "english", and
// "[a!=x]" also matches a node without the attribute. "h1 + p + p" fails on p.ab because two
// paragraphs, not one, stand between it and h1.
TEST_F(CSSMatchTest, WholeSelectors) {
  struct Case {
    const char16_t* Selector;
    const char16_t* Node;
    bool Match;
  } cases[] = {
      {u"[lang|=en]", u"div", true},       {u"[lang|=en]", u"p.ab", true},     {u"[lang|=en]", u"span", false},
      {u"[lang^=en]", u"span", true},      {u"[lang$=US]", u"p.ab", true},     {u"[lang*=gli]", u"span", true},
      {u"[title~=two]", u"span", true},    {u"[title~=tw]", u"span", false},   {u"[lang=EN]", u"div", false},
      {u"[a!=x]", u"p.x", true},           {u"[a!=x]", u"p.a", false},         {u"[a]", u"p.x", false},
      {u"a > b", u"b", false},             {u"a b", u"b", true},               {u"a > c > b", u"b", true},
      {u"a c b", u"b", true},              {u"a b b", u"b", false},            {u"body > * > p", u"p.x", true},
      {u"h1 + p", u"p.a", true},           {u"h1 + p", u"p.x", false},         {u"h1 ~ p", u"p.x", true},
      {u"p ~ h1", u"h1", false},           {u"p.a + p + p", u"p.ab", true},    {u"h1 + p + p", u"p.ab", false},
      {u"li:nth-child(odd)", u"li1", true}, {u"li:nth-child(odd)", u"li2", false},
      {u"li:nth-child(odd)", u"li3", true}, {u"li:nth-child(even)", u"li2", true},
      {u"li:nth-child(2n+1)", u"li1", false}, {u"li:nth-child(2n+1)", u"li3", false},
      {u"li:nth-child(2)", u"li2", true},  {u"p:nth-of-type(2)", u"p.x", true},
      {u"p:not(.x)", u"p.a", true},        {u"p:not(.x)", u"p.x", false},      {u"div:not(p)", u"div", true},
      {u"p:not([a])", u"p.a", false},      {u"p:not([a])", u"p.x", true},
      {u".a", u"p.a", true},               {u".a.b", u"p.a", false},           {u".a.b", u"p.ab", true},
      {u".b.a", u"p.ab", true},            {u".a", u"p.ab", true},             {u".A", u"p.a", true},
      {u":foo", u"p.a", false},            {u"p:first-letter", u"p.a", false},
      {u"a:hover", u"a", true},            {u"c:hover", u"c", false},          {u"a:hover b", u"b", true},
      {u"#main", u"div", true},            {u"div#main.box p", u"p.a", true},  {u"#other", u"div", false},
      {u"body > div > p.a", u"p.a", true}, {u"* p", u"p.a", true},             {u"*", u"li1", true},
      {u"ul li", u"p.a", false},           {u"html li", u"li2", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Test(c.Selector, c.Node), c.Match) << StringToUTF8(c.Selector) << " on " << StringToUTF8(c.Node);
}

// The pass and the selector must agree in both directions: a plain p does not match in the before
// pass, nor p::before outside it. Ancestors such as div need no pseudo-element of their own.
TEST_F(CSSMatchTest, PseudoElementPasses) {
  EXPECT_TRUE(Test(u"p::before", u"p.a", {pcBefore}));
  EXPECT_FALSE(Test(u"p::before", u"p.a"));
  EXPECT_FALSE(Test(u"p", u"p.a", {pcBefore}));
  EXPECT_FALSE(Test(u"p::after", u"p.a", {pcBefore}));
  EXPECT_TRUE(Test(u"div p::before", u"p.a", {pcBefore}));
}

// Every specialised compound test answers as the general test does.
TEST_F(CSSMatchTest, SpecialisedMatchersAgreeWithTheGeneralTest) {
  const char16_t* selectors[] = {u"*", u"p", u"#main", u".a", u".a.b", u"p.a", u"[a]", u"[lang|=en]",
                                 u"[a]:hover", u".a:hover", u"a:hover", u"p:first-child", u"*::before",
                                 u"li:nth-child(odd)", u"div#main", u"[a=x]"};
  for (const char16_t* text : selectors) {
    TCSSSelector* s = Sel(text);
    if (!s) continue;
    for (auto& [name, node] : N)
      for (TCSSPseudo extra : {TCSSPseudo(), TCSSPseudo{pcBefore}}) {
        // Each node is tried with its current pseudo-classes alone and again with pcBefore added,
        // so selectors with and without a pseudo-element meet both kinds of pass.
        TCSSPseudo p = NodePseudoClasses(node) + extra;
        EXPECT_EQ(s->Match(node, p), s->GeneralTest(node, p)) << StringToUTF8(text) << " on " << StringToUTF8(name);
      }
  }
}

// Long selectors over deep trees: no recursion per compound or per level,
// and no search that backtracks through every combination of ancestors.
TEST_F(CSSSelectorTest, LongChainsOverDeepTrees) {
  auto root = std::make_unique<TStyledHTMLNode>(u"x");
  THtNode* n = root.get();
  // Even steps add y and odd ones x, so with the root there are 301 x nodes above the leaf. The
  // chain of 300 x compounds below can therefore just be satisfied.
  for (int i = 0; i < 600; ++i) n = AddNode(n, i % 2 ? u"x" : u"y");
  auto* leaf = AddNode(n, u"leaf");

  String chain;
  for (int i = 0; i < 300; ++i) chain += u"x ";
  TCSSSelector* s = Sel(chain + u"leaf");
  ASSERT_TRUE(s);
  EXPECT_TRUE(CSSTestElement(leaf, s, {}));
  // Not satisfiable, and a full backtracking search would try every way of
  // placing the x compounds among the ancestors.
  TCSSSelector* t = Sel(u"z " + String(chain) + u"leaf");
  EXPECT_FALSE(CSSTestElement(leaf, t, {}));
  TCSSSelector* u = Sel(u"z > " + String(chain) + u"leaf");
  EXPECT_FALSE(CSSTestElement(leaf, u, {}));
  // Each node in this tree is an only child, so no x has an earlier sibling and the chain has to
  // fail.
  String siblings = u"x";
  for (int i = 0; i < 300; ++i) siblings += u" ~ x";
  EXPECT_FALSE(CSSTestElement(leaf, Sel(siblings + u" leaf"), {}));
}

}  // namespace
}  // namespace ht
