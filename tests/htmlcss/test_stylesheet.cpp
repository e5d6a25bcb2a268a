#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "htmlcss/csskeyframes.h"
#include "htmlcss/customfonts.h"
#include "htmlpars/nodepoolstats.h"
#include "htutils/faststringlist.h"
#include "sheettestutil.h"

namespace ht {
namespace {

using test::AddNode;
using test::CountOf;
using test::SetPseudo;
using test::WinnerText;

class StyleSheetTest : public test::StyleSheetFixture {
 protected:
  // The cascade of the document engine for E: the document sheet's Main
  // index, then the inline sheet parsed from Inline.
  void Cascade(TCSSStyleSheet& Doc, TStyledHTMLNode* E, const String& Inline = {}) {
    WL.Clear();
    Doc.GetElementSelectors(E, &WL, Doc.Main, {});
    if (!Inline.empty()) {
      InlineSheet = std::make_unique<TCSSStyleSheet>();
      InlineSheet->Parse(u"*{" + Inline + u"}", CSSInlineWeight);
      InlineSheet->GetAllSelectors(&WL);
    }
  }

  std::unique_ptr<TStyledHTMLNode> Root{AddNode(nullptr, u"html")};
  TStyledHTMLNode* Body = AddNode(Root.get(), u"body");
  TCSSWeightList WL;
  std::unique_ptr<TCSSStyleSheet> InlineSheet;
};

TEST_F(StyleSheetTest, CascadeKeysDecideTheWinner) {
  struct Case {
    const char16_t* CSS;
    const char16_t* Inline;
    const char* Color;
  } cases[] = {
      {u"p{color:red} p{color:blue}", u"", "blue"},                          // later order wins
      {u"#a{color:red} p.x.y{color:blue}", u"", "red"},                      // 256 against 33
      {u"p.x.y{color:blue} #a{color:red}", u"", "red"},
      {u"p{color:red !important}", u"color: blue", "red"},                   // $FF000001 > $FF000000
      {u"#a{color:red}", u"color: blue", "blue"},                            // inline beats any plain rule
      {u"p{color:red} p{color:green !important} p{color:blue}", u"", "green"},
      {u"p{color:red !important} p{color:blue !important}", u"", "blue"},
      {u"* {color:red} p {color:blue} * {color:green}", u"", "blue"},
  };
  for (const Case& c : cases) {
    TCSSStyleSheet doc;
    doc.Parse(c.CSS);
    TStyledHTMLNode* p = AddNode(Body, u"p", {{u"id", u"a"}, {u"class", u"x y"}});
    Cascade(doc, p, c.Inline);
    EXPECT_EQ(WinnerText(WL, u"color"), c.Color) << StringToUTF8(c.CSS);
  }
}

TEST_F(StyleSheetTest, KeysAndOrdersOfListedDeclarations) {
  TCSSStyleSheet doc;
  doc.Parse(u"p{color:red} #a{color:blue !important} p{margin-left:1px}");
  TStyledHTMLNode* p = AddNode(Body, u"p", {{u"id", u"a"}});
  Cascade(doc, p);
  ASSERT_EQ(WL.Count(), 3);
  EXPECT_EQ(WL.Key(0), 1u);
  EXPECT_EQ(WL.Order(0), 10001u);
  EXPECT_EQ(WL.Key(1), 1u);
  EXPECT_EQ(WL.Order(1), 10003u);
  EXPECT_EQ(WL.Key(2), 0xFF000100u);
  EXPECT_EQ(WL.Order(2), 10002u);
}

TEST_F(StyleSheetTest, SameDeclarationReachedTwiceIsListedOnce) {
  // A class written twice on the element visits its bucket twice; a rule
  // listing the same selector twice reaches its declarations twice.
  TCSSStyleSheet doc;
  doc.Parse(u".a{color:red} p, p{margin-top:1px}");
  TStyledHTMLNode* p = AddNode(Body, u"p", {{u"class", u"a a"}});
  Cascade(doc, p);
  EXPECT_EQ(CountOf(WL, u"color"), 1);
  EXPECT_EQ(CountOf(WL, u"margin-top"), 1);
}

TEST_F(StyleSheetTest, WeightListOrdersByUnsignedKeyThenOrder) {
  std::vector<TCSSValue> v(6);
  TCSSWeightList wl;
  wl.AddWeighted(0xFF000000u, 5, &v[0]);
  wl.AddWeighted(1, 7, &v[1]);
  wl.AddWeighted(1, 3, &v[2]);
  wl.AddWeighted(256, 1, &v[3]);
  wl.AddWeighted(1, 7, &v[4]);   // equal pair: after the earlier one
  wl.AddWeighted(1, 9, &v[1]);   // same declaration, same key: ignored
  wl.AddWeighted(16, 9, &v[1]);  // same declaration, other key: listed
  wl.AddWeighted(0, 0, &v[5]);
  const std::vector<std::pair<uint32_t, const TCSSValue*>> expected = {
      {0, &v[5]}, {1, &v[2]}, {1, &v[1]}, {1, &v[4]}, {16, &v[1]}, {256, &v[3]}, {0xFF000000u, &v[0]}};
  ASSERT_EQ(wl.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < wl.Count(); ++i) {
    EXPECT_EQ(wl.Key(i), expected[static_cast<size_t>(i)].first) << i;
    EXPECT_EQ(wl.Value(i), expected[static_cast<size_t>(i)].second) << i;
  }
}

TEST_F(StyleSheetTest, WeightListLongRunsKeepOrderAndRejectDuplicates) {
  // Past a long run of equal keys the duplicate test changes method; the
  // result must stay the same, also after Clear and Delete.
  std::vector<TCSSValue> v(200);
  TCSSWeightList wl;
  for (int round = 0; round < 2; ++round) {
    wl.Clear();
    for (int i = 199; i >= 0; --i) wl.AddWeighted(1, static_cast<uint32_t>(i), &v[static_cast<size_t>(i)]);
    for (int i = 0; i < 200; ++i) wl.AddWeighted(1, 0, &v[static_cast<size_t>(i)]);
    ASSERT_EQ(wl.Count(), 200);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(wl.Order(i), static_cast<uint32_t>(i));
  }
  wl.Delete(0);
  wl.AddWeighted(1, 0, &v[0]);
  wl.AddWeighted(1, 0, &v[1]);
  ASSERT_EQ(wl.Count(), 200);
  EXPECT_EQ(wl.Value(0), &v[0]);
}

TEST_F(StyleSheetTest, InlineRulesOfEqualWeightMergeIntoOne) {
  TCSSStyleSheet s;
  s.Parse(u"*{color:red}", CSSInlineWeight);
  s.Parse(u"*{margin:0; color:blue}", CSSInlineWeight);
  TCSSSelectors* star = s.Main->TagMap->Bucket(u"*");
  ASSERT_TRUE(star);
  EXPECT_EQ(star->Count(), 1);
  TCSSWeightList wl;
  s.GetAllSelectors(&wl);
  EXPECT_EQ(WinnerText(wl, u"color"), "blue");
  EXPECT_EQ(WinnerText(wl, u"margin-left"), "0");
  EXPECT_EQ(CountOf(wl, u"color"), 1);
  for (int i = 0; i < wl.Count(); ++i) EXPECT_EQ(wl.Key(i), CSSInlineWeight);
}

TEST_F(StyleSheetTest, OnlyBareUniversalRulesOfOneMediumMerge) {
  // "*.x" and "*:hover" are filed under "*" with the weight of "*" in an
  // inline or built-in sheet; merging them would apply their declarations
  // to every element. Rules of another medium must keep their condition.
  TCSSStyleSheet s;
  s.Parse(u"*{color:red} *.x{color:blue} *:hover{color:green}", 0);
  s.Parse(u"@media print { *{color:black} }", 0);
  TStyledHTMLNode* p = AddNode(Body, u"p");
  s.TestMediaSets(cmScreen, 800, 0);
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "red");
  TStyledHTMLNode* x = AddNode(Body, u"p", {{u"class", u"x"}});
  Cascade(s, x);
  EXPECT_EQ(WinnerText(WL, u"color"), "blue");
  s.TestMediaSets(cmPrint, 800, 0);
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "black");
}

