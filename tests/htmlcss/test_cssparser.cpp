/*
 * Follows CSS text through the parser to finished rules. Declarations end up in a rule's Values,
 * one for each spelling of a name, with their tokens already decoded to colours, keyword numbers
 * and lengths; those the engine can apply also go to CompiledValues under their longhand names.
 * Media sets and imports stay with the parser, and rules refer to their media set. ParseRule
 * serves the tests that need one rule and ParseCSS those that need them all, while a few tests
 * drive TCSSParser directly to watch its state between sections. The last test feeds oversized
 * input to keep stack use and running time in bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "htmlcss/cssparser.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"
#include "htutils/colors.h"
#include "htutils/lists.h"
#include "htutils/urlutils.h"
#include "cssruletestutil.h"

namespace ht {
namespace {

using test::Compiled;
using test::ParseCSS;
using test::ParseRule;
using test::TokenText;

class CSSParserTest : public test::CSSRulesFixture {};

TEST_F(CSSParserTest, LaterDeclarationOfANameReplacesTheEarlierOne) {
  auto r = ParseRule(u"a{color:red;color:blue}");
  ASSERT_EQ(r->Values.Count(), 1);
  EXPECT_EQ(StringToUTF8(r->Values[0].AsString()), "color:blue;");
  // The surviving declaration must point back to the rule that holds it.
  EXPECT_EQ(r->Values[0].Section, r.get());

  // The replacement takes the last place.
  r = ParseRule(u"a{color:red;margin:0;color:blue}");
  ASSERT_EQ(r->Values.Count(), 2);
  EXPECT_EQ(StringToUTF8(r->Values[0].Name), "margin");
  EXPECT_EQ(StringToUTF8(r->Values[1].Name), "color");

  // Names are compared as written: both stay in the values.
  r = ParseRule(u"a{COLOR:red;color:blue}");
  EXPECT_EQ(r->Values.Count(), 2);
  // Name is in lower case whatever the source says; the original spelling stays in Token.Name, and
  // that is what decides whether two declarations are the same.
  EXPECT_EQ(StringToUTF8(r->Values[0].Name), "color");
}

// Small blocks find an earlier declaration by a scan, large ones through an
// index built part-way: a name repeated before, across and after that point
// keeps only its last declaration, at the last place, in both.
TEST_F(CSSParserTest, RepeatedNamesInSmallAndLargeBlocks) {
  // The sizes sit on both sides of the switch from scanning to the index, with 14 to 17 close
  // around it.
  for (int fillers : {3, 14, 15, 16, 17, 40}) {
    String css = u"a{color:red;";
    for (int i = 0; i < fillers; ++i) {
      css += u"--v" + IntToStr(i) + u":" + IntToStr(i) + u";";
      // These repeats come halfway through, so that in large blocks they fall near or after the
      // point where the index is built.
      if (i == fillers / 2) css += u"color:green;COLOR:black;";
    }
    css += u"--v0:again;color:blue;margin:0}";
    auto r = ParseRule(css);
    // With 3 fillers the block keeps --v1, COLOR, --v2, --v0, color and margin, which is 3 + 3.
    // The early --v0 and the first two lower-case colours are gone.
    ASSERT_EQ(r->Values.Count(), fillers + 3) << fillers;
    const int n = r->Values.Count();
    EXPECT_EQ(StringToUTF8(r->Values[n - 1].Name), "margin") << fillers;
    EXPECT_EQ(StringToUTF8(r->Values[n - 2].AsString()), "color:blue;") << fillers;
    EXPECT_EQ(StringToUTF8(r->Values[n - 3].AsString()), "--v0:again;") << fillers;
    int colours = 0, v0 = 0;
    for (int i = 0; i < n; ++i) {
      // Counts by the spelling in the source, so COLOR:black is not included here.
      colours += r->Values[i].Token.Name == u"color";
      v0 += r->Values[i].Token.Name == u"--v0";
    }
    EXPECT_EQ(colours, 1) << fillers;
    EXPECT_EQ(v0, 1) << fillers;
    const std::vector<std::string> compiled = Compiled(*r);
    EXPECT_EQ(std::count(compiled.begin(), compiled.end(), "color=blue"), 1) << fillers;
    // COLOR and color name the same property once compiled, so both values appear there, each of
    // them once.
    EXPECT_EQ(std::count(compiled.begin(), compiled.end(), "color=black"), 1) << fillers;
  }
}

TEST_F(CSSParserTest, UnusableValueDoesNotRemoveAnEarlierOne) {
  for (const char16_t* value : {u"#ggg", u"#fffffff", u"#fffffffff", u"rgb(0, 0)", u"rgb()", u"rgb(0, 0, light)"}) {
    auto r = ParseRule(u"a{color:red;color:" + String(value) + u"}");
    // The count stays at 1 because a value that can't be used is dropped before it could replace
    // the earlier declaration.
    ASSERT_EQ(r->Values.Count(), 1) << StringToUTF8(value);
    EXPECT_EQ(TokenText(r->Values[0].Tokens), "red") << StringToUTF8(value);
  }
}

TEST_F(CSSParserTest, ColourTextReadsAsTheColourTextReaderReadsIt) {
  // A declared colour and the same text through ParseHtmlColor agree; text
  // that is no colour leaves the earlier declaration.
  for (const char16_t* value :
       {u"rgba(42%, 3%, 50%, 0.3)", u"RGBA(0, 0, 255, .5)", u"rgba(red, 0.5)", u"Rgba(#ff0000, 50%)",
        u"rgba(0,0,0,50%)", u"TransParent", u"NONE", u"Red", u"#abc", u"#11223344", u"#fffffff",
        u"#fffffffff", u"rgba(0, 0)", u"rgba()", u"rgba(0, 0, light)", u"rgba(1,2,3,4,5)"}) {
    auto r = ParseRule(u"a{color:red;color:" + String(value) + u"}");
    TCSSTokenSequence ts;
    // Reads the last declaration. When the tested value was rejected, that is still the leading
    // color:red.
    ts.Init(&r->Values[r->Values.Count() - 1].Tokens);
    uint32_t declared = 0;
    ts.ReadColor(declared);
    const uint32_t text = ParseHtmlColor(value);
    // Text that is no colour is expected to read as opaque red, 0xFFFF0000, the value of the
    // declaration left in place.
    EXPECT_EQ(declared, text == clInvalid ? 0xFFFF0000u : text) << StringToUTF8(value);
  }
}

TEST_F(CSSParserTest, ImportantFlag) {
  struct Case {
    const char16_t* Text;
    bool Important;
    const char* Tokens;
  } cases[] = {
      {u"p { margin: 1px !important }", true, "1px"},
      {u"p { margin: 1px !IMPORTANT }", true, "1px"},
      {u"p { margin: 1px ! important }", false, "1px   important"},
      {u"p { margin: 1px !foo }", false, "1px foo"},
      {u"p { margin: 1px }", false, "1px"},
  };
  // The flag is recognised in any case but only when the word directly follows the mark. Otherwise
  // the mark is lost and the word stays among the value's tokens.
  for (const Case& c : cases) {
    auto r = ParseRule(c.Text);
    ASSERT_EQ(r->Values.Count(), 1) << StringToUTF8(c.Text);
    EXPECT_EQ(r->Values[0].Important, c.Important) << StringToUTF8(c.Text);
    EXPECT_EQ(TokenText(r->Values[0].Tokens), c.Tokens) << StringToUTF8(c.Text);
  }
  auto r = ParseRule(u"p { margin: 1px ! important }");
  // The three tokens are 1px, a blank and important. TokenText puts a space between tokens, which
  // explains the three spaces in the expected text above.
  EXPECT_EQ(r->Values[0].Tokens.size(), 3u);
  EXPECT_EQ(r->Values[0].Tokens[1].CType, ctSpace);
}

TEST_F(CSSParserTest, DeclarationsWithoutValueOrColonAreDropped) {
  // Covers a missing colon, a missing value, a missing name, and an at-sign or a nested block
  // inside a value. Each spoils its whole declaration, even when a usable colour came first.
  for (const char16_t* text : {u"p { color }", u"p { color: }", u"p { color: ; margin 0 }", u"p { : red }",
                               u"p { color: red @x; }", u"p { color: red { x } }"}) {
    auto r = ParseRule(text);
    EXPECT_EQ(r->Values.Count(), 0) << StringToUTF8(text);
  }
}

TEST_F(CSSParserTest, PreparedValues) {
  struct Case {
    const char16_t* Text;
    int ValueCount;     // declarations kept in Values
    // The two counts differ on purpose. An unknown display keyword or an unknown property stays in
    // Values but is not compiled, a bad colour or font weight is in neither, and one
    // text-decoration with two words compiles to two declarations.
    int CompiledCount;  // declarations in CompiledValues
    // Colours hold alpha, red, green and blue from the high byte down. For rgba(42%, 3%, 50%, 0.3)
    // the alpha is 0.3 * 255 = 76.5, rounded to 77 or 0x4D; the percentages give 107, 8 and 128,
    // so the result is 0x4D6B0880. Keyword properties keep the keyword's number in the same field.
    uint32_t FirstColor;  // prepared value in the first token (when kept)
  } cases[] = {
      {u"p{display:flexy}", 1, 0, 999},
      {u"p{display:inline-flex}", 1, 1, dsInlineFlex},
      {u"p{display:inherit}", 1, 1, 888},
      {u"p{font-weight:heavy}", 0, 0, 0},
      {u"p{font-weight:700}", 1, 1, fw700},
      {u"p{color:#ggg}", 0, 0, 0},
      {u"p{color:12}", 0, 0, 0},
      {u"p{color:var(--c)}", 1, 1, 0},
      {u"p{color:#0000ff}", 1, 1, 0xFF0000FF},
      {u"p{color:red}", 1, 1, 0xFFFF0000},
      {u"p{color:rgb(0,255,0)}", 1, 1, 0xFF00FF00},
      {u"p{color:#fffffff}", 0, 0, 0},
      {u"p{color:#fffffffff}", 0, 0, 0},
      {u"p{color:rgb(0, 0)}", 0, 0, 0},
      {u"p{color:rgb()}", 0, 0, 0},
      {u"p{color:rgb(0, 0, light)}", 0, 0, 0},
      {u"p{color:rgba(42%, 3%, 50%, 0.3)}", 1, 1, 0x4D6B0880},
      {u"p{color:RGBA(0,0,255,0.5)}", 1, 1, 0x800000FF},
      {u"p{color:rgba(red, 0.5)}", 1, 1, 0x80FF0000},
      {u"p{color:TransParent}", 1, 1, 0x00FFFFFF},
      {u"p{text-decoration:underline line-through}", 1, 2, 12},
      {u"p{list-style-type:disc}", 1, 1, lstDisk},
      {u"p{-webkit-box-shadow:1px 1px red}", 1, 0, 0},
      {u"p{--main:3px}", 1, 0, 0},
      {u"p{foo:bar}", 1, 0, 0},
  };
  for (const Case& c : cases) {
    auto r = ParseRule(c.Text);
    ASSERT_EQ(r->Values.Count(), c.ValueCount) << StringToUTF8(c.Text);
    EXPECT_EQ(r->CompiledValues.Count(), c.CompiledCount) << StringToUTF8(c.Text);
    // A dropped declaration has no token to look at, and a zero in the table skips the comparison.
    if (c.ValueCount && c.FirstColor) {
      EXPECT_EQ(r->Values[0].Tokens[0].Color, c.FirstColor) << StringToUTF8(c.Text);
    }
  }
  auto r = ParseRule(u"p{--main:3px; -moz-x: 1}");
  EXPECT_TRUE(r->Values[0].Prefixed);
  EXPECT_TRUE(r->Values[1].Prefixed);
  // A custom property still has a property record, the shared unknown one, so Prop can be read
  // without a null test.
  EXPECT_EQ(r->Values[0].Prop->ID, cspUnknown);
}

TEST_F(CSSParserTest, LengthsAreDecoded) {
  auto r = ParseRule(u"p{border-radius: 10px / 20px; font-size: medium; line-height: 1.5; width: 50%; height: auto}");
  ASSERT_EQ(r->Values.Count(), 5);
  const TCSSValue& radius = r->Values[0];
  EXPECT_EQ(radius.Measure.FValue, 10);
  // The slash separates two lengths: the part before it goes to Measure and the part after it to
  // Measure2.
  EXPECT_EQ(radius.Measure.FMUnit, muPX);
  EXPECT_EQ(radius.Measure2.FValue, 20);
  EXPECT_EQ(radius.Measure2.FMUnit, muPX);
  EXPECT_EQ(r->Values[1].Measure.FValue, 18);
  // The keyword medium is turned into a pixel length during parsing.
  EXPECT_EQ(r->Values[1].Measure.FMUnit, muPX);
  EXPECT_EQ(r->Values[2].Measure.FValue, 1.5f);
  EXPECT_EQ(r->Values[2].Measure.FMUnit, muNone);
  // With a single length in the declaration, the second measure stays marked as initial.
  EXPECT_TRUE(r->Values[2].Measure2.Flags.Contains(mfInitial));
  EXPECT_EQ(r->Values[3].Measure.FMUnit, muPercent);
  EXPECT_TRUE(r->Values[4].Measure.GetAuto());
}

TEST_F(CSSParserTest, CalcTokensLiveWithTheRule) {
  auto r = ParseRule(u"p{width: calc(100% - 10px)}");
  ASSERT_EQ(r->Values.Count(), 1);
  const TMeasure& m = r->Values[0].Measure;
  // A percentage inside calc() depends on a size that is not known while parsing, so the measure
  // keeps a pointer to the tokens instead of one number. That pointer is good only as long as the
  // rule that owns the copy.
  ASSERT_NE(m.Calc, nullptr);
  ASSERT_NE(r->FCalcValues, nullptr);
  // The measure points at the rule's own copy, not at the declaration.
  EXPECT_NE(m.Calc, &r->Values[0].Tokens);
  EXPECT_EQ(TokenText(*m.Calc), TokenText(r->Values[0].Tokens));
}

TEST_F(CSSParserTest, ApplyProceduresFollowTheKeepList) {
  auto dflt = [](TBaseElementStyle*, TCSSValue*, TCSSTokenSequence&) {};
  auto display = [](TBaseElementStyle*, TCSSValue*, TCSSTokenSequence&) {};
  TCSSApplyProcs saved = CSSApplyProcs;
  // The parser stores the procedure in each value as it reads it, so the table must be filled in
  // before ParseRule runs.
  CSSApplyProcs.Default = dflt;
  CSSApplyProcs.Display = display;
  auto r = ParseRule(u"p{position:absolute; width:1px; display:block; z-index:2}");
  // The table is global. It is restored before the first assertion, so a failing check can't leave
  // the test procedures in place for other tests.
  CSSApplyProcs = saved;
  ASSERT_EQ(r->Values.Count(), 4);
  // The unary plus turns the lambda into a plain function pointer that can be compared with the
  // stored one.
  EXPECT_EQ(r->Values[0].ApplyProc, +dflt);     // position keeps the default
  EXPECT_EQ(r->Values[1].ApplyProc, nullptr);   // width is read by id
  EXPECT_EQ(r->Values[2].ApplyProc, +display);
  EXPECT_EQ(r->Values[3].ApplyProc, +dflt);
}

TEST_F(CSSParserTest, BadRulesAreSkipped) {
  // The ";" after the first rule skips up to the "}" of the second.
  auto p = ParseCSS(u"a{x:1};b{color:red}");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(StringToUTF8(p[0].Selectors->Items(0)->AsString()), "a");
  EXPECT_EQ(StringToUTF8(p[0].Values[0].Name), "x");

  // The unknown at-rule's skip stops at the first "}"; the second closes
  // nothing, and "p" is still read.
  p = ParseCSS(u"@supports (display: grid) { a { b: c } } p { color: red }");
  int withSelectors = 0;
  for (auto& r : p.Rules)
    if (r->Selectors->Count()) {
      ++withSelectors;
      EXPECT_EQ(StringToUTF8(r->Selectors->Items(0)->AsString()), "p");
      EXPECT_EQ(StringToUTF8(r->Values[0].AsString()), "color:red;");
    }
  EXPECT_EQ(withSelectors, 1);

  // A selector broken by ";" loses its rule alone.
  p = ParseCSS(u"a, b; c {x:y} d {color:red}");
  ASSERT_GE(p.size(), 1u);
  // How many sections the broken part leaves behind is not fixed, so the test looks at the last
  // rule.
  EXPECT_EQ(StringToUTF8(p.Rules.back()->Selectors->Items(0)->AsString()), "d");
  EXPECT_EQ(p.Rules.back()->Selectors->Count(), 1);
}

TEST_F(CSSParserTest, SelectorListAndPositions) {
  const String text = u"  h1 , h2.x{color:red}";
  auto p = ParseCSS(text);
  ASSERT_EQ(p.size(), 1u);
  TCSSSection& r = p[0];
  ASSERT_EQ(r.Selectors->Count(), 2);
  EXPECT_EQ(StringToUTF8(r.Selectors->Items(1)->AsString()), "h2.x");
  // Positions count from 1 and the end is inclusive. After two blanks h1 occupies 3 and 4, and
  // h2.x occupies 8 to 11. The list spans 3 to 11, and the block runs from the first selector to
  // the closing brace.
  EXPECT_EQ(r.Selectors->StartPos, 3);
  EXPECT_EQ(r.Selectors->Items(0)->StartPos, 3);
  EXPECT_EQ(r.Selectors->Items(0)->EndPos, 4);
  EXPECT_EQ(r.Selectors->EndPos, 11);
  EXPECT_EQ(r.BlockStartPos, 3);
  EXPECT_EQ(r.BlockEndPos, Length(text));
  EXPECT_EQ(r.Selectors->Items(0)->Section, &r);
}

TEST_F(CSSParserTest, MediaQueries) {
  auto p = ParseCSS(
      u"@media print { p { color: red } } a{color:blue} "
      u"@media (max-width: 600px) { b{color:red} } "
      u"@media foo { c{color:red} } "
      u"@media not print { d{color:red} } "
      u"@media screen and (min-width: 100.6px) and (max-device-width:800px) { e{color:red} }");
  std::vector<TCSSSection*> rules;
  for (auto& r : p.Rules)
    if (r->Selectors->Count()) rules.push_back(r.get());
  ASSERT_EQ(rules.size(), 6u);
  ASSERT_NE(p.Parser->MediaSets, nullptr);
  // One set for each @media block. The default set used by the rule outside them is shared and not
  // part of this list.
  ASSERT_EQ(p.Parser->MediaSets->Count(), 5);
  TCSSMediaSet* print = rules[0]->MediaSet;
  ASSERT_NE(print, nullptr);
  EXPECT_TRUE(print->Media == TCSSMediaTypes{cmPrint});
  EXPECT_EQ(rules[1]->MediaSet, DefaultMediaSet);  // outside @media
  TCSSMediaSet* width = rules[2]->MediaSet;
  // A query without a media type applies to all types.
  EXPECT_TRUE(width->Media == TCSSMediaTypes{cmAll});
  EXPECT_EQ(width->MaxWidth, 600);
  EXPECT_TRUE(rules[3]->MediaSet->Media == TCSSMediaTypes{cmUnknown});
  EXPECT_TRUE(rules[4]->MediaSet->Media == TCSSMediaTypes{cmPrint});
  TCSSMediaSet* e = rules[5]->MediaSet;
  EXPECT_TRUE(e->Media == TCSSMediaTypes{cmScreen});
  // 100.6 pixels are rounded to 101, not cut to 100.
  EXPECT_EQ(e->MinWidth, 101);
  EXPECT_EQ(e->MaxDeviceWidth, 800);
  EXPECT_EQ(StringToUTF8(print->AsString()), "@media  print  ");

  // The width test as the sheet uses it once it has seen the width.
  width->HasSizeConditions = true;
  // The maximum is inclusive: 600 passes and 601 does not.
  EXPECT_TRUE(width->Test(cmScreen, 600, 0));
  EXPECT_FALSE(width->Test(cmScreen, 601, 0));
  // The set for the unknown type foo matches neither medium, whatever the width.
  EXPECT_FALSE(rules[3]->MediaSet->Test(cmScreen, 600, 0));
  EXPECT_FALSE(rules[3]->MediaSet->Test(cmPrint, 600, 0));
}

// Feature lengths in other units are pixels of the initial 16 px font and
// 96 px inches ("min-width: 60em" read as 60 px held on every window).
TEST_F(CSSParserTest, MediaFeatureUnits) {
  struct Case {
    const char16_t* feature;
    // For example, 60em is 60 * 16 = 960, while 72pt, 25.4mm and 6pc each make one inch, 96. A
    // number without a unit counts as pixels.
    int pixels;
  } cases[] = {
      {u"60em", 960}, {u"2.5rem", 40}, {u"1in", 96}, {u"72pt", 96}, {u"2.54cm", 96},
      {u"25.4mm", 96}, {u"6pc", 96}, {u"600px", 600}, {u"600", 600},
  };
  for (const Case& c : cases) {
    auto p = ParseCSS(String(u"@media (min-width: ") + c.feature + u") { b{color:red} }");
    ASSERT_EQ(p.Rules.size(), 1u);
    EXPECT_EQ(p.Rules[0]->MediaSet->MinWidth, c.pixels) << StringToUTF8(c.feature);
  }
}

TEST_F(CSSParserTest, AtRules) {
  auto p = ParseCSS(
      u"@charset \"utf-8\"; @import url(a.css) print; @import 'b.css';"
      u"@font-face { font-family: x; src: url(x.woff) } @page { margin: 1cm }"
      u"@keyframes spin { from { left: 0 } to { left: 10px } } q{color:red}");
  // Imports are collected on the parser and make no rule, so the font face is the first entry in
  // Rules.
  ASSERT_EQ(p.Parser->Imports.size(), 2u);
  EXPECT_EQ(p.Parser->Imports[0].Token.CType, ctURI);
  EXPECT_EQ(StringToUTF8(p.Parser->Imports[0].Token.Name), "a.css");
  // What follows the address is kept as tokens, here a blank and the media word.
  EXPECT_EQ(TokenText(p.Parser->Imports[0].Tokens), "  print");
  // The token type records which form was written; in both forms the name is the bare address
  // without quotes or url().
  EXPECT_EQ(p.Parser->Imports[1].Token.CType, ctString);
  EXPECT_EQ(StringToUTF8(p.Parser->Imports[1].Token.Name), "b.css");

  std::vector<std::string> tags;
  for (auto& r : p.Rules)
    if (r->Selectors->Count()) tags.push_back(StringToUTF8(r->Selectors->Items(0)->Tag));
  // At-rules with a declaration block are stored as ordinary rules whose tag is the at-word, and
  // keyframe selectors appear as tags as well.
  EXPECT_EQ(tags, (std::vector<std::string>{"@font-face", "@page", "from", "to", "q"}));
  EXPECT_TRUE(p.Rules[0]->FontFace);
  // Looking up a value by name ignores case.
  EXPECT_EQ(TokenText(p.Rules[0]->ValuebyName(u"SRC")), "x.woff");
}

TEST_F(CSSParserTest, KeyFramesNameHoldsForTheBlock) {
  TCSSParser p(String(u"@keyframes k { from {left:0} 50% {left:5px} } p{color:red}"));
  std::vector<std::string> names;
  while (p.NextSection()) {
    // The section is freed at once because the name belongs to the parser and not to the section.
    delete std::exchange(p.Section, nullptr);
    names.push_back(StringToUTF8(p.KeyFramesName));
  }
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "k");
  EXPECT_EQ(names[1], "k");
  // The name must be cleared when the block ends, or the p rule would be filed as a keyframe.
  EXPECT_EQ(names.back(), "");
}

TEST_F(CSSParserTest, BareDeclarationListAndTokens) {
  String text = u"color: red; margin: 0 auto";
  TCSSParser p(text);
  // ReadBlock fills the parser's current section, so the caller has to provide one when no
  // selector was read. The end of the text closes the list as a brace would.
  p.Section = new TCSSSection(true);
  p.ReadBlock();
  EXPECT_EQ(p.Section->Values.Count(), 2);

  String t = u"rotate(45deg) x";
  TCSSParser q(t);
  TCSSTokens toks;
  q.ReadTokens(toks);
  EXPECT_EQ(toks.size(), 6u);  // function, "(", dimension, ")", blank, x

  // Null text is accepted and simply holds no section.
  TCSSParser none(nullptr);
  EXPECT_FALSE(none.NextSection());
}

TEST_F(CSSParserTest, DeclarationText) {
  auto r = ParseRule(
      u"p{font-family: \"Times New Roman\", serif; background: url(a b.png); color: #fff !important;"
      u" margin: 0 auto}");
  std::vector<std::string> texts;
  for (int i = 0; i < r->Values.Count(); ++i) texts.push_back(StringToUTF8(r->Values[i].AsString()));
  EXPECT_EQ(texts, (std::vector<std::string>{"font-family:'Times New Roman, serif';",
                                             "background:url('a b.png');", "color: #fff!important;",
                                             "margin:0 auto;"}));
  EXPECT_EQ(StringToUTF8(r->AsString()),
            "p\r\n{  font-family:'Times New Roman, serif';\r\n  background:url('a b.png');\r\n"
            "  color: #fff!important;\r\n  margin:0 auto;\r\n}");
  // The hash combines the checksums of the two words by exclusive or, without the blank between
  // them, so swapping the words would not change it.
  EXPECT_EQ(r->Values[3].ValueHash(), StrCRC32(u"0") ^ StrCRC32(u"auto"));
}

// Hostile input: deep nesting, long values, many declarations. Neither the
// stack nor the time may grow with nesting or quadratically with size (a
// quadratic reader would not finish this test in any useful time).
TEST_F(CSSParserTest, HostileInputStaysLinear) {
  // The result is not examined here: getting through 200000 nested braces without running out of
  // stack is the check.
  String deep(200000, u'{');
  deep += String(200000, u'}');
  ParseCSS(deep);
  ParseCSS(u"a{b:" + String(1000000, u'x') + u"}");
  String many = u"p{";
  // The names a0 to a24999 each occur twice, so half of the 50000 declarations replace an earlier
  // one. Scanning the whole list for each of them would take quadratic time.
  for (int i = 0; i < 50000; ++i) many += u"a" + IntToStr(i % 25000) + u":1;";
  many += u"}";
  auto r = ParseRule(many);
  EXPECT_EQ(r->Values.Count(), 25000);
  String nots = u"p";
  // None of these brackets is closed, so the reader meets the end of the text at full depth.
  for (int i = 0; i < 10000; ++i) nots += u":not(";
  ParseCSS(nots + u"{color:red}");
  String chain;
  for (int i = 0; i < 100000; ++i) chain += u"a ";
  auto c = ParseRule(chain + u"{color:red}");
  // Each of the 100000 type selectors adds 1, with no upper limit.
  EXPECT_EQ(c->Selectors->Items(0)->Specificity(), 100000);
  String media = u"@media ";
  for (int i = 0; i < 100000; ++i) media += u"(";
  ParseCSS(media + u"{p{color:red}}");
}

}  // namespace
}  // namespace ht
