/*
 * Parses short CSS rules and checks what the rule object makes of them: compiled longhands,
 * lookups by name, printed text, and edits by delete, merge and minify. A rule keeps the
 * declarations as written in Values and the expanded ones in CompiledValues, and the tests mostly
 * compare the second as ordered "name=tokens" lines. Some tests take pointers into these lists,
 * edit the rule and then check the old pointers. The last test leaves rules aside and checks a
 * media set against window and device widths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/stylesheet.h"
#include "cssruletestutil.h"

namespace ht {
namespace {

using test::Compiled;
using test::ParseRule;
using test::TokenText;
using Lines = std::vector<std::string>;

class CSSRulesTest : public test::CSSRulesFixture {
 protected:
  // The rule for p lets a case hold several declarations with semicolons between. The parsed rule
  // is a temporary that ends with this statement, so the result must be plain strings, not
  // pointers into the rule.
  Lines CompileOf(const String& Declarations) { return Compiled(*ParseRule(u"p{" + Declarations + u"}")); }
};

// Values go out as top, right, bottom, left, and a missing side copies its opposite one. With "1px
// 2px 3px" the left side takes 2px from the right; a fifth value is ignored. The corners of
// border-radius follow the same scheme clockwise from top left, so "1px 2px" gives 1px to top left
// and bottom right.
TEST_F(CSSRulesTest, BoxShorthands) {
  struct Case {
    const char16_t* Text;
    Lines Expected;
  } cases[] = {
      {u"margin: 1px 2px", {"margin-top=1px", "margin-right=2px", "margin-bottom=1px", "margin-left=2px"}},
      {u"margin: 1px 2px 3px", {"margin-top=1px", "margin-right=2px", "margin-bottom=3px", "margin-left=2px"}},
      {u"margin: 1px 2px 3px 4px 5px",
       {"margin-top=1px", "margin-right=2px", "margin-bottom=3px", "margin-left=4px"}},
      {u"padding: 0", {"padding-top=0", "padding-right=0", "padding-bottom=0", "padding-left=0"}},
      {u"border-color: red blue",
       {"border-top-color=red", "border-right-color=blue", "border-bottom-color=red", "border-left-color=blue"}},
      // A function with its arguments is one value of the box rule.
      {u"border-color: rgba(0,0,0,.5)",
       {"border-top-color=rgba ( 0 , 0 , 0 , .5 )", "border-right-color=rgba ( 0 , 0 , 0 , .5 )",
        "border-bottom-color=rgba ( 0 , 0 , 0 , .5 )", "border-left-color=rgba ( 0 , 0 , 0 , .5 )"}},
      {u"border-color: red rgb(0,0,255)",
       {"border-top-color=red", "border-right-color=rgb ( 0 , 0 , 255 )", "border-bottom-color=red",
        "border-left-color=rgb ( 0 , 0 , 255 )"}},
      // A first colour that is none drops the whole declaration.
      {u"border-color: rgb(0, 0) red", {}},
      {u"margin: calc(1px + 2px) 3px",
       {"margin-top=calc ( 1px + 2px )", "margin-right=3px", "margin-bottom=calc ( 1px + 2px )",
        "margin-left=3px"}},
      {u"border-style: solid", {"border-top-style=solid", "border-right-style=solid", "border-bottom-style=solid",
                                "border-left-style=solid"}},
      // Unknown keywords of an expanded value are dropped like copied ones.
      {u"border-style: solid wobbly", {"border-top-style=solid", "border-bottom-style=solid"}},
      {u"border-radius: 10px / 20px", {"border-radius=10px / 20px"}},
      {u"border-radius: 1px 2px", {"border-top-left-radius=1px", "border-top-right-radius=2px",
                                   "border-bottom-right-radius=1px", "border-bottom-left-radius=2px"}},
      {u"overflow: hidden", {"overflow-x=hidden", "overflow-y=hidden"}},
      {u"overflow: hidden scroll", {"overflow-x=hidden", "overflow-y=scroll"}},
      {u"background-position: left top", {"background-position-x=left", "background-position-y=top"}},
      {u"width: 5px; opacity: .5; color: red", {"width=5px", "opacity=.5", "color=red"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CompileOf(c.Text), c.Expected) << StringToUTF8(c.Text);

  // With a slash the shorthand is not split into corners. It stays a single value, and the number
  // after the slash goes to Measure2.
  auto r = ParseRule(u"p{border-radius: 10px / 20px}");
  ASSERT_EQ(r->CompiledValues.Count(), 1);
  EXPECT_EQ(r->CompiledValues[0].Measure2.FValue, 20);
}

// Longhands come out in the order their parts were written, and resets for parts left out follow
// at the end. "font: 700 12px x" gives weight, size and family, then font-style=normal; a
// background colour without an image is followed by background-image=none.
TEST_F(CSSRulesTest, ComplexShorthands) {
  struct Case {
    const char16_t* Text;
    // Shorthands expand to different depths: border gives one width and one colour but four
    // styles, while border-top stays whole. An unreadable colour in border is dropped alone, so
    // "1px solid rgb(0, 0)" keeps width and style, but "flex: 1 2 3" loses the whole declaration.
    Lines Expected;
  } cases[] = {
      {u"font: italic bold 12px/1.5 serif",
       {"font-style=italic", "font-weight=bold", "font-size=12px", "line-height=1.5", "font-family=serif"}},
      {u"font: 12px Arial", {"font-size=12px", "font-family=Arial", "font-style=normal", "font-weight=normal"}},
      {u"font: 700 12px x", {"font-weight=700", "font-size=12px", "font-family=x", "font-style=normal"}},
      {u"font: bold 12px \"Times New Roman\", serif",
       {"font-weight=bold", "font-size=12px", "font-family=Times New Roman", "font-family=serif",
        "font-style=normal"}},
      {u"border: 1px solid red",
       {"border-width=1px", "border-top-style=solid", "border-right-style=solid", "border-bottom-style=solid",
        "border-left-style=solid", "border-color=red"}},
      {u"border: thin #00f", {"border-width=thin", "border-color=00f"}},
      {u"border-top: 1px solid red", {"border-top=1px solid red"}},
      {u"background: red", {"background-color=red", "background-image=none"}},
      {u"background: none", {"background-color=none", "background-image=none"}},
      {u"background: url(a.png) no-repeat left top",
       {"background-image=a.png", "background-repeat=no-repeat", "background-position-x=left",
        "background-position-y=top"}},
      {u"background: #fff center 5px fixed",
       {"background-color=fff", "background-position-x=center", "background-position-y=5px",
        "background-attachment=fixed", "background-image=none"}},
      // An rgb() colour ends at its ")": the image after it is still read.
      {u"background: rgba(0,0,0,.5) url(a.png) repeat-x",
       {"background-color=rgba ( 0 , 0 , 0 , .5 )", "background-image=a.png", "background-repeat=repeat-x"}},
      {u"background: linear-gradient(red, blue)", {"background-image=linear-gradient ( red , blue )"}},
      {u"text-decoration: underline dotted #f00",
       {"text-decoration-line=underline", "text-decoration-style=dotted", "text-decoration-color=f00"}},
      {u"flex: 1 2 10px", {"flex-grow=1", "flex-shrink=2", "flex-basis=10px"}},
      // Left-out factors are 1 and a left-out basis 0%; the keywords are
      // their own triples; a zero after both factors is the basis.
      {u"flex: 1", {"flex-grow=1", "flex-shrink=1", "flex-basis=0%"}},
      {u"flex: 2 3", {"flex-grow=2", "flex-shrink=3", "flex-basis=0%"}},
      {u"flex: 1 1 0", {"flex-grow=1", "flex-shrink=1", "flex-basis=0"}},
      {u"flex: 30%", {"flex-grow=1", "flex-shrink=1", "flex-basis=30%"}},
      {u"flex: 0 auto", {"flex-grow=0", "flex-shrink=1", "flex-basis=auto"}},
      {u"flex: auto", {"flex-grow=1", "flex-shrink=1", "flex-basis=auto"}},
      {u"flex: none", {"flex-grow=0", "flex-shrink=0", "flex-basis=auto"}},
      {u"flex: initial", {"flex-grow=0", "flex-shrink=1", "flex-basis=auto"}},
      {u"flex: 1 2 3", {}},
      {u"outline: solid red 1px", {"outline-style=solid", "outline-color=red", "outline-width=1px"}},
      // The parts may come in any order.
      {u"outline: 1px solid red", {"outline-width=1px", "outline-style=solid", "outline-color=red"}},
      {u"outline: #123 dotted", {"outline-color=123", "outline-style=dotted"}},
      {u"outline: 1px solid TransParent", {"outline-width=1px", "outline-style=solid", "outline-color=TransParent"}},
      {u"outline: 2px dotted rgba(0,0,0,.5)",
       {"outline-width=2px", "outline-style=dotted", "outline-color=rgba ( 0 , 0 , 0 , .5 )"}},
      {u"text-decoration: underline Red", {"text-decoration-line=underline", "text-decoration-color=Red"}},
      {u"text-decoration: rgb(255,0,0) underline",
       {"text-decoration-color=rgb ( 255 , 0 , 0 )", "text-decoration-line=underline"}},
      {u"border: 1px solid rgb(0, 0)",
       {"border-width=1px", "border-top-style=solid", "border-right-style=solid", "border-bottom-style=solid",
        "border-left-style=solid"}},
      {u"list-style: square inside", {"list-style-type=square", "list-style-position=inside"}},
      {u"list-style: inside", {"list-style-position=inside"}},
      {u"transform: rotate(5deg)", {"transform=rotate ( 5deg )"}},
      {u"display: inline-flex; display2: x", {"display=inline-flex"}},
  };
  // Colours written with a hash are expected without it, so #00f reads 00f. A list of font
  // families gives one font-family entry for each name, with the quotes removed.
  for (const Case& c : cases) EXPECT_EQ(CompileOf(c.Text), c.Expected) << StringToUTF8(c.Text);
}

TEST_F(CSSRulesTest, ExpandedValuesArePrepared) {
  auto r = ParseRule(u"p{border: solid rgb(0,0,255) 2px; font: bold 12px/150% x !important}");
  const TCSSValue* color = nullptr;
  for (int i = 0; i < r->CompiledValues.Count(); ++i)
    if (r->CompiledValues[i].Name == u"border-color") color = &r->CompiledValues[i];
  ASSERT_TRUE(color);
  // The function and its arguments are folded into one token that holds the result. For
  // rgb(0,0,255) this is 0xFF0000FF: full alpha in the top byte, no red or green, and 255 for blue
  // in the lowest byte.
  EXPECT_EQ(color->Tokens.size(), 1u);
  EXPECT_EQ(color->Tokens[0].Color, 0xFF0000FFu);
  EXPECT_EQ(TokenText(r->CompiledValuebyName(u"BORDER-WIDTH")), "2px");
  const TCSSValue* weight = nullptr;
  const TCSSValue* lh = nullptr;
  for (int i = 0; i < r->CompiledValues.Count(); ++i) {
    if (r->CompiledValues[i].Name == u"font-weight") weight = &r->CompiledValues[i];
    if (r->CompiledValues[i].Name == u"line-height") lh = &r->CompiledValues[i];
  }
  ASSERT_TRUE(weight && lh);
  // The Color field of a token also carries keyword values that are no colours: for bold it holds
  // the font weight constant.
  EXPECT_EQ(weight->Tokens[0].Color, static_cast<uint32_t>(fwBold));
  // The mark stands on the font shorthand and has to reach the longhands cut from it.
  EXPECT_TRUE(weight->Important);
  EXPECT_EQ(weight->Section, r.get());
  EXPECT_EQ(lh->Measure.FMUnit, muPercent);
  // The token must be renamed too: it was parsed under font but now belongs to the longhand.
  EXPECT_EQ(StringToUTF8(weight->Token.Name), "font-weight");
}

// Deleting one declaration must neither move the others nor free the longhands compiled from the
// deleted one. The test takes raw pointers first, deletes margin, and then checks that they still
// hold.
TEST_F(CSSRulesTest, DeclarationsKeepTheirAddresses) {
  auto r = ParseRule(u"p{margin: 1px; color: red; width: calc(10px + 1em)}");
  PCSSValue color = r->ItembyName(u"Color");
  ASSERT_TRUE(color);
  PCSSValue compiledTop = r->CompiledValues.Item(0);
  // Index 2 is width here and becomes 1 after the delete. The pointer goes to the calc tokens
  // themselves, so it must hold although the index changes.
  const TCSSTokens* calc = r->Values[2].Measure.Calc;
  // A cascade may still hold these after the rule changes.
  r->DeleteValue(0);
  EXPECT_EQ(r->ItembyName(u"color"), color);
  EXPECT_EQ(StringToUTF8(compiledTop->Name), "margin-top");
  EXPECT_EQ(TokenText(compiledTop->Tokens), "1px");
  // Margin leaves the written list, and its four longhands leave the compiled list with it,
  // although compiledTop can still be read.
  EXPECT_EQ(r->Values.Count(), 2);
  EXPECT_EQ(Compiled(*r), (Lines{"color=red", "width=calc ( 10px + 1em )"}));
  ASSERT_TRUE(calc);
  EXPECT_EQ(TokenText(*calc), "calc ( 10px + 1em )");
}

TEST_F(CSSRulesTest, LookupsAndText) {
  auto r = ParseRule(u"h1, .x{color: red; margin: 0 auto}");
  // ValuebyName searches the declarations as written, which have a margin but no margin-top, and
  // gives empty tokens for a missing name. CompiledValuebyName searches the expanded list, where
  // "0 auto" has given auto to the right side. Both ignore case in names.
  EXPECT_EQ(TokenText(r->ValuebyName(u"MARGIN")), "0 auto");
  EXPECT_TRUE(r->ValuebyName(u"margin-top").empty());
  EXPECT_EQ(TokenText(r->CompiledValuebyName(u"margin-right")), "auto");
  // A missing name gives null here, not an empty declaration, so a caller must check before using
  // the result.
  EXPECT_EQ(r->ItembyName(u"padding"), nullptr);
  EXPECT_EQ(StringToUTF8(r->AsString()), "h1, .x\r\n{  color:red;\r\n  margin:0 auto;\r\n}");
  EXPECT_EQ(StringToUTF8(r->AsInlineString()), "color:red;margin:0 auto;");
  EXPECT_THROW(r->DeleteValue(5), EListError);
}

// Four sides with the same value become one shorthand for border and padding. The margin sides are
// equal too, yet stay as four declarations.
TEST_F(CSSRulesTest, Minify) {
  auto r = ParseRule(
      u"p{border-top:1px solid red; border-right:1px solid red; border-bottom:1px solid red;"
      u" border-left:1px solid red; padding-top:1px; padding-right:1px; padding-bottom:1px;"
      u" padding-left:1px; margin-top:0; margin-right:0; margin-bottom:0; margin-left:0}");
  r->Minify();
  EXPECT_EQ(StringToUTF8(r->AsInlineString()),
            "border:1px solid red;padding:1px;margin-top:0;margin-right:0;margin-bottom:0;margin-left:0;");
  // The compiled list must follow the new declarations. The merged border now expands to a
  // border-width, which border-top, compiled whole, does not give.
  EXPECT_EQ(TokenText(r->CompiledValuebyName(u"padding-left")), "1px");
  EXPECT_EQ(TokenText(r->CompiledValuebyName(u"border-width")), "1px");

  // Differing sides, a missing side or an existing shorthand leave the rule alone.
  for (const char16_t* text :
       {u"p{border-top:1px solid; border-right:1px solid; border-bottom:1px solid; border-left:2px solid}",
        u"p{padding-top:1px; padding-right:1px; padding-bottom:1px}",
        u"p{border:0; border-top:1px; border-right:1px; border-bottom:1px; border-left:1px}"}) {
    auto s = ParseRule(text);
    String before = s->AsInlineString();
    s->Minify();
    EXPECT_EQ(s->AsInlineString(), before) << StringToUTF8(text);
  }
}

// Merge moves the declarations of its argument into the rule it is called on. A matching name
// takes the incoming value at its old place, and padding, which f lacks, goes to the end.
TEST_F(CSSRulesTest, MergeTakesOverDeclarations) {
  // The same property stands here twice in different case. Names match without regard to case, but
  // one incoming declaration replaces just one of the two.
  auto f = ParseRule(u"*{color:red; margin:1px; COLOR: green}");
  auto r = ParseRule(u"*{color:blue; padding:2px; margin: 3px !important}");
  f->Merge(r.get());
  // From the last declaration up: "COLOR" takes R's colour, which is then
  // gone from R, so the first "color" keeps its own.
  EXPECT_EQ(StringToUTF8(f->AsInlineString()), "color:red;margin:3px!important;color:blue;padding:2px;");
  // Replacing and appended declarations have both left r, so none is listed in two rules.
  EXPECT_EQ(r->Values.Count(), 0);
  EXPECT_TRUE(f->ItembyName(u"margin")->Important);  // an important later value stays important
  EXPECT_EQ(Compiled(*f), (Lines{"color=red", "margin-top=3px", "margin-right=3px", "margin-bottom=3px",
                                 "margin-left=3px", "color=blue", "padding-top=2px", "padding-right=2px",
                                 "padding-bottom=2px", "padding-left=2px"}));
  // A moved declaration must name its new rule as owner, or it would still point to r.
  EXPECT_EQ(f->ItembyName(u"padding")->Section, f.get());

  auto g = ParseRule(u"*{color:red}");
  auto h = ParseRule(u"*{color:blue}");
  g->Merge(h.get());
  EXPECT_EQ(Compiled(*g), (Lines{"color=blue"}));

  // An important earlier value is not overridden by a normal later one.
  auto imp = ParseRule(u"*{color:red !important}");
  auto later = ParseRule(u"*{color:blue}");
  // The incoming value loses here, and the earlier one keeps its important mark. The margin above
  // is the opposite case, where an important incoming value beats a normal one.
  imp->Merge(later.get());
  EXPECT_EQ(Compiled(*imp), (Lines{"color=red"}));
  EXPECT_TRUE(imp->ItembyName(u"color")->Important);
}

// Compiled longhands are the rule's own declarations, and cascades keep
// pointers to them: an edit of the rule gives it new declarations and
// leaves the held ones as they were.
TEST_F(CSSRulesTest, EditsLeaveHeldDeclarationsAsTheyWere) {
  auto f = ParseRule(u"*{color:red; margin-top:1px}");
  PCSSValue red = f->CompiledValues.Item(0);
  auto r = ParseRule(u"*{color:blue}");
  f->Merge(r.get());
  // The held pointer still reads red while the rule already answers blue, so Merge has to list a
  // new declaration instead of writing into this one.
  EXPECT_EQ(TokenText(red->Tokens), "red");
  EXPECT_EQ(Compiled(*f), (Lines{"color=blue", "margin-top=1px"}));

  auto m = ParseRule(u"p{padding-top:1px; padding-right:1px; padding-bottom:1px; padding-left:1px}");
  PCSSValue top = m->CompiledValues.Item(0);
  m->Minify();
  EXPECT_EQ(StringToUTF8(m->AsInlineString()), "padding:1px;");
  // Renaming padding-top to padding in place would show up here, either in the declaration's name
  // or in that of its token.
  EXPECT_EQ(StringToUTF8(top->Name), "padding-top");
  EXPECT_EQ(StringToUTF8(top->Token.Name), "padding-top");

  TCSSStyleSheet s;
  s.Parse(u"p{color:black; background-color:#202020; background:white; margin-top:1px}");
  ASSERT_EQ(s.SectionCount(), 1);
  const TCSSSection* d = s.Section(0);
  std::vector<PCSSValue> held;
  Lines before;
  // Both lists are filled in the same order, so equal positions stand for the same declaration
  // when the texts are compared after the conversion.
  for (int i = 0; i < d->CompiledValues.Count(); ++i) {
    held.push_back(d->CompiledValues.Item(i));
    before.push_back(TokenText(held.back()->Tokens));
  }
  s.ConvertLighttoDark();
  Lines after;
  for (PCSSValue v : held) after.push_back(TokenText(v->Tokens));
  EXPECT_EQ(after, before);
  // The rule itself answers with the dark values. Black becomes f2f2f2 and not pure white, while
  // #202020 becomes dfdfdf, which is 0xff minus 0x20 in each channel.
  EXPECT_EQ(TokenText(d->CompiledValuebyName(u"color")), "f2f2f2");
  EXPECT_EQ(TokenText(d->CompiledValuebyName(u"background-color")), "dfdfdf");
}

// cmAll alone passes for screen and print, but a named medium beside it narrows it, so {cmAll,
// cmPrint} fails for the screen. Limits are inclusive: a maximum of 600 passes at 600 and fails at
// 601. A limit of 0 sets no bound.
TEST_F(CSSRulesTest, MediaSetTest) {
  struct Case {
    TCSSMediaTypes Media;
    int MinWidth, MaxWidth, MinDevice, MaxDevice;
    bool Sizes;
    TCSSMedia M;
    // Device limits use DeviceWidth, or Width where the device width is 0. A minimum of 800
    // therefore fails at width 799 and passes at 800 without a device width, and passes at width
    // 100 on a device 900 wide.
    int Width, DeviceWidth;
    bool Pass;
  } cases[] = {
      {{cmAll}, 0, 0, 0, 0, false, cmScreen, 100, 0, true},
      {{cmAll}, 0, 0, 0, 0, false, cmPrint, 100, 0, true},
      {{cmAll, cmPrint}, 0, 0, 0, 0, false, cmScreen, 100, 0, false},
      {{cmAll, cmPrint}, 0, 0, 0, 0, false, cmPrint, 100, 0, true},
      {{cmPrint}, 0, 0, 0, 0, false, cmScreen, 100, 0, false},
      {{cmUnknown}, 0, 0, 0, 0, false, cmScreen, 100, 0, false},
      {{cmAll}, 0, 600, 0, 0, true, cmScreen, 600, 0, true},
      {{cmAll}, 0, 600, 0, 0, true, cmScreen, 601, 0, false},
      {{cmAll}, 300, 0, 0, 0, true, cmScreen, 299, 0, false},
      {{cmAll}, 0, 0, 800, 0, true, cmScreen, 799, 0, false},
      {{cmAll}, 0, 0, 800, 0, true, cmScreen, 800, 0, true},
      {{cmAll}, 0, 0, 800, 0, true, cmScreen, 100, 900, true},
      {{cmAll}, 0, 0, 0, 500, true, cmScreen, 100, 501, false},
      {{cmScreen}, 0, 600, 0, 0, true, cmPrint, 100, 0, false},
      // Widths are not consulted until the sheet has marked them.
      {{cmAll}, 0, 600, 0, 0, false, cmScreen, 601, 0, true},
  };
  for (const Case& c : cases) {
    TCSSMediaSet m;
    m.Media = c.Media;
    m.MinWidth = c.MinWidth;
    m.MaxWidth = c.MaxWidth;
    m.MinDeviceWidth = c.MinDevice;
    m.MaxDeviceWidth = c.MaxDevice;
    m.HasSizeConditions = c.Sizes;
    // c refers into the array, so the difference of the addresses is the index of the failing
    // case.
    EXPECT_EQ(m.Test(c.M, c.Width, c.DeviceWidth), c.Pass) << &c - cases;
  }
}

}  // namespace
}  // namespace ht