TEST_F(StyleSheetTest, MediaSetsAreTestedAndReportChanges) {
  TCSSStyleSheet s;
  s.Parse(u"p{margin-top:1px} @media screen { p {color:red} } @media (max-width: 600px) { p {color:blue} }");
  EXPECT_TRUE(s.HasMediaQueries);
  EXPECT_TRUE(s.HasMediaSizeQueries);
  TStyledHTMLNode* p = AddNode(Body, u"p");

  EXPECT_TRUE(s.TestMediaSets(cmPrint, 800, 0));
  EXPECT_FALSE(s.TestMediaSets(cmPrint, 800, 0));  // nothing changed
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "1px");

  EXPECT_TRUE(s.TestMediaSets(cmScreen, 800, 0));
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "red");
  EXPECT_TRUE(s.TestMediaSets(cmScreen, 500, 0));
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "blue");

  TCSSStyleSheet plain;
  plain.Parse(u"p{color:red}");
  EXPECT_FALSE(plain.TestMediaSets(cmPrint, 800, 0));
  EXPECT_FALSE(plain.HasMediaQueries);
}

TEST_F(StyleSheetTest, PseudoElementSelectorsGoToTheirIndex) {
  TCSSStyleSheet s;
  s.Parse(u"::before{color:red} p::before{color:blue} p::after{color:green} li::marker{color:gray}");
  ASSERT_TRUE(s.Before);
  EXPECT_EQ(s.Before->TagMap->Count(), 1);  // "p" only: «::before» alone is filed nowhere
  ASSERT_TRUE(s.Before->TagMap->Bucket(u"p"));
  EXPECT_EQ(s.Before->TagMap->Bucket(u"p")->Count(), 1);
  EXPECT_EQ(s.Main->TagMap->Count(), 0);

  TStyledHTMLNode* p = AddNode(Body, u"p");
  TStyledHTMLNode* div = AddNode(Body, u"div");
  TCSSPseudo pp, dp;
  s.GetElementPseudoClasses(p, pp);
  s.GetElementPseudoClasses(div, dp);
  EXPECT_TRUE(pp.Contains(pcBefore));
  EXPECT_TRUE(pp.Contains(pcAfter));
  EXPECT_FALSE(pp.Contains(pcMarker));
  EXPECT_TRUE(dp.Empty());

  s.GetElementSelectors(p, &WL, s.Before, {pcBefore});
  EXPECT_EQ(WinnerText(WL, u"color"), "blue");
  WL.Clear();
  s.GetElementSelectors(div, &WL, s.Before, {pcBefore});
  EXPECT_EQ(WL.Count(), 0);
  WL.Clear();
  s.GetElementSelectors(p, &WL, s.Main, {});
  EXPECT_EQ(WL.Count(), 0);
}

TEST_F(StyleSheetTest, CandidateBucketsByIdClassAttributeAndPseudoClass) {
  TCSSStyleSheet s;
  s.Parse(u"#main{margin-top:1px} .note{margin-left:2px} [title]{margin-right:3px} :first-child{margin-bottom:4px}"
          u" div p:hover{color:red} :not(.x){padding-top:5px}");
  TStyledHTMLNode* div = AddNode(Body, u"div");
  TStyledHTMLNode* p = AddNode(div, u"p", {{u"id", u"main"}, {u"class", u"Note"}, {u"title", u"t"}});
  SetPseudo(p, {pcFirstChild});
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "1px");
  EXPECT_EQ(WinnerText(WL, u"margin-left"), "2px");
  EXPECT_EQ(WinnerText(WL, u"margin-right"), "3px");
  EXPECT_EQ(WinnerText(WL, u"margin-bottom"), "4px");
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  EXPECT_EQ(WinnerText(WL, u"padding-top"), "");  // filed by no key: never found
  SetPseudo(p, {pcFirstChild, pcHover});
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "red");
  // Without attributes the id, class and attribute buckets are not asked.
  TStyledHTMLNode* bare = AddNode(div, u"p");
  Cascade(s, bare);
  EXPECT_EQ(WinnerText(WL, u"margin-left"), "");
}

TEST_F(StyleSheetTest, AssignedBuiltinOrdersStayBelowDocumentOrders) {
  TCSSStyleSheet builtin;
  builtin.SelectorCounter = 0;
  builtin.Parse(u"*{color:red} p{margin-top:1px}", 0);
  TCSSStyleSheet doc;
  doc.Assign(&builtin);
  doc.Parse(u"*{color:blue} p{margin-top:2px}", 0);
  EXPECT_EQ(builtin.Section(0)->Selectors->Items(0)->Order, 1u);
  EXPECT_EQ(builtin.Section(1)->Selectors->Items(0)->Order, 2u);
  // The document's "*" rule was not merged into the built-in one.
  EXPECT_EQ(builtin.Section(0)->Values.Count(), 1);
  EXPECT_EQ(doc.Main->TagMap->Bucket(u"*")->Count(), 2);
  TStyledHTMLNode* p = AddNode(Body, u"p");
  Cascade(doc, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "blue");
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "2px");
  EXPECT_EQ(doc.AsString().find(u"red"), String::npos);  // assigned rules are not printed
}

TEST_F(StyleSheetTest, AssignTakesMediaFontsKeyframesAndVariables) {
  TCSSStyleSheet src;
  src.Parse(u"@media print { p{color:red} } @font-face{font-family:Abc; src:url(a.ttf)} "
            u"@keyframes spin { from {opacity:0} to {opacity:1} } :root{--Main-Color: #fff}");
  TCSSStyleSheet doc;
  doc.Assign(&src);
  EXPECT_TRUE(doc.HasMediaQueries);
  ASSERT_TRUE(doc.MediaSets);
  EXPECT_EQ(doc.MediaSets->Count(), 1);
  TStyledHTMLNode* p = AddNode(Body, u"p");
  doc.TestMediaSets(cmScreen, 800, 0);
  Cascade(doc, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  ASSERT_TRUE(doc.FindCustomFont(u"ABC"));
  EXPECT_EQ(doc.FindCustomFont(u"abc")->Src, u"a.ttf");
  EXPECT_NE(doc.FindCustomFont(u"abc"), src.FindCustomFont(u"abc"));
  std::vector<int> steps;
  doc.GetAnimationSteps(u"spin", steps);
  EXPECT_EQ(steps, (std::vector<int>{0, 100}));
  ASSERT_TRUE(doc.FindVariable(u"main-color"));
  EXPECT_EQ(doc.FindVariable(u"main-color")->Tokens.size(), 1u);
}

TEST_F(StyleSheetTest, KeyframesGiveStepsAndDeclarations) {
  TCSSStyleSheet s;
  s.Parse(u"@keyframes fade { 0% {opacity:0; margin:1px} 50% {opacity:.5} 100% {opacity:1} } p{color:red}");
  EXPECT_EQ(s.SectionCount(), 1);  // step rules live in the keyframe map
  std::vector<int> steps;
  s.GetAnimationSteps(u"fade", steps);
  EXPECT_EQ(steps, (std::vector<int>{0, 50, 100}));
  TCSSWeightList wl;
  s.GetAnimationSelectors(u"fade", 0, &wl);
  ASSERT_EQ(wl.Count(), 2);  // as written: the shorthand is not expanded
  EXPECT_EQ(wl.Key(0), 0xFF000000u);
  EXPECT_EQ(wl.Order(0), 0u);
  EXPECT_EQ(wl.Value(1)->Name, u"margin");
  wl.Clear();
  s.GetAnimationSelectors(u"fade", 3, &wl);
  s.GetAnimationSelectors(u"none", 0, &wl);
  EXPECT_EQ(wl.Count(), 0);
}

TEST_F(StyleSheetTest, ImportsAreResolvedAndListedOnce) {
  TCSSStyleSheet s;
  s.URL = u"http://example.com/css/main.css";
  s.Parse(u"@import url(base.css); @import \"/abs.css\"; @import url(base.css); @import url(main.css); p{color:red}");
  TStringList* im = s.Imports();
  ASSERT_EQ(im->Count(), 2);
  EXPECT_EQ(im->Get(0), u"http://example.com/css/base.css");
  EXPECT_EQ(im->Get(1), u"http://example.com/abs.css");
  TCSSStyleSheet local;
  local.Parse(u"@import url(x.css);");
  ASSERT_EQ(local.Imports()->Count(), 1);
  EXPECT_EQ(local.Imports()->Get(0), u"x.css");
}

TEST_F(StyleSheetTest, ImportedSheetsAreReadInPlaceAndEndOnEndlessChains) {
  // Every imported sheet imports a new URL: the chain ends at a fixed depth.
  TCSSStyleSheet s;
  s.URL = u"http://example.com/a/main.css";
  std::vector<String> asked;
  s.OnImport = [&](const String& Url) {
    asked.push_back(Url);
    return u"@import url(n" + IntToStr(static_cast<int>(asked.size())) + u".css); p {margin-left: " +
           IntToStr(static_cast<int>(asked.size())) + u"px}";
  };
  s.Parse(u"@import url(sub/n0.css); p {margin-left: 0px}");
  ASSERT_EQ(asked.size(), 16u);
  EXPECT_EQ(asked[0], u"http://example.com/a/sub/n0.css");
  EXPECT_EQ(asked[1], u"http://example.com/a/sub/n1.css");  // against the importing sheet
  EXPECT_EQ(s.URL, u"http://example.com/a/main.css");
  EXPECT_EQ(s.Imports()->Count(), 17);
  // The deepest sheet's rule was read first and the main sheet's last.
  ASSERT_EQ(s.SectionCount(), 17);
  const String css = s.AsString();
  EXPECT_LT(css.find(u"margin-left:16px"), css.find(u"margin-left:1px"));
  EXPECT_LT(css.find(u"margin-left:1px"), css.find(u"margin-left:0px"));
}

// Rules, selectors and declarations read by one Parse share a pool: rules
// of several reads (and imports) in one sheet, a rule deleted alone, a
// declaration added later and a sheet read while a tree pool is open all
// keep their lifetimes (the sanitizer build poisons freed pool memory).
TEST_F(StyleSheetTest, PooledRulesKeepTheirLifetime) {
  auto first = std::make_unique<TCSSStyleSheet>();
  auto second = std::make_unique<TCSSStyleSheet>();
  first->OnImport = [](const String&) { return String(u"h1 {margin-left: 7px}"); };
  {
    TNodePoolScope tree;  // as while a document is parsed
    first->Parse(u"@import url(x.css); p.a {color: red; margin-top: 1px} div {color: blue}");
    second->Parse(u"p {margin-top: 2px}");
  }
  first->Parse(u"p.a {margin-bottom: 3px; border: 1px solid red}");
  ASSERT_EQ(first->SectionCount(), 4);
  first->AddInlineValue(u"margin-right", u"4px");
  first->ClearSection(u"div");
  first->DeleteProperty(u"color");
  TStyledHTMLNode* p = AddNode(Body, u"p", {{u"class", u"a"}});
  Cascade(*first, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "1px");
  EXPECT_EQ(WinnerText(WL, u"margin-bottom"), "3px");
  EXPECT_EQ(WinnerText(WL, u"border-width"), "1px");
  EXPECT_EQ(WinnerText(WL, u"border-color"), "red");
  EXPECT_EQ(first->AsString().find(u"div"), String::npos);
  TStyledHTMLNode* h1 = AddNode(Body, u"h1");
  Cascade(*first, h1);
  EXPECT_EQ(WinnerText(WL, u"margin-left"), "7px");
  // The sheet read with the first one outlives it.
  first.reset();
  Cascade(*second, p);
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "2px");
}

// Texts past a string's inline characters and token arrays come from the
// pool of the sheet's rules: one taken out of the sheet keeps its memory
// after the sheet is freed, and so does a sheet read on another thread.
TEST_F(StyleSheetTest, PooledTextsAndArraysOutliveTheirSheet) {
  std::unique_ptr<TCSSStyleSheet> sheet;
  std::thread reader([&sheet] {
    sheet = std::make_unique<TCSSStyleSheet>();
    sheet->Parse(u".a-long-class-name {background-color: lightgoldenrodyellow; "
                 u"font-family: 'A long family name', serif}");
  });
  reader.join();
  ASSERT_EQ(sheet->SectionCount(), 1);
  TCSSSection* r = sheet->Section(0);
  ASSERT_EQ(r->Values.Count(), 2);
  const TCSSValue copied = r->Values[1];
  const TCSSTokens moved = std::move(r->Values[0].Tokens);
  const TCSSText movedName = std::move(r->Values[0].Name);
  const String cls = r->Selectors->Items(0)->Classes[0].s;
  sheet.reset();
  EXPECT_EQ(StringToUTF8(copied.Name), "font-family");
  ASSERT_EQ(copied.Tokens.size(), 3u);
  EXPECT_EQ(StringToUTF8(copied.Tokens[0].Name), "A long family name");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(StringToUTF8(moved[0].Name), "lightgoldenrodyellow");
  EXPECT_EQ(StringToUTF8(movedName), "background-color");
  EXPECT_EQ(StringToUTF8(cls), "a-long-class-name");
}

// The blocks a freed large sheet leaves serve the next sheet read, which
// reads the same; a pool still holding an array taken out of its sheet
// hands nothing over; and once a read ends no block waits for a later one.
TEST_F(StyleSheetTest, BlocksOfAFreedSheetServeTheNextRead) {
  String text;
  for (int i = 0; i < 3000; ++i)
    text += u".rule-" + IntToStr(i) + u" > a.long-class-name-" + IntToStr(i) +
            u" {background-color: lightgoldenrodyellow; margin: 0 " + IntToStr(i) + u"px}\n";
  auto first = std::make_unique<TCSSStyleSheet>();
  first->Parse(text);
  const String printed = first->AsString();
  const TCSSTokens held = std::move(first->Section(7)->Values[0].Tokens);
  first.reset();
  EXPECT_EQ(NodePoolBlocksKept(), 0u);
  auto second = std::make_unique<TCSSStyleSheet>();
  second->Parse(text);
  EXPECT_EQ(second->AsString(), printed);
  second.reset();
  TCSSStyleSheet third;
  third.Parse(text);
  EXPECT_EQ(NodePoolBlocksKept(), 0u);
  EXPECT_EQ(third.AsString(), printed);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(StringToUTF8(held[0].Name), "lightgoldenrodyellow");
}

// A compound's class, attribute-test and :not() lists grow past their
// first room in the sheet's pool, keep their parts in order and still match
// after the sheet read beside them is freed.
TEST_F(StyleSheetTest, CompoundListsOfManyParts) {
  const String rule = u".a.b.c.d.e.f.g.h.i[x][y=1][z^=a][w$=b][v*=c]:not(.j):not(.k):not(#l) {color: red}";
  auto other = std::make_unique<TCSSStyleSheet>();
  TCSSStyleSheet doc;
  other->Parse(u".a.b.c {color: blue}");
  doc.Parse(rule);
  other->Parse(u"[x][y][z] {color: blue}");
  other.reset();
  ASSERT_EQ(doc.SectionCount(), 1);
  const TCSSSelector* s = doc.Section(0)->Selectors->Items(0);
  ASSERT_EQ(s->Classes.size(), 9u);
  for (size_t i = 0; i < s->Classes.size(); ++i) {
    EXPECT_EQ(s->Classes[i].s, String(1, static_cast<Char>(u'a' + i)));
    EXPECT_EQ(s->Classes[i].hash, RSHash(s->Classes[i].s));
  }
  const std::pair<const char*, int> conditions[] = {{"x", 0}, {"y", 0}, {"z", 1}, {"w", 2}, {"v", 3}};
  ASSERT_EQ(s->Conditions.size(), std::size(conditions));
  for (size_t i = 0; i < std::size(conditions); ++i) {
    EXPECT_EQ(StringToUTF8(s->Conditions[i].Name), conditions[i].first);
    EXPECT_EQ(s->Conditions[i].Operator, conditions[i].second);
  }
  ASSERT_EQ(s->NotList.size(), 3u);
  EXPECT_EQ(StringToUTF8(s->NotList[2]->Id), "l");

  const std::pair<StringView, StringView> attrs[] = {{u"x", u""}, {u"y", u"1"}, {u"z", u"ab"}, {u"w", u"ab"}, {u"v", u"xcx"}};
  auto node = [&](StringView Classes, StringView Id) {
    TStyledHTMLNode* p = AddNode(Body, u"p", {{u"class", Classes}, {u"id", Id}});
    for (auto& [name, value] : attrs) p->SetAttr(name, value);
    return p;
  };
  Cascade(doc, node(u"a b c d e f g h i", u"m"));
  EXPECT_EQ(WinnerText(WL, u"color"), "red");
  Cascade(doc, node(u"a b c d e f g h i k", u"m"));
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  Cascade(doc, node(u"a b c d e f g h i", u"l"));
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  Cascade(doc, node(u"a b c d e f g h", u"m"));
  EXPECT_EQ(WinnerText(WL, u"color"), "");
}

TEST_F(StyleSheetTest, ParseValuesMakesOneUniversalRule) {
  TCSSStyleSheet s;
  s.ParseValues(u"color: red; margin: 1px 2px", CSSInlineWeight);
  ASSERT_EQ(s.SectionCount(), 1);
  TCSSWeightList wl;
  s.GetAllSelectors(&wl);
  EXPECT_EQ(WinnerText(wl, u"color"), "red");
  EXPECT_EQ(WinnerText(wl, u"margin-right"), "2px");
  EXPECT_EQ(wl.Key(0), CSSInlineWeight);
  TCSSStyleSheet empty;
  empty.ParseValues(u"  ;; ", CSSInlineWeight);
  empty.ParseValues(u"nonsense", CSSInlineWeight);
  EXPECT_EQ(empty.SectionCount(), 0);
  EXPECT_EQ(empty.Main->TagMap->Count(), 0);
}

TEST_F(StyleSheetTest, InlineDeclarationsSkipPrefixedAndUnknown) {
  TCSSStyleSheet s;
  s.Parse(u"*{-webkit-foo:1; frobnicate:2; color:red !important}", CSSInlineWeight);
  TCSSWeightList wl;
  s.GetAllSelectors(&wl);
  ASSERT_EQ(wl.Count(), 1);
  EXPECT_EQ(wl.Key(0), CSSInlineWeight);  // the importance flag is not added
  EXPECT_EQ(s.ValuebyName(u"COLOR").size(), 1u);
  EXPECT_TRUE(TCSSStyleSheet().ValuebyName(u"color").empty());
}

TEST_F(StyleSheetTest, EditingRules) {
  TCSSStyleSheet s;
  s.Parse(u"p.a{color:red; margin-top:1px} div{color:blue} p.a{color:green}");
  s.DeleteProperty(u"COLOR");
  TStyledHTMLNode* p = AddNode(Body, u"p", {{u"class", u"a"}});
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "1px");

  s.ClearSection(u"p.a");
  EXPECT_EQ(s.SectionCount(), 1);
  Cascade(s, p);
  EXPECT_EQ(WL.Count(), 0);
  EXPECT_EQ(s.Main->TagMap->Bucket(u"p")->Count(), 0);

  s.AddInlineValue(u"margin-left", u" 3px 4px");
  s.AddInlineValue(u"no-such-property", u"1px");
  TStyledHTMLNode* div = AddNode(Body, u"div");
  Cascade(s, div);
  EXPECT_EQ(WinnerText(WL, u"margin-left"), "3px");

  s.Clear();
  EXPECT_EQ(s.SectionCount(), 0);
  Cascade(s, div);
  EXPECT_EQ(WL.Count(), 0);
}

// Clearing the many rules of one selector takes them out of the indexes and
// the rule list together: a pass over the whole bucket and list for each
// rule was quadratic (a sheet of 20000 like rules took seconds).
TEST_F(StyleSheetTest, ClearingManyLikeRulesTakesOnePass) {
  constexpr int n = 2000;
  String css;
  for (int i = 0; i < n; ++i) css += u"p{color:red} .k{margin-top:1px} ";
  TCSSStyleSheet s;
  s.Parse(css);
  const int64_t visited = TCSSStyleMap::SelectorsVisited;
  s.ClearSection(u"p");
  // Each of the 2n filed selectors is looked at once.
  EXPECT_LE(TCSSStyleMap::SelectorsVisited - visited, 2 * n);
  ASSERT_EQ(s.SectionCount(), n);
  EXPECT_EQ(s.Section(0)->Selectors->Items(0)->AsString(), u".k");
  EXPECT_EQ(s.Section(n - 1)->Selectors->Items(0)->AsString(), u".k");
  EXPECT_EQ(s.Main->TagMap->Bucket(u"p")->Count(), 0);
  TStyledHTMLNode* p = AddNode(Body, u"p", {{u"class", u"k"}});
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "");
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "1px");
}

TEST_F(StyleSheetTest, PrintsRulesWithMediaBlocks) {
  TCSSStyleSheet s;
  s.Parse(u"p{color:red} @media print { div{color:blue} b{color:green} } i{color:black}");
  EXPECT_EQ(s.AsString(),
            u"p\r\n{  color:red;\r\n}\r\n"
            u"@media  print  {\r\ndiv\r\n{  color:blue;\r\n}\r\nb\r\n{  color:green;\r\n}\r\n}\r\n"
            u"i\r\n{  color:black;\r\n}\r\n");
}

TEST_F(StyleSheetTest, InlineTextAndSelectorNames) {
  TCSSStyleSheet s;
  s.Parse(u"*{color:red} #x{margin-top:1px} .a, .b{color:blue} div .c > #y{color:green} .d::before{color:gray}"
          u" :hover{color:white}");
  EXPECT_EQ(s.AsInlineString(), u"color:red;margin-top:1px;color:green;color:white;color:blue;");
  TStringList classes, ids;
  s.GetAllClasses(&classes);
  s.GetAllIds(&ids);
  std::vector<String> c, d;
  for (int i = 0; i < classes.Count(); ++i) c.push_back(classes[i]);
  for (int i = 0; i < ids.Count(); ++i) d.push_back(ids[i]);
  EXPECT_EQ(c, (std::vector<String>{u"c", u"a", u"b", u"d"}));
  EXPECT_EQ(d, (std::vector<String>{u"x", u"y"}));
}

TEST_F(StyleSheetTest, LightToDark) {
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"p{color:black}", u"color: #f2f2f2;"},            // lightness 0 -> 0.95
      {u"p{color:white}", u"color: #999999;"},            // lightness 1 -> 0.6
      {u"p{background-color:#fafafa}", u"background-color:transparent;"},
      {u"p{background-color:#ffff00}", u"background-color: #ffff00;"},  // 0.5 stays
      {u"p{background-color:#202020}", u"background-color: #dfdfdf;"},
      {u"p{background-color:black}", u"background-color: #ffffff;"},
      {u"p{background:none}", u"background:none;"},
      {u"p{background:white url(a.png)}", u"background:transparenturl('a.png');"},
      {u"p{border-top-color:rgb(0,0,0)}", u"border-top-color: #f2f2f2;"},
      {u"p{color:#800000}", u"color: #f3bebe;"},  // lightness 0.25 -> 0.85, saturation 1 -> 0.7
      {u"p{margin-top:1px}", u"margin-top:1px;"},
  };
  for (const Case& c : cases) {
    String out = TCSSStyleSheet::LighttoDark(c.In);
    EXPECT_NE(out.find(c.Out), String::npos) << StringToUTF8(c.In) << " -> " << StringToUTF8(out);
  }
  // The cascade sees the converted colours.
  TCSSStyleSheet s;
  s.Parse(u"p{color:black}");
  s.ConvertLighttoDark();
  TStyledHTMLNode* p = AddNode(Body, u"p");
  Cascade(s, p);
  EXPECT_EQ(WinnerText(WL, u"color"), "f2f2f2");
}

TEST_F(StyleSheetTest, BadInputNeverRaises) {
  const char16_t* inputs[] = {
      u"}}}{{{",       u"@media",           u"p{color:",         u"\x01\x02{}",       u"@import",
      u"p{a:b;;;}",    u"@font-face{",      u"@keyframes{",      u"[[[[",             u"p{color:red",
      u":not(:not(",   u"@media screen{",   u"a{b:c}}}}d{e:f}",  u"\"unterminated",    u"/* open comment",
      u"p{}\\",        u"@page :first{margin:1in}", u"*{--x:}",  u"p{color:red!important!important}",
  };
  for (const char16_t* in : inputs) {
    TCSSStyleSheet s;
    EXPECT_NO_THROW(s.Parse(in)) << StringToUTF8(in);
    EXPECT_NO_THROW(s.ParseValues(in)) << StringToUTF8(in);
    EXPECT_NO_THROW(s.AsString());
  }
}

TEST_F(StyleSheetTest, HugeSheetsIndexInLinearTime) {
  // Many "*" rules of one weight would each merge into the first one and
  // make indexing quadratic; many rules with one class fill one bucket.
  String stars, classes;
  for (int i = 0; i < 100000; ++i) {
    stars += u"*{x-" + IntToStr(i) + u":1}";
    classes += u".c{margin-top:" + IntToStr(i % 50) + u"px}";
  }
  TCSSStyleSheet a;
  a.Parse(stars, 0);
  EXPECT_EQ(a.SectionCount(), 100000);
  TCSSStyleSheet b;
  b.Parse(classes);
  EXPECT_EQ(b.Main->ClassMap->Bucket(u"c")->Count(), 100000);
  TStyledHTMLNode* p = AddNode(Body, u"p", {{u"class", u"c"}});
  Cascade(b, p);
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "49px");
}

// What the sheet keeps of its selectors' sibling reads, asked of every
// selector filed now, as an editor asked before it was kept.
bool ReadsSiblingsByWalk(const TCSSStyleSheet& S, const std::vector<StringView>& Tags) {
  TSiblingReads all;
  for (const TCSSStyleMaps* maps : {S.Main, S.Before, S.After, S.Marker}) {
    if (!maps) continue;
    for (const TCSSStyleMap* m : {maps->IdMap, maps->TagMap, maps->ClassMap, maps->AttrMap, maps->PseudoMap})
      for (int b = 0; m && b < m->BucketCount(); ++b)
        for (int i = 0; i < m->BucketAt(b)->Count(); ++i) all.Note(m->BucketAt(b)->Items(i));
  }
  if (all.ReadsAnyTag()) return true;
  for (StringView t : Tags)
    if (all.Reads(t)) return true;
  return false;
}

// Whether a rule tells a child apart by its place or by a sibling of one of
// the asked tags: first, last, only and empty never count (a block added
// after another makes no other child any of them), a sibling rule counts
// only for the tag on its left unless that names no tag.
TEST_F(StyleSheetTest, ReadsSiblingsOfTheAskedTags) {
  const struct {
    const char16_t* Sheet;
    std::vector<StringView> Tags;
    bool Reads;
  } cases[] = {
      {u"p:first-child{color:red} p:last-child{color:red} p:only-child{color:red} p:empty{color:red} p[title]{color:red} div>p{color:red} div p{color:red} "
       u"a:hover{color:red} #k{color:red} .k{color:red}",
       {u"p", u"div"}, false},
      {u"h2 + p{color:red}", {u"p"}, false},
      {u"h2 + p{color:red}", {u"p", u"h2"}, true},
      {u"H2 ~ p{color:red}", {u"h2"}, true},
      {u"h2 ~ p{color:red}", {u"H2"}, true},
      {u"h2 + p span{color:red}", {u"h2"}, true},
      {u"a[href] + p{color:red}", {u"a"}, true},
      {u"h3 + #k{color:red}", {u"h3"}, true},
      {u"h3 + .k{color:red}", {u"h3"}, true},
      {u"h3 + [title]{color:red}", {u"h3"}, true},
      {u"h3 + :hover{color:red}", {u"h3"}, true},
      {u"h2 + p::before{content:'x'}", {u"h2"}, true},
      {u"h2 + li::marker{color:red}", {u"h2"}, true},
      {u"h2 + p::after{content:'x'}", {u"p"}, false},
      // Whatever the tags: no tag on the left, or a counted place.
      {u".k + p{color:red}", {}, true},
      {u"#k ~ p{color:red}", {}, true},
      {u"* + p{color:red}", {}, true},
      {u"li:nth-child(2){color:red}", {}, true},
      {u"li:nth-of-type(odd){color:red}", {}, true},
      {u"li:first-of-type{color:red}", {}, true},
      {u"li:only-of-type{color:red}", {}, true},
      {u"p:not(:nth-child(3)){color:red}", {}, true},
      {u"li:nth-child(2) span{color:red}", {}, true},
      {u"h2 + p{color:red}", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Sheet));
    TCSSStyleSheet s;
    s.Parse(c.Sheet);
    EXPECT_EQ(s.ReadsSiblings(c.Tags), c.Reads);
    EXPECT_EQ(ReadsSiblingsByWalk(s, c.Tags), c.Reads);
  }
}

// How far after a change among the children of a parent the rules that
// read siblings of the asked tags reach: one sibling for each "+" a rule
// chains, every later one for "~" or a counted place.
TEST_F(StyleSheetTest, SiblingReachCountsTheAdjacentSteps) {
  const struct {
    const char16_t* Sheet;
    std::vector<StringView> Tags;
    int Reach;
  } cases[] = {
      {u"p:first-child{color:red} p:last-child{color:red} div p{color:red}", {u"p"}, 0},
      {u"h2 + p{color:red}", {u"p"}, 0},
      {u"h2 + p{color:red}", {u"h2"}, 1},
      {u"h2 + p span{color:red}", {u"h2"}, 1},
      {u"h2 + p + p{color:red}", {u"p"}, 2},
      {u"h2 + p{color:red} h3 + p + p + p{color:red}", {u"h2"}, 3},
      {u"h2 ~ p{color:red}", {u"h2"}, -1},
      {u"li:nth-child(2){color:red}", {u"p"}, -1},
      {u"p:first-of-type{color:red}", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Sheet));
    TCSSStyleSheet s;
    s.Parse(c.Sheet);
    EXPECT_EQ(s.SiblingReach(c.Tags), c.Reach);
  }
}

// The same asked of an element: a rule whose left side names a class
// reads only an element with that class, whatever its tag (a page's menu
// toggler's "~" rule reads no paragraph); a tag alone, an id, nothing on
// the left or a counted place read as for the tag.
TEST_F(StyleSheetTest, SiblingReadsOfAnElementFollowItsClasses) {
  const struct {
    const char16_t* Sheet;
    const char16_t* Tag;
    const char16_t* Class;
    bool Reads;
    int Reach;
  } cases[] = {
      {u".toggler:checked ~ .menu{left:0}", u"p", u"", false, 0},
      {u".toggler:checked ~ .menu{left:0}", u"p", u"intro", false, 0},
      {u".toggler:checked ~ .menu{left:0}", u"input", u"toggler", true, -1},
      {u".K + p{color:red}", u"div", u"x k", true, 1},
      {u"p.note + p{color:red}", u"p", u"", false, 0},
      {u"p.note + p{color:red}", u"div", u"note", false, 0},
      {u"p.note + p{color:red}", u"p", u"note", true, 1},
      {u"h2 + p{color:red}", u"h2", u"x", true, 1},
      {u"h2 + p{color:red}", u"p", u"h2", false, 0},
      {u"#k ~ p{color:red}", u"p", u"", true, -1},
      {u"* + p{color:red}", u"p", u"", true, -1},
      {u"li:nth-child(2){color:red}", u"p", u"", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Sheet) + " asked of " + StringToUTF8(c.Tag) + "." + StringToUTF8(c.Class));
    TCSSStyleSheet s;
    s.Parse(c.Sheet);
    TStyledHTMLNode* e = AddNode(Body, c.Tag, {{u"class", c.Class}});
    EXPECT_EQ(s.ReadsSiblingsOf({e}), c.Reads);
    EXPECT_EQ(s.SiblingReachOf({e}), c.Reach);
  }
}

// A sheet changed after it was asked answers for the rules it holds now:
// rules added, a rule cleared (the others of its bucket stay), the whole
// sheet cleared, another sheet's rules assigned.
TEST_F(StyleSheetTest, SiblingReadsFollowTheSheetsChanges) {
  TCSSStyleSheet s;
  auto step = [&s](const char* What, std::initializer_list<std::pair<StringView, bool>> Asked) {
    SCOPED_TRACE(What);
    for (const auto& [tag, reads] : Asked) {
      EXPECT_EQ(s.ReadsSiblings({tag}), reads) << StringToUTF8(tag);
      EXPECT_EQ(ReadsSiblingsByWalk(s, {tag}), reads) << StringToUTF8(tag);
    }
  };
  s.Parse(u"p{color:red} div p{color:red}");
  step("plain rules", {{u"h2", false}, {u"p", false}});
  s.Parse(u"h2 + p{color:red} h3 ~ p{color:red}");
  step("sibling rules added", {{u"h2", true}, {u"h3", true}, {u"p", false}});
  s.ClearSection(s.Section(2)->Selectors->Items(0)->AsString());
  step("one cleared", {{u"h2", false}, {u"h3", true}});
  s.Parse(u"li:nth-child(2){color:red}");
  step("a counted place added", {{u"p", true}});
  s.ClearSection(s.Section(s.SectionCount() - 1)->Selectors->Items(0)->AsString());
  step("the counted place cleared", {{u"p", false}, {u"h3", true}});
  s.Clear();
  step("cleared", {{u"h3", false}});
  TCSSStyleSheet other;
  other.Parse(u"ul + p::before{content:'x'}");
  s.Assign(&other);
  step("assigned", {{u"ul", true}, {u"p", false}});
}

}  // namespace
}  // namespace ht
